#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) and takes screenshots through
# the program's own screenshot key (F11 with the developer keys on): one
# while the logos show (the key also skips the rest of them), then two of
# the loading screen, which waits for its continue button. Then the window
# is asked to close, as a desktop's close button does: over the loading
# screen the program ends at once, with exit code 0.
#
#   game_screenshots_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER
#
# PROGRAM_FOLDER holds the program, its configuration and data; the user's
# folder is WORK_FOLDER/data, where the screenshots land. Exit code 77 (a
# skip) only when Xvfb is missing or cannot start. Every wait ends as soon
# as what it waits for happens and gives up after a budget of wall-clock
# seconds.
program_folder="$1"
work="$2"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the close request
xvfb=""
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out.txt" 2>/dev/null
    exit 1
}

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xwininfo xdotool python3; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/install_deps.sh installs it)"
done

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
deadline=$((SECONDS + xvfb_budget))
while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ]; do
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIP: Xvfb could not start:"; cat "$work/xvfb.log"
    exit 77
fi
export DISPLAY=":$(tr -d '\n' < "$work/display")"

mkdir -p "$work/data" "$work/run" "$work/home"
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
env -u SDL_VIDEODRIVER XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
    SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    "$program_folder/varnok" >"$work/out.txt" 2>&1 &
pid=$!

window=""
deadline=$((SECONDS + window_budget))
while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1; exit}')
    if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
        break
    fi
    window=""
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled Varnok was shown within $window_budget s"

shots="$work/data/Tovrenna54/Varnok/_screenshots"
count_shots() { ls "$shots" 2>/dev/null | grep -c '\.png$'; }
# Takes a screenshot and waits (at most 20 s) until its file is there.
shoot() {
    local before
    before=$(count_shots)
    xdotool key --window "$window" F11 || fail "the key could not be sent"
    local deadline=$((SECONDS + 20))
    while [ "$(count_shots)" -le "$before" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    [ "$(count_shots)" -gt "$before" ] || fail "no screenshot was written"
}

# The first logo fades in over the first second or so.
sleep 2
shoot
# The loading screen: everything is loaded after a second or two (the
# checks look at the bar of the last screenshot).
sleep 6
shoot
sleep 2
shoot

python3 - "$window" <<'PY' || fail "the close request could not be sent"
import ctypes, sys
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1], 16)
event = Event()
event.client.type = 33  # ClientMessage
event.client.display = display
event.client.window = window
event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.data[1] = 0  # CurrentTime
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit(1)
x11.XFlush(display)
x11.XCloseDisplay(display)
PY

timeout "$exit_budget" tail --pid="$pid" -s 0.1 -f /dev/null
kill -0 "$pid" 2>/dev/null && fail "the program did not end within $exit_budget s of the close request"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit code $code"
echo "$(count_shots) screenshots; closed over the loading screen with exit code 0"
