#!/usr/bin/env bash
# Checks that sources and public headers compile on their own, outside the
# unity batches that hide a missing include or a helper borrowed from a
# neighbour of the batch.
#
#   scripts/check-standalone.sh [options] [file...]
#
# Files named on the command line are checked: .cpp files as they are, headers
# each included alone by a generated one-line source. Without files:
#   --since <commit>  the .cpp files changed since <commit>: committed, staged,
#                     unstaged and untracked ones alike. The default commit is
#                     the merge-base of HEAD with origin/main, or with the
#                     local main when there is no origin; when that is HEAD
#                     itself (on main, or nothing committed on the branch yet)
#                     it is HEAD~1, so the last commit and the work in progress
#                     are checked.
#   --all             every .cpp in the tree (sources, tests, benchmarks,
#                     applications, fuzz targets) and every public header.
#   --headers         the public headers (include/ of each library) of the
#                     same selection as well: those changed since the commit,
#                     or every one with --all.
# Other options:
#   --build <dir>     a configured build folder (default build/test). When it
#                     holds no compile_commands.json it is configured here with
#                     the options of scripts/test.sh (configure only, nothing
#                     is built).
#   -j, --jobs <n>    parallel compiler runs (default: nproc).
#   --lines <n>       lines of a failing file's first errors to print (20).
#
# Each file is only parsed (-fsyntax-only) with the flags its build uses: a
# source of a unity batch gets that batch's command with the batch file
# replaced by the source; output and dependency-file options are dropped. A
# header gets the flags of its own library's sources. A source the build does
# not compile (the fuzz targets without ZENDRAL_FUZZ) gets the flags of its
# library's sources. A source missing from a build configured before its
# folder last changed makes the script configure the build once more.
# Prints each failing file with its first errors; exits 1 when any fails.
set -euo pipefail
cd "$(dirname "$0")/.."
exec /usr/bin/python3 - "$@" <<'PY'
import argparse
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

ROOT = os.getcwd()


def git(*args):
    return subprocess.run(["git", *args], capture_output=True, text=True, check=True).stdout


def git_ok(*args):
    return subprocess.run(["git", *args], capture_output=True, text=True).returncode == 0


def configure(build, fresh):
    """Configures the build folder: with the options of scripts/test.sh when it
    is new, with its cached options when it is only out of date."""
    env = dict(os.environ, CCACHE_BASEDIR=ROOT, CCACHE_NOHASHDIR="1")
    env.setdefault("CCACHE_MAXSIZE", "20G")
    cmd = ["cmake", "-S", ".", "-B", build]
    if fresh:
        cmd += ["-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug", "-DZENDRAL_SANITIZE=ON",
                "-DZENDRAL_WERROR=ON", "-DZENDRAL_UNITY=ON"]
    print(f"configuring {build}", file=sys.stderr)
    r = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"configuring {build} failed:\n{r.stdout}{r.stderr}")


def is_pch_include(args, i):
    """Whether args[i] forces the build's precompiled header in: CMake's
    `-include <folder>/cmake_pch.hxx`."""
    return (args[i] == "-include" and i + 1 < len(args)
            and os.path.basename(args[i + 1]).startswith("cmake_pch."))


def parse_only(args, source):
    """A compile command turned into a parse of `source`: the output, the
    dependency files, the compiler launcher (and the environment it is started
    through) and the forced include of the precompiled header go, so the source
    has only its own includes; the compiled file becomes `source`."""
    out, skip = [], 0
    # The launcher: ccache, possibly started by `cmake -E env NAME=value...`.
    start = 0
    if len(args) > 2 and os.path.basename(args[0]).startswith("cmake") and args[1:3] == ["-E", "env"]:
        start = 3
        while start < len(args) and "=" in args[start] and not args[start].startswith("-"):
            start += 1
    if start < len(args) and os.path.basename(args[start]) == "ccache":
        start += 1
    args = args[start:]
    for i, a in enumerate(args):
        if skip:
            skip -= 1
        elif a in ("-o", "-MT", "-MF", "-MQ"):
            skip = 1
        elif is_pch_include(args, i):
            skip = 1
        elif a in ("-MD", "-MMD", "-Winvalid-pch"):
            continue
        else:
            out.append(a)
    return out[:1] + ["-fsyntax-only"] + out[1:] + [source]


def load_commands(build):
    """Every source the build compiles, with the command (without its file)
    that compiles it: batch members take their batch's command."""
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = json.load(f)
    commands = {}
    for e in entries:
        args = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        directory = e["directory"]
        file = os.path.normpath(os.path.join(directory, e["file"]))
        # The compiled file leaves the command; what stays is put in front of
        # the source to check.
        rest = [a for a in args if os.path.normpath(os.path.join(directory, a)) != file]
        members = [file]
        if "/unity/" in "/" + os.path.relpath(file, os.path.abspath(build)):
            members = []
            with open(file) as f:
                for line in f:
                    m = re.match(r'\s*#\s*include\s+"(.+)"', line)
                    if m:
                        members.append(os.path.normpath(os.path.join(os.path.dirname(file), m.group(1))))
        for src in members:
            commands.setdefault(src, (rest, directory))
    return commands


def library_command(commands, path):
    """The command of the sources of the library that holds `path`: the nearest
    enclosing folder with compiled sources in its src/, else in tests/, else
    anywhere below it."""
    d = os.path.dirname(path)
    while d.startswith(ROOT) and d != ROOT:
        for sub in ("src", "tests", ""):
            prefix = os.path.join(d, sub, "") if sub else os.path.join(d, "")
            for src in sorted(commands):
                if src.startswith(prefix) and not src.startswith(os.path.join(ROOT, "build", "")):
                    return commands[src]
        d = os.path.dirname(d)
    return None


def tracked(patterns):
    out = git("ls-files", "--cached", "--others", "--exclude-standard", "--", *patterns)
    return sorted({os.path.join(ROOT, p) for p in out.split() if not p.startswith("build/")})


def default_since():
    for ref in ("origin/main", "main"):
        if git_ok("rev-parse", "--verify", "--quiet", ref):
            base = git("merge-base", "HEAD", ref).strip()
            if base and base != git("rev-parse", "HEAD").strip():
                return base
            break
    return "HEAD~1"


def changed_since(commit):
    names = set(git("diff", "--name-only", "--diff-filter=d", commit, "--").split())
    names |= set(git("ls-files", "--others", "--exclude-standard").split())
    return sorted(os.path.join(ROOT, n) for n in names if os.path.exists(n))


def is_source(p):
    return p.endswith((".cpp", ".cc", ".cxx"))


def is_header(p):
    return p.endswith((".hpp", ".h", ".hxx"))


def is_public_header(p):
    return is_header(p) and "/include/" in "/" + os.path.relpath(p, ROOT)


def first_errors(lines, count=3):
    """The first errors of a compiler's output, each with the function it is
    in and its source line, without the notes that list candidates; the whole
    output when it names no error."""
    picked, errors = [], 0
    for i, line in enumerate(lines):
        if ": error: " in line or ": fatal error: " in line:
            errors += 1
            if errors > count:
                break
            if i > 0 and lines[i - 1].rstrip().endswith(("’:", "':")) and lines[i - 1] not in picked:
                picked.append(lines[i - 1])
            picked.append(line)
            for follow in lines[i + 1:i + 4]:
                if not re.match(r"\s*(\d+\s*)?\|", follow):
                    break
                picked.append(follow)
    return picked or lines


def main():
    ap = argparse.ArgumentParser(prog="check-standalone.sh")
    ap.add_argument("files", nargs="*")
    ap.add_argument("--since")
    ap.add_argument("--all", action="store_true")
    ap.add_argument("--headers", action="store_true")
    ap.add_argument("--build", default="build/test")
    ap.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--lines", type=int, default=20)
    opts = ap.parse_args()

    if opts.files:
        paths = [os.path.abspath(f) for f in opts.files]
        for p in paths:
            if not os.path.isfile(p):
                sys.exit(f"no such file: {os.path.relpath(p, ROOT)}")
        sources = [p for p in paths if is_source(p)]
        headers = [p for p in paths if is_header(p)]
    elif opts.all:
        sources = tracked(["*.cpp"])
        headers = [p for p in tracked(["*.hpp", "*.h"]) if is_public_header(p)]
    else:
        since = opts.since or default_since()
        if not git_ok("rev-parse", "--verify", "--quiet", since + "^{commit}"):
            sys.exit(f"not a commit: {since}")
        changed = changed_since(since)
        sources = [p for p in changed if is_source(p)]
        headers = [p for p in changed if is_public_header(p)] if opts.headers else []
        print(f"files changed since {git('rev-parse', '--short', since).strip()}", file=sys.stderr)
    if not sources and not headers:
        print("nothing to check")
        return 0

    build = opts.build
    db = os.path.join(build, "compile_commands.json")
    if not os.path.exists(db):
        configure(build, fresh=True)
    commands = load_commands(build)
    # A source the build does not know, in a folder that changed after the
    # build was configured, is newer than the build's file lists.
    stale = any(p not in commands and os.path.getmtime(os.path.dirname(p)) > os.path.getmtime(db)
                for p in sources)
    if stale:
        configure(build, fresh=False)
        commands = load_commands(build)

    jobs = []   # (shown name, arguments, folder)
    skipped = []
    for p in sources:
        cmd = commands.get(p) or library_command(commands, p)
        if cmd is None:
            skipped.append(p)
            continue
        jobs.append((os.path.relpath(p, ROOT), parse_only(cmd[0], p), cmd[1]))
    tmp = tempfile.TemporaryDirectory(prefix="standalone-")
    for p in headers:
        rel = os.path.relpath(p, ROOT)
        cmd = library_command(commands, p)
        if cmd is None:
            skipped.append(p)
            continue
        # Included by the name its users write: the path below include/.
        name = rel.split("/include/", 1)[1] if "/include/" in rel else p
        src = os.path.join(tmp.name, re.sub(r"[^A-Za-z0-9]", "_", rel) + ".cpp")
        with open(src, "w") as f:
            f.write(f'#include "{name}"\n')
        jobs.append((rel, parse_only(cmd[0], src), cmd[1]))

    def run(job):
        name, args, directory = job
        r = subprocess.run(args, cwd=directory, capture_output=True, text=True)
        return name, r.returncode, r.stderr

    failed = []
    done = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
        for name, code, err in pool.map(run, jobs):
            done += 1
            if code != 0:
                failed.append(name)
                lines = first_errors(err.splitlines())
                print(f"FAIL {name}")
                for line in lines[:opts.lines]:
                    print(f"    {line}")
                if len(lines) > opts.lines:
                    print(f"    ... {len(lines) - opts.lines} more lines")
                sys.stdout.flush()
    tmp.cleanup()

    for p in skipped:
        print(f"skipped {os.path.relpath(p, ROOT)}: no compile command for it or its library")
    print(f"{done} files checked, {len(failed)} failed")
    for name in sorted(failed):
        print(f"  {name}")
    return 1 if failed else 0


sys.exit(main())
PY
