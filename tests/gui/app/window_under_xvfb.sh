#!/usr/bin/env bash
# Runs the program on a virtual X display (Xvfb): finds its window by the
# game's title, checks the 800 x 600 client size, sends the window a close
# request (WM_DELETE_WINDOW, as a desktop's close button does), answers the
# close confirmation with Enter and expects the program to end with exit
# code 0. Exit code 77 (a skip) only when Xvfb
# is missing or cannot start.
#
# Every wait ends as soon as what it waits for happens and gives up after a
# budget of wall-clock seconds (not a count of tries, which a loaded machine
# stretches: each try starts programs). The budgets are generous because a
# sanitizer build starts and ends slowly under load; together they stay
# below the CTest time-out, so a hang is reported here with the program's
# output.
program="$1"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the close request
work=$(mktemp -d)
remove_work=1
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

start_program "$program"

wait_for_window
info=$(xwininfo -id "$window")
echo "$info" | grep -q "Width: 800$" || fail "client width is not 800: $info"
echo "$info" | grep -q "Height: 600$" || fail "client height is not 600: $info"
echo "$info" | grep -q "Map State: IsViewable" || fail "the window is not shown: $info"

send_close_request "$window"
# Over the logos and the menus the game asks first; Enter confirms. (Over
# the loading screen it ends at once and the key finds no window.)
sleep 2
xdotool key --window "$window" Return 2>/dev/null

wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "dword InProgress 0" "$work/data/Tovrenna54/Varnok/settings.reg" || fail "the settings were not written at the end"
echo "window $window of 800x600 closed; exit code 0"
