// The gears settings: every key of a node, the lists and their ends, the
// pairs, and the errors of the file, the board and the pictures.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/common/log_capture.h"
#include "tests/gears/gears_test_support.h"

namespace {

using namespace gears_test;
using tovre::math::Point2;

using GearsSettingsTest = GearsFixture;

// Every key here differs from the fixture defaults, so a key read into the wrong field, or with
// the wrong number type, fails one of the checks below.
TEST_F(GearsSettingsTest, EveryKeyOfTheNodeIsRead) {
    NodeSpec spec;
    spec.images_dir = "data/gui/minigames/gears";
    spec.border = "data/gui/minigames/gears/border";
    spec.h = "7.5", spec.l0 = "8", spec.l1 = "3", spec.d = "9";
    spec.types = {{"small", "10", "2"}, {"large", "24", "1"}};
    // The spaces around the semicolon and the negative coordinate show that "300; 200" and "-4 ;
    // 7" are read as pairs just like "120;45.5".
    spec.points = {"120;45.5", "300; 200", "-4 ; 7"};
    spec.start_point = "2", spec.start_gear = "1", spec.speed = "-1.25", spec.finish_point = "1", spec.finish_gear = "0";
    // The field bounds are integers: 10.9 becomes 10 and -3.7 becomes -3, which is truncation
    // toward zero, since rounding down would give -4.
    spec.field_min = "10.9;-3.7", spec.field_max = "760;540";
    spec.distance = "30", spec.initial_speed = "1.5", spec.speed_max = "6", spec.acceleration = "12";
    spec.back_acceleration = "10", spec.shadow_free = "8;10", spec.shadow_attached = "3;4", spec.alpha_min = "120";
    const auto s = settings(spec);

    EXPECT_EQ(s->gears_images_dir, "data/gui/minigames/gears");
    EXPECT_EQ(s->field_border, "data/gui/minigames/gears/border");
    EXPECT_EQ(s->tooth_h, 7.5f);
    EXPECT_EQ(s->tooth_l0, 8.0f);
    EXPECT_EQ(s->tooth_l1, 3.0f);
    EXPECT_EQ(s->tooth_d, 9.0f);
    ASSERT_EQ(s->gear_types.size(), 2u);
    EXPECT_EQ(s->gear_types[1].image, "large");
    EXPECT_EQ(s->gear_types[1].teeth, 24u);
    // The gear counts are kept apart from gear_types, one per type in type order: num 2 for small
    // and 1 for large.
    EXPECT_EQ(s->gear_counts, (std::vector<unsigned>{2, 1}));
    EXPECT_EQ(s->points, (std::vector<Point2f>{{120.0f, 45.5f}, {300.0f, 200.0f}, {-4.0f, 7.0f}}));
    EXPECT_EQ(s->start_point, 2u);
    EXPECT_EQ(s->start_gear, 1u);
    EXPECT_EQ(s->start_speed, -1.25f);
    EXPECT_EQ(s->finish_point, 1u);
    EXPECT_EQ(s->finish_gear, 0u);
    EXPECT_EQ(s->field_min, Point2<int>(10, -3)) << "each coordinate truncated toward zero";
    EXPECT_EQ(s->field_max, Point2<int>(760, 540));
    EXPECT_EQ(s->attach_distance, 30.0f);
    EXPECT_EQ(s->attach_initial_speed, 1.5f);
    EXPECT_EQ(s->attach_speed_max, 6.0f);
    EXPECT_EQ(s->attach_acceleration, 12.0f);
    EXPECT_EQ(s->attach_back_acceleration, 10.0f);
    EXPECT_EQ(s->shadow_shift_free, Point2f(8.0f, 10.0f));
    EXPECT_EQ(s->shadow_shift_attached, Point2f(3.0f, 4.0f));
    EXPECT_EQ(s->alpha_min, 120.0f);
    EXPECT_EQ(s->node, "board");

    // Pitch radius = teeth x (d + l0) x 0.15915494, outer = pitch + h.
    EXPECT_EQ(s->pitch_radius(0), 10.0f * 17.0f * 0.15915494f);
    // Type 1 has 24 x 17 x 0.15915494, about 64.93, plus h = 7.5, so its outer radius is about
    // 72.43.
    EXPECT_EQ(s->outer_radius(1), 24.0f * 17.0f * 0.15915494f + 7.5f);

    // A second read appends to the lists.
    s->reread();
    EXPECT_EQ(s->gear_types.size(), 4u);
    EXPECT_EQ(s->points.size(), 6u);
    EXPECT_EQ(s->start_point, 2u);
}

// NodeSpec::xml leaves out any empty attribute, so an empty field here means that key is absent
// from the file, not set to an empty value.
TEST_F(GearsSettingsTest, ListsEndAtTheFirstIncompleteEntryOrGap) {
    struct Case {
        const char* what;
        TypeSpec third;
        std::size_t types;
    };
    // A complete third entry keeps all 4 types; if any of its keys is absent, only 2 are read, and
    // the valid fourth entry "d" is dropped along with it.
    const Case cases[] = {
        {"complete", {"c", "30", "0"}, 4},
        {"no image", {"", "30", "0"}, 2},
        {"no n", {"c", "", "0"}, 2},
        {"no num", {"c", "30", ""}, 2},
    };
    for (const Case& c : cases) {
        NodeSpec spec;
        spec.types = {{"a", "10", "1"}, {"b", "20", "0"}, c.third, {"d", "12", "1"}};
        EXPECT_EQ(settings(spec)->gear_types.size(), c.types) << c.what;
    }
    NodeSpec gap;
    // The empty string makes xml() write no point4 at all, so reading stops after point0 to point3
    // and "6;6" is never reached.
    gap.points = {"1;1", "2;2", "3;3", "4;4", "", "6;6"};
    EXPECT_EQ(settings(gap)->points.size(), 4u) << "point4 missing: point5 is not read";
}

TEST_F(GearsSettingsTest, AFileThatDoesNotLoadAndTextsThatDoNotConvert) {
    try {
        // The path does not exist in the temporary folder, so the constructor throws at once,
        // before any node is looked up.
        GearsSettings s(dir.path("none.xml"), "board", {}, {});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Coldnot load: " + dir.path("none.xml"));
    }
    NodeSpec spec;
    spec.h = "tall";
    // The inner try checks the message and then rethrows, so EXPECT_THROW still sees an exception
    // leave the block.
    EXPECT_THROW(
        {
            try {
                settings(spec);
            } catch (const std::exception& e) {
                EXPECT_STREQ(e.what(), "Cannot convert value to float");
                throw;
            }
        },
        std::exception);
    spec = NodeSpec();
    // An unsigned key given "-1" must throw rather than wrap around to a huge index.
    spec.start_point = "-1";
    EXPECT_THROW(settings(spec), std::exception) << "an unsigned key with a sign";

    // A node the file lacks: numbers 0, texts and lists empty; the game then
    // refuses its start gear, whose type does not exist.
    dir.write("mini_games.xml", NodeSpec().xml());
    auto empty = boost::make_shared<GearsSettings>(dir.path("mini_games.xml"), "elsewhere", GearsSettings::CursorCallback(), GearsSettings::AttachCallback());
    EXPECT_TRUE(empty->gears_images_dir.empty());
    EXPECT_TRUE(empty->gear_types.empty());
    EXPECT_TRUE(empty->points.empty());
    EXPECT_EQ(empty->tooth_h, 0.0f);
    EXPECT_EQ(empty->field_max, Point2<int>(0, 0));
    Gears g;
    try {
        // With no gear types read, start gear 0 names no type, so create throws the type error
        // with index 0.
        g.create(empty);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Неверный тип шестеренки: 0");
    }
}

// Each case changes one key of an otherwise valid default node, and the thrown text must contain
// the case's fragment.
TEST_F(GearsSettingsTest, BoardsThatCannotBeBuiltOrNameUnsafePathsAreRefusedWithAClearError) {
    struct Case {
        const char* what;
        void (*change)(NodeSpec&);
        const char* message;  // a part of the error's text
    };
    // The defaults have 2 types and 2 points, so index 2 is just past the end. The "huge count"
    // case adds 4294967295 + 2, which would wrap to 1 in 32-bit unsigned arithmetic, yet the error
    // must still report more than 64.
    const Case cases[] = {
        {"start gear type", [](NodeSpec& s) { s.start_gear = "2"; }, "Неверный тип шестеренки: 2"},
        {"finish gear type", [](NodeSpec& s) { s.finish_gear = "7"; }, "Неверный тип шестеренки: 7"},
        {"start point", [](NodeSpec& s) { s.start_point = "2"; }, "the start point 2 is not one of the 2 points"},
        {"finish point", [](NodeSpec& s) { s.finish_point = "5"; }, "the finish point 5 is not one of the 2 points"},
        {"no teeth", [](NodeSpec& s) { s.types[1].n = "0"; }, "gear type 1 has no teeth"},
        {"l0 + d = 0", [](NodeSpec& s) { s.l0 = "3", s.d = "-3"; }, "gear type 0 has no pitch radius"},
        {"negative height", [](NodeSpec& s) { s.h = "-1"; }, "the tooth sizes must be numbers"},
        {"wider than the screen", [](NodeSpec& s) { s.types[1].n = "397"; }, "gear type 1 is wider than the screen"},
        {"65 loose gears", [](NodeSpec& s) { s.types[0].num = "40", s.types[1].num = "25"; }, "more than 64 loose gears"},
        {"a huge count", [](NodeSpec& s) { s.types[0].num = "4294967295", s.types[1].num = "2"; },
         "more than 64 loose gears"},
        {"area outside the int range", [](NodeSpec& s) { s.field_max = "1e20;5"; },
         "Number out of range in the mini-game settings: board/game_field/@max"},
        {"area not a number", [](NodeSpec& s) { s.field_min = "nan;5"; },
         "Number out of range in the mini-game settings: board/game_field/@min"},
        {"a folder leaving the data", [](NodeSpec& s) { s.images_dir = "../gears"; },
         "Unsafe file name in the mini-game settings: board/@gears_images_dir"},
        {"a rooted picture", [](NodeSpec& s) { s.types[1].image = "/etc/gear"; },
         "Unsafe file name in the mini-game settings: board/gears/gear1/@image"},
        {"a border leaving the data", [](NodeSpec& s) { s.border = "data/../../border"; },
         "Unsafe file name in the mini-game settings: board/@game_field_border"},
    };
    for (const Case& c : cases) {
        NodeSpec spec;
        c.change(spec);
        Gears g;
        try {
            // Range and file-name errors can arise while the settings are read, and board errors
            // inside create, so both are caught as std::exception.
            g.create(settings(spec));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Just inside the bounds: 64 loose gears, a gear 798 pixels wide.
    NodeSpec fits;
    // 63 + 1 gives exactly 64 loose gears. With the default tooth model, 395 teeth give an outer
    // radius of about 399, so 798 pixels wide, while the failing case of 397 teeth reaches 401, so
    // 802 wide.
    fits.types = {{"g10", "10", "63"}, {"big", "395", "1"}};
    EXPECT_NO_THROW(game(fits));
}

// When both axis pictures are absent, only the free one is named; the busy one is reported only
// when the free one loaded.
TEST_F(GearsSettingsTest, MissingAxisPicturesFailTheFreeOneFirst) {
    struct Case {
        bool axis, busy;
        const char* missing;
    };
    const Case cases[] = {{false, false, "gone/axis"}, {true, false, "gone/axis_busy"}, {false, true, "gone/axis"}};
    for (const Case& c : cases) {
        // The cache is cleared so that a picture loaded in an earlier case is not found again
        // after its file has been removed.
        tovre::larkui::Skin::primary()->clear_image_cache();
        // Writing .keep makes the folder exist even in the case where neither picture is written.
        dir.write("gone/.keep", "");
        if (c.axis) tga("gone/axis.tga", 4, 4, kAxisColour);
        if (c.busy) tga("gone/axis_busy.tga", 4, 4, kBusyColour);
        NodeSpec spec;
        spec.images_dir = "gone";
        Gears g;
        try {
            g.create(settings(spec));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Could not load image: ") + c.missing);
        }
        // Both pictures are removed so the next case starts with only the ones it writes itself.
        std::remove(dir.path("gone/axis.tga").c_str());
        std::remove(dir.path("gone/axis_busy.tga").c_str());
    }
    // A missing gear picture, shadow or border is no error.
    NodeSpec spec;
    // The border names a file that does not exist, and the game must still be built.
    spec.border = "gears/no_border";
    EXPECT_NO_THROW(game(spec));
}

// A gear type's own shadow picture is optional: a type without one gets the
// made round shadow, and its absence is looked for, not reported as a
// missing picture (the demo's small gear has none).
TEST_F(GearsSettingsTest, AGearWithoutAShadowPictureGetsTheRoundOneAndNoError) {
    // Both gear pictures are 20 x 20, and only "shaded" has its own shadow file, which is also 20
    // x 20.
    tga("shadowless/lone.tga", 20, 20, kAxisColour);
    tga("shadowless/shaded.tga", 20, 20, kAxisColour);
    tga("shadowless/shaded_shadow.tga", 20, 20, kBusyColour);
    tga("shadowless/axis.tga", 8, 8, kAxisColour);
    tga("shadowless/axis_busy.tga", 8, 8, kBusyColour);
    NodeSpec spec;
    spec.images_dir = "shadowless";
    spec.types = {{"lone", "10", "1"}, {"shaded", "10", "1"}};
    // The log is captured so the end of the test can show that no "missing" message was written.
    varnok_test::LogCapture log;
    const auto g = game(spec);
    bool types[2] = {false, false};
    // A 20-pixel-wide shadow came from a file, and any other width is the made round one, which
    // must occur only for type 0, "lone".
    for (const auto& gear : g->impl().gears) {
        ASSERT_TRUE(gear->shadow_image);
        ASSERT_LT(gear->type, 2u);
        types[gear->type] = true;
        const bool made = gear->shadow_image->get_width() != 20;
        EXPECT_EQ(made, gear->type == 0) << gear->type;
    }
    // Both types must appear among the gears, so both the file shadow and the made shadow were
    // checked.
    EXPECT_TRUE(types[0] && types[1]);
    EXPECT_EQ(log.text().find("missing"), std::string::npos) << log.text();
}

}  // namespace
