#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) from its first start: the
# main menu asks for the first player's name, the script types it and
# clicks "ok", and once the menu greets the player it takes a screenshot
# with the program's own screenshot key (F11 with the developer keys on).
# Then the window is asked to close: over the menu the program asks first,
# Enter confirms, and the program ends with exit code 0. A dialog takes no
# key until its transition has ended, which its screen says in the
# program's log (the test turns the channel LarkUi.Screens on): the name and
# Enter are sent only then.
#
#   main_menu_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER NAME OK_X OK_Y GOLDEN
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshot lands. (OK_X, OK_Y) is
# the middle of the new-player dialog's "ok" in window pixels; GOLDEN the
# picture the menu is compared with afterwards. Exit code 77 (a skip) only
# when Xvfb is missing or cannot start. Every wait ends as soon as what it
# waits for happens and gives up after its budget.
program_folder="$1"
work="$2"
name="$3"
ok_x="$4"
ok_y="$5"
golden="$6"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
state_budget=90     # for the window to show a picture
exit_budget=60      # for the program to end after the confirmation
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"
dialogs="$program_folder/data/gui/dialogs"
menu="$program_folder/data/gui/backgrounds/main_menu.png"
prepare_picture 180 420 440 20 "$dialogs/medium.png" 20 285
prepare_picture 170 200 110 40 "$menu"
prepare_picture 290 386 220 50 "$golden"
prepare_picture 210 395 380 10 "$dialogs/small.png" 20 215

start_program "$program_folder/varnok"

wait_for_window

# The loading screen closes by itself; the new-player dialog (480 x 330 at
# (160, 135)) then slides in over the menu with the name field focused.
# Waited for: the plain band of the dialog's picture below its "ok".
wait_for_picture 180 420 440 20 "$dialogs/medium.png" 20 285
wait_for_log '"menu/new-player" takes input'
xdotool mousemove --window "$window" 20 20 || fail "the pointer could not be moved"
# The program takes the keys, the move and the click in the order sent.
xdotool type --window "$window" --delay 120 "$name" || fail "the name could not be typed"
xdotool mousemove --window "$window" "$ok_x" "$ok_y" || fail "the pointer could not be moved"
xdotool click --window "$window" 1 || fail "the click could not be sent"
# The player is saved when the menu takes it.
deadline=$((SECONDS + state_budget))
while [ ! -s "$profiles" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
[ -s "$profiles" ] || fail "no player was saved after the click on ok"
# Out of the buttons' way, so that none is lit. Then wait until the dialog
# has gone (the menu's background stands where it was, left of the
# buttons) and the "Exit" button below the click is drawn as in the golden
# picture; a button that never looks so is left to the picture comparison.
xdotool mousemove --window "$window" 20 300 || fail "the pointer could not be moved"
wait_for_picture 170 200 110 40 "$menu"
"$python" "$probe" wait-picture "$window" "$pid" "$state_budget" 290 386 220 50 "$golden" ||
    echo "note: the \"Exit\" button never looked as in $golden"
xdotool key --window "$window" F11 || fail "the key could not be sent"
deadline=$((SECONDS + state_budget))
while [ "$(count_shots)" -lt 1 ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
[ "$(count_shots)" -ge 1 ] || fail "no screenshot was written"

# Closing over the menu asks first (the small dialog, 420 x 240 at (190,
# 180), waited for by the plain band below its buttons); Enter confirms.
send_close_request "$window"
wait_for_picture 210 395 380 10 "$dialogs/small.png" 20 215
wait_for_log '"menu/dialogs/small" takes input'
xdotool key --window "$window" Return || fail "the key could not be sent"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "player created, main menu shot, closed after the confirmation with exit code 0"
