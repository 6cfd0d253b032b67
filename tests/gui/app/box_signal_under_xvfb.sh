#!/usr/bin/env bash
# A termination signal while the program waits for the answer of a system
# message box, a real one on a virtual X display (Xvfb): the box goes away,
# and the run ends as it would have after the box, with its log on disk.
#
#   fatal       an unknown switch's fatal error box at the start (its log
#               still held in memory, as until the start knows it is the
#               only copy running): SIGTERM ends the program with the fatal
#               error's exit code 1, and the log holds the error;
#   interrupt   the same with SIGINT;
#   developer   the developer keys' "Video Stats" box (F8) over the first
#               start's screens: SIGTERM closes it and the run ends in
#               order (exit code 0, "InProgress" 0 in the program's
#               settings, "varnok ended" in the log).
#
# Each time the box's text goes to the standard error, with the answer the
# signal gave it.
#
#   box_signal_under_xvfb.sh PROGRAM
#
# Every wait ends as soon as what it waits for happens and gives up after a
# budget of wall-clock seconds. Exit code 77 (a skip) only when Xvfb is
# missing or cannot start.
program="$1"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window or its box
state_budget=120    # for the main menu to come
exit_budget=60      # for the program to end after the signal
work=$(mktemp -d)
remove_work=1
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

# The program's folder: the program, its data, its configuration with the
# developer keys on, and log settings that switch every channel on.
mkdir -p "$work/prog" || fail "no program folder"
ln "$program" "$work/prog/varnok" 2>/dev/null || cp "$program" "$work/prog/varnok" || fail "the program could not be copied"
ln -s "$(cd "$(dirname "$program")/data" && pwd)" "$work/prog/data" || fail "no data folder"
# (A copy of the files, not of a link: the build folder's configuration is
# a link to the repository's.)
mkdir -p "$work/prog/config" && cp -L "$(dirname "$program")"/config/*.xml "$work/prog/config/" ||
    fail "no configuration"
[ -L "$work/prog/config/config.cfg.xml" ] && fail "the configuration was not copied"
sed -i 's/debug_keys="false"/debug_keys="true"/' "$work/prog/config/config.cfg.xml"
grep -q 'debug_keys="true"' "$work/prog/config/config.cfg.xml" || fail "the developer keys could not be switched on"
printf '[!]\n=*\n[*]\n=*\n[Varnok.Frames]\n-*\n' >"$work/prog/varnok.log.ini"

# Waits until a window titled as the first argument is shown; sets box to it.
wait_for_box() {
    box=""
    local deadline=$((SECONDS + window_budget)) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        for id in $(xwininfo -root -tree 2>/dev/null | awk -v title="\"$1\"" 'index($0, title) {print $1}'); do
            if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                box=$id
                return
            fi
        done
        kill -0 "$pid" 2>/dev/null || fail "the program ended before its box \"$1\" showed"
        sleep 0.1
    done
    fail "no box titled \"$1\" was shown within $window_budget s"
}

# Sends the signal while the box shows; the program must end with the exit
# code, the box gone with it.
end_at_box() {
    local signal="$1" expected="$2"
    kill -"$signal" "$pid" || fail "the program could not be signalled"
    wait_for_exit
    [ "$code" -eq "$expected" ] || fail "exit code $code after SIG$signal at the box, not $expected"
    if xwininfo -id "$box" 2>/dev/null | grep -q "Map State: IsViewable"; then
        fail "the box is still shown after the program ended"
    fi
    grep -qF "(a termination signal closed the box)]" "$work/out.txt" ||
        fail "the standard error does not tell the box closed by the signal"
}

for case in fatal interrupt developer; do
    rm -rf "$work/data"
    case $case in
    fatal | interrupt)
        start_program "$work/prog/varnok" -bogus
        wait_for_box "FATAL ERROR"
        # The log is held until the start knows it is the only copy: nothing
        # of it is on disk while the box waits.
        [ -s "$program_log" ] && fail "the log was written before the box was answered"
        if [ "$case" = fatal ]; then end_at_box TERM 1; else end_at_box INT 1; fi
        grep -qF "[Lark.App] error: Fatal error: Invalid command line parameter: -bogus" "$program_log" ||
            fail "the log does not hold the fatal error"
        grep -qF "[message box] FATAL ERROR" "$work/out.txt" || fail "the box's text is not on the standard error"
        ;;
    developer)
        start_program "$work/prog/varnok"
        wait_for_window
        wait_for_log "main menu shown"
        # F8 is sent until its box shows (the window may not take keys yet).
        deadline=$((SECONDS + window_budget))
        until xwininfo -root -tree 2>/dev/null | grep -qF '"Video Stats"'; do
            kill -0 "$pid" 2>/dev/null || fail "the program ended before its box showed"
            [ "$SECONDS" -lt "$deadline" ] || fail "F8 did not show the video statistics within $window_budget s"
            xdotool key --window "$window" F8 2>/dev/null
            wait_until=$((SECONDS + 3))
            while ! xwininfo -root -tree 2>/dev/null | grep -qF '"Video Stats"' && [ "$SECONDS" -lt "$wait_until" ]; do
                sleep 0.1
            done
        done
        wait_for_box "Video Stats"
        end_at_box TERM 0
        grep -qF "[message box] Video Stats" "$work/out.txt" || fail "the box's text is not on the standard error"
        grep -qF "[Varnok.Main] varnok ended" "$program_log" || fail "the run did not end in order"
        grep -q "dword InProgress 0" "$work/data/Tovrenna54/Varnok/settings.reg" ||
            fail "the program's settings do not say that the run ended in order"
        ;;
    esac
    echo "$case: the box went at the signal; exit code $code"
done
echo "every box went at the termination signal and the run ended as after it"
