/*
 * Builds the puzzle's settings from one node of an attribute document. Each member is read from an
 * attribute path made by appending a fixed suffix to the node path, and the two callbacks are
 * moved in unchanged.
 */
#include "puzzle/puzzle_settings.h"

#include "tovre/xml/xml_attribute_document.h"

namespace tovre::puzzle {

// Each suffix begins with a slash, so node must be the node's path without a trailing one. The
// parameter named cursor is moved only into cursor_position and attach_action only into attach, so
// neither moved-from value is read afterwards.
PuzzleSettings::PuzzleSettings(const larkui::XmlAttributeDocument& document, const std::string& node,
                               larkui::MiniGameCursorCallback cursor, larkui::MiniGameActionCallback attach_action)
    : picture_file(larkui::settings_file_name(document, node + "/@image_fname")),
      mask_file(larkui::settings_file_name(document, node + "/@mask_fname")),
      board_file(larkui::settings_file_name(document, node + "/@back_fname")),
      play_area_size(larkui::settings_int_pair(document, node + "/@screen_size")),
      board_position(larkui::settings_int_pair(document, node + "/@image_pos")),
      cursor_position(std::move(cursor)),
      attach(std::move(attach_action)),
      shadow_offset(larkui::settings_int_pair(document, node + "/piece/shadow/@shift")),
      shadow_opacity(document.get_uint(node + "/piece/shadow/@alpha", 0)),
      attach_distance(document.get_uint(node + "/piece/attach/@distance", 0)),
      initial_speed(document.get_float(node + "/piece/attach/@initial_speed", 0.0f)),
      acceleration(document.get_float(node + "/piece/attach/@acceleration", 0.0f)) {}

PuzzleSettings::~PuzzleSettings() = default;

}  // namespace tovre::puzzle
