#!/usr/bin/env bash
# Lists every conversion of a floating-point value to an integer type in the
# program's own sources (not tests, benchmarks or system headers), explicit
# casts and implicit conversions alike, as "file:line:column  |  code line".
# Such a conversion is undefined when the value does not fit; a value that a
# file, script or demo can set goes through tovre/math/float_to_int.h
# instead. tools/float_casts_review.txt holds the review of those that stay.
#
#   tools/float_casts.sh BUILD_FOLDER [JOBS]
#
# BUILD_FOLDER must hold compile_commands.json (every build folder of this
# project writes one). Needs clang-query; takes a while (every file is
# parsed).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: tools/float_casts.sh BUILD_FOLDER [JOBS]}"
jobs="${2:-2}"
command -v clang-query >/dev/null || { echo "clang-query is not installed" >&2; exit 2; }
[[ -f "$build/compile_commands.json" ]] || { echo "no compile_commands.json in $build" >&2; exit 2; }

query="$(mktemp)"
trap 'rm -f "$query"' EXIT
cat >"$query" <<'Q'
set output diag
match castExpr(hasCastKind("CK_FloatingToIntegral"), unless(isExpansionInSystemHeader()))
Q

python3 - "$build/compile_commands.json" "$here" <<'PY' |
import json, sys
root = sys.argv[2] + "/"
for entry in json.load(open(sys.argv[1])):
    f = entry["file"]
    if f.startswith(root) and not f.startswith((root + "tests/", root + "bench/", root + "build")):
        print(f)
PY
  xargs -P "$jobs" -n 8 clang-query -p "$build" -f "$query" 2>/dev/null |
  grep -A1 -E ': note: "root" binds here' | grep -v '^--$' | paste - - |
  sed "s|^$here/||; s/: note: \"root\" binds here\t/  |  /; s/  |  \s*/  |  /" |
  grep -v '^tovre/math/float_to_int.h' | sort -u -t: -k1,1 -k2,2n
