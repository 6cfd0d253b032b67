// The spots with a real font on a real picture: wrapped lines fit the box,
// rotated text stands upright and the animation shows its frame. With
// VARNOK_SPOTS_PICTURE=<file.png> set, the picture is written there to be
// looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "larkui/spots.h"

namespace {

using namespace tovre::larkui;

// Each spot type is drawn onto one 400 by 300 canvas in its own region: the title and wrapped text
// on the left, the upright word from x 300, and the animation and scaled picture from y 220. The
// pixel checks below rely on these regions staying apart.
TEST(SpotsPicture, TextImagesAndAnimationOnOnePicture) {
    Lark::SysFont font("DejaVu Sans", 14);
    Lark::SysFont big("DejaVu Sans", 20, true);
    // A height of 0 means the system font could not be loaded, and the test stops here rather than
    // measuring text with no glyphs.
    ASSERT_GT(font.get_height(), 0) << "the system font is missing";
    Lark::MemoryImage canvas;
    canvas.create(400, 300);
    Lark::Graphics g(&canvas);
    g.set_color(Lark::Color(30, 40, 60, 255));
    g.fill_rect(0, 0, 400, 300);

    StringSpot title;
    title.set_font(&big);
    title.set_color(Lark::Color(255, 220, 120, 255));
    title.set_text("Varnok");
    title.set_position({20, 10});
    // A string spot draws nothing while its width is 0, so it is sized to its own text before
    // drawing.
    title.set_size(title.text_size());
    title.draw(g);

    TextSpot text;
    text.set_font(&font);
    text.set_color(Lark::Color(240, 240, 240, 255));
    text.set_position({20, 50});
    text.set_size({200, 120});
    // The doubled backslash puts the two characters backslash and n into the string, and the text
    // spot treats that pair as a line break.
    text.set_text("The lamp burns low in the old house.\\nFind the key, the candle and the book before dawn.");
    const auto& lines = text.lines();
    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines) {
        // Only lines that hold a blank must fit the 200 pixel box, because a lone word may be
        // wider than the box when it cannot be broken.
        if (line.find(' ') != std::string::npos) {
            EXPECT_LE(font.string_width(line), 200) << line;
        }
    }
    // Each line is as full as it can be: the next word would not have fitted.
    const std::string next_word = lines[1].substr(0, lines[1].find(' '));
    // Adding the first word of the second line to the first line overflows 200, which shows the
    // wrapping fills each line as far as it can.
    EXPECT_GT(font.string_width(lines[0] + " " + next_word), 200);
    text.draw(g);

    OrientedString side;
    side.set_font(&font);
    side.set_color(Lark::Color(120, 255, 160, 255));
    side.set_text("upright");
    // Turning by minus a quarter circle should make the word's painted box taller than it is wide,
    // which is checked at the end.
    side.set_angle(float(-M_PI / 2));
    side.set_position({300, 120});
    side.set_size(side.text_size());
    side.draw(g);

    Lark::MemoryImage strip;
    strip.create(64, 64);
    uint32_t* bits = strip.get_bits();
    // The index (y / 32) * 2 + x / 32 gives 0 for the top-left quadrant, 1 for top-right, 2 for
    // bottom-left and 3 for bottom-right; for example y 40 and x 10 give 2.
    const uint32_t colours[4] = {0xFFE04040u, 0xFF40E040u, 0xFF4040E0u, 0xFFE0E040u};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) bits[y * 64 + x] = colours[(y / 32) * 2 + x / 32];
    strip.bits_changed();
    // A 2 by 2 cel layout makes each 32 by 32 quadrant one frame, so the animation has four
    // frames.
    strip.set_cel_layout(2, 2);
    AnimationSpot anim;
    anim.set_image(&strip);
    anim.set_duration(1.0f);
    anim.set_position({320, 220});
    anim.play();
    // With 250 ms per frame, 600 ms lands on frame 2 (600 / 250), which is row 1, column 0, and so
    // the colours[2] quadrant.
    anim.update(0.6f);
    anim.draw(g);

    ImageSpot picture;
    picture.set_image(&strip);
    picture.set_position({240, 220});
    picture.set_size({32, 32});
    // At scale 2 the whole 64 pixel image fills the 32 pixel spot doubled, so the point (260,
    // 240), 20 pixels into it on each axis, falls in the top-left quadrant.
    picture.set_scale(2.0f);
    picture.draw(g);

    const uint32_t* out = canvas.get_bits();
    // Blending may round a channel down by one.
    auto near = [](uint32_t a, uint32_t b) {
        // Shifts 0, 8 and 16 cover the three colour channels and leave out alpha; each channel may
        // differ by up to 2.
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 2) return false;
        return true;
    };
    EXPECT_TRUE(near(out[240 * 400 + 340], 0x4040E0u)) << "row 1, column 0 of the animation";
    EXPECT_TRUE(near(out[240 * 400 + 260], 0xE04040u)) << "the scaled picture's first quarter";
    // The rotated word is taller than wide.
    int top = 300, bottom = -1, left = 400, right = -1;
    // The scan starts at x 260, so the title and the wrapped text are left out, and it keeps only
    // rows above 215, so the animation and the picture at y 220 are left out too. Any pixel that
    // differs from the background fill's three channels therefore belongs to the rotated word.
    for (int y = 60; y < 300; ++y)
        for (int x = 260; x < 400; ++x)
            if ((out[y * 400 + x] & 0xFFFFFFu) != 0x1E283Cu && y < 215) {
                top = std::min(top, y), bottom = std::max(bottom, y), left = std::min(left, x),
                right = std::max(right, x);
            }
    // Requiring the height to be more than twice the width rules out an unrotated word.
    EXPECT_GT(bottom - top, 2 * (right - left));

    if (const char* file = std::getenv("VARNOK_SPOTS_PICTURE")) {
        ImageLib::Image shot(400, 300);
        // Alpha is forced to opaque so that the written PNG shows every pixel.
        for (int i = 0; i < 400 * 300; ++i) shot.pixels[size_t(i)] = out[i] | 0xFF000000u;
        EXPECT_TRUE(ImageLib::WritePngFile(file, shot));
    }
}

}  // namespace
