// The rasteriser's entry, filler table and clipper, and its behaviour on
// hostile input (slivers, non-finite and huge coordinates).
#include "framework/raster/raster.h"
#include "framework/raster/raster_fillers.h"
#include "framework/raster/raster_reference.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using namespace Lark;

// All four channels at 255, which the entry treats as no global colour in the selection cases
// below.
constexpr RasterColor white{255, 255, 255, 255};

// A 32-bit destination with guard words around it.
struct Target {
    // Sixteen guard words sit before and after the pixels, so writes up to 16 words out of range
    // change a guard.
    static constexpr uint32_t guard = 0xC0FFEE11u;
    int w, h;
    std::vector<uint32_t> words;
    // w * h pixels plus 32 guard words. The loop overwrites the first and last 16 with the guard
    // value.
    Target(int w_, int h_, uint32_t fill = 0) : w(w_), h(h_), words(size_t(w_) * h_ + 32, fill) {
        for (int i = 0; i < 16; ++i) words[size_t(i)] = words[words.size() - 1 - size_t(i)] = guard;
    }
    // The image starts after the 16 leading guards.
    uint32_t* pixels() { return words.data() + 16; }
    uint32_t at(int x, int y) const { return words[16 + size_t(y) * w + size_t(x)]; }
    // Pitch is in bytes, four per 32-bit pixel.
    int pitch() const { return w * 4; }
    bool guards_intact() const {
        for (int i = 0; i < 16; ++i)
            if (words[size_t(i)] != guard || words[words.size() - 1 - size_t(i)] != guard) return false;
        return true;
    }
    // Counts the pixels that differ from value, to check whether a draw touched the image.
    int count_not(uint32_t value) const {
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) n += at(x, y) != value;
        return n;
    }
};

// Both SetUp and TearDown refill the global raster_variant_table. A test that empties the table or
// installs recorders therefore leaves the normal table for the next test.
class Raster : public ::testing::Test {
protected:
    void SetUp() override { fill_triangle_variant_table(); }
    void TearDown() override { fill_triangle_variant_table(); }
};

// Defaults give texture coordinates 0 and an opaque white vertex colour.
RasterVertex raster_vtx(float x, float y, float u = 0, float v = 0, uint32_t colour = 0xFFFFFFFF) {
    return {x, y, u, v, colour};
}

// ---------------------------------------------------------------------------
// Table

// The table rule, for one filler table.
void check_table_rule(const RasterVariant* table) {
    // From the selection cases below, an index is built from these bits: 1 smoothing, 2 global
    // colour, 4 vertex colours, 8 texture alpha, 16 textured. The blocks at 0, 32, 64 and 96 stand
    // for ARGB, 888, 565 and 555.
    std::set<RasterVariant> distinct;
    for (int i = 0; i < 128; ++i) {
        ASSERT_NE(nullptr, table[i]) << i;
        distinct.insert(table[i]);
    }
    // The 71 distinct entries are the shared entry 0, two colour fillers per block, and 62
    // textured fillers.
    EXPECT_EQ(71u, distinct.size());
    const RasterVariant empty = table[0];
    for (int block : {0, 32, 64, 96}) {
        // Untextured draws without vertex colours (offsets 0-3 and 8-11) all use entry 0, whatever
        // the smoothing or alpha bits.
        for (int n : {0, 1, 2, 3, 8, 9, 10, 11}) EXPECT_EQ(empty, table[block + n]) << block + n;
        // Vertex colours without a global colour ignore the smoothing and texture-alpha bits. The
        // next line groups the same way for vertex colours with a global colour.
        for (int n : {5, 12, 13}) EXPECT_EQ(table[block + 4], table[block + n]);
        for (int n : {7, 14, 15}) EXPECT_EQ(table[block + 6], table[block + n]);
        EXPECT_NE(table[block + 4], table[block + 6]);
        EXPECT_NE(empty, table[block + 4]);
    }
    // Plain textured draws, with and without smoothing, share their filler between ARGB and 888.
    EXPECT_EQ(table[16], table[48]);
    EXPECT_EQ(table[17], table[49]);
    // Everything else in the textured halves is a filler of its own.
    std::set<RasterVariant> textured;
    for (int block : {0, 32, 64, 96})
        for (int n = 16; n < 32; ++n) textured.insert(table[block + n]);
    // 64 textured slots minus the two shared pairs gives 62.
    EXPECT_EQ(62u, textured.size());
    // The colour fillers differ between formats.
    EXPECT_EQ(4u, (std::set<RasterVariant>{table[4], table[36], table[68], table[100]}.size()));
}

// Checks the table that the fixture has just filled.
TEST_F(Raster, TableIsBuiltByItsRule) { check_table_rule(raster_variant_table); }

// Every instruction set's build follows the same rule with fillers of its own.
TEST_F(Raster, EveryFillerSetIsBuiltByTheRule) {
    // Gathers every set's fillers. If no filler is shared between sets, the union holds exactly 71
    // per set.
    std::set<RasterVariant> all;
    size_t count = 0;
    for (const raster_detail::FillerSet& set : raster_detail::runnable_filler_sets()) {
        SCOPED_TRACE(set.name);
        check_table_rule(set.table->data());
        all.insert(set.table->begin(), set.table->end());
        count += 71;
    }
    EXPECT_EQ(count, all.size());
}

TEST_F(Raster, TableIsEmptyUntilFilledAndRefillingStoresTheSame) {
    // Snapshot of the filled table, to compare against after a reset and two refills.
    const std::vector<RasterVariant> first(raster_variant_table, raster_variant_table + 128);
    // Resetting sets every entry to null.
    reset_triangle_variant_table();
    for (auto e : raster_variant_table) EXPECT_EQ(nullptr, e);
    // Nothing is drawn and nothing fails while the table is empty.
    Target t(8, 8, 0x11111111);
    const RasterVertex v[3] = {raster_vtx(0, 0, 0, 0, 0xFFFF0000), raster_vtx(8, 0, 0, 0, 0xFFFF0000), raster_vtx(0, 8, 0, 0, 0xFFFF0000)};
    // With an empty table the entry must return without drawing or calling through a null entry.
    rasterise_triangles(v, 3, nullptr, white, 0, {0, 0, 8, 8}, t.pixels(), t.pitch(), 0x8888, false, true);
    EXPECT_EQ(0, t.count_not(0x11111111));
    // Filling twice in a row must store the same pointers as the first fill.
    fill_triangle_variant_table();
    fill_triangle_variant_table();
    EXPECT_EQ(first, std::vector<RasterVariant>(raster_variant_table, raster_variant_table + 128));
}

// The entry's choice of table entry, seen through a recording table.
std::vector<int> selected;
template <int I>
void record(const FixedVertex*, void*, int32_t, const RasterTexture*, const RasterColor*, const RasterBounds*) {
    selected.push_back(I);
}
// Fold expression that puts record<0> to record<127> into the matching table slots.
template <size_t... I>
void install_recorders(std::index_sequence<I...>) {
    ((raster_variant_table[I] = &record<int(I)>), ...);
}

// One draw's settings and the table index the entry should choose for it, following the bit layout
// described at check_table_rule.
struct Selection {
    const char* what;
    int32_t format;
    bool textured, alpha, transparency, smoothing, vertex_colours;
    RasterColor colour;
    int expect;
};

TEST_F(Raster, EntrySelectsTheFillerOfTheDraw) {
    // For example, 126 = 96 (555) + 16 (textured) + 8 (alpha) + 4 (vertex colours) + 2 (colour
    // {0,0,0,0} is not white), and 63 is the 888 block with all five low bits set.
    const Selection cases[] = {
        {"untextured, no vertex colours", 0x8888, false, false, false, false, false, white, 0},
        {"untextured with smoothing", 0x8888, false, false, false, true, true, white, 5},
        {"vertex colours with a colour", 0x888, false, false, false, false, true, {255, 255, 255, 254}, 38},
        {"format 0 is ARGB", 0, true, false, false, false, false, white, 16},
        {"unknown format is ARGB", 0x1234, true, false, false, false, false, white, 16},
        {"888 plain", 0x888, true, false, false, false, false, white, 48},
        {"565 plain", 0x565, true, false, false, false, false, white, 80},
        {"555 plain", 0x555, true, false, false, false, false, white, 112},
        {"alpha 254 is a global colour", 0x8888, true, false, false, false, false, {254, 255, 255, 255}, 18},
        {"smoothing sets texture alpha", 0x8888, true, false, false, true, false, white, 25},
        {"transparency sets texture alpha", 0x565, true, false, true, false, false, white, 88},
        {"alpha sets texture alpha", 0x555, true, true, false, false, true, {0, 0, 0, 0}, 126},
        {"everything", 0x888, true, true, true, true, true, {1, 2, 3, 4}, 63},
    };
    for (const Selection& c : cases) {
        // Recorders are installed afresh for each case. The fixture's TearDown restores the real
        // table afterwards.
        install_recorders(std::make_index_sequence<128>{});
        selected.clear();
        std::vector<uint32_t> texels(4, 0xFFFFFFFF);
        RasterTextureView view(texels.data(), 2, 2, c.alpha, c.transparency);
        Target t(4, 4);
        const RasterVertex v[3] = {raster_vtx(0, 0), raster_vtx(3, 0), raster_vtx(0, 3)};
        // Three vertices make a single triangle, so exactly one filler call is expected.
        rasterise_triangles(v, 3, c.textured ? &view : nullptr, c.colour, 1, {0, 0, 4, 4}, t.pixels(), t.pitch(),
                            c.format, c.smoothing, c.vertex_colours);
        ASSERT_EQ(1u, selected.size()) << c.what;
        EXPECT_EQ(c.expect, selected[0]) << c.what;
    }
}

// ---------------------------------------------------------------------------
// Entry

struct Recorded {
    // Copies of what one filler call received: its three fixed-point vertices and the texture
    // record.
    FixedVertex v[3];
    RasterTexture tex;
};
std::vector<Recorded> calls;
void recording_filler(const FixedVertex* v, void*, int32_t, const RasterTexture* t, const RasterColor*,
                      const RasterBounds*) {
    // Dereferences the texture record, so this filler is only installed for textured draws.
    calls.push_back({{v[0], v[1], v[2]}, *t});
}

TEST_F(Raster, StripOrderAndFixedPointConversion) {
    // Every entry records, so the check does not depend on which index is chosen.
    for (auto& e : raster_variant_table) e = &recording_filler;
    std::vector<uint32_t> texels(64 * 4, 0xFFFFFFFF);
    RasterTextureView view(texels.data(), 64, 4, false, false);
    const RasterVertex v[5] = {raster_vtx(1.25f, 2.5f, 1.5f, 0.25f, 0x80402010), raster_vtx(10, 2, 0.5f, 0, 0xFF000000),
                               raster_vtx(1, 9, 0, 1, 0), raster_vtx(10, 9, 1, 1, 0x01020304), raster_vtx(5, 12, -0.5f, 2, 0)};
    calls.clear();
    // The 100 x 100 clip contains every vertex, so nothing is clipped and the strip reaches the
    // filler unchanged. The destination is a dummy pointer that the recording filler never
    // touches.
    rasterise_triangles(v, 5, &view, white, 0, {0, 0, 100, 100}, reinterpret_cast<void*>(16), 400, 0x8888, false, true);
    ASSERT_EQ(3u, calls.size());
    // Compares position only, in 16.16 fixed point: 1.25 * 65536 = 0x14000.
    auto same = [](const FixedVertex& f, const RasterVertex& r) { return f.x == int32_t(r.x * 65536) && f.y == int32_t(r.y * 65536); };
    // (0, 1, 2), (1, 3, 2), (2, 3, 4)
    const int order[3][3] = {{0, 1, 2}, {1, 3, 2}, {2, 3, 4}};
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(same(calls[size_t(t)].v[i], v[order[t][i]])) << t << "," << i;
    const FixedVertex& f = calls[0].v[0];
    EXPECT_EQ(0x14000, f.x);
    EXPECT_EQ(0x28000, f.y);
    // u is scaled to texels before the fixed-point conversion: 1.5 * 64 = 96.
    EXPECT_EQ(96 << 16, f.u);  // 1.5 of 64 texels
    EXPECT_EQ(1 << 16, f.v);   // 0.25 of 4 rows
    // Each 8-bit colour channel becomes 16.16: alpha 0x80 << 16 = 0x800000, and likewise 0x40,
    // 0x20 and 0x10.
    EXPECT_EQ(0x800000, f.a);
    EXPECT_EQ(0x400000, f.r);
    EXPECT_EQ(0x200000, f.g);
    EXPECT_EQ(0x100000, f.b);
    EXPECT_EQ(texels.data(), calls[0].tex.texels);
    EXPECT_EQ(64, calls[0].tex.width);
    EXPECT_EQ(4, calls[0].tex.height);
    // texel_count is 64 * 4. max_u and max_v are the last column and row in 16.16.
    EXPECT_EQ(256, calls[0].tex.texel_count);
    EXPECT_EQ(10, calls[0].tex.shift);
    EXPECT_EQ(63 << 16, calls[0].tex.max_u);
    EXPECT_EQ(3 << 16, calls[0].tex.max_v);
}

// Two vertices make no triangle, yet the texture view must still see one commit and the image must
// stay unchanged.
TEST_F(Raster, FewerThanThreeVerticesStillCommitTheTexture) {
    std::vector<uint32_t> texels(4, 0xFFFFFFFF);
    RasterTextureView view(texels.data(), 2, 2, false, false);
    Target t(4, 4);
    const RasterVertex v[2] = {raster_vtx(0, 0), raster_vtx(4, 4)};
    rasterise_triangles(v, 2, &view, white, 0, {0, 0, 4, 4}, t.pixels(), t.pitch(), 0x8888, false, false);
    EXPECT_EQ(1, view.commits());
    EXPECT_EQ(0, t.count_not(0));
}

// A texture that cannot give its pixels (a locked surface drawn onto itself).
class LockedSource : public RasterSource {
public:
    void commit_bits() override {}
    // No pixels are available, so the entry has nothing to sample; the test expects it to draw
    // nothing.
    const uint32_t* get_bits() override { return nullptr; }
    int32_t width() const override { return 4; }
    int32_t height() const override { return 4; }
    bool has_alpha() const override { return false; }
    bool has_transparency() const override { return false; }
};

TEST_F(Raster, TextureWithoutPixelsDrawsNothing) {
    LockedSource locked;
    Target t(8, 8, 0x22222222);
    const RasterVertex v[4] = {raster_vtx(-0.5f, -0.5f, 0, 0), raster_vtx(7.5f, -0.5f, 1, 0), raster_vtx(-0.5f, 7.5f, 0, 1), raster_vtx(7.5f, 7.5f, 1, 1)};
    rasterise_triangles(v, 4, &locked, white, 0, {0, 0, 8, 8}, t.pixels(), t.pitch(), 0x8888, false, false);
    EXPECT_EQ(0, t.count_not(0x22222222));
}

// An identity quad with the half-pixel shift copies the image exactly.
TEST_F(Raster, IdentityQuadCopiesTheImage) {
    std::vector<uint32_t> texels(6 * 5);
    // Every texel gets a distinct colour, so a pixel taken from the wrong texel shows up.
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0xFF000000u | uint32_t(i * 0x010203);
    RasterTextureView view(texels.data(), 6, 5, false, false);
    Target t(10, 10);
    // The half-pixel shift puts whole destination coordinates over texel centres: x = 2 gives u *
    // 6 = 0.5, the centre of texel 0.
    const float x = 2 - 0.5f, y = 3 - 0.5f;
    const RasterVertex v[4] = {raster_vtx(x, y, 0, 0), raster_vtx(x + 6, y, 1, 0), raster_vtx(x, y + 5, 0, 1), raster_vtx(x + 6, y + 5, 1, 1)};
    for (int mode : {0, 1}) {  // the draw mode makes no difference
        Target t2(10, 10);
        rasterise_triangles(v, 4, &view, white, mode, {0, 0, 10, 10}, t2.pixels(), t2.pitch(), 0x8888, false, false);
        for (int yy = 0; yy < 10; ++yy)
            for (int xx = 0; xx < 10; ++xx) {
                // The 6 x 5 texture lands at columns 2..7 and rows 3..7. Everything else stays
                // black.
                const bool inside = xx >= 2 && xx < 8 && yy >= 3 && yy < 8;
                EXPECT_EQ(inside ? texels[size_t((yy - 3) * 6 + xx - 2)] : 0u, t2.at(xx, yy)) << xx << "," << yy;
            }
        EXPECT_TRUE(t2.guards_intact());
    }
}

// Two triangles sharing an edge draw every pixel along it exactly once.
TEST_F(Raster, SharedDiagonalIsDrawnOnce) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        // Random float in [lo, hi) from 10000 steps.
        auto r = [&](float lo, float hi) { return lo + (hi - lo) * float(rng() % 10000) / 10000.0f; };
        // Vertex colours with alpha 0x40 and no texture. Each covered pixel gets one fixed value
        // over black, so a pixel drawn twice would differ.
        const RasterVertex q[4] = {raster_vtx(r(-3, 15), r(-3, 15), 0, 0, 0x40FFFFFF), raster_vtx(r(10, 35), r(-3, 15), 0, 0, 0x40FFFFFF),
                                   raster_vtx(r(-3, 15), r(12, 35), 0, 0, 0x40FFFFFF), raster_vtx(r(12, 35), r(12, 35), 0, 0, 0x40FFFFFF)};
        // Only convex quads: q0 and q3 on opposite sides of the diagonal.
        auto side = [&](const RasterVertex& p) {
            return (q[2].x - q[1].x) * (p.y - q[1].y) - (q[2].y - q[1].y) * (p.x - q[1].x);
        };
        // A zero or positive product means q0 and q3 are not on opposite sides of the diagonal,
        // and the quad is skipped.
        if (!(side(q[0]) * side(q[3]) < 0)) continue;
        Target both(32, 32), a(32, 32), b(32, 32);
        const RasterRect clip{0, 0, 32, 32};
        // Four strip vertices draw (0,1,2) and (1,3,2). a and b draw the same two triangles alone,
        // on separate targets.
        rasterise_triangles(q, 4, nullptr, white, 0, clip, both.pixels(), both.pitch(), 0x888, false, true);
        rasterise_triangles(q, 3, nullptr, white, 0, clip, a.pixels(), a.pitch(), 0x888, false, true);
        const RasterVertex second[3] = {q[1], q[3], q[2]};
        rasterise_triangles(second, 3, nullptr, white, 0, clip, b.pixels(), b.pitch(), 0x888, false, true);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                // A pixel drawn by both triangles would be set in both a and b.
                ASSERT_FALSE(a.at(x, y) && b.at(x, y)) << "pixel drawn twice at " << x << "," << y;
                // Alpha 64 over black: drawing a pixel once gives 0xFF3F3F3F.
                ASSERT_EQ(both.at(x, y), a.at(x, y) | b.at(x, y));
            }
    }
}

TEST_F(Raster, ClipOfWidthOneDrawsNothingAndLastColumnStaysClean) {
    Target t(16, 16);
    // Coordinates whose clipped points are exact in float.
    const RasterVertex v[3] = {raster_vtx(-16, -16, 0, 0, 0xFFFF0000), raster_vtx(48, -16, 0, 0, 0xFFFF0000), raster_vtx(-16, 48, 0, 0, 0xFFFF0000)};
    // The second draw shows that the clip's last column is never filled, so a clip of width 1
    // leaves no column at all.
    rasterise_triangles(v, 3, nullptr, white, 0, {4, 2, 1, 10}, t.pixels(), t.pitch(), 0x8888, false, true);
    EXPECT_EQ(0, t.count_not(0));
    // A covering triangle, clipped at whole-pixel bounds, fills the clip
    // rectangle but its last column and last row.
    rasterise_triangles(v, 3, nullptr, white, 0, {3, 2, 8, 6}, t.pixels(), t.pitch(), 0x8888, false, true);
    // The filled area is x 3..9 (3 + 8 - 1 columns) and y 2..6 (2 + 6 - 1 rows).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(x >= 3 && x < 10 && y >= 2 && y < 7 ? 0xFFFF0000u : 0u, t.at(x, y)) << x << "," << y;
}

TEST_F(Raster, FanKeepsSharedVertexColours) {
    // A triangle larger than the clip becomes a fan; with vertex colours and
    // a global colour the fan's triangles must agree along their shared edges
    // with the model that draws the same fan.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 50; ++trial) {
        // Random vertex colours, so any disagreement between the fan's triangles changes pixels.
        const RasterVertex v[3] = {raster_vtx(-20, 5, 0, 0, rng()), raster_vtx(50, -7, 0, 0, rng()), raster_vtx(10, 60, 0, 0, rng())};
        const RasterColor colour{200, 128, 255, 64};
        Target fast(24, 24, 0xFF102030), model(24, 24, 0xFF102030);
        rasterise_triangles(v, 3, nullptr, colour, 0, {2, 3, 19, 17}, fast.pixels(), fast.pitch(), 0x8888, false, true);
        const auto& ref = raster_reference::table();
        // Swaps in the model's table, draws the same call again, then restores the fast table.
        for (int i = 0; i < 128; ++i) raster_variant_table[i] = ref[size_t(i)];
        rasterise_triangles(v, 3, nullptr, colour, 0, {2, 3, 19, 17}, model.pixels(), model.pitch(), 0x8888, false, true);
        fill_triangle_variant_table();
        // The whole buffers are compared, guard words included.
        ASSERT_EQ(model.words, fast.words) << trial;
        EXPECT_GT(fast.count_not(0xFF102030), 200);
    }
}

// Whole calls through the entry (strips, clipping, fans) with the fast table
// and with the model's table write the same pixels, in every format.
TEST_F(Raster, EntryWithFastFillersMatchesEntryWithModel) {
    std::mt19937 rng(11);
    const int32_t formats[] = {0x8888, 0x888, 0x565, 0x555};
    for (int trial = 0; trial < 400; ++trial) {
        const int32_t format = formats[trial % 4];
        // Pixel size is 2 bytes for 565 and 555, and 4 for ARGB and 888.
        const int ps = format == 0x565 || format == 0x555 ? 2 : 4;
        const int w = 40, h = 30;
        std::vector<uint8_t> a(size_t(w) * h * ps), b;
        for (auto& x : a) x = uint8_t(rng());
        b = a;
        std::vector<uint32_t> texels(size_t(13 * 9));
        // About a third of the texels are fully opaque; the rest get random alpha bits.
        for (auto& t : texels) t = (rng() % 3 == 0 ? 0xFF000000u : rng() & 0xFF000000u) | (rng() & 0xFFFFFF);
        RasterTextureView view = RasterTextureView::scanned(texels.data(), 13, 9);
        // Three to six vertices, so one to four strip triangles.
        std::vector<RasterVertex> v(3 + rng() % 4);
        for (auto& p : v)
            p = raster_vtx(float(int(rng() % 900) - 200) / 10.0f, float(int(rng() % 700) - 200) / 10.0f,
                    float(int(rng() % 300) - 100) / 100.0f, float(int(rng() % 300) - 100) / 100.0f, rng());
        const RasterColor colour{int32_t(rng() % 2 ? 255 : rng() % 256), int32_t(rng() % 256), 255, int32_t(rng() % 256)};
        // The clip starts 0..4 pixels in, and its size of w - 5 by h - 5 keeps it inside the
        // image.
        const RasterRect clip{int(rng() % 5), int(rng() % 5), w - 5, h - 5};
        const bool textured = rng() % 4 != 0, smoothing = rng() % 2, vertex_colours = rng() % 2;
        rasterise_triangles(v.data(), int32_t(v.size()), textured ? &view : nullptr, colour, 0, clip, a.data(), w * ps,
                            format, smoothing, vertex_colours);
        const auto& ref = raster_reference::table();
        for (int i = 0; i < 128; ++i) raster_variant_table[i] = ref[size_t(i)];
        rasterise_triangles(v.data(), int32_t(v.size()), textured ? &view : nullptr, colour, 0, clip, b.data(), w * ps,
                            format, smoothing, vertex_colours);
        fill_triangle_variant_table();
        // The fast and model draws must give the same bytes, every one of them.
        ASSERT_EQ(b, a) << "trial " << trial;
    }
}

// Draws every filler set must make bit for bit as the model does, each with
// one pixel whose value is known. Coordinates are given as float bits, as
// found.
struct ExactDraw {
    const char* what;
    int32_t format;
    bool smoothing, vertex_colours;
    uint32_t vertex_bits[3][5];  // x, y, u, v as float bits, then the colour
    int x, y;
    uint32_t pixel;
};

// memcpy turns the stored bits back into a float without breaking aliasing rules.
float float_of(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

const ExactDraw exact_draws[] = {
    // A vertex alpha interpolated past its corners (over 256) on a smoothed,
    // vertex-coloured texture: the alpha factor scales each channel alone.
    {"smoothed vertex-coloured corner", 0x888, true, true,
     {{0x00000000u, 0x40002d42u, 0, 0, 0x0000f800u},
      {0x40002d42u, 0x00000000u, 0, 0, 0x5f28012eu},
      {0x00000000u, 0x00000000u, 0, 0x40004000u, 0x000c8000u}},
     0, 1, 0xFFFFFFFFu},
};

TEST_F(Raster, EveryFillerSetDrawsTheExactDrawsAsTheModel) {
    static const uint32_t texels[5 * 3] = {0xFF102030, 0x80FFFFFF, 0x00000000, 0xF0A0B0C0, 0x09FFFFFF,
                                           0xFFFFFFFF, 0x7F7F7F7F, 0x01020304, 0xFF000000, 0xEE00FF00,
                                           0xFFFF0000, 0x10FFFFFF, 0xFF0000FF, 0x80808080, 0xC0C0C0C0};
    for (const ExactDraw& c : exact_draws) {
        RasterVertex v[3];
        for (int i = 0; i < 3; ++i)
            v[i] = raster_vtx(float_of(c.vertex_bits[i][0]), float_of(c.vertex_bits[i][1]), float_of(c.vertex_bits[i][2]),
                       float_of(c.vertex_bits[i][3]), c.vertex_bits[i][4]);
        // Installs the given table and draws into a fresh 48 x 40 target. The clip covers only the
        // top 24 rows, so the rows below must keep 0x5A5A5A5A.
        auto draw = [&](const RasterVariant* table) {
            for (int i = 0; i < 128; ++i) raster_variant_table[i] = table[i];
            RasterTextureView view = RasterTextureView::scanned(texels, 5, 3);
            Target t(48, 40, 0x5A5A5A5Au);
            rasterise_triangles(v, 3, &view, white, 0, {0, 0, 48, 24}, t.pixels(), t.pitch(), c.format, c.smoothing,
                                c.vertex_colours);
            EXPECT_TRUE(t.guards_intact()) << c.what;
            return t;
        };
        // The model's draw fixes the expected pixel. Each filler set must then match both that
        // pixel and the model's whole buffer.
        const Target model = draw(raster_reference::table().data());
        EXPECT_EQ(c.pixel, model.at(c.x, c.y)) << c.what << std::hex << " model 0x" << model.at(c.x, c.y);
        for (const raster_detail::FillerSet& set : raster_detail::runnable_filler_sets()) {
            const Target fast = draw(set.table->data());
            EXPECT_EQ(c.pixel, fast.at(c.x, c.y)) << c.what << " " << set.name << std::hex << " 0x" << fast.at(c.x, c.y);
            EXPECT_EQ(model.words, fast.words) << c.what << " " << set.name;
        }
    }
}

// A draw from an image onto itself reads and writes in the same order as the
// model.
TEST_F(Raster, SelfDrawMatchesTheModel) {
    std::mt19937 rng(5);
    for (bool smoothing : {false, true}) {
        std::vector<uint32_t> a(32 * 32);
        for (auto& p : a) p = rng();
        std::vector<uint32_t> b = a;
        const RasterVertex v[4] = {raster_vtx(2.3f, 1.1f, 0, 0), raster_vtx(30, 4, 1, 0), raster_vtx(-1, 29, 0, 1), raster_vtx(29, 31, 1, 1)};
        // Each texture view reads the very buffer being drawn into, so later reads see earlier
        // writes. a and b start identical.
        RasterTextureView va(a.data(), 32, 32, true, true), vb(b.data(), 32, 32, true, true);
        // Pitch 128 = 32 pixels * 4 bytes.
        rasterise_triangles(v, 4, &va, {200, 255, 128, 255}, 0, {0, 0, 32, 32}, a.data(), 128, 0x8888, smoothing, false);
        const auto& ref = raster_reference::table();
        for (int i = 0; i < 128; ++i) raster_variant_table[i] = ref[size_t(i)];
        rasterise_triangles(v, 4, &vb, {200, 255, 128, 255}, 0, {0, 0, 32, 32}, b.data(), 128, 0x8888, smoothing, false);
        fill_triangle_variant_table();
        EXPECT_EQ(b, a);
    }
}

// ---------------------------------------------------------------------------
// Clipper

struct Clip {
    // Holds the vertices the clipper creates. used counts them.
    ClipWorkspace ws;
    // Output vertex list. After the last vertex the clipper leaves a null, as out[3] shows below.
    const RasterVertex* out[65];
    unsigned run(const RasterVertex* a, const RasterVertex* b, const RasterVertex* c, float l, float r, float t, float bo) {
        // Null-terminated input triangle.
        const RasterVertex* in[4] = {a, b, c, nullptr};
        return ClipPolygonToRect(in, out, l, r, t, bo, ws);
    }
};

TEST(RasterClip, InsideTriangleComesBackUnchanged) {
    Clip c;
    const RasterVertex a = raster_vtx(1, 1), b = raster_vtx(5, 1), d = raster_vtx(1, 5);
    ASSERT_EQ(3u, c.run(&a, &b, &d, 0, 10, 0, 10));
    // Vertices inside the rectangle come back as the same pointers, and no new vertex is made.
    EXPECT_EQ(&a, c.out[0]);
    EXPECT_EQ(&b, c.out[1]);
    EXPECT_EQ(&d, c.out[2]);
    EXPECT_EQ(nullptr, c.out[3]);
    EXPECT_EQ(0u, c.ws.used);
    // Vertices exactly on the bounds are inside.
    const RasterVertex e = raster_vtx(0, 0), f = raster_vtx(10, 0), g = raster_vtx(0, 10);
    // Bounds are inclusive: vertices lying exactly on them count as inside.
    ASSERT_EQ(3u, c.run(&e, &f, &g, 0, 10, 0, 10));
    EXPECT_EQ(0u, c.ws.used);
}

TEST(RasterClip, TriangleBeyondABoundIsGone) {
    Clip c;
    const RasterVertex a = raster_vtx(-5, 1), b = raster_vtx(-1, 1), d = raster_vtx(-3, 5);
    // The first triangle lies wholly left of x = 0 and the second wholly below y = 10, so nothing
    // remains.
    EXPECT_EQ(0u, c.run(&a, &b, &d, 0, 10, 0, 10));
    const RasterVertex e = raster_vtx(1, 11), f = raster_vtx(5, 12), g = raster_vtx(3, 15);
    EXPECT_EQ(0u, c.run(&e, &f, &g, 0, 10, 0, 10));
}

TEST(RasterClip, TouchingInOnePointGivesThreeEqualVertices) {
    Clip c;
    const RasterVertex a = raster_vtx(0, 5), b = raster_vtx(-4, 2), d = raster_vtx(-4, 8);
    // The triangle meets the rectangle only at (0, 5), so the three output vertices all sit there.
    ASSERT_EQ(3u, c.run(&a, &b, &d, 0, 10, 0, 10));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(0.0f, c.out[i]->x);
        EXPECT_FLOAT_EQ(5.0f, c.out[i]->y);
    }
}

TEST(RasterClip, CoveringTriangleGivesTheRectangleCorners) {
    Clip c;
    const RasterVertex a = raster_vtx(-100, -100, 0, 0, 0x00000000), b = raster_vtx(300, -100, 1, 0, 0xFFFFFFFF),
                       d = raster_vtx(-100, 300, 0, 1, 0xFFFFFFFF);
    const unsigned n = c.run(&a, &b, &d, 0, 99, 0, 99);
    ASSERT_EQ(4u, n);
    std::set<std::pair<float, float>> corners;
    for (unsigned i = 0; i < n; ++i) {
        // Every corner is a new clipped vertex, not an input one.
        EXPECT_TRUE(c.out[i] != &a && c.out[i] != &b && c.out[i] != &d);
        corners.insert({std::round(c.out[i]->x), std::round(c.out[i]->y)});
        // u is 0 at x = -100 and 1 at x = 300 along both x-edges, so u = (x + 100) / 400.
        EXPECT_NEAR(c.out[i]->u, (c.out[i]->x + 100) / 400.0f, 1e-4);
    }
    EXPECT_EQ((std::set<std::pair<float, float>>{{0, 0}, {99, 0}, {0, 99}, {99, 99}}), corners);
    EXPECT_LE(c.ws.used, 20u);
}

TEST(RasterClip, NewVertexColourIsTruncated) {
    Clip c;
    const RasterVertex a = raster_vtx(-10, 0, 0, 0, 0x00000000), b = raster_vtx(10, 0, 0, 0, 0xFFFFFFFF), d = raster_vtx(10, 10, 0, 0, 0xFFFFFFFF);
    // Only the left bound x = 0 cuts this triangle, giving four vertices.
    ASSERT_EQ(4u, c.run(&a, &b, &d, 0, 100, -100, 100));
    // Edge a-b crosses x = 0 halfway: 127.5 in every channel.
    bool found = false;
    for (int i = 0; i < 4; ++i)
        if (c.out[i]->x == 0 && c.out[i]->y == 0) {
            EXPECT_EQ(0x7F7F7F7Fu, c.out[i]->colour);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST(RasterClip, EdgesOfOverflowingExtentKeepTheirColour) {
    // Finite vertices whose differences overflow: the left stage's new vertex
    // gets x = inf * 0 = NaN, and the right stage's factor from it is NaN.
    // Every vertex the clipper makes carries a colour of its edge's ends.
    struct Case {
        RasterVertex a, b, d;
    };
    const uint32_t colour = 0x11223344;
    const Case cases[] = {
        {raster_vtx(-3e38f, 5, 0, 0, colour), raster_vtx(3e38f, 5, 0, 0, colour), raster_vtx(0, 50, 0, 0, colour)},
        {raster_vtx(5, -3e38f, 0, 0, colour), raster_vtx(5, 3e38f, 0, 0, colour), raster_vtx(50, 0, 0, 0, colour)},
        {raster_vtx(-3e38f, -3e38f, 0, 0, colour), raster_vtx(3e38f, 1e38f, 0, 0, colour), raster_vtx(1e38f, 3e38f, 0, 0, colour)},
    };
    for (const Case& k : cases) {
        Clip c;
        c.run(&k.a, &k.b, &k.d, 0, 99, 0, 99);
        ASSERT_GT(c.ws.used, 0u);
        // Every vertex in the workspace pool, each one made by the clipper, is checked.
        for (unsigned i = 0; i < c.ws.used; ++i) EXPECT_EQ(colour, c.ws.pool[i].colour) << i;
    }
}

// ---------------------------------------------------------------------------
// Hostile input. Run under AddressSanitizer and UndefinedBehaviorSanitizer,
// these also show that nothing reads or writes outside its buffers.

TEST_F(Raster, SliverWithWrappingStepsIsSkipped) {
    // Width 990 pixels, height 1/54613 of a pixel: the edge steps do not fit.
    Target t(1100, 8, 0x33333333);
    FixedVertex v[3] = {};
    // Vertices in 16.16 fixed point: the three y values lie within 1200 raw units of each other.
    v[0].x = 10 << 16; v[0].y = (5 << 16) - 1000;
    v[1].x = 1000 << 16; v[1].y = (5 << 16) + 200;
    v[2].x = 500 << 16; v[2].y = (5 << 16) + 100;
    // Sets alpha and red to 255 in 16.16 fixed point.
    for (auto& p : v) p.a = p.r = 0xFF0000;
    const RasterBounds b{0, 0, 1100, 8};
    // The colour fillers at offsets 4 and 6 of the ARGB block, and at offset 4 of the other three
    // blocks, are each run from both the fast and the model tables.
    for (int index : {4, 6, 36, 68, 100}) {
        raster_variant_table[index](v, t.pixels(), t.pitch(), nullptr, &white, &b);
        raster_reference::table()[size_t(index)](v, t.pixels(), t.pitch(), nullptr, &white, &b);
    }
    EXPECT_EQ(0, t.count_not(0x33333333));
    EXPECT_TRUE(t.guards_intact());
}

TEST_F(Raster, ArbitraryRecordsNeverWriteOutsideTheBounds) {
    std::mt19937 rng(17);
    std::vector<uint32_t> texels(16, 0x80FFFFFF);
    RasterTexture tex{texels.data(), 14, 3 << 16, 3 << 16, 4, 16, 4};
    for (int trial = 0; trial < 4000; ++trial) {
        const int index = int(rng() % 128);
        // Entries from index 64 on are the 565 and 555 blocks, which use 2-byte pixels.
        const int ps = index >= 64 ? 2 : 4;
        const int w = 24, h = 20;
        // 64 marker bytes before and after the image catch writes that land outside it.
        std::vector<uint8_t> bytes(size_t(w * ps * h) + 128, 0xA5);
        uint8_t* pixels = bytes.data() + 64;
        // From the check below, pixels are allowed only where 3 <= x < 19 and 4 <= y < 15.
        const RasterBounds b{3, 4, 19, 15};
        FixedVertex v[3];
        for (auto& p : v) {
            int32_t f[8];
            for (int i = 0; i < 8; ++i) {
                const uint32_t kind = rng() % 4;
                // Each field is one of four kinds: any 32-bit value; -8..32 pixels in 16.16; a few
                // raw units around zero; or 0..30 pixels.
                f[i] = kind == 0 ? int32_t(rng()) : kind == 1 ? int32_t(rng() % (40 << 16)) - (8 << 16)
                     : kind == 2 ? int32_t(rng() % 64) - 32 : int32_t(rng() % (30 << 16));
            }
            p = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
        }
        const RasterColor colour{int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256), int32_t(rng() % 256)};
        raster_variant_table[index](v, pixels, w * ps, &tex, &colour, &b);
        // Every byte outside the bounds, margins included, must keep 0xA5.
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int64_t off = int64_t(i) - 64;
            // Turns a byte offset back into pixel coordinates. Bytes before the image get -1.
            const int64_t x = off >= 0 ? (off % (w * ps)) / ps : -1, y = off >= 0 ? off / (w * ps) : -1;
            const bool inside = off >= 0 && y < h && x >= 3 && x < 19 && y >= 4 && y < 15;
            if (!inside) {
                ASSERT_EQ(0xA5, bytes[i]) << "entry " << index << " trial " << trial << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(Raster, NonFiniteVerticesDrawNothing) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    std::vector<uint32_t> texels(4, 0xFFFFFFFF);
    RasterTextureView view(texels.data(), 2, 2, false, false);
    for (float f : bad) {
        for (int field = 0; field < 4; ++field) {
            RasterVertex v[3] = {raster_vtx(0, 0, 0, 0), raster_vtx(20, 0, 1, 0), raster_vtx(0, 20, 0, 1)};
            (&v[1].x)[field] = f;
            Target t(16, 16, 0x55555555);
            // Smoothing is on, so the textured path with interpolation is the one exercised.
            rasterise_triangles(v, 3, &view, white, 0, {0, 0, 16, 16}, t.pixels(), t.pitch(), 0x8888, true, false);
            EXPECT_EQ(0, t.count_not(0x55555555)) << "field " << field << " value " << f;
            EXPECT_TRUE(t.guards_intact());
        }
    }
}

TEST_F(Raster, HugeCoordinatesStayInsideTheClip) {
    std::mt19937 rng(23);
    // Up to 3e38, near the largest finite float, where differences between vertices overflow.
    const float magnitudes[] = {1e3f, 1e5f, 1e7f, 1e12f, 1e30f, 3e38f};
    std::vector<uint32_t> texels(64, 0xFF808080);
    RasterTextureView view(texels.data(), 8, 8, false, false);
    for (int trial = 0; trial < 2000; ++trial) {
        const float m = magnitudes[rng() % 6];
        // A value in [-m, m] in 20001 steps.
        auto r = [&] { return m * (float(int(rng() % 20001) - 10000) / 10000.0f); };
        RasterVertex v[4];
        for (auto& p : v) p = raster_vtx(r(), r(), r() / 1e3f, r() / 1e3f, rng());
        Target t(30, 30, 0x66666666);
        const RasterRect clip{5, 6, 20, 17};
        const int32_t format = trial % 2 ? 0x8888 : 0x888;
        // A texture on two trials in three, smoothing on one in five, and vertex colours and
        // format alternating.
        rasterise_triangles(v, 4, trial % 3 ? &view : nullptr, {100, 255, 255, 255}, 0, clip, t.pixels(), t.pitch(),
                            format, trial % 5 == 0, trial % 2 == 0);
        ASSERT_TRUE(t.guards_intact());
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 30; ++x)
                if (x < 5 || x >= 25 || y < 6 || y >= 23) {
                    // Only pixels inside the clip, x 5..24 and y 6..22, may change.
                    ASSERT_EQ(0x66666666u, t.at(x, y)) << trial;
                }
    }
    // A quad far larger than the clip but of sane size covers the clip.
    const RasterVertex q[4] = {raster_vtx(-1e6f, -1e6f, 0, 0, 0xFFFFFFFF), raster_vtx(1e6f, -1e6f, 0, 0, 0xFFFFFFFF),
                               raster_vtx(-1e6f, 1e6f, 0, 0, 0xFFFFFFFF), raster_vtx(1e6f, 1e6f, 0, 0, 0xFFFFFFFF)};
    Target t(30, 30);
    rasterise_triangles(q, 4, nullptr, white, 0, {5, 6, 20, 17}, t.pixels(), t.pitch(), 0x8888, false, true);
    // Rounding of the clipped corners may add the clip's last column or row.
    EXPECT_GE(t.count_not(0), 19 * 16);
    EXPECT_LE(t.count_not(0), 20 * 17);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (x < 5 || x >= 25 || y < 6 || y >= 23) {
                EXPECT_EQ(0u, t.at(x, y));
            }
}

}  // namespace
