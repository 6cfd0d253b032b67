#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) from its first start: the
# main menu asks for the first player's name, the script types it and
# clicks "ok", and once the menu greets the player it takes a screenshot
# with the program's own screenshot key (F11 with the developer keys on).
# Then the window is asked to close: over the menu the program asks first,
# Enter confirms, and the program ends with exit code 0.
#
#   main_menu_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER NAME OK_X OK_Y
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshot lands. (OK_X, OK_Y) is
# the middle of the new-player dialog's "ok" in window pixels. Exit code 77
# (a skip) only when Xvfb is missing or cannot start. Every wait ends as
# soon as what it waits for happens and gives up after its budget.
program_folder="$1"
work="$2"
name="$3"
ok_x="$4"
ok_y="$5"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

start_program "$program_folder/varnok"

wait_for_window

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"

# The loading screen closes by itself after a few seconds; the new-player
# dialog then slides in over the menu with the name field focused.
sleep 8
kill -0 "$pid" 2>/dev/null || fail "the program ended during the opening"
xdotool mousemove --window "$window" 20 20 || fail "the pointer could not be moved"
xdotool type --window "$window" --delay 120 "$name" || fail "the name could not be typed"
sleep 1
xdotool mousemove --window "$window" "$ok_x" "$ok_y" || fail "the pointer could not be moved"
sleep 0.5
xdotool click --window "$window" 1 || fail "the click could not be sent"
# The player is saved when the menu takes it.
deadline=$((SECONDS + 20))
while [ ! -s "$profiles" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
[ -s "$profiles" ] || fail "no player was saved after the click on ok"
# Out of the buttons' way, so that none is lit; then the screenshot.
xdotool mousemove --window "$window" 20 300
sleep 2
xdotool key --window "$window" F11 || fail "the key could not be sent"
deadline=$((SECONDS + 20))
while [ "$(count_shots)" -lt 1 ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
[ "$(count_shots)" -ge 1 ] || fail "no screenshot was written"

# Closing over the menu asks first; Enter confirms.
send_close_request "$window"
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the program ended without asking"
xdotool key --window "$window" Return || fail "the key could not be sent"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "player created, main menu shot, closed after the confirmation with exit code 0"
