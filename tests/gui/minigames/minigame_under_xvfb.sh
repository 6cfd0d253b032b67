#!/usr/bin/env bash
# Plays one mini-game in a real window on a virtual X display (Xvfb): the
# test program minigame_entry opens the game over the main menu, the script
# takes the program's own screenshot of the board (F11 with the developer
# keys on), wins the game with the moves given, takes a screenshot of the
# completion notice, continues, and closes the program (over the main menu
# it asks first; Enter confirms).
#
#   minigame_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER TYPE NODE SEED MOVES...
#
# MOVES for "pipe": "x y button" per click (1 left, 3 right); for
# "puzzle", "gears" and "glide": "x0 y0 x1 y1" per drag. Coordinates are window
# pixels. For "gears" the last drag closes the chain; before it the script
# takes two more screenshots of the chain turning, a second of the game's
# time apart (the notice is then screenshot 4). The
# program reports what happens on its output, one line per event (see
# tools/minigame_entry.cpp); every wait below ends as soon as the line it
# waits for is there and gives up after its budget. Exit code 77 (a skip)
# only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
type="$3"
node="$4"
seed="$5"
shift 5
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=30      # for each reaction of the program
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

# The player has had the tutorial's lessons: none covers the board.
start_program "$program_folder/minigame_entry" "$type" "$node" "$seed" --lessons-done
wait_for_window

shots="$work/data/Tovrenna54/Varnok/_screenshots"
# How many output lines match the pattern (an extended regular expression
# for the whole line).
lines() { grep -cE "^($1)\$" "$work/out.txt" 2>/dev/null; }
# Waits until at least $2 lines match $1.
wait_lines() {
    local deadline=$((SECONDS + step_budget))
    while [ "$(lines "$1")" -lt "$2" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for '$1'"
        [ "$SECONDS" -lt "$deadline" ] || fail "no '$1' (want $2) within $step_budget s"
        sleep 0.05
    done
}
# Takes the program's own screenshot number $1.
screenshot() {
    xdotool key --window "$window" F11 || fail "the key could not be sent"
    local deadline=$((SECONDS + step_budget))
    while [ ! -s "$shots/image$1.png" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    [ -s "$shots/image$1.png" ] || fail "screenshot $1 was not written"
}
move() { xdotool mousemove --window "$window" "$1" "$2" || fail "the pointer could not be moved"; }
# Drags from ($1, $2) to ($3, $4): after the press it waits for one more
# line matching $5 (the piece is held), after the move for one more
# matching $6 (it is where it may be let go), then releases.
drag() {
    move "$1" "$2"
    local held near
    held=$(lines "$5")
    near=$(lines "$6")
    xdotool mousedown --window "$window" 1 || fail "the button could not be pressed"
    wait_lines "$5" $((held + 1))
    move "$3" "$4"
    wait_lines "$6" $((near + 1))
    xdotool mouseup --window "$window" 1 || fail "the button could not be released"
}

# The main menu comes after the loading screen; the game goes over it.
step_budget=120 wait_lines "on top" 1
move 20 590
screenshot 1

if [ "$type" = pipe ]; then
    # One click at a time; the next only when the board rests again.
    n=0
    while [ "$#" -ge 3 ]; do
        n=$((n + 1))
        move "$1" "$2"
        xdotool click --window "$window" "$3" || fail "the click could not be sent"
        wait_lines "action 18" "$n"
        wait_lines "idle [0-9]+" $((n + 1))
        shift 3
    done
elif [ "$type" = gears ]; then
    total=$(($# / 4))
    n=0
    while [ "$#" -ge 4 ]; do
        n=$((n + 1))
        if [ "$n" -eq "$total" ]; then
            # The start gear and every gear dropped so far turn.
            wait_lines "turned $n" 1
            screenshot 2
            seconds=$(lines "time [0-9]+")
            wait_lines "time [0-9]+" $((seconds + 2))
            screenshot 3
        fi
        # Let go once the held gear is over a point that takes it.
        drag "$1" "$2" "$3" "$4" "state 2" "target [0-9]+"
        wait_lines "action 16" "$n"
        shift 4
    done
elif [ "$type" = glide ]; then
    n=0
    while [ "$#" -ge 4 ]; do
        n=$((n + 1))
        # A line is lifted, and let go once the program shows the match it
        # would make.
        drag "$1" "$2" "$3" "$4" "state 2" "preview [0-9]+"
        wait_lines "action 19" "$n"
        shift 4
    done
else
    n=0
    while [ "$#" -ge 4 ]; do
        n=$((n + 1))
        # Let go once the piece is near its home.
        drag "$1" "$2" "$3" "$4" "state [23]" "state 3"
        wait_lines "action 17" "$n"
        shift 4
    done
fi

wait_lines "action 15" 1
wait_lines "notice" 1
move 20 590
notice_shot=2
[ "$type" = gears ] && notice_shot=4
screenshot "$notice_shot"

# The notice's "continue" (the narrow dialog beside the board at (620, 150),
# its button at (17, 210) inside, 130 x 36): both screens go, then
# on-complete.
move 702 375
xdotool click --window "$window" 1 || fail "the click could not be sent"
wait_lines "on_complete" 1
wait_lines "on_popped" 1

# Closing over the menu asks first; Enter confirms.
send_close_request "$window"
wait_lines "close asked" 1
xdotool key --window "$window" Return || fail "the key could not be sent"
wait_for_exit
[ "$code" -eq 0 ] || fail "exit code $code"
echo "$type won with $n moves, board and notice shot, closed with exit code 0"
