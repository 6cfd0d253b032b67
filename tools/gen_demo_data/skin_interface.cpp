// The in-game panel: a parchment band along the top of the screen with a
// tab hanging down in the middle for the task list (the rest of the band's
// picture is transparent, so clicks there reach the scene), a glass frame
// over the ghost lives, the tip button with its charge strip, the clock and
// the menu and map buttons; the frame of the differences mode, the small
// ghost of a life, the panel's fonts and the task list's texts.
#include <cmath>
#include <string>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/paint_text.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

constexpr int kPanelW = 800, kPanelH = 132;
constexpr int kBandH = 64;
constexpr int kTabX0 = 232, kTabX1 = 568, kTabY1 = 130;
constexpr int kFoulsX = 10, kFoulsY = 4, kFoulsW = 160, kFoulsH = 56;
constexpr int kTipX = 184, kTipY = 6, kTip = 52, kTipRows = 10;
constexpr int kGhostW = 28, kGhostH = 32, kGhostRows = 4;

// Inside the tab: a rectangle with its bottom corners rounded (radius r),
// shrunk by `inset`.
bool in_tab(float x, float y, float inset) {
    const float r = 14.0f - inset, x0 = kTabX0 + inset, x1 = kTabX1 - inset, y1 = kTabY1 - inset;
    if (x < x0 || x >= x1 || y >= y1) return false;
    if (y < y1 - r) return true;
    const float cx = x < x0 + r ? x0 + r : x >= x1 - r ? x1 - r : x;
    return std::hypot(x - cx, y - (y1 - r)) <= r;
}

const Rgba kParchTop = rgb(238, 220, 176), kParchBottom = rgb(206, 180, 130), kEdge = rgb(96, 62, 30);

// The band and the tab; transparent around them.
Canvas panel_background() {
    Canvas c(kPanelW, kPanelH);
    const Paint parchment = linear({0, 0}, kParchTop, {0, kTabY1}, kParchBottom);
    c.fill([](float x, float y) { return in_tab(x, y, 0.0f); }, parchment, kTabX0, 0, kTabX1, kTabY1);
    c.rect(0, 0, kPanelW, kBandH, parchment);
    // A faint grain on the parchment only: the rest stays fully transparent.
    c.fill([](float x, float y) {
        return y < kBandH || in_tab(x, y, 0.5f);
    },
           [](float x, float y) {
               const float n = fractal_noise(x / 40, y / 12, 31);
               return rgb(120, 80, 40, static_cast<int>(30 * n));
           },
           0, 0, kPanelW, kTabY1);
    // Edges: a dark line under the band and round the tab.
    c.rect(0, kBandH - 3, kTabX0 + 2, kBandH, solid(kEdge));
    c.rect(kTabX1 - 2, kBandH - 3, kPanelW, kBandH, solid(kEdge));
    c.fill([](float x, float y) { return y >= kBandH - 3 && in_tab(x, y, 0.0f) && !in_tab(x, y, 2.5f); },
           solid(kEdge), kTabX0, kBandH - 3, kTabX1, kTabY1);
    // Wells under the ghosts and the tip.
    c.round_rect(kFoulsX, kFoulsY, kFoulsX + kFoulsW, kFoulsY + kFoulsH, 8, solid(rgb(60, 52, 90)));
    c.circle(kTipX + kTip / 2.0f, kTipY + kTip / 2.0f, kTip / 2.0f + 2, solid(kEdge));
    // The tab's corners below the band are rounded off by round_rect; the
    // band itself runs straight into it.
    return c;
}

// Over the ghosts: a gold frame with a glint, open in the middle.
Canvas panel_overlay() {
    Canvas c(kPanelW, kPanelH);
    c.fill([](float x, float y) {
        const bool outer = x >= kFoulsX - 3 && x < kFoulsX + kFoulsW + 3 && y >= kFoulsY - 3 && y < kFoulsY + kFoulsH + 3;
        const bool inner = x >= kFoulsX && x < kFoulsX + kFoulsW && y >= kFoulsY && y < kFoulsY + kFoulsH;
        return outer && !inner;
    },
           linear({0, 0}, style::kGold, {0, 64}, style::kGoldDark), kFoulsX - 3, kFoulsY - 3, kFoulsX + kFoulsW + 3,
           kFoulsY + kFoulsH + 3);
    c.line(kFoulsX + 8, kFoulsY + 6, kFoulsX + 40, kFoulsY + 6, 2, solid(rgb(255, 255, 255, 70)));
    return c;
}

// The differences mode: a dark wooden frame round the two windows.
Canvas differences_frame() {
    Canvas c(800, 600);
    c.fill([](float x, float y) {
        const bool left = x >= 0 && x < 395 && y >= 60 && y < 540;
        const bool right = x >= 405 && x < 800 && y >= 60 && y < 540;
        return !left && !right;
    },
           linear({0, 0}, rgb(92, 60, 36), {0, 600}, rgb(60, 38, 22)), 0, 0, 800, 600);
    return c;
}

// The tip button's plate per state: a round stud with a question mark.
Canvas tip_plate(Rgba body) {
    Canvas c(kTip, kTip);
    const float r = kTip / 2.0f;
    c.circle(r, r, r - 0.5f, solid(style::kGoldDark));
    c.circle(r, r, r - 3, radial({r - 6, r - 7}, r, mix(body, rgb(255, 255, 255), 0.35f), body));
    return c;
}

// The charge strip: one cel per tenth, a gold ring filling clockwise.
Canvas tip_progress() {
    Canvas c(kTip, kTip * kTipRows);
    const float r = kTip / 2.0f;
    for (int i = 0; i < kTipRows; ++i) {
        const float y0 = static_cast<float>(i * kTip);
        const float share = static_cast<float>(i + 1) / kTipRows;
        c.circle(r, y0 + r, r - 0.5f, solid(rgb(70, 60, 90)));
        c.fill([=](float x, float y) {
            const float dx = x - r, dy = y - (y0 + r);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > r - 3 || d < r - 11) return false;
            float a = std::atan2(dx, -dy) / 6.2831853f;
            if (a < 0) a += 1.0f;
            return a <= share;
        },
               solid(style::kGold), 0, y0, kTip, y0 + kTip);
    }
    return c;
}

// A small ghost, bobbing over its cels.
Canvas ghost_strip() {
    Canvas c(kGhostW, kGhostH * kGhostRows);
    for (int i = 0; i < kGhostRows; ++i) {
        const float y0 = static_cast<float>(i * kGhostH) + 2 + 1.5f * std::sin(i * 1.5708f);
        const float cx = kGhostW / 2.0f;
        const Paint body = radial({cx - 3, y0 + 8}, 18, rgb(250, 250, 255, 240), rgb(190, 200, 230, 220));
        c.circle(cx, y0 + 11, 10, body);
        c.rect(cx - 10, y0 + 11, cx + 10, y0 + 24, body);
        for (int k = 0; k < 3; ++k) {
            const float fx = cx - 10 + k * 7 + ((i % 2) ? 2.0f : 0.0f);
            c.polygon({{fx, y0 + 24}, {fx + 7, y0 + 24}, {fx + 3.5f, y0 + 29}}, body);
        }
        c.circle(cx - 4, y0 + 10, 2, solid(rgb(30, 30, 60)));
        c.circle(cx + 4, y0 + 10, 2, solid(rgb(30, 30, 60)));
    }
    return c;
}

// The menu and map buttons' plates.
Canvas small_plate(Rgba body) {
    Canvas c(100, 28);
    c.round_rect(0.5f, 0.5f, 99.5f, 27.5f, 8, solid(kEdge));
    c.round_rect(2.5f, 2.5f, 97.5f, 25.5f, 6, linear({0, 0}, mix(body, rgb(255, 255, 255), 0.25f), {0, 28}, body));
    return c;
}

}  // namespace

void add_interface_skin(SkinParts& skin) {
    Output& out = skin.out;
    out.png(panel_background(), "gui/backgrounds/interface.png");
    out.png(panel_overlay(), "gui/backgrounds/interface1.png");
    out.png(differences_frame(), "gui/backgrounds/frame.png");
    out.png(tip_progress(), "gui/buttons/tip-progress.png");
    out.png(ghost_strip(), "gui/images/ghost.png");
    const struct {
        const char* state;
        Rgba tip, plate;
    } looks[] = {{"normal", rgb(70, 120, 170), rgb(120, 80, 46)},
                 {"active", rgb(96, 150, 200), rgb(150, 102, 60)},
                 {"selected", rgb(50, 96, 140), rgb(96, 62, 34)},
                 {"disabled", rgb(110, 110, 110), rgb(110, 104, 96)}};
    for (const auto& l : looks) {
        out.png(tip_plate(l.tip), std::string("gui/buttons/interface_tip_") + l.state + ".png");
        out.png(small_plate(l.plate), std::string("gui/buttons/interface_small_") + l.state + ".png");
    }

    XmlNode& ui = skin.primary.child("game").child("interface");
    ui.attr("position", "0; 0").attr("background", "data/gui/backgrounds/interface");
    const auto button = [&](const char* name, const std::string& position, const std::string& size,
                            const char* text_path) -> XmlNode& {
        XmlNode& b = ui.child(name);
        b.attr("position", position).attr("dimensions", size).attr("sound_path", "data/sounds/button_%state%");
        if (text_path) b.attr("text_path", text_path);
        b.child("font").attr("id", "menu/game/interface/font");
        b.child("normal").attr("color", "255; 240; 210");
        b.child("active").attr("color", "255; 255; 255");
        b.child("selected").attr("color", "255; 220; 110");
        b.child("disabled").attr("color", "170; 170; 170");
        return b;
    };
    // The menu and map buttons along the band's top, the clock below them
    // (its text centred on its x): a lesson about the clock, whose box hangs
    // below the clock, then covers neither button.
    button("menu", "582; 4", "100; 28", "game_menu");
    button("campaign", "690; 4", "100; 28", "game_campaign");
    button("tip", std::to_string(kTipX) + "; " + std::to_string(kTipY), "52; 52", "game_tip")
        .attr("animation_rows", std::to_string(kTipRows));
    ui.child("time").attr("position", "686; 34").attr("color", "92; 54; 24").child("font").attr(
        "id", "menu/game/interface/time/font");
    XmlNode& fouls = ui.child("fouls");
    fouls.attr("position", std::to_string(kFoulsX) + "; " + std::to_string(kFoulsY))
        .attr("dimensions", std::to_string(kFoulsW) + "; " + std::to_string(kFoulsH))
        .attr("p0", "10;4")
        .attr("p1", "170;4")
        .attr("p2", "170;60");
    fouls.child("ghost")
        .attr("speed_average", "25")
        .attr("scale_time", "0.5")
        .attr("wait_time_min", "0.5")
        .attr("wait_time_max", "2")
        .attr("time_animation", "0.8")
        .attr("num_rows", std::to_string(kGhostRows));
    XmlNode& list = ui.child("tasks_list");
    list.attr("position", "240; 6")
        .attr("dimensions", "320; 120")
        .attr("elements_interval", "2")
        .attr("image_height", "30")
        .attr("disappear_alpha_speed", "400")
        .attr("disappear_alpha_value", "10")
        .attr("title_color", "130; 60; 20")
        .attr("text_elements_color", "50; 30; 20");
    list.child("elements_font").attr("id", "menu/game/interface/tasks_list/elements_font");
    list.child("title_font").attr("id", "menu/game/interface/tasks_list/title_font");
    list.child("joining").attr("acceleration", "400").attr("speed_max", "300").attr("back_acceleration", "600");

    XmlNode& res = skin.common_group;
    res.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    for (const auto& l : looks) {
        res.child("Image")
            .attr("id", std::string("menu/game/interface/tip/") + l.state)
            .attr("path", std::string("buttons/interface_tip_") + l.state);
        for (const char* name : {"menu", "campaign"})
            res.child("Image")
                .attr("id", std::string("menu/game/interface/") + name + "/" + l.state)
                .attr("path", std::string("buttons/interface_small_") + l.state);
    }
    res.child("Font").attr("id", "menu/game/interface/font").attr("path", "!sys:DejaVu Sans").attr("size", "14").attr(
        "bold", "1");
    res.child("Font").attr("id", "menu/game/interface/time/font").attr("path", "!sys:DejaVu Sans").attr("size", "18").attr(
        "bold", "1");
    res.child("Font")
        .attr("id", "menu/game/interface/tasks_list/elements_font")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "15");
    res.child("Font")
        .attr("id", "menu/game/interface/tasks_list/title_font")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "15")
        .attr("bold", "1");

    const std::pair<const char*, const char*> texts[] = {
        {"menu/buttons/game_menu", "Menu"},
        {"menu/buttons/game_campaign", "Map"},
        {"menu/buttons/game_tip", "Tip"},
        {"menu/tasks_lists/titles", "Find these:"},
        {"menu/tasks_lists/images", "Find these:"},
        {"menu/tasks_lists/groups", "Find:"},
        {"menu/tasks_lists/pairs", "Find the pairs:"},
        {"menu/tasks_lists/differences", "Find the differences:"},
        {"menu/actions/actions/open_door", "Open the door"},
        {"menu/objs/objects/torch", "Torch"},
    };
    for (const auto& [key, text] : texts) skin.texts.at(key).text = text;
}

}  // namespace demo
