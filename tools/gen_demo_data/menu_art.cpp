// The main menu's night garden: the background, the scenery pictures drawn
// over it (water, fog, lamp glow, owl eyes, spider and its thread, the tree
// and the bridge cart in the lower corners, the rising title stars), the
// brackets beside the lit menu button and the credits picture. The places
// the scenery is meant for are in kMenuLayout; sizes come from art_catalogue.h.
#include <cmath>
#include <string>
#include <vector>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"

namespace demo {

namespace {

using namespace style;
using Face = TextPainter::Face;

constexpr float kPi = 3.14159265f;

// Where the background expects its scenery (screen pixels).
struct MenuLayout {
    float horizon = 330;
    Pt moon{430, 78};
    // The background draws its water at these radii with a stone rim 8 px wider and 6 px taller;
    // water_strip keeps its streaks inside an ellipse 6 px narrower and 4 px lower.
    Pt pond{400, 492};  // centre of the pond; the water strip sits over it
    float pond_rx = 168, pond_ry = 44;
    // The water strip's top-left on screen; water_strip subtracts it to turn the screen positions
    // of the pond and moon into the strip's own pixels.
    Pt water_at{static_cast<float>(place("water").x), static_cast<float>(place("water").y)};
    // The lit glass of each lamp, where its glow is centred.
    Pt lamp[3] = {{static_cast<float>(place("lamps/lamp0").x), static_cast<float>(place("lamps/lamp0").y)},
                  {static_cast<float>(place("lamps/lamp1").x), static_cast<float>(place("lamps/lamp1").y)},
                  {static_cast<float>(place("lamps/lamp2").x), static_cast<float>(place("lamps/lamp2").y)}};
    // Screen y of each lamp post's foot; the background draws the post and its pool of light from
    // here, while the glow scenery is centred on lamp[i].
    float lamp_ground[3] = {420, 440, 366};
    // The title's start x and baseline; its glow and the gold gradient are placed relative to the
    // baseline.
    float title_x = 125, title_baseline = 118;
};
// One shared constant instance, so the background and the water strip read the same positions.
constexpr MenuLayout kMenuLayout{};

// Sizes the canvas from the catalogue entry, so each picture comes out at the size listed for its
// file.
Canvas canvas_for(std::string_view file) {
    const ArtPicture& a = art(file);
    return Canvas(a.width, a.height);
}

// Cel k of a strip of `rows` cels stacked top to bottom.
void put_cel(Canvas& strip, const Canvas& cel, int k) { strip.draw(cel, 0, k * cel.height()); }

void main_menu_background(Output& out) {
    const MenuLayout& l = kMenuLayout;
    Canvas c = canvas_for("gui/backgrounds/main_menu.png");
    night_sky(c, l.horizon, 3);
    glow(c, l.moon.x, l.moon.y, 110, rgb(210, 210, 255, 80));
    // The radial fill is centred 8 px up and left of the disc's middle, so the upper left is
    // brightest and the disc darkens towards the lower right.
    c.circle(l.moon.x, l.moon.y, 30, radial({l.moon.x - 8, l.moon.y - 8}, 38, rgb(255, 252, 236), rgb(206, 198, 176)));
    // Two translucent craters, offset so they sit inside the 30 px disc.
    c.circle(l.moon.x + 9, l.moon.y + 6, 5, solid(rgb(190, 182, 160, 120)));
    c.circle(l.moon.x - 10, l.moon.y + 10, 3, solid(rgb(190, 182, 160, 100)));
    hills(c, 318, 26, 240, 41, kHillFar, mix(kHillFar, kHillNear, 0.6f));
    // Distant trees along the hills.
    for (int i = 0; i < 18; ++i) {
        // Trees 46 px apart from x = 20, each nudged sideways by noise taken at the tree's index,
        // so the row is irregular.
        const float x = 20.0f + static_cast<float>(i) * 46.0f + 17.0f * noise(static_cast<float>(i), 1, 7);
        const float h = 26 + 30 * noise(static_cast<float>(i), 2, 7);
        const float base = 336 + 10 * noise(static_cast<float>(i), 3, 7);
        // The ellipse is centred 0.6 h above base with a vertical radius of 0.6 h, so its bottom
        // touches base: h = 40 and base = 340 give centre 316, spanning 292 to 340.
        c.ellipse(x, base - h * 0.6f, h * 0.35f, h * 0.6f, solid(rgb(30, 28, 62)));
    }
    // The near hills are drawn after the tree row, so they sit over it.
    hills(c, 372, 12, 200, 43, kHillNear, kGround);
    // Garden ground with a soft moonlit texture.
    c.shade([&](float x, float y) {
        // Above y 380 the shade is fully transparent, leaving the sky and hills as they are.
        if (y < 380) return rgb(0, 0, 0, 0);
        const float n = fractal_noise(x / 30, y / 12, 5);
        // Alpha is 60 times the noise value, so the ground darkens unevenly; dividing x by 30 and
        // y by 12 stretches the blotches sideways.
        return rgb(10, 30, 40, static_cast<int>(60 * n));
    });
    // A winding gravel path from the front to the pond.
    c.polygon({{330, 600}, {470, 600}, {450, 560}, {420, 540}, {385, 540}, {360, 560}},
              linear({0, 540}, rgb(70, 60, 96), {0, 600}, rgb(96, 84, 120)));
    // Hedges at the sides of the garden.
    for (int i = 0; i < 9; ++i) {
        const float x = 60.0f + static_cast<float>(i) * 80.0f;
        // Keeps the middle open for the pond and path: of x = 60, 140, …, 700 only 60, 140, 220,
        // 620 and 700 get a hedge.
        if (x > 250 && x < 560) continue;
        c.ellipse(x, 404, 46, 24, linear({0, 380}, rgb(30, 48, 70), {0, 428}, rgb(12, 22, 34)));
    }
    // The pond: dark water with the moon's reflection and a stone rim.
    c.ellipse(l.pond.x, l.pond.y, l.pond_rx + 8, l.pond_ry + 6, linear({0, 440}, rgb(60, 56, 84), {0, 540}, rgb(30, 28, 44)));
    // The water inside the rim, which was drawn first 8 px wider and 6 px taller, so a band of
    // stone shows round it.
    c.ellipse(l.pond.x, l.pond.y, l.pond_rx, l.pond_ry, linear({0, 448}, rgb(30, 36, 80), {0, 536}, rgb(10, 14, 36)));
    // The moon's reflection sits at the moon's own x, 8 px above the pond centre, and fades to
    // transparent at its 26 px edge.
    c.ellipse(l.moon.x, l.pond.y - 8, 26, 10, radial({l.moon.x, l.pond.y - 8}, 26, rgb(230, 230, 255, 110), rgb(200, 200, 255, 0)));
    // Lamp posts (their glow is the lamp scenery), the small one far away.
    const float heights[3] = {150, 140, 60};
    // Each lamp gets its post and a pool of light heights[i] × 0.5 wide and × 0.1 tall; the 150 px
    // post gives 75 by 15 px.
    for (int i = 0; i < 3; ++i) {
        // The third lamp is drawn by hand, with a 2.4 px pole, a lit box centred at top + 7 and a
        // roof, instead of through lamp_post.
        if (i == 2) {
            // top lies heights[i] above the ground; for this lamp, 366 − 60 puts it at 306.
            const float x = l.lamp[i].x, g = l.lamp_ground[i], top = g - heights[i];
            c.rect(x - 1.2f, top + 10, x + 1.2f, g, solid(rgb(18, 16, 30)));
            c.rect(x - 4, top + 3, x + 4, top + 11, radial({x, top + 7}, 5, rgb(255, 250, 220), rgb(230, 150, 60)));
            c.polygon({{x - 6, top + 3}, {x, top - 2}, {x + 6, top + 3}}, solid(rgb(18, 16, 30)));
        } else {
            lamp_post(c, l.lamp[i].x, l.lamp_ground[i], heights[i]);
        }
        // Lamp light on the ground.
        c.ellipse(l.lamp[i].x, l.lamp_ground[i], heights[i] * 0.5f, heights[i] * 0.1f,
                  radial({l.lamp[i].x, l.lamp_ground[i]}, heights[i] * 0.5f, rgb(255, 190, 110, 70), rgb(255, 190, 110, 0)));
    }
    // The title; the rising stars come from its middle.
    const TextPainter title(Face::serif_bold, 50);
    // The glow is centred 22 px above the baseline, about the middle of the 50 px lettering.
    glow(c, l.title_x, l.title_baseline - 22, 120, rgb(120, 90, 200, 70));
    // The gold gradient runs from 48 px above to 4 px below the baseline, covering the glyphs'
    // height; the shadow is opaque black.
    title.draw_shadowed(c, l.title_x, l.title_baseline, "Varnok", gold(l.title_baseline - 48, l.title_baseline + 4),
                        rgb(0, 0, 0, 255));
    out.png(c, "gui/backgrounds/main_menu.png");
}

void water_strip(Output& out) {
    const ArtPicture& a = art("gui/effects/mainmenu/water.png");
    // The strip stacks a.rows cels from top to bottom, so each is a.height / a.rows pixels tall;
    // integer division leaves any remainder rows at the bottom empty.
    const int ch = a.height / a.rows;
    const float w = static_cast<float>(a.width), h = static_cast<float>(ch);
    const MenuLayout& l = kMenuLayout;
    // Moves the pond centre from screen pixels into the strip's coordinates by subtracting where
    // the strip is placed; moon_x is moved the same way.
    const float cx = l.pond.x - l.water_at.x, cy = l.pond.y - l.water_at.y;
    const float moon_x = l.moon.x - l.water_at.x;
    Canvas strip(a.width, a.height);
    for (int k = 0; k < a.rows; ++k) {
        // phase steps from 0 to one step short of 2π, so every sine using it, or its double,
        // returns to its start after the last cel and the strip loops without a jump.
        const float phase = 2 * kPi * static_cast<float>(k) / static_cast<float>(a.rows);
        Canvas cel(a.width, ch);
        auto in_pond = [&](float x, float y) {
            // Normalised squared distance over an ellipse 6 px narrower and 4 px lower than the
            // pond: 0 at the centre, 1 on that ellipse.
            const float u = (x - cx) / (l.pond_rx - 6), v = (y - cy) / (l.pond_ry - 4);
            return u * u + v * v;
        };
        // Ripple streaks drifting side to side.
        for (int i = 0; i < 22; ++i) {
            const float fi = static_cast<float>(i);
            // y stays between 8 and h − 8, and x before the sway between 20 and w − 20, scattered
            // by the multipliers 37 and 71; the sine then sways x by up to 8 px.
            const float y = 8 + std::fmod(fi * 37.0f, h - 16);
            const float x = 20 + std::fmod(fi * 71.0f, w - 40) + 8 * std::sin(phase + fi);
            const float len = 10 + 14 * noise(fi, 0, 11);
            const float d = in_pond(x, y);
            // Streaks centred beyond 0.85 of the inner ellipse are dropped, so none reach the rim.
            if (d > 0.85f) continue;
            // At the centre, alpha pulses between 9 and 90 twice per loop and shrinks with (1 −
            // d): at d = 0.5 the peak is 45.
            const int al = static_cast<int>(90 * (0.55f + 0.45f * std::sin(phase * 2 + fi * 1.7f)) * (1 - d));
            cel.line(x - len / 2, y, x + len / 2, y, 1.4f, solid(rgb(170, 180, 240, al)));
        }
        // The moon's reflection breaking into shimmering dashes.
        for (int j = 0; j < 7; ++j) {
            const float fj = static_cast<float>(j);
            // Seven dashes 6 px apart, from 20 px above to 16 px below the pond centre.
            const float y = cy - 20 + fj * 6;
            // The half-length is 16 for the middle dash and 7 for the outer ones, then scaled
            // between 0.5 and 1 by the sine, so the reflection tapers and shimmers.
            const float half = (16 - std::abs(fj - 3) * 3) * (0.75f + 0.25f * std::sin(phase + fj * 2));
            // Each dash sways up to 3 px about the moon's x with its own phase offset.
            const float x = moon_x + 3 * std::sin(phase + fj * 1.3f);
            cel.line(x - half, y, x + half, y, 2.0f, solid(rgb(240, 240, 255, 150)));
        }
        // Cel k lands at y = k × ch in the strip.
        put_cel(strip, cel, k);
    }
    out.png(strip, std::string(a.file));
}

void fog_strip(Output& out) {
    const ArtPicture& a = art("gui/effects/mainmenu/fog.png");
    const int ch = a.height / a.rows;
    const float w = static_cast<float>(a.width), h = static_cast<float>(ch);
    Canvas strip(a.width, a.height);
    for (int k = 0; k < a.rows; ++k) {
        const float phase = 2 * kPi * static_cast<float>(k) / static_cast<float>(a.rows);
        Canvas cel(a.width, ch);
        // The whole mist field slides up to 10 px left, then right, and back once per loop.
        const float drift = 10 * std::sin(phase);
        cel.shade([&](float x, float y) {
            // Three fixed banks of mist blended in turn: a smooth loop.
            float d = 0;
            for (int j = 0; j < 3; ++j) {
                // Three cosine weights 120° apart always sum to 1.5, so the division below makes d
                // a weighted average of the banks; at phase 0 the weights are 1, 0.25 and 0.25.
                const float wgt = 0.5f + 0.5f * std::cos(phase - 2 * kPi * static_cast<float>(j) / 3);
                d += wgt * fractal_noise((x + drift) / 90, y / 40, 100 + j);
            }
            d /= 1.5f;
            // Fades to nothing at the left and right edges over 120 px: at x = 60 the factor is
            // 0.5.
            const float edge_x = std::min({1.0f, x / 120, (w - x) / 120});
            const float vy = (y - h * 0.55f) / (h * 0.45f);
            // The vertical fade peaks at 55% of the cel height and falls as a parabola to 0 at 10%
            // of the height and at the bottom; above that it is clamped to 0.
            const float edge_y = std::max(0.0f, 1 - vy * vy);
            // Only noise above 0.3 counts: d = 0.6 in the middle gives 0.54 and alpha 64, and
            // alpha never passes 120.
            const float density = std::max(0.0f, d - 0.3f) * 1.8f * edge_x * edge_y;
            return rgb(150, 150, 200, static_cast<int>(std::min(1.0f, density) * 120));
        });
        put_cel(strip, cel, k);
    }
    out.png(strip, std::string(a.file));
}

void lamp_strip(Output& out) {
    const ArtPicture& a = art("gui/effects/mainmenu/lamp_lighting.png");
    const int ch = a.height / a.rows;
    const float s = static_cast<float>(ch);
    Canvas strip(a.width, a.height);
    for (int k = 0; k < a.rows; ++k) {
        const float phase = 2 * kPi * static_cast<float>(k) / static_cast<float>(a.rows);
        // flicker stays between 0.7 and 1.0 and repeats once per loop.
        const float flicker = 0.85f + 0.1f * std::sin(phase) + 0.05f * std::sin(phase * 3 + 1);
        Canvas cel(a.width, ch);
        // The outer glow's radius, s/2 × flicker, and its alpha, 140 to 200, both follow the
        // flicker.
        glow(cel, s / 2, s / 2, s / 2 * flicker, rgb(255, 180, 90, static_cast<int>(200 * flicker)));
        // A core of fixed radius and alpha drawn over it, so the centre of the flame never dims.
        glow(cel, s / 2, s / 2, s / 5, rgb(255, 240, 200, 220));
        put_cel(strip, cel, k);
    }
    out.png(strip, std::string(a.file));
}

void owl_strip(Output& out) {
    const ArtPicture& a = art("gui/effects/mainmenu/owl_eyes.png");
    const int ch = a.height / a.rows;
    // Brightness per cel: dark, lighting up, a blink, lit, fading out.
    const float lit[kOwlRows] = {0.0f, 0.35f, 0.8f, 1.0f, 0.15f, 1.0f, 0.6f, 0.15f};
    // Only cel 4, at brightness 0.15, draws the eyes shut, as lines.
    const bool shut[kOwlRows] = {false, false, false, false, true, false, false, false};
    Canvas strip(a.width, a.height);
    for (int k = 0; k < a.rows; ++k) {
        Canvas cel(a.width, ch);
        const float b = lit[k];
        // Two eyes 22 px apart on the cel's middle row.
        for (float ex : {13.0f, 35.0f}) {
            const float ey = static_cast<float>(ch) / 2;
            // Brightness 0 draws nothing, so cel 0 stays transparent.
            if (b <= 0) continue;
            glow(cel, ex, ey, 10, rgb(255, 220, 80, static_cast<int>(150 * b)));
            if (shut[k]) {
                cel.line(ex - 5, ey, ex + 5, ey, 1.5f, solid(rgb(255, 210, 90, 200)));
            } else {
                // The alpha of the iris and pupil scales with brightness, so the eyes fade in and
                // out with their glow.
                cel.ellipse(ex, ey, 5.5f, 5, radial({ex - 1, ey - 1}, 6, rgb(255, 250, 170, static_cast<int>(255 * b)),
                                                   rgb(230, 150, 30, static_cast<int>(255 * b))));
                cel.ellipse(ex, ey, 1.6f, 3.4f, solid(rgb(10, 6, 4, static_cast<int>(255 * b))));
            }
        }
        put_cel(strip, cel, k);
    }
    out.png(strip, std::string(a.file));
}

void title_star_strip(Output& out) {
    const ArtPicture& a = art("gui/effects/mainmenu/title_star.png");
    const int ch = a.height / a.rows;
    const float c0 = static_cast<float>(ch) / 2;
    Canvas strip(a.width, a.height);
    for (int k = 0; k < a.rows; ++k) {
        // t is the middle of each cel's time slot, so size never reaches 0: with 8 rows the first
        // cel has t = 0.0625 and a size of about 0.2.
        const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(a.rows);
        const float size = std::sin(t * kPi);  // grows, then fades away
        // Faint: dozens of them rise at once and add up over the title.
        const float r = 1.5f + 6 * size;
        Canvas cel(a.width, ch);
        glow(cel, c0, c0, r + 2, rgb(255, 220, 150, static_cast<int>(28 * size)));
        const Paint spark = solid(rgb(255, 250, 225, static_cast<int>(120 * size)));
        // The star turns a quarter turn over its life.
        const float spin = t * kPi / 2;
        for (int i = 0; i < 2; ++i) {
            const float ang = spin + static_cast<float>(i) * kPi / 2;
            const float dx = std::cos(ang) * r, dy = std::sin(ang) * r;
            // A thin diamond with tips r from the centre along the angle and waists 0.18 r to
            // either side; two at right angles make a four-pointed star.
            cel.polygon({{c0 - dx, c0 - dy}, {c0 - dy * 0.18f, c0 + dx * 0.18f}, {c0 + dx, c0 + dy}, {c0 + dy * 0.18f, c0 - dx * 0.18f}},
                        spark);
        }
        put_cel(strip, cel, k);
    }
    out.png(strip, std::string(a.file));
}

// legs: 0 spread (resting), 1 reaching up (climbing), 2 hanging down.
void spider_picture(Output& out, const char* file, int legs) {
    Canvas c = canvas_for(file);
    const Paint dark = solid(rgb(16, 12, 24));
    // The thread runs from the top edge to y 10, just above the head at 11.5.
    c.line(14, 0, 14, 10, 1, solid(rgb(210, 214, 240, 200)));
    // side −1 draws the left four legs and +1 the mirrored right four.
    for (int side = -1; side <= 1; side += 2) {
        for (int i = 0; i < 4; ++i) {
            const float fi = static_cast<float>(i);
            const float sx = 14 + static_cast<float>(side) * 3, sy = 13 + fi * 2.2f;
            // In the resting pose the right front leg (i = 0) runs from hip (17, 13) to knee (22,
            // 8) to foot (26, 15).
            float kx = 14 + static_cast<float>(side) * (8 + fi * 0.5f), ky = sy - 5 + fi * 2.5f;
            float ex = 14 + static_cast<float>(side) * (12 + fi * 0.3f), ey = sy + 2 + fi * 2.5f;
            // Climbing raises the knees by 5, 4, 3 and 2 px and the feet by 9, 7, 5 and 3 px from
            // front to back; any legs value other than 1 or 2 keeps the resting pose.
            if (legs == 1) {
                ky -= 5 - fi;
                ey -= 9 - fi * 2;
            } else if (legs == 2) {
                kx = 14 + static_cast<float>(side) * (6 + fi);
                ky = sy + 3;
                ex = 14 + static_cast<float>(side) * (7 + fi * 1.2f);
                ey = sy + 10;
            }
            c.line(sx, sy, kx, ky, 1.3f, dark);
            // Feet are held at y 27 or above.
            c.line(kx, ky, ex, std::min(ey, 27.0f), 1.1f, dark);
        }
    }
    // The body and head are drawn after the legs, so they cover the hips.
    c.ellipse(14, 19, 5.5f, 6.5f, radial({12, 17}, 7, rgb(90, 70, 110), rgb(20, 14, 30)));
    c.circle(14, 11.5f, 3.4f, solid(rgb(30, 22, 40)));
    c.circle(12.8f, 11, 0.9f, solid(rgb(255, 80, 60)));
    c.circle(15.2f, 11, 0.9f, solid(rgb(255, 80, 60)));
    c.line(12, 19, 16, 19, 1, solid(rgb(200, 140, 60, 180)));
    out.png(c, file);
}

void spider_pictures(Output& out) {
    spider_picture(out, "gui/effects/mainmenu/spider_normal.png", 0);
    spider_picture(out, "gui/effects/mainmenu/spider_up.png", 1);
    spider_picture(out, "gui/effects/mainmenu/spider_down.png", 2);
    Canvas web = canvas_for("gui/effects/mainmenu/spider_web.png");
    const float h = static_cast<float>(web.height());
    // The thread runs the full height along x 2 and brightens from top to bottom.
    web.line(2, 0, 2, h, 1.1f, linear({0, 0}, rgb(200, 206, 240, 130), {0, h}, rgb(230, 234, 255, 220)));
    // Dew beads every 37 px from y 20: 20, 57, 94 and so on.
    for (float y = 20; y < h; y += 37) web.circle(2, y, 1.3f, solid(rgb(255, 255, 255, 160)));
    out.png(web, "gui/effects/mainmenu/spider_web.png");
}

// A leafy cluster: overlapping dark blobs with a moonlit upper edge.
void foliage(Canvas& c, float cx, float cy, float r, int seed) {
    for (int i = 0; i < 9; ++i) {
        const float fi = static_cast<float>(i);
        // Noise minus 0.5 is scaled by 1.6 r sideways and 0.9 r up and down, so a cluster is wider
        // than tall; seed gives each cluster its own layout.
        const float x = cx + (noise(fi, 0, seed) - 0.5f) * r * 1.6f;
        const float y = cy + (noise(fi, 1, seed) - 0.5f) * r * 0.9f;
        const float rr = r * (0.35f + 0.3f * noise(fi, 2, seed));
        // Each blob is drawn 1.5 px higher in a light colour and then covered in dark, leaving a
        // thin light crescent on top.
        c.circle(x, y - 1.5f, rr, solid(rgb(70, 80, 130)));
        c.circle(x, y, rr, radial({x - rr * 0.3f, y - rr * 0.4f}, rr * 1.3f, rgb(34, 46, 74), rgb(12, 18, 32)));
    }
}

void tree_picture(Output& out) {
    Canvas c = canvas_for("gui/effects/mainmenu/tree.png");
    const Paint bark = linear({150, 0}, rgb(40, 32, 56), {240, 0}, rgb(16, 12, 26));
    // Trunk rising from the lower right, roots at the bottom.
    c.polygon({{140, 440}, {150, 400}, {168, 300}, {170, 200}, {186, 110}, {212, 60}, {232, 70}, {222, 130},
               {226, 240}, {236, 360}, {260, 420}, {260, 440}},
              bark);
    c.polygon({{110, 440}, {150, 410}, {170, 440}}, bark);
    // The long branch reaching left over the garden (the spider hangs from it).
    c.polygon({{180, 120}, {120, 60}, {60, 34}, {8, 30}, {6, 36}, {58, 44}, {112, 74}, {176, 146}}, bark);
    c.polygon({{96, 52}, {80, 16}, {86, 14}, {106, 50}}, bark);
    c.polygon({{214, 90}, {250, 40}, {256, 44}, {224, 104}}, bark);
    // Moonlight along the left edge of the trunk.
    c.line(168, 300, 170, 200, 2, solid(rgb(120, 110, 170, 120)));
    c.line(170, 200, 186, 112, 2, solid(rgb(120, 110, 170, 120)));
    // The owl's hollow.
    c.ellipse(160 + 20, 150, 22, 16, solid(rgb(26, 20, 36)));
    c.ellipse(160 + 20, 152, 18, 12, solid(rgb(4, 2, 8)));
    // Three clusters along the crown; the seeds 21 to 23 make them differ.
    foliage(c, 58, 60, 38, 21);
    foliage(c, 150, 62, 46, 22);
    foliage(c, 226, 58, 38, 23);
    // Grass tufts at the roots.
    for (int i = 0; i < 14; ++i) {
        // Tufts every 12 px from x 100 to 256, each a stroke from the ground at 440, leaning and
        // rising by noise.
        const float x = 100 + static_cast<float>(i) * 12;
        c.line(x, 440, x - 4 + 8 * noise(static_cast<float>(i), 0, 5), 420 - 10 * noise(static_cast<float>(i), 1, 5), 2,
               solid(rgb(20, 40, 48)));
    }
    out.png(c, "gui/effects/mainmenu/tree.png");
}

void bridge_car_picture(Output& out) {
    Canvas c = canvas_for("gui/effects/mainmenu/bridge_car.png");
    const Rgba wood = rgb(70, 50, 60), wood_dark = rgb(34, 24, 36);
    // The stream under the bridge and its banks.
    c.polygon({{0, 170}, {300, 160}, {300, 200}, {0, 200}}, solid(rgb(14, 20, 30)));
    c.ellipse(150, 180, 90, 12, linear({0, 170}, rgb(40, 50, 100), {0, 192}, rgb(14, 18, 40)));
    // An arched footbridge with rails.
    std::vector<Pt> deck;
    // 31 deck points 9 px apart from x 20 to 290; y follows half a sine, 150 at the ends and 110
    // at i = 15.
    for (int i = 0; i <= 30; ++i) {
        const float x = 20 + static_cast<float>(i) * 9;
        deck.push_back({x, 150 - 40 * std::sin(static_cast<float>(i) / 30 * kPi)});
    }
    std::vector<Pt> poly = deck;
    // Appends the same points 12 px lower in reverse order, closing the deck into a band 12 px
    // thick.
    for (int i = 30; i >= 0; --i) poly.push_back({deck[size_t(i)].x, deck[size_t(i)].y + 12});
    c.polygon(poly, linear({0, 110}, wood, {0, 162}, wood_dark));
    // Seven posts 26 px tall, at every fifth point; the rail below joins points 24 px above the
    // deck.
    for (size_t i = 0; i < deck.size(); i += 5) c.line(deck[i].x, deck[i].y, deck[i].x, deck[i].y - 26, 3, solid(wood_dark));
    for (size_t i = 1; i < deck.size(); ++i)
        c.line(deck[i - 1].x, deck[i - 1].y - 24, deck[i].x, deck[i].y - 24, 2.5f, solid(wood));
    // A little hand cart on the bridge with a lantern hung at its pole.
    const float cx = 130, cy = deck[12].y;
    c.round_rect(cx - 34, cy - 30, cx + 30, cy - 6, 3, linear({0, cy - 30}, rgb(110, 70, 60), {0, cy - 6}, rgb(50, 30, 36)));
    c.line(cx - 34, cy - 20, cx + 30, cy - 20, 1, solid(rgb(30, 20, 24)));
    c.line(cx + 30, cy - 14, cx + 58, cy - 22, 3, solid(wood_dark));
    // The wheels are rings of radius 9 centred 6 px above the deck.
    c.ring(cx - 18, cy - 6, 9, 6, solid(rgb(30, 20, 24)));
    c.ring(cx + 14, cy - 6, 9, 6, solid(rgb(30, 20, 24)));
    // The lantern pole rises 32 px from the cart's back corner, then an arm runs 12 px right, and
    // the lantern hangs under its end.
    c.line(cx - 30, cy - 30, cx - 30, cy - 62, 2, solid(wood_dark));
    c.line(cx - 30, cy - 62, cx - 18, cy - 62, 2, solid(wood_dark));
    glow(c, cx - 18, cy - 50, 24, rgb(255, 190, 100, 150));
    c.rect(cx - 22, cy - 56, cx - 14, cy - 46, radial({cx - 18, cy - 51}, 6, rgb(255, 250, 220), rgb(240, 150, 60)));
    // Sacks and a chest on the cart: things to look for.
    c.ellipse(cx - 14, cy - 34, 11, 8, solid(rgb(140, 120, 90)));
    c.round_rect(cx + 2, cy - 44, cx + 24, cy - 30, 2, linear({0, cy - 44}, rgb(150, 100, 50), {0, cy - 30}, rgb(80, 50, 30)));
    c.line(cx + 2, cy - 38, cx + 24, cy - 38, 1, solid(kGold));
    // Reeds at the front.
    for (int i = 0; i < 16; ++i) {
        // Reeds 6 px apart, with i > 8 shifted 180 px: x 4 to 52 on the left and 238 to 274 on the
        // right, leaving the middle of the bridge open.
        const float x = 4 + static_cast<float>(i) * 6 + (i > 8 ? 180 : 0);
        c.line(x, 200, x + 6 * (noise(static_cast<float>(i), 0, 9) - 0.5f), 150 + 20 * noise(static_cast<float>(i), 1, 9), 2,
               solid(rgb(18, 34, 40)));
    }
    out.png(c, "gui/effects/mainmenu/bridge_car.png");
}

void brackets(Output& out) {
    Canvas left = canvas_for("gui/buttons/main-menu-bracket-left.png");
    const float h = static_cast<float>(left.height());
    // A curling gold flourish opening to the right, with a glowing bead.
    std::vector<Pt> curve;
    for (int i = 0; i <= 24; ++i) {
        const float t = static_cast<float>(i) / 24;
        // x = 26 − 16 sin(tπ) is 26 at both ends and 10 in the middle, so the curve bows left and
        // opens right; y runs from 4 to h − 4.
        curve.push_back({26 - 16 * std::sin(t * kPi), 4 + t * (h - 8)});
    }
    for (size_t i = 1; i < curve.size(); ++i)
        left.line(curve[i - 1].x, curve[i - 1].y, curve[i].x, curve[i].y, 3.2f, gold(0, h));
    // Beads at both ends of the curve, each with its gold gradient set over its own 12 px.
    left.ring(27, 7, 4, 2, gold(0, 12));
    left.ring(27, h - 7, 4, 2, gold(h - 12, h));
    // The glowing bead sits at the curve's leftmost point, (10, h/2).
    glow(left, 10, h / 2, 12, rgb(255, 210, 130, 170));
    left.polygon({{10, h / 2 - 6}, {16, h / 2}, {10, h / 2 + 6}, {4, h / 2}}, gold(h / 2 - 6, h / 2 + 6));
    out.png(left, "gui/buttons/main-menu-bracket-left.png");
    Canvas right(left.width(), left.height());
    // Builds the right bracket by copying one-pixel columns in reverse, column x to width − 1 − x,
    // which mirrors the left one.
    for (int x = 0; x < left.width(); ++x) right.draw(left.crop(x, 0, 1, left.height()), left.width() - 1 - x, 0);
    out.png(right, "gui/buttons/main-menu-bracket-right.png");
}

// The credits: a framed, slightly see-through panel over the scenery,
// transparent around it so the garden stays visible.
void credits_picture(Output& out) {
    Canvas c = canvas_for("gui/backgrounds/credits-background.png");
    // The panel spans x 170 to 630, centred on x 400, where all the text is centred.
    panel(c, 170, 40, 630, 476, 22, 0.92f);
    const TextPainter title(Face::serif_bold, 40);
    title.draw_shadowed(c, 400, 100, "Varnok", gold(70, 102), rgb(0, 0, 0, 255));
    const TextPainter sub(Face::serif_italic, 18);
    sub.draw_centred(c, 400, 128, "a hidden-object adventure", solid(rgb(210, 196, 236)));
    const TextPainter head(Face::sans_bold, 16);
    const TextPainter body(Face::sans, 16);
    const char* const lines[][2] = {{"Game design and programming", "The Varnok team"},
                                    {"Pictures", "Painted in code by the demo data generator"},
                                    {"Music and sounds", "Composed from generated tones"},
                                    {"Typeface", "DejaVu"},
                                    {"Testing", "Everyone who played the night garden"}};
    float y = 180;
    // Each pair takes 56 px: headings at 180, 236, 292, 348 and 404, names 22 px below, the last
    // at 426, above the closing line at 456.
    for (const auto& l : lines) {
        head.draw_centred(c, 400, y, l[0], solid(kGold));
        body.draw_centred(c, 400, y + 22, l[1], solid(kInk));
        y += 56;
    }
    sub.draw_centred(c, 400, 456, "Thank you for playing!", solid(rgb(255, 226, 170)));
    out.png(c, "gui/backgrounds/credits-background.png");
}

}  // namespace

// Writes every menu picture through out; each step builds its own canvas, and none uses another's
// picture.
void write_menu_art(Output& out) {
    main_menu_background(out);
    water_strip(out);
    fog_strip(out);
    lamp_strip(out);
    owl_strip(out);
    title_star_strip(out);
    spider_pictures(out);
    tree_picture(out);
    bridge_car_picture(out);
    brackets(out);
    credits_picture(out);
}

}  // namespace demo
