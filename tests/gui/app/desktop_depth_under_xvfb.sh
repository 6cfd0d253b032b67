#!/usr/bin/env bash
# Runs the game on a virtual X display of the given screen (e.g. 800x600x15:
# a 15-bit display, whose pixels are RGB 555) with the display's log on:
# waits until the window, as the X server holds it, shows the first logo,
# takes the program's own screenshot of it (F11 with the developer keys on,
# which also skips the other logos), then asks the window to close (over
# the loading screen, which waits for its button, the program ends at once,
# with exit code 0).
#
#   desktop_depth_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER SCREEN
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshot and the log land. Exit
# code 77 (a skip) only when Xvfb is missing or cannot start. Every wait
# ends as soon as what it waits for happens and gives up after a budget of
# wall-clock seconds.
program_folder="$1"
work="$2"
xvfb_screen="$3"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
state_budget=90     # for the window to show a picture
exit_budget=60      # for the program to end after the close request
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

# The display's lines (the surfaces' format among them) in the program's log.
printf '[!]\n=*\n[display]\n=*\n[Lark.Window]\n=*\n' >"$program_folder/varnok.log.ini"
logo="$program_folder/data/logo/publisher.png"
prepare_picture 300 370 200 50 "$logo"
start_program "$program_folder/varnok"

wait_for_window
# The first logo, faded in, as the X server shows it.
wait_for_picture 300 370 200 50 "$logo"
shoot

send_close_request "$window"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "screen $xvfb_screen: $(count_shots) screenshot; closed with exit code 0"
