#!/usr/bin/env bash
# A new player's first lesson in a real window on a virtual X display
# (Xvfb): the test program level_entry opens a demo level as the campaign
# would, for a player who has had no lesson yet. Once the task list has
# faded in, the tutor shows its lesson over the dimmed level; the script
# takes the program's own screenshot (F11 with the developer keys on) of
# it (image1.png), clicks the tooltip's OK button and, once the lesson is
# over, takes another (image2.png). Then it closes the program (over a
# running level it asks first; Enter confirms).
#
#   tutor_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER LEVEL SEED
#
# The program reports on its output, one line per event (see
# tools/level_entry.cpp: "playing", "lesson N X Y", "lesson over"); every
# wait ends as soon as the line it waits for is there and gives up after
# its budget. Exit code 77 (a skip) only when Xvfb is missing or cannot
# start.
program_folder="$1"
work="$2"
level="$3"
seed="$4"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for each line the script waits for
. "$(dirname "$0")/../xvfb_support.sh"
begin_session
start_program "$program_folder/level_entry" "$level" "$seed"
wait_for_window

# Waits until the program's output holds a line matching the pattern (at
# least $2 such lines when given).
wait_for_line() {
    local deadline=$((SECONDS + step_budget))
    until [ "$(grep -c "$1" "$work/out.txt" 2>/dev/null)" -ge "${2:-1}" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "no \"$1\" within $step_budget s"
        sleep 0.1
    done
}

# A lesson can come up as the level comes in (a light-source piece on the
# scene is taught at once): the program reports "playing" only with the
# level's screen on top, so that lesson comes first and "playing" only
# after it. Either line ends the wait.
wait_for_line '^playing$\|^lesson [0-9]* [0-9]* [0-9]*$'
# The pointer rests over the panel, away from the scroll zones and from
# every object.
xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
# Lessons that come before the task list's (a light-source piece on the
# scene may be taught at once) are closed with their OK; the task list's
# (lesson 1 on a by-title level) is shot before and after its OK.
shown=0
while :; do
    wait_for_line "^lesson [0-9]* [0-9]* [0-9]*\$" "$((shown + 1))"
    read -r _ id ok_x ok_y < <(grep '^lesson [0-9]* [0-9]* [0-9]*$' "$work/out.txt" | sed -n "$((shown + 1))p")
    shown=$((shown + 1))
    [ "$id" = "1" ] && shoot
    xdotool mousemove --window "$window" "$ok_x" "$ok_y" click 1 || fail "the click could not be sent"
    wait_for_line '^lesson over$' "$shown"
    xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
    [ "$id" = "1" ] && break
    [ "$shown" -lt 5 ] || fail "no task-list lesson among the first five"
done
shoot
# Closing asks first; Enter confirms (sent again until the question, once
# it has come up, takes it and the program ends).
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
echo "the lesson was shown over the level, its OK clicked, the level shown again; closed with exit code 0"
