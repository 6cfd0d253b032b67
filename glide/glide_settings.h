// The glide game's settings record, read from its node of the mini-game
// settings file (keys below the node path):
//
//   @cells_images_dir             folder of the element pictures
//   @num_consume_for_complete     elements to remove for the win
//   board/@pos  "x; y"            board position; board/@rows_cols "rows; columns"
//   consume/@num                  the run length that is consumed
//   consume/@dist_start, @dist_finish   pixels from alignment to show / keep a preview
//   line/@initial_speed, @acceleration, @speed_max, @back_accel_path
//   elements/states/normal1/@time_interval "min; max"  seconds between idle plays
//   element0, element1, ...       @id and states/<state>/@rows_in_animation,
//                                 @animation_time, for the five states
//
// Missing keys take their defaults (0, empty); numbers that do not convert
// raise the settings document's conversion error. Pairs are read leniently
// (a text without ';' gives 0 for the second number), but a board pair
// beyond the range of int raises "Number out of range in the mini-game
// settings: " + key; the picture folder and the element ids become file
// paths, and a ".." step or a rooted name raises "Unsafe file name in the
// mini-game settings: " + key (larkui/minigame_settings.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "larkui/minigame.h"
#include "larkui/minigame_settings.h"
#include "tovre/math/point2.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::glide {

// The five pictures of an element, in layer order.
constexpr int state_count = 5;
extern const std::array<const char*, state_count> state_names;  // "normal0" ... "hint"

struct StateAnimation {
    std::uint32_t rows_in_animation = 0;
    float animation_time = 0.0f;  // seconds for the whole strip
};

struct ElementDescription {
    std::string id;
    std::array<StateAnimation, state_count> states{};
};

class GlideSettings : public larkui::MiniGameSettingsBase {
public:
    using CursorCallback = larkui::MiniGameCursorCallback;
    using ActionCallback = larkui::MiniGameActionCallback;

    // Empty settings (every field its default), for building in code.
    GlideSettings();
    // Reads the node of the document.
    GlideSettings(const larkui::XmlAttributeDocument& document, const std::string& node, CursorCallback cursor,
                  ActionCallback player_action);
    ~GlideSettings() override;

    math::Point2<int> board_position;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::string cells_images_dir;
    CursorCallback cursor;           // the cursor in play-area coordinates
    ActionCallback player_action;    // run once per removed batch
    std::vector<ElementDescription> elements;
    std::uint32_t consume_number = 0;
    std::uint32_t num_consume_for_complete = 0;
    std::uint32_t dist_start = 0;
    std::uint32_t dist_finish = 0;
    float line_initial_speed = 0.0f;
    float line_acceleration = 0.0f;
    float line_speed_max = 0.0f;
    float line_back_accel_path = 0.0f;
    float normal1_pause_min = 0.0f;
    float normal1_pause_max = 0.0f;
};

}  // namespace tovre::glide
