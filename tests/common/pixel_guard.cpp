/*
 * Checks the guard word stored just past each memory image's pixels. It does this through an image
 * host that records images as they are made and checks each one when it is removed. The fixture
 * installs that host for the test and restores the previous host when it is destroyed.
 */
#include "tests/common/pixel_guard.h"

namespace varnok_test {

::testing::AssertionResult guard_intact(const Lark::MemoryImage& image) {
    const uint32_t* p = image.peek_bits();
    if (!p)
        return ::testing::AssertionSuccess();
    // The guard sits one word past the pixels: for a 4 x 3 image it is at index 12.
    uint32_t g = p[image.pixel_count()];
    if (g == Lark::k_pixel_guard)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "guard word after the " << image.get_width() << "x" << image.get_height()
           << " pixel buffer is 0x" << std::hex << g;
}

void GuardCheckingHost::add_memory_image(Lark::MemoryImage* image) { live.insert(image); }

void GuardCheckingHost::remove_memory_image(Lark::MemoryImage* image) {
    EXPECT_TRUE(guard_intact(*image));
    ++checked;
    live.erase(image);
}

void GuardCheckingHost::check_all() const {
    for (const Lark::MemoryImage* image : live)
        EXPECT_TRUE(guard_intact(*image));
}

PixelGuardTest::PixelGuardTest() {
    previous_ = Lark::get_image_host();
    Lark::set_image_host(&host_);
}

PixelGuardTest::~PixelGuardTest() { Lark::set_image_host(previous_); }

void PixelGuardTest::TearDown() { host_.check_all(); }

} // namespace varnok_test
