/*
 * Turns settings texts into pairs, int pairs and file names, raising runtime errors that name the
 * offending key.
 */
#include "larkui/minigame_settings.h"

#include <optional>

#include "tovre/xml/xml_attribute_document.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/math/float_to_int.h"
#include "tovre/math/parse_point.h"

namespace tovre::larkui {

math::Point2f settings_pair(const XmlAttributeDocument& document, const std::string& key) {
    return parse_point2f(document.get_string(key));
}

math::Point2<int> settings_int_pair(const XmlAttributeDocument& document, const std::string& key) {
    const math::Point2f pair = settings_pair(document, key);
    // Both coordinates are converted first; if either fails the range check, it throws before any
    // value is returned.
    const std::optional<int> x = math::checked_int<int>(pair.x), y = math::checked_int<int>(pair.y);
    if (!x || !y) TOVRE_THROW_RUNTIME_ERROR("Number out of range in the mini-game settings: " + key);
    return {*x, *y};
}

std::string settings_file_name(const XmlAttributeDocument& document, const std::string& key) {
    std::string name = document.get_string(key);
    // An empty name is accepted, and an absent key reads as empty; rooted names and names that
    // fail the path check throw.
    if (!is_safe_path_name(name, {.allow_empty = true, .allow_rooted = false}))
        TOVRE_THROW_RUNTIME_ERROR("Unsafe file name in the mini-game settings: " + key);
    return name;
}

}  // namespace tovre::larkui
