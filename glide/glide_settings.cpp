#include "glide/glide_settings.h"

#include <cmath>
#include <limits>

#include "larkui/xml/xml_attribute_document.h"
#include "tovre/math/parse_point.h"

namespace tovre::glide {

const std::array<const char*, state_count> state_names = {"normal0", "normal1", "active", "disappear", "hint"};

namespace {

// A number of a pair truncated towards zero; beyond the range of int32 it
// gives the nearest limit, and a text that is no number 0.
std::int32_t pair_int(float v) {
    if (std::isnan(v)) return 0;
    const float t = std::trunc(v);
    if (t >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (t < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(t);
}

math::Point2f read_pair(const larkui::XmlAttributeDocument& d, const std::string& key) {
    if (!d.has(key)) return {};
    return parse_point2f(d.get_string(key));
}

math::Point2<int> read_int_pair(const larkui::XmlAttributeDocument& d, const std::string& key) {
    const math::Point2f p = read_pair(d, key);
    return {pair_int(p.x), pair_int(p.y)};
}

}  // namespace

GlideSettings::GlideSettings() = default;
GlideSettings::~GlideSettings() = default;

GlideSettings::GlideSettings(const larkui::XmlAttributeDocument& d, const std::string& node, CursorCallback cursor_,
                             ActionCallback player_action_)
    : cursor(std::move(cursor_)), player_action(std::move(player_action_)) {
    cells_images_dir = d.get_string(node + "/@cells_images_dir");
    num_consume_for_complete = d.get_uint(node + "/@num_consume_for_complete", 0);
    board_position = read_int_pair(d, node + "/board/@pos");
    const math::Point2<int> rows_cols = read_int_pair(d, node + "/board/@rows_cols");
    rows = rows_cols.x;
    columns = rows_cols.y;
    consume_number = d.get_uint(node + "/consume/@num", 0);
    dist_start = d.get_uint(node + "/consume/@dist_start", 0);
    dist_finish = d.get_uint(node + "/consume/@dist_finish", 0);
    line_initial_speed = d.get_float(node + "/line/@initial_speed", 0.0f);
    line_acceleration = d.get_float(node + "/line/@acceleration", 0.0f);
    line_speed_max = d.get_float(node + "/line/@speed_max", 0.0f);
    line_back_accel_path = d.get_float(node + "/line/@back_accel_path", 0.0f);
    const math::Point2f pause = read_pair(d, node + "/elements/states/normal1/@time_interval");
    normal1_pause_min = pause.x;
    normal1_pause_max = pause.y;

    for (int n = 0;; ++n) {
        const std::string element = node + "/element" + std::to_string(n);
        ElementDescription description;
        description.id = d.get_string(element + "/@id");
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
