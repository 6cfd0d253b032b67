// Pictures of the first screens of a start: the full-screen logos, the
// loading screens with their progress bar and continue button, the custom
// cursors, the dialog frames and the button, check box, slider and scroll
// bar pictures the dialogs are built from. Sizes come from art_catalogue.h.
#include <cmath>
#include <string>

#include "tools/gen_demo_data/art_catalogue.h"
#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"

namespace demo {

namespace {

using namespace style;
using Face = TextPainter::Face;

Canvas canvas_for(std::string_view file) {
    // The size comes from the art catalogue entry for the same path, so each picture matches the
    // size listed for it.
    const ArtPicture& a = art(file);
    return Canvas(a.width, a.height);
}

// A dark backdrop for a logo card: deep violet at the centre, black edges.
Canvas logo_card(std::string_view file) {
    Canvas c = canvas_for(file);
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    // The gradient radius is 0.62 of the width, 496 pixels on an 800-wide card.
    c.shade(radial({w / 2, h / 2}, w * 0.62f, rgb(38, 30, 70), rgb(0, 0, 0)));
    return c;
}

// A key: bow ring at (x, y), shaft to the right, two bits.
void key_shape(Canvas& c, float x, float y, float s, const Paint& p) {
    // All sizes scale with s. At s = 2.4 the bow has radius 24 and the shaft reaches x + 96; at s
    // = 0.3 these are 3 and x + 12.
    c.ring(x, y, 10 * s, 5.5f * s, p);
    c.rect(x + 9 * s, y - 2.2f * s, x + 40 * s, y + 2.2f * s, p);
    // The two bits hang below the shaft near its far end, 9·s and 7·s deep.
    c.rect(x + 30 * s, y, x + 34 * s, y + 9 * s, p);
    c.rect(x + 36 * s, y, x + 40 * s, y + 7 * s, p);
}

// The main menu's corner credits are flat labels, not plates: no rim, no
// bevel, nothing that looks pressable. A faint dark haze behind the words
// keeps them legible over the garden.
const Rgba kCreditInk = rgb(206, 184, 138), kCreditSmall = rgb(168, 158, 196);

void corner_credit_ground(Canvas& c) {
    const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
    c.shade([=](float x, float y) {
        // dx and dy run -1..1 across the canvas, so the haze fills the inscribed ellipse. Alpha is
        // 110 at the centre, 82 halfway to a side (t = 0.75), and 0 at the edge and in the
        // corners.
        const float dx = (x - w / 2) / (w / 2), dy = (y - h / 2) / (h / 2);
        const float t = 1.0f - std::fmin(1.0f, dx * dx + dy * dy);
        return rgb(6, 4, 18, static_cast<int>(110.0f * t));
    });
}

// The face, size, text and paint of the shadowed name.
struct LogoTitle {
    Face face;
    int size;
    const char* text;
    Paint paint;
};
// The small line is always sans; only its size, text and colour vary.
struct LogoLine {
    int size;
    const char* text;
    Rgba colour;
};

// The name under a logo's emblem (shadowed) and the small line under it.
void logo_name(Canvas& c, const LogoTitle& title, const LogoLine& line) {
    // The name is centred on x = 400 at y = 420, with an opaque black shadow.
    TextPainter(title.face, title.size).draw_shadowed(c, 400, 420, title.text, title.paint, rgb(0, 0, 0, 255));
    // The small line sits 20 pixels plus its own size below the name, so size 22 puts it at 462.
    TextPainter(Face::sans, line.size).draw_centred(c, 400, 420.0f + 20.0f + static_cast<float>(line.size), line.text,
                                                    solid(line.colour));
}

void publisher_logos(Output& out) {
    {
        Canvas c = logo_card("logo/publisher.png");
        // A lantern inside a gold ring.
        glow(c, 400, 230, 150, rgb(255, 190, 100, 110));
        c.ring(400, 230, 96, 88, gold(134, 326));
        c.ring(400, 230, 82, 80, solid(rgb(232, 192, 112, 120)));
        // Later calls paint over earlier ones, so the glow after lamp_post lights the lamp itself.
        lamp_post(c, 400, 300, 110);
        glow(c, 400, 205, 40, rgb(255, 230, 170, 200));
        logo_name(c, {Face::serif_bold, 64, "TOVRENNA", gold(370, 425)}, {22, "G  A  M  E  S", rgb(200, 190, 230)});
        out.png(c, "logo/publisher.png");
    }
    {
        Canvas c = logo_card("logo/publisher2.png");
        // A crescent moon with a small bird flying across it.
        glow(c, 400, 240, 130, rgb(170, 170, 255, 90));
        c.circle(400, 240, 80, radial({380, 220}, 90, rgb(255, 250, 225), rgb(210, 200, 170)));
        // A dark disc, offset up and to the right, covers most of the bright moon and leaves a
        // crescent. The bird is drawn after, so it crosses both.
        c.circle(430, 222, 74, solid(rgb(30, 26, 60)));
        c.polygon({{330, 250}, {360, 236}, {384, 246}, {404, 226}, {420, 232}, {392, 256}, {366, 246}}, solid(rgb(14, 12, 26)));
        logo_name(c, {Face::serif_italic, 54, "Nightjar Press", solid(kInk)}, {20, "in association with", rgb(170, 160, 210)});
        out.png(c, "logo/publisher2.png");
    }
}

void developer_logos(Output& out) {
    {
        Canvas c = logo_card("logo/developer.png");
        glow(c, 400, 230, 140, rgb(120, 100, 220, 100));
        c.circle(400, 230, 86, radial({400, 200}, 100, rgb(70, 56, 130), rgb(30, 24, 60)));
        c.ring(400, 230, 88, 82, gold(140, 320));
        // At scale 2.4 the key runs from the bow's left edge at 328 to the shaft's end at 448,
        // across the emblem centred on 400.
        key_shape(c, 352, 230, 2.4f, gold(200, 260));
        logo_name(c, {Face::serif_bold, 58, "Hollow Key", gold(375, 425)}, {22, "S  T  U  D  I  O", rgb(200, 190, 230)});
        out.png(c, "logo/developer.png");
    }
    {
        // The small corner credit of the main menu: opaque colours, its shape
        // in the "_developer" alpha companion (like the publisher's).
        Canvas c = canvas_for("gui/logo/developer.png");
        corner_credit_ground(c);
        // At scale 0.3 the key runs from x = 4 to x = 19, left of the words centred on x = 60.
        key_shape(c, 7, 22, 0.3f, solid(kCreditInk));
        TextPainter(Face::serif_italic, 12).draw_centred(c, 60, 26, "Hollow Key", solid(kCreditInk));
        TextPainter(Face::sans, 8).draw_centred(c, 60, 38, "S T U D I O", solid(kCreditSmall));
        // The colour picture and its "_" companion both come from the same painted canvas.
        out.png(c.opaque(), "gui/logo/developer.png");
        out.png(c.alpha_companion(), "gui/logo/_developer.png");
    }
}

// The publisher's corner credit for the main menu: a lamp and the name.
void publisher_corner_logo(Output& out) {
    Canvas c = canvas_for("gui/logo/publisher.png");
    corner_credit_ground(c);
    // A small street lamp: a glow centred in the housing, a post, the housing, a lit pane 1.5
    // pixels inside it, and a roof with its apex at (14, 7).
    glow(c, 14, 17, 9, rgb(255, 200, 120, 90));
    c.rect(13, 21, 15, 35, solid(kCreditInk));
    c.rect(10, 12, 18, 21, solid(kCreditInk));
    c.rect(11.5f, 13.5f, 16.5f, 19.5f, solid(rgb(255, 232, 170)));
    c.polygon({{9, 12}, {14, 7}, {19, 12}}, solid(kCreditInk));
    TextPainter(Face::serif_italic, 15).draw_centred(c, 56, 26, "Tovrenna", solid(kCreditInk));
    TextPainter(Face::sans, 8).draw_centred(c, 56, 38, "G A M E S", solid(kCreditSmall));
    out.png(c.opaque(), "gui/logo/publisher.png");
    out.png(c.alpha_companion(), "gui/logo/_publisher.png");
}

// The empty groove of the progress bar, painted into the loading
// backgrounds where the bar is drawn: (200, 500) to (600, 524).
void bar_groove(Canvas& c) {
    // Three nested rounded rectangles: a translucent shadow 6 pixels beyond the bar, a gold rim 4
    // pixels beyond, and a dark well one pixel outside the bar on every side.
    c.round_rect(194, 494, 606, 530, 12, solid(rgb(8, 6, 20, 220)));
    c.round_rect(196, 496, 604, 528, 11, linear({0, 496}, kGoldDark, {0, 528}, kGold));
    c.round_rect(199, 499, 601, 525, 9, linear({0, 499}, rgb(10, 8, 24), {0, 525}, rgb(34, 28, 60)));
}

void loading_screens(Output& out) {
    {
        Canvas c = canvas_for("gui/backgrounds/loading.png");
        night_sky(c, 420, 11);
        glow(c, 620, 120, 90, rgb(220, 220, 255, 70));
        c.circle(620, 120, 34, radial({610, 110}, 40, rgb(255, 252, 235), rgb(214, 206, 180)));
        hills(c, 380, 30, 260, 5, kHillFar, kHillNear);
        hills(c, 450, 22, 160, 9, kHillNear, kGround);
        lamp_post(c, 150, 470, 120);
        glow(c, 150, 360, 70, rgb(255, 190, 100, 120));
        lamp_post(c, 650, 480, 130);
        glow(c, 650, 360, 75, rgb(255, 190, 100, 120));
        const TextPainter title(Face::serif_bold, 96);
        title.draw_shadowed(c, 400, 270, "Varnok", gold(195, 275), rgb(0, 0, 0, 255));
        const TextPainter sub(Face::serif_italic, 24);
        sub.draw_centred(c, 400, 318, "a hidden-object adventure", solid(rgb(220, 206, 240)));
        // The groove goes last, so no scenery covers the bar's place.
        bar_groove(c);
        out.png(c, "gui/backgrounds/loading.png");
    }
    {
        // Between levels: an old garden gate ajar under the moon.
        Canvas c = canvas_for("gui/backgrounds/level_loading.png");
        night_sky(c, 460, 23);
        glow(c, 400, 170, 200, rgb(200, 190, 255, 60));
        c.circle(400, 170, 60, radial({390, 160}, 66, rgb(255, 252, 235), rgb(210, 200, 176)));
        hills(c, 420, 24, 220, 31, kHillFar, kHillNear);
        // The wall and the gate.
        c.rect(0, 330, 800, 470, linear({0, 330}, rgb(40, 34, 70), {0, 470}, rgb(20, 18, 40)));
        for (int i = 0; i < 20; ++i) {
            const float x = static_cast<float>(i) * 40.0f + ((i % 2) ? 20.0f : 0.0f);
            c.line(x, 330, x, 470, 1.0f, solid(rgb(14, 12, 30, 150)));
        }
        // Horizontal courses every 20 pixels, from 350 down to 450.
        for (float y = 350; y < 470; y += 20) c.line(0, y, 800, y, 1.0f, solid(rgb(14, 12, 30, 150)));
        // The rectangle and the ellipse centred on its top edge make the dark arched opening. The
        // warm glow inside is painted before the bars, so the bars cross it.
        c.rect(300, 250, 500, 470, solid(rgb(10, 8, 22)));
        c.ellipse(400, 250, 100, 60, solid(rgb(10, 8, 22)));
        glow(c, 400, 360, 120, rgb(255, 200, 120, 150));
        // Twelve bars, 16 pixels apart from 312 to 488, with two cross rails at y = 300 and 420.
        for (float x = 312; x <= 488; x += 16) c.line(x, 210, x, 470, 3.0f, solid(rgb(28, 24, 44)));
        c.line(300, 300, 500, 300, 4.0f, solid(rgb(28, 24, 44)));
        c.line(300, 420, 500, 420, 4.0f, solid(rgb(28, 24, 44)));
        // The ground is painted last and reaches up to y = 470, where the wall and bars end.
        c.rect(0, 470, 800, 600, linear({0, 470}, kHillNear, {0, 600}, kGround));
        const TextPainter title(Face::serif_bold, 40);
        title.draw_shadowed(c, 400, 80, "Varnok", gold(50, 82), rgb(0, 0, 0, 255));
        bar_groove(c);
        out.png(c, "gui/backgrounds/level_loading.png");
    }
    {
        // The bar itself: an opaque warm gradient; its rounded shape is in
        // the "_bar" alpha companion.
        Canvas c = canvas_for("gui/loading/bar.png");
        const float w = static_cast<float>(c.width()), h = static_cast<float>(c.height());
        // A warm vertical gradient with a light band near the top. Faint diagonal stripes every 24
        // pixels each lean 8 pixels left from top to bottom.
        c.rect(0, 0, w, h, linear({0, 0}, rgb(255, 236, 170), {0, h}, rgb(196, 112, 32)));
        c.rect(0, 3, w, 8, solid(rgb(255, 255, 235, 110)));
        for (float x = 16; x < w; x += 24) c.line(x, 2, x - 8, h - 2, 3, solid(rgb(255, 250, 210, 45)));
        out.png(c.opaque(), "gui/loading/bar.png");
        // The rounded shape (radius 11) is painted on a fresh canvas of the same size, and only
        // its alpha companion is written. The colour picture stays a full rectangle.
        Canvas shape(c.width(), c.height());
        shape.round_rect(0, 0, w, h, 11, solid(rgb(255, 255, 255)));
        out.png(shape.alpha_companion(), "gui/loading/_bar.png");
    }
}

// A button plate in one of the four states; `label` (may be empty) painted in.
Canvas plate(int w, int h, int state, const std::string& label) {
    Canvas c(w, h);
    // The corner radius is 0.42 of the height, 16.8 for a 40-pixel plate. The inner layers use r -
    // 1, r - 3 and r - 5 to follow their insets.
    const float fw = static_cast<float>(w), fh = static_cast<float>(h), r = fh * 0.42f;
    // Both tables are indexed by state, so state must be 0..3. State 1 also gets a glow and light
    // ink, 2 a press offset, and 3 grey ink and no sheen.
    const Rgba body[4] = {rgb(70, 54, 120), rgb(104, 80, 170), rgb(44, 32, 86), rgb(70, 68, 82)};
    const Rgba rim[4] = {kGold, rgb(255, 226, 150), kGoldDark, rgb(130, 126, 134)};
    // State 2 starts the body gradient 4 pixels lower and moves the label 1 pixel down.
    const float press = state == 2 ? 1.0f : 0.0f;
    c.round_rect(0, 0, fw, fh, r, solid(rgb(6, 4, 16, 180)));
    c.round_rect(1, 1, fw - 1, fh - 1, r - 1, linear({0, 0}, rim[state], {0, fh}, mix(rim[state], rgb(40, 24, 8), 0.5f)));
    c.round_rect(3.5f, 3.5f, fw - 3.5f, fh - 3.5f, r - 3,
                 linear({0, 3 + press * 4}, mix(body[state], rgb(255, 255, 255), 0.18f), {0, fh}, mix(body[state], rgb(0, 0, 0), 0.45f)));
    // Every state except 3 gets a sheen over the top 45 percent.
    if (state != 3)
        c.round_rect(6, 5, fw - 6, fh * 0.45f, r - 5, linear({0, 5}, rgb(255, 255, 255, 60), {0, fh * 0.45f}, rgb(255, 255, 255, 0)));
    if (state == 1) glow(c, fw / 2, fh / 2, fw * 0.45f, rgb(255, 220, 150, 60));
    if (!label.empty()) {
        // The label size is 0.46 of the height, truncated: 18 for a 40-pixel plate. Its baseline
        // sits at 0.66 of the height.
        const TextPainter t(Face::serif_bold, static_cast<int>(fh * 0.46f));
        const Paint ink = state == 3 ? solid(rgb(170, 166, 176)) : state == 1 ? solid(rgb(255, 246, 220)) : solid(kInk);
        t.draw_shadowed(c, fw / 2, fh * 0.66f + press, label, ink, rgb(0, 0, 0, 255));
    }
    return c;
}

void buttons(Output& out) {
    // A state's index in kButtonStates is also its plate state number, so the list's order decides
    // each name's look. plate indexes arrays of four, so the list must hold at most four entries.
    for (size_t s = 0; s < kButtonStates.size(); ++s) {
        const std::string state(kButtonStates[s]);
        // Each button style gets one empty plate per state, named "<style>_<state>.png".
        for (const ButtonStyle& b : kButtonStyles)
            out.png(plate(b.width, b.height, static_cast<int>(s), ""), "gui/buttons/" + std::string(b.name) + "_" + state + ".png");
        // The Continue button takes its size from the normal picture's catalogue entry, so every
        // state is drawn at that size.
        const ArtPicture& cont = art("gui/loading/continue_normal.png");
        out.png(plate(cont.width, cont.height, static_cast<int>(s), "Continue"), "gui/loading/continue_" + state + ".png");
    }
}

void dialog_frames(Output& out) {
    for (const char* name : {"small", "medium", "large", "side"}) {
        const std::string file = std::string("gui/dialogs/") + name + ".png";
        Canvas c = canvas_for(file);
        // Each frame fills its whole catalogue size.
        panel(c, 0, 0, static_cast<float>(c.width()), static_cast<float>(c.height()), 18);
        out.png(c, file);
    }
}

// Check box, slider and scroll bar pictures.
void small_controls(Output& out) {
    const char* const states[4] = {"normal", "active", "selected", "disabled"};
    // Four states by two tick settings make eight 32-by-32 pictures. The state numbers match the
    // plates': 1 gets the light rim and glow, 2 a darker well, 3 the grey rim.
    for (int s = 0; s < 4; ++s) {
        for (int checked = 0; checked < 2; ++checked) {
            Canvas c(32, 32);
            const Rgba rim = s == 3 ? rgb(130, 126, 134) : s == 1 ? rgb(255, 226, 150) : kGold;
            c.round_rect(2, 2, 30, 30, 6, linear({0, 2}, rim, {0, 30}, mix(rim, rgb(40, 24, 8), 0.5f)));
            c.round_rect(5, 5, 27, 27, 4, linear({0, 5}, s == 2 ? rgb(10, 8, 24) : rgb(20, 16, 44), {0, 27}, rgb(50, 40, 92)));
            if (s == 1) glow(c, 16, 16, 14, rgb(255, 220, 150, 70));
            if (checked) {
                // The tick is two strokes meeting at (14, 22). Disabled boxes get a grey tick
                // instead of gold.
                const Paint tick = s == 3 ? solid(rgb(150, 146, 156)) : gold(8, 26);
                c.line(9, 16, 14, 22, 4, tick);
                c.line(14, 22, 24, 9, 4, tick);
            }
            // Unchecked boxes are written as "checkbox_<state>.png" and checked ones as
            // "checkbox_checked-<state>.png".
            out.png(c, std::string("gui/buttons/checkbox_") + (checked ? "checked-" : "") + states[s] + ".png");
        }
    }
    {
        Canvas c = canvas_for("gui/buttons/slider_track.png");
        const float w = static_cast<float>(c.width());
        // A 12-pixel gold rail with a dark channel inset by 2 pixels.
        c.round_rect(0, 2, w, 14, 6, linear({0, 2}, kGoldDark, {0, 14}, kGold));
        c.round_rect(2, 4, w - 2, 12, 4, linear({0, 4}, rgb(8, 6, 20), {0, 12}, rgb(36, 30, 66)));
        out.png(c, "gui/buttons/slider_track.png");
    }
    {
        Canvas c = canvas_for("gui/buttons/slider_thumb.png");
        // A pentagon pointing down to (11, 33), over a slightly larger shadow drawn first, with a
        // groove down its middle.
        c.polygon({{2, 2}, {20, 2}, {20, 24}, {11, 33}, {2, 24}}, solid(rgb(6, 4, 16, 200)));
        c.polygon({{3, 3}, {19, 3}, {19, 23}, {11, 31}, {3, 23}}, gold(3, 31));
        c.line(11, 7, 11, 22, 2, solid(rgb(120, 80, 30, 160)));
        out.png(c, "gui/buttons/slider_thumb.png");
    }
    // The scroll bar has three states; there are no disabled pictures.
    const char* const bar_states[3] = {"normal", "active", "selected"};
    for (int s = 0; s < 3; ++s) {
        const Rgba rim = s == 1 ? rgb(255, 226, 150) : kGold;
        const Rgba body = s == 2 ? rgb(30, 22, 60) : s == 1 ? rgb(100, 78, 164) : rgb(70, 54, 120);
        for (int dir = 0; dir < 2; ++dir) {
            Canvas c(20, 20);
            c.round_rect(0, 0, 20, 20, 5, solid(rim));
            c.round_rect(2, 2, 18, 18, 4, linear({0, 2}, mix(body, rgb(255, 255, 255), 0.15f), {0, 18}, body));
            // dir 0 puts the triangle's base at y = 13 and its tip at 7, an up arrow; dir 1 swaps
            // them.
            const float y0 = dir == 0 ? 13 : 7, y1 = dir == 0 ? 7 : 13;
            c.polygon({{5, y0}, {15, y0}, {10, y1}}, solid(rim));
            out.png(c, std::string("gui/scrollbar/") + (dir == 0 ? "up_" : "down_") + bar_states[s] + ".png");
        }
        // One thumb per state, each at the size of the normal thumb's catalogue entry. It has
        // three grip lines at y = 15, 20 and 25 and a gradient across its width.
        Canvas t = canvas_for("gui/scrollbar/thumb_normal.png");
        t.round_rect(2, 0, 18, 40, 6, solid(rim));
        t.round_rect(4, 2, 16, 38, 5, linear({4, 0}, mix(body, rgb(255, 255, 255), 0.2f), {16, 0}, body));
        for (float y = 15; y <= 25; y += 5) t.line(7, y, 13, y, 1.2f, solid(rim));
        out.png(t, std::string("gui/scrollbar/thumb_") + bar_states[s] + ".png");
    }
    Canvas bg = canvas_for("gui/scrollbar/background.png");
    // The track is a translucent rim 14 pixels wide with a dark channel inset by 2 pixels.
    bg.round_rect(3, 0, 17, 200, 6, solid(rgb(150, 104, 48, 180)));
    bg.round_rect(5, 2, 15, 198, 5, linear({5, 0}, rgb(8, 6, 20), {15, 0}, rgb(36, 30, 66)));
    out.png(bg, "gui/scrollbar/background.png");
}

// ---- Cursors: 32 x 32 pictures with a dark outline so they read on any
// background; the hot spots are in kCursors.

const Rgba kOutline = rgb(10, 8, 20);

void arrow(Canvas& c, const Paint& fill) {
    const std::vector<Pt> pts{{2, 2}, {2, 24}, {8, 19}, {12, 28}, {16, 26}, {12, 17}, {20, 17}};
    std::vector<Pt> outer;
    // The outline is the fill polygon pushed outward. Points right of x = 8 move 1.5 right and the
    // others 0.5 left; points below y = 10 move 1.5 down and the others 1 up. So (2, 2) becomes
    // (1.5, 1) and (20, 17) becomes (21.5, 18.5).
    for (const Pt& p : pts) outer.push_back({p.x + (p.x > 8 ? 1.5f : -0.5f), p.y + (p.y > 10 ? 1.5f : -1.0f)});
    c.polygon(outer, solid(kOutline));
    c.polygon(pts, fill);
}

void candle_cursor(Canvas& c) {
    c.round_rect(10, 12, 22, 31, 2, solid(kOutline));
    // The wax body is inset 1.5 pixels inside the dark rounded rectangle, so the outline shows
    // around it.
    c.round_rect(11.5f, 13.5f, 20.5f, 30, 1.5f, linear({11, 0}, rgb(255, 246, 220), {21, 0}, rgb(210, 190, 150)));
    c.line(16, 8, 16, 14, 1.5f, solid(kOutline));
    glow(c, 16, 6, 8, rgb(255, 200, 90, 200));
    c.ellipse(16, 6, 3.2f, 5.5f, radial({16, 8}, 6, rgb(255, 255, 220), rgb(255, 150, 40)));
}

void match_cursor(Canvas& c) {
    // The thick dark stroke under the thinner light one outlines the stick. The head at the
    // top-left end is layered the same way.
    c.line(8, 6, 26, 28, 4.5f, solid(kOutline));
    c.line(8, 6, 26, 28, 2.5f, solid(rgb(236, 200, 140)));
    c.circle(7, 4.5f, 3.8f, solid(kOutline));
    c.circle(7, 4.5f, 2.8f, solid(rgb(200, 40, 30)));
}

void lock_cursor(Canvas& c, bool open) {
    // An open lock moves the shackle 6 pixels right and 3 up, off the body.
    const float sx = open ? 6 : 0;
    c.ring(16 + sx, 12 - (open ? 3 : 0), 8, 4.5f, solid(kOutline));
    c.ring(16 + sx, 12 - (open ? 3 : 0), 7, 5.5f, solid(rgb(190, 190, 200)));
    c.round_rect(6, 13, 26, 30, 3, solid(kOutline));
    c.round_rect(7.5f, 14.5f, 24.5f, 28.5f, 2, gold(14, 29));
    // The keyhole: a dot with a short slot below it.
    c.circle(16, 20, 2.2f, solid(kOutline));
    c.rect(15, 20, 17, 25, solid(kOutline));
}

void magnify_cursor(Canvas& c) {
    // The handle runs down and right from the lens. Each part is a dark shape with a lighter one
    // painted over it.
    c.line(19, 19, 29, 29, 6, solid(kOutline));
    c.line(19, 19, 28, 28, 3.5f, solid(rgb(120, 70, 30)));
    c.circle(12, 12, 10, solid(kOutline));
    c.circle(12, 12, 8.5f, solid(kGold));
    c.circle(12, 12, 6.5f, radial({9, 9}, 9, rgb(220, 236, 255, 200), rgb(120, 150, 220, 120)));
}

void attach_cursor(Canvas& c) {
    // A hook on a short chain: something to hang or join.
    for (int i = 0; i < 3; ++i) {
        // Three chain links 5 pixels apart from y = 4, then a larger ring at y = 22 joined by a
        // short bar.
        const float y = 4.0f + static_cast<float>(i) * 5.0f;
        c.ring(16, y, 3.8f, 1.8f, solid(kOutline));
        c.ring(16, y, 3.0f, 2.0f, solid(rgb(200, 200, 214)));
    }
    c.ring(16, 22, 7, 3.6f, solid(kOutline));
    c.ring(16, 22, 6, 4.4f, solid(rgb(200, 200, 214)));
    c.rect(14.5f, 14, 17.5f, 17, solid(rgb(200, 200, 214)));
}

void switch_cursor(Canvas& c, bool on) {
    // The lit bulb gets a glow and a warm gradient. The unlit one is grey and struck through by a
    // red diagonal.
    if (on) glow(c, 16, 13, 15, rgb(255, 210, 110, 170));
    c.circle(16, 13, 9, solid(kOutline));
    c.circle(16, 13, 7.6f, on ? radial({14, 11}, 10, rgb(255, 252, 210), rgb(255, 190, 70)) : solid(rgb(90, 90, 110)));
    c.rect(12, 20, 20, 29, solid(kOutline));
    c.rect(13.3f, 21, 18.7f, 27.8f, solid(rgb(170, 170, 184)));
    c.line(13, 24, 19, 24, 1, solid(kOutline));
    if (!on) c.line(6, 4, 26, 26, 2.5f, solid(rgb(200, 50, 40)));
}

void ghost_cursor(Canvas& c, bool inside) {
    const Rgba body = inside ? rgb(210, 230, 255, 230) : rgb(210, 230, 255, 140);
    std::vector<Pt> pts;
    // Seventeen points from angle π to 2π round (16, 13) at radius 10. With y growing downward
    // this is the top half of the circle, the head, and the wavy hem then runs back from right to
    // left.
    for (int i = 0; i <= 16; ++i) {
        const float a = 3.14159f + 3.14159f * static_cast<float>(i) / 16.0f;
        pts.push_back({16 + 10 * std::cos(a), 13 + 10 * std::sin(a)});
    }
    pts.insert(pts.end(), {{26, 28}, {22.5f, 25}, {19, 28}, {16, 25}, {13, 28}, {9.5f, 25}, {6, 28}});
    std::vector<Pt> rim;
    // The rim is the same outline scaled by 1.12 across and 1.1 down about (16, 15), drawn first
    // so it frames the body. It is opaque for the inside cursor; the outside one has a fainter rim
    // and a light ring round the whole figure.
    for (const Pt& p : pts) rim.push_back({16 + (p.x - 16) * 1.12f, 15 + (p.y - 15) * 1.1f});
    c.polygon(rim, solid(rgb(10, 8, 20, inside ? 255 : 160)));
    c.polygon(pts, solid(body));
    c.ellipse(12.5f, 13, 1.8f, 2.6f, solid(kOutline));
    c.ellipse(19.5f, 13, 1.8f, 2.6f, solid(kOutline));
    if (!inside) c.ring(16, 16, 15, 13.5f, solid(rgb(255, 220, 150, 200)));
}

void hand_cursor(Canvas& c, bool closed) {
    // The open hand has a raised finger. The closed one starts its palm 4 pixels higher, at y = 8.
    if (!closed) {
        c.round_rect(8, 0.5f, 15, 18, 3.5f, solid(kOutline));
        c.round_rect(9.5f, 2, 13.5f, 18, 2, solid(rgb(255, 226, 196)));
    }
    const float top = closed ? 8 : 12;
    c.round_rect(6, top, 26, 30, 6, solid(kOutline));
    c.round_rect(7.5f, top + 1.5f, 24.5f, 28.5f, 5, linear({0, top}, rgb(255, 232, 204), {0, 30}, rgb(230, 180, 150)));
    for (float x = closed ? 11 : 15; x < 24; x += 4.5f) c.line(x, top + 2, x, top + 7, 1, solid(rgb(150, 100, 80)));
    // A light line across the finger's base hides the palm's outline there, joining finger and
    // palm.
    if (!closed) c.line(9.5f, 14, 13.5f, 14, 1.5f, solid(rgb(255, 226, 196)));
}

void cursors(Output& out) {
    for (const CursorArt& k : kCursors) {
        Canvas c(kCursorSize, kCursorSize);
        const std::string name(k.name);
        // Each catalogue name picks its drawing. Any name not listed falls through to the closed
        // hand, so a new kCursors entry without its own branch is drawn as one.
        if (name == "pointer") arrow(c, linear({2, 2}, rgb(255, 246, 220), {14, 26}, kGold));
        else if (name == "candle") candle_cursor(c);
        else if (name == "match") match_cursor(c);
        else if (name == "lock_open") lock_cursor(c, true);
        else if (name == "lock") lock_cursor(c, false);
        else if (name == "magnify") magnify_cursor(c);
        else if (name == "attach") attach_cursor(c);
        else if (name == "turn_on") switch_cursor(c, true);
        else if (name == "turn_off") switch_cursor(c, false);
        else if (name == "ghost_inside") ghost_cursor(c, true);
        else if (name == "ghost_outside") ghost_cursor(c, false);
        else if (name == "hand") hand_cursor(c, false);
        else hand_cursor(c, true);
        // Each picture is written under its catalogue name.
        out.png(c, "gui/cursors/" + name + ".png");
    }
}

}  // namespace

void write_spine_art(Output& out) {
    // Each step paints only its own canvases and passes them to out. The order here is only the
    // order the files are written in.
    publisher_logos(out);
    developer_logos(out);
    publisher_corner_logo(out);
    loading_screens(out);
    buttons(out);
    dialog_frames(out);
    small_controls(out);
    cursors(out);
}

}  // namespace demo
