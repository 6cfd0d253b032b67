// The play view's pictures and data: the painted rooms behind the demo
// levels (each stands in its level as a plain back object), the frame of
// the hint tooltip, the per-level music lists and the play view's skin
// nodes, texts and resources.
#include <cmath>
#include <string>

#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

// Wooden floor boards from y0 to the bottom.
void floor_boards(Canvas& c, float y0) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.rect(0, y0, w, h, linear({0, y0}, rgb(112, 74, 44), {0, h}, rgb(70, 44, 26)));
    for (int i = 0; i < 14; ++i) {
        const float y = y0 + 6.0f + static_cast<float>(i * i) * 1.9f;
        if (y >= h) break;
        c.line(0, y, w, y, 1.2f, solid(rgb(52, 32, 18, 150)));
    }
    c.shade([&](float x, float y) {
        if (y < y0) return rgb(0, 0, 0, 0);
        const float n = fractal_noise(x / 90, y / 6, 17);
        return rgb(60, 36, 20, static_cast<int>(50 * n));
    });
}

// A night window with a moon, in a wooden frame.
void night_window(Canvas& c, float x0, float y0, float x1, float y1) {
    c.rect(x0 - 8, y0 - 8, x1 + 8, y1 + 8, solid(rgb(92, 60, 36)));
    c.rect(x0, y0, x1, y1, linear({0, y0}, rgb(16, 20, 54), {0, y1}, rgb(70, 56, 120)));
    const float mx = x0 + (x1 - x0) * 0.7f, my = y0 + (y1 - y0) * 0.3f;
    c.circle(mx, my, 14, radial({mx - 4, my - 4}, 18, rgb(255, 250, 230), rgb(200, 196, 170)));
    for (int i = 0; i < 12; ++i) {
        const float sx = x0 + (x1 - x0) * noise(static_cast<float>(i), 3, 9);
        const float sy = y0 + (y1 - y0) * 0.6f * noise(static_cast<float>(i), 5, 9);
        c.circle(sx, sy, 1.2f, solid(rgb(255, 255, 240, 200)));
    }
    const float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    c.rect(cx - 3, y0, cx + 3, y1, solid(rgb(92, 60, 36)));
    c.rect(x0, cy - 3, x1, cy + 3, solid(rgb(92, 60, 36)));
    c.rect(x0 - 14, y1 + 6, x1 + 14, y1 + 16, solid(rgb(120, 82, 50)));
}

// A framed landscape on the wall.
void wall_picture(Canvas& c, float x0, float y0, float x1, float y1) {
    c.rect(x0 - 6, y0 - 6, x1 + 6, y1 + 6, linear({0, y0}, rgb(214, 172, 96), {0, y1}, rgb(140, 98, 44)));
    c.rect(x0, y0, x1, y1, linear({0, y0}, rgb(140, 180, 210), {0, y1}, rgb(226, 210, 170)));
    c.polygon({{x0, y1}, {x0, y0 + (y1 - y0) * 0.6f}, {x0 + (x1 - x0) * 0.4f, y0 + (y1 - y0) * 0.35f},
               {x1, y0 + (y1 - y0) * 0.7f}, {x1, y1}},
              solid(rgb(80, 120, 84)));
}

// A room of the given size: papered wall with stripes, wainscot, floor.
Canvas room(int w, int h, Rgba wall_top, Rgba wall_bottom, bool big) {
    Canvas c(w, h);
    const float fw = static_cast<float>(w), fh = static_cast<float>(h);
    const float floor_y = fh * 0.74f, wainscot_y = fh * 0.56f;
    c.rect(0, 0, fw, floor_y, linear({0, 0}, wall_top, {0, floor_y}, wall_bottom));
    for (float x = 12; x < fw; x += 36) c.rect(x, 0, x + 10, wainscot_y, solid(rgb(255, 255, 255, 18)));
    c.rect(0, wainscot_y, fw, floor_y, linear({0, wainscot_y}, rgb(120, 80, 50), {0, floor_y}, rgb(86, 56, 34)));
    for (float x = 20; x < fw; x += 80)
        c.rect(x, wainscot_y + 10, x + 60, floor_y - 10, solid(rgb(0, 0, 0, 28)));
    c.rect(0, wainscot_y - 4, fw, wainscot_y + 2, solid(rgb(150, 104, 62)));
    floor_boards(c, floor_y);
    if (big) {
        night_window(c, fw * 0.58f, fh * 0.1f, fw * 0.8f, fh * 0.36f);
        wall_picture(c, fw * 0.16f, fh * 0.12f, fw * 0.34f, fh * 0.3f);
    } else {
        night_window(c, fw * 0.56f, fh * 0.08f, fw * 0.86f, fh * 0.3f);
    }
    // A soft vignette keeps the eye on the middle.
    c.shade([&](float x, float y) {
        const float dx = (x - fw / 2) / (fw / 2), dy = (y - fh / 2) / (fh / 2);
        const float d = std::sqrt(dx * dx + dy * dy);
        return rgb(0, 0, 0, static_cast<int>(std::fmin(1.0f, std::fmax(0.0f, d - 0.6f)) * 120));
    });
    return c.opaque();
}

// The hint tooltip's frame: a parchment box with a dark border; the
// tooltip cuts it into nine pieces at its 10-pixel border.
Canvas tooltip_frame() {
    Canvas c(64, 64);
    c.round_rect(0.5f, 0.5f, 63.5f, 63.5f, 9, solid(rgb(60, 40, 24)));
    c.round_rect(3, 3, 61, 61, 7, linear({0, 0}, rgb(252, 240, 208), {0, 64}, rgb(228, 208, 168)));
    return c;
}

}  // namespace

void write_play_art(Output& out) {
    out.png(room(800, 600, rgb(146, 120, 150), rgb(98, 78, 110), true), "gui/objects/room_study.png");
    out.png(room(395, 480, rgb(120, 136, 120), rgb(80, 96, 84), false), "gui/objects/room_attic.png");
    out.png(tooltip_frame(), "gui/tutor/tooltip.png");
    // Each level plays the music of its own list (data/music/<level>.txt).
    for (const std::string& level : demo_level_names())
        out.text("music/" + level.substr(level.find_last_of('/') + 1) + ".txt", "data/music/theme.ogg");
}

void add_play_skin(SkinParts& skin) {
    // The game screen: the scene covers it whole.
    skin.primary.child("game");
    // The hint beside the cursor over a light source the player cannot light.
    XmlNode& tooltip = skin.primary.child("tutor").child("tooltip");
    tooltip.child("border").attr("left", "10").attr("top", "10").attr("right", "10").attr("bottom", "10");
    tooltip.child("padding").attr("left", "12").attr("top", "10").attr("right", "12").attr("bottom", "10");
    tooltip.child("text").attr("color", "60; 40; 24");
    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    skin.common_group.child("Image").attr("id", "menu/tutor/tooltip").attr("path", "tutor/tooltip");
    skin.common_group.child("Font").attr("id", "menu/tutor/tooltip/font").attr("path", "!sys:DejaVu Sans").attr(
        "size", "14");
    skin.texts.at("menu/tutor/tooltip/text").text = "A hint";
    skin.texts.at("menu/tips/need_candle").text = "Put a candle in the candlestick first.";
    skin.texts.at("menu/tips/need_match").text = "You need matches to light the candle.";

    // What the task lists show: the objects by their title keys (and, in
    // the by-image levels, by their own names), pairs, groups, the door.
    const std::pair<const char*, const char*> things[] = {
        {"apple", "Apple"},   {"pear", "Pear"},         {"mushroom", "Mushroom"}, {"ball", "Ball"},
        {"star", "Star"},     {"clock", "Clock"},       {"coin", "Coin"},         {"bell", "Bell"},
        {"cup", "Cup"},       {"vase", "Vase"},         {"bottle", "Bottle"},     {"book", "Book"},
        {"hat", "Hat"},       {"key", "Key"},           {"matches", "Matches"},   {"candle", "Candle"},
        {"candlestick", "Candlestick"}, {"jack_box", "Jack-in-the-box"}};
    for (const auto& [name, text] : things) {
        skin.texts.at(std::string("menu/objs/objects/") + name).text = text;
        skin.texts.at(std::string("menu/objs/objects/") + name + "/pair").text = std::string("Two of: ") + text;
        skin.texts.at(std::string("menu/objs/") + name).text = text;
    }
    skin.texts.at("menu/groups/groups/round").text = "Round things";
    skin.texts.at("menu/groups/groups/containers").text = "Containers";
    skin.texts.at("menu/actions/open_door").text = "Open the door";
    // The counts follow these texts directly, and the text table's reader
    // drops blanks at the end of a text: a no-break space (windows-1251
    // 0xA0) keeps the count apart from the colon.
    skin.texts.at("menu/game/interface/tasks_list/pairs/left").text = "Pairs left:\xA0";
    skin.texts.at("menu/game/interface/tasks_list/differences/left").text = "Differences left:\xA0";
}

}  // namespace demo
