// The committed menu art (logos, loading screens, cursors, dialog frames and
// controls, the main menu scenery) holds to its catalogue: the sizes and cel
// grids the screens will read it with, alpha companions that match their
// pictures, opaque backgrounds, animations whose cels move, and cursors whose
// hot spot lies on the drawn shape.
#include <gtest/gtest.h>

#include <string>

#include "framework/imagefile/image_files.h"
#include "tools/gen_demo_data/art_catalogue.h"

namespace {

const std::string kData = std::string(VARNOK_SOURCE_DIR) + "/data/";

ImageLib::ImagePtr read(std::string_view file) { return ImageLib::ReadPngFile(kData + std::string(file)); }

uint32_t alpha(uint32_t px) { return px >> 24; }

struct AlphaCount {
    size_t clear = 0, opaque = 0, total = 0;
};

AlphaCount count_alpha(const ImageLib::Image& img, int y0, int y1) {
    AlphaCount c;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint32_t a = alpha(img.at(x, y));
            c.clear += a == 0;
            c.opaque += a == 255;
            ++c.total;
        }
    return c;
}

bool cels_equal(const ImageLib::Image& img, int ch, int a, int b) {
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < img.width; ++x)
            if (img.at(x, a * ch + y) != img.at(x, b * ch + y)) return false;
    return true;
}

TEST(DemoArt, EveryPictureHasItsCatalogueSizeAndGrid) {
    for (const demo::ArtPicture& a : demo::kArt) {
        SCOPED_TRACE(std::string(a.file));
        const ImageLib::ImagePtr img = read(a.file);
        ASSERT_TRUE(img) << "missing or unreadable";
        EXPECT_EQ(img->width, a.width);
        EXPECT_EQ(img->height, a.height);
        ASSERT_GT(a.rows, 0);
        ASSERT_GT(a.cols, 0);
        EXPECT_EQ(img->height % a.rows, 0) << "rows do not divide the height";
        EXPECT_EQ(img->width % a.cols, 0) << "columns do not divide the width";
        EXPECT_EQ(a.kind == demo::ArtKind::animation, a.rows * a.cols > 1);
    }
}

TEST(DemoArt, AlphaCompanionsMatchTheirPictures) {
    int companions = 0;
    for (const demo::ArtPicture& a : demo::kArt) {
        if (a.alpha.empty()) continue;
        SCOPED_TRACE(std::string(a.file));
        ++companions;
        const ImageLib::ImagePtr img = read(a.file);
        const ImageLib::ImagePtr mask = read(a.alpha);
        ASSERT_TRUE(img && mask);
        EXPECT_EQ(mask->width, img->width);
        EXPECT_EQ(mask->height, img->height);
        // The companion is a grey picture whose value is the alpha: it has a
        // real shape (clear and solid parts), and the colour picture is opaque.
        bool grey = true;
        size_t clear = 0, solid = 0;
        for (uint32_t px : mask->pixels) {
            const uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
            grey = grey && r == g && g == b && alpha(px) == 255;
            clear += b == 0;
            solid += b == 255;
        }
        EXPECT_TRUE(grey);
        EXPECT_GT(clear, 0u);
        // The bar is a solid shape; the main menu's credits are words and
        // an emblem on a clear ground.
        EXPECT_GT(solid, a.file.find("logo/") != std::string_view::npos ? 0u : mask->pixels.size() / 2);
        EXPECT_EQ(count_alpha(*img, 0, img->height).opaque, img->pixels.size());
        // Its own row names it as a companion.
        EXPECT_EQ(demo::art(a.alpha).kind, demo::ArtKind::alpha);
    }
    EXPECT_GT(companions, 0);
}

TEST(DemoArt, BackgroundsAreOpaqueAndOverlaysSeeThrough) {
    for (const demo::ArtPicture& a : demo::kArt) {
        if (a.kind != demo::ArtKind::background && a.kind != demo::ArtKind::overlay &&
            a.kind != demo::ArtKind::picture)
            continue;
        SCOPED_TRACE(std::string(a.file));
        const ImageLib::ImagePtr img = read(a.file);
        ASSERT_TRUE(img);
        const AlphaCount c = count_alpha(*img, 0, img->height);
        if (a.kind == demo::ArtKind::background) {
            EXPECT_EQ(a.width, 800);
            EXPECT_EQ(a.height, 600);
            EXPECT_EQ(c.opaque, c.total);
        } else if (a.kind == demo::ArtKind::overlay) {
            EXPECT_GT(c.clear, c.total / 4);
            EXPECT_GT(c.opaque, c.total / 10);
        } else if (a.alpha.empty()) {
            // A single picture has a shape: see-through around something drawn.
            EXPECT_GT(c.clear, 0u);
            EXPECT_GT(c.total - c.clear, c.total / 20);
        }
    }
}

TEST(DemoArt, AnimationCelsMove) {
    for (const demo::ArtPicture& a : demo::kArt) {
        if (a.kind != demo::ArtKind::animation) continue;
        SCOPED_TRACE(std::string(a.file));
        const ImageLib::ImagePtr img = read(a.file);
        ASSERT_TRUE(img);
        const int ch = img->height / a.rows;
        int drawn = 0;
        for (int k = 0; k < a.rows; ++k) {
            if (count_alpha(*img, k * ch, (k + 1) * ch).clear < static_cast<size_t>(img->width * ch)) ++drawn;
            if (k > 0) {
                EXPECT_FALSE(cels_equal(*img, ch, k - 1, k)) << "cels " << k - 1 << " and " << k;
            }
        }
        EXPECT_GE(drawn, a.rows - 2) << "most cels show something";
    }
}

TEST(DemoArt, CursorsHaveTheirHotSpotOnTheShape) {
    for (const demo::CursorArt& k : demo::kCursors) {
        SCOPED_TRACE(std::string(k.name));
        const ImageLib::ImagePtr img = read("gui/cursors/" + std::string(k.name) + ".png");
        ASSERT_TRUE(img);
        EXPECT_EQ(img->width, demo::kCursorSize);
        EXPECT_EQ(img->height, demo::kCursorSize);
        ASSERT_TRUE(k.hot_x >= 0 && k.hot_x < img->width && k.hot_y >= 0 && k.hot_y < img->height);
        // The point that clicks is on (or right beside) something drawn.
        uint32_t best = 0;
        for (int y = std::max(0, k.hot_y - 2); y <= std::min(img->height - 1, k.hot_y + 2); ++y)
            for (int x = std::max(0, k.hot_x - 2); x <= std::min(img->width - 1, k.hot_x + 2); ++x)
                best = std::max(best, alpha(img->at(x, y)));
        EXPECT_GE(best, 128u);
        // Corners stay clear so the cursor does not look like a tile.
        EXPECT_EQ(alpha(img->at(img->width - 1, 0)), 0u);
    }
}

TEST(DemoArt, ButtonStatesShareASizeAndDiffer) {
    for (const demo::ButtonStyle& b : demo::kButtonStyles) {
        SCOPED_TRACE(std::string(b.name));
        std::vector<ImageLib::ImagePtr> states;
        for (std::string_view s : demo::kButtonStates) {
            states.push_back(read("gui/buttons/" + std::string(b.name) + "_" + std::string(s) + ".png"));
            ASSERT_TRUE(states.back()) << s;
            EXPECT_EQ(states.back()->width, b.width);
            EXPECT_EQ(states.back()->height, b.height);
        }
        for (size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i]->pixels, states[0]->pixels) << i;
    }
}

TEST(DemoArt, ScenePlacesKeepTheSceneryOnScreen) {
    const auto cel_of = [](std::string_view file) {
        const demo::ArtPicture& a = demo::art(file);
        return std::pair{a.width / a.cols, a.height / a.rows};
    };
    const std::pair<std::string_view, std::string_view> placed[] = {
        {"water", "gui/effects/mainmenu/water.png"},
        {"fog", "gui/effects/mainmenu/fog.png"},
        {"owl", "gui/effects/mainmenu/owl_eyes.png"},
        {"spider/spider", "gui/effects/mainmenu/spider_normal.png"},
        {"spider/spider_web", "gui/effects/mainmenu/spider_web.png"},
    };
    for (const auto& [what, file] : placed) {
        SCOPED_TRACE(std::string(what));
        const demo::ScenePlace& p = demo::place(what);
        const auto [w, h] = cel_of(file);
        EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + w <= 800 && p.y + h <= 600);
    }
    // The spider hangs at the end of its thread, centred under it.
    const demo::ScenePlace& web = demo::place("spider/spider_web");
    const demo::ScenePlace& spider = demo::place("spider/spider");
    const auto [ww, wh] = cel_of("gui/effects/mainmenu/spider_web.png");
    const auto [sw, sh] = cel_of("gui/effects/mainmenu/spider_normal.png");
    EXPECT_NEAR(spider.x + sw / 2, web.x + ww / 2, 1);
    EXPECT_GE(web.y + wh, spider.y);
    EXPECT_LE(web.y + wh, spider.y + sh / 2);
    // Lamp glows are centred on the screen.
    for (const char* lamp : {"lamps/lamp0", "lamps/lamp1", "lamps/lamp2"}) {
        const demo::ScenePlace& p = demo::place(lamp);
        EXPECT_TRUE(p.x > 0 && p.x < 800 && p.y > 0 && p.y < 600 && p.scale > 0) << lamp;
    }
}

}  // namespace
