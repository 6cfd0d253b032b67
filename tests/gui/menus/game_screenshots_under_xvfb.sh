#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) and takes screenshots through
# the program's own screenshot key (F11 with the developer keys on): one
# once the first logo has faded in (the key also skips the rest of them),
# then two of the loading screen once its bar is full (it waits for its
# continue button). Then the window is asked to close, as a desktop's close
# button does: over the loading screen the program ends at once, with exit
# code 0.
#
#   game_screenshots_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER BAR_LEVEL
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshots land. BAR_LEVEL is the
# brightness above which the loading bar counts as full. Exit code 77 (a
# skip) only when Xvfb is missing or cannot start. Every wait ends as soon
# as what it waits for happens and gives up after a budget of wall-clock
# seconds.
program_folder="$1"
work="$2"
bar_level="$3"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
state_budget=90     # for the window to show a picture
exit_budget=60      # for the program to end after the close request
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

logo="$program_folder/data/logo/publisher.png"
prepare_picture 300 370 200 50 "$logo"
start_program "$program_folder/varnok"

wait_for_window

# The first logo, faded in: its name stands as painted.
wait_for_picture 300 370 200 50 "$logo"
shoot
# The loading screen with its bar full (the checks look at the bar of the
# last screenshot).
wait_for_brighter 206 504 388 16 "$bar_level"
shoot
shoot

send_close_request "$window"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "$(count_shots) screenshots; closed over the loading screen with exit code 0"
