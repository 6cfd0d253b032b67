// art_sheet: pictures for looking at the painted menu art at a glance.
//
//   art_sheet DATA_DIR SHEET.png SCENE.png
//
// SHEET is a contact sheet of every picture of the menu art (animation
// strips laid out cel by cel) on a checkered ground; SCENE is the main menu
// put together the way the scenery draws it (background, water, bridge cart,
// fog, tree, lamps, owl eyes, spider), with the lit menu buttons, their
// brackets and the corner logos, for judging the composition.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "tools/gen_demo_data/art_catalogue.h"

namespace {

using ImageLib::Image;

// ok is false when the file could not be read; draw_all and draw_cel then draw nothing.
struct Picture {
    Image img;
    bool ok = false;
};

// On failure the reason goes to stderr and an empty Picture comes back, so a missing file does not
// stop the run.
Picture load(const std::string& path) {
    Picture p;
    if (ImageLib::ImagePtr i = ImageLib::ReadPngFile(path)) {
        p.img = *i;
        p.ok = true;
    } else {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
    }
    return p;
}

// Pixels are 0xAARRGGBB: alpha at shift 24, red 16, green 8, blue 0.
uint32_t channel(uint32_t px, int shift) { return (px >> shift) & 0xFFu; }

// Source-over (or additive) blending of one pixel with an extra opacity.
void put(Image& dst, int x, int y, uint32_t s, float opacity, bool additive) {
    // Writes outside the image are dropped, so a picture may hang off the edges. The result is
    // always opaque. For example, source alpha 128 at opacity 0.5 gives a ≈ 0.25, and a
    // destination channel of 200 under a source of 0 blends to 150.
    if (x < 0 || y < 0 || x >= dst.width || y >= dst.height) return;
    const float a = static_cast<float>(s >> 24) / 255.0f * opacity;
    if (a <= 0) return;
    uint32_t& d = dst.at(x, y);
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const float sv = static_cast<float>(channel(s, shift)), dv = static_cast<float>(channel(d, shift));
        const float v = additive ? std::min(255.0f, dv + sv * a) : dv * (1 - a) + sv * a;
        out |= static_cast<uint32_t>(v) << shift;
    }
    d = out;
}

// Draws the area (sx, sy, sw, sh) of src at (dx, dy) scaled by f.
void draw(Image& dst, const Image& src, int sx, int sy, int sw, int sh, int dx, int dy, float f = 1.0f,
          float opacity = 1.0f, bool additive = false) {
    // Nearest-neighbour scaling: the output is sw*f by sh*f, at least 1 pixel, and each output
    // pixel maps back by dividing by f, clamped to the last source column and row. For example,
    // sw=100 and f=1.5 give w=150, and x=149 reads column 99.
    const int w = std::max(1, static_cast<int>(static_cast<float>(sw) * f));
    const int h = std::max(1, static_cast<int>(static_cast<float>(sh) * f));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int px = sx + std::min(sw - 1, static_cast<int>(static_cast<float>(x) / f));
            const int py = sy + std::min(sh - 1, static_cast<int>(static_cast<float>(y) / f));
            put(dst, dx + x, dy + y, src.at(px, py), opacity, additive);
        }
}

void draw_all(Image& dst, const Picture& p, int dx, int dy, float opacity = 1.0f, bool additive = false) {
    if (p.ok) draw(dst, p.img, 0, 0, p.img.width, p.img.height, dx, dy, 1.0f, opacity, additive);
}

// Cel k of a picture with `rows` cels stacked.
void draw_cel(Image& dst, const Picture& p, int rows, int k, int dx, int dy, float f = 1.0f, float opacity = 1.0f,
              bool additive = false) {
    if (!p.ok) return;
    // Cel height is the integer share of the picture height; rows left over below rows*ch are
    // never drawn.
    const int ch = p.img.height / rows;
    draw(dst, p.img, 0, k * ch, p.img.width, ch, dx, dy, f, opacity, additive);
}

// The colour picture with its "_name" alpha companion applied.
Picture with_alpha(const std::string& data, std::string_view file, std::string_view alpha) {
    Picture p = load(data + "/" + std::string(file));
    const Picture a = load(data + "/" + std::string(alpha));
    // The alpha comes from the low (blue) byte of the companion; when either load fails or the
    // sizes differ, the colour picture keeps its own alpha.
    if (p.ok && a.ok && a.img.width == p.img.width && a.img.height == p.img.height)
        for (size_t i = 0; i < p.img.pixels.size(); ++i)
            p.img.pixels[i] = (p.img.pixels[i] & 0x00FFFFFFu) | ((a.img.pixels[i] & 0xFFu) << 24);
    return p;
}

void fill(Image& img, uint32_t colour) { std::fill(img.pixels.begin(), img.pixels.end(), colour); }

bool sheet(const std::string& data, const std::string& out) {
    // Tiles are 196 px, 6 to a row; pure alpha entries are skipped because with_alpha already
    // applies them to their colour picture.
    constexpr int kTile = 196, kCols = 6;
    std::vector<std::pair<Picture, int>> items;  // picture, cel rows
    for (const demo::ArtPicture& a : demo::kArt) {
        if (a.kind == demo::ArtKind::alpha) continue;
        Picture p = a.alpha.empty() ? load(data + "/" + std::string(a.file)) : with_alpha(data, a.file, a.alpha);
        items.push_back({p, a.rows});
    }
    for (const demo::CursorArt& c : demo::kCursors)
        items.push_back({load(data + "/gui/cursors/" + std::string(c.name) + ".png"), 1});
    for (const demo::ButtonStyle& b : demo::kButtonStyles)
        for (std::string_view s : demo::kButtonStates)
            items.push_back({load(data + "/gui/buttons/" + std::string(b.name) + "_" + std::string(s) + ".png"), 1});
    // rows is rounded up, so 13 items give 3 rows.
    const int rows = static_cast<int>((items.size() + kCols - 1) / kCols);
    Image img(kCols * kTile, rows * kTile);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            img.at(x, y) = (((x / 8) + (y / 8)) % 2) ? 0xFF5A5A64u : 0xFF6E6E78u;
    for (size_t i = 0; i < items.size(); ++i) {
        const auto& [p, cels] = items[i];
        // A picture that failed to load leaves its tile as bare checkerboard.
        if (!p.ok) continue;
        const int tx = static_cast<int>(i % kCols) * kTile, ty = static_cast<int>(i / kCols) * kTile;
        const int cw = p.img.width, ch = p.img.height / cels;
        // Cels side by side, wrapped into a square-ish block.
        const int across = std::max(1, std::min(cels, static_cast<int>(kTile / std::max(1, std::min(cw, kTile)))));
        const int down = (cels + across - 1) / across;
        const float f = std::min(3.0f, std::min(static_cast<float>(kTile - 8) / static_cast<float>(cw * across),
                                                static_cast<float>(kTile - 8) / static_cast<float>(ch * down)));
        for (int k = 0; k < cels; ++k)
            draw_cel(img, p, cels, k, tx + 4 + static_cast<int>(static_cast<float>((k % across) * cw) * f),
                     ty + 4 + static_cast<int>(static_cast<float>((k / across) * ch) * f), f);
    }
    return ImageLib::WritePngFile(out, img);
}

bool scene(const std::string& data, const std::string& out) {
    const std::string fx = data + "/gui/effects/mainmenu/";
    // Painted back to front, so each draw covers the ones before it; fog, lamps and stars are
    // added rather than blended. Named positions come from demo::place.
    Image img(800, 600);
    fill(img, 0xFF000000u);
    draw_all(img, load(data + "/gui/backgrounds/main_menu.png"), 0, 0);
    const auto at = [](std::string_view what) { return demo::place(what); };
    draw_cel(img, load(fx + "water.png"), demo::kWaterRows, 0, at("water").x, at("water").y);
    const Picture bridge = load(fx + "bridge_car.png");
    draw_all(img, bridge, 0, 600 - bridge.img.height);
    draw_cel(img, load(fx + "fog.png"), demo::kFogRows, 0, at("fog").x, at("fog").y, 1.0f, 1.0f, true);
    const Picture tree = load(fx + "tree.png");
    draw_all(img, tree, 800 - tree.img.width, 600 - tree.img.height);
    const Picture lamp = load(fx + "lamp_lighting.png");
    for (const char* l : {"lamps/lamp0", "lamps/lamp1", "lamps/lamp2"}) {
        const demo::ScenePlace& p = at(l);
        // Each lamp cel is scaled by the place's scale, which also sets its opacity, and is
        // shifted up and left by half of 128 times that scale from the place point.
        const int size = static_cast<int>(128 * p.scale);
        draw_cel(img, lamp, demo::kLampRows, 0, p.x - size / 2, p.y - size / 2, p.scale, p.scale, true);
    }
    draw_cel(img, load(fx + "owl_eyes.png"), demo::kOwlRows, 3, at("owl").x, at("owl").y);
    draw_all(img, load(fx + "spider_web.png"), at("spider/spider_web").x, at("spider/spider_web").y);
    draw_all(img, load(fx + "spider_normal.png"), at("spider/spider").x, at("spider/spider").y);
    const Picture star = load(fx + "title_star.png");
    // Star cels 2 to 5 step 13 px right and 9 px up each.
    for (int i = 0; i < 4; ++i) draw_cel(img, star, demo::kStarRows, 2 + i, 98 + i * 13, 88 - i * 9, 1.0f, 1.0f, true);
    // The menu buttons (play lit, with its brackets) and the corner logos.
    const Picture plate = load(data + "/gui/buttons/menu_normal.png");
    const Picture lit = load(data + "/gui/buttons/menu_active.png");
    // Four plates 62 px apart from y 200; the first one is lit.
    for (int i = 0; i < 4; ++i) draw_all(img, i == 0 ? lit : plate, 290, 200 + 62 * i);
    const Picture left = load(data + "/gui/buttons/main-menu-bracket-left.png");
    const Picture right = load(data + "/gui/buttons/main-menu-bracket-right.png");
    // The brackets are centred on the first plate as if it were 50 px tall; the right one sits at
    // a fixed 220 px right of the plates' left edge.
    const int by = 200 - (left.img.height - 50) / 2;
    draw_all(img, left, 290 - left.img.width, by);
    draw_all(img, right, 290 + 220, by);
    draw_all(img, load(data + "/gui/buttons/small_normal.png"), 670, 20);
    draw_all(img, with_alpha(data, "gui/logo/publisher.png", "gui/logo/_publisher.png"), 296, 548);
    draw_all(img, with_alpha(data, "gui/logo/developer.png", "gui/logo/_developer.png"), 408, 548);
    return ImageLib::WritePngFile(out, img);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::printf("usage: art_sheet DATA_DIR SHEET.png SCENE.png\n");
        return 2;
    }
    // The single & runs scene even when sheet fails; either failure gives exit 1.
    const bool ok = sheet(argv[1], argv[2]) & scene(argv[1], argv[3]);
    return ok ? 0 : 1;
}
