// A small main-menu skin for the menu screens' tests: the menu's nodes and
// scenery values, tiny one-colour pictures for every scenery image (so a
// test can tell them apart by colour) and the manifest entries the menu
// reads by id (a system font, the two logos).
//
//   menu_test::write_pictures([this](auto& p) { picture(p.file, p.width, p.height, p.argb); });
//   make_skins(menu_test::skin(), menu_test::texts(), "", "<Resources id=\"Common\">" +
//              menu_test::resources() + "</Resources>");
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace menu_test {

struct Picture {
    std::string file;
    int width, height;
    std::uint32_t argb;
};

// The scenery's sizes, as the pictures below have them.
inline constexpr int kSpiderSize = 10;
inline constexpr int kWebHeight = 40;
inline constexpr int kLampCel = 20;
inline constexpr int kStarCel = 4;

inline constexpr std::uint32_t kTreeColour = 0xFF204060u;
inline constexpr std::uint32_t kBridgeColour = 0xFF603020u;
inline constexpr std::uint32_t kSpiderColours[3] = {0xFF101010u, 0xFF202020u, 0xFF303030u};  // normal, up, down
inline constexpr std::uint32_t kCreditsColour = 0xFF506070u;

const std::vector<Picture>& pictures();
void write_pictures(const std::function<void(const Picture&)>& write);

struct SkinOptions {
    bool lamp0 = true;           // without it, the lamp list is empty
    bool title_star = true;      // the star picture's node
};
// The elements of "menu/main" and "menu/credits" (inside the skin's "menu").
std::string skin(const SkinOptions& options = {});
std::string texts();
// Entries of a resource group (a font and the two logos).
std::string resources();

}  // namespace menu_test
