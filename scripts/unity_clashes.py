#!/usr/bin/env python3
"""Finds the sources whose local names clash inside a unity batch and moves
them on in cmake/unity_groups.txt until every batch compiles.

    python3 scripts/unity_clashes.py [build folder] [jobs]

The build folder is a configured unity build (default build/test). Each batch
is only parsed (-fsyntax-only, without the sanitizers), which takes a fraction
of a real compile, so a whole tree is checked in minutes. A failing batch's
first error names the source to move: it goes one group on, CMake writes the
batches again and only batches whose contents changed are parsed again. The
script ends when no batch fails, and stops at an error it cannot place.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GROUPS = os.path.join(ROOT, "cmake", "unity_groups.txt")


def parse_commands(build):
    """The compile command of every unity batch, turned into a parse-only run."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = []
    for e in entries:
        if "/unity/" not in e["file"]:
            continue
        args, skip = [], False
        for a in shlex.split(e["command"]):
            if skip:
                skip = False
            elif a in ("-o", "-MT", "-MF"):
                skip = True
            elif a == "-MD" or a.endswith("ccache") or a.startswith(("-fsanitize", "-fno-sanitize")):
                continue
            else:
                args.append(a)
        args.insert(1, "-fsyntax-only")
        with open(e["file"]) as f:
            contents = f.read()
        commands.append((e["file"], args, e["directory"], contents))
    return commands


def parse(command):
    batch, args, directory, contents = command
    r = subprocess.run(args, cwd=directory, capture_output=True, text=True)
    return batch, contents, r.returncode, r.stderr


def read_groups():
    groups = {}
    with open(GROUPS) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                group, source = line.split(None, 1)
                groups[source.strip()] = group
    return groups


def write_groups(groups):
    with open(GROUPS) as f:
        head = [line for line in f if line.startswith("#")]
    body = [f"{g} {s}\n" for s, g in sorted(groups.items()) if g != "0"]
    with open(GROUPS, "w") as f:
        f.writelines(head + body)


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "test"))
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    clean = set()  # contents of batches that parsed without error
    while True:
        todo = [c for c in parse_commands(build) if c[3] not in clean]
        if not todo:
            print("every batch parses")
            return 0
        print(f"parsing {len(todo)} batches", flush=True)
        moves = set()
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for batch, contents, status, errors in pool.map(parse, todo):
                if status == 0:
                    clean.add(contents)
                    continue
                m = re.search(r"^(\S+?\.cpp):\d+:\d+: error: (.*)$", errors, re.M)
                if not m:
                    print(f"{batch}: an error without a source to move:\n{errors[:2000]}")
                    return 1
                source = os.path.normpath(os.path.join(os.path.dirname(batch), m.group(1)))
                source = os.path.relpath(source, ROOT)
                print(f"{os.path.relpath(batch, build)}: {source}: {m.group(2)[:160]}", flush=True)
                moves.add(source)
        groups = read_groups()
        for source in sorted(moves):
            group = groups.get(source, "0")
            if group == "alone":
                print(f"{source} is compiled alone already and still fails")
                return 1
            groups[source] = str(int(group) + 1)
            print(f"  {source}: group {group} -> {groups[source]}", flush=True)
        write_groups(groups)
        subprocess.run(["cmake", "-S", ROOT, "-B", build], capture_output=True, check=True)


if __name__ == "__main__":
    sys.exit(main())
