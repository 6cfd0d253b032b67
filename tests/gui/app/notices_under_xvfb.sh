#!/usr/bin/env bash
# Starts the game again and again as a new user would, on a virtual X
# display (Xvfb) under a window manager (openbox): COUNT times in a home
# where nothing can be saved (a read-only file system mounted there; where
# this script may not mount one, a home below a plain file, where no folder
# can be made either) and COUNT times in a home whose players' file holds
# random bytes. Each time the notice for the player ("Nothing can be saved",
# "Damaged file") must come on screen - the window's pixels, as the X server
# holds them, show the notice's frame where the program draws it - and
# still be there a while later; then the program is killed. The two kinds
# run side by side, each on a display of its own. The first notice of each
# kind is kept as WORK_FOLDER/kept/<kind>.png, and a line for each start
# with the seconds it took goes to WORK_FOLDER/kept/starts.txt.
#
#   notices_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER COUNT
#
# Exit code 77 (a skip) only when Xvfb or openbox is missing, or Xvfb cannot
# start.
program_folder="$1"
root="$2"
count="$3"
xvfb_budget=30      # seconds for Xvfb to come up
wm_budget=30        # for openbox to take the screen
window_budget=90    # for the program to show its window
state_budget=120    # for the notice to come on screen
stay_seconds=3      # how long the notice must stay before it is looked at again
command -v openbox >/dev/null || { echo "SKIP: openbox is not installed"; exit 77; }
command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed"; exit 77; }
mkdir -p "$root/kept"

# The notice stands in the large dialog frame (560 x 460, centred: at 120,
# 70); a band of the frame below its text and above its button, 520 x 10 at
# (140, 420), is the frame picture's band at (20, 350) when the notice is
# on screen, and the menu's garden when it is not.
large="$program_folder/data/gui/dialogs/large.png"
band="140 420 520 10 $large 20 350"

# The starts of one kind, on a display of their own (the two kinds run side
# by side): "read-only" starts in a home where nothing can be made (a
# read-only file system, else a plain file where the home's folder should
# be), "damaged" in one whose players' file holds random bytes.
run_starts() {
    kind="$1"
    work="$root/$kind"
    mkdir -p "$work/tmp"
    . "$(dirname "$0")/../xvfb_support.sh"
    begin_session
    command -v xprop >/dev/null || fail "xprop is missing (tools/install_deps.sh installs it)"
    wm=""
    mounted=""
    trap '[ -n "$wm" ] && kill "$wm" 2>/dev/null; cleanup; [ -n "$mounted" ] && umount "$work/data" 2>/dev/null' EXIT
    openbox --sm-disable >"$work/openbox.txt" 2>&1 &
    wm=$!
    local deadline=$((SECONDS + wm_budget))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        kill -0 "$wm" 2>/dev/null || fail "openbox ended: $(cat "$work/openbox.txt")"
        [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not take the screen within $wm_budget s"
        sleep 0.1
    done
    prepare_picture $band
    # The program's temporary files (its log where the home takes none)
    # stay in the test's folder.
    export TMPDIR="$work/tmp"
    local i began shown
    for i in $(seq 1 "$count"); do
        rm -rf "$work/data"
        if [ "$kind" = read-only ]; then
            mkdir -p "$work/data"
            if mount -t tmpfs -o ro,size=64k varnok-test "$work/data" 2>/dev/null; then
                mounted=1
            else
                rmdir "$work/data"
                echo "not a folder" >"$work/data"
            fi
        else
            mkdir -p "$work/data/Tovrenna54/Varnok/saves"
            head -c 600 /dev/urandom >"$work/data/Tovrenna54/Varnok/saves/profiles.dat"
        fi
        began=$SECONDS
        start_program "$program_folder/varnok"
        wait_for_window
        xdotool mousemove --window "$window" 5 5 2>/dev/null
        wait_for_picture $band
        shown=$((SECONDS - began))
        sleep "$stay_seconds"
        "$python" "$probe" wait-picture "$window" "$pid" 2 $band >"$work/probe.txt" ||
            fail "start $i: the notice was on screen after $shown s, and gone $stay_seconds s later: $(cat "$work/probe.txt")"
        if [ "$i" -eq 1 ]; then
            "$python" "$probe" save "$window" "$root/kept/$kind.png" || fail "the screenshot could not be taken"
        fi
        kill -KILL "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
        pid=""
        if [ -n "$mounted" ]; then
            umount "$work/data" || fail "the read-only home could not be unmounted"
            mounted=""
        fi
        echo "$kind $i: on screen after $shown s, still there $stay_seconds s later" >>"$root/kept/starts-$kind.txt"
    done
    echo "$kind: $count starts, the notice on screen every time"
}

(run_starts read-only) >"$root/read-only.txt" 2>&1 &
first=$!
(run_starts damaged) >"$root/damaged.txt" 2>&1 &
second=$!
wait "$first"; first_code=$?
wait "$second"; second_code=$?
cat "$root/read-only.txt" "$root/damaged.txt"
cat "$root/kept/starts-read-only.txt" "$root/kept/starts-damaged.txt" >"$root/kept/starts.txt" 2>/dev/null
for code in $first_code $second_code; do
    [ "$code" -eq 77 ] && exit 77
    [ "$code" -eq 0 ] || exit 1
done
echo "$((2 * count)) starts: the notice was on screen every time and stayed"
