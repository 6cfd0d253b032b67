// Screenshots, the image memory dump and the overlays of the developer keys.
#include <gtest/gtest.h>

#include <cstring>

#include "framework/demo/developer_aids.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tests/common/fake_clock.h"
#include "tests/common/temp_dir.h"

namespace {

using Lark::MemoryImage;

// Fills each pixel with the colour plus its index, so no two pixels match; pixel 5 of a 0xFF000000
// fill holds 0xFF000005. bits_changed is called after the direct writes through get_bits.
void paint(MemoryImage& image, std::uint32_t colour) {
    std::uint32_t* bits = image.get_bits();
    for (int i = 0; i < image.get_width() * image.get_height(); ++i) bits[i] = colour + static_cast<std::uint32_t>(i);
    image.bits_changed();
}

TEST(Screenshots, TheNextNumberFollowsTheLargestAndTheFileHoldsTheFrame) {
    varnok_test::TempDir dir;
    const std::string data = dir.path() + "/";
    // An empty data folder has no screenshots, so the largest number found is 0 and the first file
    // written is image1.png.
    EXPECT_EQ(Lark::last_screenshot_number(data + "_screenshots/"), 0);

    std::uint32_t pixels[6] = {0xFF102030, 0xFF405060, 0xFF708090, 0xFFA0B0C0, 0xFFD0E0F0, 0xFF000000};
    EXPECT_EQ(Lark::write_screenshot(pixels, 3, 2, data), data + "_screenshots/image1.png");

    // Only names of the form imageN.png count: other.png and image9.jpg are ignored. The largest
    // number is 7, so the next screenshot is 7 + 1 = 8, not 2.
    dir.write("_screenshots/image7.png", "x");
    dir.write("_screenshots/other.png", "x");
    dir.write("_screenshots/image9.jpg", "x");
    EXPECT_EQ(Lark::write_screenshot(pixels, 3, 2, data), data + "_screenshots/image8.png");

    ImageLib::ImagePtr read = ImageLib::ReadPngFile(data + "_screenshots/image8.png");
    ASSERT_TRUE(read);
    ASSERT_EQ(read->width, 3);
    ASSERT_EQ(read->height, 2);
    // The frame is read back exactly, alpha included, in the same row order.
    EXPECT_EQ(read->pixel_copy(), std::vector<std::uint32_t>(pixels, pixels + 6));
    // Null pixels write nothing and give an empty path.
    EXPECT_EQ(Lark::write_screenshot(nullptr, 3, 2, data), "");
}

TEST(ImageDump, ThePageListsImagesLargestFirstWithTheirBuffers) {
    varnok_test::TempDir dir;
    const std::string data = dir.path() + "/";
    dir.write("_dump/old0042.png", "from an earlier dump");

    // Each buffer is width x height x 4 bytes. The total is 400 + 20,000 + 1,600 + 1,600 +
    // twin_b's 3,000 texture bytes = 26,600.
    MemoryImage small;  // 10 x 10: 400 bytes
    small.create(10, 10);
    paint(small, 0xFF000000);
    MemoryImage wide;  // 100 x 50: 20,000 bytes
    wide.create(100, 50);
    paint(wide, 0xFF800000);
    wide.set_path("pictures\\wide.png");  // (a new image has alpha and transparency)
    MemoryImage twin_a;  // 20 x 20 twice: equal totals keep their order
    twin_a.create(20, 20);
    paint(twin_a, 0xFF008000);
    twin_a.set_volatile(true);
    MemoryImage twin_b;
    twin_b.create(20, 20);
    paint(twin_b, 0xFF000080);
    twin_b.set_image_mode(true, true);

    // The second twin holds a texture of a format with no name.
    Lark::TextureQuery textures = [&](MemoryImage& image, Lark::TextureInfo& info) {
        // Only twin_b reports a texture. Format 3 has no name, so its cell shows an empty line
        // between "Texture" and the byte count.
        if (&image != &twin_b) return false;
        info.bytes = 3000;
        info.format = 3;
        return true;
    };
    // Passed smallest first. The page sorts by each image's total: wide 20,000, twin_b 4,600,
    // twin_a 1,600, small 400. So wide gets img0000 and small gets img0003.
    std::string page_path = Lark::write_image_dump({&small, &twin_a, &wide, &twin_b}, data, textures);
    EXPECT_EQ(page_path, data + "_dump/imagelist.html");
    std::string page = dir.read("_dump/imagelist.html");

    EXPECT_EQ(page.rfind("<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>", 0), 0u);
    EXPECT_NE(page.find("Total Image Allocation: 26,600 bytes<BR><TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>"),
              std::string::npos);
    // Wide's row has its thumbnail link, its size, an mBits cell, HasAlpha and HasTrans from
    // create, and its path with the backslash kept as written.
    const std::string wide_row =
        "<TR>\n<TD><A HREF=img0000.png><IMG SRC=thumb0000.jpg WIDTH=64 HEIGHT=64></A></TD>\n"
        "<TD ALIGN=RIGHT>100 x 50<BR>20,000 bytes</TD>\n<TD>mBits<BR>20,000</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>HasAlpha</TD>\n<TD>HasTrans</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>pictures\\wide.png</TD>\n</TR>\n";
    EXPECT_NE(page.find(wide_row), std::string::npos) << page;
    // The twin with the texture is larger; then the other twin, then the small one.
    std::size_t b = page.find("20 x 20<BR>4,600 bytes");
    std::size_t a = page.find("20 x 20<BR>1,600 bytes");
    std::size_t s = page.find("10 x 10<BR>400 bytes");
    ASSERT_NE(b, std::string::npos);
    EXPECT_LT(b, a);
    EXPECT_LT(a, s);
    // twin_b's row: the texture cell, then Forced from set_image_mode(true, true), with alpha and
    // transparency still shown.
    EXPECT_NE(page.find("<TD>Texture<BR><BR>3,000</TD>\n<TD>&nbsp;</TD>\n<TD>Forced</TD>\n<TD>HasAlpha</TD>\n<TD>HasTrans</TD>"),
              std::string::npos);
    EXPECT_NE(page.find("<TD>Volatile</TD>"), std::string::npos);
    EXPECT_NE(page.find("img0003.png"), std::string::npos);
    // Four images number 0000 to 0003, so there is no fifth file.
    EXPECT_EQ(page.find("img0004.png"), std::string::npos);
    // The closing totals row: 26,600 in all, of which 23,600 are buffers (400 + 20,000 + 1,600 +
    // 1,600) and 3,000 are texture.
    const std::string totals =
        "</TR>\n<TD>Totals</TD>\n<TD>26,600</TD>\n<TD>23,600</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>3,000</TD>\n"
        "<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>&nbsp;</TD>\n<TD>0</TD>\n<TD>0</TD>\n<TD>0</TD>\n"
        "<TD>&nbsp;</TD>\n</TABLE></CENTER></BODY></HTML>\n";
    EXPECT_EQ(page.substr(page.size() - totals.size()), totals);

    // The files: the largest image whole, every thumbnail 64 x 64; the earlier
    // dump's files are gone.
    EXPECT_FALSE(dir.exists("_dump/old0042.png"));
    // img0000 is the largest image, written at full size; pixel 3 of row 0 matches the painted
    // buffer.
    ImageLib::ImagePtr largest = ImageLib::ReadPngFile(data + "_dump/img0000.png");
    ASSERT_TRUE(largest);
    EXPECT_EQ(largest->width, 100);
    EXPECT_EQ(largest->at(3, 0), wide.get_bits()[3]);
    // thumb0003 belongs to the 10 x 10 image, yet it is still 64 x 64.
    ImageLib::ImagePtr thumb = ImageLib::ReadJpegFile(data + "_dump/thumb0003.jpg");
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->width, 64);
    EXPECT_EQ(thumb->height, 64);
}

TEST(DeveloperOverlay, TheFrameRateShowsZeroAtOnceAndARoundedRateASecondLater) {
    // 596 frames over 10,000 ms is 59.6 a second, which rounds to 60; 594 gives 59.4, which rounds
    // to 59.
    EXPECT_EQ(Lark::frame_rate_value(596, 10000.0), 60);  // 59.6 frames a second
    EXPECT_EQ(Lark::frame_rate_value(594, 10000.0), 59);
    // No elapsed time gives 0 rather than a division by zero.
    EXPECT_EQ(Lark::frame_rate_value(5, 0.0), 0);

    varnok_test::FakeClock clock;
    varnok_test::ScopedFakeClock scoped(clock);
    Lark::DeveloperOverlay overlay;
    overlay.restart();
    overlay.draw_frame_rate();
    EXPECT_EQ(overlay.frame_rate(), 0);
    ASSERT_NE(overlay.overlay_image(), nullptr);
    EXPECT_EQ(overlay.overlay_image()->get_width(), 50);
    // White text on black: some pixels are lit.
    const std::uint32_t* bits = overlay.overlay_image()->get_bits();
    int lit = 0;
    // Counts pixels with any colour bit set, ignoring alpha.
    for (int i = 0; i < 50 * overlay.overlay_image()->get_height(); ++i) lit += (bits[i] & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 10);

    // 49 frames of 20 ms make 980 ms, still short of a second. The 50th frame reaches 1,000 ms and
    // shows 50.
    for (int frame = 0; frame < 49; ++frame) {
        clock.advance_counter(20000);  // 20 ms at a million counts a second
        overlay.draw_frame_rate();
    }
    EXPECT_EQ(overlay.frame_rate(), 0);  // 980 ms: not yet a second
    clock.advance_counter(20000);
    overlay.draw_frame_rate();
    EXPECT_EQ(overlay.frame_rate(), 50);  // 50 frames in one second
}

TEST(DeveloperOverlay, TheDemoTimeIsHoursMinutesSeconds) {
    // 90,000 ms is 1 minute 30 seconds; 3,661,000 ms is one hour, one minute and one second; a
    // negative time shows as zero.
    EXPECT_EQ(Lark::clock_text(90000), "00:01:30");
    EXPECT_EQ(Lark::clock_text(3600000 + 61000), "01:01:01");
    EXPECT_EQ(Lark::clock_text(-5), "00:00:00");
}

}  // namespace
