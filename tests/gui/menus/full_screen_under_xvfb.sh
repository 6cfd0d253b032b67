#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) with no window manager, as a
# new user: the first player is named, "Options" opens the options dialog
# and a click on its full-screen box switches to full screen. There the
# program's own screenshot of the frame and the window's pixels as the X
# server holds them are taken, and the full-screen box is clicked where the
# window shows it (its place in the frame scaled to the window's real
# size), which must switch back to a window. The options dialog is closed
# with its "ok" and the program as usual (the close question, Enter).
# Kept in WORK_FOLDER/kept:
#   sizes.txt     "screen W H" (the X screen), "full screen W H" (the window
#                 after the switch, as the X server has it) and "windowed W H"
#                 (the window after the way back)
#   frame.png     the program's screenshot in full screen (the frame it drew)
#   window.png    the full-screen window's pixels, taken right after it
#   user.cfg.xml  the user configuration at the end
#
#   full_screen_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER NAME OK_X OK_Y OPTIONS_X OPTIONS_Y BOX_X BOX_Y
#                             OPTIONS_OK_X OPTIONS_OK_Y FRAME_W FRAME_H
#
# (OK_X, OK_Y) is the middle of the new-player dialog's "ok", (OPTIONS_X,
# OPTIONS_Y) of the main menu's "Options", (BOX_X, BOX_Y) of the options
# dialog's full-screen box and (OPTIONS_OK_X, OPTIONS_OK_Y) of its "ok", in
# pixels of the frame (FRAME_W x FRAME_H), which a window of the frame's
# size shows as they are.
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
name="$3"
ok_x="$4"; ok_y="$5"
options_x="$6"; options_y="$7"
box_x="$8"; box_y="$9"
options_ok_x="${10}"; options_ok_y="${11}"
frame_w="${12}"; frame_h="${13}"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for each screen to show what the script waits for
state_budget=90     # for the window to show a frame
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"
mkdir -p "$work/kept"
sizes="$work/kept/sizes.txt"
# The lines of the program's log (channel Lark.Window) when a window is made.
full_screen_line="Window ${frame_w}x${frame_h} full screen"
windowed_line="Window ${frame_w}x${frame_h} windowed"

click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "the click could not be sent"
}
# The size of a window as the X server holds it: "W H".
size_of() {
    xwininfo -id "$1" | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}'
}

echo "screen $(size_of "$(xwininfo -root | awk '/Window id:/ {print $4}')")" >"$sizes"

start_program "$program_folder/varnok"
wait_for_window
name_first_player "$name" "$ok_x" "$ok_y" "$profiles"
user_config=$(find "$work/data" -name '*_user.cfg.xml' | head -n 1)
[ -n "$user_config" ] || fail "the program wrote no user configuration file at its start"

# The options dialog (it takes no click while it swims in), then its
# full-screen box: the program makes its window anew, full screen.
questions=$(count_log '"menu/options-screen" takes input')
click_at "$options_x" "$options_y"
wait_for_log '"menu/options-screen" takes input' $((questions + 1))
switches=$(count_log "$full_screen_line")
click_at "$box_x" "$box_y"
wait_for_log "$full_screen_line" $((switches + 1))
wait_for_other_window "$window"
read -r width height <<<"$(size_of "$window")"
echo "full screen $width $height" >>"$sizes"

# Once the window shows a frame: the program's screenshot of it and the
# window's pixels, the pointer out of the way in a corner.
wait_for_brighter 0 0 "$width" "$height" 12
xdotool mousemove --window "$window" 1 1 || fail "the pointer could not be moved"
shoot
"$python" "$probe" save "$window" "$work/kept/window.png" || fail "the window's pixels could not be read"
cp "$(ls -t "$shots"/*.png | head -n 1)" "$work/kept/frame.png" || fail "the screenshot could not be kept"

# The full-screen box where the window shows it: back to a window.
switches=$(count_log "$windowed_line")
click_at $(((2 * box_x + 1) * width / (2 * frame_w))) $(((2 * box_y + 1) * height / (2 * frame_h)))
wait_for_log "$windowed_line" $((switches + 1))
wait_for_other_window "$window"
echo "windowed $(size_of "$window")" >>"$sizes"

# The options dialog closed with "ok" (it writes the user configuration),
# then the program.
wait_for_brighter 0 0 "$frame_w" "$frame_h" 12
click_at "$options_ok_x" "$options_ok_y"
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
cp "$user_config" "$work/kept/user.cfg.xml" || fail "the user configuration could not be kept"
echo "full screen from the options and back by a click on its box; closed with exit code 0"
