/*
 * Paints the recurring elements of the menu pictures onto a Canvas: a sky gradient with stars,
 * noise-edged hills, radial glows, framed panels, a gold screen border and a lamp post. gold
 * returns a Paint for the caller to use instead of drawing. The other functions draw directly into
 * the canvas they are given, so later calls cover earlier ones and callers must paint from back to
 * front. Star and hill shapes depend only on the seed and the sizes, so the same arguments always
 * give the same pixels.
 */
#include "tools/gen_demo_data/art_style.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace demo::style {

void night_sky(Canvas& c, float horizon, int seed) {
    c.shade([horizon](float, float y) {
        const float t = y / horizon;
        // The top 65% of the sky blends kSkyTop into kSkyMid, and the rest blends kSkyMid into
        // kHorizon. For example, at y = 0.8·horizon the colour is (0.8−0.65)/0.35 ≈ 0.43 of the
        // way from mid to horizon.
        return t < 0.65f ? mix(kSkyTop, kSkyMid, t / 0.65f) : mix(kSkyMid, kHorizon, (t - 0.65f) / 0.35f);
    });
    // Stars: a fixed pseudo-random scatter, fewer and dimmer near the horizon.
    uint32_t s = static_cast<uint32_t>(seed) * 2654435761u + 1u;
    // Linear congruential step; the top 24 bits divided by 2^24 give a value in [0, 1).
    auto next = [&s]() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    };
    // The star count grows with the sky area: a width of 800 and a horizon of 400 give
    // 800·400/2600 = 123 stars.
    const int count = static_cast<int>(static_cast<float>(c.width()) * horizon / 2600.0f);
    for (int i = 0; i < count; ++i) {
        const float x = next() * static_cast<float>(c.width());
        // A product of two uniform values leans toward 0, which packs stars near the top. The 0.9
        // factor keeps them off the horizon line.
        const float y = next() * next() * horizon * 0.9f;
        const float b = next();
        const float r = 0.6f + b * 1.1f;
        // Alpha runs from 120 to 255 with brightness and fades toward the horizon: b = 1 at y = 0
        // gives 255.
        const int a = static_cast<int>(120 + 135 * b * (1 - y / horizon));
        c.circle(x, y, r, radial({x, y}, r, rgb(255, 250, 230, a), rgb(200, 210, 255, 0)));
        // Only the brightest few stars get a cross-shaped sparkle, drawn at half alpha.
        if (b > 0.93f) {
            c.line(x - 5, y, x + 5, y, 0.8f, solid(rgb(255, 250, 230, a / 2)));
            c.line(x, y - 5, x, y + 5, 0.8f, solid(rgb(255, 250, 230, a / 2)));
        }
    }
}

void hills(Canvas& c, float base_y, float amplitude, float scale, int seed, Rgba top, Rgba bottom) {
    // Column by column: the ridge height from noise, the edge pixel covered
    // by the part of it below the ridge.
    const float h = static_cast<float>(c.height());
    const Paint paint = linear({0, base_y - amplitude}, top, {0, h}, bottom);
    for (int x = 0; x < c.width(); ++x) {
        // Noise moves the ridge above or below base_y by up to amplitude. scale stretches it
        // horizontally.
        const float ridge = base_y + (fractal_noise((static_cast<float>(x) + 0.5f) / scale, 0.5f, seed) * 2 - 1) * amplitude;
        for (int y = std::max(0, static_cast<int>(std::floor(ridge))); y < c.height(); ++y) {
            // Anti-aliased edge: with the ridge at 100.3, row 100 gets cover 0.7 and every row
            // below it is fully covered.
            const float cover = std::clamp(static_cast<float>(y + 1) - ridge, 0.0f, 1.0f);
            c.blend(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f), cover);
        }
    }
}

void glow(Canvas& c, float cx, float cy, float r, Rgba colour) {
    c.circle(cx, cy, r, [=](float x, float y) {
        const float d = std::hypot(x - cx, y - cy) / r;
        const float t = 1 - d;
        Rgba k = colour;
        // Quadratic falloff: halfway out, t = 0.5, so the alpha is a quarter of colour.a.
        k.a = static_cast<int>(static_cast<float>(colour.a) * (t > 0 ? t * t : 0));
        return k;
    });
}

void panel(Canvas& c, float x0, float y0, float x1, float y1, float radius, float alpha) {
    const int a = static_cast<int>(255 * alpha);
    auto with_alpha = [a](Rgba k) {
        // Scales each layer's own alpha. With alpha 0.5, a = 127, and the backing's 200 becomes
        // 99.
        k.a = k.a * a / 255;
        return k;
    };
    c.round_rect(x0, y0, x1, y1, radius, solid(with_alpha(rgb(8, 6, 20, 200))));
    c.round_rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, radius - 1,
                 linear({0, y0}, with_alpha(kGold), {0, y1}, with_alpha(kGoldDark)));
    c.round_rect(x0 + 5, y0 + 5, x1 - 5, y1 - 5, radius - 3,
                 linear({0, y0}, with_alpha(kPanel), {0, y1}, with_alpha(kPanelDark)));
    // A soft inner light from the top and a thin inner gold line.
    c.round_rect(x0 + 5, y0 + 5, x1 - 5, y0 + (y1 - y0) * 0.4f, radius - 3,
                 linear({0, y0}, with_alpha(rgb(140, 120, 200, 40)), {0, y0 + (y1 - y0) * 0.4f},
                        rgb(140, 120, 200, 0)));
    // The inner line and the studs sit 11 pixels inside the edge. The lines are shortened by
    // radius at each end so they stop before the rounded corners.
    const float in = 11;
    const Paint line = solid(with_alpha(rgb(kGold.r, kGold.g, kGold.b, 110)));
    c.line(x0 + in + radius, y0 + in, x1 - in - radius, y0 + in, 1.2f, line);
    c.line(x0 + in + radius, y1 - in, x1 - in - radius, y1 - in, 1.2f, line);
    c.line(x0 + in, y0 + in + radius, x0 + in, y1 - in - radius, 1.2f, line);
    c.line(x1 - in, y0 + in + radius, x1 - in, y1 - in - radius, 1.2f, line);
    const Pt studs[4] = {{x0 + in, y0 + in}, {x1 - in, y0 + in}, {x0 + in, y1 - in}, {x1 - in, y1 - in}};
    for (const Pt& p : studs) {
        c.polygon({{p.x, p.y - 5}, {p.x + 5, p.y}, {p.x, p.y + 5}, {p.x - 5, p.y}},
                  solid(with_alpha(kGold)));
    }
}

void screen_border(Canvas& c) {
    const float w = float(c.width()), h = float(c.height());
    // Clamps the point into the rectangle inset by 12 + 18. A distance above 18 from that clamped
    // point lies outside the rounded inner edge, so only the border ring is filled.
    const auto outside = [w, h](float x, float y) {
        const float inset = 12.0f, r = 18.0f;
        const float cx = std::clamp(x, inset + r, w - inset - r);
        const float cy = std::clamp(y, inset + r, h - inset - r);
        return std::hypot(x - cx, y - cy) > r;
    };
    c.fill(outside, linear({0, 0}, kGold, {0, 600}, kGoldDark), 0, 0, w, h);
}

Paint gold(float y0, float y1) {
    return [=](float, float y) {
        // The top half fades from pale gold into kGold, and the bottom half from kGold into
        // kGoldDark.
        const float t = (y - y0) / (y1 - y0);
        return t < 0.5f ? mix(rgb(255, 240, 190), kGold, t * 2) : mix(kGold, kGoldDark, (t - 0.5f) * 2);
    };
}

void lamp_post(Canvas& c, float x, float ground, float height) {
    const float top = ground - height;
    const Rgba iron = rgb(18, 16, 30);
    c.rect(x - 2.5f, top + 22, x + 2.5f, ground, solid(iron));
    c.round_rect(x - 7, ground - 10, x + 7, ground, 2, solid(iron));
    // Head: a small roof, glass and a base.
    c.polygon({{x - 12, top + 6}, {x, top - 4}, {x + 12, top + 6}}, solid(iron));
    c.rect(x - 8, top + 6, x + 8, top + 20, solid(rgb(255, 214, 140)));
    // The radial highlight is laid over the warm base colour. The line drawn next splits the glass
    // into two panes.
    c.rect(x - 8, top + 6, x + 8, top + 20, radial({x, top + 13}, 10, rgb(255, 250, 220), rgb(230, 150, 60)));
    c.line(x, top + 6, x, top + 20, 1.2f, solid(iron));
    c.rect(x - 10, top + 20, x + 10, top + 23, solid(iron));
}

}  // namespace demo::style
