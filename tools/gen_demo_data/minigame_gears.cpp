// The demo gears board "demo_gears_1": its node of the mini-game settings
// file, the gear pictures painted to the game's tooth model (so that drawn
// teeth interlock where the game meshes two gears), their shadows (one type
// has none and gets the game's round shadow), the axis pictures, the border,
// the screen's background and the sounds.
//
// The board: a turning drive gear on the left (start) and one on the right
// (finish); three points between them take, in order, the large, the small
// and the steel gear, each at a meshing distance from its neighbours; three
// more points are dead ends. The loose gears are the large, the steel and
// two small ones.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/sound_synth.h"

namespace demo {

namespace {

constexpr float kGearsPi = 3.14159265358979f;
const std::string kImages = "gui/minigames/gears";  // below the data folder

// The tooth model of the board: tooth height, base, top and gap.
constexpr float kToothH = 10.0f, kToothL0 = 10.0f, kToothL1 = 4.0f, kToothD = 10.0f;

struct GearKind {
    const char* image;
    unsigned teeth;
    unsigned loose;
    bool shadow;  // a shadow picture of its own
    Rgba light, dark;
    int spokes;
};

// Types in settings order; the drive gear is the start and finish gear.
const GearKind kKinds[] = {
    {"gear_small", 10, 2, false, rgb(236, 200, 110), rgb(150, 104, 38), 4},
    {"gear_steel", 14, 1, true, rgb(214, 222, 230), rgb(96, 106, 120), 5},
    {"gear_large", 20, 1, true, rgb(232, 150, 100), rgb(132, 64, 34), 6},
    {"gear_drive", 16, 0, true, rgb(250, 214, 120), rgb(150, 90, 30), 3},
};
constexpr unsigned kDrive = 3;

// The bar between the board and the tray, the tray, and the loose gears'
// field (its middle is the tray's).
constexpr float kBarX0 = 588, kBarX1 = 602;
constexpr float kTrayX0 = 608, kTrayY0 = 30, kTrayX1 = 770, kTrayY1 = 570;
constexpr int kFieldX0 = 612, kFieldY0 = 78, kFieldX1 = 766, kFieldY1 = 552;

// The game's pitch radius: teeth x (d + l0) x 1 / (2 pi).
float pitch_radius(unsigned teeth) { return static_cast<float>(teeth) * (kToothD + kToothL0) * 0.15915494f; }
float outer_radius(unsigned teeth) { return pitch_radius(teeth) + kToothH; }

// Two gears mesh at centre distances from ra + rb + h to ra + rb + 2h; the
// board puts them 1.3 h apart, where the teeth reach well into the gaps.
float meshing_distance(unsigned a, unsigned b) {
    return pitch_radius(kKinds[a].teeth) + pitch_radius(kKinds[b].teeth) + 1.3f * kToothH;
}

Pt step(Pt from, unsigned a, unsigned b, float degrees) {
    const float d = meshing_distance(a, b), t = degrees * kGearsPi / 180.0f;
    return {from.x + d * std::cos(t), from.y + d * std::sin(t)};
}

// The points in settings order: 0 start, 1 finish, 2-4 the chain (large,
// small, steel), 5-7 dead ends.
std::vector<Pt> board_points() {
    const Pt start{120.0f, 330.0f};
    const Pt large = step(start, kDrive, 2, -22.0f);
    const Pt small = step(large, 2, 0, 38.0f);
    const Pt steel = step(small, 0, 1, -34.0f);
    const Pt finish = step(steel, 1, kDrive, 12.0f);
    return {start,
            finish,
            large,
            small,
            steel,
            step(start, kDrive, 1, 100.0f),   // a steel gear below the start
            step(large, 2, 1, -84.0f),        // a steel gear above the large one
            step(finish, kDrive, 0, -72.0f)};  // a small gear above the finish
}

std::string pair(float x, float y) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f;%.1f", static_cast<double>(x), static_cast<double>(y));
    return text;
}

// ---- pictures ----

// The tooth corners of tooth k, as the game's outline draws them: the base
// from angle kT to kT + A on the pitch circle, the top h further out and
// l1 wide.
struct ToothQuad {
    Pt p[4];  // base start, base end, top end, top start
};

ToothQuad tooth(float r, unsigned teeth, int k) {
    const float A = kToothL0 / r, T = 2.0f * kGearsPi / static_cast<float>(teeth);
    const float a0 = static_cast<float>(k) * T, a1 = a0 + A;
    const Pt p1{r * std::cos(a0), r * std::sin(a0)}, p2{r * std::cos(a1), r * std::sin(a1)};
    const Pt m{(p1.x + p2.x) / 2.0f, (p1.y + p2.y) / 2.0f};
    const float ml = std::hypot(m.x, m.y), tl = std::hypot(p2.x - p1.x, p2.y - p1.y);
    const Pt n{m.x / ml, m.y / ml}, t{(p2.x - p1.x) / tl, (p2.y - p1.y) / tl};
    const Pt top{m.x + n.x * kToothH, m.y + n.y * kToothH};
    return {{p1, p2, {top.x + t.x * kToothL1 / 2.0f, top.y + t.y * kToothL1 / 2.0f},
             {top.x - t.x * kToothL1 / 2.0f, top.y - t.y * kToothL1 / 2.0f}}};
}

bool inside_quad(const ToothQuad& q, float x, float y) {
    bool negative = false, positive = false;
    for (int i = 0; i < 4; ++i) {
        const Pt a = q.p[i], b = q.p[(i + 1) % 4];
        const float cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
        negative = negative || cross < 0.0f;
        positive = positive || cross > 0.0f;
    }
    return !(negative && positive);
}

// The gear's outline: the pitch disc and the teeth (x, y from the centre).
bool inside_gear(unsigned teeth, float x, float y) {
    const float r = pitch_radius(teeth);
    const float rho2 = x * x + y * y;
    if (rho2 <= r * r) return true;
    if (rho2 > (r + kToothH + 1.0f) * (r + kToothH + 1.0f)) return false;
    float phi = std::atan2(y, x);
    if (phi < 0.0f) phi += 2.0f * kGearsPi;
    const int k = static_cast<int>(phi / (2.0f * kGearsPi / static_cast<float>(teeth)));
    for (int kk = k - 1; kk <= k + 1; ++kk)
        if (inside_quad(tooth(r, teeth, kk), x, y)) return true;
    return false;
}

int picture_side(unsigned teeth) { return 2 * static_cast<int>(std::ceil(outer_radius(teeth))) + 4; }

Canvas gear_picture(const GearKind& kind) {
    const int side = picture_side(kind.teeth);
    const float c = static_cast<float>(side) / 2.0f, r = pitch_radius(kind.teeth);
    Canvas canvas(side, side);
    auto at = [c](float x, float y) { return Pt{x - c, y - c}; };
    // Metal lit from the top left.
    const Paint metal = [&](float x, float y) {
        const Pt p = at(x, y);
        const float light = std::clamp(0.55f - (p.x + p.y) / (4.0f * r), 0.0f, 1.0f);
        return mix(kind.dark, kind.light, light);
    };
    canvas.fill([&](float x, float y) { const Pt p = at(x, y); return inside_gear(kind.teeth, p.x, p.y); }, metal,
                0, 0, static_cast<float>(side), static_cast<float>(side));
    // A groove inside the teeth, recessed windows between the spokes, the hub.
    canvas.ring(c, c, 0.86f * r, 0.80f * r, solid(mix(kind.dark, rgb(0, 0, 0), 0.35f)));
    const float inner = 0.34f * r, outer = 0.70f * r;
    const float spoke = 2.0f * kGearsPi / static_cast<float>(kind.spokes);
    const float half_width = std::max(3.0f, 0.11f * r);
    const Paint recess = [&](float x, float y) {
        const Pt p = at(x, y);
        return mix(mix(kind.dark, rgb(20, 14, 10), 0.55f), kind.dark, 0.5f + (p.y - p.x) / (4.0f * r));
    };
    canvas.fill(
        [&](float x, float y) {
            const Pt p = at(x, y);
            const float rho = std::hypot(p.x, p.y);
            if (rho < inner || rho > outer) return false;
            float phi = std::atan2(p.y, p.x) + kGearsPi / 7.0f;
            phi -= spoke * std::floor(phi / spoke);
            const float across = rho * std::sin(std::min(phi, spoke - phi));
            return across > half_width;
        },
        recess, 0, 0, static_cast<float>(side), static_cast<float>(side));
    canvas.circle(c, c, 0.30f * r, radial({c - 0.1f * r, c - 0.1f * r}, 0.35f * r, kind.light, kind.dark));
    canvas.ring(c, c, 0.30f * r, 0.26f * r, solid(mix(kind.dark, rgb(0, 0, 0), 0.4f)));
    canvas.circle(c, c, 0.10f * r, solid(rgb(30, 26, 24)));
    if (&kind == &kKinds[kDrive]) canvas.ring(c, c, 0.78f * r, 0.72f * r, solid(rgb(170, 40, 36)));
    return canvas;
}

Canvas gear_shadow(const GearKind& kind) {
    const int side = picture_side(kind.teeth);
    const float c = static_cast<float>(side) / 2.0f;
    Canvas canvas(side, side);
    canvas.fill([&](float x, float y) { return inside_gear(kind.teeth, x - c, y - c); }, solid(rgb(0, 0, 0, 110)), 0, 0,
                static_cast<float>(side), static_cast<float>(side));
    return canvas;
}

// A free axis: a steel stud with a hole; a busy one glows around it.
Canvas axis_picture(bool busy) {
    Canvas canvas(28, 28);
    if (busy) canvas.ring(14, 14, 13.5f, 9.0f, radial({14, 14}, 13.5f, rgb(255, 200, 90, 230), rgb(255, 120, 20, 60)));
    canvas.circle(14, 14, 9.0f, radial({11, 11}, 11.0f, rgb(200, 206, 214), rgb(70, 74, 84)));
    canvas.ring(14, 14, 9.0f, 7.5f, solid(rgb(40, 42, 48)));
    canvas.circle(14, 14, 3.5f, solid(rgb(16, 16, 18)));
    return canvas;
}

// The frame over the board: a brass edge round the board and the bar that
// sets the tray of loose gears apart; transparent inside.
//
// The tray lies between the bar and the frame's right edge (774). The loose
// gears stand in a column in the middle of the field, the largest on top:
// it (outer radius 73.7, picture 152 wide) and its shadow (10 further
// right) stay inside the tray, and its top clear of the screen's close
// button (down to y 56); the smallest ends at the field's bottom, its
// shadow 14 lower, above the tray's bottom.
Canvas border_picture() {
    Canvas canvas(800, 600);
    const Paint brass = linear({0, 0}, rgb(214, 170, 84), {0, 600}, rgb(120, 80, 30));
    const auto band = [&](float x0, float y0, float x1, float y1) {
        canvas.rect(x0, y0, x1, y1, brass);
        canvas.rect(x0 + 2, y0 + 2, x1 - 2, y0 + 4, solid(rgb(250, 226, 150, 160)));
    };
    band(14, 14, 786, 26);
    band(14, 574, 786, 586);
    band(14, 14, 26, 586);
    band(774, 14, 786, 586);
    band(kBarX0, 14, kBarX1, 586);
    for (float y : {40.0f, 300.0f, 560.0f})
        for (float x : {20.0f, (kBarX0 + kBarX1) / 2, 780.0f}) {
            canvas.circle(x, y, 5.0f, radial({x - 1.5f, y - 1.5f}, 6.0f, rgb(255, 236, 180), rgb(110, 70, 24)));
        }
    return canvas;
}

Canvas background_picture(const std::vector<Pt>& points) {
    Canvas canvas(800, 600);
    canvas.shade([](float x, float y) {
        const float n = fractal_noise(x / 90.0f, y / 90.0f, 77);
        return mix(rgb(34, 44, 58), rgb(62, 76, 92), 0.25f + 0.6f * n - y / 1800.0f);
    });
    // Faint drawing lines, as on a workshop plan.
    for (float x = 40.0f; x < kBarX0; x += 40.0f) canvas.line(x, 26, x, 574, 1.0f, solid(rgb(150, 190, 230, 26)));
    for (float y = 40.0f; y < 574.0f; y += 40.0f) canvas.line(26, y, kBarX0, y, 1.0f, solid(rgb(150, 190, 230, 26)));
    // The tray of loose gears.
    canvas.round_rect(kTrayX0, kTrayY0, kTrayX1, kTrayY1, 12,
                      linear({0, kTrayY0}, rgb(24, 28, 34), {0, kTrayY1}, rgb(40, 46, 54)));
    // Plates under the start and the finish gear.
    const float plate = outer_radius(kKinds[kDrive].teeth) + 12.0f;
    canvas.circle(points[0].x, points[0].y, plate,
                  radial({points[0].x - 10, points[0].y - 10}, plate, rgb(96, 150, 96), rgb(30, 60, 34)));
    canvas.circle(points[1].x, points[1].y, plate,
                  radial({points[1].x - 10, points[1].y - 10}, plate, rgb(200, 120, 90), rgb(90, 36, 26)));
    for (const Pt& p : {points[0], points[1]})
        for (int k = 0; k < 6; ++k) {
            const float a = static_cast<float>(k) * kGearsPi / 3.0f;
            canvas.circle(p.x + (plate - 6.0f) * std::cos(a), p.y + (plate - 6.0f) * std::sin(a), 2.5f,
                          solid(rgb(210, 210, 200)));
        }
    // The screen's border, under the game (see the separate window's frame).
    style::screen_border(canvas);
    return canvas;
}

// ---- sounds ----

void add(Wave& into, const Wave& part, double at, float gain) {
    const std::size_t start = static_cast<std::size_t>(at * into.rate);
    if (into.samples.size() < start + part.samples.size()) into.samples.resize(start + part.samples.size(), 0.0f);
    for (std::size_t i = 0; i < part.samples.size(); ++i) into.samples[start + i] += gain * part.samples[i];
}

// One second of turning gears: a low hum and eight ticks, so that it loops.
Wave rotation_loop() {
    Wave w;
    w.rate = 22050;
    w.samples.assign(22050, 0.0f);
    for (int i = 0; i < 22050; ++i)
        w.samples[static_cast<std::size_t>(i)] =
            0.06f * static_cast<float>(std::sin(2.0 * kGearsPi * 110.0 * i / 22050.0) +
                                       0.5 * std::sin(2.0 * kGearsPi * 220.0 * i / 22050.0));
    const Wave tick = noise_burst(22050, 0.03, 0.5, 0.006, 0.5f);
    for (int k = 0; k < 8; ++k) add(w, tick, k / 8.0, 1.0f);
    w.samples.resize(22050);
    return w;
}

}  // namespace

void add_gears_minigame_node(XmlNode& mini_games) {
    const std::vector<Pt> points = board_points();
    XmlNode& node = mini_games.child("demo_gears_1");
    node.attr("screen_skin_name", "minigame_gears")
        .attr("gears_images_dir", "data/" + kImages)
        .attr("game_field_border", "data/" + kImages + "/border");
    node.child("gear_attach")
        .attr("distance", "30")
        .attr("initial_speed", "1.5")
        .attr("speed_max", "6")
        .attr("acceleration", "12")
        .attr("back_acceleration", "12");
    node.child("gear_shadow_shift").attr("free", "10;14").attr("attached", "4;6");
    XmlNode& gears = node.child("gears");
    gears.attr("alpha_min", "140");
    gears.child("tooth").attr("h", "10").attr("l0", "10").attr("l1", "4").attr("d", "10");
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        gears.child("gear" + std::to_string(i))
            .attr("image", kKinds[i].image)
            .attr("n", std::to_string(kKinds[i].teeth))
            .attr("num", std::to_string(kKinds[i].loose));
    node.child("game_field")
        .attr("min", std::to_string(kFieldX0) + ";" + std::to_string(kFieldY0))
        .attr("max", std::to_string(kFieldX1) + ";" + std::to_string(kFieldY1));
    XmlNode& list = node.child("points");
    for (std::size_t i = 0; i < points.size(); ++i) list.attr("point" + std::to_string(i), pair(points[i].x, points[i].y));
    XmlNode& ends = node.child("ends");
    ends.child("start").attr("point", "0").attr("gear", std::to_string(kDrive)).attr("speed", "1.2");
    ends.child("finish").attr("point", "1").attr("gear", std::to_string(kDrive));
}

void write_gears_minigame(Output& out) {
    for (const GearKind& kind : kKinds) {
        out.png(gear_picture(kind), kImages + "/" + kind.image + ".png");
        if (kind.shadow) out.png(gear_shadow(kind), kImages + "/" + kind.image + "_shadow.png");
    }
    out.png(axis_picture(false), kImages + "/axis.png");
    out.png(axis_picture(true), kImages + "/axis_busy.png");
    out.png(border_picture(), kImages + "/border.png");
    out.png(background_picture(board_points()), "gui/minigames/gears_background.png");

    const std::string sounds = "sound/game/gears/";
    out.text(sounds + "gears_rotation.wav", wav_file(rotation_loop(), 16));
    Wave catch_attached = tone(22050, 0.14, 520, 380, 0.03, 0.45f);
    add(catch_attached, noise_burst(22050, 0.04, 0.3, 0.008, 0.5f), 0.0, 1.0f);
    out.text(sounds + "element_catch_attached.wav", wav_file(catch_attached, 16));
    out.text(sounds + "element_catch_free.wav", wav_file(tone(22050, 0.09, 900, 780, 0.02, 0.4f), 16));
    Wave attaching = noise_burst(22050, 0.3, 0.85, 0.09, 0.45f);
    add(attaching, tone(22050, 0.12, 700, 520, 0.03, 0.5f), 0.2, 1.0f);
    out.text(sounds + "element_release_attaching.wav", wav_file(attaching, 16));
    out.text(sounds + "element_release_free.wav", wav_file(noise_burst(22050, 0.14, 0.92, 0.035, 0.7f), 16));
    Wave connected = tone(22050, 0.25, 1250, 1180, 0.06, 0.35f);
    add(connected, tone(22050, 0.2, 1870, 1800, 0.05, 0.25f), 0.01, 1.0f);
    add(connected, noise_burst(22050, 0.05, 0.2, 0.01, 0.5f), 0.0, 1.0f);
    out.text(sounds + "gears_connected.wav", wav_file(connected, 16));
}

}  // namespace demo
