#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) and takes screenshots through
# the program's own screenshot key (F11 with the developer keys on): one
# while the logos show (the key also skips the rest of them), then two of
# the loading screen, which waits for its continue button. Then the window
# is asked to close, as a desktop's close button does: over the loading
# screen the program ends at once, with exit code 0.
#
#   game_screenshots_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshots land. Exit code 77 (a
# skip) only when Xvfb is missing or cannot start. Every wait ends as soon
# as what it waits for happens and gives up after a budget of wall-clock
# seconds.
program_folder="$1"
work="$2"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the close request
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

start_program "$program_folder/varnok"

wait_for_window

# The first logo fades in over the first second or so.
sleep 2
shoot
# The loading screen: everything is loaded after a second or two (the
# checks look at the bar of the last screenshot).
sleep 6
shoot
sleep 2
shoot

send_close_request "$window"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "$(count_shots) screenshots; closed over the loading screen with exit code 0"
