#!/usr/bin/env bash
# Opens a demo level in a real window on a virtual X display (Xvfb): the
# test program level_entry opens it over the main menu as the campaign
# would (under its loading screen), the script waits until it plays, takes
# the program's own screenshot (F11 with the developer keys on) with the
# pointer out of the way, and closes the program (over a running level it
# asks first; Enter confirms).
#
#   level_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER LEVEL SEED
#
# The program reports on its output, one line per event (see
# tools/level_entry.cpp); every wait below ends as soon as the line it waits
# for is there and gives up after its budget. Exit code 77 (a skip) only
# when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
level="$3"
seed="$4"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for the level to be playing
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

# The player has had the tutorial's lessons: none covers the scene.
start_program "$program_folder/level_entry" "$level" "$seed" --lessons-done
wait_for_window

shots="$work/data/Tovrenna54/Varnok/_screenshots"
deadline=$((SECONDS + step_budget))
until grep -qx "playing" "$work/out.txt" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the level played"
    [ "$SECONDS" -lt "$deadline" ] || fail "the level did not play within $step_budget s"
    sleep 0.1
done
# The pointer rests over the panel, away from the scroll zones and from
# every object (the program takes the move before the key: X delivers them
# in the order sent).
xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
xdotool key --window "$window" F11 || fail "the key could not be sent"
deadline=$((SECONDS + 30))
while [ ! -s "$shots/image1.png" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
[ -s "$shots/image1.png" ] || fail "no screenshot was written"

# Closing asks first (confirm_close fails when the program ends before its
# question takes keys); Enter confirms.
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
echo "the level played, its screenshot was taken, closed with exit code 0"
