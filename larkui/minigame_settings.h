// Reading one mini-game's node of the mini-game settings file (a flat
// XmlAttributeDocument: element path + "/@" + attribute). Every game's
// settings record is built from the loaded document, the node path, and two
// callbacks of the hosting screen that the record keeps for its game: where
// the pointer is, relative to the mini-game screen, and the report of the
// player's action (the game's own game-action code).
//
//   PipeSettings settings(document, "demo_pipe_1", cursor, action);
//
// Texts, numbers and presence tests use the document's own getters (a
// number that does not convert raises the configuration's conversion
// error). The helpers below add the file's two conventions: pairs "a;b"
// and names that become file paths.
#pragma once

#include <boost/function.hpp>
#include <string>

#include "tovre/math/point2.h"

namespace tovre::larkui {

class XmlAttributeDocument;

using MiniGameCursorCallback = boost::function<math::Point2<int>()>;
using MiniGameActionCallback = boost::function<void()>;

// The key's text read as two numbers separated by ';' (see
// tovre::parse_point2f: the leading number of the text and the one after the
// first ';'; a part that is no number, a missing ';' and an absent key give
// 0).
math::Point2f settings_pair(const XmlAttributeDocument& document, const std::string& key);

// The pair truncated toward zero. A number beyond the range of int (or not
// a number at all, as "nan") raises "Number out of range in the mini-game
// settings: " + key.
math::Point2<int> settings_int_pair(const XmlAttributeDocument& document, const std::string& key);

// The key's text (empty when absent), a name that becomes part of a file
// path: a ".." step or a rooted name raises "Unsafe file name in the
// mini-game settings: " + key.
std::string settings_file_name(const XmlAttributeDocument& document, const std::string& key);

}  // namespace tovre::larkui
