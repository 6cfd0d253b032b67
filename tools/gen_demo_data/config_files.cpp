// The program folder's configuration files (ROOT/config, beside ROOT/data)
// and the publisher file of the data folder:
//   config/config.cfg.xml       the application's settings
//   config/config_user.cfg.xml  the shipped user settings, copied into the
//                               user's folder at the first start; windowed,
//                               so that a new player sees a window
//   data/publisher.xml          the publisher's folder name (none here)
// Written in the configuration store's own format, so that a file the
// program saves back reads the same.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/xml_out.h"
#include "tovre/config/config_document.h"

namespace demo {

namespace {

void write_config(Output& out, const std::string& name, const tovre::larkui::ConfigDocument& document) {
    const std::filesystem::path path = std::filesystem::path(out.top) / "config" / name;
    std::filesystem::create_directories(path.parent_path());
    if (!write_text_file(path.string(), document.to_text())) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        out.ok = false;
    }
    out.files.push_back("../config/" + name);
}

}  // namespace

void write_config_files(Output& out) {
    tovre::larkui::ConfigDocument app;
    app.set_float("app/@dt", 0.032f);
    app.set_bool("app/@use_visual_property_holders", false);
    app.set_string("data/@path", "Data/");
    app.set_string("data/@music_playlist", "Data/Music/playlist.txt");
    app.set_int("screen/@lx", 800);
    app.set_int("screen/@ly", 600);
    app.set_float("music/@fadein_speed", 0.01f);
    app.set_float("music/@fadeout_speed", 0.01f);
    app.set_bool("loading_screen/@close_auto", true);
    app.set_uint("loading_screen/@loading_tick", 10);
    app.set_bool("debug/@debug_keys", false);
    app.set_bool("debug/@skip_logo", false);
    app.set_bool("debug/@cursor_pos", false);
    app.set_float("effect_tip/@stars_interval", 1.0f);
    app.set_float("effect_tip/@star_life_time", 1.0f);
    app.set_float("effect_tip/@star_speed", 50.0f);
    app.set_float("effect_tip/@speed_dispersion", 0.4f);
    app.set_uint("effect_tip/@stars_num_max", 200);
    // The new player's name: as wide as the name box shows it.
    app.set_int("new_player_screen/@name_max_width", 284);
    // The playfield scrolls only with the pointer near its edges.
    app.set_uint("game/@scrolling_zone_width", 40);
    // The big ghost is a short penalty: three hits, a little faster when hit,
    // the clock twice as fast while it roams.
    app.set_float("game/@ghost_click_damage", 0.34f);
    app.set_float("game/@ghost_damage__speed_k_max", 1.3f);
    app.set_float("game/@ghost_time_k", 2.0f);
    // The lessons' pace: one lesson returns at most about once a minute, and
    // the first level's task list comes before the tip and the opening.
    app.set_float("tutor/@remind_interval", 60.0f);
    app.set_float("tutor/@teach_time_interval_min", 15.0f);
    app.set_float("tutor_lesson_tip/@time_to_teach", 45.0f);
    // The lives are shown right after the first lesson, before a ghost is
    // likely (the bad clicks' lesson holds the first one back anyway).
    app.set_float("tutor_lesson_ghosts/@time_to_teach", 20.0f);
    app.set_float("tutor_lesson_dyn_obj/@time_to_teach", 30.0f);
    write_config(out, "config.cfg.xml", app);

    tovre::larkui::ConfigDocument user;
    user.set_bool("screen/@full_screen", false);
    user.set_bool("screen/@acceleration_3d", true);
    user.set_bool("screen/@custom_cursors", true);
    user.set_int("sound/@volume", 50);
    user.set_int("music/@volume", 50);
    write_config(out, "config_user.cfg.xml", user);

    XmlNode publisher("publisher");
    publisher.child("path").attr("folder", "");
    out.text("publisher.xml", xml_text(publisher));
}

}  // namespace demo
