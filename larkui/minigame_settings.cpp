#include "larkui/minigame_settings.h"

#include <cmath>

#include "larkui/xml/xml_attribute_document.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/math/parse_point.h"

namespace tovre::larkui {

namespace {

// Truncated toward zero; false for NaN and values beyond int.
bool to_int(float value, int& out) {
    if (std::isnan(value)) return false;
    const double t = std::trunc(double(value));
    if (t < -2147483648.0 || t >= 2147483648.0) return false;
    out = static_cast<int>(t);
    return true;
}

}  // namespace

math::Point2f settings_pair(const XmlAttributeDocument& document, const std::string& key) {
    return parse_point2f(document.get_string(key));
}

math::Point2<int> settings_int_pair(const XmlAttributeDocument& document, const std::string& key) {
    const math::Point2f pair = settings_pair(document, key);
    math::Point2<int> result;
    if (!to_int(pair.x, result.x) || !to_int(pair.y, result.y))
        TOVRE_THROW_RUNTIME_ERROR("Number out of range in the mini-game settings: " + key);
    return result;
}

std::string settings_file_name(const XmlAttributeDocument& document, const std::string& key) {
    std::string name = document.get_string(key);
    if (!is_safe_path_name(name, {.allow_empty = true, .allow_rooted = false}))
        TOVRE_THROW_RUNTIME_ERROR("Unsafe file name in the mini-game settings: " + key);
    return name;
}

}  // namespace tovre::larkui
