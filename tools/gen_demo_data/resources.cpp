// The resource manifest (data/resources.xml) and the small pictures only it
// uses: the loading screen's progress bar with its alpha image, a button of
// four states over a one-state alpha grid and an animated sparkle strip (the
// publisher logo it names is painted with the menu art). Sounds
// and the bitmap font are the ones write_sounds and write_fonts make.
//
// Its group "FullColour" is never loaded: it names the soft gradients among
// the pictures that the program loads by path (rooms, logos, comics,
// backgrounds), whose records ask for 32-bit textures ("a8r8g8b8") that
// such a load takes over; 16 bits would show them in bands under 3D.
#include <algorithm>
#include <bitset>
#include <cmath>

#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

// The progress bar: an opaque gradient; its shape lives in the alpha image
// (a grey picture whose blue byte becomes the alpha).
void progress_pictures(Output& out) {
    Canvas bar(128, 16);
    bar.rect(0, 0, 128, 16, linear({0, 0}, rgb(240, 200, 90), {0, 16}, rgb(160, 100, 20)));
    out.png(bar, "gui/loading/progress.png");
    Canvas shape(128, 16);
    shape.rect(0, 0, 128, 16, solid(rgb(0, 0, 0)));
    shape.round_rect(1, 1, 127, 15, 6, solid(rgb(255, 255, 255)));
    out.png(shape, "gui/loading/progress_alpha.png");
}

// Four states (normal, active, selected, disabled) in rows of one picture;
// the alpha grid gives every state the same rounded outline.
void button_pictures(Output& out) {
    const Rgba fills[4] = {rgb(70, 90, 150), rgb(100, 130, 200), rgb(50, 60, 110), rgb(110, 110, 110)};
    Canvas states(96, 96);
    for (int i = 0; i < 4; ++i) {
        const float y = float(i * 24);
        states.rect(0, y, 96, y + 24, linear({0, y}, fills[i], {0, y + 24}, mix(fills[i], rgb(0, 0, 0), 0.4f)));
    }
    out.png(states, "gui/buttons/button.png");
    Canvas grid(96, 24);
    grid.rect(0, 0, 96, 24, solid(rgb(0, 0, 0)));
    grid.round_rect(0.5f, 0.5f, 95.5f, 23.5f, 8, solid(rgb(255, 255, 255)));
    out.png(grid, "gui/buttons/button_grid.png");
}

// Eight cels of a star that grows and fades, side by side.
void sparkle_strip(Output& out) {
    Canvas strip(8 * 16, 16);
    for (int i = 0; i < 8; ++i) {
        const float t = float(i) / 7.0f;
        const float r = 2.0f + 5.0f * std::sin(t * 3.14159f);
        strip.circle(float(i * 16) + 8, 8, r, radial({float(i * 16) + 8, 8}, r, rgb(255, 255, 220), rgb(255, 200, 80, 0)));
    }
    out.png(strip, "gui/effects/sparkle.png");
}

// The pictures that keep 32 bits: full_colour without the alpha companions
// ("_name"), and without the pictures that have one (the companion gives
// them alpha, which 16-bit textures without alpha never take).
std::vector<std::string> full_colour_pictures(const Output& out) {
    const auto companion = [](const std::string& rel) {
        const std::size_t slash = rel.find_last_of('/');
        return rel.substr(0, slash + 1) + "_" + rel.substr(slash + 1);
    };
    std::vector<std::string> pictures;
    for (const std::string& rel : out.full_colour) {
        const std::size_t slash = rel.find_last_of('/');
        if (rel[slash + 1] == '_') continue;
        if (std::find(out.files.begin(), out.files.end(), companion(rel)) != out.files.end()) continue;
        pictures.push_back(rel);
    }
    std::sort(pictures.begin(), pictures.end());
    return pictures;
}

XmlNode manifest(const Output& out) {
    XmlNode root("ResourceManifest");

    XmlNode& init = root.child("Resources").attr("id", "Init");
    init.child("SetDefaults").attr("path", "data/gui").attr("idprefix", "");
    init.child("Image").attr("id", "menu/main/publisher").attr("path", "logo/publisher");
    init.child("Image")
        .attr("id", "menu/loading/progress")
        .attr("path", "loading/progress")
        .attr("alphaimage", "loading/progress_alpha")
        .attr("nopal", "1");
    init.child("Font").attr("id", "DebugFont").attr("path", "!sys:DejaVu Sans").attr("size", "10");
    init.child("Font").attr("id", "LoadingFont").attr("path", "fonts/dejavu_sans_12.txt");
    init.child("Image").attr("id", "Screen").attr("path", "!program");

    XmlNode& common = root.child("Resources").attr("id", "Common");
    common.child("Image")
        .attr("id", "menu/buttons/default")
        .attr("path", "buttons/button")
        .attr("alphagrid", "buttons/button_grid")
        .attr("rows", "4");
    common.child("Image")
        .attr("id", "Sparkle")
        .attr("path", "effects/sparkle")
        .attr("cols", "8")
        .attr("anim", "loop")
        .attr("framedelay", "4")
        .attr("enddelay", "20")
        .attr("a8r8g8b8", "1");
    common.child("Font")
        .attr("id", "menu/select-player/list-box/font")
        .attr("path", "fonts/dejavu_sans_12.txt")
        .attr("tags", "list, shadow");
    common.child("Font").attr("id", "root/quests/font").attr("path", "!ref:menu/select-player/list-box/font");
    common.child("Font")
        .attr("id", "menu/options-screen/volumes_titles/font")
        .attr("path", "!sys:DejaVu Sans")
        .attr("size", "14")
        .attr("bold", "1");
    common.child("Font")
        .attr("id", "menu/options-screen/check_boxes_titles/font")
        .attr("path", "!ref:menu/options-screen/volumes_titles/font");
    common.child("SetDefaults").attr("path", "data/sounds").attr("idprefix", "SOUND_");
    common.child("Sound").attr("path", "click");
    common.child("Sound").attr("path", "tick").attr("volume", "0.6");
    common.child("Sound").attr("path", "knock").attr("pan", "-500");
    common.child("Sound").attr("path", "chime");
    common.child("Sound").attr("path", "whoosh").attr("volume", "0.8").attr("pan", "300");

    XmlNode& full = root.child("Resources").attr("id", "FullColour");
    full.child("SetDefaults").attr("path", "data").attr("idprefix", "");
    for (const std::string& rel : full_colour_pictures(out)) {
        const std::string path = rel.substr(0, rel.size() - 4);  // without ".png"
        full.child("Image").attr("id", "full_colour/" + path).attr("path", path).attr("a8r8g8b8", "1");
    }
    return root;
}

}  // namespace

bool needs_full_colour(const Canvas& c) {
    std::bitset<256> red, green, blue;
    for (const uint32_t px : c.image().pixels) {
        if (px >> 24 != 0xFF) return false;
        red.set((px >> 16) & 0xFF);
        green.set((px >> 8) & 0xFF);
        blue.set(px & 0xFF);
    }
    return red.count() > 32 || green.count() > 64 || blue.count() > 32;
}

void write_resources(Output& out) {
    progress_pictures(out);
    button_pictures(out);
    sparkle_strip(out);
    out.text("resources.xml", xml_text(manifest(out)));
}

}  // namespace demo
