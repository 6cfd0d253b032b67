# Shared steps of the scripts that run the program on a virtual X display.
# Source it after setting: work (a scratch folder), xvfb_budget,
# window_budget, exit_budget and state_budget (seconds), then call
# begin_session. The program and Xvfb are killed when the script ends
# ("$work" is removed too when remove_work is set).
#
# Every wait waits for an event (Xvfb's display number, the window, a
# picture or brightness in the window, a file, the program's end) and gives
# up after a budget of wall-clock seconds: never a fixed sleep, which a
# loaded machine makes too short and an idle one too long.

xvfb=""
pid=""
program_log="$work/data/varnok/varnok.log"
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    [ -n "${remove_work:-}" ] && rm -rf "$work"
}

# Starts Xvfb (see start_xvfb) and checks the tools the scripts use.
begin_session() {
    trap cleanup EXIT
    start_xvfb
    for tool in xwininfo xdotool python3; do
        command -v "$tool" >/dev/null || fail "$tool is missing (tools/install_deps.sh installs it)"
    done
    # The interpreter itself, found once: a python3 on the PATH can be a
    # version manager's launcher script, which costs seconds a call on a
    # loaded machine, and the scripts call it for every probe.
    python=$(python3 -c 'import sys; print(sys.executable)') && [ -x "$python" ] || python=python3
}

# Ends the script as failed, with the program's output.
fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out.txt" 2>/dev/null
    if [ -s "$program_log" ]; then
        # A demo's frame hashes (a line every tenth update) would fill the
        # tail: the screens' own lines are shown before it.
        if grep -qF "[Varnok.Frames]" "$program_log"; then
            echo "--- the program's log without its frame hashes, the end:"
            grep -vF "[Varnok.Frames]" "$program_log" | tail -n 60
        fi
        echo "--- the end of the program's log:"; tail -n 40 "$program_log"
    fi
    exit 1
}

# Starts Xvfb and exports its DISPLAY; exit 77 (a skip) when Xvfb is missing
# or cannot start. Its screen is xvfb_screen (width x height x depth) when
# the script sets it, else 1024x768x24.
# -noreset: by default the server starts afresh each time its last client
# leaves, and a client connecting meanwhile is refused. The scripts' own
# probes (xwininfo, xdotool) come and go before the program connects, so
# the program's connection could fall into such a restart; SDL then went on
# with its invisible "offscreen" driver, and no window ever appeared although
# the program ran its screens (start_program also names the X11 driver, so
# that a failed connection ends the program at once with its error).
start_xvfb() {
    command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
    Xvfb -displayfd 3 -noreset -screen 0 "${xvfb_screen:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb=$!
    local deadline=$((SECONDS + xvfb_budget))
    while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$xvfb" 2>/dev/null || break
        sleep 0.1
    done
    if [ ! -s "$work/display" ]; then
        echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
        exit 77
    fi
    export DISPLAY=":$(tr -d '\n' < "$work/display")"
}

# Starts the program (the arguments: its path, then its own) on the display
# with the user's folders below "$work" and the dummy audio driver; sets pid.
# Its output goes to "$work/out.txt", its log (named after the program) to
# "$program_log".
start_program() {
    mkdir -p "$work/data" "$work/run" "$work/home"
    local name
    name=$(basename "$1")
    program_log="$work/data/$name/$name.log"
    # Sanitizer builds: the desktop bus library's own allocation at exit is
    # not the program's leak.
    export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    # Frames go through SDL's software renderer: the OpenGL driver that the
    # default renderer loads on Xvfb (Mesa) is unloaded at exit with
    # allocations of its own, which the leak check cannot name and would
    # blame on us.
    env SDL_VIDEODRIVER=x11 XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
        SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        "$@" >"$work/out.txt" 2>&1 &
    pid=$!
}

# Waits until the program (process "$pid") shows its window titled Varnok;
# sets window to its id. Every window of that title is looked at (one not
# yet mapped can come before the shown one in the tree).
wait_for_window() {
    window=""
    local deadline=$((SECONDS + window_budget)) found="" id
    while [ "$SECONDS" -lt "$deadline" ]; do
        for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1}'); do
            found=$id
            if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                window=$id
                return
            fi
        done
        kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
        sleep 0.1
    done
    [ -n "$found" ] || fail "no window titled Varnok appeared within $window_budget s"
    fail "the window was not shown within $window_budget s"
}

# Waits until a window titled Varnok other than the one given is shown; sets
# window to it (the program makes a new window for each screen mode).
wait_for_other_window() {
    local old="$1" deadline=$((SECONDS + window_budget)) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1}'); do
            if [ "$((id))" != "$((old))" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                window=$id
                return
            fi
        done
        kill -0 "$pid" 2>/dev/null || fail "the program ended while switching the screen mode"
        sleep 0.1
    done
    fail "no new window was shown within $window_budget s of the switch"
}

probe="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_probe.py"
export WINDOW_PROBE_CACHE="$work/probe-cache"

# The close question says in the program's log when it takes keys (until
# its transition has ended it takes none): the scripts that confirm it turn
# the channel LarkUi.Screens on in the program's log settings.
close_question='"menu/dialogs/small" takes input'

# Sends the window a close request (WM_DELETE_WINDOW), through Xlib as a
# window manager sends it.
send_close_request() {
    questions_before=$(count_log "$close_question")
    "$python" "$probe" close "$1" || fail "the close request could not be sent"
}

# Waits until the close question asked by the last send_close_request has
# come in and takes keys; fails when the program ends first.
wait_for_close_question() {
    wait_for_log "$close_question" $((${questions_before:-0} + 1))
}

# Confirms the close question (asked with send_close_request) with Enter
# once the question takes keys (the program must not have ended before it
# asked), sent again every 3 s until the program has ended; then waits for
# the exit and sets code as wait_for_exit does.
confirm_close() {
    wait_for_close_question
    local deadline=$((SECONDS + exit_budget)) wait_until
    while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        xdotool key --window "$window" Return 2>/dev/null
        wait_until=$((SECONDS + 3))
        while kill -0 "$pid" 2>/dev/null && [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
    done
    wait_for_exit
}

# Decodes the area of a PNG picture that wait_for_picture (same arguments)
# compares with: call it before start_program, since decoding is slow and a
# screen may show only for a moment.
#   prepare_picture X Y W H PICTURE [PX PY]
prepare_picture() {
    "$python" "$probe" cut "$3" "$4" "$5" "${6:-$1}" "${7:-$2}" || fail "cannot read $5"
}

# Waits (at most state_budget seconds, default 90) until the window's area
# X Y W H shows the same area of a PNG picture (or its area at PX PY); fails
# when it does not or the program ends first.
#   wait_for_picture X Y W H PICTURE [PX PY]
wait_for_picture() {
    "$python" "$probe" wait-picture "$window" "$pid" "${state_budget:-90}" "$@" ||
        fail "the window did not show $(basename "$5") at $1 $2 ($3 x $4)"
}

# Waits (at most state_budget seconds) until the mean brightness (0-255) of
# the window's area X Y W H is above LEVEL; fails otherwise.
#   wait_for_brighter X Y W H LEVEL
wait_for_brighter() {
    "$python" "$probe" wait-brighter "$window" "$pid" "${state_budget:-90}" "$@" ||
        fail "the window's area $1 $2 ($3 x $4) did not get brighter than $5"
}

# The number of lines of the program's log that hold the text.
count_log() {
    local lines
    lines=$(grep -cF -- "$1" "$program_log" 2>/dev/null)
    echo "${lines:-0}"
}

# Waits until the program's log (its channels turned on by a
# <program>.log.ini beside it) holds a line with the text (a fixed string),
# or as many such lines as the second argument says; gives up after
# step_budget seconds, or state_budget, or 90.
wait_for_log() {
    local deadline=$((SECONDS + ${step_budget:-${state_budget:-90}}))
    while [ "$(count_log "$1")" -lt "${2:-1}" ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for \"$1\" in its log"
        [ "$SECONDS" -lt "$deadline" ] || fail "\"$1\" did not come to the log in time"
        sleep 0.1
    done
}

# Names the first player in the new-player dialog of a first start (the
# program's log must show the screens, channel LarkUi.Screens, and the main
# menu, Varnok.MainMenu): NAME, the middle of the dialog's "ok" as OK_X
# OK_Y, and the player file the program saves. The dialog takes no input
# while it swims in (its log line says when it does): the name and the
# click are sent again until the player is saved (whatever part of the name
# arrived names the player). NAME_KEYS, when set, are keys (xdotool's
# names) pressed after the name each time, e.g. a copy and a paste.
name_first_player() {
    wait_for_log "the new-player dialog opens"
    wait_for_log '"menu/new-player" takes input'
    local deadline=$((SECONDS + ${step_budget:-${state_budget:-90}})) wait_until
    while [ ! -s "$4" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no player was saved after the name and a click on ok"
        xdotool mousemove --window "$window" 20 20 || fail "the pointer could not be moved"
        xdotool type --window "$window" --delay 120 "$1" || fail "the name could not be typed"
        if [ -n "${NAME_KEYS:-}" ]; then
            # shellcheck disable=SC2086  # the keys split at blanks
            xdotool key --window "$window" --delay 120 $NAME_KEYS || fail "the keys could not be sent"
        fi
        xdotool mousemove --window "$window" "$2" "$3" click 1 || fail "the click could not be sent"
        wait_until=$((SECONDS + 5))
        while [ ! -s "$4" ] && [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
    done
}

# Waits (at most exit_budget seconds) until the program ends; sets code to
# its exit code.
wait_for_exit() {
    timeout "$exit_budget" tail --pid="$pid" -s 0.1 -f /dev/null
    kill -0 "$pid" 2>/dev/null && fail "the program did not end within $exit_budget s of the close request"
    wait "$pid"
    code=$?
    pid=""
}

# The program's screenshots (F11 with the developer keys on) land in the
# user's folder below "$work/data".
shots="$work/data/Tovrenna54/Varnok/_screenshots"
count_shots() { ls "$shots" 2>/dev/null | grep -c '\.png$'; }
# Takes a screenshot and waits (at most 20 s) until its file is there and
# whole: the program makes the file before it writes the picture, so the
# file is only done once it ends with the picture's end chunk ("IEND" and
# its check sum). A key sent before that waits in the program's queue and
# takes the same frame again.
shoot() {
    local before latest=""
    before=$(count_shots)
    xdotool key --window "$window" F11 || fail "the key could not be sent"
    local deadline=$((SECONDS + 20))
    while [ "$(count_shots)" -le "$before" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    [ "$(count_shots)" -gt "$before" ] || fail "no screenshot was written"
    latest=$(ls -t "$shots"/*.png | head -1)
    while [ "$(tail -c 8 "$latest" | head -c 4)" != IEND ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
    [ "$(tail -c 8 "$latest" | head -c 4)" = IEND ] || fail "the screenshot $latest was not written whole"
}
