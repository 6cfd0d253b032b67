/*
 * Builds a small main-menu skin for tests. A fixed table of one-colour pictures gives each picture
 * a file path, a size and an ARGB value. A skin text lets SkinOptions drop the first lamp or the
 * title star. A texts document carries the %name% greeting, and resource entries give a system
 * font and the two logo ids. pictures() builds its table once, on first call, and hands out the
 * same list after that. write_pictures passes each entry, in table order, to the caller's writer,
 * so the caller decides how a picture is made.
 */
#include "tests/gui/menu_test_data.h"

namespace menu_test {

const std::vector<Picture>& pictures() {
    // This is a function-local static, so it is initialised once on the first call and every
    // caller gets a reference to the same vector. The lamp and star pictures are twice as high as
    // wide, which matches the skin's two animation rows of square cels.
    static const std::vector<Picture> list = {
        {"data/gui/effects/mainmenu/water.tga", 8, 16, 0xFF0000A0u},        // 4 cels of 8 x 4
        {"data/gui/effects/mainmenu/fog.tga", 8, 8, 0xFF404040u},           // 2 cels of 8 x 4
        {"data/gui/effects/mainmenu/lamp_lighting.tga", kLampCel, 2 * kLampCel, 0xFFFFC080u},
        {"data/gui/effects/mainmenu/owl_eyes.tga", 6, 16, 0xFFE0E000u},     // 4 cels of 6 x 4
        {"data/gui/effects/mainmenu/spider_normal.tga", kSpiderSize, kSpiderSize, kSpiderColours[0]},
        {"data/gui/effects/mainmenu/spider_up.tga", kSpiderSize, kSpiderSize, kSpiderColours[1]},
        {"data/gui/effects/mainmenu/spider_down.tga", kSpiderSize, kSpiderSize, kSpiderColours[2]},
        {"data/gui/effects/mainmenu/spider_web.tga", 2, kWebHeight, 0xFFC0C0C0u},
        {"data/gui/effects/mainmenu/title_star.tga", kStarCel, 2 * kStarCel, 0xFFFFFFFFu},
        {"data/gui/effects/mainmenu/tree.tga", 30, 40, kTreeColour},
        {"data/gui/effects/mainmenu/bridge_car.tga", 20, 10, kBridgeColour},
        {"data/gui/buttons/main-menu-bracket-left.tga", 6, 70, 0xFFA08000u},
        {"data/gui/buttons/main-menu-bracket-right.tga", 6, 70, 0xFF80A000u},
        {"data/gui/backgrounds/credits-background.tga", 50, 40, kCreditsColour},
        {"data/logo.tga", 16, 8, 0xFF808080u},
    };
    return list;
}

void write_pictures(const std::function<void(const Picture&)>& write) {
    // The writer is called once per entry in table order, and a writer that throws stops the
    // remaining pictures.
    for (const Picture& p : pictures()) write(p);
}

std::string skin(const SkinOptions& options) {
    std::string lamps = R"(<lamps><animation rows="2" time="0.5"/>)";
    // The lamp list always holds its animation node and lamp1. lamp0 comes before lamp1 only when
    // options.lamp0 is set, so turning it off still leaves one lamp.
    if (options.lamp0) lamps += R"(<lamp0 position="110; 283" scale="0.5"/>)";
    lamps += R"(<lamp1 position="545; 313" scale="1"/></lamps>)";
    // With title_star off, the title node is left out entirely, not emptied, so the effects end
    // with the spider.
    const std::string star = options.title_star ? R"(<title><star animation_rows="2" animation_time="1"/></title>)" : "";
    // The raw literal becomes a std::string through operator+ with lamps. The lamps text is
    // spliced in right after the opening effects tag, and the star text is spliced in after the
    // spider.
    return R"(<main>
  <welcome position="400; 160" color="255; 240; 200"><font id="MenuTestFont"/></welcome>
  <play position="290; 200" dimensions="220; 50" text_path="play"/>
  <options position="290; 262" dimensions="220; 50"/>
  <results position="290; 324" dimensions="220; 50"/>
  <exit position="290; 386" dimensions="220; 50"/>
  <logoff position="670; 20" dimensions="110; 34"/>
  <publisher position="296; 548" scale="1"/>
  <developer position="408; 548" scale="1"/>
  <effects>)" + lamps +
           R"(
    <water position="240; 450" animation_rows="4" animation_time="1"/>
    <fog position="80; 380" animation_rows="2" animation_time="1" additive_draw_mode="true"/>
    <owl position="696; 300" animation_rows="4" animation_time="0.4" animation_interval="3; 8"/>
    <spider><spider position="586; 342" speed="60" animation_interval="2; 5" animation_dt="0.12"/>
      <spider_web position="590; 302"/></spider>)" +
           star + R"(
  </effects>
</main>
<credits><ok position="325; 490" dimensions="150; 42"/></credits>)";
}

// %name% stays in the welcome text for the menu to replace with the player's name.
std::string texts() { return R"(<main><welcome>Welcome, %name%!</welcome></main><buttons><play>Play</play></buttons>)"; }

std::string resources() {
    // Adjacent raw literals join at compile time into one string of three entries. Both logo ids
    // share the path data/logo.
    return R"(<Font id="MenuTestFont" path="!sys:DejaVu Sans" size="12"/>)"
           R"(<Image id="menu/main/publisher" path="data/logo"/>)"
           R"(<Image id="menu/main/developer" path="data/logo"/>)";
}

}  // namespace menu_test
