#!/usr/bin/env bash
# The two entry points of a new machine:
#   tools/dev.sh game   install what is needed, build, run the game
#   tools/dev.sh test   install what is needed, build with sanitizers, run all tests
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="$(nproc 2>/dev/null || echo 2)"

bash tools/install_deps.sh

case "${1:-}" in
  game)
    shift
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNOK_TESTS=OFF -DVARNOK_BENCH=OFF
    cmake --build build -j "$jobs"
    exec ./build/varnok "$@"
    ;;
  test)
    # Every test program runs in a random order of its tests (the seed is
    # printed), the long ones as several shards (see tests/CMakeLists.txt).
    # The libraries, tools and test programs are compiled in batches of
    # files (unity build). The benchmarks are not run here, so not built
    # either (the fuzz harnesses are: their smoke runs are tests). The code
    # is optimised for debugging (-Og) with line tables only (-g1): that
    # compiles no slower than -O0 with full debug information, runs the
    # tests about twice as fast under the sanitizers, and their reports
    # still name every function and line.
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVARNOK_SANITIZE=ON -DVARNOK_TEST_SHARDS=1 \
      -DVARNOK_BENCH=OFF -DVARNOK_UNITY=ON -DCMAKE_CXX_FLAGS_DEBUG="-Og -g1" -DCMAKE_C_FLAGS_DEBUG="-Og -g1"
    # Each phase reports its wall-clock and processor time.
    TIMEFORMAT="build: %0R s on $jobs processors (%0U s user, %0S s system)"
    time cmake --build build-test -j "$jobs"
    status=0
    # A batch hides a file that leans on what a file before it included (or
    # declared), and no build sees a header that leans on its includer's
    # includes: each such file is compiled on its own for syntax only. A
    # file listed in tests/include_check.proven, which passed with the same
    # compiler, packages, command and contents of everything it includes,
    # is not compiled again.
    TIMEFORMAT="includes: %0R s on $jobs processors (%0U s user, %0S s system)"
    time python3 tests/check_includes.py build-test -j "$jobs" --proven tests/include_check.proven || status=1
    cd build-test
    TIMEFORMAT="tests: %0R s on $jobs processors (%0U s user, %0S s system)"
    time {
      ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
        ctest -j "$jobs" --output-on-failure --timeout 600 2>&1 | tee ctest.log || status=$?
    }
    # Here every test must run: a test that skipped itself (a window test
    # without Xvfb) fails the run.
    if grep -q '(Skipped)$' ctest.log; then
      echo "tests skipped (above); on this machine every test must run" >&2
      status=1
    fi
    exit "$status"
    ;;
  *)
    echo "usage: tools/dev.sh game|test" >&2
    exit 2
    ;;
esac
