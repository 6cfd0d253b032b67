// The skin of the main menu, its scenery and the credits. Places follow the
// painted background (see art_catalogue.h): the four big buttons stand in
// the clear sky between the lamp posts, the logos at the bottom centre, the
// change-player button in the top right corner.
#include <string>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

std::string pair_text(int x, int y) { return std::to_string(x) + "; " + std::to_string(y); }

std::string place_text(std::string_view what) {
    const ScenePlace& p = place(what);
    return pair_text(p.x, p.y);
}

std::string number_text(float v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// A button style of the main menu's own: the plate pictures of a painted
// style, a font and a text colour per state.
void button_style(SkinParts& skin, XmlNode& styles, const std::string& style, std::string_view painted,
                  const std::string& font) {
    const ButtonStyle* plate = nullptr;
    for (const ButtonStyle& b : kButtonStyles)
        if (b.name == painted) plate = &b;
    XmlNode& node = styles.child(style);
    node.attr("dimensions", pair_text(plate->width, plate->height)).attr("sound_path", "data/sounds/button_%state%");
    node.child("font").attr("id", font);
    node.child("normal").attr("color", "240; 226; 188");
    node.child("active").attr("color", "255; 250; 230");
    node.child("selected").attr("color", "255; 214; 110");
    node.child("disabled").attr("color", "150; 146; 160");
    for (std::string_view state : kButtonStates)
        skin.common_group.child("Image")
            .attr("id", "menu/buttons/" + style + "/" + std::string(state))
            .attr("path", "buttons/" + std::string(painted) + "_" + std::string(state));
}

XmlNode styled_button(const std::string& name, int x, int y, const std::string& style, std::string_view painted,
                      const std::string& text_path) {
    int w = 0, h = 0;
    for (const ButtonStyle& b : kButtonStyles)
        if (b.name == painted) w = b.width, h = b.height;
    XmlNode b(name);
    b.attr("position", pair_text(x, y)).attr("dimensions", pair_text(w, h)).attr("type", style);
    b.attr("text_path", text_path);
    return b;
}

void effects(XmlNode& main) {
    XmlNode& fx = main.child("effects");
    XmlNode& lamps = fx.child("lamps");
    lamps.child("animation").attr("rows", std::to_string(kLampRows)).attr("time", "0.9");
    for (const char* lamp : {"lamp0", "lamp1", "lamp2"}) {
        const ScenePlace& p = place(std::string("lamps/") + lamp);
        lamps.child(lamp).attr("position", pair_text(p.x, p.y)).attr("scale", number_text(p.scale));
    }
    fx.child("water")
        .attr("position", place_text("water"))
        .attr("animation_rows", std::to_string(kWaterRows))
        .attr("animation_time", "2.4");
    fx.child("fog")
        .attr("position", place_text("fog"))
        .attr("animation_rows", std::to_string(kFogRows))
        .attr("animation_time", "6")
        .attr("additive_draw_mode", "true");
    fx.child("owl")
        .attr("position", place_text("owl"))
        .attr("animation_rows", std::to_string(kOwlRows))
        .attr("animation_time", "1.6")
        .attr("animation_interval", "3; 8");
    XmlNode& spider = fx.child("spider");
    spider.child("spider")
        .attr("position", place_text("spider/spider"))
        .attr("speed", "60")
        .attr("animation_interval", "2; 5")
        .attr("animation_dt", "0.12");
    spider.child("spider_web").attr("position", place_text("spider/spider_web"));
    fx.child("title").child("star").attr("animation_rows", std::to_string(kStarRows)).attr("animation_time", "1");
}

}  // namespace

void add_main_menu_skin(SkinParts& skin) {
    XmlNode& styles = skin.primary.child("buttons");
    button_style(skin, styles, "main-menu", "menu", "MainMenuButtonFont");
    button_style(skin, styles, "main-menu-small", "dialog", "MainMenuSmallFont");
    button_style(skin, styles, "main-menu-dialog", "dialog", "MainMenuButtonFont");

    XmlNode& main = skin.primary.child("main");
    main.child("background-image").attr("path", "gui/backgrounds/main_menu");
    // The game's title as a picture of its own (the language folder holds
    // the English one); the background has the title painted in already.
    main.child("title").attr("position", "200; 40").attr("dimensions", "400; 120").attr("path", "gui/menu/title");
    XmlNode& welcome = main.child("welcome").attr("position", "400; 160").attr("color", "255; 240; 200");
    welcome.child("font").attr("id", "MainMenuWelcomeFont");
    const char* const big[] = {"play", "options", "results", "exit"};
    for (int i = 0; i < 4; ++i)
        main.children.push_back(styled_button(big[i], 290, 200 + 62 * i, "main-menu", "menu", big[i]));
    // "Change player" needs the wider plate of the dialogs' buttons.
    main.children.push_back(styled_button("logoff", 634, 16, "main-menu-small", "dialog", "logoff"));
    main.child("publisher").attr("position", "296; 548").attr("scale", "1");
    main.child("developer").attr("position", "408; 548").attr("scale", "1");
    effects(main);

    XmlNode& credits = skin.primary.child("credits");
    credits.child("background-image").attr("path", "gui/backgrounds/main_menu");
    credits.children.push_back(styled_button("ok", 325, 490, "main-menu-dialog", "dialog", "ok"));

    // The main menu plays its own playlist (music_playlist.cpp).
    XmlNode& common_main = skin.common.child("main").attr("playlist", "data/music/menu.txt");
    common_main.child("version").attr("position", "8; 580").attr("color", "200; 200; 210").child("font").attr(
        "id", "SmallFont");

    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/play", "Play"},
        {"menu/buttons/options", "Options"},
        {"menu/buttons/results", "Best results"},
        {"menu/buttons/logoff", "Change player"},
        {"menu/buttons/exit", "Exit"},
        {"menu/main/welcome", "Welcome, %name%!"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;

    skin.init.child("Image").attr("id", "menu/main/developer").attr("path", "logo/developer");
    skin.common_group.child("Font").attr("id", "MainMenuButtonFont").attr("path", "!sys:DejaVu Sans").attr(
        "size", "18").attr("bold", "1");
    skin.common_group.child("Font").attr("id", "MainMenuSmallFont").attr("path", "!sys:DejaVu Sans").attr(
        "size", "11").attr("bold", "1");
    skin.common_group.child("Font")
        .attr("id", "MainMenuWelcomeFont")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "22")
        .attr("bold", "1")
        .attr("italic", "1");
    // The version in the lower right corner (the secondary skin finds the
    // font by this id).
    skin.common_group.child("Font").attr("id", "menu/main/version/font").attr("path", "!sys:DejaVu Sans").attr(
        "size", "11");
}

}  // namespace demo
