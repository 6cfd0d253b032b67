/*
 * Backs each logic configuration accessor with a read-only config value that is created inside a
 * function on its first call, with its path and default. The lambda at namespace scope creates all
 * of them while this file's statics are initialised, and every accessor reads its value on each
 * call.
 */
#include "logic/logic_config.h"

#include "tovre/config/config_value.h"

namespace tovre::varnok::logic::config {

namespace {

using larkui::ConfigValueReadOnly;

ConfigValueReadOnly<int>& num_lifes_value() {
    // Function-local statics are built on first call, so each value exists whenever the
    // initialiser or an accessor reaches it, whatever order other files' statics are initialised
    // in.
    static ConfigValueReadOnly<int> v("game/@num_lifes", 3);
    return v;
}
ConfigValueReadOnly<float>& box_search_value() {
    static ConfigValueReadOnly<float> v("game/@objs_box_search_size", 5.0f);
    return v;
}
ConfigValueReadOnly<int>& lx_value() {
    static ConfigValueReadOnly<int> v("screen/@lx", 800);
    return v;
}
ConfigValueReadOnly<int>& ly_value() {
    static ConfigValueReadOnly<int> v("screen/@ly", 600);
    return v;
}
// Only registered, so that the file gets its default: nothing reads it.
ConfigValueReadOnly<float>& tip_restore_value() {
    static ConfigValueReadOnly<float> v("game/@tip_restore_time", 30.0f);
    return v;
}
ConfigValueReadOnly<bool>& auto_complete_value() {
    static ConfigValueReadOnly<bool> v("game/@auto_mission_complete", true);
    return v;
}
ConfigValueReadOnly<std::string>& objects_folder_value() {
    // The doubled backslashes in the literal are single backslashes in the value.
    static ConfigValueReadOnly<std::string> v("data/@objects_folder", "data\\Logic\\Objects");
    return v;
}
ConfigValueReadOnly<std::string>& images_folder_value() {
    static ConfigValueReadOnly<std::string> v("data/@objects_images_folder", "data\\Gui\\Objects");
    return v;
}
ConfigValueReadOnly<unsigned int>& contour_width_value() {
    static ConfigValueReadOnly<unsigned int> v("game/@contour_width", 4u);
    return v;
}
ConfigValueReadOnly<std::string>& contour_color_value() {
    // Stored as text; contour_color returns it unparsed.
    static ConfigValueReadOnly<std::string> v("game/@contour_color", "0; 0; 0");
    return v;
}
ConfigValueReadOnly<bool>& cheating_value() {
    static ConfigValueReadOnly<bool> v("debug/@cheating", false);
    return v;
}

// Registers every value with the application document during static
// initialisation, before the configuration is loaded.
const bool registered = [] {
    // Calling each maker once constructs its static, which is what registers it.
    num_lifes_value();
    box_search_value();
    lx_value();
    ly_value();
    tip_restore_value();
    auto_complete_value();
    objects_folder_value();
    images_folder_value();
    contour_width_value();
    contour_color_value();
    cheating_value();
    // The bool only gives the immediately invoked lambda a variable to initialise.
    return true;
}();

}  // namespace

// value() is called on each access; nothing is cached in these functions.
int32_t num_lifes() { return num_lifes_value().value(); }
float objs_box_search_size() { return box_search_value().value(); }
int32_t screen_lx() { return lx_value().value(); }
int32_t screen_ly() { return ly_value().value(); }
bool auto_mission_complete() { return auto_complete_value().value(); }
std::string objects_folder() { return objects_folder_value().value(); }
std::string objects_images_folder() { return images_folder_value().value(); }
uint32_t contour_width() { return contour_width_value().value(); }
std::string contour_color() { return contour_color_value().value(); }
bool cheating() { return cheating_value().value(); }

}  // namespace tovre::varnok::logic::config
