// The demo data tree: object catalogue, object pictures and levels, written
// from code below a data folder ("data" of the repository).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/gen_demo_data/paint.h"
#include "tools/gen_demo_data/xml_out.h"

namespace demo {

struct LightSource {
    std::string fire_presentation;
    std::string fire_point;
    std::string lighting_image;
    std::string turn_on_obj_key;
    bool turn_off_available = false;
};

// One picture of an object as the object files describe it.
struct Presentation {
    std::string file;
    std::string title;
    bool takeable = true;
    bool take_by_box = false;
    int jx = 0, jy = 0;  // junction point in picture pixels
    int num_rows = 1;
    bool additive = false;  // a strip drawn additively (a flame)
    std::string play_time;  // empty: not written
    std::vector<std::string> keys;
    bool has_light = false;
    LightSource light;
    std::string lighting_center;  // empty: not written

    // Writes the element's attributes (and its light source) into n.
    void write(XmlNode& n) const;
};

// Everything written, for the summary and the checks of the generator.
struct Output {
    std::string top;   // the folder that holds the data folder
    std::string root;  // the data folder
    std::vector<std::string> files;
    // The opaque pictures with more levels in a channel than a 16-bit
    // (5-6-5) texture keeps: soft gradients that it would show in bands.
    std::vector<std::string> full_colour;
    bool ok = true;
    void png(const Canvas& c, const std::string& rel);
    void text(const std::string& rel, const std::string& content);
    // Copies a file written before (both paths relative to the data folder).
    void copy(const std::string& from, const std::string& to);
};

// Object files, object pictures, shadows, icons, parts and lighting images.
void write_catalogue(Output& out);

// Level XML files and their places: place_tool is the program that writes a
// level's .dat from a place list (empty: no .dat is written).
void write_levels(Output& out, const std::string& place_tool);
// The level names (paths below the levels folder, without ".xml").
std::vector<std::string> demo_level_names();
// The play view's pictures (the rooms behind the levels, the hint frame)
// and the per-level music lists.
void write_play_art(Output& out);
// The dark demo level's darkening pictures and light.
void write_dark_level_art(Output& out);

// The campaign file chaining the demo levels ("campaign.xml" in the levels
// folder) with every kind of level action.
void write_campaign(Output& out);

// The campaign's quest file ("dialogs.xml" in the levels folder).
void write_quest_file(Output& out);
// The pictures and sounds of the campaign, comics and quest screens.
void write_campaign_art(Output& out);

// The demo bitmap font (picture strip and descriptor script) in gui/fonts.
void write_fonts(Output& out);
// Sound effects (WAV, AU, Ogg) and a music track (Ogg).
void write_sounds(Output& out);
// The resource manifest (resources.xml) and the pictures only it names;
// after every other picture: the manifest keeps the full_colour pictures
// at 32 bits.
void write_resources(Output& out);
// Whether a picture is opaque and holds more red, green or blue levels than
// a 16-bit (5-6-5) texture keeps.
bool needs_full_colour(const Canvas& c);
// Skins, text table, language id, property files and the language folder of
// the user interface (after write_sounds: it reuses two sounds).
void write_skins(Output& out);

// Pictures of the logo, loading, dialog and control screens, and the cursors.
void write_spine_art(Output& out);
// The icon of the game's windows (gui/icon.png).
void write_window_icon(Output& out);
// The main menu background, its scenery pictures, brackets and credits.
void write_menu_art(Output& out);
// The demo MP3 and tracker-module songs (music/).
void write_music_songs(Output& out);
// The music playlists (music/playlist.txt, and music/menu.txt of the main
// menu) over the music of write_sounds and write_music_songs.
void write_music_playlist(Output& out);
// The mini-game settings file, the pipe and puzzle pictures, the mini-game
// screens' backgrounds and frame, and the mini-game sounds (after
// write_sounds: it copies some).
void write_minigames(Output& out);
// The glide game's pictures, sounds and screen pictures, and its node
// "demo_glide_1" added to the mini-game settings file's root.
void add_glide_minigame(Output& out, XmlNode& mini_games);
// The configuration files beside the data folder (ROOT/config) and the
// publisher file.
void write_config_files(Output& out);

// The gears board's node "demo_gears_1" of the mini-game settings file
// (write_minigames adds it), and its pictures and sounds.
void add_gears_minigame_node(XmlNode& mini_games);
void write_gears_minigame(Output& out);

}  // namespace demo
