#include "tests/common/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/imagefile/image_files.h"

namespace varnok_test {

namespace {
// True when this run rewrites golden files (a wrong value is a failure).
bool updating() {
    const char* update = std::getenv("VARNOK_UPDATE_GOLDEN");
    if (!update || !*update) return false;
    if (std::string(update) != "1") ADD_FAILURE() << "VARNOK_UPDATE_GOLDEN=" << update << ": only 1 rewrites the golden files";
    return true;
}
}  // namespace

void expect_golden_png(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    ASSERT_EQ(pixels.size(), size_t(width) * size_t(height));
    if (updating()) {
        if (std::string(std::getenv("VARNOK_UPDATE_GOLDEN")) != "1") return;
        ImageLib::Image image(width, height);
        std::copy(pixels.begin(), pixels.end(), image.pixels.begin());
        if (!ImageLib::WritePngFile(path, image))
            ADD_FAILURE() << "cannot write " << path;
        else
            ADD_FAILURE() << "rewritten " << path << ": review it and run again without VARNOK_UPDATE_GOLDEN";
        return;
    }
    ImageLib::ImagePtr expected = ImageLib::ReadPngFile(path);
    if (!expected) {
        ADD_FAILURE() << "missing " << path << " (VARNOK_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    ASSERT_EQ(expected->width, width) << path;
    ASSERT_EQ(expected->height, height) << path;
    int differing = 0;
    int first_x = -1, first_y = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (expected->at(x, y) != pixels[size_t(y) * size_t(width) + size_t(x)]) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
    EXPECT_EQ(differing, 0) << path << ": first difference at (" << first_x << ", " << first_y << ")";
}

void expect_golden(const std::string& path, const std::string& got) {
    if (updating()) {
        if (std::string(std::getenv("VARNOK_UPDATE_GOLDEN")) != "1") return;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << got;
        out.close();
        if (!out)
            ADD_FAILURE() << "cannot write " << path;
        else
            ADD_FAILURE() << "rewritten " << path << ": review it and run again without VARNOK_UPDATE_GOLDEN";
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "missing " << path << " (VARNOK_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(got, expected.str()) << path;
}

}  // namespace varnok_test
