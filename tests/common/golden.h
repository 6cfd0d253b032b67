// Golden files: a test's text output compared with a file kept in the tree.
//
//     varnok_test::expect_golden(fixture_path("by_title.expected"), got);
//
// To rewrite the files after an intended change, run the tests with
// VARNOK_UPDATE_GOLDEN=1: each golden file is written and its test FAILS
// ("rewritten ..."), so an update run never passes as a check; review the
// difference (git diff) and run again without the variable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace varnok_test {

void expect_golden(const std::string& path, const std::string& got);

// The same for a picture: ARGB pixels (0xAARRGGBB, rows top to bottom)
// compared with a PNG file; VARNOK_UPDATE_GOLDEN=1 rewrites the PNG.
void expect_golden_png(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels);
// The same within a tolerance, for pictures with moving parts in known
// areas: outside them at most `max_share` of the pixels may differ from the
// golden picture by more than `max_difference` in a channel; inside them
// (all together) at most `moving_share` of their pixels by more than
// `moving_difference`. Choose the values from the measured noise of real
// runs: the still part of a screen is usually drawn exactly alike.
struct PictureArea {
    int32_t x, y, width, height;
};
struct GoldenTolerance {
    int max_difference = 0;
    double max_share = 0.0;
    std::vector<PictureArea> moving;
    int moving_difference = 0;
    double moving_share = 0.0;
};
void expect_golden_png_near(const std::string& path, int32_t width, int32_t height, const std::vector<uint32_t>& pixels,
                            const GoldenTolerance& tolerance);

}  // namespace varnok_test
