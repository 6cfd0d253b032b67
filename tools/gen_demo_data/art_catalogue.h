// The painted pictures of the game's first screens (logos, loading, cursors,
// dialog frames and controls, the main menu with its scenery, credits): one
// row per file below the data folder, with the size the painters make and
// the cel grid the screens are to read it with. The painters take their sizes
// from here, and the demo data checks hold the written files to it.
#pragma once

#include <array>
#include <string_view>

namespace demo {

enum class ArtKind {
    background,  // full-screen and opaque
    overlay,     // full-screen, partly transparent (drawn over a scene)
    picture,     // a single picture with transparent surroundings
    animation,   // a strip of cels; consecutive cels differ
    alpha,       // an alpha companion ("_name"), opaque grey
};

struct ArtPicture {
    std::string_view file;  // below the data folder
    int width, height;      // whole picture
    int rows, cols;         // cel grid
    ArtKind kind;
    std::string_view alpha;  // companion file, empty when the alpha is in the PNG
};

// Fixed names of the cursor pictures and their hot spots (pixels from the
// top-left corner; the skin's "menu/cursors/<name>/@offset").
struct CursorArt {
    std::string_view name;
    int hot_x, hot_y;
};

inline constexpr int kCursorSize = 32;

inline constexpr std::array<CursorArt, 13> kCursors{{
    {"pointer", 2, 2},      {"candle", 16, 3},        {"match", 7, 4},      {"lock_open", 16, 18},
    {"lock", 16, 18},       {"magnify", 12, 12},      {"attach", 16, 16},   {"turn_on", 16, 16},
    {"turn_off", 16, 16},   {"ghost_inside", 16, 16}, {"ghost_outside", 16, 16}, {"hand", 11, 2},
    {"dragging", 16, 14},
}};

// Button plates: style name, width, height (four states: normal, active,
// selected, disabled, one file each "<style>_<state>.png").
struct ButtonStyle {
    std::string_view name;
    int width, height;
};
// The narrow dialog frame of the mini-games' notice.
inline constexpr int kSideNoticeWidth = 164, kSideNoticeHeight = 270;
inline constexpr int kNoticeButtonWidth = 130, kNoticeButtonHeight = 36;
// "notice": the button of the narrow frame.
inline constexpr std::array<ButtonStyle, 4> kButtonStyles{
    {{"menu", 220, 50}, {"dialog", 150, 42}, {"small", 110, 34}, {"notice", kNoticeButtonWidth, kNoticeButtonHeight}}};
inline constexpr std::array<std::string_view, 4> kButtonStates{"normal", "active", "selected", "disabled"};

// Cels of the animation strips.
inline constexpr int kWaterRows = 8, kFogRows = 8, kLampRows = 6, kOwlRows = 8, kStarRows = 8;

inline constexpr ArtPicture kArt[] = {
    // Logo screen (loaded by path "data//logo//<name>", drawn full screen).
    {"logo/publisher.png", 800, 600, 1, 1, ArtKind::background, ""},
    {"logo/publisher2.png", 800, 600, 1, 1, ArtKind::background, ""},
    {"logo/developer.png", 800, 600, 1, 1, ArtKind::background, ""},
    // Main menu corner logos: opaque colours, the shape in the "_name" companion.
    {"gui/logo/publisher.png", 96, 48, 1, 1, ArtKind::picture, "gui/logo/_publisher.png"},
    {"gui/logo/_publisher.png", 96, 48, 1, 1, ArtKind::alpha, ""},
    {"gui/logo/developer.png", 96, 48, 1, 1, ArtKind::picture, "gui/logo/_developer.png"},
    {"gui/logo/_developer.png", 96, 48, 1, 1, ArtKind::alpha, ""},
    // Loading screens.
    {"gui/backgrounds/loading.png", 800, 600, 1, 1, ArtKind::background, ""},
    {"gui/backgrounds/level_loading.png", 800, 600, 1, 1, ArtKind::background, ""},
    {"gui/loading/bar.png", 400, 24, 1, 1, ArtKind::picture, "gui/loading/_bar.png"},
    {"gui/loading/_bar.png", 400, 24, 1, 1, ArtKind::alpha, ""},
    {"gui/loading/continue_normal.png", 180, 48, 1, 1, ArtKind::picture, ""},
    {"gui/loading/continue_active.png", 180, 48, 1, 1, ArtKind::picture, ""},
    {"gui/loading/continue_selected.png", 180, 48, 1, 1, ArtKind::picture, ""},
    {"gui/loading/continue_disabled.png", 180, 48, 1, 1, ArtKind::picture, ""},
    // Dialog frames.
    {"gui/dialogs/small.png", 420, 240, 1, 1, ArtKind::picture, ""},
    {"gui/dialogs/medium.png", 480, 330, 1, 1, ArtKind::picture, ""},
    {"gui/dialogs/large.png", 560, 460, 1, 1, ArtKind::picture, ""},
    {"gui/dialogs/best_results.png", 560, 460, 1, 1, ArtKind::picture, ""},
    {"gui/dialogs/side.png", kSideNoticeWidth, kSideNoticeHeight, 1, 1, ArtKind::picture, ""},
    // Check box, slider, list scroll bar.
    {"gui/buttons/checkbox_normal.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_active.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_selected.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_disabled.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_checked-normal.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_checked-active.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_checked-selected.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/checkbox_checked-disabled.png", 32, 32, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/slider_track.png", 280, 16, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/slider_thumb.png", 22, 34, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/up_normal.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/up_active.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/up_selected.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/down_normal.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/down_active.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/down_selected.png", 20, 20, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/thumb_normal.png", 20, 40, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/thumb_active.png", 20, 40, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/thumb_selected.png", 20, 40, 1, 1, ArtKind::picture, ""},
    {"gui/scrollbar/background.png", 20, 200, 1, 1, ArtKind::picture, ""},
    // Main menu and its scenery.
    {"gui/backgrounds/main_menu.png", 800, 600, 1, 1, ArtKind::background, ""},
    {"gui/backgrounds/credits-background.png", 800, 600, 1, 1, ArtKind::overlay, ""},
    {"gui/buttons/main-menu-bracket-left.png", 34, 64, 1, 1, ArtKind::picture, ""},
    {"gui/buttons/main-menu-bracket-right.png", 34, 64, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/water.png", 320, 90 * kWaterRows, kWaterRows, 1, ArtKind::animation, ""},
    {"gui/effects/mainmenu/fog.png", 640, 110 * kFogRows, kFogRows, 1, ArtKind::animation, ""},
    {"gui/effects/mainmenu/lamp_lighting.png", 128, 128 * kLampRows, kLampRows, 1, ArtKind::animation, ""},
    {"gui/effects/mainmenu/owl_eyes.png", 48, 20 * kOwlRows, kOwlRows, 1, ArtKind::animation, ""},
    {"gui/effects/mainmenu/title_star.png", 24, 24 * kStarRows, kStarRows, 1, ArtKind::animation, ""},
    {"gui/effects/mainmenu/spider_normal.png", 28, 28, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/spider_up.png", 28, 28, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/spider_down.png", 28, 28, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/spider_web.png", 4, 150, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/tree.png", 260, 440, 1, 1, ArtKind::picture, ""},
    {"gui/effects/mainmenu/bridge_car.png", 300, 200, 1, 1, ArtKind::picture, ""},
};

// Where the main menu background expects its scenery: top-left corners in
// screen pixels (lamps: the centre of the glow, as the skin gives them), the
// values for the skin's "menu/main/effects/..." nodes.
struct ScenePlace {
    std::string_view what;  // skin node below "menu/main/effects"
    int x, y;
    float scale;
};
inline constexpr ScenePlace kScenePlaces[] = {
    {"water", 240, 450, 1.0f},         {"fog", 80, 380, 1.0f},
    {"lamps/lamp0", 110, 283, 1.0f},   {"lamps/lamp1", 545, 313, 0.9f},
    {"lamps/lamp2", 215, 319, 0.4f},   {"owl", 696, 300, 1.0f},
    {"spider/spider", 586, 342, 1.0f}, {"spider/spider_web", 598, 202, 1.0f},
};
// The tree and the bridge cart are drawn in the lower corners by the scene
// itself; the title stars rise from (100..150, 100), over the painted title.

constexpr const ScenePlace& place(std::string_view what) {
    for (const ScenePlace& p : kScenePlaces)
        if (p.what == what) return p;
    throw "unknown scene place";
}

// The row of a file (for the painters); an unknown name is a programming
// error of the generator and stops it at once.
constexpr const ArtPicture& art(std::string_view file) {
    for (const ArtPicture& a : kArt)
        if (a.file == file) return a;
    throw "unknown picture";
}

}  // namespace demo
