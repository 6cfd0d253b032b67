#!/usr/bin/env python3
"""Fails when a source file or a header does not compile on its own.

A batched build (VARNOK_UNITY) compiles several .cpp files in one
compilation: a file that leans on a header, a declaration or a using
directive of a file before it in its batch compiles there and in no
ordinary build. A header that leans on what its includer included before it
compiles wherever that includer comes first. So every .cpp that the build
compiles inside a batch after its first is compiled here on its own, with
its batch's command, for syntax only (-fsyntax-only: parsed and checked, no
code made), and every header alone, as the one include of a file of its own
with the command of a .cpp of its folder (or of the nearest folder above it
with one, or else below it). The test programs' files keep the precompiled
header every build of them has.

    python3 tests/check_includes.py BUILD_FOLDER [-j N] [--proven FILE [--write-proven]]

BUILD_FOLDER is a configured and built folder (the precompiled header must
exist); its compile_commands.json gives the commands. The files it compiles
alone (outside batches, or first of their batch) are checked by its own
build, and so is a header that one of them, without a forced include, names
first. In an ordinary build folder only the headers are left to check. The
exit status is 1 when a file fails, with the compiler's messages.

With --proven FILE, a file whose check passed before is not compiled again
while nothing it compiles from has changed: FILE lists, for each file that
passed, a digest of the compiler's version, its command (the repository's
and the build folder's paths left out), and the path and contents of the
file and of every file of the repository (or of the build folder) that it
includes, directly or not, with the names of the system headers it includes
(every include line counts, whatever the conditions around it), and the
versions of the packages tools/install_deps.sh installs. A change to any of
them, a file new to the list or another compiler makes it compiled again. --write-proven rewrites FILE with the digests of every file
checked or found unchanged, when every file passed.
"""
import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

HEADER_SUFFIXES = (".h", ".hpp")
# Folders of data, not of headers.
SKIPPED_FOLDERS = ("fixtures", "corpus")
# Bodies that their .cpp files include after naming an instruction set in a
# macro: no header on its own.
FRAGMENTS = ("framework/graphics/blend_rows_impl.h", "framework/raster/raster_fill_impl.h")
UNITY_INCLUDE = re.compile(r'^\s*#\s*include\s*"(.+)"\s*$')
FIRST_INCLUDE = re.compile(r'^#\s*include\s*"([^"]+)"')
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def syntax_only(argv, source, unit):
    """The command compiling `unit` instead of `source` (a path of argv),
    turned into a syntax check: no output file."""
    out = []
    skip = False
    for arg in argv:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        out.append(unit if arg == source else arg)
    return out + ["-fsyntax-only"]


def has_forced_include(argv):
    return "-include" in argv


def first_include(path):
    """The header a file includes before anything else (comments and blank
    lines aside), resolved as the compiler does (beside the file, then from
    the include folders named by -I), as a path, or None."""
    in_comment = False
    with open(path, errors="replace") as f:
        for line in f:
            text = line.strip()
            if in_comment:
                if "*/" not in text:
                    continue
                in_comment = False
                text = text.split("*/", 1)[1].strip()
            if text.startswith("/*"):
                if "*/" not in text:
                    in_comment = True
                    continue
                text = text.split("*/", 1)[1].strip()
            if not text or text.startswith("//"):
                continue
            m = FIRST_INCLUDE.match(text)
            return m.group(1) if m else None
    return None


def resolve(name, including, argv, directory):
    folders = [os.path.dirname(including)]
    for i, arg in enumerate(argv):
        if arg == "-I" and i + 1 < len(argv):
            folders.append(argv[i + 1])
        elif arg.startswith("-I") and len(arg) > 2:
            folders.append(arg[2:])
    for folder in folders:
        candidate = os.path.realpath(os.path.join(directory, folder, name))
        if os.path.isfile(candidate):
            return candidate
    return None


class Digests:
    """The digest of a check: what its compilation reads from the
    repository, the build folder and the compiler (see --proven)."""

    def __init__(self, root, build):
        self.root = root
        self.build = build
        self.compilers = {}
        self.packages = installed_packages(root)
        self.files = {}  # path -> (digest of its contents, [(quoted, name), ...])

    def place(self, path):
        """A path of the repository or build folder, without where they are."""
        if path.startswith(self.build + os.sep):
            return "<build>/" + os.path.relpath(path, self.build)
        if path.startswith(self.root + os.sep):
            return "<root>/" + os.path.relpath(path, self.root)
        return None

    def plain(self, text):
        return text.replace(self.build, "<build>").replace(self.root, "<root>")

    def compiler(self, program, directory):
        if program not in self.compilers:
            try:
                r = subprocess.run([program, "--version"], cwd=directory, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True)
                self.compilers[program] = r.stdout
            except OSError:
                self.compilers[program] = ""
        return self.compilers[program]

    def read(self, path):
        if path not in self.files:
            with open(path, "rb") as f:
                data = f.read()
            names = [(m.group(1) == '"', m.group(2)) for m in ANY_INCLUDE.finditer(data.decode("utf-8", "replace"))]
            self.files[path] = (hashlib.sha256(data).hexdigest(), names)
        return self.files[path]

    def digest(self, path, argv, directory, skip_arg):
        """The digest of compiling `path` with `argv` (the argument at index
        `skip_arg`, the compiled file's own path, left out)."""
        folders = []
        forced = []
        for i, arg in enumerate(argv):
            if arg == "-I" and i + 1 < len(argv):
                folders.append(argv[i + 1])
            elif arg.startswith("-I") and len(arg) > 2:
                folders.append(arg[2:])
            elif arg == "-include" and i + 1 < len(argv):
                forced.append(argv[i + 1])
        folders = [os.path.realpath(os.path.join(directory, f)) for f in folders]
        h = hashlib.sha256()
        h.update(self.compiler(argv[0], directory).encode())
        h.update(self.packages.encode())
        for i, arg in enumerate(argv):
            h.update(b"\0" + (b"<file>" if i == skip_arg else self.plain(arg).encode()))
        seen = set()
        todo = [os.path.realpath(os.path.join(directory, f)) for f in forced] + [os.path.realpath(path)]
        lines = []
        while todo:
            current = todo.pop()
            if current in seen:
                continue
            seen.add(current)
            place = self.place(current)
            if place is None or not os.path.isfile(current):
                continue
            contents, names = self.read(current)
            lines.append(f"{place} {contents}")
            for quoted, name in names:
                candidates = ([os.path.dirname(current)] if quoted else []) + folders
                found = None
                for folder in candidates:
                    candidate = os.path.realpath(os.path.join(folder, name))
                    if os.path.isfile(candidate) and self.place(candidate):
                        found = candidate
                        break
                if found:
                    todo.append(found)
                else:
                    lines.append(f"<system> {name}")
        h.update("\n".join(sorted(set(lines))).encode())
        return h.hexdigest()


def installed_packages(root):
    """The versions of the packages the build needs (tools/install_deps.sh):
    an upgrade may change what their headers include."""
    try:
        listed = subprocess.run(["bash", os.path.join(root, "tools", "install_deps.sh"), "--list"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        if not listed:
            return ""
        return subprocess.run(["dpkg-query", "-W", "-f", "${Package} ${Version}\\n"] + listed,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout
    except OSError:
        return ""


def read_proven(path):
    proven = set()
    try:
        with open(path) as f:
            for line in f:
                fields = line.split()
                if len(fields) == 2:
                    proven.add((fields[0], fields[1]))
    except FileNotFoundError:
        pass
    return proven


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a configured and built build folder")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                        help="the repository (default: the one holding this script)")
    parser.add_argument("--proven", help="the list of files that passed before, by digest (see above)")
    parser.add_argument("--write-proven", action="store_true",
                        help="rewrite the --proven list when every file passes")
    args = parser.parse_args()
    if args.write_proven and not args.proven:
        parser.error("--write-proven needs --proven FILE")
    root = os.path.realpath(args.root)
    build = os.path.realpath(args.build)
    started = time.monotonic()

    try:
        with open(os.path.join(build, "compile_commands.json")) as f:
            entries = json.load(f)
    except (OSError, ValueError) as e:
        print(f"check_includes: no compile commands in {build}: {e}", file=sys.stderr)
        return 2

    def ours(path):
        return path.startswith(root + os.sep) and not path.startswith(build + os.sep)

    # Every source of the repository with its command (working folder, argv,
    # the path of the file the command compiles) and whether the build
    # compiles it alone.
    sources = {}
    for e in entries:
        directory = e["directory"]
        argv = e["arguments"] if "arguments" in e else shlex.split(e["command"])
        compiled = e["file"]
        path = os.path.realpath(os.path.join(directory, compiled))
        if "/Unity/" in path and path.startswith(build + os.sep):
            with open(path) as f:
                batch = [os.path.realpath(m.group(1)) for m in map(UNITY_INCLUDE.match, f) if m]
            for i, member in enumerate(batch):
                if ours(member):
                    sources[member] = (directory, argv, compiled, i == 0)
        elif ours(path):
            sources[path] = (directory, argv, compiled, True)
    if not sources:
        print(f"check_includes: no source of {root} in {build}/compile_commands.json", file=sys.stderr)
        return 2

    # A header that a file compiled on its own without forced includes names
    # first is checked by that compilation.
    proven = set()
    for path, (directory, argv, _, _) in sources.items():
        if not has_forced_include(argv):
            name = first_include(path)
            found = resolve(name, path, argv, directory) if name else None
            if found:
                proven.add(found)

    by_folder = {}
    for path in sorted(sources):
        by_folder.setdefault(os.path.dirname(path), path)

    def source_for(folder):
        d = folder
        while d.startswith(root):
            if d in by_folder:
                return by_folder[d]
            if d == root:
                break
            d = os.path.dirname(d)
        for path in sorted(sources):
            if path.startswith(folder + os.sep):
                return path
        return None

    headers = []
    for top in sorted({os.path.relpath(p, root).split(os.sep)[0] for p in sources}):
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if d not in SKIPPED_FOLDERS)
            headers += [os.path.join(dirpath, n) for n in sorted(filenames) if n.endswith(HEADER_SUFFIXES)]

    digests = Digests(root, build)
    earlier = read_proven(args.proven) if args.proven else set()
    jobs = []  # (shown name, working folder, argv, digest, a source of a batch)
    unchanged = []  # (shown name, digest) of files that passed before
    with tempfile.TemporaryDirectory(prefix="check_includes.") as scratch:
        def add(name, directory, argv, compiled_file, read_file, is_source):
            digest = digests.digest(read_file, argv, directory, argv.index(compiled_file))
            if (digest, name) in earlier:
                unchanged.append((name, digest))
            else:
                jobs.append((name, directory, argv, digest, is_source))

        for path in sorted(sources):
            directory, argv, compiled, alone = sources[path]
            if alone:
                continue
            add(os.path.relpath(path, root), directory, syntax_only(argv, compiled, path), path, path, True)
        for header in headers:
            rel = os.path.relpath(header, root)
            if header in proven or rel in FRAGMENTS:
                continue
            source = source_for(os.path.dirname(header))
            if source is None:
                continue
            directory, argv, compiled, _ = sources[source]
            unit = os.path.join(scratch, rel.replace(os.sep, "__") + ".cpp")
            with open(unit, "w") as f:
                f.write(f'#include "{header}"\n')
            add(rel, directory, syntax_only(argv, compiled, unit), unit, header, False)

        def run(job):
            name, directory, argv = job[:3]
            r = subprocess.run(argv, cwd=directory, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            return name, r.returncode, r.stdout

        failed = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            for name, status, output in pool.map(run, jobs):
                if status != 0:
                    failed.append(name)
                    sys.stdout.write(f"--- {name}\n{output}")
                    sys.stdout.flush()

    checked_sources = sum(1 for job in jobs if job[4])
    summary = (f"compiled on their own: sources of batches {checked_sources}, headers {len(jobs) - checked_sources}, "
               f"in {time.monotonic() - started:.0f} s with {args.jobs} processes")
    if args.proven:
        summary += f"; unchanged since they passed: {len(unchanged)}"
    if failed:
        print(f"check_includes: {len(failed)} files do not compile on their own ({summary}):")
        for name in failed:
            print("  " + name)
        return 1
    print(f"check_includes: {summary}")
    if args.write_proven:
        rows = sorted(unchanged + [(job[0], job[3]) for job in jobs])
        with open(args.proven + ".new", "w") as f:
            f.writelines(f"{digest} {name}\n" for name, digest in rows)
        os.replace(args.proven + ".new", args.proven)
        print(f"check_includes: {len(rows)} files listed in {args.proven}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
