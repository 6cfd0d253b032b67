// The pictures of the campaign: the chapter maps with the places of their
// level buttons, the first plane of foliage over the map's foot, the
// brackets beside the lit back button, both pictures of every level button,
// the comics stories, the quest talkers' portraits, the scenario picture,
// the quest dialog's panel, arrows and answer plates, and the level
// buttons' sounds (copies of demo sounds). Places and sizes come from
// campaign_layout.h.
#include <cmath>
#include <string>

#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/campaign_layout.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"

namespace demo {

namespace {

using namespace style;
using namespace campaign_layout;
using Face = TextPainter::Face;

// Converts an int to float so layout constants and loop counters can be mixed with the float
// coordinates of the canvas calls without a cast at each use.
float f(int v) { return static_cast<float>(v); }

// A small person seen from afar: head, cloak, an optional lantern.
void figure(Canvas& c, float x, float ground, float height, Rgba body, bool lantern) {
    // The head's radius is 13% of the height. The body is a trapezoid from the ground up to 72% of
    // the height, 0.36 h wide at the foot and 0.18 h at the shoulders; for height 110 the
    // shoulders are 79.2 px above the ground.
    const float head = height * 0.13f;
    c.polygon({{x - height * 0.18f, ground}, {x - height * 0.09f, ground - height * 0.72f}, {x + height * 0.09f, ground - height * 0.72f},
               {x + height * 0.18f, ground}},
              solid(body));
    // The head's centre sits 0.8 head radii above the shoulder line, so the disc overlaps the top
    // of the body.
    c.circle(x, ground - height * 0.72f - head * 0.8f, head, solid(body));
    if (lantern) {
        // The lantern hangs 0.24 h to the right at 42% of the height. The arm runs from the body
        // at 55% of the height to just above the lantern, and the glow is drawn first so the
        // lantern box paints over it.
        const float lx = x + height * 0.24f, ly = ground - height * 0.42f;
        glow(c, lx, ly, height * 0.5f, rgb(255, 196, 110, 120));
        c.line(x + height * 0.08f, ground - height * 0.55f, lx, ly - height * 0.06f, 1.5f, solid(body));
        c.rect(lx - height * 0.05f, ly - height * 0.06f, lx + height * 0.05f, ly + height * 0.07f,
               radial({lx, ly}, height * 0.08f, rgb(255, 250, 220), rgb(240, 160, 60)));
    }
}

void cottage(Canvas& c, float x, float ground, float w, bool lit) {
    // The wall is 0.6 w tall and the roof overhangs by 8% of w on each side with its peak 0.42 w
    // above the wall; for w = 110 the wall is 66 px and the peak 46.2 px higher.
    const float h = w * 0.6f;
    c.rect(x, ground - h, x + w, ground, linear({0, ground - h}, rgb(70, 58, 90), {0, ground}, rgb(40, 34, 58)));
    c.polygon({{x - w * 0.08f, ground - h}, {x + w * 0.5f, ground - h - w * 0.42f}, {x + w * 1.08f, ground - h}},
              linear({0, ground - h - w * 0.4f}, rgb(96, 52, 50), {0, ground - h}, rgb(60, 30, 34)));
    // The window is a 0.2 w square that starts 18% of w from the left and 70% of the wall's height
    // above the ground; the glow is centred on it and drawn only when lit.
    const float wx = x + w * 0.18f, wy = ground - h * 0.7f;
    if (lit) glow(c, wx + w * 0.1f, wy + w * 0.1f, w * 0.5f, rgb(255, 200, 120, 110));
    c.rect(wx, wy, wx + w * 0.2f, wy + w * 0.2f, lit ? radial({wx + w * 0.1f, wy + w * 0.1f}, w * 0.16f, rgb(255, 240, 190), rgb(240, 160, 70))
                                                     : solid(rgb(24, 22, 40)));
    // The door spans 58% to 80% of the width and 62% of the wall's height, standing on the ground.
    c.rect(x + w * 0.58f, ground - h * 0.62f, x + w * 0.8f, ground, solid(rgb(44, 30, 30)));
}

// Sky, hills and ground of an outdoor picture; `dawn` gives the morning
// colours.
void landscape(Canvas& c, float horizon, int seed, bool dawn) {
    // In the dawn sky t = y / horizon is clamped to 1, so rows at or below the horizon take the
    // last colour. Blue fades to pink over the first 60% and pink to orange over the rest; y =
    // 0.3·horizon gives t = 0.3, halfway from blue to pink.
    if (dawn) {
        c.shade([&](float, float y) {
            const float t = std::min(1.0f, y / horizon);
            return t < 0.6f ? mix(rgb(40, 60, 120), rgb(200, 120, 140), t / 0.6f) : mix(rgb(200, 120, 140), rgb(255, 190, 120), (t - 0.6f) / 0.4f);
        });
        // Two rows of hills: the far one 10 px above the horizon with seed, the near one 30 px
        // below it with seed + 1.
        hills(c, horizon - 10, 22, f(c.width()) / 3.0f, seed, rgb(90, 70, 110), rgb(60, 50, 80));
        hills(c, horizon + 30, 14, f(c.width()) / 4.0f, seed + 1, rgb(60, 70, 70), rgb(30, 40, 40));
    } else {
        // The night variant uses night_sky and the style's hill and ground colours instead of
        // fixed dawn tints.
        night_sky(c, horizon, seed);
        hills(c, horizon - 10, 22, f(c.width()) / 3.0f, seed, kHillFar, mix(kHillFar, kHillNear, 0.6f));
        hills(c, horizon + 30, 14, f(c.width()) / 4.0f, seed + 1, kHillNear, kGround);
    }
}

// ------------------------------------------------------------ the maps

void chapter_map(Output& out, const ChapterMap& map, int chapter) {
    Canvas c(800, 600);
    // Only chapter index 1 (the second map) is painted at dawn; the seed 60 + chapter gives each
    // chapter its own landscape.
    const bool dawn = chapter == 1;
    landscape(c, 260, 60 + chapter, dawn);
    if (!dawn) {
        // Night maps get a moon at the upper right. Dawn maps get a sun at the centre, partly
        // covered by the extra hill row at y 300 that is drawn after it.
        glow(c, 680, 120, 90, rgb(210, 210, 255, 70));
        c.circle(680, 120, 24, radial({672, 112}, 30, rgb(255, 252, 236), rgb(206, 198, 176)));
    } else {
        glow(c, 400, 300, 220, rgb(255, 220, 150, 90));
        c.circle(400, 300, 40, radial({400, 300}, 40, rgb(255, 250, 220), rgb(255, 200, 120)));
        hills(c, 300, 14, 200, 91, rgb(60, 70, 70), rgb(30, 40, 40));
    }
    // Ground texture.
    c.shade([&](float x, float y) {
        // Only rows from y 300 down are tinted; above that the colour is fully transparent, so the
        // sky is untouched. The tint's alpha is scaled by fractal noise.
        if (y < 300) return rgb(0, 0, 0, 0);
        const float n = fractal_noise(x / 40, y / 16, 9 + chapter);
        return dawn ? rgb(70, 90, 60, static_cast<int>(70 * n)) : rgb(10, 30, 40, static_cast<int>(60 * n));
    });
    // The road from one level to the next: a pale band under dotted stones.
    const Rgba road = dawn ? rgb(190, 160, 120) : rgb(110, 96, 140);
    // Roads join only consecutive buttons and read only the first count entries. The padding
    // entries of a shorter chapter (empty id at 0,0) are never read, and a chapter with count 0 or
    // 1 has no road.
    for (int i = 0; i + 1 < map.count; ++i) {
        const ButtonPlace& a = map.buttons[static_cast<std::size_t>(i)];
        const ButtonPlace& b = map.buttons[static_cast<std::size_t>(i + 1)];
        // A button's centre is its top-left corner plus half of kButtonSize (48); the first button
        // of chapter 0 at (120,250) gives (168,298).
        const float ax = f(a.x + kButtonSize / 2), ay = f(a.y + kButtonSize / 2);
        const float bx = f(b.x + kButtonSize / 2), by = f(b.y + kButtonSize / 2);
        c.line(ax, ay, bx, by, 16, solid(rgb(road.r, road.g, road.b, 110)));
        // Eleven stones at t = 1/12 … 11/12; the endpoints are skipped, so no stone sits on a
        // button's centre.
        for (int k = 1; k < 12; ++k) {
            const float t = static_cast<float>(k) / 12.0f;
            c.circle(ax + (bx - ax) * t, ay + (by - ay) * t, 2.5f, solid(mix(road, rgb(255, 255, 255), 0.4f)));
        }
    }
    // A lit clearing under every level's place.
    for (int i = 0; i < map.count; ++i) {
        const ButtonPlace& p = map.buttons[static_cast<std::size_t>(i)];
        const float cx = f(p.x + kButtonSize / 2), cy = f(p.y + kButtonSize / 2);
        glow(c, cx, cy + 30, 80, dawn ? rgb(255, 230, 160, 70) : rgb(255, 200, 120, 60));
        c.ellipse(cx, cy + 46, 56, 14, solid(rgb(0, 0, 0, 70)));
    }
    // Trees along the sides.
    for (int i = 0; i < 7; ++i) {
        // Four trees on the left at x 20, 48, 76, 104 and three on the right at 700, 730, 760.
        const float x = i < 4 ? 20.0f + 28.0f * f(i) : 700.0f + 30.0f * f(i - 4);
        const float h = 90 + 40 * noise(f(i), 4, 33 + chapter);
        // The height's noise seed includes the chapter but the base's seed (33) does not, so
        // trunks stand at the same bases on both maps while their heights change.
        const float base = 330 + 20 * noise(f(i), 5, 33);
        c.rect(x - 3, base - h * 0.3f, x + 3, base, solid(rgb(30, 24, 30)));
        c.ellipse(x, base - h * 0.6f, h * 0.28f, h * 0.45f,
                  solid(dawn ? rgb(50, 80, 60) : rgb(26, 34, 60)));
    }
    // The chapter's banner.
    panel(c, 170, 14, 630, 66, 14);
    const TextPainter title(Face::serif_bold, 26);
    title.draw_shadowed(c, 400, 50, std::string(map.title), gold(24, 54), rgb(0, 0, 0, 255));
    // The file name is the ChapterMap's background, the name the skin also reads from
    // campaign_layout.h.
    out.png(c, "gui/backgrounds/" + std::string(map.background) + ".png");
}

void first_plane(Output& out) {
    const int h = kFirstPlaneHeight;
    Canvas c(800, h);
    const Rgba dark = rgb(8, 14, 20), mid = rgb(18, 30, 36);
    // Grass along the bottom, taller fronds in the corners.
    c.rect(0, f(h) - 26, 800, f(h), solid(dark));
    // There are 140 blades at 6 px steps plus jitter, covering the 800 px width. Blades left of
    // 150 or right of 650 count as corner blades: they start from 70 instead of 26 px long, add up
    // to 60 instead of 20 times noise, and are 5 px wide instead of 3. Every third blade takes the
    // lighter colour.
    for (int i = 0; i < 140; ++i) {
        const float x = 6.0f * f(i) + 4 * noise(f(i), 1, 71);
        const bool corner = x < 150 || x > 650;
        const float len = (corner ? 70.0f : 26.0f) + (corner ? 60.0f : 20.0f) * noise(f(i), 2, 71);
        const float lean = 14 * (noise(f(i), 3, 71) - 0.5f);
        c.line(x, f(h), x + lean, f(h) - len, corner ? 5.0f : 3.0f, solid(i % 3 == 0 ? mid : dark));
    }
    // A few broad leaves in the corners.
    for (const Pt& leaf : {Pt{40, 60}, Pt{100, 86}, Pt{700, 70}, Pt{760, 50}, Pt{650, 100}}) {
        c.ellipse(leaf.x, leaf.y, 34, 12, solid(mid));
        c.line(leaf.x - 30, leaf.y, leaf.x + 30, leaf.y, 1.2f, solid(rgb(40, 60, 60)));
    }
    out.png(c, "gui/backgrounds/campaign-first-plane.png");
}

void brackets(Output& out) {
    // Side 0 writes the left bracket and side 1 the right one, mirrored. For width 22 the left
    // bracket's open end is at x 18 and its spine at x 6, so each bracket opens toward the other
    // side.
    for (int side = 0; side < 2; ++side) {
        Canvas c(kBracketWidth, kBracketHeight);
        const float w = f(kBracketWidth), h = f(kBracketHeight);
        const float inner = side == 0 ? w - 4 : 4;
        const float outer = side == 0 ? 6 : w - 6;
        // Top arm, spine and bottom arm form a square C shape, with a gold dot at the middle of
        // the spine.
        c.line(inner, 4, outer, 4, 4, gold(0, h));
        c.line(outer, 4, outer, h - 4, 4, gold(0, h));
        c.line(outer, h - 4, inner, h - 4, 4, gold(0, h));
        c.circle(outer, h / 2, 4, solid(kGold));
        out.png(c, std::string("gui/buttons/campaign-bracket-") + (side == 0 ? "left" : "right") + ".png");
    }
}

// A medallion with the level's number; the lit one glows.
void level_button(Output& out, const std::string& id, int number, bool lit) {
    // With s = 96, r = 48: the gold rim disc has radius 42 and the inner disc 35. The eight studs
    // sit on radius 38.5, midway between those two edges, every 45 degrees.
    const float s = f(kButtonSize), r = s / 2;
    Canvas c(kButtonSize, kButtonSize);
    if (lit) glow(c, r, r, r, rgb(255, 220, 140, 150));
    c.circle(r, r, r - 6, radial({r - 10, r - 12}, r, lit ? rgb(255, 236, 170) : kGold, lit ? rgb(190, 130, 50) : kGoldDark));
    c.circle(r, r, r - 13, radial({r, r - 10}, r, lit ? rgb(110, 90, 170) : rgb(70, 56, 120), kPanelDark));
    for (int k = 0; k < 8; ++k) {
        const float a = 6.2831853f * f(k) / 8.0f;
        c.circle(r + (r - 9.5f) * std::cos(a), r + (r - 9.5f) * std::sin(a), 2, solid(lit ? rgb(255, 255, 230) : rgb(255, 236, 190)));
    }
    const TextPainter digits(Face::serif_bold, 38);
    // The lit variant draws its digits with the gold gradient and the unlit one in ink; both are
    // shadowed.
    digits.draw_shadowed(c, r, r + 13, std::to_string(number), lit ? gold(r - 20, r + 14) : solid(kInk), rgb(0, 0, 0, 255));
    // Each id gets two files, "-normal.png" and "-normal-active.png"; write_campaign_art asks for
    // both.
    out.png(c, "gui/buttons/levels/" + id + (lit ? "-normal-active.png" : "-normal.png"));
}

// ------------------------------------------------------------ comics

Canvas comics_scene(std::string_view scene) {
    // "hall" and "sunrise" return early with their own scenes. Every other name gets the night
    // landscape and a moon, then its branch below; an unmatched name, including the empty one,
    // gets only that backdrop.
    Canvas c(kComicsWidth, kComicsHeight);
    const float w = f(kComicsWidth), h = f(kComicsHeight);
    if (scene == "hall") {
        c.shade(linear({0, 0}, rgb(60, 40, 40), {0, h}, rgb(26, 18, 22)));
        for (int i = 0; i < 3; ++i) {
            const float x = 70 + 170 * f(i);
            c.rect(x, 70, x + 60, h, solid(rgb(80, 60, 60)));
            c.ellipse(x + 30, 70, 30, 24, solid(rgb(80, 60, 60)));
        }
        glow(c, w / 2, 110, 140, rgb(255, 200, 120, 120));
        c.rect(w / 2 - 50, 140, w / 2 + 50, h, linear({0, 140}, rgb(50, 30, 26), {0, h}, rgb(30, 18, 16)));
        figure(c, w / 2 + 110, h - 20, 110, rgb(20, 14, 16), true);
        return c;
    }
    const bool dawn = scene == "sunrise";
    // The horizon is at 62% of the height (186 px for 300). The seed is seven times the name's
    // length, so names of equal length share a landscape: "path" and "gate" both get seed 28.
    landscape(c, h * 0.62f, static_cast<int>(scene.size()) * 7, dawn);
    if (dawn) {
        // The sun sits on the horizon, and the extra hill row at 66% of the height is drawn after
        // it to cover its lower part.
        glow(c, w / 2, h * 0.6f, 170, rgb(255, 220, 150, 120));
        c.circle(w / 2, h * 0.62f, 36, radial({w / 2, h * 0.6f}, 36, rgb(255, 250, 220), rgb(255, 190, 110)));
        hills(c, h * 0.66f, 12, w / 3, 77, rgb(60, 70, 70), rgb(30, 40, 40));
        cottage(c, 60, h - 30, 110, false);
        figure(c, 330, h - 24, 90, rgb(30, 30, 40), false);
        return c;
    }
    glow(c, w - 80, 60, 60, rgb(210, 210, 255, 70));
    c.circle(w - 80, 60, 16, solid(rgb(240, 236, 220)));
    if (scene == "cottage") {
        cottage(c, 150, h - 30, 180, true);
    } else if (scene == "path") {
        c.polygon({{w * 0.3f, h}, {w * 0.7f, h}, {w * 0.55f, h * 0.66f}, {w * 0.45f, h * 0.66f}},
                  linear({0, h * 0.66f}, rgb(70, 60, 96), {0, h}, rgb(110, 96, 130)));
        // The lamps have gone dark: their glass is dull.
        for (int i = 0; i < 3; ++i) {
            // The three lamps' feet alternate by 6 px. Each lamp head is covered by a dark
            // rectangle with a dividing line, drawn after lamp_post so it lies on top.
            const float x = 80 + 150 * f(i), ground = h - 40 + 6 * f(i % 2), top = ground - 110;
            lamp_post(c, x, ground, 110);
            c.rect(x - 8, top + 6, x + 8, top + 20, solid(rgb(44, 40, 60)));
            c.line(x, top + 6, x, top + 20, 1.2f, solid(rgb(18, 16, 30)));
        }
        figure(c, w * 0.5f, h - 50, 80, rgb(14, 12, 24), false);
    } else if (scene == "gate") {
        glow(c, w / 2, h * 0.55f, 150, rgb(255, 210, 140, 90));
        c.rect(120, 70, 160, h - 20, solid(rgb(70, 66, 80)));
        c.rect(w - 160, 70, w - 120, h - 20, solid(rgb(70, 66, 80)));
        // Nine bars from x 170 to 314 in 18 px steps, with a cross bar at y 96 between the two
        // posts.
        for (int i = 0; i < 9; ++i) c.line(170 + 18 * f(i), 90, 170 + 18 * f(i), h - 24, 3, solid(rgb(24, 22, 30)));
        c.line(160, 96, w - 160, 96, 4, solid(rgb(24, 22, 30)));
        figure(c, 70, h - 20, 120, rgb(16, 14, 22), true);
    } else if (scene == "lantern") {
        cottage(c, 40, h - 30, 230, false);
        figure(c, 330, h - 26, 120, rgb(16, 14, 22), true);
    } else if (scene == "lamps") {
        for (int i = 0; i < 4; ++i) {
            // The four lamp feet alternate by 10 px, and each gets a warm glow 120 px above its
            // foot.
            const float x = 60 + 120 * f(i), ground = h - 30 - 10 * f(i % 2);
            lamp_post(c, x, ground, 130);
            glow(c, x, ground - 120, 60, rgb(255, 200, 120, 140));
        }
    }
    return c;
}

// Every story's pictures; the panels are the skin's.
void comics(Output& out) {
    // Only the first count fragments of a story are painted, so the empty padding fragments are
    // skipped. The files are numbered image0, image1, … in fragment order.
    for (const Story& story : kStories)
        for (int i = 0; i < story.count; ++i)
            out.png(comics_scene(story.fragments[static_cast<std::size_t>(i)].scene),
                    "gui/comics/" + std::string(story.name) + "/image" + std::to_string(i) + ".png");
}

// ------------------------------------------------------------ quests

void portrait(Output& out, std::string_view talker) {
    const float w = f(kPortraitWidth), h = f(kPortraitHeight);
    Canvas c(kPortraitWidth, kPortraitHeight);
    c.round_rect(0, 0, w, h, 12, linear({0, 0}, rgb(60, 50, 100), {0, h}, rgb(24, 20, 48)));
    // "keeper" gets a hood and a white beard; any other name, such as "hero", gets hair and a blue
    // band.
    const bool keeper = talker == "keeper";
    const Rgba skin = keeper ? rgb(214, 180, 150) : rgb(236, 200, 170);
    const Rgba cloth = keeper ? rgb(90, 70, 50) : rgb(50, 90, 130);
    // Shoulders, face, hair or hood.
    c.ellipse(w / 2, h + 10, 54, 50, solid(cloth));
    c.ellipse(w / 2, 66, 30, 36, solid(skin));
    if (keeper) {
        c.polygon({{w / 2 - 44, 110}, {w / 2 - 36, 40}, {w / 2, 14}, {w / 2 + 36, 40}, {w / 2 + 44, 110}, {w / 2 + 26, 60},
                   {w / 2, 38}, {w / 2 - 26, 60}},
                  solid(rgb(110, 86, 60)));
        c.polygon({{w / 2 - 24, 78}, {w / 2 + 24, 78}, {w / 2 + 12, 122}, {w / 2, 128}, {w / 2 - 12, 122}}, solid(rgb(226, 226, 230)));
    } else {
        c.ellipse(w / 2, 40, 32, 16, solid(rgb(90, 60, 30)));
        c.rect(w / 2 - 34, 36, w / 2 + 34, 44, solid(rgb(50, 90, 130)));
    }
    c.circle(w / 2 - 11, 62, 3, solid(rgb(30, 30, 40)));
    c.circle(w / 2 + 11, 62, 3, solid(rgb(30, 30, 40)));
    c.line(w / 2 - 8, 84, w / 2 + 8, 84, 2, solid(rgb(140, 70, 60)));
    // Gold frame.
    c.line(3, 3, w - 3, 3, 3, solid(kGold));
    c.line(w - 3, 3, w - 3, h - 3, 3, solid(kGold));
    c.line(w - 3, h - 3, 3, h - 3, 3, solid(kGold));
    c.line(3, h - 3, 3, 3, 3, solid(kGold));
    out.png(c, "gui/quests/talkers/" + std::string(talker) + ".png");
}

void scenario_picture(Output& out) {
    Canvas c(800, 600);
    c.shade(linear({0, 0}, rgb(70, 46, 40), {0, 600}, rgb(24, 16, 18)));
    for (int i = 0; i < 4; ++i) {
        const float x = 80 + 190 * f(i);
        c.rect(x, 120, x + 70, 480, linear({0, 120}, rgb(110, 84, 76), {0, 480}, rgb(60, 44, 40)));
        c.ellipse(x + 35, 120, 35, 28, solid(rgb(110, 84, 76)));
    }
    // The lit chandelier.
    glow(c, 400, 150, 260, rgb(255, 210, 130, 150));
    c.ellipse(400, 160, 90, 14, solid(rgb(160, 120, 60)));
    for (int k = 0; k < 7; ++k) {
        // The seven candles step 26.7 px from 320 to 480.2, placing them symmetrically about the
        // chandelier's centre at 400.
        const float x = 320 + 26.7f * f(k);
        c.rect(x - 3, 132, x + 3, 156, solid(rgb(250, 240, 220)));
        c.ellipse(x, 126, 4, 8, radial({x, 126}, 8, rgb(255, 250, 200), rgb(255, 170, 60)));
    }
    c.rect(0, 480, 800, 600, linear({0, 480}, rgb(60, 40, 34), {0, 600}, rgb(30, 20, 18)));
    figure(c, 600, 470, 150, rgb(22, 14, 14), true);
    // A parchment strip for the caption.
    c.round_rect(88, 498, 712, 592, 11, solid(kGoldDark));
    c.round_rect(90, 500, 710, 590, 10, linear({0, 500}, rgb(242, 228, 196), {0, 590}, rgb(220, 198, 156)));
    out.png(c, std::string(kScenarioPicture) + ".png");
}

void dialog_panel(Output& out) {
    Canvas c(800, 600);
    // Only the lower panel from y 340 down is painted; the rest of the 800×600 canvas stays as
    // created.
    panel(c, 20, 340, 780, 592, 18, 0.94f);
    // The portrait's place.
    c.round_rect(34, 352, 166, 504, 10, solid(rgb(12, 10, 30, 200)));
    out.png(c, "gui/quests/dialog_panel.png");
}

// Arrow buttons of the dialogs (next, previous) in the four states.
void arrows(Output& out) {
    // Each state has a top and bottom colour for its gradients; "selected" swaps the two golds of
    // "normal", so its gradient runs dark to light.
    const struct {
        const char* state;
        Rgba top, bottom;
    } states[] = {{"normal", kGold, kGoldDark},
                  {"active", rgb(255, 240, 180), rgb(210, 150, 70)},
                  {"selected", kGoldDark, kGold},
                  {"disabled", rgb(120, 116, 130), rgb(80, 78, 90)}};
    for (const auto& s : states) {
        for (int dir = 0; dir < 2; ++dir) {
            Canvas c(48, 48);
            c.circle(24, 24, 22, solid(rgb(20, 16, 40, 220)));
            c.ring(24, 24, 22, 19, linear({0, 2}, s.top, {0, 46}, s.bottom));
            // Direction 0 (next) has its tip at 34 and back at 17. Direction 1 mirrors this about
            // x 24, giving a tip at 14 and back at 31.
            const float tip = dir == 0 ? 34 : 14, back = dir == 0 ? 17 : 31;
            c.polygon({{back, 13}, {tip, 24}, {back, 35}}, linear({0, 13}, s.top, {0, 35}, s.bottom));
            out.png(c, std::string("gui/quests/") + (dir == 0 ? "next_" : "prev_") + s.state + ".png");
        }
        // One 520×34 answer plate per state, its colours darkened toward deep blue, with a 2 px
        // inner gradient over a darker outline.
        Canvas plate(520, 34);
        plate.round_rect(0.5f, 0.5f, 519.5f, 33.5f, 8, solid(mix(s.bottom, rgb(20, 16, 40), 0.7f)));
        plate.round_rect(2, 2, 518, 32, 7, linear({0, 0}, mix(s.top, rgb(40, 30, 80), 0.75f), {0, 34}, mix(s.bottom, rgb(20, 16, 40), 0.8f)));
        out.png(plate, std::string("gui/quests/answer_") + s.state + ".png");
    }
}

// The level buttons' state sounds: copies of demo sounds.
void level_button_sounds(Output& out) {
    // Four target files from three sources; both the deselected and the deactivated sound are
    // copies of tick.wav.
    const std::pair<const char*, const char*> copies[] = {
        {"sounds/chime.ogg", "gui/sound/level_button_activated.ogg"},
        {"sounds/whoosh.ogg", "gui/sound/level_button_selected.ogg"},
        {"sounds/tick.wav", "gui/sound/level_button_deselected.wav"},
        {"sounds/tick.wav", "gui/sound/level_button_deactivated.wav"},
    };
    for (const auto& [from, to] : copies) out.copy(from, to);
}

}  // namespace

void write_campaign_art(Output& out) {
    // The number runs across chapters: chapter 0's five buttons get 1–5 and chapter 1's three get
    // 6–8.
    int number = 0;
    for (std::size_t ch = 0; ch < kChapters.size(); ++ch) {
        const ChapterMap& map = kChapters[ch];
        // The chapter index passed here decides the map's seed and whether it is the dawn map.
        chapter_map(out, map, static_cast<int>(ch));
        for (int i = 0; i < map.count; ++i) {
            // Only the first count places are read, so the empty padding entries never produce a
            // button.
            const std::string id(map.buttons[static_cast<std::size_t>(i)].id);
            ++number;
            level_button(out, id, number, false);
            level_button(out, id, number, true);
        }
    }
    first_plane(out);
    brackets(out);
    comics(out);
    for (std::string_view talker : kTalkers) portrait(out, talker);
    scenario_picture(out);
    dialog_panel(out);
    arrows(out);
    level_button_sounds(out);
}

}  // namespace demo
