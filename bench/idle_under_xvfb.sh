#!/usr/bin/env bash
# How much of a core the running game takes while nothing happens, in a real
# window on a virtual X display (Xvfb): the main menu (varnok, a new player
# created first), a demo level (level_entry) and the gears board
# (minigame_entry), each with 3D on and off. Each program settles for
# SETTLE seconds, then its processor time (user + system, from /proc) is
# read over SECONDS seconds of wall clock; its resident memory is read at
# the end. The goal is at most 10 % of a core each.
#
#   bench/idle_under_xvfb.sh BUILD_FOLDER [SECONDS] [SETTLE]
#
# BUILD_FOLDER holds varnok, level_entry and minigame_entry (a Release build
# with -DVARNOK_BENCH=ON for figures worth comparing). Frames take the
# automatic way to the window (platform/presenter.h); VARNOK_PRESENT set in
# the environment forces one. Needs Xvfb, xdotool and xwininfo.
set -u
build="$(cd "${1:?usage: idle_under_xvfb.sh BUILD_FOLDER [SECONDS] [SETTLE]}" && pwd)"
seconds="${2:-20}"
settle="${3:-10}"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
xvfb_budget=30
window_budget=90
step_budget=180
work=$(mktemp -d)
remove_work=1
. "$source_dir/tests/gui/xvfb_support.sh"
begin_session

find_program() {
    local found
    found=$(find "$build" -maxdepth 3 -type f -name "$1" -perm -u+x | head -n 1)
    [ -n "$found" ] || fail "$1 is not in $build"
    echo "$found"
}
varnok_program=$(find_program varnok)
level_program=$(find_program level_entry)
minigame_program=$(find_program minigame_entry)

# A program folder with the program, the demo data and the shipped
# configuration, 3D as asked.
prepare_folder() {
    local folder="$1" program="$2" use_3d="$3"
    rm -rf "$folder"
    mkdir -p "$folder/config" || fail "no program folder"
    cp "$program" "$folder/" || fail "$program could not be copied"
    ln -s "$source_dir/data" "$folder/data"
    cp "$source_dir"/config/* "$folder/config/"
    sed -i "s/acceleration_3d=\"[a-z]*\"/acceleration_3d=\"$use_3d\"/" "$folder/config/config_user.cfg.xml"
    printf '[!]\n=*\n[LarkUi.Screens]\ni=*\n' >"$folder/$(basename "$program").log.ini"
}

# Starts the program as start_program does, but leaves the way to the window
# and SDL's renderer to the program (no SDL_RENDER_DRIVER).
start_idle() {
    mkdir -p "$work/data" "$work/run" "$work/home"
    program_log="$work/data/$(basename "$1")/$(basename "$1").log"
    env SDL_VIDEODRIVER=x11 XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/run" HOME="$work/home" \
        SDL_AUDIODRIVER=dummy "$@" >"$work/out.txt" 2>&1 &
    pid=$!
}

# Waits (at most step_budget seconds) for the line on the program's output.
wait_for_output() {
    local deadline=$((SECONDS + step_budget))
    until grep -qx "$1" "$work/out.txt" 2>/dev/null; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended before it wrote \"$1\""
        [ "$SECONDS" -lt "$deadline" ] || fail "\"$1\" did not come within $step_budget s"
        sleep 0.1
    done
}

ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# Measures the running program "$pid"; prints one line of the table.
measure() {
    local scene="$1" use_3d="$2"
    sleep "$settle"
    kill -0 "$pid" 2>/dev/null || fail "$scene ended before it was measured"
    local hz t0 t1 start end
    hz=$(getconf CLK_TCK)
    t0=$(ticks_of "$pid")
    start=$(date +%s.%N)
    sleep "$seconds"
    t1=$(ticks_of "$pid")
    end=$(date +%s.%N)
    local rss
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    awk -v s="$scene" -v d="$use_3d" -v a="$t0" -v b="$t1" -v hz="$hz" -v t0="$start" -v t1="$end" -v rss="$rss" \
        'BEGIN { printf "%-8s 3D %-5s  %6.1f %% of a core   %7.1f MiB resident\n", s, d, 100 * (b - a) / hz / (t1 - t0), rss / 1024 }'
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

echo "idle game under Xvfb: $settle s to settle, $seconds s measured; way to the window: ${VARNOK_PRESENT:-automatic}"
for use_3d in true false; do
    # The main menu, once a new player is made through the first dialog.
    prepare_folder "$work/menu" "$varnok_program" "$use_3d"
    rm -rf "$work/data"
    start_idle "$work/menu/varnok"
    wait_for_window
    wait_for_log '"menu/new-player" takes input'
    xdotool mousemove --window "$window" 20 20 || fail "the pointer could not be moved"
    xdotool type --window "$window" --delay 60 "Idle" || fail "the name could not be typed"
    xdotool mousemove --window "$window" 400 396 click --window "$window" 1 || fail "the click could not be sent"
    xdotool mousemove --window "$window" 20 300 || fail "the pointer could not be moved"
    measure menu "$use_3d"

    prepare_folder "$work/level" "$level_program" "$use_3d"
    rm -rf "$work/data"
    start_idle "$work/level/level_entry" data/logic/levels/demo_by_title 5 --lessons-done
    wait_for_window
    wait_for_output playing
    xdotool mousemove --window "$window" 400 590 || fail "the pointer could not be moved"
    measure level "$use_3d"

    prepare_folder "$work/gears" "$minigame_program" "$use_3d"
    rm -rf "$work/data"
    start_idle "$work/gears/minigame_entry" gears demo_gears_1 7 --lessons-done
    wait_for_window
    wait_for_output "on top"
    xdotool mousemove --window "$window" 790 10 || fail "the pointer could not be moved"
    measure gears "$use_3d"
done
