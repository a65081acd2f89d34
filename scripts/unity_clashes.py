#!/usr/bin/env python3
"""Finds the sources whose local names clash inside a unity batch and records
them in cmake/unity_groups.txt until every batch compiles.

    python3 scripts/unity_clashes.py [build folder] [jobs] [batch filter]

The build folder is a configured unity build (default build/test). Each batch
is only parsed (-fsyntax-only, without the sanitizers), which takes a fraction
of a real compile, so a whole tree is checked in minutes; with a filter, only
batches whose path contains it (for instance "_tests/"). A name that two
sources of a batch both define is recorded for both ("apart:<name>"), so that
they never share a batch again; a source whose first error is of another kind
goes one group on. CMake writes the batches again and only batches whose
contents changed are parsed again. The script ends when no batch fails, and
stops at an error it cannot place.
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


def parse_commands(build, only):
    """The compile command of every unity batch, turned into a parse-only run."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = []
    for e in entries:
        if "/unity/" not in e["file"] or only not in e["file"]:
            continue
        args, skip = [], False
        words = shlex.split(e["command"])
        for i, a in enumerate(words):
            if skip:
                skip = False
            elif a in ("-o", "-MT", "-MF"):
                skip = True
            elif a == "-include" and os.path.basename(words[i + 1]).startswith("cmake_pch."):
                # The precompiled header is built with the sanitizers this
                # parse leaves out, so it would not be read; the batch's
                # sources include what they need themselves.
                skip = True
            elif a in ("-MD", "-Winvalid-pch") or a.endswith("ccache") or a.startswith(("-fsanitize", "-fno-sanitize")):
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
    """The group of each listed source, and the names it keeps apart."""
    groups, apart = {}, set()
    with open(GROUPS) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                group, source = line.split(None, 1)
                if group.startswith("apart:"):
                    apart.add((group[len("apart:"):], source.strip()))
                else:
                    groups[source.strip()] = group
    return groups, apart


def write_groups(groups, apart):
    with open(GROUPS) as f:
        head = [line for line in f if line.startswith("#")]
    body = [f"{g} {s}\n" for s, g in sorted(groups.items()) if g != "0"]
    body += [f"apart:{n} {s}\n" for n, s in sorted(apart, key=lambda a: (a[1], a[0]))]
    with open(GROUPS, "w") as f:
        f.writelines(head + body)


# An error and the notes after it, up to the next error.
ERROR = re.compile(r"^(\S+?\.cpp):\d+:\d+: error: ", re.M)
NOTE = re.compile(r"^(\S+?\.cpp):\d+:\d+: note: ", re.M)
QUOTED = re.compile(r"\u2018([^\u2019]*\{anonymous\}[^\u2019]*)\u2019")


def clashing_name(declaration):
    """The name a declaration as gcc quotes it defines, or None."""
    m = re.match(r"using (\w+) =", declaration)
    if m:
        return m.group(1)
    head = declaration.split("(", 1)[0]
    while "<" in head:  # template arguments, innermost first
        head, count = re.subn(r"<[^<>]*>", "", head)
        if not count:
            break
    m = re.search(r"(\w+)\s*$", head)
    return m.group(1) if m else None


def clashes(errors):
    """(source, name) for the sources on both sides of every error about a
    local name that two sources define: "redefinition of 'T {anonymous}::f()'",
    an ambiguous call whose candidates are local functions of two sources,
    a call that finds another source's local function. The name comes from
    the first local entity the error or its notes quote, the other source
    from the notes. A name first defined in a header clashes with every
    source that includes it: such an error yields nothing, and the source
    moves one group on instead."""
    found = []
    errors_at = list(ERROR.finditer(errors))
    for i, m in enumerate(errors_at):
        end = errors_at[i + 1].start() if i + 1 < len(errors_at) else len(errors)
        block = errors[m.start():end]
        quoted = QUOTED.search(block)
        name = clashing_name(quoted.group(1)) if quoted else None
        others = {n.group(1) for n in NOTE.finditer(block)} - {m.group(1)}
        if name and others:
            found.append((m.group(1), name))
            found.extend((other, name) for other in sorted(others))
    return found


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "test"))
    jobs = int(sys.argv[2]) if len(sys.argv) > 2 else 2
    only = sys.argv[3] if len(sys.argv) > 3 else ""
    clean = set()  # contents of batches that parsed without error
    while True:
        todo = [c for c in parse_commands(build, only) if c[3] not in clean]
        if not todo:
            print("every batch parses")
            return 0
        print(f"parsing {len(todo)} batches", flush=True)
        moves, names = set(), set()
        with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
            for batch, contents, status, errors in pool.map(parse, todo):
                if status == 0:
                    clean.add(contents)
                    continue

                def relative(path):
                    path = os.path.normpath(os.path.join(os.path.dirname(batch), path))
                    return os.path.relpath(path, ROOT)

                found = {(n, relative(f)) for f, n in clashes(errors)}
                if found:
                    for name, source in sorted(found, key=lambda a: (a[1], a[0])):
                        print(f"{os.path.relpath(batch, build)}: {source}: defines {name}", flush=True)
                    names |= found
                    continue
                m = re.search(r"^(\S+?\.cpp):\d+:\d+: error: (.*)$", errors, re.M)
                if not m:
                    print(f"{batch}: an error without a source to move:\n{errors[:2000]}")
                    return 1
                source = relative(m.group(1))
                print(f"{os.path.relpath(batch, build)}: {source}: {m.group(2)[:160]}", flush=True)
                moves.add(source)
        if not names and not moves:
            continue  # every batch parsed
        groups, apart = read_groups()
        if names <= apart and not moves:
            print("the clashes found are recorded already")
            return 1
        apart |= names
        for source in sorted(moves):
            group = groups.get(source, "0")
            if group == "alone":
                print(f"{source} is compiled alone already and still fails")
                return 1
            groups[source] = str(int(group) + 1)
            print(f"  {source}: group {group} -> {groups[source]}", flush=True)
        write_groups(groups, apart)
        subprocess.run(["cmake", "-S", ROOT, "-B", build], capture_output=True, check=True)


if __name__ == "__main__":
    sys.exit(main())
