#!/usr/bin/env python3
"""Finds code that nothing uses, three ways:

  names        the functions, members and variables that the program's and
               tools' headers declare and that no line of the tree names
               outside their own declarations and definitions (comments and
               string literals do not count), and those that only tests or
               benchmarks name. Needs universal-ctags; no build.
  link BUILD   the program's functions that the linker drops from `varnok`
               (-ffunction-sections, --gc-sections), each marked by whether
               a tool program or a test program still keeps it. Configures
               and builds BUILD (a build folder of its own, unoptimised,
               without sanitizers, in batches) the first time.
  fields BUILD the data members of the program's classes that its code
               writes (assigns, increments, initialises, calls a discarding
               mutator on) but never reads. Needs clang-query and the
               compile_commands.json of BUILD (any build folder).

  tools/dead_code.py names
  tools/dead_code.py link build-deadcode [--jobs 3]
  tools/dead_code.py fields build-dev [--jobs 3]

Each prints one candidate a line, "kind  name  file:line  [note]". A
candidate is not yet dead: a virtual called through its base, a member that a
file format or a test fixture relies on, an operation of a class's documented
interface that has no caller yet, all show up here too and are judged by
hand. Those judged alive are listed in
tools/dead_code_known.txt (one "name  reason" a line, the name as printed or
its last part) and left out of the output; --all shows them, marked. Names
that only tests or benchmarks use are left out unless --tests is given: most
of them are what tests observe or drive.
"""

import argparse
import collections
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The program's layers (README "Layout") and the tools: the code whose
# declarations are checked. Tests and benchmarks use code; nothing of theirs
# is checked.
PROGRAM_DIRS = ("platform", "tovre", "framework", "larkui", "logic", "Core",
                "pipe", "puzzle", "gears", "glide", "gui")
TOOL_DIRS = ("tools",)
USER_DIRS = ("tests", "bench")
SOURCE_EXT = (".h", ".hpp", ".cpp", ".cc", ".c", ".inc")

IDENT = re.compile(r"[A-Za-z_][A-Za-z0-9_]*")
KNOWN_FILE = os.path.join(ROOT, "tools", "dead_code_known.txt")


def read_known():
    """Name -> why it stays, from KNOWN_FILE."""
    known = {}
    with open(KNOWN_FILE, encoding="utf-8") as fh:
        for line in fh:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, _, reason = line.partition(" ")
            known[name] = reason.strip()
    return known


def emit(rows, args):
    """Prints the rows (place, name, text) sorted, leaving out or marking the
    known ones."""
    known = read_known()
    for _, name, text in sorted(rows):
        plain = re.sub(r"\(.*", "", name)
        reason = known.get(plain) or known.get(plain.rsplit("::", 1)[-1])
        if reason is None:
            print(text)
        elif args.all:
            print(f"{text}  (known: {reason})")


def tracked_sources():
    out = subprocess.run(["git", "-C", ROOT, "ls-files"], check=True,
                         capture_output=True, text=True).stdout.split("\n")
    return [f for f in out if f.endswith(SOURCE_EXT)]


def top_dir(path):
    return path.split("/", 1)[0]


def strip_comments_and_strings(text):
    """The text with comments, string and character literals blanked (line
    breaks kept, so line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c == "/" and i + 1 < n and text[i + 1] == "/":
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif c == "/" and i + 1 < n and text[i + 1] == "*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == "R" and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' or (c == "'" and not (i > 0 and text[i - 1].isalnum())):
            # A ' between digits is a digit separator (1'000), not a literal.
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            out.append(" ")
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def run_ctags(files):
    """Tags (name, kind, file, line, scope) of every function, prototype,
    member and variable of FILES."""
    if not shutil.which("ctags"):
        sys.exit("ctags is not installed (universal-ctags, for its JSON output)")
    proc = subprocess.run(
        ["ctags", "--output-format=json", "--c++-kinds=+p", "--kinds-C++=+p",
         "--fields=+KSsne", "--language-force=C++", "-o", "-", "-L", "-"],
        cwd=ROOT, input="\n".join(files), capture_output=True, text=True, check=True)
    tags = []
    for line in proc.stdout.splitlines():
        t = json.loads(line)
        if t.get("_type") != "tag":
            continue
        tags.append(t)
    return tags


DECL_KINDS = {"function", "prototype", "member", "variable"}


def names_mode(args):
    files = tracked_sources()
    tags = run_ctags(files)
    class_names = {t["name"] for t in tags if t["kind"] in ("class", "struct", "union")}

    # Every line that declares or defines a name: its own occurrences there
    # are not uses.
    decl_lines = collections.defaultdict(set)
    for t in tags:
        if t["kind"] in DECL_KINDS:
            decl_lines[t["name"]].add((t["path"], t["line"]))

    # Every other line that names it.
    uses = collections.defaultdict(list)
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as fh:
            text = strip_comments_and_strings(fh.read())
        for lineno, line in enumerate(text.split("\n"), 1):
            for name in set(IDENT.findall(line)):
                if name in decl_lines and (f, lineno) not in decl_lines[name]:
                    uses[name].append(f)

    checked = PROGRAM_DIRS + TOOL_DIRS
    seen = set()
    rows = []
    for t in tags:
        name = t["name"]
        # Declarations of headers, and members of the classes that a source
        # file keeps to itself.
        declared = t["path"].endswith((".h", ".hpp")) or t.get("scopeKind") in ("class", "struct", "union")
        if (t["kind"] not in DECL_KINDS or not declared
                or top_dir(t["path"]) not in checked or name in class_names
                or name.startswith(("operator", "~", "__anon")) or name == "main"):
            continue
        if name in seen:
            continue
        where = {top_dir(f) for f in uses[name]}
        if not where:
            note = "named nowhere else"
        elif where <= set(USER_DIRS) and args.tests:
            note = "named only by " + " and ".join(sorted(where))
        else:
            continue
        seen.add(name)
        scope = t.get("scope", "")
        qual = scope + "::" + name if scope else name
        rows.append(((t["path"], t["line"]), qual,
                     f"{t['kind']:9}  {qual}  {t['path']}:{t['line']}  [{note}]"))
    emit(rows, args)


LINK_FLAGS = {
    "CMAKE_BUILD_TYPE": "Debug",
    # Unoptimised, so that every call stays a call the linker sees; line
    # tables only, for the functions' places.
    "CMAKE_CXX_FLAGS_DEBUG": "-O0 -g1",
    "CMAKE_C_FLAGS_DEBUG": "-O0 -g1",
    "CMAKE_CXX_FLAGS": "-ffunction-sections -fdata-sections",
    "CMAKE_C_FLAGS": "-ffunction-sections -fdata-sections",
    "CMAKE_EXE_LINKER_FLAGS": "-Wl,--gc-sections",
    "VARNOK_SANITIZE": "OFF",
    "VARNOK_BENCH": "OFF",
    "VARNOK_TESTS": "ON",
    "VARNOK_UNITY": "ON",
    "CMAKE_CXX_COMPILER_LAUNCHER": "ccache",
    "CMAKE_C_COMPILER_LAUNCHER": "ccache",
}


def configure_and_build(build, jobs):
    build = os.path.abspath(build)
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "-G", "Ninja"]
                       + ["-D%s=%s" % kv for kv in LINK_FLAGS.items()], check=True,
                       stdout=sys.stderr)
    else:
        with open(os.path.join(build, "CMakeCache.txt")) as fh:
            cache = fh.read()
        if "-Wl,--gc-sections" not in cache:
            sys.exit(f"{build} is not a build folder of this tool (no --gc-sections): "
                     "give a new folder")
    subprocess.run(["cmake", "--build", build, "-j", str(jobs)], check=True, stdout=sys.stderr)
    return build


def elf_executables(folder):
    found = []
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path) and os.access(path, os.X_OK):
            with open(path, "rb") as fh:
                if fh.read(4) == b"\x7fELF":
                    found.append(path)
    return found


def defined_functions(path, with_lines=False):
    """Mangled name -> "file:line" (or "") of each function defined in the
    object files or program PATH."""
    cmd = ["nm", "--defined-only"] + (["-l"] if with_lines else []) + [path]
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    funcs = {}
    for line in out.splitlines():
        parts = line.split(None, 3)
        if len(parts) < 3 or parts[1] not in "TtWw":
            continue
        rest = parts[2].split("\t", 1)
        funcs[rest[0]] = rest[1] if len(rest) > 1 else ""
    return funcs


def demangle(names):
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                         text=True, check=True).stdout.split("\n")
    return dict(zip(names, out))


def link_mode(args):
    build = configure_and_build(args.build, args.jobs)
    program = os.path.join(build, "varnok")
    libraries = [os.path.join(build, "lib%s.a" % d) for d in PROGRAM_DIRS
                 if os.path.exists(os.path.join(build, "lib%s.a" % d))]
    # The program's own functions: those whose source line lies in the
    # program's folders (not a system header's template instantiated there).
    ours = {}
    for lib in libraries:
        for name, where in defined_functions(lib, with_lines=True).items():
            rel = os.path.relpath(where.rsplit(":", 1)[0], ROOT) if where else ""
            if top_dir(rel) in PROGRAM_DIRS:
                ours[name] = rel + ":" + where.rsplit(":", 1)[1]
    kept = set(defined_functions(program))
    dropped = {n: w for n, w in ours.items() if n not in kept}
    keepers = collections.defaultdict(list)
    for exe in elf_executables(os.path.join(build, "tools")) + elf_executables(os.path.join(build, "tests")):
        for name in dropped.keys() & defined_functions(exe).keys():
            keepers[name].append(os.path.relpath(exe, build))
    plain = demangle(sorted(dropped))
    rows = []
    for name, where in dropped.items():
        by = keepers.get(name, [])
        tools = [k for k in by if k.startswith("tools/")]
        tests = [k for k in by if k.startswith("tests/")]
        if tools:
            note = "kept by " + ", ".join(sorted(set(os.path.basename(t) for t in tools)))
        elif tests:
            if not args.tests:
                continue
            note = "kept only by tests: " + ", ".join(sorted(set(os.path.basename(t) for t in tests)))
        else:
            note = "kept by nothing"
        rows.append((where, plain[name], f"dropped  {plain[name]}  {where}  [{note}]"))
    emit(rows, args)


FIELD_QUERY = r"""
set output diag
set bind-root false
set traversal IgnoreUnlessSpelledInSource
let field fieldDecl(isExpansionInFileMatching("^ROOT/(DIRS)/")).bind("field")
let fref memberExpr(member(field))
let target anyOf(fref.bind("write"), memberExpr(hasObjectExpression(ignoringParenImpCasts(fref.bind("write")))), arraySubscriptExpr(hasBase(ignoringParenImpCasts(fref.bind("write")))), cxxOperatorCallExpr(hasOverloadedOperatorName("[]"), hasArgument(0, ignoringParenImpCasts(fref.bind("write")))))
match field
match fref.bind("ref")
match binaryOperator(isAssignmentOperator(), hasLHS(ignoringParenImpCasts(target)))
match cxxOperatorCallExpr(isAssignmentOperator(), hasArgument(0, ignoringParenImpCasts(target)))
match unaryOperator(hasAnyOperatorName("++", "--"), hasUnaryOperand(ignoringParenImpCasts(target)))
match cxxMemberCallExpr(hasParent(compoundStmt()), on(ignoringParenImpCasts(fref.bind("mutate"))), callee(cxxMethodDecl(unless(isConst()))))
"""

NOTE = re.compile(r'^(/[^:]+):(\d+):(\d+): note: "(\w+)" binds here$')


def fields_mode(args):
    if not shutil.which("clang-query"):
        sys.exit("clang-query is not installed")
    build = os.path.abspath(args.build)
    db = os.path.join(build, "compile_commands.json")
    if not os.path.exists(db):
        sys.exit(f"no compile_commands.json in {build}")
    with open(db) as fh:
        entries = json.load(fh)
    files = sorted({e["file"] for e in entries
                    if top_dir(os.path.relpath(e["file"], ROOT)) in PROGRAM_DIRS + TOOL_DIRS
                    and re.search(args.only, os.path.relpath(e["file"], ROOT))})
    query = FIELD_QUERY.replace("ROOT", re.escape(ROOT)).replace("DIRS", "|".join(PROGRAM_DIRS))
    with tempfile.NamedTemporaryFile("w", suffix=".query", delete=False) as qf:
        qf.write(query)
    # Four files a run, each run's output captured on its own: runs that
    # share one pipe interleave their lines.
    batches = [files[i:i + 4] for i in range(0, len(files), 4)]

    def query_batch(batch):
        return subprocess.run(["clang-query", "-p", build, "-f", qf.name] + batch,
                              capture_output=True, text=True)
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            runs = list(pool.map(query_batch, batches))
    finally:
        os.unlink(qf.name)
    failed = [r for r in runs if r.returncode != 0]
    proc = subprocess.CompletedProcess(
        "clang-query", failed[0].returncode if failed else 0,
        "".join(r.stdout for r in runs), "".join(r.stderr for r in failed))
    fields = set()
    refs = collections.defaultdict(set)      # field -> places that name it
    writes = collections.defaultdict(set)    # field -> places that only write it
    mutates = collections.defaultdict(set)   # field -> places that call a mutator on it
    current = {}
    for line in proc.stdout.splitlines():
        m = NOTE.match(line)
        if not m:
            if line.startswith("Match #"):
                current = {}
            continue
        place = (os.path.relpath(m.group(1), ROOT), int(m.group(2)), int(m.group(3)))
        current[m.group(4)] = place
        f = current.get("field")
        if m.group(4) == "field":
            fields.add(place)
            continue
        if f is None:
            continue
        {"ref": refs, "write": writes, "mutate": mutates}[m.group(4)][f].add(place)
    if proc.returncode != 0 or not fields:
        sys.stderr.write(proc.stderr[-4000:])
        sys.exit("clang-query failed")
    known = read_known()
    for f in sorted(fields):
        reads = refs[f] - writes[f] - mutates[f]
        if reads:
            continue
        path, line, _ = f
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as fh:
            text = fh.read().split("\n")[line - 1].strip()
        if not refs[f]:
            note = "named only where it is declared or initialised"
        else:
            note = f"{len(writes[f])} writes, {len(mutates[f])} mutator calls, no reads"
        out = f"field  {text}  {path}:{line}  [{note}]"
        # A field is known when a known name is a word of its declaration.
        reason = next((known[w] for w in IDENT.findall(text.split("//")[0]) if w in known), None)
        if reason is None:
            print(out)
        elif args.all:
            print(f"{out}  (known: {reason})")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = ap.add_subparsers(dest="mode", required=True)
    ap.add_argument("--all", action="store_true", help="show the known ones too, marked")
    ap.add_argument("--tests", action="store_true", help="also what only tests (or benchmarks) use")
    sub.add_parser("names")
    p = sub.add_parser("link")
    p.add_argument("build")
    p.add_argument("--jobs", type=int, default=3)
    p = sub.add_parser("fields")
    p.add_argument("build")
    p.add_argument("--jobs", type=int, default=3)
    p.add_argument("--only", default="", help="parse only the files whose path matches this")
    args = ap.parse_args()
    if args.mode == "names":
        names_mode(args)
    elif args.mode == "link":
        link_mode(args)
    elif args.mode == "fields":
        fields_mode(args)


if __name__ == "__main__":
    main()
