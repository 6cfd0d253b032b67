#!/usr/bin/env bash
# Runs one test program (or a tool a test needs) with fresh, private user
# folders: XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_STATE_HOME and TMPDIR point
# below a new temporary folder that is removed afterwards, so no log, save
# or settings file of a test ever lands in the real user's folders, and no
# test sees what an earlier one left behind.
#
#     run_isolated.sh PROGRAM [ARGUMENTS...]
#
# A GoogleTest program asked for --gtest_shuffle without a seed gets one here;
# it is printed first, so a failing order can be run again:
#     PROGRAM --gtest_shuffle --gtest_random_seed=N
# The output is cut to what a failure needs: the blocks of failed tests, the
# test that was running when the program stopped (a crash, a sanitizer
# report), and the lines of the whole run (set-up, summary). Set
# VARNOK_TEST_FULL_OUTPUT=1 for the whole output.
set -u

root="$(mktemp -d "${TMPDIR:-/tmp}/varnok-test.XXXXXXXX")" || exit 1
trap 'rm -rf "$root"' EXIT
trap 'exit 143' TERM INT
mkdir "$root/data" "$root/config" "$root/state" "$root/tmp" || exit 1
export XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" XDG_STATE_HOME="$root/state" TMPDIR="$root/tmp"

args=("$@")
shuffle=0 seeded=0
for a in "${args[@]:1}"; do
  case "$a" in
    --gtest_shuffle) shuffle=1 ;;
    --gtest_random_seed=*) seeded=1 ;;
  esac
done
if [[ $shuffle == 1 && $seeded == 0 ]]; then
  seed="${VARNOK_TEST_SEED:-$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))}"
  args+=("--gtest_random_seed=$seed")
  echo "order: --gtest_shuffle --gtest_random_seed=$seed"
fi

if [[ "${VARNOK_TEST_FULL_OUTPUT:-0}" == 1 ]]; then
  "${args[@]}"
  exit $?
fi

# Passed tests' blocks are dropped; a block is printed when its test fails
# or when the output ends inside it.
"${args[@]}" 2>&1 | awk '
  /^\[ RUN      \] / { block = $0 "\n"; inside = 1; next }
  inside && /^\[       OK \] / { inside = 0; block = ""; next }
  inside && /^\[  SKIPPED \] / { inside = 0; block = ""; next }
  inside && /^\[  FAILED  \] / { printf "%s%s\n", block, $0; inside = 0; block = ""; next }
  inside { block = block $0 "\n"; next }
  /^\[----------\] [0-9]+ tests? from / || /^$/ { next }
  { print }
  END { if (inside) printf "%s(the program stopped inside this test)\n", block }
'
exit "${PIPESTATUS[0]}"
