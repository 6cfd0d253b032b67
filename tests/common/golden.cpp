/*
 * Compares test output with golden files kept in the tree, as exact text or as ARGB pixels against
 * a PNG. Both paths first ask updating(): under VARNOK_UPDATE_GOLDEN=1 they write the file and
 * fail on purpose, and any other non-empty value fails and writes nothing. Picture checks get the
 * PNG from golden_picture, which also checks sizes. They then count pixels whose largest channel
 * difference exceeds a limit, separately for still pixels and for pixels inside the moving areas.
 */
#include "tests/common/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    // A non-empty value other than 1 still returns true, so callers skip the comparison, see the
    // value is not 1 and return without writing.
    if (std::string(update) != "1") ADD_FAILURE() << "VARNOK_UPDATE_GOLDEN=" << update << ": only 1 rewrites the golden files";
    return true;
}
}  // namespace

namespace {

// Under VARNOK_UPDATE_GOLDEN=1 writes the picture and fails; null then.
// Otherwise the golden picture, checked for its size (null after a failure).
ImageLib::ImagePtr golden_picture(const std::string& path, int32_t width, int32_t height,
                                  const std::vector<uint32_t>& pixels) {
    // The pixels must fill the rectangle exactly, row after row: a 3 x 2 picture needs 6 entries,
    // or nothing is compared or written.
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
    // A golden PNG of another size fails instead of being partly compared, so the loops below stay
    // inside it.
    if (expected->width != width || expected->height != height) {
        ADD_FAILURE() << path << " is " << expected->width << " x " << expected->height << ", not " << width << " x "
                      << height;
        return nullptr;
    }
    return expected;
}

// Largest absolute difference over the four 8-bit channels, alpha included: 0xFF102030 against
// 0xFF102A30 gives 0x2A - 0x20 = 10.
int channel_difference(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift = 0; shift < 32; shift += 8)
        most = std::max(most, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return most;
}

}  // namespace

void expect_golden_png(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels) {
    // With an all-zero tolerance, any pixel differing in any channel makes the still share exceed
    // 0 and fails.
    expect_golden_png_near(path, width, height, pixels, GoldenTolerance{});
}

void expect_golden_png_near(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                            const GoldenTolerance& tolerance) {
    ImageLib::ImagePtr expected = golden_picture(path, width, height, pixels);
    if (!expected) return;
    // Per part (0 still, 1 moving): pixels compared, pixels differing, and
    // the box around the differing ones.
    struct Part {
        int64_t compared = 0, differing = 0;
        int32_t left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
    } parts[2];
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Areas are half-open: an area at x 10 of width 4 covers x 10 to 13. A pixel inside
            // several areas is counted once.
            const bool moving = std::any_of(tolerance.moving.begin(), tolerance.moving.end(), [&](const PictureArea& a) {
                return x >= a.x && x < a.x + a.width && y >= a.y && y < a.y + a.height;
            });
            Part& part = parts[moving ? 1 : 0];
            ++part.compared;
            const int limit = moving ? tolerance.moving_difference : tolerance.max_difference;
            if (channel_difference(expected->at(x, y), pixels[size_t(y) * size_t(width) + size_t(x)]) > limit) {
                ++part.differing;
                part.left = std::min(part.left, x);
                part.top = std::min(part.top, y);
                part.right = std::max(part.right, x);
                part.bottom = std::max(part.bottom, y);
            }
        }
    const char* names[2] = {"still", "moving"};
    const double limits[2] = {tolerance.max_share, tolerance.moving_share};
    const int differences[2] = {tolerance.max_difference, tolerance.moving_difference};
    for (int i = 0; i < 2; ++i) {
        const Part& part = parts[i];
        // A part with no pixels, such as the moving part when no areas are given, is skipped
        // instead of being divided by zero.
        if (part.compared == 0) continue;
        // For example, 3 differing of 1000 still pixels give 0.003, which passes a max_share of
        // 0.005.
        const double share = double(part.differing) / double(part.compared);
        EXPECT_LE(share, limits[i]) << path << ": " << part.differing << " of " << part.compared << " " << names[i]
                                    << " pixels differ by more than " << differences[i] << ", within (" << part.left
                                    << ", " << part.top << ") - (" << part.right << ", " << part.bottom << ")";
    }
}

void expect_golden(const std::string& path, const std::string& got) {
    if (updating()) {
        if (std::string(std::getenv("VARNOK_UPDATE_GOLDEN")) != "1") return;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << got;
        // Closing before the check makes a failed flush of the text show up as a write failure.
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
    // The file is read whole and compared byte for byte, so a changed line ending or trailing
    // newline fails too.
    expected << in.rdbuf();
    EXPECT_EQ(got, expected.str()) << path;
}

}  // namespace varnok_test
