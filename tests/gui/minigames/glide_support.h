// Helpers of the glide screen's tests: a node of the demo settings file
// copied under a new name with its own completion count (so that one move
// wins), and a move worked out on the board and played through the screen
// system's input.
#pragma once

#include <cstdint>
#include <string>

#include "tests/glide/glide_test_support.h"

namespace glide_screen_test {

// Adds to the settings file at `path` a copy of its node `from` named `to`,
// with "num_consume_for_complete" set to `count`. False (with the failure
// reported) when the file or the node is not there.
bool add_node_copy(const std::string& path, const std::string& from, const std::string& to, unsigned count);

// The screen pixels of the press and the release of a move (the screen at
// the origin): "x0 y0 x1 y1".
std::string script_words(const tovre::glide::Glide& game, const glide_test::Move& move);

}  // namespace glide_screen_test
