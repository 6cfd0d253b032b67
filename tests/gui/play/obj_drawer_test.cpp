// The object drawer: the picture pipeline (colour pass, reduction, fast
// path, subdivision), the per-name caches and the questions about the
// picture last drawn, on small pictures of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/obj_drawer.h"
#include "gui/play/obj_picture.h"
#include "tovre/config/config_document.h"
#include "logic/data/objs_data_reader.h"
#include "logic/objs_data.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;

// A w x h picture whose pixel (x, y) is (a, x * 16, y * 16, 100).
ImagePtr picture(int w, int h, uint32_t alpha = 255) {
    // Each pixel is packed as alpha, x * 16, y * 16 and 100 from the high byte down, so in a small
    // picture every pixel differs from its neighbours; pixel (2, 1) at full alpha is 0xFF201064.
    ImagePtr image(new Lark::MemoryImage(nullptr));
    image->create(w, h);
    uint32_t* px = image->get_bits();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[y * w + x] = (alpha << 24) | (uint32_t(x * 16) << 16) | (uint32_t(y * 16) << 8) | 100u;
    // Follows the raw writes through get_bits(), before the picture is handed to any drawing code.
    image->bits_changed();
    return image;
}

// Reads row-major with the image's own width as the stride; there is no bounds check, so x and y
// must lie inside the image.
uint32_t at(Lark::MemoryImage& image, int x, int y) { return image.get_bits()[y * image.get_width() + x]; }

// Parameters fitted to a picture of w x h with its junction at j (the
// anchor), as the level editor fits a place, shown at `scale`.
lg::ObjDrawingParams fitted(float w, float h, Point2f j, float scale = 1.0f) {
    lg::ObjDrawingParams p;
    p.size = {w, h};
    p.pivot = {j.x / w, j.y / h};
    p.scale = scale;
    const float l = -j.x * scale, t = -j.y * scale, r = (w - j.x) * scale, b = (h - j.y) * scale;
    p.corners.corners = {Point2f{l, t}, Point2f{r, t}, Point2f{r, b}, Point2f{l, b}};
    return p;
}

// With no colour change, no turn and corners that are exactly the scaled rectangle, the fast path
// is expected: the final picture is the adjusted image object itself, at scale 1 pixel for pixel,
// at scale 0.5 only 4 pixels wide.
TEST(ObjPicture, DefaultsOnTheImagesOwnRectangleGiveTheObjectImageItself) {
    const ImagePtr source = picture(8, 6);
    for (float scale : {1.0f, 0.5f}) {
        SCOPED_TRACE(scale);
        const lg::ObjDrawingParams p = fitted(8, 6, {3, 5}, scale);
        ObjPicture pic;
        lg::PresentationData::ChangedRect none;
        build_obj_picture(pic, *source, {3, 5}, none, p);
        ASSERT_TRUE(pic.final_picture);
        EXPECT_EQ(pic.final_picture, pic.adjusted) << "the fast path draws the adjusted image itself";
        // The offset is the junction scaled: (3, 5) at 0.5 gives (1.5, 2.5).
        EXPECT_EQ(pic.offset, (Point2f{3.0f * scale, 5.0f * scale}));
        EXPECT_EQ(pic.build_count, 1);
        // The width is the picture's unscaled width, 8 at both scales.
        EXPECT_EQ(pic.width, 8.0f);
        if (scale == 1.0f)
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 8; ++x) ASSERT_EQ(at(*pic.final_picture, x, y), at(*source, x, y)) << x << "," << y;
        else
            EXPECT_EQ(pic.final_picture->get_width(), 4);
    }
}

// Each case sets some parameters on defaults and checks one pixel's channels after
// adjust_channels. The last argument, 120, is the mean of rgb's three channels, the grey the
// saturation case ends on and the level the contrast case pushes away from. A shift of 2/3 moves
// each channel one place, so 2 is three places, a full turn. Brightness 0.2 adds 0.2 * 255 = 51:
// 30 to 81, 120 to 171, and 210 to 261, held at 255.
TEST(ObjPicture, TheColourPassTable) {
    struct Case {
        const char* name;
        std::function<void(lg::ObjDrawingParams&)> set;
        // Channels are floats, so a half value such as 127.5 can be given as mid grey.
        Channels in, out;
    };
    const Channels rgb{30, 120, 210, 255};
    const std::vector<Case> cases = {
        {"identity", [](lg::ObjDrawingParams&) {}, rgb, rgb},
        {"shift 2/3 turns r, g, b into b, r, g", [](lg::ObjDrawingParams& p) { p.colors_shift = 2.0f / 3.0f; }, rgb,
         {210, 30, 120, 255}},
        {"shift 2 is the identity", [](lg::ObjDrawingParams& p) { p.colors_shift = 2.0f; }, rgb, rgb},
        {"shift -2/3 turns the other way", [](lg::ObjDrawingParams& p) { p.colors_shift = -2.0f / 3.0f; }, rgb,
         {120, 210, 30, 255}},
        {"mid grey with colouring gives the colour",
         [](lg::ObjDrawingParams& p) {
             p.colouring = true;
             p.colour = {10, 200, 90};
         },
         {127.5f, 127.5f, 127.5f, 255}, {10, 200, 90, 255}},
        {"black with colouring stays black",
         [](lg::ObjDrawingParams& p) {
             p.colouring = true;
             p.colour = {10, 200, 90};
         },
         {0, 0, 0, 200}, {0, 0, 0, 200}},
        {"white with colouring stays white",
         [](lg::ObjDrawingParams& p) {
             p.colouring = true;
             p.colour = {10, 200, 90};
         },
         {255, 255, 255, 255}, {255, 255, 255, 255}},
        {"brightness adds and stops at 255", [](lg::ObjDrawingParams& p) { p.brightness = 0.2f; }, rgb,
         {81, 171, 255, 255}},
        {"alpha -1 is transparent", [](lg::ObjDrawingParams& p) { p.alpha = -1.0f; }, rgb, {30, 120, 210, 0}},
        {"saturation -1 is grey", [](lg::ObjDrawingParams& p) { p.saturation = -1.0f; }, rgb, {120, 120, 120, 255}},
        {"contrast pushes away from the mean", [](lg::ObjDrawingParams& p) { p.contrast = 1.0f; }, rgb,
         {0, 120, 255, 255}},
    };
    for (const Case& c : cases) {
        lg::ObjDrawingParams p;
        c.set(p);
        // Compared within 1e-3, since the channels come out of float arithmetic.
        const Channels got = adjust_channels(c.in, p, 120.0f);
        EXPECT_NEAR(got.r, c.out.r, 1e-3f) << c.name;
        EXPECT_NEAR(got.g, c.out.g, 1e-3f) << c.name;
        EXPECT_NEAR(got.b, c.out.b, 1e-3f) << c.name;
        EXPECT_NEAR(got.a, c.out.a, 1e-3f) << c.name;
    }
    // Shifts -1 and 1 are the same turn.
    lg::ObjDrawingParams minus, plus;
    // Shifts of -1 and 1 are each one and a half places, half of the full turn of 2, so going
    // either way must land on the same channels, checked exactly.
    minus.colors_shift = -1.0f;
    plus.colors_shift = 1.0f;
    const Channels a = adjust_channels(rgb, minus, 0), b = adjust_channels(rgb, plus, 0);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.b, b.b);
}

// With both mirrors set, the colour pass alone must map pixel (x, y) of the 5 x 4 picture to (4 -
// x, 3 - y).
TEST(ObjPicture, BothMirrorsTurnThePictureByHalfATurn) {
    const ImagePtr source = picture(5, 4);
    lg::ObjDrawingParams p = fitted(5, 4, {2, 2});
    p.reflection_hor = p.reflection_ver = true;
    ImagePtr out;
    // The colour pass writes its result into out, which starts empty.
    colour_pass(out, {}, *source, p);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(at(*out, x, y), at(*source, 4 - x, 3 - y));
}

// At scale 0.94 the adjusted image is reduced to 94 pixels wide; at 0.95 it keeps all 100, so the
// reduction begins strictly below 95 percent.
TEST(ObjPicture, APictureBelow95PercentIsDrawnFromAReducedCopy) {
    const ImagePtr source = picture(100, 50);
    for (const auto& [scale, width] : {std::pair{0.94f, 94}, std::pair{0.95f, 100}}) {
        const lg::ObjDrawingParams p = fitted(100, 50, {50, 25}, scale);
        ObjPicture pic;
        lg::PresentationData::ChangedRect none;
        build_obj_picture(pic, *source, {50, 25}, none, p);
        EXPECT_EQ(pic.adjusted->get_width(), width) << scale;
        EXPECT_EQ(pic.width, 100.0f) << "the size before the reduction is kept";
        ASSERT_TRUE(pic.final_picture);
    }
}

// A rotation of 0.5 radians leaves the fast path: the final picture is a new image resampled into
// the turned quad, not the adjusted one.
TEST(ObjPicture, ATurnedOrTiltedPictureIsResampledIntoItsQuad) {
    const ImagePtr source = picture(40, 40);
    lg::ObjDrawingParams p = fitted(40, 40, {20, 39});
    // set_rotation reports whether the turn was taken; the checks below mean nothing without it.
    ASSERT_TRUE(p.set_rotation(0.5f));
    ObjPicture pic;
    lg::PresentationData::ChangedRect none;
    build_obj_picture(pic, *source, {20, 39}, none, p);
    ASSERT_TRUE(pic.final_picture);
    EXPECT_NE(pic.final_picture, pic.adjusted);
    // The turned square's box: 40 (|cos| + |sin|) wide.
    const float box = 40.0f * (std::cos(0.5f) + std::sin(0.5f));
    EXPECT_NEAR(pic.final_picture->get_width(), std::floor(box) + 1, 1.0f);
    // Its middle is opaque, its corners transparent.
    const int w = pic.final_picture->get_width(), h = pic.final_picture->get_height();
    EXPECT_GT(at(*pic.final_picture, w / 2, h / 2) >> 24, 200u);
    // Alpha is the top byte, hence the shift by 24; the corner of the box lies outside the turned
    // square.
    EXPECT_EQ(at(*pic.final_picture, 0, 0) >> 24, 0u);
    // The junction is mapped into the picture.
    EXPECT_GT(pic.offset.x, 0.0f);
    EXPECT_LT(pic.offset.y, float(h));

    lg::ObjDrawingParams tilted = fitted(40, 40, {20, 39});
    // After tilt_edge(0, 10.0f) the corners no longer form a rectangle, and the build must still
    // produce a picture, through a subdivision into more than one piece.
    tilted.tilt_edge(0, 10.0f);
    EXPECT_FALSE(is_rectangle(tilted.corners));
    ObjPicture t;
    build_obj_picture(t, *source, {20, 39}, none, tilted);
    ASSERT_TRUE(t.final_picture);
    EXPECT_GT(subdivide_quad(tilted).size(), 1u);
}

// A full-colour record of the object's file ("a8r8g8b8") holds for what is
// drawn of it, shown as it is, reduced or turned: a room's gradients never
// go to a 16-bit texture.
TEST(ObjPicture, TheDrawnPictureKeepsTheTextureFormatsAskedForTheObjectsFile) {
    // Only this one bit is set on the source and tested on the results, by masking, so other hint
    // bits the drawer may add do not matter.
    constexpr int32_t k_full_colour = 8;
    const ImagePtr source = picture(40, 40);
    source->set_texture_hints(k_full_colour);
    lg::ObjDrawingParams turned = fitted(40, 40, {20, 39});
    ASSERT_TRUE(turned.set_rotation(0.5f));
    const struct {
        const char* name;
        lg::ObjDrawingParams params;
    } cases[] = {
        {"as it is", fitted(40, 40, {20, 39})},
        {"reduced", fitted(40, 40, {20, 39}, 0.5f)},
        {"turned", turned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ObjPicture pic;
        lg::PresentationData::ChangedRect none;
        build_obj_picture(pic, *source, {20, 39}, none, c.params);
        ASSERT_TRUE(pic.final_picture);
        // The bit must reach the final picture on the fast path, after the reduction and after the
        // resampling alike.
        EXPECT_EQ(pic.final_picture->get_texture_hints() & k_full_colour, k_full_colour);
    }
    ObjPicture plain;
    lg::PresentationData::ChangedRect none;
    build_obj_picture(plain, *picture(40, 40), {20, 39}, none, fitted(40, 40, {20, 39}));
    // A source with no hints must give exactly 0, not merely lack the bit.
    EXPECT_EQ(plain.final_picture->get_texture_hints(), 0) << "nothing asked, nothing added";
}

// The huge quad's top edge is 4000 wide and its bottom only 200, so it is foreshortened and needs
// many cuts; getting at least 500 pieces shows the count reached its cap of 512 rather than
// stopping early.
TEST(ObjPicture, SubdivisionIsBoundedAndItsCutsStayOnTheEdges) {
    // A huge, strongly foreshortened quad: the queue stops at 512 pieces.
    lg::ObjDrawingParams huge;
    huge.corners.corners = {Point2f{0, 0}, Point2f{4000, 0}, Point2f{2100, 3000}, Point2f{1900, 3000}};
    const std::vector<Piece> many = subdivide_quad(huge);
    EXPECT_LE(many.size(), 512u);
    EXPECT_GE(many.size(), 500u);

    // A moderate one is cut until every piece is at most 20 pixels.
    lg::ObjDrawingParams small;
    small.corners.corners = {Point2f{0, 0}, Point2f{100, 10}, Point2f{90, 80}, Point2f{5, 70}};
    // Each piece's key must be at most 20, the pieces must come sorted by key from the smallest,
    // and every texture coordinate must stay within [0, 1], allowing 1e-4 for rounding.
    const std::vector<Piece> pieces = subdivide_quad(small);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_LE(pieces[i].key, 20.0f);
        if (i) {
            EXPECT_GE(pieces[i].key, pieces[i - 1].key) << "smallest key first";
        }
        for (const PieceVertex& v : pieces[i].v) {
            EXPECT_GE(v.uv.x, -1e-4f);
            EXPECT_LE(v.uv.x, 1.0f + 1e-4f);
        }
    }
    // A rectangle stays one piece.
    EXPECT_EQ(subdivide_quad(fitted(300, 200, {0, 0})).size(), 1u);

    // A cut line parallel to the edge it should cut: the edge's middle.
    const tovre::math::Line parallel{{0, 5}, {1, 0}};
    EXPECT_EQ(cut_point(parallel, {0, 0}, {10, 0}), (Point2f{5, 0}));
    // A crossing beyond the edge's end is held on the edge.
    const tovre::math::Line steep{{20, -5}, {0, 1}};
    EXPECT_EQ(cut_point(steep, {0, 0}, {10, 0}), (Point2f{10, 0}));
}

// Pictures by file name, each load a fresh copy; counts the loads.
class Pictures : public lg::ImageProvider {
public:
    // Only the part after the last slash or backslash is used as the name; with neither,
    // find_last_of gives npos and npos + 1 wraps to 0, so the whole path is the name. Every call
    // counts as a load, even for a name with no picture, which returns an empty pointer. The bool
    // argument is ignored.
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool) override {
        const std::string name = path.substr(path.find_last_of("\\/") + 1);
        ++loads[name];
        const auto it = images.find(name);
        if (it == images.end()) return {};
        return boost::shared_ptr<Lark::MemoryImage>(new Lark::MemoryImage(*it->second));
    }
    // Keyed by the same names that add() gives as file names.
    std::map<std::string, ImagePtr> images;
    // Loads per name, read by the caching and failure checks below.
    std::map<std::string, int> loads;
};

class ObjDrawerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 3D setting starts off in every test; TearDown clears the configuration so a setting
        // changed in one test does not reach the next.
        tovre::larkui::user_config().set_bool("screen/@acceleration_3d", false);
        add("thing", picture(8, 6), {3, 5});
        // "missing" has presentation data, but Pictures holds no image for it, so its load returns
        // an empty pointer.
        boost::shared_ptr<lg::PresentationData> missing(new lg::PresentationData);
        missing->file_name = "missing";
        data->presentations["missing"] = missing;
    }
    void TearDown() override { tovre::larkui::user_config().clear(); }

    // Registers the picture and its presentation data under one name, with the file name set to
    // that name so the loader finds the picture.
    void add(const std::string& name, ImagePtr image, Point2f junction) {
        pictures.images[name] = image;
        boost::shared_ptr<lg::PresentationData> pd(new lg::PresentationData);
        pd->file_name = name;
        pd->junction_point = junction;
        data->presentations[name] = pd;
    }

    // Members are built in declaration order: data before the catalogue made from it, and pictures
    // before the reader that keeps its address.
    boost::shared_ptr<lg::ObjsDataManager::Data> data{new lg::ObjsDataManager::Data};
    lg::ObjsDataManager catalogue{data};
    Pictures pictures;
    core::ObjsDataReader reader{&pictures};
    // A cleared 64 x 64 canvas (made before the graphics, which clip to it).
    static Lark::MemoryImage* cleared(Lark::MemoryImage& image) {
        image.create(64, 64);
        image.clear();
        return &image;
    }
    // canvas is declared before g, so cleared() has sized it before the Graphics is given its
    // address.
    Lark::MemoryImage canvas{nullptr};
    Lark::Graphics g{cleared(canvas)};
    // Parameters fitted to "thing": 8 x 6 with the junction at (3, 5).
    lg::ObjDrawingParams params = fitted(8, 6, {3, 5});
};

// The anchor given to draw is the top-left corner plus the junction, so the picture's corner is at
// (10.7, -0.4). Without sub-pixel drawing that corner is truncated toward zero to (10, 0), not
// floored to (10, -1), while position(), bounding_rect() and image_to_screen() keep the fractional
// values.
TEST_F(ObjDrawerTest, WithoutSubPixelDrawingThePictureStandsOnTheTruncatedPosition) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    EXPECT_FALSE(drawer.contains({10, 1})) << "nothing drawn yet";
    // The last argument false asks for no highlight.
    drawer.draw(g, "thing", {10.7f + 3.0f, -0.4f + 5.0f}, params, false);
    EXPECT_FLOAT_EQ(drawer.position().x, 10.7f);
    EXPECT_FLOAT_EQ(drawer.position().y, -0.4f);
    EXPECT_TRUE(drawer.is_ready());
    // Pixel (0, 0) of the picture lands on (10, 0).
    for (int shift : {24, 16, 8, 0})
        EXPECT_NEAR(int(at(canvas, 10, 0) >> shift & 0xFF), int(at(*pictures.images["thing"], 0, 0) >> shift & 0xFF), 1)
            << shift;
    // The pixel just left of the picture stays cleared.
    EXPECT_EQ(at(canvas, 9, 0), 0u);
    const tovre::math::RectF box = drawer.bounding_rect();
    EXPECT_FLOAT_EQ(box.left, 10.7f);
    EXPECT_FLOAT_EQ(box.right, 18.7f);
    // Bottom is -0.4 + 6 = 5.6, the picture's height below the fractional top.
    EXPECT_FLOAT_EQ(box.bottom, 5.6f);
    // The junction point of the image shows at the anchor.
    const Point2f j = drawer.image_to_screen({3, 5});
    EXPECT_NEAR(j.x, 13.7f, 0.1f);
    EXPECT_NEAR(j.y, 4.6f, 0.1f);
}

// The 3D setting alone does not make fractional positions: the display
// (none here, so drawing in software) decides, and the picture lands as
// with the setting off, pixel for pixel.
TEST_F(ObjDrawerTest, TheThreeDSettingOnASoftwareDisplayDrawsAsWithTheSettingOff) {
    // Indexed by the setting, false to 0 and true to 1.
    std::vector<uint32_t> drawn[2];
    for (const bool setting : {false, true}) {
        tovre::larkui::user_config().set_bool("screen/@acceleration_3d", setting);
        // The canvas is cleared and a fresh drawer made each round, so the second round cannot
        // reuse the first round's cache or pixels.
        canvas.clear();
        ObjDrawer drawer(&catalogue, &reader, nullptr);
        drawer.draw(g, "thing", {10.7f + 3.0f, 2.4f + 5.0f}, params, false);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                drawn[setting].push_back(at(canvas, x, y));
    }
    // Guards the comparison below against two canvases that are both empty.
    EXPECT_NE(std::count(drawn[0].begin(), drawn[0].end(), 0u), 64 * 64) << "nothing drawn";
    EXPECT_EQ(drawn[1], drawn[0]);
}

// Alphas 10, 11, 0 and 255 hit as false, true, false, true, so a hit needs alpha strictly above
// 10. Points are taken at pixel centres, x + 0.5.
TEST_F(ObjDrawerTest, APointHitsWhereTheAlphaIsAboveTen) {
    ImagePtr image = picture(4, 1);
    const uint32_t alphas[4] = {10, 11, 0, 255};
    for (int x = 0; x < 4; ++x) image->get_bits()[x] = (alphas[x] << 24) | 0x00FFFFFFu;
    image->bits_changed();
    add("bar", image, {0, 0});
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    drawer.draw(g, "bar", {20, 20}, fitted(4, 1, {0, 0}), false);
    const bool hits[4] = {false, true, false, true};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(drawer.contains({20.5f + float(x), 20.5f}), hits[x]) << x;
    // x = 25 lies past the 4-pixel picture at 20 to 24, and y = 21 is its exclusive bottom, since
    // it is one pixel high.
    EXPECT_FALSE(drawer.contains({25.0f, 20.5f}));
    EXPECT_FALSE(drawer.contains({20.5f, 21.0f}));
    const tovre::math::RectF visible = drawer.visible_rect();
    // The visible box spans only pixels 1 to 3, whose alphas are 11, 0 and 255: it starts at the
    // first hit pixel and ends after the last.
    EXPECT_FLOAT_EQ(visible.left, 21.0f);
    EXPECT_FLOAT_EQ(visible.right, 24.0f);
}

TEST_F(ObjDrawerTest, AFullyTransparentPictureIsNeverHitAndItsVisibleBoxIsEmpty) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    lg::ObjDrawingParams clear = params;
    // alpha -1 makes every pixel transparent, as in the colour table.
    clear.alpha = -1.0f;
    drawer.draw(g, "thing", {20, 20}, clear, false);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) ASSERT_FALSE(drawer.contains({float(x), float(y)}));
    const tovre::math::RectF box = drawer.bounding_rect(), visible = drawer.visible_rect();
    EXPECT_FLOAT_EQ(visible.left, box.left + 8.0f) << "left = the picture's width";
    // An empty visible box has zero width instead of being all zeros.
    EXPECT_FLOAT_EQ(visible.right, visible.left);
}

TEST_F(ObjDrawerTest, SameParametersBuildOnceAnyChangeBuildsAgain) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    // Asking for the cache builds it; the following draw with equal parameters reuses it without a
    // second build or load.
    const auto first = drawer.get_presentation_cache("thing", params);
    drawer.draw(g, "thing", {20, 20}, params, false);
    EXPECT_EQ(first->build_count, 1);
    EXPECT_EQ(pictures.loads["thing"], 1);
    lg::ObjDrawingParams moved = params;
    // A change of 0.0001 in one corner is enough to make the parameters unequal and force a
    // rebuild, which reuses the same entry for the name.
    moved.corners.corners[3].y += 0.0001f;
    ASSERT_FALSE(moved == params);
    drawer.draw(g, "thing", {20, 20}, moved, false);
    EXPECT_EQ(first->build_count, 2);
    EXPECT_EQ(drawer.cache_count(), 1u) << "one entry per name";

    // Another drawer keeps its own entry.
    ObjDrawer other(&catalogue, &reader, nullptr);
    // Caches belong to a drawer, so another drawer's entry for the same name and parameters is a
    // different object.
    EXPECT_NE(other.get_presentation_cache("thing", params), first);

    // clear() drops the entries and the record of the last draw; the next draw builds a fresh
    // entry whose count starts again at 1.
    drawer.clear();
    EXPECT_FALSE(drawer.is_ready());
    drawer.draw(g, "thing", {20, 20}, params, false);
    EXPECT_EQ(drawer.get_presentation_cache("thing", params)->build_count, 1);
}

TEST_F(ObjDrawerTest, APaintedRectangleRecoloursOnlyItselfInAnUnreducedPicture) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    lg::ObjDrawingParams bright = params;
    // Brightness 0.1 adds 0.1 * 255 = 25.5, which comes out as 0x19 on each channel.
    bright.brightness = 0.1f;
    const auto cache = drawer.get_presentation_cache("thing", bright);
    const uint32_t before = at(*cache->adjusted, 0, 0);
    // The editor paints the mask: the picture changes, and so does its
    // change rectangle.
    uint32_t* px = pictures.images["thing"]->get_bits();
    // Turns all 48 pixels of the 8 x 6 picture opaque black, but only the change rectangle is
    // expected to be rebuilt from them.
    for (int i = 0; i < 48; ++i) px[i] = 0xFF000000u;
    // The rectangle is left, top, right, bottom; with equal parameters, it alone makes the next
    // request rebuild.
    data->presentations["thing"]->changed_rect = {2, 1, 4, 3};
    drawer.get_presentation_cache("thing", bright);
    EXPECT_EQ(cache->build_count, 2);
    EXPECT_TRUE(data->presentations["thing"]->changed_rect.empty()) << "the build consumed it";
    EXPECT_EQ(at(*cache->adjusted, 0, 0), before) << "outside the rectangle";
    EXPECT_EQ(at(*cache->adjusted, 2, 1), 0xFF191919u) << "inside: black made brighter by 0.1";
    // Pixel (4, 3) keeps its old colour 0xFF403064, brightened to 0xFF59497D, so the rectangle's
    // right and bottom edges are outside it.
    EXPECT_EQ(at(*cache->adjusted, 4, 3), at(*picture(8, 6), 4, 3) + 0x00191919u) << "right and bottom are exclusive";
}

TEST_F(ObjDrawerTest, APictureThatDoesNotLoadOrANameWithoutDataDrawsNothing) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    // "missing" has data but no picture; the other name has no data at all. Both leave the drawer
    // not ready, with no hit, an empty box, a zero mapped point and a canvas left untouched.
    for (const char* name : {"missing", "no_such_presentation"}) {
        drawer.draw(g, name, {20, 20}, params, false);
        EXPECT_FALSE(drawer.is_ready()) << name;
        EXPECT_FALSE(drawer.contains({20, 20})) << name;
        EXPECT_EQ(drawer.bounding_rect(), tovre::math::RectF{}) << name;
        EXPECT_EQ(drawer.image_to_screen({1, 1}), Point2f{}) << name;
    }
    // An unknown name gives no cache entry at all.
    EXPECT_FALSE(drawer.get_presentation_cache("no_such_presentation", params));
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(canvas.get_bits()[i], 0u);
    // The picture that failed is tried again only with other parameters.
    drawer.draw(g, "missing", {20, 20}, params, false);
    EXPECT_EQ(pictures.loads["missing"], 1);
}

TEST_F(ObjDrawerTest, AHighlightedPictureGetsItsContourOnceUntilTheNextBuild) {
    ObjDrawer drawer(&catalogue, &reader, nullptr);
    drawer.draw(g, "thing", {20, 20}, params, false);
    const auto cache = drawer.get_presentation_cache("thing", params);
    // A plain draw makes no contour; the first highlighted draw makes one, and a second
    // highlighted draw keeps the same image.
    EXPECT_FALSE(cache->contour);
    drawer.draw(g, "thing", {20, 20}, params, true);
    const ImagePtr contour = cache->contour;
    ASSERT_TRUE(contour);
    drawer.draw(g, "thing", {20, 20}, params, true);
    EXPECT_EQ(cache->contour, contour);
    lg::ObjDrawingParams other = params;
    other.brightness = 0.5f;
    // A brightness change forces a rebuild, which drops the contour until the next highlighted
    // draw.
    drawer.draw(g, "thing", {20, 20}, other, false);
    EXPECT_FALSE(cache->contour) << "a rebuild drops it";
}

}  // namespace
