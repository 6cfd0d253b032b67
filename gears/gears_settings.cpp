/*
 * Reads one gears board's settings from a node of an XML settings file into public fields, and
 * checks them when asked. The constructor stores the callbacks, file name and node path, then
 * calls reread, which fills the scalar fields from attribute paths under the node and builds the
 * gear-type, count and point lists from numbered keys. pitch_radius and outer_radius derive sizes
 * from the tooth model. check_gear_types and check_ends validate what was read and throw through
 * refuse, with the settings file as the reported location.
 */
#include "gears/gears_settings.h"

#include <cmath>

#include "larkui/skin.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/exception.h"

namespace tovre::gears {

namespace {

constexpr const char* kSettingsFile = "gears\\GearsSettings";

// 1 / (2 pi) as a float: the pitch circumference over the radius.
constexpr float kInverseTwoPi = 0.15915494f;

// The game's window is 800 pixels wide unless the screen size was set.
int screen_width() {
    const int width = larkui::screen_size().width;
    return width > 0 ? width : 800;
}

// Never returns: each call throws a runtime error located at kSettingsFile with the caller's
// function and line, so the failing check can be told apart.
[[noreturn]] void refuse(const char* function, int line, const std::string& message) {
    throw_runtime_error_at(SourceLocation{kSettingsFile, line, function}, message);
}

}  // namespace

GearsSettings::GearsSettings(const std::string& file_name_, const std::string& node_, CursorCallback cursor,
                             AttachCallback attach)
    : cursor_position(std::move(cursor)), on_attach(std::move(attach)), file_name(file_name_), node(node_) {
    // Runs after the initializers so that file_name and node, which reread uses, are already set;
    // a load failure therefore throws out of the constructor.
    reread();
}

GearsSettings::~GearsSettings() = default;

void GearsSettings::reread() {
    larkui::XmlAttributeDocument document;
    if (!document.load(file_name))
        refuse("tovre::gears::GearsSettings::reread", __LINE__, "Coldnot load: " + file_name);
    const std::string& n = node;
    // Every key is a path below the node, with attributes marked by @; for node demo_gears_1 the
    // distance key is demo_gears_1/gear_attach/@distance, and each float read passes 0.0f as its
    // fallback.
    gears_images_dir = larkui::settings_file_name(document, n + "/@gears_images_dir");
    attach_distance = document.get_float(n + "/gear_attach/@distance", 0.0f);
    attach_initial_speed = document.get_float(n + "/gear_attach/@initial_speed", 0.0f);
    attach_speed_max = document.get_float(n + "/gear_attach/@speed_max", 0.0f);
    attach_acceleration = document.get_float(n + "/gear_attach/@acceleration", 0.0f);
    attach_back_acceleration = document.get_float(n + "/gear_attach/@back_acceleration", 0.0f);
    shadow_shift_free = larkui::settings_pair(document, n + "/gear_shadow_shift/@free");
    shadow_shift_attached = larkui::settings_pair(document, n + "/gear_shadow_shift/@attached");
    alpha_min = document.get_float(n + "/gears/@alpha_min", 0.0f);
    field_min = larkui::settings_int_pair(document, n + "/game_field/@min");
    field_max = larkui::settings_int_pair(document, n + "/game_field/@max");
    field_border = larkui::settings_file_name(document, n + "/@game_field_border");
    tooth_h = document.get_float(n + "/gears/tooth/@h", 0.0f);
    tooth_l0 = document.get_float(n + "/gears/tooth/@l0", 0.0f);
    tooth_l1 = document.get_float(n + "/gears/tooth/@l1", 0.0f);
    tooth_d = document.get_float(n + "/gears/tooth/@d", 0.0f);

    gear_types.reserve(16);
    // Reads gear0, gear1, ... and stops at the first index missing image, n or num, so a gap or an
    // incomplete entry ends the list; types and counts are pushed together and stay the same
    // length.
    for (unsigned i = 0;; ++i) {
        const std::string gear = n + "/gears/gear" + std::to_string(i);
        if (!document.has(gear + "/@image") || !document.has(gear + "/@n") || !document.has(gear + "/@num")) break;
        gear_types.push_back({larkui::settings_file_name(document, gear + "/@image"), document.get_uint(gear + "/@n", 0)});
        gear_counts.push_back(document.get_uint(gear + "/@num", 0));
    }

    points.reserve(64);
    // Points are attributes point0, point1, ... of one element, and the first missing index ends
    // the list.
    for (unsigned i = 0;; ++i) {
        const std::string key = n + "/points/@point" + std::to_string(i);
        if (!document.has(key)) break;
        points.push_back(larkui::settings_pair(document, key));
    }

    start_point = document.get_uint(n + "/ends/start/@point", 0);
    start_gear = document.get_uint(n + "/ends/start/@gear", 0);
    start_speed = document.get_float(n + "/ends/start/@speed", 0.0f);
    finish_point = document.get_uint(n + "/ends/finish/@point", 0);
    finish_gear = document.get_uint(n + "/ends/finish/@gear", 0);
}

float GearsSettings::pitch_radius(unsigned type) const {
    // Example: 10 teeth with d = 8 and l0 = 8 give 10 x 16 x 0.159 = 25.46; a type index outside
    // gear_types makes at() throw.
    return static_cast<float>(gear_types.at(type).teeth) * (tooth_d + tooth_l0) * kInverseTwoPi;
}

float GearsSettings::outer_radius(unsigned type) const { return pitch_radius(type) + tooth_h; }

void GearsSettings::check_gear_types() const {
    static const char function[] = "tovre::gears::GearsSettings::check_gear_types";
    const std::string where = "Gears settings " + node + ": ";
    if (!std::isfinite(tooth_h) || tooth_h < 0.0f || !std::isfinite(tooth_l0) || !std::isfinite(tooth_l1) ||
        !std::isfinite(tooth_d))
        refuse(function, __LINE__, where + "the tooth sizes must be numbers and the height not negative");
    const float width = static_cast<float>(screen_width());
    unsigned loose = 0;
    for (std::size_t i = 0; i < gear_types.size(); ++i) {
        const std::string type = "gear type " + std::to_string(i);
        if (gear_types[i].teeth == 0) refuse(function, __LINE__, where + type + " has no teeth");
        const float r = pitch_radius(static_cast<unsigned>(i));
        if (!(r > 0.0f)) refuse(function, __LINE__, where + type + " has no pitch radius (l0 + d must be above 0)");
        // Written as !(x <= width) so that a NaN diameter is refused too; with the example above
        // and h = 8, the diameter is 2 x 33.46 = 66.9, which fits an 800 pixel screen.
        if (!(2.0f * outer_radius(static_cast<unsigned>(i)) <= width))
            refuse(function, __LINE__, where + type + " is wider than the screen");
        // Counted with a bound, so that huge counts cannot wrap around.
        loose += gear_counts[i] > max_loose_gears ? max_loose_gears + 1 : gear_counts[i];
        // loose is at most 64 before each addition and each addition is at most 65, so the sum
        // stays below 130; counts 40 and 30 are refused at the second type with 70.
        if (loose > max_loose_gears)
            refuse(function, __LINE__,
                   where + "more than " + std::to_string(max_loose_gears) + " loose gears");
    }
}

void GearsSettings::check_ends() const {
    static const char function[] = "tovre::gears::GearsSettings::check_ends";
    const std::string where = "Gears settings " + node + ": ";
    // An empty point list puts every start point out of range.
    const std::size_t count = points.size();
    if (start_point >= count)
        refuse(function, __LINE__,
               where + "the start point " + std::to_string(start_point) + " is not one of the " +
                   std::to_string(count) + " points");
    if (finish_point >= count)
        refuse(function, __LINE__,
               where + "the finish point " + std::to_string(finish_point) + " is not one of the " +
                   std::to_string(count) + " points");
}

}  // namespace tovre::gears
