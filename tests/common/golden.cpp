#include "tests/common/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

// Under VARNOK_UPDATE_GOLDEN=1 writes the picture and fails; null then.
// Otherwise the golden picture, checked for its size (null after a failure).
ImageLib::ImagePtr golden_picture(const std::string& path, int32_t width, int32_t height,
                                  const std::vector<uint32_t>& pixels) {
    if (pixels.size() != size_t(width) * size_t(height)) {
        ADD_FAILURE() << "a picture of " << pixels.size() << " pixels is not " << width << " x " << height;
        return nullptr;
    }
    if (updating()) {
        if (std::string(std::getenv("VARNOK_UPDATE_GOLDEN")) != "1") return nullptr;
        ImageLib::Image image(width, height);
        std::copy(pixels.begin(), pixels.end(), image.pixels.begin());
        if (!ImageLib::WritePngFile(path, image))
            ADD_FAILURE() << "cannot write " << path;
        else
            ADD_FAILURE() << "rewritten " << path << ": review it and run again without VARNOK_UPDATE_GOLDEN";
        return nullptr;
    }
    ImageLib::ImagePtr expected = ImageLib::ReadPngFile(path);
    if (!expected) {
        ADD_FAILURE() << "missing " << path << " (VARNOK_UPDATE_GOLDEN=1 writes it)";
        return nullptr;
    }
    if (expected->width != width || expected->height != height) {
        ADD_FAILURE() << path << " is " << expected->width << " x " << expected->height << ", not " << width << " x "
                      << height;
        return nullptr;
    }
    return expected;
}

int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

}  // namespace

void expect_golden_png(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    expect_golden_png_near(path, width, height, pixels, 0, 0.0);
}

void expect_golden_png_near(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                            int max_difference, double max_share) {
    ImageLib::ImagePtr expected = golden_picture(path, width, height, pixels);
    if (!expected) return;
    int differing = 0;
    int first_x = -1, first_y = -1;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (channel_difference(expected->at(x, y), pixels[size_t(y) * size_t(width) + size_t(x)]) > max_difference) {
                if (differing++ == 0) {
                    first_x = x;
                    first_y = y;
                }
            }
    const double share = double(differing) / (double(width) * double(height));
    EXPECT_LE(share, max_share) << path << ": " << differing << " pixels differ by more than " << max_difference
                                << ", the first at (" << first_x << ", " << first_y << ")";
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
