// The common look of the menu pictures: a dusky blue and violet night garden
// with warm lamp light and gold trim. Colours and a few recurring elements
// (sky, hills, glows, framed panels) shared by the painters.
#pragma once

#include "tools/gen_demo_data/paint.h"

namespace demo::style {

inline const Rgba kSkyTop = rgb(12, 14, 40);
inline const Rgba kSkyMid = rgb(46, 38, 96);
inline const Rgba kHorizon = rgb(118, 82, 146);
inline const Rgba kHillFar = rgb(44, 38, 84);
inline const Rgba kHillNear = rgb(24, 28, 56);
inline const Rgba kGround = rgb(14, 22, 34);
inline const Rgba kGold = rgb(232, 192, 112);
inline const Rgba kGoldDark = rgb(150, 104, 48);
inline const Rgba kPanel = rgb(42, 34, 78);
inline const Rgba kPanelDark = rgb(22, 18, 46);
inline const Rgba kInk = rgb(244, 232, 208);

// Sky gradient down to the horizon (below it the horizon colour), with a
// scatter of small twinkling stars above it.
void night_sky(Canvas& c, float horizon, int seed);
// A rolling silhouette across the picture: its top follows noise around
// base_y (plus/minus amplitude); filled with a vertical gradient to the bottom.
void hills(Canvas& c, float base_y, float amplitude, float scale, int seed, Rgba top, Rgba bottom);
// A soft round glow: colour c at the centre fading to nothing at r.
void glow(Canvas& c, float cx, float cy, float r, Rgba colour);
// A framed panel: violet body, gold double border and small corner studs.
void panel(Canvas& c, float x0, float y0, float x1, float y1, float radius, float alpha = 1.0f);
// The gold border round a screen or window of the picture's size: 12 pixels
// with rounded inner corners, a gradient from kGold at the top to kGoldDark
// at the bottom of a 600-pixel screen; the inside is left as it is.
void screen_border(Canvas& c);
// A vertical gold gradient for titles between y0 and y1.
Paint gold(float y0, float y1);
// A garden lamp post standing on the ground at (x, ground), head at the top;
// the head's lit glass is at (x, ground - height + 10).
void lamp_post(Canvas& c, float x, float ground, float height);

}  // namespace demo::style
