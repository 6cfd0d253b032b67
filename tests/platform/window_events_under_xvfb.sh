#!/usr/bin/env bash
# Runs the window's input tests on a real X display (Xvfb, no window
# manager) with SDL's X11 driver: the real pointer, moved with xdotool,
# leaves the window and comes back; keys typed with xdotool, in other
# keyboard layouts too (set with setxkbmap) (test_platform's
# WindowEventsUnderXvfb tests).
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program="$1"
xvfb_budget=30
work=$(mktemp -d)
remove_work=1
. "$(dirname "$0")/../gui/xvfb_support.sh"
trap cleanup EXIT
start_xvfb
for tool in xdotool setxkbmap; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/install_deps.sh installs it)"
done
# Sanitizer builds: the desktop bus library's own allocation at exit is not
# the program's leak.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../gui" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VARNOK_WINDOW_TESTS=1 "$program" --gtest_filter='WindowEventsUnderXvfb.*'
