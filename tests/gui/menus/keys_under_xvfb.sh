#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb, no window manager) as a new
# user and types with the keys a player uses, sent to the window with
# xdotool:
#   - in the new-player dialog: "Zoe", Shift+Home and Ctrl+X (cut), "Ann ",
#     Ctrl+V twice and Ctrl+Z (the second paste undone): the name is then
#     "Ann Zoe";
#   - Alt+Enter there: full screen, the dialog stays and names nobody;
#     Alt+Enter again: back in a window; then "ok" names the player;
#   - over the main menu a close request asks whether to leave; Alt+Enter:
#     full screen, the question stays and the program runs on; Alt+Enter
#     again: back; Escape cancels the question;
#   - then the program is closed as usual (the question again, Enter).
# The program's log (the channels LarkUi.Screens, Varnok.MainMenu and
# Lark.Window on) says when a dialog takes input and when a window is made.
# Kept in WORK_FOLDER/kept: name_full_screen.png and question_full_screen.png,
# the program's screenshots in full screen over the dialog and the question.
#
#   keys_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER OK_X OK_Y
#
# (OK_X, OK_Y) is the middle of the new-player dialog's "ok" in window
# pixels. Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
ok_x="$3"; ok_y="$4"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for each screen to show what the script waits for
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"
full_screen_line="Window 800x600 full screen"
windowed_line="Window 800x600 windowed"
mkdir -p "$work/kept"

keys() {
    xdotool key --window "$window" --delay 150 "$@" || fail "the keys $* could not be sent"
}
type_text() {
    xdotool type --window "$window" --delay 150 "$1" || fail "\"$1\" could not be typed"
}
alive() {
    kill -0 "$pid" 2>/dev/null || fail "the program ended $1"
}
# Alt+Enter, then the window of the other screen mode (its log line told).
# The window is made anew on the press: the keys (the keyboard's own, which
# the X server repeats) are held until the new one is there and on purpose a
# second longer, so that the new window gets the held keys and their
# repeats, then let go over it.
alt_enter() {
    local line="$1" before
    before=$(count_log "$line")
    xdotool keydown alt+Return || fail "Alt+Enter could not be pressed"
    wait_for_log "$line" $((before + 1))
    wait_for_other_window "$window"
    sleep 1
    xdotool keyup Return alt || fail "Alt+Enter could not be let go"
}

start_program "$program_folder/varnok"
wait_for_window
wait_for_log "the new-player dialog opens"
wait_for_log '"menu/new-player" takes input'
xdotool mousemove --window "$window" 20 20 || fail "the pointer could not be moved"

# The name, cut, pasted twice and the second paste undone.
type_text "Zoe"
keys shift+Home ctrl+x
type_text "Ann "
keys ctrl+v ctrl+v ctrl+z

# Alt+Enter over the dialog: full screen, nobody named; and back.
alt_enter "$full_screen_line"
shoot
cp "$(ls -t "$shots"/*.png | head -n 1)" "$work/kept/name_full_screen.png" || fail "the screenshot could not be kept"
[ -e "$profiles" ] && fail "Alt+Enter named a player"
alt_enter "$windowed_line"
alive "after Alt+Enter over the new-player dialog"
[ -e "$profiles" ] && fail "Alt+Enter named a player"
xdotool mousemove --window "$window" "$ok_x" "$ok_y" click 1 || fail "the click could not be sent"
deadline=$((SECONDS + step_budget))
while [ ! -s "$profiles" ]; do
    alive "before the player was saved"
    [ "$SECONDS" -lt "$deadline" ] || fail "no player was saved after a click on ok"
    sleep 0.1
done
wait_for_log "main menu shown"

# Alt+Enter over the question whether to leave: it stays; Escape cancels it.
send_close_request "$window"
wait_for_close_question
alt_enter "$full_screen_line"
alive "after Alt+Enter over the question whether to leave"
shoot
cp "$(ls -t "$shots"/*.png | head -n 1)" "$work/kept/question_full_screen.png" || fail "the screenshot could not be kept"
alt_enter "$windowed_line"
alive "after Alt+Enter over the question whether to leave"
keys Escape
alive "after the question was cancelled"

# Closed as usual.
send_close_request "$window"
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
echo "cut, paste and undo in the name; Alt+Enter over the dialog and the question switched the screen mode only; closed with exit code 0"
