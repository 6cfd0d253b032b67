#!/usr/bin/env bash
# tests/check_layers.sh on small trees: a tree that keeps the layer order
# passes; each planted fault (an include of a higher layer or room in every
# form the compiler reads, an include across the two columns, a top-level
# folder of sources the check does not know) fails it, naming the fault.
#     bash tests/check_layers_test.sh
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/check_layers.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/check_layers_test.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# A tree with a file in each layer and room it names, every one including
# what it may: lower layers and rooms, its own folder, in every form.
base() {
  local t="$1"
  mkdir -p "$t"
  put "$t" platform/window.h ''
  put "$t" tovre/log.h '#include "platform/window.h"'
  put "$t" framework/display/display.h '#include "../../tovre/log.h"' '#include <platform/window.h>'
  put "$t" framework/display/display.cpp '#include "display.h"' '#include "./display.h"' '#include <vector>' \
    '#include "logic/shapes.h"'
  # Found beside the including file first: framework's own, not the layer's.
  put "$t" framework/display/logic/shapes.h ''
  put "$t" larkui/screen.h '#include "framework/display/display.h"'
  put "$t" logic/level.h '#include "framework/display/display.h"'
  put "$t" Core/session.h '#include "logic/level.h"'
  put "$t" pipe/pipe.h '#include "larkui/screen.h"'
  put "$t" gears/gears.h '#include "larkui/screen.h"' '#include "gears.h"'
  put "$t" gui/app/screen.h '#include "Core/session.h"' '#include "../../pipe/pipe.h"'
  put "$t" gui/menus/menu.h '#include "../app/screen.h"' '#include <gui/app/screen.h>'
  put "$t" gui/play/view.h '#include "gui/menus/menu.h"' '#include "../menus/menu.h"'
  put "$t" gui/tutor/tutor.h '#include "gui/play/view.h"'
  put "$t" gui/editor/editor.h '#include "gui/play/view.h"'
  put "$t" gui/session/factory.cpp '#include "gui/tutor/tutor.h"' '#include "gui/editor/editor.h"'
  put "$t" gui/entry/main.cpp '#include "gui/session/factory.cpp"' '#include "tests/helper.h"'
  put "$t" tests/helper.h '#include "gui/session/factory.cpp"'
  put "$t" tools/tool.cpp '#include "gui/play/view.h"'
  # A build folder inside the tree is not the repository's.
  put "$t" build-x/CMakeCache.txt ''
  put "$t" build-x/CMakeFiles/id.cpp '#include "gui/play/view.h"'
  # Folders without C++ sources need no name.
  put "$t" data/levels.xml '<levels/>'
}

# put TREE PATH LINE... writes the lines into TREE/PATH.
put() {
  local t="$1" path="$2"
  shift 2
  [[ "$path" != */* ]] || mkdir -p "$t/${path%/*}"
  printf '%s\n' "$@" > "$t/$path"
}

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The tree as it is passes. Each plant below goes into a copy of it (one
# copy is a few processes; writing the tree anew, a hundred).
t="$work/clean"
base "$t"
if out=$(bash "$check" "$t" 2>&1); then
  echo "ok: a tree in order passes"
else
  fail "a tree in order is refused:"; echo "$out"
fi

# Each plant: a file (path and its text) added to a fresh tree, and what the
# check's message must name.
plants=(
  "quoted from the root|framework/display/widget.h|#include \"gui/play/view.h\"|framework/display/widget.h:1:"
  "relative upward, a room above|gui/menus/options.h|#include \"../play/view.h\"|gui/menus/options.h:1:"
  "relative upward, a layer above|framework/display/blit.cpp|#include \"../../logic/level.h\"|framework/display/blit.cpp:1:"
  "relative, a room beside|gui/tutor/lesson.h|#include \"../editor/editor.h\"|gui/tutor/lesson.h:1:"
  "relative, a mini-game beside|pipe/board.h|#include \"../gears/gears.h\"|pipe/board.h:1:"
  "relative, not found, upward|logic/rule.h|#include \"../Core/nowhere.h\"|logic/rule.h:1:"
  "angle brackets, a layer above|tovre/stream.h|#include <framework/display/display.h>|tovre/stream.h:1:"
  "angle brackets, a room above|gui/app/base.h|#  include <gui/menus/menu.h>|gui/app/base.h:1:"
  "angle brackets, into tests|logic/check.h|#include <tests/helper.h>|logic/check.h:1:"
  "a gui file outside the rooms|gui/loose.h|#include \"app/screen.h\"|gui/loose.h:1:"
  "a gui header outside the rooms|gui/play/extra.h|#include \"../stray.h\"|gui/play/extra.h:1:"
  "the logic column includes the UI column|logic/rule.h|#include \"larkui/screen.h\"|logic/rule.h:1:"
  "the logic column's top includes the UI column|Core/player.h|#include <larkui/screen.h>|Core/player.h:1:"
  "the logic column includes a mini-game|logic/board.h|#include \"../pipe/pipe.h\"|logic/board.h:1:"
  "the UI column includes the logic column|larkui/level_view.h|#include \"logic/level.h\"|larkui/level_view.h:1:"
  "the UI column includes the logic column's top|larkui/players.h|#include \"../Core/session.h\"|larkui/players.h:1:"
  "a mini-game includes the logic column|gears/rules.h|#include \"Core/session.h\"|gears/rules.h:1:"
  "an unknown folder of sources|minigolf/golf.cpp|#include \"larkui/screen.h\"|minigolf/ (e.g. minigolf/golf.cpp)"
  "an unknown folder, a header deep down|extras/a/b/c.h|int c;|extras/"
)
for plant in "${plants[@]}"; do
  IFS='|' read -r name path text expect <<< "$plant"
  t="$work/plant"
  rm -rf "$t"
  cp -R "$work/clean" "$t"
  put "$t" "$path" "$text"
  out=$(bash "$check" "$t" 2>&1)
  status=$?
  if [ "$status" -ne 1 ]; then
    fail "$name: exit status $status, not 1:"; echo "$out"
  elif ! grep -qF -- "$expect" <<< "$out"; then
    fail "$name: the message does not name \"$expect\":"; echo "$out"
  else
    echo "ok: $name"
  fi
done

[ "$failures" -eq 0 ] || { echo "$failures failed"; exit 1; }
echo "all passed"
