#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "logic/data/mask_data.h"
#include "logic/data/objs_data_reader.h"
#include "logic_test_support.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"

using namespace logic_test;
using tovre::varnok::core::MaskData;
using tovre::varnok::core::MaskPtr;
using tovre::varnok::core::ObjsDataReader;

namespace {

class Masks : public ::testing::Test {
protected:
    void SetUp() override {
        tovre::larkui::app_config().set_string("data/@objects_images_folder", "img");
        tovre::larkui::app_config().load_values();
        // A 4 x 3 source: pixel (x, y) has red x and green y, opaque.
        auto src = solid_image(4, 3, 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) src->get_bits()[y * 4 + x] = 0xFF000000u | (uint32_t(x) << 16) | (uint32_t(y) << 8);
        src->bits_changed();
        images.images["img/door.png"] = src;
    }
    void TearDown() override {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
    }

    // A mask made the way the level editor makes one.
    // The source pixel (x, y) as the normal drawing leaves it on a cleared
    // image, with alpha a.
    static uint32_t cut(int x, int y, uint32_t a) {
        return (Lark::MemoryImage::over_blend(0, x, y, 0, 255) & 0x00FFFFFFu) | (a << 24);
    }

    MaskPtr make_mask(ObjsDataReader& reader) {
        MaskPtr mask(new MaskData(reader.unique_mask_name("door.png"), {500, 400}, "door.png", {100, 50}));
        EXPECT_TRUE(mask->attach(&reader));
        mask->expand();
        reader.add_mask(mask);
        return mask;
    }

    TableImageProvider images;
};

}  // namespace

TEST_F(Masks, EditorMaskPaintTrimExpand) {
    ObjsDataReader reader(&images);
    MaskPtr mask = make_mask(reader);
    EXPECT_EQ(mask->name(), "mask_door.png_0");
    EXPECT_EQ(mask->width(), 4);
    EXPECT_EQ(mask->crop(), (MaskData::Crop{0, 0, 4, 3}));
    EXPECT_EQ(mask->bytes(), std::vector<uint8_t>(12, 0));
    const lg::ObjsDataManager m = reader.manager();
    ASSERT_TRUE(m.has_obj_data(mask->name()));
    EXPECT_EQ(m.find_obj_data(mask->name())->presentation_name(), mask->name());
    EXPECT_EQ(reader.unique_mask_name("door.png"), "mask_door.png_1");

    // Level point (102, 51) is mask pixel (2, 1).
    mask->paint(m, 102, 51, 200, 0);
    mask->paint(m, 102, 51, 128, 0);  // painting only raises
    EXPECT_EQ(mask->bytes()[1 * 4 + 2], 200);
    mask->paint(m, 102, 51, 128, 1);  // erasing lowers
    EXPECT_EQ(mask->bytes()[1 * 4 + 2], 128);
    mask->paint(m, 103, 52, 255, 0);
    mask->paint(m, 104, 52, 255, 0);  // outside the picture
    mask->paint(m, 101, 51, 255, 7);  // unknown mode
    EXPECT_EQ(mask->bytes()[1 * 4 + 1], 0);
    const auto presentation = m.find_presentation(mask->name());
    EXPECT_EQ(presentation->changed_rect.left, 2);
    EXPECT_EQ(presentation->changed_rect.top, 1);
    EXPECT_EQ(presentation->changed_rect.right, 4);
    EXPECT_EQ(presentation->changed_rect.bottom, 3);
    EXPECT_EQ(mask->image()->get_bits()[1 * 4 + 2], cut(2, 1, 0x80));

    const std::vector<uint8_t> expanded = mask->bytes();
    mask->trim();
    EXPECT_EQ(mask->crop(), (MaskData::Crop{2, 1, 2, 2}));
    EXPECT_EQ(mask->bytes(), (std::vector<uint8_t>{128, 0, 0, 255}));
    ASSERT_EQ(mask->image()->get_width(), 2);
    // The cut-out keeps the source's colours and takes the mask as alpha.
    EXPECT_EQ(mask->image()->get_bits()[0], cut(2, 1, 0x80));
    EXPECT_EQ(mask->image()->get_bits()[3], cut(3, 2, 0xFF));
    EXPECT_EQ(mask->image()->get_bits()[1], cut(3, 1, 0));
    // Drawn at the anchor, it covers what it was cut from.
    EXPECT_EQ(presentation->junction_point, tovre::math::Point2f(500 - (100 + 2), 400 - (50 + 1)));
    mask->expand();
    EXPECT_EQ(mask->bytes(), expanded);

    MaskData empty("e", {0, 0}, "door.png", {0, 0});
    ASSERT_TRUE(empty.attach(&reader));
    EXPECT_EQ(empty.crop(), (MaskData::Crop{0, 0, 0, 0}));
    EXPECT_EQ(empty.image()->get_width(), 0);

    EXPECT_EQ(reader.load_object_image(mask->name(), false), mask->image());
    reader.remove_mask(mask->name());
    EXPECT_FALSE(reader.find_mask(mask->name()));
}

TEST_F(Masks, MaskFileRoundTripsTrimmed) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("data/logic/objects/mask_data.dat");
    std::vector<uint8_t> painted;
    {
        ObjsDataReader reader(&images);
        MaskPtr mask = make_mask(reader);
        mask->paint(reader.manager(), 101, 52, 90, 0);
        mask->paint(reader.manager(), 103, 50, 255, 0);
        painted = mask->bytes();
        ASSERT_TRUE(reader.save_masks(path));
    }  // destroying the reader writes nothing
    const std::string saved = dir.read("data/logic/objects/mask_data.dat");
    EXPECT_NE(saved.find("class tovre::varnok::core::MaskData"), std::string::npos);

    varnok_test::ScopedCurrentFolder here(dir.path());
    ObjsDataReader reader(&images);
    reader.read_masks();  // the default path, relative to the current folder
    ASSERT_EQ(reader.masks().size(), 1u);
    MaskPtr back = reader.find_mask("mask_door.png_0");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->crop(), (MaskData::Crop{1, 0, 3, 3}));  // stored trimmed
    EXPECT_EQ(back->anchor(), tovre::math::Point2f(500, 400));
    EXPECT_TRUE(reader.manager().has_presentation("mask_door.png_0"));
    back->expand();
    EXPECT_EQ(back->bytes(), painted);

    // Saving over an existing file keeps one good copy; no file means no masks.
    EXPECT_TRUE(reader.save_masks());
    EXPECT_EQ(dir.read("data/logic/objects/mask_data.dat").size(), saved.size());
    std::remove(dir.path("data/logic/objects/mask_data.dat").c_str());
    reader.read_masks();
    EXPECT_TRUE(reader.masks().empty());
}

TEST_F(Masks, ChangedOrMissingSourceDropsTheMask) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("mask_data.dat");
    {
        ObjsDataReader reader(&images);
        MaskPtr mask = make_mask(reader);
        mask->paint(reader.manager(), 103, 52, 255, 0);  // the bottom-right pixel
        ASSERT_TRUE(reader.save_masks(path));
    }
    // The picture is now smaller: the stored crop would reach outside it.
    images.images["img/door.png"] = solid_image(2, 2, 0xFF000000);
    ObjsDataReader smaller(&images);
    smaller.read_masks(path);
    EXPECT_TRUE(smaller.masks().empty());
    EXPECT_FALSE(smaller.manager().has_obj_data("mask_door.png_0"));

    images.images.clear();
    ObjsDataReader missing(&images);
    missing.read_masks(path);
    EXPECT_TRUE(missing.masks().empty());

    // A damaged file fails the read.
    dir.write("mask_data.dat", dir.read("mask_data.dat").substr(0, 60));
    ObjsDataReader damaged(&images);
    EXPECT_THROW(damaged.read_masks(path), tovre::io::Failure);
}

TEST_F(Masks, StoredBytesMustMatchTheCrop) {
    MaskPtr mask(new MaskData("m", {0, 0}, "door.png", {0, 0}));
    mask->set_mask(4, 3, MaskData::Crop{0, 0, 2, 2}, {1, 2, 3});  // 3 bytes for a 2 x 2 crop
    mask->trim();
    mask->expand();  // neither touches an inconsistent mask
    EXPECT_EQ(mask->bytes().size(), 3u);
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { tovre::io::write_shared_ptr(out, mask); });
    std::stringbuf buf(bytes);
    tovre::io::IStream in(&buf);
    in.read_header();
    MaskPtr back;
    EXPECT_THROW(tovre::io::read_shared_ptr(in, back), tovre::io::Failure);
}
