// Everything one gears board needs, read from the game's node of the
// mini-game settings file: the pictures folder, the tooth dimensions, the
// gear types with the number of loose gears of each, the axis points, the
// start and finish, the area of the loose gears, the attach slide, the
// shadow offsets and the fading. The record loads the file itself:
//
//     auto settings = boost::make_shared<tovre::gears::GearsSettings>(
//         "data/logic/levels/mini_games.xml", "demo_gears_1", cursor, on_attach);
//
// A node of the file (element names are the keys; lists numbered from 0
// without gaps; pairs written "x;y"):
//
//     <demo_gears_1 gears_images_dir="data/gui/minigames/gears" game_field_border="...">
//       <gear_attach distance="30" initial_speed="1" speed_max="4" acceleration="8" back_acceleration="8"/>
//       <gear_shadow_shift free="8;10" attached="3;4"/>
//       <gears alpha_min="120">
//         <tooth h="8" l0="8" l1="4" d="8"/>
//         <gear0 image="gear_small" n="10" num="1"/>
//       </gears>
//       <game_field min="660;60" max="760;540"/>
//       <points point0="120;300" point1="500;300"/>
//       <ends><start point="0" gear="0" speed="1.5"/><finish point="1" gear="0"/></ends>
//     </demo_gears_1>
#pragma once

#include <string>
#include <vector>

#include "larkui/minigame.h"
#include "larkui/minigame_settings.h"
#include "tovre/math/point2.h"

namespace tovre::gears {

// One kind of gear: its picture's name inside the pictures folder and its
// number of teeth.
struct GearType {
    std::string image;
    unsigned teeth = 0;
};

class GearsSettings : public larkui::MiniGameSettingsBase {
public:
    // The pointer in board coordinates.
    using CursorCallback = larkui::MiniGameCursorCallback;
    // A gear was dropped onto a point (the player's action of the game).
    using AttachCallback = larkui::MiniGameActionCallback;

    // Keeps the callbacks (either may be empty), the file name and the node
    // path, then reads the node (reread); a file that cannot be loaded fails
    // with "Coldnot load: " + file name. The pictures' folder and names and
    // the border's path must be relative paths without ".." steps, the
    // loose-gear area's corners within the range of int.
    GearsSettings(const std::string& file_name, const std::string& node, CursorCallback cursor_position,
                  AttachCallback on_attach);
    ~GearsSettings() override;

    // Reads every key of the node. A second call appends to the type, count
    // and point lists instead of replacing them.
    void reread();

    // Pitch radius of a type: teeth x (d + l0) x 1/(2 pi); the teeth start on
    // this circle. Outer radius: pitch radius + tooth height.
    float pitch_radius(unsigned type) const;
    float outer_radius(unsigned type) const;

    // Checks a board can be built from the tooth model and the types: every
    // type has teeth and a pitch radius above 0, and is no wider than the
    // screen; the tooth sizes are numbers, the height not negative; at most
    // max_loose_gears loose gears. Throws a runtime error naming the fault.
    void check_gear_types() const;
    // Checks the start and finish points are points of the list.
    void check_ends() const;

    static constexpr unsigned max_loose_gears = 64;

    CursorCallback cursor_position;
    AttachCallback on_attach;
    std::string gears_images_dir;
    float tooth_h = 0.0f;
    float tooth_l0 = 0.0f;
    float tooth_l1 = 0.0f;
    float tooth_d = 0.0f;
    std::vector<GearType> gear_types;
    std::vector<unsigned> gear_counts;
    std::vector<math::Point2f> points;
    unsigned start_point = 0;
    unsigned start_gear = 0;
    float start_speed = 0.0f;
    unsigned finish_point = 0;
    unsigned finish_gear = 0;
    math::Point2<int> field_min;
    math::Point2<int> field_max;
    std::string field_border;
    float attach_distance = 0.0f;
    float attach_initial_speed = 0.0f;
    float attach_speed_max = 0.0f;
    float attach_acceleration = 0.0f;
    float attach_back_acceleration = 0.0f;
    math::Point2f shadow_shift_free;
    math::Point2f shadow_shift_attached;
    float alpha_min = 0.0f;
    std::string file_name;
    std::string node;
};

}  // namespace tovre::gears
