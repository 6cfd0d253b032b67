#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) as a new user: the first
# player is named through the new-player dialog, "Options" opens the options
# dialog, a click on the sound slider changes the sound volume and "ok"
# closes the dialog. Once the user configuration file has changed, the
# program is killed (SIGKILL). The files the kill left are kept in
# WORK_FOLDER/kept (user.cfg.xml, first_run.log); then the program starts
# again, must take the last player back at once, and is closed as usual
# (the close question, Enter); its user configuration is kept as
# user_after.cfg.xml.
#
#   options_kill_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER NAME OK_X OK_Y OPTIONS_X OPTIONS_Y SOUND_X SOUND_Y
#                              OPTIONS_OK_X OPTIONS_OK_Y
#
# (OK_X, OK_Y) is the middle of the new-player dialog's "ok", (OPTIONS_X,
# OPTIONS_Y) of the main menu's "Options", (SOUND_X, SOUND_Y) the point of
# the sound slider clicked and (OPTIONS_OK_X, OPTIONS_OK_Y) the middle of
# the options dialog's "ok", in window pixels.
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
name="$3"
ok_x="$4"; ok_y="$5"
options_x="$6"; options_y="$7"
sound_x="$8"; sound_y="$9"
options_ok_x="${10}"; options_ok_y="${11}"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180     # for each screen to show what the script waits for
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

start_program "$program_folder/varnok"
wait_for_window

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"
log="$work/data/varnok/varnok.log"

click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "the click could not be sent"
}

# The first player, as on any first start.
name_first_player "$name" "$ok_x" "$ok_y" "$profiles"

user_config=$(find "$work/data" -name '*_user.cfg.xml' | head -n 1)
[ -n "$user_config" ] || fail "the program wrote no user configuration file at its start"

# The options dialog (it takes no click while it swims in); the sound
# slider, then "ok", sent again until the file has changed.
questions=$(count_log '"menu/options-screen" takes input')
click_at "$options_x" "$options_y"
wait_for_log '"menu/options-screen" takes input' $((questions + 1))
click_at "$sound_x" "$sound_y"
before=$(cksum < "$user_config")
deadline=$((SECONDS + step_budget))
while [ "$(cksum < "$user_config")" = "$before" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended in the options dialog"
    [ "$SECONDS" -lt "$deadline" ] || fail "the user configuration was not written when the options closed"
    click_at "$options_ok_x" "$options_ok_y"
    wait_until=$((SECONDS + 3))
    while [ "$(cksum < "$user_config")" = "$before" ] && [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
done

kill -KILL "$pid" || fail "the program could not be killed"
wait "$pid" 2>/dev/null
pid=""
mkdir -p "$work/kept"
cp "$user_config" "$work/kept/user.cfg.xml" && mv "$log" "$work/kept/first_run.log" ||
    fail "the files the kill left could not be kept"

start_program "$program_folder/varnok"
wait_for_window
wait_for_log "the last player \"$name\" is taken back"
send_close_request "$window"
wait_for_close_question
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
cp "$user_config" "$work/kept/user_after.cfg.xml" || fail "the user configuration could not be kept"
echo "new player, options changed and closed, killed; the next start took the player back; closed with exit code 0"
