#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) with no window manager, as a
# new user, the game's own pointer on (the shipped setting): with the
# new-player dialog up, the real pointer is moved (xdotool) onto the
# dialog, out of the window past its left edge, and back. The window's
# pixels must show the game's pointer where the real one is, then nowhere:
# neither where it was nor on the edge where the window saw it last; then
# again where it came back.
# Kept in WORK_FOLDER/kept (the window's pixels, as the X server holds
# them): inside.png, outside.png, back.png.
#
#   pointer_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER POINTER_PNG HOT_X HOT_Y X Y
#
# POINTER_PNG is the game's pointer picture with its hot spot (HOT_X,
# HOT_Y); (X, Y) a point of the dialog in the window, away from its field
# and buttons.
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
pointer="$3"
hot_x="$4"; hot_y="$5"
x="$6"; y="$7"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60
step_budget=180     # for the dialog to take input
state_budget=30     # for the window to show the pointer drawn or gone
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

mkdir -p "$work/kept"
# Waits until the window shows the pointer drawn or gone at a point.
wait_for_pointer() {
    "$python" "$probe" wait-pointer "$window" "$pid" "$state_budget" "$1" "$2" "$pointer" "$hot_x" "$hot_y" "$3" ||
        fail "the game's pointer is not $3 at $1 $2"
}
keep() {
    "$python" "$probe" save "$window" "$work/kept/$1" || fail "the window's pixels could not be read"
}

start_program "$program_folder/varnok"
wait_for_window
wait_for_log "the new-player dialog opens"
wait_for_log '"menu/new-player" takes input'
read -r left top <<<"$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}')"
[ "$left" -ge 40 ] || fail "the window stands at the screen's left edge ($left): no room to leave it there"

xdotool mousemove --window "$window" "$x" "$y" || fail "the pointer could not be moved"
wait_for_pointer "$x" "$y" drawn
keep inside.png
# Out past the left edge, on the same row: the window saw the pointer last
# on its edge.
xdotool mousemove $((left - 30)) $((top + y)) || fail "the pointer could not be moved"
wait_for_pointer 0 "$y" gone
wait_for_pointer "$x" "$y" gone
keep outside.png
xdotool mousemove --window "$window" "$x" "$y" || fail "the pointer could not be moved"
wait_for_pointer "$x" "$y" drawn
keep back.png
echo "the game's pointer drawn inside, gone outside, drawn again"
