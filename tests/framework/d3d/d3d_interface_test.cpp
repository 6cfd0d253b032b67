// The accelerated renderer's textures: format choice, upload once and again
// on change, read-back, release, refusals and the run-time error.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/texture_convert.h"
#include "platform/surface.h"

namespace {

using Lark::D3DInterface;
using Lark::MemoryImage;

// Tells the renderer when images die and serves their read-back, as the
// application's image services do.
class TextureHost : public Lark::ImageHost {
public:
    D3DInterface* d3d = nullptr;
    bool three_d = true;
    void remove_memory_image(MemoryImage* image) override { remove_image_texture(image); }
    void remove_image_texture(MemoryImage* image) override {
        if (d3d)
            d3d->remove_image_texture(image);
    }
    bool read_texture_into_bits(MemoryImage* image, uint32_t* out) override {
        return d3d && d3d->read_texture_into_bits(image, out);
    }
    bool is_3d_active() const override { return three_d; }
};

class D3DTextures : public ::testing::Test {
protected:
    void SetUp() override {
        // The writer is static and shared by every D3DInterface, so the lambda captures this
        // test's list and TearDown removes it before the fixture dies.
        D3DInterface::set_runtime_error_writer([this](const std::string& t) { written_.push_back(t); });
        // Every test renders into this 64 x 64 system-memory target; a failed creation ends the
        // test before the renderer is built.
        ASSERT_EQ(platform::Surface::create(64, 64, platform::PixelFormat::xrgb8888(),
                                            platform::SurfaceMemory::system, target_),
                  platform::SURFACE_OK);
        d3d_ = std::make_unique<D3DInterface>();
        // host_ gets the renderer only after init succeeds, so images made by image() report
        // removals and serve read-backs through it.
        ASSERT_TRUE(d3d_->init_on_surface(target_));
        host_.d3d = d3d_.get();
    }
    void TearDown() override {
        // The renderer goes first; the writer and the recorded error are static, so both are reset
        // or the next test would start with this one's error.
        d3d_.reset();
        host_.d3d = nullptr;
        D3DInterface::set_runtime_error_writer(nullptr);
        D3DInterface::clear_runtime_error();
    }
    // Pixel i is base + i % 251, so neighbours differ and the sum can carry upward: with base
    // 0x80102030, i = 250 gives 0x8010212A.
    std::unique_ptr<MemoryImage> image(int32_t w, int32_t h, uint32_t base, bool alpha) {
        auto img = std::make_unique<MemoryImage>(&host_);
        // size_t keeps the pixel count from overflowing int for large sizes.
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = base + uint32_t(i % 251);
        img->set_bits(px.data(), w, h, false);
        // The bits are committed after the mode is set, so the renderer's first format choice sees
        // the final flags.
        img->set_image_mode(alpha, alpha);
        img->commit_bits();
        return img;
    }

    TextureHost host_;
    std::shared_ptr<platform::Surface> target_;
    std::unique_ptr<D3DInterface> d3d_;
    std::vector<std::string> written_;
};

// The table encodes the format rules. Opaque pictures get RGB565 unless NO_565 is hinted.
// Transparency or alpha gives ARGB8888. PREFER_4444 gives ARGB4444 only when that format is
// supported. A device offering only ARGB4444 forces it. Palettised pictures get PALETTE8 when
// supported.
TEST(TextureFormat, Choice) {
    using namespace Lark;
    const int32_t all = TEXTURE_FORMAT_ARGB8888 | TEXTURE_FORMAT_ARGB4444 | TEXTURE_FORMAT_RGB565 |
                        TEXTURE_FORMAT_PALETTE8;
    const int32_t no_pal = all & ~TEXTURE_FORMAT_PALETTE8;
    struct Case {
        bool alpha, transparency, palettised;
        int32_t hints, supported, expected;
    } cases[] = {
        {false, false, false, 0, all, TEXTURE_FORMAT_RGB565},
        {false, false, false, TEXTURE_HINT_NO_565, all, TEXTURE_FORMAT_ARGB8888},
        {false, true, false, 0, all, TEXTURE_FORMAT_ARGB8888},
        {true, false, false, 0, all, TEXTURE_FORMAT_ARGB8888},
        {true, false, false, TEXTURE_HINT_PREFER_4444, all, TEXTURE_FORMAT_ARGB4444},
        {true, false, false, TEXTURE_HINT_PREFER_4444, TEXTURE_FORMAT_ARGB8888, TEXTURE_FORMAT_ARGB8888},
        {true, false, false, 0, TEXTURE_FORMAT_ARGB4444, TEXTURE_FORMAT_ARGB4444},
        {true, false, true, 0, all, TEXTURE_FORMAT_PALETTE8},
        // Without palette textures a palettised image takes the plain rules.
        {false, false, true, 0, no_pal, TEXTURE_FORMAT_RGB565},
        {true, false, true, 0, no_pal, TEXTURE_FORMAT_ARGB8888},
    };
    // The inputs are printed with each failure because the loop gives no other clue to the failing
    // row.
    for (const Case& c : cases)
        EXPECT_EQ(choose_texture_format(c.alpha, c.transparency, c.palettised, c.hints, c.supported),
                  c.expected)
            << c.alpha << c.transparency << c.palettised << " hints " << c.hints << " formats "
            << c.supported;
}

TEST_F(D3DTextures, DeviceLimitsAndFormats) {
    const Lark::TextureLimits& l = D3DInterface::texture_limits();
    // These limits decide how large pictures are cut into pieces; the 300-wide pictures below need
    // more than one piece across.
    EXPECT_EQ(l.max_width, 1024);
    EXPECT_EQ(l.min_width, 1);
    EXPECT_EQ(l.max_aspect, 65536);
    // This device has no palette textures, so no image in these tests can get PALETTE8.
    EXPECT_EQ(D3DInterface::texture_formats() & Lark::TEXTURE_FORMAT_PALETTE8, 0);
    EXPECT_NE(D3DInterface::texture_formats() & Lark::TEXTURE_FORMAT_ARGB8888, 0);
}

// The 0x80 alpha and no hints give ARGB8888, so read-back is lossless and texture_bytes counts 4
// bytes a texel.
TEST_F(D3DTextures, UploadsOnceAndAgainOnlyWhenThePixelsChange) {
    auto img = image(300, 70, 0x80102030u, true);
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    const Lark::ImageTexturePieces* rec = D3DInterface::record_of(img.get());
    ASSERT_NE(rec, nullptr);
    const int32_t pieces = int32_t(rec->pieces.size());
    EXPECT_EQ(rec->layout.across, 2);  // table[300] = 256
    // The first ensure creates and uploads each piece exactly once.
    EXPECT_EQ(rec->creations, pieces);
    EXPECT_EQ(rec->uploads, pieces);
    int32_t bytes = 0;
    for (const Lark::TexturePiece& p : rec->pieces)
        bytes += p.width * p.height * 4;
    // The sum is over the padded piece sizes, not 300 x 70.
    EXPECT_EQ(rec->texture_bytes, bytes);
    EXPECT_EQ(d3d_->image_count(), 1u);

    // With no bits_changed since the last upload, ensure must do no work.
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    EXPECT_EQ(rec->uploads, pieces);  // unchanged pixels: nothing done

    img->get_bits()[5] = 0x11223344u;
    // Writing through get_bits alone is not seen; bits_changed marks the textures stale.
    img->bits_changed();
    // Changed and not yet uploaded: the textures are out of date.
    std::vector<uint32_t> back(size_t(300) * 70);
    EXPECT_FALSE(d3d_->read_texture_into_bits(img.get(), back.data()));
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    // Only the contents are replaced: the creation count stays at one per piece.
    EXPECT_EQ(rec->creations, pieces);  // the same textures, uploaded again
    EXPECT_EQ(rec->uploads, 2 * pieces);
    ASSERT_TRUE(d3d_->read_texture_into_bits(img.get(), back.data()));
    EXPECT_EQ(back[5], 0x11223344u);
    // Equality over all 21000 pixels shows every piece's texels, not just the first, carry the new
    // data.
    EXPECT_EQ(std::vector<uint32_t>(img->get_bits(), img->get_bits() + back.size()), back);

    // A new size lays the pieces out anew.
    img->set_bits(nullptr, 40, 40);
    // The record pointer stays valid across the resize: the same record is laid out again for 40 x
    // 40.
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    EXPECT_EQ(rec->pieces.size(), 1u);
}

// The expectations show the rule. ARGB4444 keeps each colour's top 4 bits: 0x80FFC080 reads back
// as F0 C0 80. RGB565 keeps 5, 6 and 5 bits: white reads back as F8 FC F8. Both report alpha 0xFF.
TEST_F(D3DTextures, SixteenBitTexturesReadBackOpaqueWithTheirBits) {
    auto alpha = image(10, 10, 0x00000000u, true);
    alpha->get_bits()[0] = 0x80FFC080u;
    alpha->bits_changed();
    // The hint is set after commit and still governs the next ensure.
    alpha->set_texture_hints(Lark::TEXTURE_HINT_PREFER_4444);
    auto opaque = image(10, 10, 0xFF000000u, false);
    opaque->get_bits()[0] = 0xFFFFFFFFu;
    opaque->bits_changed();
    ASSERT_TRUE(d3d_->ensure_image_texture(alpha.get()));
    ASSERT_TRUE(d3d_->ensure_image_texture(opaque.get()));
    EXPECT_EQ(D3DInterface::record_of(alpha.get())->format, Lark::TEXTURE_FORMAT_ARGB4444);
    EXPECT_EQ(D3DInterface::record_of(opaque.get())->format, Lark::TEXTURE_FORMAT_RGB565);
    std::vector<uint32_t> back(100);
    ASSERT_TRUE(d3d_->read_texture_into_bits(alpha.get(), back.data()));
    EXPECT_EQ(back[0], 0xFFF0C080u);
    ASSERT_TRUE(d3d_->read_texture_into_bits(opaque.get(), back.data()));
    EXPECT_EQ(back[0], 0xFFF8FCF8u);
}

// The base has alpha 0xFF but the image is in alpha mode, so ARGB8888 applies and the purged
// pixels must come back exactly.
TEST_F(D3DTextures, PurgedImageReadsItsPixelsBackFromTheTexture) {
    auto img = image(20, 10, 0xFF405060u, true);
    const std::vector<uint32_t> before(img->get_bits(), img->get_bits() + 200);
    img->purge_bits();  // asks for the purge; 3D keeps the pixels until a texture exists
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    // peek_bits shows the pixels are gone; get_bits refills them from the texture through the
    // host's read-back.
    EXPECT_EQ(img->peek_bits(), nullptr);
    ASSERT_NE(img->get_bits(), nullptr);
    EXPECT_EQ(std::vector<uint32_t>(img->get_bits(), img->get_bits() + 200), before);
}

// The device texture is the only copy of the texels: what reads the pixels
// back gets what the format's texels give, for every format and piece.
TEST_F(D3DTextures, ReadBackFromTheDeviceGivesTheFormatsTexels) {
    struct Case {
        bool alpha;
        int32_t hints, format, bytes;
        // up turns a region of a picture into packed texels at a given pitch; down turns texels
        // back into a picture's pixels.
        void (*up)(int32_t, void*, int32_t, MemoryImage*, int32_t, int32_t, int32_t, bool);
        void (*down)(const void*, int32_t, MemoryImage*, int32_t, int32_t, int32_t, int32_t);
    } cases[] = {
        {true, 0, Lark::TEXTURE_FORMAT_ARGB8888, 4, Lark::upload_rows_argb8888, Lark::download_rows_argb8888},
        {true, Lark::TEXTURE_HINT_PREFER_4444, Lark::TEXTURE_FORMAT_ARGB4444, 2, Lark::upload_rows_argb4444,
         Lark::download_rows_argb4444},
        {false, 0, Lark::TEXTURE_FORMAT_RGB565, 2, Lark::upload_rows_rgb565, Lark::download_rows_rgb565},
    };
    constexpr int32_t w = 300, h = 70;  // pieces of two sizes across, padded
    for (const Case& c : cases) {
        auto img = std::make_unique<MemoryImage>(&host_);
        std::vector<uint32_t> px(size_t(w) * h);
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = uint32_t(i) * 2654435761u;  // every bit pattern of each channel
        img->set_bits(px.data(), w, h, false);
        img->set_image_mode(c.alpha, c.alpha);
        img->set_texture_hints(c.hints);
        img->commit_bits();
        ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
        ASSERT_EQ(D3DInterface::record_of(img.get())->format, c.format);
        // More than one piece means the read-back has to join pieces.
        EXPECT_GT(D3DInterface::record_of(img.get())->pieces.size(), 1u);
        // The texels of the whole picture, turned back into pixels.
        std::vector<uint8_t> texels(size_t(w) * h * size_t(c.bytes));
        // The whole picture is converted into one tightly packed buffer, pitch w * bytes. The
        // round trip through the same converters gives the exact texel-limited pixels, so no
        // tolerance is needed.
        c.up(h, texels.data(), w * c.bytes, img.get(), 0, 0, w, false);
        // A hostless image serves only as a pixel buffer and is never handed to the renderer.
        MemoryImage expected(static_cast<Lark::ImageHost*>(nullptr));
        expected.set_bits(nullptr, w, h, false);
        c.down(texels.data(), w * c.bytes, &expected, 0, 0, w, h);
        std::vector<uint32_t> back(px.size());
        ASSERT_TRUE(d3d_->read_texture_into_bits(img.get(), back.data())) << c.format;
        EXPECT_EQ(back, std::vector<uint32_t>(expected.get_bits(), expected.get_bits() + px.size())) << c.format;
    }
}

// Texels are built in buffers kept from one upload to the next: what an
// earlier picture left there never reaches a later one's texture. Past the
// picture's last column and row each piece holds one copy of them, then 0.
TEST_F(D3DTextures, PiecesHoldNothingOfAnEarlierUpload) {
    // A fully opaque yellow 512 x 128 upload fills the kept buffers with values unlike those of
    // the later picture.
    auto bright = image(512, 128, 0xFFFFFF00u, true);
    ASSERT_TRUE(d3d_->ensure_image_texture(bright.get()));
    constexpr int32_t w = 300, h = 70;
    auto img = image(w, h, 0x80102030u, true);
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    const Lark::ImageTexturePieces* rec = D3DInterface::record_of(img.get());
    ASSERT_NE(rec, nullptr);
    bool padded = false;
    // Pieces are stored row-major: index row * across + col.
    for (int32_t row = 0; row < rec->layout.down; ++row)
        for (int32_t col = 0; col < rec->layout.across; ++col) {
            const Lark::TexturePiece& piece = rec->pieces[size_t(row * rec->layout.across + col)];
            const int32_t x0 = col * rec->layout.piece_width, y0 = row * rec->layout.piece_height;
            // cw and ch count the picture's columns and rows inside this piece; they fall short of
            // the piece only at the right and bottom edges.
            const int32_t cw = std::min(w - x0, piece.width), ch = std::min(h - y0, piece.height);
            padded = padded || cw < piece.width || ch < piece.height;
            std::vector<uint32_t> texels(size_t(piece.width) * size_t(piece.height));
            std::string error;
            // Reading the device texture directly bypasses any kept pixels; 4 bytes a texel
            // because the picture gets ARGB8888.
            ASSERT_TRUE(d3d_->renderer()->read_texture(piece.texture, texels.data(), piece.width * 4, error)) << error;
            for (int32_t y = 0; y < piece.height; ++y)
                for (int32_t x = 0; x < piece.width; ++x) {
                    const int32_t sx = std::min(x, cw - 1), sy = std::min(y, ch - 1);
                    // Using <= admits exactly one extra column and row. If cw were 44 in a 64-wide
                    // piece, x = 44 repeats column 43 through the clamp, and x = 45 to 63 must be
                    // 0.
                    const bool inside = x <= cw && y <= ch;
                    const uint32_t want = inside ? img->get_bits()[size_t(y0 + sy) * w + size_t(x0 + sx)] : 0u;
                    ASSERT_EQ(texels[size_t(y) * size_t(piece.width) + size_t(x)], want)
                        << "piece " << col << "," << row << " texel " << x << "," << y;
                }
        }
    // Without a padded piece the zero and copy checks above would never run.
    EXPECT_TRUE(padded) << "the layout pads no piece: the case shows nothing";
}

TEST_F(D3DTextures, ReleasedWithTheImageAndRefusedWithoutAHost) {
    auto img = image(16, 16, 0xFF000000u, false);
    ASSERT_TRUE(d3d_->ensure_image_texture(img.get()));
    EXPECT_EQ(d3d_->image_count(), 1u);
    // The count drops because the image's removal reaches the renderer through TextureHost's
    // forwarding.
    img.reset();
    EXPECT_EQ(d3d_->image_count(), 0u);

    // Nothing would tell the renderer that a hostless image died.
    MemoryImage lone(static_cast<Lark::ImageHost*>(nullptr));
    lone.set_bits(nullptr, 8, 8);
    // Refusal attaches no texture data to the image.
    EXPECT_FALSE(d3d_->ensure_image_texture(&lone));
    EXPECT_EQ(lone.get_texture_data(), nullptr);

    // release_all drops every record.
    auto a = image(16, 16, 0xFF000000u, false);
    ASSERT_TRUE(d3d_->ensure_image_texture(a.get()));
    // release_all clears the image's texture data as well as the renderer's records.
    d3d_->release_all();
    EXPECT_EQ(a->get_texture_data(), nullptr);
    EXPECT_EQ(d3d_->image_count(), 0u);
    EXPECT_FALSE(d3d_->ensure_image_texture(a.get()));  // no device now
}

TEST_F(D3DTextures, FailedCallIsRecordedAndWritten) {
    // The first argument is the call's success: true records nothing and returns false. A failure
    // returns true and records "name: text".
    EXPECT_FALSE(d3d_->check_d3d_result(true, "DrawPrimitive (Rect)", "x"));
    EXPECT_TRUE(D3DInterface::runtime_error().empty());
    EXPECT_TRUE(written_.empty());
    EXPECT_TRUE(d3d_->check_d3d_result(false, "DrawPrimitive (Rect)", "out of memory"));
    EXPECT_EQ(D3DInterface::runtime_error(), "DrawPrimitive (Rect): out of memory");
    ASSERT_EQ(written_.size(), 1u);
    EXPECT_EQ(written_[0], "DrawPrimitive (Rect): out of memory");
    // A new start clears it.
    ASSERT_TRUE(d3d_->init_on_surface(target_));
    EXPECT_TRUE(D3DInterface::runtime_error().empty());
}

TEST_F(D3DTextures, NoDrawingWithoutADevice) {
    // A renderer never initialised cannot prepare a frame; render_target_failed is static, so the
    // following success on d3d_ must clear it.
    D3DInterface none;
    EXPECT_FALSE(none.prepare_frame_drawing());
    EXPECT_TRUE(D3DInterface::render_target_failed());
    EXPECT_TRUE(d3d_->prepare_frame_drawing());
    EXPECT_FALSE(D3DInterface::render_target_failed());
    // A successful prepare leaves a scene open until end_scene.
    EXPECT_TRUE(d3d_->scene_open());
    d3d_->end_scene();
    EXPECT_FALSE(d3d_->scene_open());
}

}  // namespace
