// The demo levels, one per play mode: windows, planes, a key-locked chest,
// the door of the necessary action, a plain decoration object, and a place
// list that the place tool turns into the level's .dat file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>

#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

const char* kLevelsFolder = "logic/levels";

struct PlaceSpec {
    int plane = 0;
    int x = 0, y = 0;
    int level = 0;
    std::string fixed;  // object name, empty for a free place
    std::vector<std::string> keys;
    std::string shadow = "shadow_round";
    // How its pictures are drawn (the place tool's fit=, angle=, ... fields);
    // free places are fitted to the apple, whose size most objects share.
    // Also the fields of a place inside a box (bound=, at=, hidden=).
    std::string look;
};

// The chest of a one-window level: its junction point stands here on the
// front plane (its picture reaches 70 pixels up from it).
constexpr int kChestX = 300, kChestY = 560;

struct LevelSpec {
    std::string name;
    bool differences = false;
    bool sounds = false;
    std::function<void(XmlNode& play_params)> play_params;
    std::vector<PlaceSpec> places;
    // The door's x on the 1000-pixel front plane of a one-window level (the
    // view starts at 100): at 850 it stands whole at the right edge; at 900
    // half of it is cut off, which tells that the room goes on to the right.
    int door_x = 850;
};

// The darkening picture (below data/gui/images) of the dark level; "" for
// the lit ones.
std::string darkening_of(const std::string& level) { return level == "demo_dark" ? "darkening_cellar" : ""; }

std::string pt(int x, int y) { return std::to_string(x) + ";" + std::to_string(y); }

void dyn_state(XmlNode& s, int plane, int x, int y, int level, const std::string& file, int jx, int jy) {
    s.attr("plane_index", std::to_string(plane)).attr("position", pt(x, y)).attr("level", std::to_string(level));
    s.child("presentation")
        .attr("file_name", file)
        .attr("takeable", "false")
        .attr("junction_point", pt(jx, jy));
}

// The chest (locked by the key item), the door that the necessary action
// opens, and in one-window levels a plant standing on the back plane.
void scene_objects(XmlNode& level, bool differences, int door_x) {
    const int front = 0;
    XmlNode& chest = level.child("dyn_obj0");
    chest.attr("id", "chest").attr("locked", "true").attr("key_name", "key").attr("change_state_sound", "chest");
    chest.value_child("name", "chest").value_child("group", "Scene");
    const int cx = differences ? 200 : kChestX, cy = differences ? 470 : kChestY;
    dyn_state(chest.child("state0"), front, cx, cy, 5, "chest_closed", 48, 70);
    dyn_state(chest.child("state1"), front, cx, cy, 5, "chest_open", 48, 70);

    XmlNode& door = level.child("dyn_obj1");
    door.attr("id", "door").attr("change_state_sound", "door");
    door.value_child("name", "door").value_child("group", "Scene");
    // On the front plane, in a corner no place reaches, so that it scrolls
    // with the objects and none of them ever covers it.
    const int dx = differences ? 340 : door_x, dy = differences ? 470 : 440;
    dyn_state(door.child("state0"), front, dx, dy, 1, "door_closed", 48, 158);
    dyn_state(door.child("state1"), front, dx, dy, 1, "door_open", 48, 158);

    if (!differences) {
        XmlNode& plant = level.child("obj0");
        plant.attr("plane_index", "1").attr("position", pt(80, 470)).attr("level", "2");
        plant.value_child("name", "plant").value_child("group", "Scene");
        plant.child("presentation").attr("file_name", "plant").attr("takeable", "false").attr("junction_point", "32;94");
    }
}

// The level's ambient sounds: a drip now and then and crickets all along.
void ambient_sounds(XmlNode& level) {
    XmlNode& sounds = level.child("sounds");
    sounds.child("sound0").attr("fname", "drip").attr("looped", "false").attr("time_interval", "6;12");
    sounds.child("sound1").attr("fname", "crickets").attr("looped", "true").attr("time_interval", "0;0");
}

XmlNode level_xml(const LevelSpec& spec) {
    XmlNode root("root");
    XmlNode& level = root.child("level");
    XmlNode& pp = level.child("play_params");
    spec.play_params(pp);
    pp.child("necessary_action").attr("title_key", "actions/open_door").attr("dyn_obj_id", "door");
    if (spec.differences) {
        level.child("window0").attr("position", "0;60").attr("dimensions", "395;480");
        level.child("window1").attr("position", "405;60").attr("dimensions", "395;480");
        level.child("plane0").attr("dimensions", "800;600");
    } else {
        level.child("window0").attr("position", "0;0").attr("dimensions", "800;600");
        level.child("plane0").attr("dimensions", "1000;600");  // the front plane scrolls
        level.child("plane1").attr("dimensions", "800;600");
    }
    if (const std::string dark = darkening_of(spec.name); !dark.empty())
        level.child("darkening").attr("file_name", dark);
    scene_objects(level, spec.differences, spec.door_x);
    if (spec.sounds) ambient_sounds(level);
    return root;
}

// The pictures of some free places drawn otherwise than as painted: turned,
// in perspective, with turned colours, as a duotone, mirrored, and small
// (their pictures are built ahead by the level-loading screen).
const char* const kShowcaseLooks[] = {"angle=-25", "tilt=0;14", "colors_shift=0.6667", "colouring=90;170;255",
                                      "mirror=h", "scale=0.8"};

// Places of a one-window level: sixteen spots on the front plane, clear of
// the chest and the door, the last five holding the items and the special
// objects the level needs (the candle and candlestick only with
// `light_pieces`).
// With `showcase` six free places get looks.
std::vector<PlaceSpec> room_places(std::vector<std::string> keys_of_first = {}, bool showcase = false,
                                   bool light_pieces = false) {
    std::vector<PlaceSpec> p;
    const int rows[3][8] = {{250, 160, 260, 360, 460, 560, 660, 760},
                            {380, 180, 300, 420, 540, 660, 0, 0},
                            {520, 420, 520, 620, 720, 0, 0, 0}};
    int level = 20;
    for (const auto& row : rows)
        for (int i = 1; i < 8 && row[i] != 0; ++i) p.push_back(PlaceSpec{0, row[i], row[0], level++, "", {}, "shadow_round", ""});
    p[0].keys = std::move(keys_of_first);
    const char* fixed[] = {"key", "matches", "candle", "candlestick", "jack_box"};
    const size_t first_fixed = p.size() - 5;
    for (size_t i = 0; i < 5; ++i) p[first_fixed + i].fixed = fixed[i];
    p[first_fixed + 3].shadow = "shadow_wide";
    // The matches lie in the chest: not shown while it is closed, in its
    // opening once it is open (the chest's two states, in order).
    PlaceSpec& matches = p[first_fixed + 1];
    matches.x = kChestX;
    matches.y = kChestY - 48;
    matches.shadow.clear();
    matches.look = "bound=chest at=" + pt(matches.x, matches.y) + ";" + std::to_string(matches.level) + ";0 hidden=0";
    for (size_t i = 0; i < first_fixed; ++i) p[i].look = "fit=apple";
    if (showcase)
        for (size_t i = 0; i < std::size(kShowcaseLooks); ++i) p[1 + i].look += std::string(" ") + kShowcaseLooks[i];
    // The candle and the candlestick serve only where the room is dark:
    // elsewhere the candle's lesson would come back at every level's start
    // (it teaches until the candle is taken) for nothing. The matches stay
    // in the chest (their lesson comes only once it is open), and a player
    // who takes them carries them on.
    if (!light_pieces) {
        auto is_light_piece = [](const PlaceSpec& place) {
            return place.fixed == "candle" || place.fixed == "candlestick";
        };
        p.erase(std::remove_if(p.begin(), p.end(), is_light_piece), p.end());
    }
    // The painted room behind everything, on the back plane.
    p.push_back(PlaceSpec{1, 0, 0, 0, "room_study", {}, "", ""});
    return p;
}

std::vector<PlaceSpec> differences_places() {
    std::vector<PlaceSpec> p;
    int level = 20;
    for (int y : {130, 260})
        for (int x : {50, 140, 230, 330}) p.push_back(PlaceSpec{0, x, y, level++, "", {}, "shadow_round", "fit=apple"});
    p.push_back(PlaceSpec{0, 50, 400, level++, "", {}, "shadow_round", "fit=apple"});
    p.push_back(PlaceSpec{0, 120, 400, level++, "key", {}, "shadow_round", ""});
    // The painted room, the whole picture of each window.
    p.push_back(PlaceSpec{0, 0, 0, 0, "room_attic", {}, "", ""});
    return p;
}

std::vector<LevelSpec> levels() {
    std::vector<LevelSpec> v;
    auto objs = [](XmlNode& no, std::vector<std::string> keys) {
        for (size_t i = 0; i < keys.size(); ++i) no.attr("obj" + std::to_string(i), keys[i]);
    };
    v.push_back({"demo_by_title", false, true, [&](XmlNode& pp) {
                     pp.attr("play_mode", "by_title").attr("random_filling_percentage", "80");
                     pp.attr("tasks_list_title_key", "menu/tasks_lists/titles");
                     XmlNode& no = pp.child("necessary_objects").attr("num", "6").attr("output_group", "3");
                     objs(no, {"objects/apple", "objects/clock", "objects/hat"});
                 },
                 room_places({"round"}, true), 900});
    for (const char* type : {"contour", "icon", "part"}) {
        v.push_back({std::string("demo_by_image_") + type, false, false, [&, type](XmlNode& pp) {
                         pp.attr("play_mode", "by_image").attr("image_type", type);
                         pp.attr("random_filling_percentage", "80");
                         pp.attr("tasks_list_title_key", "menu/tasks_lists/images");
                         XmlNode& no = pp.child("necessary_objects").attr("num", "5").attr("output_group", "3");
                         // Contours tell things apart by their outlines: no
                         // two of the listed things share one (no plain discs).
                         if (std::string(type) == "contour")
                             objs(no, {"cup", "star", "hat", "bell", "bottle"});
                         else
                             objs(no, {"ball", "cup", "star"});
                     },
                     room_places()});
    }
    v.push_back({"demo_by_keys", false, false, [](XmlNode& pp) {
                     pp.attr("play_mode", "by_keys").attr("random_filling_percentage", "70");
                     pp.attr("tasks_list_title_key", "menu/tasks_lists/groups");
                     XmlNode& no = pp.child("necessary_objects").attr("num", "4").attr("output_group", "2");
                     no.child("group0").attr("title", "groups/round").attr("num", "2").attr("key0", "round");
                     no.child("group1").attr("title", "groups/containers").attr("num", "2").attr("key0", "container");
                 },
                 room_places()});
    v.push_back({"demo_pairs", false, false, [&](XmlNode& pp) {
                     pp.attr("play_mode", "search_pairs").attr("task_mode", "titles");
                     pp.attr("random_filling_percentage", "60");
                     XmlNode& no = pp.child("necessary_objects").attr("num", "3").attr("output_group", "3");
                     objs(no, {"objects/apple"});
                 },
                 room_places()});
    v.push_back({"demo_differences", true, false, [](XmlNode& pp) {
                     pp.attr("play_mode", "search_differences").attr("random_filling_percentage", "90");
                     pp.child("necessary_objects").attr("num", "4").attr("output_group", "4");
                 },
                 differences_places()});
    // A dark level: the candlestick lit with the candle and the matches
    // lights the room, and the torch every player carries from the start
    // lights where the mouse goes (so no torch lies about to be taken).
    {
        std::vector<PlaceSpec> places = room_places({}, false, true);
        v.push_back({"demo_dark", false, true, [&](XmlNode& pp) {
                           pp.attr("play_mode", "by_title").attr("random_filling_percentage", "80");
                           pp.attr("tasks_list_title_key", "menu/tasks_lists/titles");
                           XmlNode& no = pp.child("necessary_objects").attr("num", "4").attr("output_group", "3");
                           objs(no, {"objects/clock", "objects/bell"});
                       },
                     places});
    }
    // A level outside the campaign, opened by name alone (the quests' and
    // the level editor's way in): the hall of the keeper.
    v.push_back({"dialogs/demo_hall", false, true, [&](XmlNode& pp) {
                     pp.attr("play_mode", "by_title").attr("random_filling_percentage", "60");
                     pp.attr("tasks_list_title_key", "menu/tasks_lists/titles");
                     XmlNode& no = pp.child("necessary_objects").attr("num", "4").attr("output_group", "4");
                     objs(no, {"objects/clock", "objects/hat"});
                 },
                 room_places()});
    return v;
}

}  // namespace

namespace {

// The place list in the place tool's text form.
std::string places_text(const LevelSpec& spec) {
    std::string t = "# places of " + spec.name + "\n";
    for (const PlaceSpec& p : spec.places) {
        t += "place x=" + std::to_string(p.x) + " y=" + std::to_string(p.y) + " level=" + std::to_string(p.level) +
             " plane=" + std::to_string(p.plane);
        if (!p.keys.empty()) {
            t += " keys=";
            for (size_t i = 0; i < p.keys.size(); ++i) t += (i ? "," : "") + p.keys[i];
        }
        if (!p.fixed.empty()) t += " fixed=" + p.fixed;
        if (!p.shadow.empty()) t += " shadow=" + p.shadow;
        if (!p.look.empty()) t += " " + p.look;
        t += "\n";
    }
    return t;
}

std::string shell_arg(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::vector<std::string> demo_level_names() {
    std::vector<std::string> names;
    for (const LevelSpec& spec : levels()) names.push_back(spec.name);
    return names;
}

void write_levels(Output& out, const std::string& place_tool) {
    for (const LevelSpec& spec : levels()) {
        const std::string rel = std::string(kLevelsFolder) + "/" + spec.name;
        out.text(rel + ".xml", xml_text(level_xml(spec)));
        if (place_tool.empty()) continue;

        // The place tool reads the level and the catalogue just written and
        // writes the .dat through the level description's own writer.
        // The place list lives beside the level while the tool runs.
        const std::filesystem::path list = std::filesystem::path(out.root) / (rel + ".places.tmp");
        if (!write_text_file(list.string(), places_text(spec))) {
            std::fprintf(stderr, "cannot write %s\n", list.string().c_str());
            out.ok = false;
            continue;
        }
        const std::string command = shell_arg(place_tool) + " " + shell_arg(out.top) + " " + shell_arg("data/" + rel) + " " +
                                    shell_arg(list.string()) + " --check > /dev/null";
        const int status = std::system(command.c_str());
        std::filesystem::remove(list);
        if (status != 0) {
            std::fprintf(stderr, "%s: the place tool failed or random filling cannot always succeed (status %d)\n",
                         spec.name.c_str(), status);
            out.ok = false;
            continue;
        }
        out.files.push_back(rel + ".dat");
    }
}

}  // namespace demo
