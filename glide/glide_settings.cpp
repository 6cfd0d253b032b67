/*
 * Reads the glide settings from an XML attribute document under the node and keeps the host's
 * cursor and action callbacks. Numeric attributes that are missing read as 0, which leaves range
 * checks to the game. Element kinds are read from element0, element1 and so on, up to the first
 * one without an id, each with a row count and an animation time for every state name.
 */
#include "glide/glide_settings.h"

#include "tovre/xml/xml_attribute_document.h"

namespace tovre::glide {

// The order follows the State values, with the hint layer at 4; picture file names and state nodes
// are built from these names.
const std::array<const char*, state_count> state_names = {"normal0", "normal1", "active", "disappear", "hint"};

GlideSettings::GlideSettings() = default;
GlideSettings::~GlideSettings() = default;

GlideSettings::GlideSettings(const larkui::XmlAttributeDocument& d, const std::string& node, CursorCallback cursor_,
                             ActionCallback player_action_)
    : cursor(std::move(cursor_)), player_action(std::move(player_action_)) {
    cells_images_dir = larkui::settings_file_name(d, node + "/@cells_images_dir");
    num_consume_for_complete = d.get_uint(node + "/@num_consume_for_complete", 0);
    board_position = larkui::settings_int_pair(d, node + "/board/@pos");
    // The first value of the pair is the row count and the second is the column count.
    const math::Point2<int> rows_cols = larkui::settings_int_pair(d, node + "/board/@rows_cols");
    rows = rows_cols.x;
    columns = rows_cols.y;
    consume_number = d.get_uint(node + "/consume/@num", 0);
    dist_start = d.get_uint(node + "/consume/@dist_start", 0);
    dist_finish = d.get_uint(node + "/consume/@dist_finish", 0);
    line_initial_speed = d.get_float(node + "/line/@initial_speed", 0.0f);
    line_acceleration = d.get_float(node + "/line/@acceleration", 0.0f);
    line_speed_max = d.get_float(node + "/line/@speed_max", 0.0f);
    line_back_accel_path = d.get_float(node + "/line/@back_accel_path", 0.0f);
    // This single min/max pause pair is shared by all kinds.
    const math::Point2f pause = larkui::settings_pair(d, node + "/elements/states/normal1/@time_interval");
    normal1_pause_min = pause.x;
    normal1_pause_max = pause.y;

    for (int n = 0;; ++n) {
        const std::string element = node + "/element" + std::to_string(n);
        ElementDescription description;
        description.id = larkui::settings_file_name(d, element + "/@id");
        // The numbering must be contiguous: the first number without an id ends the list, and any
        // elements after a gap are never read.
        if (description.id.empty()) break;
        for (int s = 0; s < state_count; ++s) {
            const std::string state = element + "/states/" + state_names[std::size_t(s)];
            description.states[std::size_t(s)].rows_in_animation = d.get_uint(state + "/@rows_in_animation", 0);
            description.states[std::size_t(s)].animation_time = d.get_float(state + "/@animation_time", 0.0f);
        }
        elements.push_back(std::move(description));
    }
}

}  // namespace tovre::glide
