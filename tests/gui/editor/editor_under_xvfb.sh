#!/usr/bin/env bash
# Opens the first demo level in a real window on a virtual X display (Xvfb)
# with the debug switch on, presses F4 once the level plays and takes the
# program's own screenshot (F11) once the panel shows; then deletes the
# room's picture (a place on the back plane) and takes a second one once the
# editor's grey ground shows; closes the program (over a running level it
# asks first; Enter confirms). Nothing is saved.
#
#   editor_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER LEVEL SEED
#
# Every wait ends as soon as what it waits for is there and gives up after
# its budget. Exit code 77 (a skip) only when Xvfb is missing or cannot
# start.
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

# The player has had every lesson: no tooltip of the tutorial takes the keys.
start_program "$program_folder/level_entry" "$level" "$seed" --lessons-done
wait_for_window

deadline=$((SECONDS + step_budget))
until grep -qx "playing" "$work/out.txt" 2>/dev/null; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the level played"
    [ "$SECONDS" -lt "$deadline" ] || fail "the level did not play within $step_budget s"
    sleep 0.1
done
# The pointer rests low on the playfield, left of the panel.
xdotool mousemove --window "$window" 300 590 || fail "the pointer could not be moved"
xdotool key --window "$window" F4 || fail "the key could not be sent"
# The panel's light fields replace the darker painted wall at the right.
wait_for_brighter 606 6 50 10 200
shoot
# The room's picture is a place on the back plane that covers the editor's
# ground: on plane 2 ("=" key), a click on its marker at the corner selects
# it and Delete takes it away; back on plane 1 ("-" key) the ground shows.
xdotool key --window "$window" equal || fail "the key could not be sent"
xdotool mousemove --window "$window" 1 1 click 1 || fail "the click could not be sent"
xdotool key --window "$window" Delete minus || fail "the keys could not be sent"
xdotool mousemove --window "$window" 300 590 || fail "the pointer could not be moved"
wait_for_brighter 300 10 120 20 180
shoot

# Back to play, then closing asks first; Enter confirms (sent until the
# program has ended, since the question shows a moment after the request).
xdotool key --window "$window" F4 || fail "the key could not be sent"
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
echo "the editor opened, its screenshot was taken, closed with exit code 0"
