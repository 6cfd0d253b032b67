// The demo object catalogue: static objects (with items), an animated and a
// compound object with a light source, the dynamic objects' pictures, shadows,
// icons and parts.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

// Pi as a float, for the angle steps in the clock and star pictures.
constexpr float kPi = 3.14159265f;

// Object descriptions go under logic/objects and their pictures under gui/objects.
const char* kObjectsFolder = "logic/objects";
const char* kImagesFolder = "gui/objects";

// b writes a bool as the "true"/"false" text the XML uses, and pt formats a point as "x;y" for
// junction points.
std::string b(bool v) { return v ? "true" : "false"; }
std::string pt(int x, int y) { return std::to_string(x) + ";" + std::to_string(y); }

// ---- pictures ---------------------------------------------------------------

Paint shade(Rgba light, Rgba dark, float cx, float cy, float r) {
    // The gradient's centre is moved up and left by 0.35 r and its radius stretched to 1.4 r, so
    // the light falls from the upper left. For r = 20 at (25,38) the centre is (18,31) and the
    // radius 28.
    return radial(Pt{cx - r * 0.35f, cy - r * 0.35f}, r * 1.4f, light, dark);
}

Canvas apple(Rgba light, Rgba dark) {
    Canvas c(64, 64);
    // The apple is two overlapping discs 14 px apart, each shaded from its own centre.
    c.circle(25, 38, 20, shade(light, dark, 25, 38, 20));
    c.circle(39, 38, 20, shade(light, dark, 39, 38, 20));
    c.line(32, 20, 35, 8, 3, solid(rgb(100, 60, 20)));
    c.ellipse(42, 12, 8, 4, solid(rgb(60, 160, 50)));
    return c;
}

Canvas pear() {
    Canvas c(64, 64);
    const Paint p = shade(rgb(230, 230, 110), rgb(150, 160, 40), 32, 40, 20);
    c.circle(32, 44, 18, p);
    c.circle(32, 24, 11, p);
    c.line(32, 14, 30, 5, 3, solid(rgb(100, 60, 20)));
    return c;
}

Canvas ball() {
    Canvas c(64, 64);
    c.circle(32, 34, 26, shade(rgb(120, 160, 255), rgb(20, 40, 150), 32, 34, 26));
    // The predicate keeps the points of the ball's disc within 5 px of its centre row. The box
    // 6..58 by 29..39 encloses that band, which is painted white.
    c.fill([](float x, float y) { return (x - 32) * (x - 32) + (y - 34) * (y - 34) <= 26 * 26 && std::fabs(y - 34) < 5; },
           solid(rgb(250, 250, 250)), 6, 29, 58, 39);
    return c;
}

Canvas clock() {
    Canvas c(64, 64);
    c.circle(32, 32, 28, solid(rgb(90, 50, 20)));
    c.circle(32, 32, 23, radial(Pt{32, 32}, 24, rgb(255, 250, 230), rgb(220, 210, 180)));
    for (int i = 0; i < 12; ++i) {
        // Twelve ticks at 30 degree steps, from radius 18 to 21.
        const float a = static_cast<float>(i) * kPi / 6;
        c.line(32 + 18 * std::cos(a), 32 + 18 * std::sin(a), 32 + 21 * std::cos(a), 32 + 21 * std::sin(a), 2,
               solid(rgb(40, 40, 40)));
    }
    c.line(32, 32, 32, 15, 3, solid(rgb(20, 20, 20)));
    c.line(32, 32, 44, 38, 2.5f, solid(rgb(20, 20, 20)));
    c.circle(32, 32, 3, solid(rgb(180, 20, 20)));
    return c;
}

Canvas coin() {
    Canvas c(40, 40);
    c.circle(20, 20, 18, shade(rgb(255, 240, 140), rgb(190, 140, 20), 20, 20, 18));
    c.ring(20, 20, 14, 12, solid(rgb(170, 120, 10)));
    c.rect(18, 12, 22, 28, solid(rgb(170, 120, 10)));
    return c;
}

Canvas cup() {
    Canvas c(64, 64);
    c.ring(48, 36, 11, 6, solid(rgb(200, 210, 240)));
    c.polygon({{12, 18}, {52, 18}, {46, 56}, {18, 56}}, linear(Pt{12, 0}, rgb(250, 250, 255), Pt{52, 0}, rgb(170, 180, 220)));
    c.ellipse(32, 18, 20, 4, solid(rgb(120, 70, 30)));
    c.rect(18, 34, 46, 38, solid(rgb(60, 90, 200)));
    return c;
}

Canvas vase() {
    Canvas c(64, 80);
    const Paint p = linear(Pt{12, 0}, rgb(200, 120, 220), Pt{52, 0}, rgb(90, 30, 110));
    c.ellipse(32, 52, 22, 24, p);
    c.rect(24, 10, 40, 34, p);
    c.ellipse(32, 10, 12, 4, solid(rgb(110, 40, 130)));
    c.line(14, 52, 50, 52, 3, solid(rgb(250, 220, 90)));
    return c;
}

Canvas bottle() {
    Canvas c(48, 80);
    const Paint glass = linear(Pt{10, 0}, rgb(120, 220, 140, 230), Pt{40, 0}, rgb(20, 110, 50, 230));
    c.round_rect(8, 30, 40, 78, 7, glass);
    c.rect(18, 8, 30, 32, glass);
    c.rect(17, 2, 31, 10, solid(rgb(150, 100, 50)));
    c.rect(12, 44, 36, 60, solid(rgb(245, 235, 200)));
    return c;
}

Canvas book() {
    Canvas c(64, 48);
    c.round_rect(4, 6, 60, 44, 3, solid(rgb(240, 235, 220)));
    c.round_rect(4, 4, 56, 42, 3, linear(Pt{0, 4}, rgb(170, 60, 40), Pt{0, 42}, rgb(110, 30, 20)));
    c.rect(12, 14, 48, 17, solid(rgb(230, 190, 60)));
    c.rect(12, 22, 40, 24, solid(rgb(230, 190, 60)));
    return c;
}

Canvas hat() {
    Canvas c(72, 56);
    c.ellipse(36, 46, 33, 8, solid(rgb(40, 40, 50)));
    c.round_rect(18, 6, 54, 46, 4, linear(Pt{18, 0}, rgb(90, 90, 110), Pt{54, 0}, rgb(30, 30, 40)));
    c.rect(18, 34, 54, 40, solid(rgb(190, 30, 40)));
    return c;
}

Canvas star() {
    Canvas c(64, 64);
    std::vector<Pt> pts;
    for (int i = 0; i < 10; ++i) {
        // Ten points start straight up (−π/2) and step 36 degrees, alternating radius 30 and 12,
        // to give a five-pointed star.
        const float a = -kPi / 2 + static_cast<float>(i) * kPi / 5;
        const float r = i % 2 == 0 ? 30.0f : 12.0f;
        pts.push_back(Pt{32 + r * std::cos(a), 34 + r * std::sin(a)});
    }
    c.polygon(pts, radial(Pt{32, 34}, 30, rgb(255, 250, 160), rgb(240, 170, 0)));
    return c;
}

Canvas mushroom() {
    Canvas c(64, 64);
    c.round_rect(24, 30, 40, 62, 5, solid(rgb(240, 230, 200)));
    // The cap is the upper half of an ellipse with radii 28 and 26 centred at (32,34); the
    // condition y ≤ 34 cuts off its lower half over the stem.
    c.fill([](float x, float y) { return y <= 34 && (x - 32) * (x - 32) / (28.0f * 28) + (y - 34) * (y - 34) / (26.0f * 26) <= 1; },
           linear(Pt{0, 8}, rgb(240, 60, 50), Pt{0, 34}, rgb(150, 20, 20)), 4, 8, 60, 35);
    c.circle(22, 22, 4, solid(rgb(255, 255, 255)));
    c.circle(38, 16, 3, solid(rgb(255, 255, 255)));
    c.circle(44, 28, 3, solid(rgb(255, 255, 255)));
    return c;
}

Canvas bell() {
    Canvas c(56, 64);
    c.circle(28, 56, 6, solid(rgb(120, 80, 10)));
    c.polygon({{28, 6}, {38, 12}, {42, 34}, {52, 52}, {4, 52}, {14, 34}, {18, 12}},
              linear(Pt{4, 0}, rgb(255, 230, 120), Pt{52, 0}, rgb(170, 120, 20)));
    c.ring(28, 6, 5, 2, solid(rgb(170, 120, 20)));
    return c;
}

Canvas key() {
    Canvas c(64, 32);
    const Paint gold = linear(Pt{0, 6}, rgb(255, 230, 120), Pt{0, 26}, rgb(170, 120, 20));
    c.ring(14, 16, 11, 5, gold);
    c.rect(24, 13, 58, 19, gold);
    c.rect(46, 19, 50, 27, gold);
    c.rect(53, 19, 57, 25, gold);
    return c;
}

Canvas matches() {
    Canvas c(48, 40);
    c.round_rect(4, 14, 44, 38, 2, linear(Pt{0, 14}, rgb(220, 90, 40), Pt{0, 38}, rgb(150, 50, 20)));
    for (int i = 0; i < 4; ++i) {
        const float x = 12 + static_cast<float>(i) * 8;
        c.line(x, 20, x + 2, 4, 2.5f, solid(rgb(240, 220, 170)));
        c.circle(x + 2, 5, 3, solid(rgb(200, 20, 20)));
    }
    c.rect(10, 24, 38, 30, solid(rgb(250, 240, 200)));
    return c;
}

Canvas candle() {
    Canvas c(24, 64);
    c.round_rect(5, 10, 19, 62, 2, linear(Pt{5, 0}, rgb(255, 250, 230), Pt{19, 0}, rgb(220, 205, 170)));
    c.line(12, 10, 12, 3, 2, solid(rgb(30, 30, 30)));
    return c;
}

// A torch: a wooden handle with a burning head.
Canvas torch() {
    Canvas c(24, 64);
    c.polygon({Pt{9, 24}, Pt{15, 24}, Pt{14, 62}, Pt{10, 62}}, linear(Pt{9, 0}, rgb(150, 100, 60), Pt{15, 0}, rgb(90, 56, 30)));
    c.round_rect(6, 18, 18, 27, 2, solid(rgb(70, 60, 50)));
    c.fill([](float x, float y) {
        const float dx = x - 12, dy = y - 14;
        // Below y 14 the flame is a disc of radius 5. Above it, its half-width 5·(1 + dy/13)
        // shrinks to zero at dy = −13, so the tip is at y 1.
        return dy >= 0 ? dx * dx + dy * dy <= 25 : std::fabs(dx) <= 5 * (1 + dy / 13.0f);
    }, radial(Pt{12, 14}, 12, rgb(255, 250, 200), rgb(255, 110, 0, 210)), 0, 0, 24, 20);
    return c;
}

// Both candlestick pictures draw this same base on a 48×100 canvas, so they line up. The candle
// version paints the candle first, so the base's cup covers its foot.
void candlestick_base(Canvas& c) {
    const Paint brass = linear(Pt{8, 0}, rgb(250, 220, 120), Pt{40, 0}, rgb(150, 100, 20));
    c.ellipse(24, 92, 20, 6, brass);
    c.rect(21, 52, 27, 92, brass);
    c.ellipse(24, 72, 8, 3, brass);
    c.polygon({{10, 44}, {38, 44}, {32, 54}, {16, 54}}, brass);
}

Canvas candlestick_empty() {
    Canvas c(48, 100);
    candlestick_base(c);
    return c;
}

Canvas candlestick_candle() {
    Canvas c(48, 100);
    c.round_rect(17, 8, 31, 46, 2, linear(Pt{17, 0}, rgb(255, 250, 230), Pt{31, 0}, rgb(220, 205, 170)));
    c.line(24, 8, 24, 2, 2, solid(rgb(30, 30, 30)));
    candlestick_base(c);
    return c;
}

// The candle's flame as a strip of four flickering frames, one above the
// other: its tip sways and its height breathes.
Canvas flame_strip() {
    // Frame f fills rows 24f to 24f + 24 of a 16 px wide strip. Its round foot has radius 6 and is
    // centred 16 px below the frame's top.
    constexpr int kFrames = 4;
    const float sway[kFrames] = {0.0f, 1.2f, 0.0f, -1.2f};
    const float tall[kFrames] = {14.0f, 12.5f, 15.0f, 13.0f};
    Canvas c(16, 24 * kFrames);
    for (int f = 0; f < kFrames; ++f) {
        const float top = float(24 * f);
        const float s = sway[f], t = tall[f];
        c.fill([top, s, t](float x, float y) {
            const float dy = y - top - 16;
            // Above the foot the centre line shifts by s times the fraction of the height t
            // climbed. In frame 1 (s 1.2, t 12.5) the tip at dy = −12.5 leans 1.2 px right.
            const float dx = x - 8 - (dy < 0 ? s * (-dy / t) : 0.0f);
            return dy >= 0 ? dx * dx + dy * dy <= 36 : std::fabs(dx) <= 6 * (1 + dy / t);
        }, radial(Pt{8, top + 17}, 12, rgb(255, 255, 200), rgb(255, 120, 0, 200)), 0, int(top), 16, int(top) + 24);
    }
    return c;
}

// The lit candlestick's light: a wide warm glow that lights most of the
// room, full in the middle and fading out at its rim; opaque, so that its
// grey alone says how much light it brings (added in 3D, a threshold in
// software).
Canvas light_round() {
    Canvas c(640, 640);
    c.shade([](float x, float y) {
        // d is the distance from the centre in units of 320 px. k is 1 up to d 0.4 and falls to 0
        // at d 1, and v smooths it. At d = 0.7, k = 0.5 and v = 0.5, which gives rgb(127,124,112).
        const float d = std::hypot(x - 320.0f, y - 320.0f) / 320.0f;
        const float k = std::clamp((1.0f - d) / 0.6f, 0.0f, 1.0f);
        const float v = k * k * (3 - 2 * k);
        return rgb(static_cast<int>(255 * v), static_cast<int>(248 * v), static_cast<int>(225 * v), 255);
    });
    return c;
}

// The jack-in-the-box with its lid open by t (0 closed, 1 open).
Canvas jack_box_frame(float t) {
    Canvas c(64, 64);
    const Paint red = linear(Pt{8, 0}, rgb(230, 60, 60), Pt{56, 0}, rgb(140, 20, 30));
    // Nothing pops out at t 0. For t > 0 the head rises to y 34 − 26t (8 when fully open) and is
    // drawn before the box, so the box front hides the spring's lower end.
    if (t > 0) {
        const float top = 34 - 26 * t;
        c.line(32, 34, 32, top + 6, 4, solid(rgb(150, 150, 160)));
        c.circle(32, top, 8, solid(rgb(250, 215, 180)));
        c.polygon({{24, top - 5}, {40, top - 5}, {32, top - 17}}, solid(rgb(40, 160, 60)));
    }
    c.rect(10, 30, 54, 62, red);
    c.rect(10, 40, 54, 44, solid(rgb(250, 210, 60)));
    // The lid's right corner stays at x 56 and its left edge lifts 16t, so it swings open about
    // its right end.
    const float lift = 16 * t;
    c.polygon({{8, 30 - lift}, {56, 30}, {56, 26}, {8, 26 - lift}}, solid(rgb(250, 210, 60)));
    c.line(54, 48, 62, 48, 3, solid(rgb(90, 90, 90)));
    return c;
}

Canvas strip(const std::vector<Canvas>& frames) {
    // The frames are stacked top to bottom in a canvas whose size is taken from the first frame,
    // so every frame is expected to share its size.
    Canvas c(frames[0].width(), frames[0].height() * static_cast<int>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) c.draw(frames[i], 0, static_cast<int>(i) * frames[0].height());
    return c;
}

Canvas chest(bool open) {
    Canvas c(96, 72);
    const Paint wood = linear(Pt{0, 20}, rgb(170, 110, 60), Pt{0, 70}, rgb(100, 60, 30));
    c.rect(6, 30, 90, 70, wood);
    if (open) {
        c.rect(10, 30, 86, 36, solid(rgb(40, 25, 15)));
        c.polygon({{6, 30}, {90, 30}, {84, 6}, {12, 6}}, wood);
    } else {
        c.round_rect(6, 12, 90, 32, 8, wood);
        c.rect(42, 26, 54, 40, solid(rgb(220, 190, 70)));
        c.circle(48, 33, 2, solid(rgb(30, 30, 30)));
    }
    c.rect(6, 46, 90, 50, solid(rgb(60, 40, 20)));
    return c;
}

Canvas door(bool open) {
    Canvas c(96, 160);
    c.rect(0, 0, 96, 160, solid(rgb(90, 70, 50)));
    if (open) {
        c.rect(8, 8, 88, 160, linear(Pt{0, 8}, rgb(255, 250, 210), Pt{0, 160}, rgb(220, 190, 120)));
        c.polygon({{8, 8}, {30, 18}, {30, 150}, {8, 160}}, solid(rgb(140, 90, 50)));
    } else {
        c.rect(8, 8, 88, 160, linear(Pt{8, 0}, rgb(170, 110, 60), Pt{88, 0}, rgb(120, 75, 40)));
        c.rect(16, 18, 80, 70, solid(rgb(150, 95, 50)));
        c.rect(16, 84, 80, 150, solid(rgb(150, 95, 50)));
        c.circle(76, 80, 5, solid(rgb(230, 200, 80)));
    }
    return c;
}

Canvas plant() {
    Canvas c(64, 96);
    const Paint leaf = linear(Pt{0, 0}, rgb(110, 200, 90), Pt{0, 64}, rgb(30, 110, 40));
    c.ellipse(20, 34, 10, 26, leaf);
    c.ellipse(44, 34, 10, 26, leaf);
    c.ellipse(32, 26, 10, 26, leaf);
    c.polygon({{12, 62}, {52, 62}, {46, 94}, {18, 94}}, linear(Pt{12, 0}, rgb(210, 110, 60), Pt{52, 0}, rgb(140, 60, 30)));
    return c;
}

Canvas shadow(int w, int h) {
    Canvas c(w, h);
    const float rx = static_cast<float>(w) / 2, ry = static_cast<float>(h) / 2;
    // The shadow is an ellipse filling the canvas. Its alpha falls linearly from 140 at the centre
    // to 0 at the rim, where d reaches 1.
    c.fill([=](float x, float y) { return (x - rx) * (x - rx) / (rx * rx) + (y - ry) * (y - ry) / (ry * ry) <= 1; },
           [=](float x, float y) {
               const float d = std::sqrt((x - rx) * (x - rx) / (rx * rx) + (y - ry) * (y - ry) / (ry * ry));
               return mix(rgb(0, 0, 0, 140), rgb(0, 0, 0, 0), d);
           },
           0, 0, static_cast<float>(w), static_cast<float>(h));
    return c;
}

// An icon: the picture scaled into a 40 x 40 framed square.
Canvas icon_of(const Canvas& pic) {
    Canvas c(40, 40);
    c.round_rect(0, 0, 40, 40, 6, solid(rgb(250, 240, 215, 230)));
    // The longer side is scaled to 32 px and the result centred, leaving a 4 px margin. A 24×64
    // torch becomes 12×32 at (14,4); max(1, …) keeps a very thin side from shrinking to 0.
    const float s = 32.0f / static_cast<float>(std::max(pic.width(), pic.height()));
    const int w = std::max(1, static_cast<int>(static_cast<float>(pic.width()) * s));
    const int h = std::max(1, static_cast<int>(static_cast<float>(pic.height()) * s));
    c.draw(pic.scaled(w, h), (40 - w) / 2, (40 - h) / 2);
    return c;
}

// A part: the middle of the picture, half its size in each direction.
Canvas part_of(const Canvas& pic) {
    // A 64×64 picture gives its 32×32 centre, cropped from (16,16).
    const int w = pic.width() / 2, h = pic.height() / 2;
    return pic.crop(pic.width() / 4, pic.height() / 4, w, h);
}

// ---- catalogue ---------------------------------------------------------------

struct StaticObj {
    std::string name, group;
    bool item = false, randomable = false;
    Presentation pres;
};

Presentation pres(const std::string& file, const std::string& title, const Canvas& pic,
                  std::vector<std::string> keys = {}) {
    Presentation p;
    p.file = file;
    p.title = title;
    // The default junction point is the horizontal middle, 2 px above the bottom; a 64×64 picture
    // gets "32;62".
    p.jx = pic.width() / 2;
    p.jy = pic.height() - 2;
    p.keys = std::move(keys);
    return p;
}

XmlNode& common(XmlNode& obj, const std::string& name, const std::string& group, bool item, bool randomable) {
    // Writes name, group, item and randomable as value children in that order and returns the same
    // node so the caller can keep filling it.
    obj.value_child("name", name).value_child("group", group).value_child("item", b(item)).value_child(
        "randomable", b(randomable));
    return obj;
}

}  // namespace

void Presentation::write(XmlNode& n) const {
    // file_name, takeable and junction_point are always written. The other attributes appear only
    // when they differ from their defaults: a non-empty title, take_by_box set, num_rows other
    // than 1, and so on.
    n.attr("file_name", file);
    if (!title.empty()) n.attr("title_key", title);
    n.attr("takeable", b(takeable));
    if (take_by_box) n.attr("take_by_box", "true");
    n.attr("junction_point", pt(jx, jy));
    if (num_rows != 1) n.attr("num_rows", std::to_string(num_rows));
    if (additive) n.attr("additive", "true");
    if (!play_time.empty()) n.attr("play_time", play_time);
    if (!lighting_center.empty()) n.attr("lighting_center", lighting_center);
    // Keys become numbered attributes key0, key1, … in list order.
    for (size_t i = 0; i < keys.size(); ++i) n.attr("key" + std::to_string(i), keys[i]);
    // The light_source child and its five attributes are written only when has_light is set.
    if (has_light) {
        XmlNode& l = n.child("light_source");
        l.attr("fire_presentation", light.fire_presentation)
            .attr("fire_point", light.fire_point)
            .attr("lighting_image", light.lighting_image)
            .attr("turn_on_obj_key", light.turn_on_obj_key)
            .attr("turn_off_available", b(light.turn_off_available));
    }
}

void write_catalogue(Output& out) {
    const std::string images = kImagesFolder;
    // Writes the main picture. Only when representations is true does it also write an icon and a
    // centre part under representations/icons and representations/parts with the same file name;
    // only the defs below ask for them.
    auto picture = [&](const std::string& file, const Canvas& c, bool representations) {
        out.png(c, images + "/" + file + ".png");
        if (representations) {
            out.png(icon_of(c), images + "/representations/icons/" + file + ".png");
            out.png(part_of(c), images + "/representations/parts/" + file + ".png");
        }
    };

    // Static objects: twelve randomable ones with their own title keys (two
    // apples share one title, for pairs), and three inventory items.
    struct Def {
        const char* name;
        const char* group;
        const char* title;
        std::vector<std::string> keys;
        Canvas pic;
        bool item;
        bool randomable;
    };
    // The order of defs fixes the obj numbers: these eighteen become obj0–obj17, the two rooms
    // obj18 and obj19, and the flame obj20.
    std::vector<Def> defs;
    defs.push_back({"apple", "Fruit", "objects/apple", {"round", "fruit"}, apple(rgb(255, 110, 90), rgb(170, 20, 20)), false, true});
    defs.push_back({"green_apple", "Fruit", "objects/apple", {"round", "fruit"}, apple(rgb(180, 240, 110), rgb(60, 140, 30)), false, true});
    defs.push_back({"pear", "Fruit", "objects/pear", {"fruit"}, pear(), false, true});
    defs.push_back({"mushroom", "Fruit", "objects/mushroom", {"food"}, mushroom(), false, true});
    defs.push_back({"ball", "Toys", "objects/ball", {"round", "toy"}, ball(), false, true});
    defs.push_back({"star", "Toys", "objects/star", {"toy"}, star(), false, true});
    defs.push_back({"clock", "Household", "objects/clock", {"round"}, clock(), false, true});
    defs.push_back({"coin", "Household", "objects/coin", {"round", "metal"}, coin(), false, true});
    defs.push_back({"bell", "Household", "objects/bell", {"metal"}, bell(), false, true});
    defs.push_back({"cup", "Household", "objects/cup", {"container"}, cup(), false, true});
    defs.push_back({"vase", "Household", "objects/vase", {"container"}, vase(), false, true});
    defs.push_back({"bottle", "Household", "objects/bottle", {"container", "glass"}, bottle(), false, true});
    defs.push_back({"book", "Household", "objects/book", {"paper"}, book(), false, true});
    defs.push_back({"hat", "Clothes", "objects/hat", {"clothes"}, hat(), false, true});
    defs.push_back({"key", "Items", "objects/key", {}, key(), true, false});
    defs.push_back({"matches", "Items", "objects/matches", {"fire"}, matches(), true, false});
    defs.push_back({"candle", "Items", "objects/candle", {}, candle(), true, false});
    defs.push_back({"torch", "Items", "objects/torch", {}, torch(), true, false});

    XmlNode statics("objects");
    int n = 0;
    for (const Def& d : defs) {
        // n keeps counting across the defs, rooms and flame, so every child of "objects" gets a
        // distinct objN name.
        XmlNode& obj = common(statics.child("obj" + std::to_string(n++)), d.name, d.group, d.item, d.randomable);
        Presentation p = pres(d.name, d.title, d.pic, d.keys);
        // Only the four inventory items (item true) get take_by_box.
        if (d.item) p.take_by_box = true;  // small items are easy to hit
        p.write(obj.child("presentation"));
        picture(d.name, d.pic, true);
    }
    // The painted rooms behind the levels (their pictures come with the play
    // view's art): scenery that a level's fixed place holds, never taken.
    for (const char* room : {"room_study", "room_attic"}) {
        // The rooms get only a file name and takeable false on top of Presentation's defaults; no
        // picture is written for them here.
        XmlNode& obj = common(statics.child("obj" + std::to_string(n++)), room, "Scene", false, false);
        Presentation p;
        p.file = room;
        p.takeable = false;
        p.write(obj.child("presentation"));
    }
    // The flame that burns on the lit candlestick (its light source's fire
    // presentation): a strip of four frames, drawn additively, its
    // junction at the foot of the flame. Never placed by itself.
    {
        XmlNode& obj = common(statics.child("obj" + std::to_string(n++)), "flame", "Scene", false, false);
        Presentation p;
        p.file = "flame";
        p.takeable = false;
        // The junction is the middle of a 16 px frame at y 22, where the flame's round foot
        // (centre 16, radius 6) ends. num_rows 4 matches flame_strip's four frames.
        p.jx = 8;
        p.jy = 22;
        p.num_rows = 4;
        p.play_time = "0.6";
        p.additive = true;
        p.write(obj.child("presentation"));
    }
    out.text(std::string(kObjectsFolder) + "/static.xml", xml_text(statics));

    // Animated: a jack-in-the-box; opening it plays a four-frame strip and
    // pops a coin out beside it; the next click closes it again.
    XmlNode animated("objects");
    {
        XmlNode& obj = common(animated.child("obj0"), "jack_box", "Toys", false, false);
        XmlNode& states = obj.child("AnimatedObj");
        // Opening frames use t = 0, 1/3, 2/3, 1 and closing frames the reverse, so each animation
        // ends on the next state's still picture.
        const Canvas closed = jack_box_frame(0), open = jack_box_frame(1);
        std::vector<Canvas> opening, closing;
        for (int i = 0; i < 4; ++i) {
            opening.push_back(jack_box_frame(static_cast<float>(i) / 3));
            closing.push_back(jack_box_frame(1 - static_cast<float>(i) / 3));
        }
        auto state = [&](const std::string& pic, const Canvas& still, const std::string& anim, const Canvas& frames,
                         const char* spawn, const char* limitation) -> XmlNode& {
            // States are numbered by how many children the node already has, so the first call
            // below becomes state0 and the second state1; swapping the calls swaps the states.
            XmlNode& s = states.child("state" + std::to_string(states.children.size()));
            s.attr("animation_time", "0.8");
            // Only a state given a spawn name creates an object, 44 px to the right; the
            // limitation attribute is written for every state.
            if (spawn) s.attr("obj_new_name", spawn).attr("obj_new_position_delta", "44;0");
            s.attr("obj_new_limitation", limitation);
            Presentation p = pres(pic, "objects/jack_box", still);
            p.takeable = false;
            p.write(s.child("presentation"));
            Presentation a = pres(anim, "", frames);
            // The strip is four frames tall, so a quarter of its height minus 2 puts the junction
            // at the same spot as the still picture: for 64 px frames, 256/4 − 2 = 62.
            a.jy = frames.height() / 4 - 2;
            a.num_rows = 4;
            a.play_time = "0.8";
            a.takeable = false;
            a.write(s.child("animation"));
            picture(pic, still, false);
            picture(anim, frames, false);
            return s;
        };
        // The closed state plays the opening strip and spawns the coin; the open state plays the
        // closing strip and spawns nothing.
        state("jack_box_closed", closed, "jack_box_opening", strip(opening), "coin", "disable_parent");
        state("jack_box_open", open, "jack_box_closing", strip(closing), nullptr, "none");
    }
    out.text(std::string(kObjectsFolder) + "/animated.xml", xml_text(animated));

    // Compound: a candlestick that takes the candle; with it, it becomes the
    // level's light source, lit by the matches (key "fire").
    XmlNode compound("objects");
    {
        XmlNode& obj = common(compound.child("obj0"), "candlestick", "Household", false, false);
        XmlNode& c = obj.child("CompoundObj");
        const Canvas empty = candlestick_empty(), full = candlestick_candle();
        Presentation main = pres("candlestick_empty", "objects/candlestick", empty);
        main.takeable = false;
        main.write(c.child("presentation"));
        XmlNode& s = c.child("state0");
        s.attr("item_obj_name", "candle");
        Presentation lit = pres("candlestick_candle", "objects/candlestick", full);
        lit.takeable = false;
        lit.has_light = true;
        // The fire presentation is the "flame" static object above, and its fire point 24;4 lies
        // on the wick, which runs from y 8 to 2. The lighting image names the light_round picture
        // written below without its extension, and "fire" matches the matches' key.
        lit.light = LightSource{"flame", "24;4", "lightings/light_round", "fire", true};
        lit.lighting_center = "24;10";
        lit.write(s.child("presentation"));
        picture("candlestick_empty", empty, false);
        picture("candlestick_candle", full, false);
        picture("flame", flame_strip(), false);
        out.png(light_round(), "gui/lightings/light_round.png");
    }
    out.text(std::string(kObjectsFolder) + "/compound.xml", xml_text(compound));

    // Shadows.
    XmlNode shadows("shadows");
    // Each shadow's junction point is its picture's centre: 32;10 for the 64×20 round one and
    // 56;12 for the 112×24 wide one.
    shadows.child("obj0").attr("file_name", "shadow_round").attr("junction_point", "32;10");
    shadows.child("obj1").attr("file_name", "shadow_wide").attr("junction_point", "56;12");
    out.text(images + "/shadows/shadows.xml", xml_text(shadows));
    out.png(shadow(64, 20), images + "/shadows/shadow_round.png");
    out.png(shadow(112, 24), images + "/shadows/shadow_wide.png");

    // Pictures of the levels' own dynamic objects (described in the level files).
    picture("chest_closed", chest(false), false);
    picture("chest_open", chest(true), false);
    picture("door_closed", door(false), false);
    picture("door_open", door(true), false);
    picture("plant", plant(), false);
}

}  // namespace demo
