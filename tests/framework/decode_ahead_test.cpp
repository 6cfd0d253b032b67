// Pictures decoded ahead on worker threads: what ImageByName takes is what
// it would have read itself, failures and dropped requests fall back to the
// ordinary read, and only the pack layer's files are read from the workers.
#include "framework/imagefile/decode_ahead.h"
#include "framework/imagefile/image_files.h"
#include "framework/util/read_source.h"
#include "tests/common/temp_dir.h"
#include "tests/framework/imagefile_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace imagefile_fixtures;
using ImageLib::ImagePtr;
using varnok_test::TempDir;

std::string bytes_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// A picture whose pixels differ from one another (rows of R, G, B, A).
Bytes png_pattern(int w, int h, uint8_t seed)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {uint8_t(seed + x * 17), uint8_t(seed + y * 29), uint8_t(x * y + seed),
                                   uint8_t(255 - x - seed)});
        s.rows.push_back(row);
    }
    return encode_png(s);
}

// Every test starts and ends with no requests left over.
class DecodeAhead : public ::testing::Test {
protected:
    void SetUp() override { ImageLib::drop_decoded_ahead(nullptr); }
    void TearDown() override
    {
        ImageLib::drop_decoded_ahead(nullptr);
        ImageLib::set_alpha_color(0xFFFFFF);
    }
};

struct Picture {
    const char* name;  // as asked for (below the folder)
    bool look_for_alpha;
};

TEST_F(DecodeAhead, TakenPicturesEqualThoseReadDirectly)
{
    TempDir dir;
    dir.write("pics/plain.png", bytes_of(png_pattern(5, 3, 10)));
    dir.write("pics/masked.png", bytes_of(png_pattern(4, 4, 60)));
    dir.write("pics/_masked.png", bytes_of(png_pattern(4, 4, 90)));
    dir.write("pics/shadow_.png", bytes_of(png_pattern(3, 2, 120)));
    dir.write("pics/wide.png", bytes_of(png_pattern(300, 7, 200)));
    const std::vector<Picture> pictures = {
        {"pics/plain", false},  {"pics/plain.png", true}, {"pics/masked", true},
        {"pics/masked", false}, {"pics/shadow", true},    {"pics/wide", false},
    };
    const int tag = 0;
    for (const Picture& p : pictures) ImageLib::decode_ahead(dir.path(p.name), p.look_for_alpha, &tag);
    // A second request for the same picture is not a second job.
    ImageLib::decode_ahead(dir.path("pics/plain"), false, &tag);
    EXPECT_EQ(ImageLib::decoded_ahead_count(), pictures.size());
    // Taken in the reverse order of the requests: some may still be queued
    // (then read here), some running (waited for), some done (taken).
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
        SCOPED_TRACE(std::string(it->name) + (it->look_for_alpha ? " with alpha" : ""));
        const std::string path = dir.path(it->name);
        ImagePtr expected = ImageLib::read_image_by_name(path, it->look_for_alpha, ImageLib::alpha_color());
        ASSERT_NE(expected, nullptr);
        ImagePtr taken = ImageLib::ImageByName(path, it->look_for_alpha);
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->width, expected->width);
        EXPECT_EQ(taken->height, expected->height);
        EXPECT_EQ(taken->pixel_copy(), expected->pixel_copy());
        // Taken once: the next call reads the file again (and finds no job).
        ImagePtr again;
        EXPECT_FALSE(ImageLib::take_decoded_ahead(path, it->look_for_alpha, again));
        EXPECT_EQ(again, nullptr);
    }
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 0u);
}

TEST_F(DecodeAhead, TheAlphaColourIsPartOfTheRequest)
{
    TempDir dir;
    dir.write("solo_.png", bytes_of(png_pattern(2, 2, 7)));
    const std::string path = dir.path("solo");
    ImageLib::decode_ahead(path, true, 0x00FF00u, nullptr);
    ImagePtr out;
    // Asked for under green; looked for under white: not this request, which
    // stays asked for.
    EXPECT_FALSE(ImageLib::take_decoded_ahead(path, true, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 1u);
    // Under green the request is used (taken when a worker has it, else
    // read here): green pixels either way, and the request is gone.
    ImageLib::set_alpha_color(0x00FF00u);
    ImagePtr image = ImageLib::ImageByName(path, true);
    ASSERT_NE(image, nullptr);
    for (uint32_t p : image->pixel_copy()) EXPECT_EQ(p & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(image->pixel_copy(), ImageLib::read_image_by_name(path, true, 0x00FF00u)->pixel_copy());
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 0u);
}

TEST_F(DecodeAhead, FailuresAndDroppedRequestsFallBackToTheOrdinaryRead)
{
    TempDir dir;
    Bytes damaged = png_pattern(6, 6, 3);
    damaged.resize(damaged.size() / 2);
    dir.write("damaged.png", bytes_of(damaged));
    dir.write("kept.png", bytes_of(png_pattern(2, 3, 50)));
    dir.write("dropped.png", bytes_of(png_pattern(3, 3, 80)));
    const int keep_tag = 0, drop_tag = 0;
    ImageLib::decode_ahead(dir.path("missing"), false, &keep_tag);
    ImageLib::decode_ahead(dir.path("damaged"), false, &keep_tag);
    ImageLib::decode_ahead(dir.path("kept"), false, &keep_tag);
    ImageLib::decode_ahead(dir.path("dropped"), false, &drop_tag);
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 4u);

    ImageLib::drop_decoded_ahead(&drop_tag);
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 3u);
    ImagePtr out;
    EXPECT_FALSE(ImageLib::take_decoded_ahead(dir.path("dropped"), false, out));
    // The dropped picture is still read the ordinary way.
    ImagePtr dropped = ImageLib::ImageByName(dir.path("dropped"), false);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->width, 3);

    EXPECT_FALSE(ImageLib::take_decoded_ahead(dir.path("missing"), false, out));
    EXPECT_FALSE(ImageLib::take_decoded_ahead(dir.path("damaged"), false, out));
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(ImageLib::ImageByName(dir.path("damaged"), false), nullptr);
    ImagePtr kept = ImageLib::ImageByName(dir.path("kept"), false);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->pixel_copy(), ImageLib::read_image_by_name(dir.path("kept"), false, 0)->pixel_copy());
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 0u);
}

TEST_F(DecodeAhead, OnlyThePackLayerIsReadAhead)
{
    TempDir dir;
    dir.write("disk.png", bytes_of(png_pattern(2, 2, 1)));
    Lark::MemoryFileSource memory;
    memory.add(dir.path("disk.png"), png_pattern(4, 1, 99));
    Lark::FileSource* previous = Lark::set_file_source(&memory);
    ImageLib::decode_ahead(dir.path("disk"), false, nullptr);
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 0u);
    // Read through the installed source, not ahead from the disk.
    ImagePtr image = ImageLib::ImageByName(dir.path("disk"), false);
    Lark::set_file_source(previous);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 4);

    // Asked for under the pack layer, taken under another source: read
    // through that source.
    ImageLib::decode_ahead(dir.path("disk"), false, nullptr);
    previous = Lark::set_file_source(&memory);
    ImagePtr out;
    const bool taken = ImageLib::take_decoded_ahead(dir.path("disk"), false, out);
    Lark::set_file_source(previous);
    EXPECT_FALSE(taken);
    EXPECT_EQ(out, nullptr);
}

// A child forked while workers run starts with no requests and makes
// workers of its own for its first one; it leaves cleanly (under the leak
// checker too).
TEST_F(DecodeAhead, AForkedChildStartsAfresh)
{
    TempDir dir;
    dir.write("a.png", bytes_of(png_pattern(3, 3, 11)));
    dir.write("b.png", bytes_of(png_pattern(2, 5, 22)));
    ImageLib::decode_ahead(dir.path("a"), false, nullptr);
    ASSERT_EQ(ImageLib::decoded_ahead_count(), 1u);
    EXPECT_EXIT(
        {
            if (ImageLib::decoded_ahead_count() != 0) std::exit(1);
            ImageLib::decode_ahead(dir.path("b"), false, nullptr);
            if (ImageLib::decoded_ahead_count() != 1) std::exit(2);
            ImagePtr b = ImageLib::ImageByName(dir.path("b"), false);
            if (!b || b->width != 2 || b->height != 5) std::exit(3);
            std::exit(ImageLib::decoded_ahead_count() == 0 ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent's request is still there.
    EXPECT_EQ(ImageLib::decoded_ahead_count(), 1u);
}

}  // namespace
