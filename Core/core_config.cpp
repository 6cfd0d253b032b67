#include "Core/core_config.h"

#include "tovre/config/config_value.h"

namespace tovre::varnok::core {

namespace {

constexpr const char* levels_dir_key = "levels/@dir";
constexpr const char* levels_dir_default = "data/logic/levels";

larkui::ConfigValueReadOnly<std::string>& levels_dir_value() {
    static larkui::ConfigValueReadOnly<std::string> v(levels_dir_key, levels_dir_default);
    return v;
}

// Registers the value with the application document before it is loaded,
// so that a missing key is written with its default.
const bool registered = [] {
    levels_dir_value();
    return true;
}();

}  // namespace

std::string levels_folder() {
    (void)registered;
    return larkui::app_config().get_string(levels_dir_key, levels_dir_default);
}

}  // namespace tovre::varnok::core
