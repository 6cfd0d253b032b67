/*
 * Tests of the image-file readers and writers. Fixture files are built in memory with
 * imagefile_fixtures and passed to each reader through decode, and results are compared as
 * 0xAARRGGBB pixels. File-level entry points (ReadJ2kFile, ImageByName) are run against a
 * MemoryFileSource installed by SourceScope, so the files opened can be counted and listed. Tests
 * that change process-wide settings (size limits, alpha colour, the J2K codec) set them back
 * before returning. The writer tests save into a folder under the build directory and read the
 * files back.
 */
#include "framework/imagefile/image_files.h"
#include "framework/util/read_source.h"
#include "tests/framework/imagefile_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace imagefile_fixtures;
using ImageLib::ImagePtr;

// The stream reads directly from the vector, so bytes must outlive the call.
ImagePtr decode(ImagePtr (*reader)(Lark::ReadStream&), const Bytes& bytes)
{
    Lark::MemoryReadStream stream(bytes.data(), bytes.size());
    return reader(stream);
}

// Row-major pixels whose four channels all depend on x and y, so a swapped channel or a flipped
// row shows up.
std::vector<uint32_t> gradient(int w, int h)
{
    std::vector<uint32_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.push_back(static_cast<uint32_t>((x * 40 + y) & 0xFF) << 24 | static_cast<uint32_t>(x * 30) << 16 |
                        static_cast<uint32_t>(y * 50) << 8 | static_cast<uint32_t>((x + y) * 20));
    return p;
}

// Installs a memory file source for one test.
class SourceScope {
public:
    // Keeps the source it replaced and restores it on destruction, even when an ASSERT returns
    // early.
    explicit SourceScope(Lark::FileSource* s) : previous_(Lark::set_file_source(s)) {}
    ~SourceScope() { Lark::set_file_source(previous_); }

private:
    Lark::FileSource* previous_;
};

// ------------------------------------------------------------------ PNG

TEST(ImageFilesPng, VariantsBecome32BitPixels)
{
    // Every case is written from the same r, g, b, a values and its expected pixel is built
    // alongside. Grey is repeated into R, G and B by multiplying by 0x010101, and files without
    // alpha are expected opaque.
    const int w = 5, h = 7;
    struct Case {
        const char* name;
        int color_type, depth;
        bool interlaced;
    } cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false}, {"rgb8", PNG_COLOR_TYPE_RGB, 8, false},
        {"rgba16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false}, {"rgb16", PNG_COLOR_TYPE_RGB, 16, false},
        {"grey8", PNG_COLOR_TYPE_GRAY, 8, false}, {"grey16", PNG_COLOR_TYPE_GRAY, 16, false},
        {"greyalpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false}, {"rgba8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, true},
        {"grey8 interlaced", PNG_COLOR_TYPE_GRAY, 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PngSpec spec;
        spec.width = w;
        spec.height = h;
        spec.color_type = c.color_type;
        spec.bit_depth = c.depth;
        spec.interlaced = c.interlaced;
        std::vector<uint32_t> expected;
        for (int y = 0; y < h; ++y) {
            std::vector<uint8_t> row;
            for (int x = 0; x < w; ++x) {
                const uint8_t r = static_cast<uint8_t>(x * 50 + y), g = static_cast<uint8_t>(y * 30 + 1),
                              b = static_cast<uint8_t>(200 - x * 7 - y), a = static_cast<uint8_t>(255 - x * 20 - y * 3);
                std::vector<uint8_t> samples;
                uint32_t e;
                switch (c.color_type) {
                case PNG_COLOR_TYPE_RGB_ALPHA: samples = {r, g, b, a}; e = uint32_t(a) << 24 | r << 16 | g << 8 | b; break;
                case PNG_COLOR_TYPE_RGB: samples = {r, g, b}; e = 0xFF000000u | r << 16 | g << 8 | b; break;
                case PNG_COLOR_TYPE_GRAY: samples = {r}; e = 0xFF000000u | r * 0x010101u; break;
                // The default case is grey with alpha: samples grey then alpha.
                default: samples = {r, a}; e = uint32_t(a) << 24 | r * 0x010101u; break;
                }
                expected.push_back(e);
                // At 16 bits each sample becomes its high byte followed by 0x5A, because PNG
                // stores the high byte first.
                for (uint8_t s : samples) {
                    row.push_back(s);
                    if (c.depth == 16) row.push_back(0x5A);  // low byte is dropped
                }
            }
            spec.rows.push_back(row);
        }
        const Bytes file = encode_png(spec);
        ASSERT_FALSE(file.empty());
        ImagePtr image = decode(ImageLib::ReadPngStream, file);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, w);
        EXPECT_EQ(image->height, h);
        EXPECT_EQ(image->pixel_copy(), expected);
    }
}

TEST(ImageFilesPng, PaletteWithTransparencyAndLowBitGrey)
{
    // Four-bit indices, two per byte with the high nibble first: 0x01 gives 0, 1 and 0x22 gives 2,
    // 2. tRNS covers only entries 0 and 1, with alpha 0 and 128, so entry 2 stays opaque.
    PngSpec pal;
    pal.width = 4;
    pal.height = 2;
    pal.color_type = PNG_COLOR_TYPE_PALETTE;
    pal.bit_depth = 4;
    pal.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    pal.trns = {0, 128};
    pal.rows = {{0x01, 0x22}, {0x10, 0x02}};  // two 4-bit indices per byte
    ImagePtr p = decode(ImageLib::ReadPngStream, encode_png(pal));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pixel_copy(), (std::vector<uint32_t>{0x00FF0000, 0x8000FF00, 0xFF0000FF, 0xFF0000FF, 0x8000FF00,
                                                0x00FF0000, 0x00FF0000, 0xFF0000FF}));

    PngSpec grey;
    // At one bit per pixel, read from the top bit down, each 1 becomes white and each 0 black.
    grey.width = 8;
    grey.height = 1;
    grey.color_type = PNG_COLOR_TYPE_GRAY;
    grey.bit_depth = 1;
    grey.rows = {{0xA5}};
    ImagePtr g = decode(ImageLib::ReadPngStream, encode_png(grey));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->pixel_copy(), (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFF000000,
                                                0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF}));
}

TEST(ImageFilesPng, DamagedFilesFailCleanly)
{
    PngSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.color_type = PNG_COLOR_TYPE_RGB;
    // Each row is 48 bytes, 16 RGB pixels of one grey.
    for (int y = 0; y < 16; ++y) spec.rows.push_back(std::vector<uint8_t>(48, static_cast<uint8_t>(y * 13)));
    const Bytes good = encode_png(spec);
    ASSERT_NE(decode(ImageLib::ReadPngStream, good), nullptr);
    // Cuts at zero, inside the 8-byte signature, inside the header chunk, a little way past it,
    // and just short of the end. Each must give null, not a partial image.
    for (size_t cut : {size_t{0}, size_t{7}, size_t{20}, size_t{40}, good.size() - 13}) {
        Bytes part(good.begin(), good.begin() + cut);
        EXPECT_EQ(decode(ImageLib::ReadPngStream, part), nullptr) << cut;
    }
    Bytes flipped = good;
    flipped[good.size() / 2] ^= 0xFF;  // inside the compressed data: CRC fails
    EXPECT_EQ(decode(ImageLib::ReadPngStream, flipped), nullptr);
}

// ------------------------------------------------------------------ JPEG

TEST(ImageFilesJpeg, GreyAndRgbAreReadCmykIsRefused)
{
    const int w = 16, h = 8;
    // A flat grey field is expected back exactly, repeated into three channels.
    ImagePtr grey = decode(ImageLib::ReadJpegStream, encode_jpeg(w, h, 1, std::vector<uint8_t>(w * h, 128)));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->width, w);
    for (uint32_t p : grey->pixels) EXPECT_EQ(p, 0xFF808080u);

    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {200, 40, 90});
    ImagePtr colour = decode(ImageLib::ReadJpegStream, encode_jpeg(w, h, 3, rgb));
    ASSERT_NE(colour, nullptr);
    for (uint32_t p : colour->pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        // Lossy coding and colour conversion are allowed up to 3 per channel.
        EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 3);
        EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 40, 3);
        EXPECT_NEAR(static_cast<int>(p & 0xFF), 90, 3);
    }

    // The encoder produces the CMYK file, but the reader must refuse it.
    const Bytes cmyk = encode_jpeg(w, h, 4, std::vector<uint8_t>(w * h * 4, 50));
    ASSERT_FALSE(cmyk.empty());
    EXPECT_EQ(decode(ImageLib::ReadJpegStream, cmyk), nullptr);
}

TEST(ImageFilesJpeg, EmptyTruncatedAndGarbage)
{
    // Empty input and bytes with no JPEG marker are both refused.
    EXPECT_EQ(decode(ImageLib::ReadJpegStream, Bytes{}), nullptr);
    EXPECT_EQ(decode(ImageLib::ReadJpegStream, Bytes{'n', 'o', 't', 'j', 'p', 'g'}), nullptr);
    std::vector<uint8_t> rgb(32 * 32 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7);
    const Bytes good = encode_jpeg(32, 32, 3, rgb);
    // Cut inside the header: refused. Cut inside the scan: the end marker is
    // supplied and the image comes back whole in size.
    EXPECT_EQ(decode(ImageLib::ReadJpegStream, Bytes(good.begin(), good.begin() + 100)), nullptr);
    // For this 32 by 32 file, 200 bytes before the end lies in the scan data.
    ImagePtr partial = decode(ImageLib::ReadJpegStream, Bytes(good.begin(), good.end() - 200));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->width, 32);
    EXPECT_EQ(partial->height, 32);
}

// ------------------------------------------------------------------ GIF

GifSpec four_colour_gif(int w, int h)
{
    GifSpec s;
    s.width = w;
    s.height = h;
    s.palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    return s;
}

TEST(ImageFilesGif, FirstFrameWithTransparency)
{
    GifSpec s = four_colour_gif(6, 5);
    // (i * 7 / 3) % 4 mixes all four indices. Index 3 is transparent here, so its expected colour
    // is 0.
    for (int i = 0; i < 30; ++i) s.indices.push_back(static_cast<uint8_t>((i * 7 / 3) % 4));
    s.transparent = 3;
    s.second_frame = true;
    ImagePtr image = decode(ImageLib::ReadGifStream, encode_gif(s));
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->pixels.size(), 30u);
    const uint32_t colours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(image->pixels[i], colours[s.indices[i]]) << i;

    // With a local table and no transparency, index 3 reads as opaque blue. The all-zero second
    // frame must still not replace the first.
    s.local_table = true;
    s.transparent = -1;
    ImagePtr local = decode(ImageLib::ReadGifStream, encode_gif(s));
    ASSERT_NE(local, nullptr);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(local->pixels[i], s.indices[i] == 3 ? 0xFF0000FFu : colours[s.indices[i]]) << i;
}

TEST(ImageFilesGif, InterlacedRowsLandInPassOrder)
{
    // For each stored row k, order[k] is the image row it belongs to. The passes take every eighth
    // row from 0, then every eighth from 4, every fourth from 2, and finally the odd rows. With
    // height 5 that gives 0, 4, 2, 1, 3.
    struct { int height; std::vector<int> order; } cases[] = {
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}}, {3, {0, 2, 1}}, {1, {0}}, {2, {0, 1}}, {5, {0, 4, 2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        // Stored row k is filled with colour k % 4; row order[k] must get it.
        GifSpec s = four_colour_gif(3, c.height);
        s.interlaced = true;
        for (int k = 0; k < c.height; ++k)
            for (int x = 0; x < 3; ++x) s.indices.push_back(static_cast<uint8_t>(k % 4));
        ImagePtr image = decode(ImageLib::ReadGifStream, encode_gif(s));
        ASSERT_NE(image, nullptr);
        const uint32_t colours[4] = {0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
        for (int k = 0; k < c.height; ++k) EXPECT_EQ(image->at(1, c.order[k]), colours[k % 4]) << "stored row " << k;
    }
}

TEST(ImageFilesGif, LongRunsFillTheStringTable)
{
    // Enough varied data to fill the 4096-entry table and need clear codes,
    // plus long runs that exercise the code equal to the next free entry.
    const int w = 200, h = 160;
    GifSpec s;
    s.width = w;
    s.height = h;
    s.min_size = 8;
    for (int i = 0; i < 256; ++i) s.palette.push_back(static_cast<uint32_t>(i * 0x010101));
    uint32_t seed = 7;
    for (int i = 0; i < w * h; ++i) {
        seed = seed * 1103515245u + 12345u;
        s.indices.push_back(i % 1000 < 300 ? 5 : static_cast<uint8_t>((seed >> 16) & 0xFF));
    }
    ImagePtr image = decode(ImageLib::ReadGifStream, encode_gif(s));
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < w * h; ++i) ASSERT_EQ(image->pixels[i], 0xFF000000u | s.indices[i] * 0x010101u) << i;
}

TEST(ImageFilesGif, DamagedFilesAreRefusedOrCut)
{
    GifSpec s = four_colour_gif(4, 4);
    s.indices.assign(16, 1);
    const Bytes good = encode_gif(s);
    ASSERT_NE(decode(ImageLib::ReadGifStream, good), nullptr);

    Bytes bad_signature = good;
    // Byte 4 is the 9 of GIF89a; changing it gives GIF88a, which must be refused.
    bad_signature[4] = '8';
    EXPECT_EQ(decode(ImageLib::ReadGifStream, bad_signature), nullptr);

    // Only a trailer after the header: no image.
    Bytes header_only(good.begin(), good.begin() + 13 + 12);
    // 13 header bytes plus the 12 bytes of the four-colour global table.
    header_only.push_back(';');
    EXPECT_EQ(decode(ImageLib::ReadGifStream, header_only), nullptr);

    // Every truncation is refused or yields an image of the declared size.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        ImagePtr image = decode(ImageLib::ReadGifStream, Bytes(good.begin(), good.begin() + cut));
        if (image) {
            // A truncated file that still decodes must have the full declared 4 by 4 size.
            EXPECT_EQ(image->pixels.size(), 16u);
        }
    }

    // A minimum code size of 12, and a code beyond the next free entry.
    const auto image_start = [](const Bytes& b) {
        // Finds the image descriptor's ',' after the header and global table. The comment and
        // application blocks written here contain no ',' byte.
        for (size_t i = 13 + 12; i < b.size(); ++i)
            if (b[i] == ',') return i;
        return size_t{0};
    };
    const size_t at = image_start(good);
    ASSERT_GT(at, 0u);
    Bytes big_code = good;
    // The descriptor is 10 bytes (separator, four 16-bit fields, flags), so at + 10 is the minimum
    // code size byte.
    big_code[at + 10] = 12;
    EXPECT_EQ(decode(ImageLib::ReadGifStream, big_code), nullptr);

    Bytes header(good.begin(), good.begin() + at + 11);  // up to the minimum code size (2)
    // Codes of 3 bits: clear (4), 1, then 7 (the next free is 6): decoding
    // stops after one pixel; the rest stays transparent black.
    Bytes stop = header;
    // Packed low bit first: bits 0 to 2 hold 4, bits 3 to 5 hold 1, and code 7 spans the top two
    // bits of the first byte and the low bit of the second. Then comes a zero block and the
    // trailer.
    stop.insert(stop.end(), {2, static_cast<uint8_t>(4 | 1 << 3 | (7 & 3) << 6), static_cast<uint8_t>(7 >> 2), 0, ';'});
    ImagePtr cut = decode(ImageLib::ReadGifStream, stop);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->pixels[0], 0xFFFF0000u);
    EXPECT_EQ(cut->pixels[1], 0u);

    // Oversized frame: refused before any allocation.
    GifSpec huge = four_colour_gif(40000, 40000);
    // One index for 1.6 billion declared pixels, so only the header can decide.
    huge.indices = {0};
    EXPECT_EQ(decode(ImageLib::ReadGifStream, encode_gif(huge)), nullptr);
}

// ------------------------------------------------------------------ TGA

TEST(ImageFilesTga, ThirtyTwoBitUncompressedOnly)
{
    const int w = 3, h = 4;
    const std::vector<uint32_t> pixels = gradient(w, h);
    for (bool top_down : {false, true}) {
        // Both row orders, with a 3-byte ID field that must be skipped, give the same pixels back.
        ImagePtr image = decode(ImageLib::ReadTgaStream, make_tga(w, h, pixels, 32, 2, top_down, "id!"));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixel_copy(), pixels);
    }
    // Other depths, run-length and colour-mapped types are refused.
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(w, h, pixels, 24)), nullptr);
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(w, h, pixels, 16)), nullptr);
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(w, h, pixels, 32, 10)), nullptr);  // run-length
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(w, h, pixels, 32, 1)), nullptr);   // colour-mapped

    Bytes truncated = make_tga(w, h, pixels);
    // Missing even the last byte of pixel data means refusal.
    truncated.pop_back();
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, truncated), nullptr);
    // Ten bytes is shorter than the 18-byte header.
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, Bytes(10, 0)), nullptr);

    // A header that claims a huge image with no data behind it.
    Bytes huge = make_tga(0, 0, {});
    // Bytes 12 to 15 are width and height, here 65535 each.
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, huge), nullptr);
    // Zero width with five rows is refused too.
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(0, 5, {})), nullptr);
}

TEST(ImageFiles, SizeLimitsAreCheckedBeforeDecoding)
{
    const ImageLib::SizeLimits saved = ImageLib::size_limits();
    // The cases below show the first limit is the largest side and the second the largest pixel
    // count. 17 by 2 breaks the side limit, 15 by 15 = 225 breaks the count, and 10 by 10 = 100
    // passes.
    ImageLib::set_size_limits({16, 200});
    const std::vector<uint32_t> px(17 * 2, 0xFF000000);
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(17, 2, px)), nullptr);         // side
    EXPECT_EQ(decode(ImageLib::ReadTgaStream, make_tga(15, 15, gradient(15, 15))), nullptr);  // pixel count
    EXPECT_NE(decode(ImageLib::ReadTgaStream, make_tga(10, 10, gradient(10, 10))), nullptr);
    PngSpec spec;
    spec.width = 17;
    spec.height = 1;
    spec.color_type = PNG_COLOR_TYPE_GRAY;
    spec.rows = {std::vector<uint8_t>(17, 9)};
    // The same 17-wide image is refused by the PNG, JPEG and GIF readers.
    EXPECT_EQ(decode(ImageLib::ReadPngStream, encode_png(spec)), nullptr);
    EXPECT_EQ(decode(ImageLib::ReadJpegStream, encode_jpeg(17, 1, 1, std::vector<uint8_t>(17, 9))), nullptr);
    GifSpec g = four_colour_gif(17, 1);
    g.indices.assign(17, 0);
    EXPECT_EQ(decode(ImageLib::ReadGifStream, encode_gif(g)), nullptr);
    ImageLib::set_size_limits(saved);
    // Even with the saved limits back, 2^31 by 1 and 65535 by 65535 are refused.
    EXPECT_FALSE(ImageLib::size_allowed(int64_t{1} << 31, 1));
    EXPECT_FALSE(ImageLib::size_allowed(65535, 65535));
}

// ------------------------------------------------------------------ JPEG 2000

TEST(ImageFilesJ2k, CodeStreamAndJp2)
{
    const int w = 6, h = 5;
    // All channel values stay within 0..255 (i * 8 up to 232, 255 - i * 3 down to 168), so
    // lossless coding must give them back exactly.
    std::vector<int> r, g, b;
    for (int i = 0; i < w * h; ++i) {
        r.push_back(i * 8);
        g.push_back(255 - i * 3);
        b.push_back((i * 37) % 256);
    }
    // The codec must be loaded before ReadJ2kStream is used.
    ImageLib::LoadJ2kCodec();
    for (bool jp2 : {false, true}) {
        SCOPED_TRACE(jp2);
        const Bytes file = encode_j2k(w, h, {r, g, b}, jp2);
        ASSERT_FALSE(file.empty());
        ImagePtr image = decode(ImageLib::ReadJ2kStream, file);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, w);
        ASSERT_EQ(image->height, h);
        for (int i = 0; i < w * h; ++i)
            EXPECT_EQ(image->pixels[i], 0xFF000000u | uint32_t(r[i]) << 16 | uint32_t(g[i]) << 8 | uint32_t(b[i]));
    }
    ImagePtr grey = decode(ImageLib::ReadJ2kStream, encode_j2k(w, h, {r}));
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->pixels[3], 0xFF000000u | uint32_t(r[3]) * 0x010101u);

    const Bytes file = encode_j2k(w, h, {r, g, b});
    // Half a code stream, or 40 bytes that are not one, give null.
    EXPECT_EQ(decode(ImageLib::ReadJ2kStream, Bytes(file.begin(), file.begin() + file.size() / 2)), nullptr);
    EXPECT_EQ(decode(ImageLib::ReadJ2kStream, Bytes(40, 0x11)), nullptr);
}

TEST(ImageFilesJ2k, NoCodecMeansTheFileIsNotOpened)
{
    Lark::MemoryFileSource files;
    files.add("pic.j2k", encode_j2k(4, 4, {std::vector<int>(16, 10)}));
    SourceScope scope(&files);
    // With the codec freed, ReadJ2kFile must fail without opening the file, which open_count
    // shows.
    ImageLib::FreeJ2kCodec();
    EXPECT_EQ(ImageLib::ReadJ2kFile("pic.j2k"), nullptr);
    EXPECT_EQ(files.open_count(), 0);
    ImageLib::LoadJ2kCodec();
    EXPECT_NE(ImageLib::ReadJ2kFile("pic.j2k"), nullptr);
    EXPECT_EQ(files.open_count(), 1);
}

// ------------------------------------------------------------------ by name

Bytes png_of(int w, int h, uint32_t argb)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x)
            row.insert(row.end(), {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
                                   static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)});
        s.rows.push_back(row);
    }
    return encode_png(s);
}

Bytes gif_of(int w, int h, uint32_t rgb)
{
    GifSpec s;
    s.width = w;
    s.height = h;
    // Three black entries make the palette a power of two; every pixel uses index 0.
    s.palette = {rgb, 0, 0, 0};
    s.indices.assign(static_cast<size_t>(w) * h, 0);
    return encode_gif(s);
}

TEST(ImageByName, ExtensionOrderAndAlphaCompanions)
{
    // Loaded because the name lookup also tries .j2k and .jp2, as the opened list shows.
    ImageLib::LoadJ2kCodec();
    {
        Lark::MemoryFileSource files;
        files.add("img/ball.png", png_of(2, 2, 0xFF102030));
        files.add("img/ball_.png", png_of(2, 2, 0xFF000077));
        SourceScope scope(&files);
        // The main image tries tga, jpg, gif, png and stops at the first that opens. The alpha
        // companion is then tried as _ball through all six extensions, then as ball_. The
        // companion's low byte 0x77 becomes the alpha of 0x102030.
        ImagePtr image = ImageLib::ImageByName("img/ball", true);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels[0], 0x77102030u);
        EXPECT_EQ(files.opened(),
                  (std::vector<std::string>{"img/ball.tga", "img/ball.jpg", "img/ball.gif", "img/ball.png",
                                            "img/_ball.tga", "img/_ball.jpg", "img/_ball.gif", "img/_ball.png",
                                            "img/_ball.j2k", "img/_ball.jp2", "img/ball_.tga", "img/ball_.jpg",
                                            "img/ball_.gif", "img/ball_.png"}));
    }
    {
        // "_ball" is preferred over "ball_".
        Lark::MemoryFileSource files;
        files.add("img/ball.png", png_of(2, 2, 0xFF102030));
        files.add("img/ball_.png", png_of(2, 2, 0xFF000077));
        files.add("img/_ball.gif", gif_of(2, 2, 0x000033));
        SourceScope scope(&files);
        ImagePtr image = ImageLib::ImageByName("img/ball", true);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels[0], 0x33102030u);
        // Without the lookup the alpha image is not used.
        EXPECT_EQ(ImageLib::ImageByName("img/ball", false)->pixels[0], 0xFF102030u);
    }
    {
        // An explicit extension tries only its own format; the alpha
        // companion of 'ball.png' can only be '_ball.png'.
        Lark::MemoryFileSource files;
        files.add("img/ball.jpg", encode_jpeg(2, 2, 1, std::vector<uint8_t>(4, 10)));
        files.add("img/ball.png", png_of(3, 1, 0xFF445566));
        files.add("img/_ball.png", png_of(3, 1, 0xFF000010));
        SourceScope scope(&files);
        // The extension matches regardless of case, and only _ball.png is tried for alpha.
        EXPECT_EQ(ImageLib::ImageByName("img/ball.PNG", true)->pixels[0], 0x10445566u);
        EXPECT_EQ(ImageLib::ImageByName("img/other.png", true), nullptr);
        // An extension no reader handles gives null, even though other ball files exist.
        EXPECT_EQ(ImageLib::ImageByName("img/ball.bmp", false), nullptr);
        ASSERT_NE(ImageLib::ImageByName("img/ball.jpg", false), nullptr);
    }
    {
        // A different size leaves the main image alone; an alpha image
        // alone takes the alpha colour.
        Lark::MemoryFileSource files;
        files.add("a\\b.png", png_of(2, 2, 0x80102030));
        files.add("a\\_b.png", png_of(3, 2, 0xFF000011));
        files.add("solo_.gif", gif_of(2, 1, 0x0000AB));
        SourceScope scope(&files);
        // The 3 by 2 companion does not match the 2 by 2 image, so the pixels keep their own 0x80
        // alpha.
        EXPECT_EQ(ImageLib::ImageByName("a\\b", true)->pixels[0], 0x80102030u);
        // solo has only solo_.gif. The result takes the companion's size, its low byte 0xAB as
        // alpha, and the alpha colour 0xFF0000 as RGB. The colour is set back to 0xFFFFFF
        // afterwards.
        ImageLib::set_alpha_color(0xFF0000);
        ImagePtr solo = ImageLib::ImageByName("solo", true);
        ImageLib::set_alpha_color(0xFFFFFF);
        ASSERT_NE(solo, nullptr);
        EXPECT_EQ(solo->pixel_copy(), (std::vector<uint32_t>{0xABFF0000u, 0xABFF0000u}));
    }
}

// ------------------------------------------------------------------ writers

class ImageWriters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // VARNOK_BINARY_DIR comes from the build. The folder is created if needed, and files in it
        // are rewritten on each run.
        dir_ = std::filesystem::path(VARNOK_BINARY_DIR) / "imagefile_test";
        std::filesystem::create_directories(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(ImageWriters, PngRoundTripIsExact)
{
    ImageLib::Image image(7, 5);
    const std::vector<uint32_t> g = gradient(7, 5);
    image.pixels.assign(g.begin(), g.end());
    const std::string path = (dir_ / "round.png").string();
    ASSERT_TRUE(ImageLib::WritePngFile(path, image));
    ImagePtr back = ImageLib::ReadPngFile(path);
    ASSERT_NE(back, nullptr);
    // PNG keeps all four channels, so the round trip must match bit for bit.
    EXPECT_EQ(back->pixels, image.pixels);
    // A missing directory fails, and an empty image fails without leaving a file behind.
    EXPECT_FALSE(ImageLib::WritePngFile((dir_ / "no" / "such" / "dir.png").string(), image));
    EXPECT_FALSE(ImageLib::WritePngFile((dir_ / "empty.png").string(), ImageLib::Image()));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.png"));
}

TEST_F(ImageWriters, JpegRoundTripIsClose)
{
    // Two flat halves 16 pixels wide. Samples at x 2, 12, 20 and 29 keep away from the boundary at
    // x 16.
    ImageLib::Image image(32, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) image.at(x, y) = x < 16 ? 0x12C83C5Au : 0xFF2090E0u;  // alpha is dropped
    const std::string path = (dir_ / "round.jpg").string();
    ASSERT_TRUE(ImageLib::WriteJpegFile(path, image));
    ImagePtr back = ImageLib::ReadJpegFile(path);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 32);
    ASSERT_EQ(back->height, 16);
    for (int y = 0; y < 16; ++y)
        for (int x : {2, 12, 20, 29}) {
            const uint32_t want = image.at(x, y), got = back->at(x, y);
            // Alpha always comes back opaque, and each colour channel may be off by up to 6.
            EXPECT_EQ(got >> 24, 0xFFu);
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((want >> shift) & 0xFF), 6);
        }
    // Writing into a missing directory must report failure.
    EXPECT_FALSE(ImageLib::WriteJpegFile((dir_ / "no" / "such" / "dir.jpg").string(), image));
}

}  // namespace
