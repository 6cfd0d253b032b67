// The demo glide game: the node "demo_glide_1" of the mini-game settings file
// (a 7 x 7 board of five kinds of gem, runs of three, won after nine removed
// gems), each kind's five pictures as vertical strips of frames
// ("<id>_normal0", "_normal1", "_active", "_disappear", "_hint" in
// gui/minigames/glide), the glide screen's background, the progress bar and
// the patch that hides the part of the bar not yet filled, the glide sounds
// (synthesised here), and the screen's skin (the bar's place in the common
// skin, its motion in the language skin).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"
#include "tools/gen_demo_data/skin_parts.h"

namespace demo {

namespace {

constexpr float pi = 3.14159265f;
constexpr int kCell = 56;
constexpr int kRows = 7, kColumns = 7;
constexpr int kBoardX = 204, kBoardY = 100;
// The progress bar's window: the bar slides in from the left of it.
constexpr int kBarX = 200, kBarY = 524, kBarW = 400, kBarH = 24;
const char* const kFolder = "gui/minigames/glide";
const char* const kSkin = "minigame_glide";

struct Gem {
    const char* id;
    Rgba light, dark;
    int corners;  // 0: round; otherwise a regular polygon
    float turn;   // of the polygon, in radians
};

const std::vector<Gem>& gems() {
    static const std::vector<Gem> list = {
        {"ruby", rgb(255, 120, 120), rgb(150, 10, 30), 0, 0.0f},
        {"emerald", rgb(140, 240, 150), rgb(10, 110, 50), 4, pi / 4},
        {"sapphire", rgb(140, 180, 255), rgb(20, 40, 150), 4, 0.0f},
        {"topaz", rgb(255, 230, 120), rgb(170, 110, 10), 3, -pi / 2},
        {"amethyst", rgb(220, 160, 255), rgb(90, 30, 140), 6, 0.0f},
    };
    return list;
}

// Frames per state, in the order of the states.
constexpr int kFrames[5] = {4, 4, 4, 6, 4};
const char* const kStates[5] = {"normal0", "normal1", "active", "disappear", "hint"};

std::vector<Pt> polygon(float cx, float cy, float r, int corners, float turn) {
    std::vector<Pt> pts;
    for (int i = 0; i < corners; ++i) {
        const float a = turn + 2 * pi * float(i) / float(corners);
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return pts;
}

// The gem of a kind centred in a frame at (cx, cy), of radius r, lit from
// the upper left with its highlight at `shine` (0..1 across the gem).
void gem(Canvas& c, const Gem& g, float cx, float cy, float r, float shine, float brightness = 0.0f) {
    const Rgba light = mix(g.light, rgb(255, 255, 255), brightness);
    const Rgba dark = mix(g.dark, g.light, brightness * 0.6f);
    const Paint body = radial({cx - r * 0.35f, cy - r * 0.35f}, r * 1.5f, light, dark);
    const Rgba rim = mix(g.dark, rgb(0, 0, 0), 0.4f);
    if (g.corners == 0) {
        c.circle(cx, cy, r, solid(rim));
        c.circle(cx, cy, r - 2.0f, body);
    } else {
        c.polygon(polygon(cx, cy, r * 1.1f, g.corners, g.turn), solid(rim));
        c.polygon(polygon(cx, cy, r * 1.1f - 2.5f, g.corners, g.turn), body);
    }
    // A facet of light travelling across the gem.
    const float sx = cx - r * 0.5f + r * shine, sy = cy - r * 0.45f + r * 0.3f * shine;
    c.ellipse(sx, sy, r * 0.28f, r * 0.16f, solid(rgb(255, 255, 255, 170)));
}

// A four-pointed sparkle of size s at (x, y), transparent around it.
void sparkle(Canvas& c, float x, float y, float s, int alpha) {
    const Rgba white = rgb(255, 255, 240, alpha);
    c.polygon({{x - s, y}, {x - s * 0.15f, y - s * 0.15f}, {x, y - s}, {x + s * 0.15f, y - s * 0.15f}, {x + s, y},
               {x + s * 0.15f, y + s * 0.15f}, {x, y + s}, {x - s * 0.15f, y + s * 0.15f}},
              solid(white));
    style::glow(c, x, y, s * 0.7f, rgb(255, 255, 220, alpha / 2));
}

// One state's strip: its frames stacked from the top.
Canvas gem_strip(const Gem& g, int state) {
    const int frames = kFrames[state];
    Canvas c(kCell, kCell * frames);
    const float r = float(kCell) * 0.36f;
    for (int f = 0; f < frames; ++f) {
        const float t = float(f) / float(frames);
        const float cx = float(kCell) / 2, cy = float(kCell) * (float(f) + 0.5f);
        switch (state) {
            case 0:  // resting: the light drifts slowly across
                gem(c, g, cx, cy, r, 0.3f + 0.15f * std::sin(2 * pi * t));
                break;
            case 1:  // drawn additively over normal0: a sparkle that flares and fades
                sparkle(c, cx + r * 0.35f, cy - r * 0.4f, r * (0.35f + 0.5f * std::sin(pi * (t + 0.125f))),
                        int(230 * std::sin(pi * (t + 0.125f))));
                break;
            case 2:  // active: brighter, with a pulsing gold ring
                style::glow(c, cx, cy, r * 1.35f, rgb(255, 230, 150, int(120 + 80 * std::sin(2 * pi * t))));
                gem(c, g, cx, cy, r, 0.6f, 0.35f);
                c.ring(cx, cy, r * 1.3f, r * 1.3f - 2.5f, solid(rgb(255, 220, 120, 220)));
                break;
            case 3: {  // disappearing: shrinks, brightens and scatters light
                const float k = 1.0f - t;
                style::glow(c, cx, cy, r * (0.8f + 0.8f * t), rgb(255, 250, 220, int(200 * k)));
                if (k > 0.2f) gem(c, g, cx, cy, r * k, 0.5f, t);
                for (int i = 0; i < 6; ++i) {
                    const float a = 2 * pi * float(i) / 6 + t;
                    sparkle(c, cx + std::cos(a) * r * 1.2f * t, cy + std::sin(a) * r * 1.2f * t, 3.0f + 3 * t,
                            int(220 * k));
                }
                break;
            }
            default:  // hint, drawn additively over normal0: a breathing halo
                c.ring(cx, cy, r * 1.25f, r * 1.05f,
                       solid(rgb(120, 200, 255, int(110 + 100 * std::sin(pi * t)))));
                break;
        }
    }
    return c;
}

Canvas background() {
    Canvas c(800, 600);
    style::night_sky(c, 430, 61);
    style::hills(c, 480, 28, 150, 62, style::kHillFar, style::kHillNear);
    style::panel(c, float(kBoardX - 16), float(kBoardY - 16), float(kBoardX + kColumns * kCell + 16),
                 float(kBoardY + kRows * kCell + 16), 14);
    // The board's cells, faintly chequered.
    for (int r = 0; r < kRows; ++r)
        for (int col = 0; col < kColumns; ++col)
            c.rect(float(kBoardX + col * kCell), float(kBoardY + r * kCell), float(kBoardX + (col + 1) * kCell),
                   float(kBoardY + (r + 1) * kCell),
                   solid((r + col) % 2 ? rgb(30, 24, 60, 200) : rgb(38, 30, 72, 200)));
    // The progress bar's empty track and its frame.
    c.round_rect(float(kBarX - 6), float(kBarY - 6), float(kBarX + kBarW + 6), float(kBarY + kBarH + 6), 8,
                 solid(style::kGoldDark));
    c.rect(float(kBarX), float(kBarY), float(kBarX + kBarW), float(kBarY + kBarH), solid(style::kPanelDark));
    TextPainter(TextPainter::Face::serif_bold, 17)
        .draw_shadowed(c, 400, 577, "Drag a row or a column; line up three alike across it.", solid(style::kInk),
                       rgb(0, 0, 0, 255));
    style::screen_border(c);
    return c;
}

// The filled bar.
Canvas progress_bar() {
    Canvas c(kBarW, kBarH);
    c.shade(linear({0, 0}, rgb(255, 236, 150), {0, float(kBarH)}, rgb(200, 120, 30)));
    for (int x = -kBarH; x < kBarW; x += 18)
        c.polygon({{float(x), float(kBarH)}, {float(x + 8), float(kBarH)}, {float(x + 8 + kBarH), 0},
                   {float(x + kBarH), 0}},
                  solid(rgb(255, 255, 255, 50)));
    return c;
}

// Drawn over the bar: the background left of the track (where the part of
// the bar not yet filled waits) and the track's frame; transparent elsewhere.
Canvas progress_patch(const Canvas& back) {
    Canvas c(800, 600);
    c.draw(back.crop(0, kBarY - 8, kBarX, kBarH + 16), 0, kBarY - 8);
    for (int side = 0; side < 4; ++side) {
        const float x0 = float(kBarX - 6), y0 = float(kBarY - 6), x1 = float(kBarX + kBarW + 6),
                    y1 = float(kBarY + kBarH + 6);
        const Paint gold = solid(style::kGold);
        if (side == 0) c.rect(x0, y0, x1, y0 + 4, gold);
        if (side == 1) c.rect(x0, y1 - 4, x1, y1, gold);
        if (side == 2) c.rect(x0, y0, x0 + 4, y1, gold);
        if (side == 3) c.rect(x1 - 4, y0, x1, y1, gold);
    }
    return c;
}

// ---------------------------------------------------------------- sounds

// A mono 16-bit WAV file of the samples (-1..1) at 22050 Hz.
std::string wav(const std::vector<float>& samples) {
    std::string out;
    const auto u32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF);
    };
    const auto u16 = [&out](std::uint16_t v) {
        out += char(v & 0xFF);
        out += char(v >> 8);
    };
    const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
    out += "RIFF";
    u32(36 + bytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    out += "data";
    u32(bytes);
    for (float s : samples) u16(std::uint16_t(std::int16_t(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f))));
    return out;
}

// A plucked tone gliding from hz to hz_end, with a quick decay.
std::vector<float> pluck(float seconds, float hz, float hz_end, float decay, float level) {
    std::vector<float> s;
    const int n = int(seconds * 22050);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / 22050.0f;
        phase += 2 * double(pi) * double(hz + (hz_end - hz) * t / seconds) / 22050.0;
        const float attack = std::min(1.0f, t / 0.003f);
        s.push_back(level * attack * std::exp(-t / decay) * float(std::sin(phase) + 0.25 * std::sin(3 * phase)));
    }
    return s;
}

void sounds(Output& out) {
    const struct {
        const char* name;
        std::vector<float> samples;
    } list[] = {
        {"user_catch_line", pluck(0.08f, 520, 560, 0.025f, 0.5f)},
        {"user_release_line", pluck(0.08f, 560, 480, 0.025f, 0.4f)},
        {"line_attaching", pluck(0.12f, 180, 120, 0.04f, 0.7f)},
        {"line_falled", pluck(0.15f, 140, 90, 0.05f, 0.7f)},
        {"elements_disappearing", pluck(0.5f, 700, 1400, 0.18f, 0.5f)},
        {"normal1", pluck(0.06f, 2200, 2600, 0.015f, 0.06f)},
        {"active", pluck(0.07f, 900, 1000, 0.02f, 0.25f)},
    };
    for (const auto& s : list) out.text(std::string("sound/game/glide/") + s.name + ".wav", wav(s.samples));
}

}  // namespace

void add_glide_minigame(Output& out, XmlNode& mini_games) {
    for (const Gem& g : gems())
        for (int state = 0; state < 5; ++state)
            out.png(gem_strip(g, state), std::string(kFolder) + "/" + g.id + "_" + kStates[state] + ".png");
    const Canvas back = background();
    out.png(back, "gui/minigames/glide_background.png");
    out.png(progress_bar(), "gui/minigames/progress.png");
    out.png(progress_patch(back), "gui/minigames/progress_patch.png");
    sounds(out);

    XmlNode& node = mini_games.child("demo_glide_1");
    node.attr("screen_skin_name", kSkin)
        .attr("cells_images_dir", std::string("data/") + kFolder)
        .attr("num_consume_for_complete", "9");
    node.child("board")
        .attr("pos", std::to_string(kBoardX) + "; " + std::to_string(kBoardY))
        .attr("rows_cols", std::to_string(kRows) + "; " + std::to_string(kColumns));
    node.child("consume").attr("num", "3").attr("dist_start", "14").attr("dist_finish", "22");
    node.child("line")
        .attr("initial_speed", "120")
        .attr("acceleration", "2400")
        .attr("speed_max", "900")
        .attr("back_accel_path", "40");
    node.child("elements").child("states").child("normal1").attr("time_interval", "4; 12");
    const float times[5] = {1.2f, 0.5f, 0.6f, 0.45f, 0.9f};
    for (std::size_t k = 0; k < gems().size(); ++k) {
        XmlNode& element = node.child("element" + std::to_string(k));
        element.attr("id", gems()[k].id);
        XmlNode& states = element.child("states");
        for (int state = 0; state < 5; ++state) {
            char time[16];
            std::snprintf(time, sizeof time, "%g", double(times[state]));
            states.child(kStates[state]).attr("rows_in_animation", std::to_string(kFrames[state])).attr("animation_time",
                                                                                                       time);
        }
    }
}

void add_glide_skin(SkinParts& skin) {
    XmlNode& screen = skin.primary.child(kSkin);
    screen.attr("dimensions", "800; 600").attr("background", "data/gui/minigames/glide_background");
    screen.attr("notice", "MiniGameComplete");  // beside the board (skin_dialogs.cpp)
    screen.child("progress").attr("speed_max", "0.6").attr("accel", "2.5").attr("back_accel_path", "0.08");
    skin.common.child(kSkin).child("progress").attr("position",
                                                     std::to_string(kBarX) + "; " + std::to_string(kBarY));
}

}  // namespace demo
