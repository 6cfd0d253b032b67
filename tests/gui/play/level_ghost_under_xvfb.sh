#!/usr/bin/env bash
# A foul ghost in a real window on a virtual X display (Xvfb): the test
# program level_entry opens a demo level; once it plays the script takes a
# screenshot, misses (clicks on bare floor) until the big ghost comes and
# can be clicked, takes a second screenshot with the ghost and its life bar,
# then clicks the ghost where the program reports it until it is driven off,
# takes an object of the task list and shoots the stars of its take at
# once, and closes the program (Enter confirms the question).
#
#   level_ghost_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER LEVEL SEED MISS_X,MISS_Y NAME=X,Y...
#
# The task list's first shown task among the NAMEs is taken (the program's
# log names the tasks it shows); its point goes to WORK_FOLDER/take.txt.
# The screenshots are the program's own (F11 with the developer keys on):
# image1.png before, image2.png with the ghost, image3.png with the stars.
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
level="$3"
seed="$4"
miss="$5"
shift 5
objects=("$@")
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for each step of the play
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

start_program "$program_folder/level_entry" "$level" "$seed" --lessons-done
wait_for_window

out="$work/out.txt"
wait_for_line() {
    local deadline=$((SECONDS + step_budget))
    until grep -qx -- "$1" "$out" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "\"$1\" did not come within $step_budget s"
        sleep 0.1
    done
}
click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "the click could not be sent"
}

wait_for_line "playing"
xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
shoot

# Bad clicks raise the error to a foul: the panel's ghost comes out big.
deadline=$((SECONDS + step_budget))
until grep -q "^ghost [0-9-]* [0-9-]*$" "$out"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while missing"
    [ "$SECONDS" -lt "$deadline" ] || fail "no ghost came within $step_budget s of misses"
    click_at "${miss%,*}" "${miss#*,}"
    sleep 0.3
done
xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
# The ghost comes out of the panel at the top: the screenshot waits until it
# roams the playfield below the task list (its middle reported at least
# ghost_low down, its whole body under the list).
ghost_low=230
deadline=$((SECONDS + step_budget))
until grep "^ghost [0-9-]* [0-9-]*$" "$out" | tail -1 | awk -v low="$ghost_low" '{ exit !($3 >= low) }'; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the ghost came out"
    [ "$SECONDS" -lt "$deadline" ] || fail "the ghost did not come below $ghost_low within $step_budget s"
    sleep 0.1
done
shoot

# Hits where the program last saw the ghost, until it has gone.
deadline=$((SECONDS + step_budget))
until grep -qx "ghost gone" "$out"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the ghost was chased"
    [ "$SECONDS" -lt "$deadline" ] || fail "the ghost was not driven off within $step_budget s"
    at=$(grep "^ghost [0-9-]* [0-9-]*$" "$out" | tail -1)
    set -- $at
    click_at "$2" "$3"
    sleep 0.2
done

# A take: the object fades among stars.
take=""
for object in "${objects[@]}"; do
    if grep -rqF --include='*.log' "the task list shows \"${object%%=*}\"" "$work/data"; then take="${object#*=}"; break; fi
done
[ -n "$take" ] || fail "the task list shows none of ${objects[*]}"
echo "$take" > "$work/take.txt"
click_at "${take%,*}" "${take#*,}"
# The object fades among its stars over a second: the shot waits for that
# to show.
sleep 0.4
shoot

# Closing asks first; Enter confirms.
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
echo "misses brought the ghost, hits drove it off, a take showed stars; closed with exit code 0"
