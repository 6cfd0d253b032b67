// The pictures and skin nodes of the playfield's visitors and effects: the
// big foul ghost with its life bar, the hint fairy and her glow, and the
// four star strips of the take, open and tip effects (image resources of
// the language's Common group).
#include <cmath>

#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

// A sheet ghost: round head, wavy hem, two dark eyes; pale and partly
// transparent, the outside fully transparent.
Canvas ghost_picture(int size, float sway) {
    Canvas c(size, size);
    const float s = float(size);
    const float cx = s / 2 + sway * s * 0.04f;
    const Paint body = radial({cx, s * 0.35f}, s * 0.6f, rgb(250, 252, 255, 235), rgb(170, 190, 230, 200));
    c.circle(cx, s * 0.38f, s * 0.3f, body);
    c.rect(cx - s * 0.3f, s * 0.38f, cx + s * 0.3f, s * 0.78f, body);
    for (int i = 0; i < 4; ++i) {
        const float x = cx - s * 0.3f + s * 0.075f + float(i) * s * 0.15f;
        c.circle(x, s * 0.78f, s * 0.075f, body);
    }
    c.ellipse(cx - s * 0.1f, s * 0.36f, s * 0.05f, s * 0.08f, solid(rgb(30, 30, 60)));
    c.ellipse(cx + s * 0.1f, s * 0.36f, s * 0.05f, s * 0.08f, solid(rgb(30, 30, 60)));
    c.ellipse(cx, s * 0.55f, s * 0.06f, s * 0.04f, solid(rgb(60, 40, 80)));
    return c;
}

// A strip of cels side by side, each painted by `paint(canvas, x0, t)`.
template <class PaintCel>
Canvas strip(int cels, int w, int h, PaintCel paint) {
    Canvas c(cels * w, h);
    for (int i = 0; i < cels; ++i) paint(c, float(i * w), float(i) / float(cels > 1 ? cels - 1 : 1));
    return c;
}

// A four-pointed star that grows and fades over the cels.
void star_cel(Canvas& c, float x0, float t, float size, Rgba core, Rgba rim) {
    const float r = size * (0.15f + 0.35f * std::sin(t * 3.14159f));
    const float cx = x0 + size / 2, cy = size / 2;
    c.polygon({{cx, cy - r}, {cx + r * 0.25f, cy - r * 0.25f}, {cx + r, cy}, {cx + r * 0.25f, cy + r * 0.25f},
               {cx, cy + r}, {cx - r * 0.25f, cy + r * 0.25f}, {cx - r, cy}, {cx - r * 0.25f, cy - r * 0.25f}},
              radial({cx, cy}, r, core, rim));
}

void paint_pictures(Output& out) {
    out.png(ghost_picture(200, 0.0f), "gui/images/ghost_big.png");

    Canvas life(200, 14);
    life.round_rect(1, 1, 199, 13, 6, linear({0, 0}, rgb(255, 120, 120), {0, 14}, rgb(170, 20, 30)));
    out.png(life, "gui/images/ghost_life.png");
    Canvas frame(200, 14);
    frame.round_rect(0, 0, 200, 14, 7, solid(rgb(40, 30, 50, 220)));
    frame.round_rect(1.5f, 1.5f, 198.5f, 12.5f, 6, solid(rgb(15, 10, 20, 255)));
    out.png(frame, "gui/images/ghost_life_background.png");

    // The fairy: four frames in four rows, her wings beating.
    Canvas fairy(48, 4 * 48);
    for (int i = 0; i < 4; ++i) {
        const float y0 = float(i * 48), beat = 6.0f + 6.0f * std::sin(float(i) * 1.57f);
        fairy.ellipse(24 - 9, y0 + 18, 9, beat, solid(rgb(200, 240, 255, 170)));
        fairy.ellipse(24 + 9, y0 + 18, 9, beat, solid(rgb(200, 240, 255, 170)));
        fairy.ellipse(24, y0 + 26, 5, 11, linear({0, y0 + 15}, rgb(255, 180, 220), {0, y0 + 37}, rgb(200, 90, 170)));
        fairy.circle(24, y0 + 12, 5, solid(rgb(255, 225, 200)));
    }
    out.png(fairy, "gui/images/fairy_hint.png");
    Canvas light(96, 96);
    light.circle(48, 48, 47, radial({48, 48}, 47, rgb(255, 240, 160, 200), rgb(255, 200, 80, 0)));
    out.png(light, "gui/images/fairy_hint_light.png");

    const struct {
        const char* file;
        Rgba core, rim;
    } stars[] = {
        {"gui/effects/star_take.png", rgb(255, 255, 230), rgb(255, 210, 90, 0)},
        {"gui/effects/star_open_moving.png", rgb(255, 250, 255), rgb(200, 120, 255, 0)},
        {"gui/effects/star_open_inside.png", rgb(255, 255, 255), rgb(140, 200, 255, 0)},
        {"gui/effects/star_tip.png", rgb(255, 255, 210), rgb(120, 255, 160, 0)},
    };
    for (const auto& s : stars)
        out.png(strip(8, 16, 16, [&](Canvas& c, float x0, float t) { star_cel(c, x0, t, 16, s.core, s.rim); }),
                s.file);
}

}  // namespace

void add_play_effects_skin(SkinParts& skin) {
    paint_pictures(skin.out);

    // The fouls box and its small ghosts are the in-game panel's.
    XmlNode& fouls = skin.primary.child("game").child("interface").child("fouls");
    XmlNode& big = fouls.child("ghost_big");
    big.attr("speed_average", "80").attr("num_points", "5");
    big.child("wave")
        .attr("segment_height", "4")
        .attr("wave_speed", "3")
        .attr("wave_amplitude_max", "6")
        .attr("wave_stretching", "0.08");
    skin.primary.child("game")
        .child("fairy")
        .attr("speed_average", "90")
        .attr("num_points", "5")
        .attr("animation_time", "0.4")
        .attr("animation_num_rows", "4")
        .attr("speed_after_click", "400");

    skin.common_group.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    const struct {
        const char* id;
        const char* path;
    } strips[] = {
        {"effect_take_obj", "effects/star_take"},
        {"effect_open_obj__star_moving", "effects/star_open_moving"},
        {"effect_open_obj__star_inside", "effects/star_open_inside"},
        {"effect_tip_star", "effects/star_tip"},
    };
    for (const auto& s : strips) skin.common_group.child("Image").attr("id", s.id).attr("path", s.path).attr("cols", "8");
}

}  // namespace demo
