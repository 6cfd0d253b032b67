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
state_budget=90     # for the program to end or ask after the close request
exit_budget=60      # for the program to end after the close request
work=$(mktemp -d)
remove_work=1
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

small="$(dirname "$program")/data/gui/dialogs/small.png"
prepare_picture 210 395 380 10 "$small" 20 215
# The program runs from a folder of its own with its data and configuration
# and a log settings file beside it: its screens say in the log when a
# dialog takes input (until its transition has ended it takes no key).
mkdir "$work/prog" || fail "no program folder"
ln "$program" "$work/prog/varnok" 2>/dev/null || cp "$program" "$work/prog/varnok" || fail "the program could not be copied"
for folder in data config; do ln -s "$(cd "$(dirname "$program")/$folder" && pwd)" "$work/prog/$folder"; done
printf '[!]\n=*\n[LarkUi.Screens]\ni=*\n' >"$work/prog/varnok.log.ini"
start_program "$work/prog/varnok"

wait_for_window
info=$(xwininfo -id "$window")
echo "$info" | grep -q "Width: 800$" || fail "client width is not 800: $info"
echo "$info" | grep -q "Height: 600$" || fail "client height is not 600: $info"
echo "$info" | grep -q "Map State: IsViewable" || fail "the window is not shown: $info"

send_close_request "$window"
# Before the dialogs' pictures are loaded (over the logos and the loading
# screen) the program ends at once; over the menus it asks first (the small
# dialog, 420 x 240 at (190, 180), waited for by the plain band below its
# buttons), and Enter confirms.
"$python" "$probe" wait-picture "$window" "$pid" "$state_budget" 210 395 380 10 "$small" 20 215 >"$work/probe.txt"
case $? in
    0) wait_for_log '"menu/dialogs/small" takes input'
       xdotool key --window "$window" Return || fail "the key could not be sent" ;;
    2) ;;
    *) fail "the program neither ended nor asked: $(cat "$work/probe.txt")" ;;
esac

wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "dword InProgress 0" "$work/data/Tovrenna54/Varnok/settings.reg" || fail "the settings were not written at the end"
echo "window $window of 800x600 closed; exit code 0"
