#!/usr/bin/env bash
# Runs the presenter's tests on a real X display (Xvfb) with SDL's X11
# driver: the window's pixels as the X server holds them are compared with
# the frames (test_platform's PresenterUnderXvfb tests). SDL's software
# renderer stands for the renderer way (the OpenGL driver Mesa offers
# leaves allocations at exit that the leak check would blame on us).
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program="$1"
xvfb_budget=30
work=$(mktemp -d)
remove_work=1
. "$(dirname "$0")/../gui/xvfb_support.sh"
trap cleanup EXIT
start_xvfb
# Sanitizer builds: the desktop bus library's own allocation at exit is not
# the program's leak.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")/../gui" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
env SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    VARNOK_WINDOW_TESTS=1 "$program" --gtest_filter='PresenterUnderXvfb.*'
