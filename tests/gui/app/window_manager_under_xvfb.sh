#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) under a window manager
# (openbox), which frames its window: the window must open centred on the
# screen, frame and all, and each of three round trips to full screen and
# back (Alt+Enter, typed with xdotool) must bring it back where it opened.
# Every window the game shows carries its icon (the data's gui/icon.png).
# Kept in WORK_FOLDER/kept/places.txt, lines of numbers:
#   screen W H           the X screen
#   frame L R T B        the window's frame (_NET_FRAME_EXTENTS)
#   opened X Y           where the window's client area opened
#   round N X Y          where it came back after round trip N
#   icon N               1 when the Nth window shown (counting the
#                        full-screen ones) had the icon, 0 when not
#
#   window_manager_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER
#
# Exit code 77 (a skip) only when Xvfb or openbox is missing, or Xvfb cannot
# start.
program_folder="$1"
work="$2"
xvfb_budget=30      # seconds for Xvfb to come up
wm_budget=30        # for openbox to take the screen
window_budget=90    # for the program to show its window
exit_budget=60
step_budget=120     # for the program to switch the screen mode
state_budget=30     # for the window to come to its place
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
. "$(dirname "$0")/../xvfb_support.sh"
begin_session
for tool in xprop; do
    command -v "$tool" >/dev/null || fail "$tool is missing (tools/install_deps.sh installs it)"
done

wm=""
trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; cleanup' EXIT
openbox --sm-disable >"$work/openbox.txt" 2>&1 &
wm=$!
deadline=$((SECONDS + wm_budget))
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
    kill -0 "$wm" 2>/dev/null || fail "openbox ended: $(cat "$work/openbox.txt")"
    [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not take the screen within $wm_budget s"
    sleep 0.1
done

mkdir -p "$work/kept"
places="$work/kept/places.txt"
echo "screen $(xwininfo -root | awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {print w, h}')" >"$places"
windowed_line="Window 800x600 windowed"
full_screen_line="Window 800x600 full screen"

# Where the client area of a window is: "X Y".
place_of() {
    xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4} END {print x, y}'
}
# The viewable window titled Varnok (the program makes a new one for each
# screen mode); sets window.
find_window() {
    local deadline=$((SECONDS + window_budget)) id
    while [ "$SECONDS" -lt "$deadline" ]; do
        for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Varnok"/ {print $1}'); do
            if [ "$((id))" != "$(($1))" ] && xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
                window=$id
                return
            fi
        done
        kill -0 "$pid" 2>/dev/null || fail "the program ended"
        sleep 0.1
    done
    fail "no new window was shown within $window_budget s"
}
# Waits until the window's frame is known and the window stands still
# (the same place at two looks 0.3 s apart) where the first argument says
# ("X Y", or "any"); sets place.
wait_for_place() {
    local deadline=$((SECONDS + state_budget)) seen=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        if xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="; then
            place=$(place_of "$window")
            if [ "$place" = "$seen" ] && { [ "$1" = any ] || [ "$place" = "$1" ]; }; then return; fi
            seen=$place
        fi
        kill -0 "$pid" 2>/dev/null || fail "the program ended"
        sleep 0.3
    done
    fail "the window did not come to stand at $1 (last seen at $seen)"
}
# Alt+Enter to the program's window, once the window manager made it the
# active one and the program has read that: a screenshot (F11) is taken
# after every event before it, the window's focus among them. (Keys
# pressed before the program reads the focus of a window made anew are
# keys held as the window came, and an Alt+Enter held through a switch
# switches nothing more.)
switch_mode() {
    xdotool windowactivate --sync "$window" || fail "the window could not be made active"
    shoot
    xdotool key alt+Return || fail "Alt+Enter could not be sent"
}

# Whether the window shown has the game's icon: a line of places.txt.
shown=0
note_icon() {
    shown=$((shown + 1))
    if "$python" "$probe" icon "$window" "$program_folder/data/gui/icon.png" >>"$work/icon.txt"; then
        echo "icon $shown 1" >>"$places"
    else
        echo "icon $shown 0" >>"$places"
    fi
}

start_program "$program_folder/varnok"
wait_for_window
note_icon
wait_for_place any
opened=$place
echo "frame $(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/.*= *//; s/,//g')" >>"$places"
echo "opened $opened" >>"$places"
for round in 1 2 3; do
    switches=$(count_log "$full_screen_line")
    switch_mode
    wait_for_log "$full_screen_line" $((switches + 1))
    find_window "$window"
    note_icon
    switches=$(count_log "$windowed_line")
    switch_mode
    wait_for_log "$windowed_line" $((switches + 1))
    find_window "$window"
    note_icon
    wait_for_place "$opened"
    echo "round $round $place" >>"$places"
done
echo "three round trips to full screen and back: the window came back to $opened each time"
