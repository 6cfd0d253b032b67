# Shared steps of the scripts that run the program on a virtual X display.
# Source it after setting: work (a scratch folder), xvfb_budget,
# window_budget and exit_budget (seconds), then call begin_session. The
# program and Xvfb are killed when the script ends ("$work" is removed too
# when remove_work is set).

xvfb=""
pid=""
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
}

# Ends the script as failed, with the program's output.
fail() {
    echo "FAIL: $*"
    echo "--- program output:"; cat "$work/out.txt" 2>/dev/null
    exit 1
}

# Starts Xvfb and exports its DISPLAY; exit 77 (a skip) when Xvfb is missing
# or cannot start.
start_xvfb() {
    command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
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
# Its output goes to "$work/out.txt".
start_program() {
    mkdir -p "$work/data" "$work/run" "$work/home"
    # Sanitizer builds: the desktop bus library's own allocation at exit is
    # not the program's leak.
    export LSAN_OPTIONS="suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/lsan_desktop.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
    # Frames go through SDL's software renderer: the OpenGL driver that the
    # default renderer loads on Xvfb (Mesa) is unloaded at exit with
    # allocations of its own, which the leak check cannot name and would
    # blame on us.
    env -u SDL_VIDEODRIVER XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
        SDL_AUDIODRIVER=dummy SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 \
        "$@" >"$work/out.txt" 2>&1 &
    pid=$!
}

# Waits until the program (process "$pid") shows its window titled Varnok;
# sets window to its id.
wait_for_window() {
    window=""
    local deadline=$((SECONDS + window_budget))
    while [ "$SECONDS" -lt "$deadline" ]; do
        window=$(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1; exit}')
        if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"; then
            return
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended before showing its window"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window titled Varnok appeared within $window_budget s"
    fail "the window was not shown within $window_budget s"
}

# Sends the window a close request (WM_DELETE_WINDOW), through Xlib as a
# window manager sends it.
send_close_request() {
    python3 - "$1" <<'PY' || fail "the close request could not be sent"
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
# Takes a screenshot and waits (at most 20 s) until its file is there.
shoot() {
    local before
    before=$(count_shots)
    xdotool key --window "$window" F11 || fail "the key could not be sent"
    local deadline=$((SECONDS + 20))
    while [ "$(count_shots)" -le "$before" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
    [ "$(count_shots)" -gt "$before" ] || fail "no screenshot was written"
}
