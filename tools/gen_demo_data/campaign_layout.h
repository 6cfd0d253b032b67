// Where the campaign's pictures and skin meet: the level buttons' places on
// the chapter maps, the sizes of the campaign, comics and quest pictures,
// and the comics stories with their panels and captions. The painters
// (campaign_art.cpp) and the skin (skin_campaign.cpp) both read it.
#pragma once

#include <array>
#include <string_view>

namespace demo::campaign_layout {

// A level button of a chapter map: its level button id and top-left corner.
struct ButtonPlace {
    std::string_view id;
    int x, y;
    std::string_view title;  // the level's name, shown while the button is lit
};

inline constexpr int kButtonSize = 96;

struct ChapterMap {
    std::string_view background;  // name below gui/backgrounds (no extension)
    std::string_view title;
    std::array<ButtonPlace, 5> buttons;
    int count;
};

inline constexpr std::array<ChapterMap, 2> kChapters{{
    {"demo_ch0_bg",
     "Chapter I: The Night Garden",
     {{{"lvl_demo_0_0_0", 120, 250, "The Sleeping Cottage"},
       {"lvl_demo_0_0_1", 300, 320, "The Keeper's Path"},
       {"lvl_demo_0_1_0", 480, 236, "The Lantern Hall"},
       {"lvl_demo_0_1_1", 620, 318, "The Old Pipes"},
       {"lvl_demo_0_1_2", 690, 120, "The Dark Cellar"}}},
     5},
    {"demo_ch1_bg",
     "Chapter II: The Dawn Road",
     {{{"lvl_demo_1_0_0", 140, 300, "The Locked Chest"},
       {"lvl_demo_1_0_1", 350, 226, "The Clockwork Gate"},
       {"lvl_demo_1_0_2", 560, 310, "Two Gardens"},
       {"", 0, 0, ""},
       {"", 0, 0, ""}}},
     3},
}};

// The first plane: a strip of foliage along the bottom of the screen.
inline constexpr int kFirstPlaneHeight = 150;
inline constexpr int kBracketWidth = 22, kBracketHeight = 54;

// Comics: every picture has this size; the common skin's "position_y".
inline constexpr int kComicsWidth = 480, kComicsHeight = 300;
inline constexpr int kComicsTop = 60;

struct Panel {
    int x, y, w, h;
};

struct Fragment {
    std::string_view scene;  // what the painter draws (see campaign_art.cpp)
    Panel panel;
    std::string_view caption;
};

struct Story {
    std::string_view name;  // data/gui/comics/<name>, skin node menu/comics/<name>
    std::array<Fragment, 3> fragments;
    int count;
};

inline constexpr std::array<Story, 3> kStories{{
    {"start",
     {{{"cottage", {40, 36, 336, 210}, "Long ago, the lamps of Varnok's garden never went out."},
       {"path", {424, 36, 336, 210}, "Then one autumn night they went dark, one after another."},
       {"gate", {200, 288, 400, 250}, "Only the old keeper still remembers where the light was kept."}}},
     3},
    {"demo_intro",
     {{{"lantern", {40, 120, 336, 210}, "A lantern waits by the cottage door."},
       {"hall", {424, 120, 336, 210}, "Somewhere inside, the first of the lost things is hidden."},
       {"", {0, 0, 0, 0}, ""}}},
     2},
    {"demo_end",
     {{{"lamps", {40, 120, 336, 210}, "One by one, the lamps of the garden shine again."},
       {"sunrise", {424, 120, 336, 210}, "And with the dawn, Varnok wakes."},
       {"", {0, 0, 0, 0}, ""}}},
     2},
}};

// Quest talkers' portraits and the scenario picture.
inline constexpr int kPortraitWidth = 120, kPortraitHeight = 140;
inline constexpr std::array<std::string_view, 2> kTalkers{"keeper", "hero"};
inline constexpr std::string_view kScenarioPicture = "gui/scenario/demo_scene_1";

}  // namespace demo::campaign_layout
