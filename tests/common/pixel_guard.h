// Checks the guard word written after every memory image's pixel buffer.
// A test fixture deriving from PixelGuardTest tracks every memory image made
// during the test; each image's guard is checked when it is destroyed and, for
// the images still alive, when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"

namespace varnok_test {

// True when the image has no pixel buffer or its guard word is intact.
::testing::AssertionResult guard_intact(const Lark::MemoryImage& image);

class GuardCheckingHost : public Lark::ImageHost {
public:
    void add_memory_image(Lark::MemoryImage* image) override;
    void remove_memory_image(Lark::MemoryImage* image) override;
    void set_cleanup_wanted() override { ++cleanup_requests; }
    // Checks the guard of every live image.
    void check_all() const;

    std::set<Lark::MemoryImage*> live;
    int checked = 0;
    int cleanup_requests = 0;
};

class PixelGuardTest : public ::testing::Test {
protected:
    // The host is installed before the derived fixture's members are made,
    // so images held by the fixture are tracked too.
    PixelGuardTest();
    ~PixelGuardTest() override;
    void TearDown() override;

    GuardCheckingHost host_;
    Lark::ImageHost* previous_ = nullptr;
};

// A w x h image of the given pixels (all `fill` when the list is empty),
// committed so that its transparency flags describe them.
inline void set_pixels(Lark::MemoryImage& image, int32_t w, int32_t h,
                       std::vector<uint32_t> pixels, uint32_t fill = 0) {
    if (pixels.empty())
        pixels.assign(size_t(w) * size_t(h), fill);
    image.set_bits(pixels.data(), w, h, true);
}

// The pixel at (x, y) of the image's 32-bit pixels.
inline uint32_t pixel_at(Lark::MemoryImage& image, int32_t x, int32_t y) {
    return image.get_bits()[size_t(y) * size_t(image.get_width()) + size_t(x)];
}

} // namespace varnok_test
