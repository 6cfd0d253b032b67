#!/usr/bin/env bash
# Runs the game on a virtual X display (Xvfb) as a new user: the first
# player is named through the new-player dialog, "Play" opens the opening
# comics, which are clicked through, the campaign map follows, and the
# first level's button opens the level's comics, then the level (its
# loading screen, then its game screen). The level is played to its end by
# clicks on its objects; the level-complete dialog's "continue" leads back
# to the campaign map. Screenshots are taken with the program's own
# screenshot key (F11 with the developer keys on) and kept in
# WORK_FOLDER/kept:
#
#   comics.png        the opening comics' first picture, shown in full
#   comics_page.png   the opening comics' page at their end
#   map.png           the campaign map once its buttons have faded in
#   level_comics.png  the level's comics
#   game.png          the level's game screen
#   complete.png      the level-complete dialog over the won level
#   map_done.png      the campaign map after the level
#   quit.png          the question whether to quit
#
# A new player's first lesson of the tutorial covers the level once its
# task list has faded in: the script clicks its OK (the test's settings
# keep any later lesson away).
#
# The screens say in the program's log what they show (the log settings
# file beside the program turns those channels on); every wait ends as soon
# as what it waits for happens and gives up after its budget. Then the
# window is asked to close and Enter confirms.
#
#   campaign_under_xvfb.sh PROGRAM_FOLDER WORK_FOLDER NAME OK_X OK_Y PLAY_X PLAY_Y NEXT_X NEXT_Y LEVEL_X LEVEL_Y
#                          CONTINUE_X CONTINUE_Y [TASK=X,Y...] [X,Y...]
#
# (OK_X, OK_Y) is the middle of the new-player dialog's "ok", (PLAY_X,
# PLAY_Y) of the main menu's "Play", (NEXT_X, NEXT_Y) of the comics' "next",
# (LEVEL_X, LEVEL_Y) of the first level's button and (CONTINUE_X,
# CONTINUE_Y) of the level-complete dialog's "continue", in window pixels;
# the points that follow win the level: each TASK=X,Y is clicked once the
# task list shows TASK, then each X,Y in turn.
# The first level is demo_by_title unless LEVEL_NAME names another (a test
# with its own campaign file). PROGRAM_ARGS are handed to the program (e.g.
# "-record -demofile=PATH"); with END_AT_COMPLETE set the script ends the
# program with a termination signal once the level-complete dialog is
# kept, and expects exit code 0. With KILL_AT_COMPLETE set to X,Y (the middle
# of the "continue saved game" question's first answer) the program is
# killed (SIGKILL) while the level-complete dialog shows; the player file as
# the kill left it and the log are kept in WORK_FOLDER/kept (profiles.dat,
# first_run.log), and the program starts again: it takes the last player
# back, "Play" asks whether to go on with the saved game, the answer X,Y
# opens the campaign map (kept as map_again.png); then it is closed as usual.
# With KILL_AT_MAP set the program is
# killed (SIGKILL) once the map is back after the won level; the player
# file and the user configuration as the kill left them are kept in
# WORK_FOLDER/kept (profiles.dat, user.cfg.xml, first_run.log), and the
# program starts again: it must take the last player back at once; then it
# is closed as usual.
# Exit code 77 (a skip) only when Xvfb is missing or cannot start.
program_folder="$1"
work="$2"
name="$3"
ok_x="$4"; ok_y="$5"
play_x="$6"; play_y="$7"
next_x="$8"; next_y="$9"
level_x="${10}"; level_y="${11}"
continue_x="${12}"; continue_y="${13}"
shift 13
level_clicks=("$@")
level_name="${LEVEL_NAME:-demo_by_title}"
xvfb_budget=30      # seconds for Xvfb to come up
window_budget=90    # for the program to show its window
exit_budget=60      # for the program to end after the confirmation
step_budget=180      # for each screen to show what the script waits for
. "$(dirname "$0")/../xvfb_support.sh"
begin_session

# shellcheck disable=SC2086  # the arguments split at blanks
start_program "$program_folder/varnok" ${PROGRAM_ARGS:-}

wait_for_window

profiles="$work/data/Tovrenna54/Varnok/saves/profiles.dat"
log="$work/data/varnok/varnok.log"

# Takes screenshots, a third of a second apart, until two in a row are the
# same picture (the screen has come to rest) and keeps that one as
# WORK_FOLDER/kept/<name>.png.
shoot_at_rest() {
    local deadline=$((SECONDS + step_budget)) previous="" latest
    mkdir -p "$work/kept"
    while :; do
        shoot
        latest=$(ls -t "$shots"/*.png | head -1)
        if [ -n "$previous" ] && cmp -s "$previous" "$latest"; then break; fi
        previous="$latest"
        sleep 0.3
        [ "$SECONDS" -lt "$deadline" ] || fail "the screen ($1) did not come to rest within $step_budget s"
    done
    cp "$latest" "$work/kept/$1.png" || fail "the screenshot could not be kept"
}

# As shoot_at_rest, but only the screen below y = $2 has to rest (the part
# of a level's screen below its panel, whose ghosts and clock never rest).
shoot_at_rest_below() {
    local deadline=$((SECONDS + step_budget)) previous="" latest
    mkdir -p "$work/kept"
    while :; do
        shoot
        latest=$(ls -t "$shots"/*.png | head -1)
        if [ -n "$previous" ] && "$python" "$probe" same-below "$previous" "$latest" "$2"; then break; fi
        previous="$latest"
        sleep 0.3
        [ "$SECONDS" -lt "$deadline" ] || fail "the screen ($1) below y $2 did not come to rest within $step_budget s"
    done
    cp "$latest" "$work/kept/$1.png" || fail "the screenshot could not be kept"
}

click_at() {
    xdotool mousemove --window "$window" "$1" "$2" click 1 || fail "the click could not be sent"
}

# Clicks a point given as X,Y.
click_point() { click_at "${1%,*}" "${1#*,}"; }

# The first player, as on any first start.
name_first_player "$name" "$ok_x" "$ok_y" "$profiles"

# Play: the opening comics, a picture at a time.
click_at "$play_x" "$play_y"
wait_for_log "comics data/Gui/Comics/start: picture 0"
xdotool mousemove --window "$window" 780 20
shoot_at_rest comics
click_at "$next_x" "$next_y"
wait_for_log "comics data/Gui/Comics/start: picture 1"
click_at "$next_x" "$next_y"
wait_for_log "comics data/Gui/Comics/start: picture 2"
click_at "$next_x" "$next_y"
wait_for_log "comics data/Gui/Comics/start: the page is complete"
xdotool mousemove --window "$window" 780 20
shoot_at_rest comics_page
click_at "$next_x" "$next_y"
wait_for_log "comics data/Gui/Comics/start: ended"

# The campaign map, at rest once its buttons have faded in.
wait_for_log "Пройденные уровни:"
xdotool mousemove --window "$window" 790 300
shoot_at_rest map

# The first level: its comics, then the level.
click_at "$level_x" "$level_y"
wait_for_log "comics data/gui/comics/demo_intro: picture 0"
xdotool mousemove --window "$window" 780 20
shoot_at_rest level_comics
click_at "$next_x" "$next_y"
wait_for_log "comics data/gui/comics/demo_intro: picture 1"
click_at "$next_x" "$next_y"
wait_for_log "comics data/gui/comics/demo_intro: the page is complete"
click_at "$next_x" "$next_y"
wait_for_log "game screen for level \"data/logic/levels/$level_name\""
wait_for_log "level ready: \"data/logic/levels/$level_name\""
# A new player's first lesson (the task list's) comes once the list has
# faded in: its OK, at the place the tutor's log names. The lesson's screen
# goes up at the screen system's next step, and a click before that lands
# on the level below, so the OK is clicked again until the lesson is over.
wait_for_log "taught: ok at "
ok_at=$(grep -F "taught: ok at " "$log" | head -n 1 | sed 's/.*taught: ok at //')
deadline=$((SECONDS + step_budget))
until [ "$(count_log "lesson over")" -gt 0 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the lesson was shown"
    [ "$SECONDS" -lt "$deadline" ] || fail "the lesson was not over within $step_budget s"
    click_at "${ok_at%,*}" "${ok_at#*,}"
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ "$(count_log "lesson over")" -gt 0 ] && break
        sleep 0.2
    done
done
xdotool mousemove --window "$window" 780 20
# The panel's ghosts and clock move on: the scene below it comes to rest.
shoot_at_rest_below game 140

# The level is won by clicks: the found objects, then the way out. The
# level saves the players once it is won.
before=$(cksum < "$profiles")
# A named point ("<task>=X,Y") is clicked once the task list shows that
# task. The list shows a few tasks at a time and new ones only once the
# found ones have faded out; which come first depends on the seed's draws
# and on how many steps the level took before its first frame (the ghosts
# draw from the same generator), so the script follows the list. The plain
# points follow in turn once every named one is clicked.
declare -A named=()
plain=()
for point in "${level_clicks[@]}"; do
    case "$point" in
    *=*) named["${point%%=*}"]="${point#*=}" ;;
    *) plain+=("$point") ;;
    esac
done
deadline=$((SECONDS + step_budget))
while [ "${#named[@]}" -gt 0 ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the level was played"
    [ "$SECONDS" -lt "$deadline" ] || fail "the task list did not show ${!named[*]} within $step_budget s"
    clicked=""
    for task in "${!named[@]}"; do
        [ "$(count_log "the task list shows \"$task\"")" -gt 0 ] || continue
        click_point "${named[$task]}"
        unset "named[$task]"
        clicked=1
    done
    if [ -n "$clicked" ]; then deadline=$((SECONDS + step_budget)); else sleep 0.1; fi
done
for point in "${plain[@]}"; do click_point "$point"; done
deadline=$((SECONDS + step_budget))
while [ "$(cksum < "$profiles")" = "$before" ]; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended while the level was played"
    [ "$SECONDS" -lt "$deadline" ] || fail "the level was not won within $step_budget s"
    sleep 0.1
done
xdotool mousemove --window "$window" 780 20
# The panel's small ghosts roam on above the dialog.
shoot_at_rest_below complete 70

if [ -n "${END_AT_COMPLETE:-}" ]; then
    kill -TERM "$pid" || fail "the program could not be signalled"
    wait_for_exit
    [ "$code" -eq 0 ] || fail "exit code $code after the termination signal"
    echo "new player, opening comics, campaign map, level comics, the level won; ended by a signal with exit code 0"
    exit 0
fi

if [ -n "${KILL_AT_COMPLETE:-}" ]; then
    kill -KILL "$pid" || fail "the program could not be killed"
    wait "$pid" 2>/dev/null
    pid=""
    cp "$profiles" "$work/kept/profiles.dat" && mv "$log" "$work/kept/first_run.log" ||
        fail "the files the kill left could not be kept"
    # shellcheck disable=SC2086  # the arguments split at blanks
    start_program "$program_folder/varnok" ${PROGRAM_ARGS:-}
    wait_for_window
    wait_for_log "main menu shown"
    wait_for_log "the last player \"$name\" is taken back"
    # "Play" (sent again until the question comes: the menu takes no click
    # while it fades in), then the question's first answer.
    deadline=$((SECONDS + step_budget))
    while [ "$(count_log '"menu/dialogs/medium" takes input')" -eq 0 ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended in the main menu"
        [ "$SECONDS" -lt "$deadline" ] || fail "\"Play\" did not ask whether to go on within $step_budget s"
        click_at "$play_x" "$play_y"
        wait_until=$((SECONDS + 3))
        while [ "$(count_log '"menu/dialogs/medium" takes input')" -eq 0 ] && [ "$SECONDS" -lt "$wait_until" ]; do
            sleep 0.1
        done
    done
    deadline=$((SECONDS + step_budget))
    while [ "$(count_log "Пройденные уровни:")" -eq 0 ]; do
        kill -0 "$pid" 2>/dev/null || fail "the program ended at the question"
        [ "$SECONDS" -lt "$deadline" ] || fail "the saved game did not open the campaign within $step_budget s"
        click_point "$KILL_AT_COMPLETE"
        wait_until=$((SECONDS + 3))
        while [ "$(count_log "Пройденные уровни:")" -eq 0 ] && [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
    done
    xdotool mousemove --window "$window" 790 300
    shoot_at_rest map_again
    send_close_request "$window"
    wait_for_close_question
    confirm_close
    [ "$code" -eq 0 ] || fail "exit code $code"
    echo "the level won, killed on its dialog; the next start took the player back and opened the map; closed with exit code 0"
    exit 0
fi

# "continue" (the dialog takes no click while it swims in: sent again until
# the campaign map lists the level as completed).
deadline=$((SECONDS + step_budget))
while ! grep -qF "Уровень 0-0-0 пройден" "$log"; do
    kill -0 "$pid" 2>/dev/null || fail "the program ended after the level"
    [ "$SECONDS" -lt "$deadline" ] || fail "the campaign did not list the level as completed within $step_budget s"
    click_at "$continue_x" "$continue_y"
    wait_until=$((SECONDS + 3))
    while ! grep -qF "Уровень 0-0-0 пройден" "$log" && [ "$SECONDS" -lt "$wait_until" ]; do sleep 0.1; done
done
xdotool mousemove --window "$window" 790 300
shoot_at_rest map_done

if [ -n "${KILL_AT_MAP:-}" ]; then
    kill -KILL "$pid" || fail "the program could not be killed"
    wait "$pid" 2>/dev/null
    pid=""
    user_config=$(find "$work/data" -name '*_user.cfg.xml' | head -n 1)
    [ -n "$user_config" ] || fail "no user configuration file was left"
    cp "$profiles" "$work/kept/profiles.dat" && cp "$user_config" "$work/kept/user.cfg.xml" &&
        mv "$log" "$work/kept/first_run.log" || fail "the files the kill left could not be kept"
    # shellcheck disable=SC2086  # the arguments split at blanks
    start_program "$program_folder/varnok" ${PROGRAM_ARGS:-}
    wait_for_window
    wait_for_log "main menu shown"
    wait_for_log "the last player \"$name\" is taken back"
fi

# Closing over the campaign map (or the main menu after a kill) asks first (the question has come in once
# it takes keys); Enter confirms.
send_close_request "$window"
wait_for_close_question
# (The main menu of the start after a kill never rests: no picture then.)
if [ -z "${KILL_AT_MAP:-}" ]; then shoot_at_rest quit; fi
confirm_close
[ "$code" -eq 0 ] || fail "exit code $code"
if [ -n "${KILL_AT_MAP:-}" ]; then
    echo "the level won, the map again, killed; the next start took the player back; closed with exit code 0"
else
    echo "new player, opening comics, campaign map, level comics, the level won, the map again; closed with exit code 0"
fi
