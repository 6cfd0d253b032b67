#!/usr/bin/env bash
# tools/campaign_runner walks the demo campaign from scripts: a first run
# plays the first level and is closed while the keeper's quest asks; a
# second run over the same saves goes on there, loses a game (the group
# starts again), and plays to the campaign's end. Each run's output must be
# the one below; an answer that no quest asks for fails the run.
#
#     campaign_runner_demo.sh CAMPAIGN_RUNNER SOURCE_DIR
set -u
runner="$1" source_dir="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/campaign-runner.XXXXXXXX")" || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

# run NAME EXPECTED_STATUS SAVES: runs the script $work/NAME.txt and compares
# the output with $work/NAME.expected.
run() {
  local name="$1" expected_status="$2" saves="$3" status
  "$runner" "$source_dir" --player Ann --saves "$saves" --script "$work/$name.txt" >"$work/$name.out"
  status=$?
  if [ "$status" -ne "$expected_status" ]; then
    echo "$name: exit status $status, expected $expected_status"
    failed=1
  fi
  if ! diff -u "$work/$name.expected" "$work/$name.out"; then
    echo "$name: the output differs (above)"
    failed=1
  fi
}

cat >"$work/first.txt" <<'SCRIPT'
# the keeper's quest needs the group's first level
win 1
win 0
win 1
SCRIPT
cat >"$work/first.expected" <<'OUT'
player Ann
  group 0-0 tips 3 lives 3
  open 0:lvl_demo_0_0_0@0 1:lvl_demo_0_0_1@0
  completed
  choices
> win 1
  level 0-0-1
  quest q_demo_keeper waits for other levels
> win 0
  level 0-0-0
  comics data/gui/comics/demo_intro
  game demo_by_title.xml won
  level completed
> win 1
  level 0-0-1
  quest q_demo_keeper asks
OUT
run first 0 "$work/saves"

cat >"$work/second.txt" <<'SCRIPT'
win 1
answer q_demo_keeper 3
status
win 0
lose 1
status
win 0
win 1
win 2
win 0
win 1
win 2
status
SCRIPT
cat >"$work/second.expected" <<'OUT'
player Ann
  group 0-0 tips 3 lives 3
  open 1:lvl_demo_0_0_1@0
  completed 0-0-0
  choices
> win 1
  level 0-0-1
  quest q_demo_keeper asks
> answer q_demo_keeper 3
  choice q_demo_keeper-3
  game demo_by_image_contour.xml won
  level completed
  group 0-1
> status
  group 0-1 tips 2 lives 3
  open 0:lvl_demo_0_1_0@0 1:lvl_demo_0_1_1@0 2:lvl_demo_0_1_2@0
  completed 0-0-0 0-0-1
  choices q_demo_keeper-3
> win 0
  level 0-1-0
  scenario data/gui/scenario/demo_scene_1
  game demo_by_image_icon.xml won
  level completed
> lose 1
  level 0-1-1
  mini-game pipe won
  game demo_by_image_part.xml lost
> status
  group 0-1 tips 2 lives 3
  open 0:lvl_demo_0_1_0@1 1:lvl_demo_0_1_1@1 2:lvl_demo_0_1_2@0
  completed 0-0-0 0-0-1
  choices q_demo_keeper-3
> win 0
  level 0-1-0
  game demo_by_image_icon.xml won
  level completed
> win 1
  level 0-1-1
  game demo_by_image_part.xml won
  level completed
> win 2
  level 0-1-2
  game demo_dark.xml won
  level completed
  group 1-0
> win 0
  level 1-0-0
  mini-game puzzle won
  game demo_by_keys.xml won
  level completed
> win 1
  level 1-0-1
  mini-game gears won
  game demo_pairs.xml won
  level completed
> win 2
  level 1-0-2
  mini-game glide won
  game demo_differences.xml won
  comics data/gui/comics/demo_end
  level completed
  the campaign is over after 0 s of play
> status
  campaign over
  completed
  choices
OUT
run second 0 "$work/saves"

cat >"$work/stray.txt" <<'SCRIPT'
answer q_demo_keeper 3
status
SCRIPT
cat >"$work/stray.expected" <<'OUT'
player Ann
  group 0-0 tips 3 lives 3
  open 0:lvl_demo_0_0_0@0 1:lvl_demo_0_0_1@0
  completed
  choices
> answer q_demo_keeper 3
  error: no quest asks
OUT
run stray 1 "$work/other_saves"

exit "$failed"
