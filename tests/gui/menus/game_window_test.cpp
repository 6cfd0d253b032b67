// The game in a real window on a virtual X display: the screenshots that
// the program itself takes show the first logo, faded in, then the loading
// screen with its bar full. Each screenshot is compared with the picture that
// should fill it by correlation of the brightness, which a blank, black or
// wrong frame cannot pass. Run by the CTest entry game_screenshots_under_xvfb
// (tests/gui/menus/game_screenshots_under_xvfb.sh does the X side); skipped in the
// ordinary run of the test program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/imagefile/image_files.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/window_test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string source = VARNOK_SOURCE_DIR;

double luminance(std::uint32_t argb) {
    return 0.299 * double((argb >> 16) & 0xFF) + 0.587 * double((argb >> 8) & 0xFF) + 0.114 * double(argb & 0xFF);
}

struct Area {
    int x, y, width, height;
};

// Pearson correlation of the brightness of two pictures over an area; 0
// when either is flat there (a blank frame correlates with nothing).
double correlation(const ImageLib::Image& a, const ImageLib::Image& b, Area area) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) {
            const double la = luminance(a.at(x, y)), lb = luminance(b.at(x, y));
            sa += la, sb += lb, saa += la * la, sbb += lb * lb, sab += la * lb, n += 1;
        }
    const double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    if (va <= 1e-6 * n || vb <= 1e-6 * n) return 0;
    return (sab - sa * sb / n) / std::sqrt(va * vb);
}

double mean_luminance(const ImageLib::Image& image, Area area) {
    double sum = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) sum += luminance(image.at(x, y));
    return sum / (double(area.width) * area.height);
}

ImageLib::ImagePtr picture(const std::string& path) {
    ImageLib::ImagePtr image = ImageLib::ReadPngFile(path);
    EXPECT_TRUE(image) << path;
    return image;
}

constexpr Area whole{0, 0, 800, 600};
// The loading bar's groove (the bar grows from its left end) and the part of
// the loading picture above the bar, which nothing covers.
constexpr Area bar{206, 504, 388, 16};
constexpr Area sky{0, 0, 800, 300};

TEST(GameWindowUnderXvfb, TheProgramsScreenshotsShowTheLogoThenTheFullLoadingScreen) {
    if (!std::getenv("VARNOK_WINDOW_TESTS")) GTEST_SKIP() << "run by the CTest entry game_screenshots_under_xvfb";
    varnok_test::TempDir dir;
    // The program's folder with the developer keys (F11 takes a screenshot)
    // and a loading screen that waits for its button.
    ASSERT_TRUE(window_test::prepare_program_folder(dir, {{"debug/@debug_keys", true},
                                                          {"loading_screen/@close_auto", false}}));
    // The bar counts as full once its groove is much brighter than painted.
    const auto loading = picture(source + "/data/gui/backgrounds/loading.png");
    ASSERT_TRUE(loading);
    const double groove = mean_luminance(*loading, bar);
    const int code = window_test::run_script(dir, "menus/game_screenshots_under_xvfb.sh", std::to_string(groove + 60));
    if (code == 77) GTEST_SKIP() << dir.read("script.txt");
    ASSERT_EQ(code, 0) << dir.read("script.txt");

    const std::string shots = dir.path("work/data/Tovrenna54/Varnok/_screenshots/");
    std::vector<ImageLib::ImagePtr> taken;
    for (int n = 1; fs::exists(shots + "image" + std::to_string(n) + ".png"); ++n)
        taken.push_back(picture(shots + "image" + std::to_string(n) + ".png"));
    ASSERT_EQ(taken.size(), 3u) << dir.read("script.txt");
    for (const auto& shot : taken) {
        ASSERT_TRUE(shot);
        ASSERT_EQ(shot->width, 800);
        ASSERT_EQ(shot->height, 600);
    }

    // The first: the first logo, faded in (the script waited for it).
    const auto publisher = picture(source + "/data/logo/publisher.png");
    ASSERT_TRUE(publisher);
    EXPECT_GT(correlation(*taken[0], *publisher, whole), 0.95);
    EXPECT_GT(mean_luminance(*taken[0], whole), 0.8 * mean_luminance(*publisher, whole));

    // Then the loading screen over its picture, the bar full at the end.
    for (std::size_t i = 1; i < taken.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_GT(correlation(*taken[i], *loading, sky), 0.95);
        EXPECT_GT(correlation(*taken[i], *loading, whole), 0.7);
        // Not the logo any more.
        EXPECT_LT(correlation(*taken[i], *taken[0], whole), 0.5);
    }
    EXPECT_GT(mean_luminance(*taken.back(), bar), groove + 60) << "groove " << groove;
}

}  // namespace
