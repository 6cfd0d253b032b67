#!/usr/bin/env bash
# Runs the program on a virtual X display (Xvfb): finds its window by the
# game's title, checks the 800 x 600 client size, sends the window a close
# request (WM_DELETE_WINDOW, as a desktop's close button does) and expects
# the program to end with exit code 0. Exit code 77 (a skip) only when Xvfb
# is missing or cannot start.
#
# Every wait ends as soon as what it waits for happens and gives up after a
# budget of wall-clock seconds (not a count of tries, which a loaded machine
# stretches: each try starts programs). The budgets are generous because a
# sanitizer build starts and ends slowly under load; together they stay
# below the CTest time-out, so a hang is reported here with the program's
# output.
program="$1"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the close request
work=$(mktemp -d)
xvfb=""
pid=""
cleanup() {
    [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out.txt" 2>/dev/null
    exit 1
}

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
for tool in xwininfo python3; do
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
# Sanitizer builds: the desktop bus library's own allocation at exit is not
# the program's leak.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Frames go through SDL's software renderer: the OpenGL driver that the
# default renderer loads on Xvfb (Mesa) is unloaded at exit with allocations
# of its own, which the leak check cannot name and would blame on us.
env -u SDL_VIDEODRIVER XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
    SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
    "$program" >"$work/out.txt" 2>&1 &
pid=$!

window=""
shown=""
deadline=$((SECONDS + window_budget))
while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1; exit}')
    if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
        shown=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
    sleep 0.1
done
[ -n "$window" ] || fail "no window titled Varnok appeared within $window_budget s"
[ -n "$shown" ] || fail "the window was not shown within $window_budget s"
info=$(xwininfo -id "$window")
echo "$info" | grep -q "Width: 800$" || fail "client width is not 800: $info"
echo "$info" | grep -q "Height: 600$" || fail "client height is not 600: $info"
echo "$info" | grep -q "Map State: IsViewable" || fail "the window is not shown: $info"

# The close request, sent through Xlib as a window manager sends it.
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

# Returns when the program ends (tail watches its process id).
timeout "$exit_budget" tail --pid="$pid" -s 0.1 -f /dev/null
kill -0 "$pid" 2>/dev/null && fail "the program did not end within $exit_budget s of the close request"
wait "$pid"
code=$?
pid=""
[ "$code" -eq 0 ] || fail "exit code $code"
grep -q "dword InProgress 0" "$work/data/Tovrenna54/Varnok/settings.reg" || fail "the settings were not written at the end"
echo "window $window of 800x600 closed; exit code 0"
