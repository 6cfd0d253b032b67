/*
 * Checks that ObjsDataReader builds an ObjsDataManager catalogue from the object XML files, the
 * shadow list and an optional scalings file, and that ObjsDataReader loads pictures through an
 * image provider. The Catalogue fixture copies four fixture files into a temporary folder and
 * points the application configuration at it. Tests then run read_all and query the manager for
 * objects, presentations, shadows and selections. Further tests cover a second read over changed
 * files, error messages, dynamic objects read from a level document, and contour pictures from
 * create_contour. TearDown clears the configuration and reloads it, so each test starts from the
 * defaults.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/common/temp_dir.h"
#include "framework/graphics/memory_image.h"
#include "logic/data/mask_data.h"
#include "logic/data/objs_data_reader.h"
#include "logic/objs_data.h"
#include "logic_test_support.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"

using namespace logic_test;
using tovre::varnok::core::MaskData;
using tovre::varnok::core::ObjsDataReader;

namespace {

// Reads a fixture file whole, opened in binary so its bytes reach the temporary folder without
// newline translation.
std::string fixture(const std::string& name) {
    std::ifstream in(std::string(VARNOK_FIXTURES_DIR) + "/logic/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The object data in a temporary folder, with the configuration pointing
// at it; the default configuration comes back afterwards.
class Catalogue : public ::testing::Test {
protected:
    // Each fixture is written under the same relative path, so the temporary folder gets objects/
    // and images/ subfolders like the fixture tree. The folders are set after the files exist.
    void SetUp() override {
        for (const char* f : {"objects/Static.xml", "objects/Animated.xml", "objects/Compound.xml",
                              "images/shadows/shadows.xml"})
            dir.write(f, fixture(f));
        set_folders(dir.path("objects"), dir.path("images"));
    }
    // Clearing and then reloading puts the default folders back, so tests that never call SetUp,
    // such as CatalogueDefaults, see the defaults.
    void TearDown() override {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
    }
    // Both keys are set before a single load_values, which is the order TearDown also uses to make
    // stored values take effect.
    static void set_folders(const std::string& objects, const std::string& images) {
        tovre::larkui::app_config().set_string("data/@objects_folder", objects);
        tovre::larkui::app_config().set_string("data/@objects_images_folder", images);
        tovre::larkui::app_config().load_values();
    }
    // Answers the message of any std::exception thrown by read_all, or an empty string when the
    // read succeeds. Exceptions not derived from std::exception are not caught here.
    std::string read_error(ObjsDataReader& reader) {
        try {
            reader.read_all(false);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Owned by the fixture, so the copied files live exactly as long as one test.
    varnok_test::TempDir dir;
};

// Adds the names in the given order. keys({}) gives an empty holder, used below as the empty key
// set.
lg::KeysHolder keys(std::initializer_list<const char*> names) {
    lg::KeysHolder k;
    for (const char* n : names) k.add(n);
    return k;
}

// Keeps the manager's result order, so the comparisons below check order as well as membership.
std::vector<std::string> names_of(const lg::ObjsDataManager::DataVector& v) {
    std::vector<std::string> out;
    for (const auto& d : v) out.push_back(d->name());
    return out;
}

}  // namespace

TEST_F(Catalogue, ReadsTheFourFiles) {
    ObjsDataReader reader;
    reader.read_all(false);
    const lg::ObjsDataManager m = reader.manager();

    EXPECT_TRUE(m.has_obj_data("cup"));
    EXPECT_TRUE(m.has_obj_data("hat"));
    EXPECT_FALSE(m.has_obj_data("after_the_gap"));  // obj3 is missing: the list ended
    const auto cup = m.find_obj_data("cup");
    EXPECT_EQ(cup->kind(), lg::kStaticData);
    EXPECT_EQ(cup->group, "Kitchen");
    EXPECT_TRUE(cup->randomable);
    EXPECT_FALSE(cup->item);
    const auto match = m.find_obj_data("match");
    EXPECT_EQ(match->group, "Others");
    EXPECT_TRUE(match->item);
    EXPECT_FALSE(match->randomable);

    // Presentations are looked up by file name, separately from objects. The values checked here
    // are the unscaled ones that ScalingsMultiplyPresentationsOnly later doubles.
    const auto cp = m.find_presentation("cup.png");
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->title_key, "t/cup");
    EXPECT_TRUE(cp->takeable);
    EXPECT_FALSE(cp->take_by_box);
    EXPECT_EQ(cp->junction_point, tovre::math::Point2f(10, -4));
    EXPECT_EQ(cp->num_rows, 2);
    EXPECT_EQ(cp->keys, keys({"red", "round"}));
    EXPECT_FALSE(cp->light_source);
    EXPECT_FALSE(cp->play_time);
    EXPECT_FALSE(cp->lighting_center);

    const auto mp = m.find_presentation("match.png");
    EXPECT_FALSE(mp->takeable);
    EXPECT_TRUE(mp->take_by_box);
    EXPECT_TRUE(mp->additive);
    EXPECT_EQ(mp->play_time, 1.5f);
    EXPECT_EQ(mp->lighting_center, tovre::math::Point2f(5, 6));
    EXPECT_TRUE(mp->keys.empty());  // key1 without key0 gives no keys
    ASSERT_TRUE(mp->light_source);
    EXPECT_EQ(mp->light_source->fire_presentation, "fire.png");
    EXPECT_EQ(mp->light_source->fire_point, tovre::math::Point2f(1, 2));
    EXPECT_EQ(mp->light_source->turn_on_obj_key, "fire");
    EXPECT_TRUE(mp->light_source->turn_off_available);

    // dynamic_pointer_cast answers null when tap is not animated data, and the ASSERT stops the
    // test before that null is dereferenced.
    const auto tap = boost::dynamic_pointer_cast<lg::AnimatedObjData>(m.find_obj_data("tap"));
    ASSERT_TRUE(tap);
    ASSERT_EQ(tap->states.states.size(), 2u);  // state3 is past the gap
    EXPECT_EQ(tap->states.current, 0);
    const auto& s0 = tap->states.states[0];
    EXPECT_EQ(s0.presentation, "tap_0.png");
    EXPECT_EQ(s0.animation, "tap_anim.png");
    EXPECT_EQ(s0.animation_time, 1.5f);
    EXPECT_EQ(s0.obj_new_name, "drop");
    EXPECT_EQ(s0.obj_new_position_delta, tovre::math::Point2f(5, -3));
    EXPECT_EQ(s0.obj_new_limitation, lg::AnimatedObjData::kDisableParent);
    EXPECT_EQ(tap->states.states[1].animation, "");
    EXPECT_EQ(tap->states.states[1].obj_new_limitation, lg::AnimatedObjData::kNone);
    // The animation file is registered as a presentation of its own, with its own row count.
    EXPECT_EQ(m.find_presentation("tap_anim.png")->num_rows, 4);
    EXPECT_TRUE(m.has_presentation("tap_1.png"));
    EXPECT_FALSE(m.has_presentation("tap_3.png"));
    // With current at 0, the presentation name is the first state's. presentation_names lists
    // every state that was read.
    EXPECT_EQ(tap->presentation_name(), "tap_0.png");
    EXPECT_EQ(tap->presentation_names(), (std::vector<std::string>{"tap_0.png", "tap_1.png"}));

    const auto candle = boost::dynamic_pointer_cast<lg::CompoundObjData>(m.find_obj_data("candle"));
    ASSERT_TRUE(candle);
    EXPECT_EQ(candle->presentation, "candle_0.png");
    ASSERT_EQ(candle->parts.size(), 1u);  // the wick has no presentation: the parts end
    EXPECT_EQ(candle->parts[0].item_obj_name, "holder");
    EXPECT_EQ(candle->presentation_name(), "candle_1.png");
    EXPECT_FALSE(m.has_presentation("candle_3.png"));

    // Shadows come from images/shadows/shadows.xml and are kept apart from presentations. The
    // shadow named cup.png has junction (7, 8), while the presentation cup.png has (10, -4).
    EXPECT_EQ(m.shadow_names(), (std::vector<std::string>{"cup.png", "round.png"}));
    EXPECT_EQ(m.find_shadow("cup.png")->junction_point, tovre::math::Point2f(7, 8));
    EXPECT_EQ(m.find_shadow("round.png")->num_rows, 3);
}

// The dynamic object is put straight into the manager's data map. It has no presentation and no
// group, yet find_by_group lists it under Others.
TEST_F(Catalogue, SelectionsInNameOrder) {
    ObjsDataReader reader;
    reader.read_all(false);
    lg::ObjsDataManager m = reader.manager();
    boost::shared_ptr<lg::DynamicObjData> dyn(new lg::DynamicObjData);
    dyn->set_name("a_door");
    dyn->randomable = true;
    m.data()->objects["a_door"] = dyn;

    // a_door is randomable but never appears in key selections, even with the empty key set. It
    // has no presentation to hold keys.
    EXPECT_EQ(names_of(m.select_by_keys(keys({"round"}), false, false)), (std::vector<std::string>{"cup", "hat"}));
    EXPECT_EQ(names_of(m.select_by_keys(keys({}), true, true)), (std::vector<std::string>{"cup", "hat"}));
    EXPECT_EQ(names_of(m.select_by_keys(keys({}), false, false)),
              (std::vector<std::string>{"candle", "cup", "hat", "match", "tap"}));
    EXPECT_EQ(names_of(m.select_by_keys(keys({"wax"}), false, false)), (std::vector<std::string>{"candle"}));
    EXPECT_EQ(names_of(m.select_by_keys(keys({"metal"}), false, false)), (std::vector<std::string>{"tap"}));
    EXPECT_EQ(names_of(m.select_by_title("t/match", false, false)), (std::vector<std::string>{"match"}));
    EXPECT_TRUE(m.select_by_title("t/match", false, true).empty());
    EXPECT_EQ(names_of(m.select_by_presentation("hat.png", true, false)), (std::vector<std::string>{"hat"}));
    EXPECT_EQ(names_of(m.find_by_group("Others")), (std::vector<std::string>{"a_door", "candle", "hat", "match"}));
    EXPECT_EQ(names_of(m.select_by_kind(lg::kDynamicData)), (std::vector<std::string>{"a_door"}));
    // group_names answers a set, so the groups come sorted and without duplicates.
    EXPECT_EQ(m.group_names(), (std::set<std::string>{"Kitchen", "Others", "Water"}));
    // Data without presentations answers an empty name.
    EXPECT_EQ(dyn->presentation_name(), "");
    // A default AnimatedObjData has no states, so it has no presentation name and does not match
    // even the empty key set.
    lg::AnimatedObjData empty_anim;
    EXPECT_EQ(empty_anim.presentation_name(), "");
    EXPECT_FALSE(empty_anim.contain_keys(m, keys({})));
    lg::CompoundObjData no_parts;
    EXPECT_EQ(no_parts.presentation_name(), "");
}

// advance wraps current around the state count: starting at 0 with 3 states, it gives 1, 2, 0, 1.
TEST_F(Catalogue, StateListAdvanceAndKeysReadReplace) {
    lg::AnimatedObjData::StateList list;
    list.states.resize(3);
    list.current = 0;
    std::vector<int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        list.advance();
        seen.push_back(list.current);
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 0, 1}));

    // The holder already holds "old" before the read. Equality with written shows that read
    // replaces the contents instead of adding to them.
    const lg::KeysHolder written = keys({"b", "a"});
    const std::string bytes = stream_bytes([&](tovre::io::OStream& out) { written.write(out); });
    lg::KeysHolder k = keys({"old"});
    read_stream(bytes, [&](tovre::io::IStream& in) { k.read(in); });
    EXPECT_EQ(k, written);
    // contains_all is true for the empty set. It is false for {"a", "c"} because c is missing,
    // even though a is present.
    EXPECT_TRUE(k.contains_all(keys({})));
    EXPECT_FALSE(k.contains_all(keys({"a", "c"})));
}

// The scalings file is built by hand: a leading byte, a count of 2, then name and factor pairs.
TEST_F(Catalogue, ScalingsMultiplyPresentationsOnly) {
    const std::string scalings = stream_bytes([](tovre::io::OStream& out) {
        tovre::io::write_byte(out, 0);
        tovre::io::write_count(out, 2);
        tovre::io::write(out, std::string("cup.png"));
        tovre::io::write(out, 3.0f);
        tovre::io::write(out, std::string("cup.png"));
        tovre::io::write(out, 2.0f);  // a repeated name keeps the last factor
    });
    dir.write("objects/scalings.dat", scalings);
    ObjsDataReader reader;
    reader.read_all(false);
    // The later factor 2 wins, so junction (10, -4) becomes (20, -8). The shadow of the same name
    // keeps (7, 8).
    EXPECT_EQ(reader.scalings().at("cup.png"), 2.0f);
    EXPECT_EQ(reader.manager().find_presentation("cup.png")->junction_point, tovre::math::Point2f(20, -8));
    EXPECT_EQ(reader.manager().find_shadow("cup.png")->junction_point, tovre::math::Point2f(7, 8));

    // The file cut short by three bytes makes a fresh reader's read_all throw tovre::io::Failure.
    dir.write("objects/scalings.dat", scalings.substr(0, scalings.size() - 3));
    ObjsDataReader damaged;
    EXPECT_THROW(damaged.read_all(false), tovre::io::Failure);
}

// The same reader reads twice, with Static.xml and Compound.xml changed in between and
// Animated.xml left alone.
TEST_F(Catalogue, SecondReadUpdatesInPlace) {
    ObjsDataReader reader;
    reader.read_all(false);
    dir.write("objects/Static.xml",
              "<objects><obj0><name value=\"cup\"/>"
              "<presentation file_name=\"cup.png\" title_key=\"t/mug\"/></obj0></objects>");
    dir.write("objects/Compound.xml",
              "<objects><obj0><name value=\"candle\"/><CompoundObj>"
              "<presentation file_name=\"candle_0.png\"/>"
              "<state0 item_obj_name=\"wick\"><presentation file_name=\"candle_9.png\"/></state0>"
              "<state1 item_obj_name=\"flame\"><presentation file_name=\"candle_10.png\"/></state1>"
              "</CompoundObj></obj0></objects>");
    reader.read_all(false);
    const lg::ObjsDataManager m = reader.manager();
    EXPECT_TRUE(m.has_obj_data("hat"));  // no longer named: kept
    const auto cp = m.find_presentation("cup.png");
    EXPECT_EQ(cp->title_key, "t/mug");
    // Attributes missing from the new file keep their earlier values, while keys are cleared.
    // Compound parts are replaced by the new list of two.
    EXPECT_EQ(cp->num_rows, 2);          // the attribute is gone: kept
    EXPECT_TRUE(cp->keys.empty());       // keys are read anew
    const auto candle = boost::dynamic_pointer_cast<lg::CompoundObjData>(m.find_obj_data("candle"));
    ASSERT_EQ(candle->parts.size(), 2u);
    EXPECT_EQ(candle->parts[1].item_obj_name, "flame");
}

// Each case empties or rewrites one file, reads with a fresh reader, and checks that the message
// contains the expected text. The saved contents are then restored, so every case starts from the
// full set of files.
TEST_F(Catalogue, ErrorsNameTheFile) {
    struct Case {
        std::string file, content, expected;
    };
    const std::string objects = dir.path("objects"), images = dir.path("images");
    const Case cases[] = {
        {"objects/Compound.xml", "", "Cannot open" + objects + "/Compound.xml"},
        {"objects/Static.xml", "", "Cannot open" + objects + "/Static.xml"},
        {"images/shadows/shadows.xml", "", "Cannot open" + images + "/shadows/shadows.xml"},
        {"objects/Animated.xml",
         "<o><obj0><name value=\"x\"/><AnimatedObj><state0 obj_new_limitation=\"Disable_parent\">"
         "<presentation file_name=\"x.png\"/></state0></AnimatedObj></obj0></o>",
         "Wrong limitation: Disable_parent"},
        {"objects/Static.xml",
         "<o><obj0><name value=\"x\"/><item value=\"TRUE\"/><presentation file_name=\"x.png\"/></obj0></o>",
         "Cannot convert value to bool"},
    };
    for (const Case& c : cases) {
        // The file is read before any change, because an empty content means the file is deleted.
        const std::string saved = dir.read(c.file);
        // An empty content in a case means the file is deleted, which produces the "Cannot open"
        // messages.
        if (c.content.empty())
            std::remove(dir.path(c.file).c_str());
        else
            dir.write(c.file, c.content);
        ObjsDataReader reader;
        const std::string error = read_error(reader);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        // When Compound.xml cannot be opened, tap from Animated.xml is still in the manager, so
        // what was read before the failure is kept.
        if (c.file == "objects/Compound.xml") {
            EXPECT_TRUE(reader.manager().has_obj_data("tap"));  // what came before stays
        }
        dir.write(c.file, saved);
    }
    // A file holding its root element only is valid.
    dir.write("objects/Compound.xml", "<objects/>");
    ObjsDataReader reader;
    EXPECT_EQ(read_error(reader), "");
}

// The same dynamic object and its two presentations are read three times, as when a level is
// loaded again.
TEST_F(Catalogue, DynamicObjectsFromLevelsDoNotGrow) {
    ObjsDataReader reader;
    reader.read_all(false);
    dir.write("level.xml",
              "<root><level><dyn_obj0 id=\"d\" change_state_sound=\"creak\"><name value=\"door\"/>"
              "<state0><presentation file_name=\"door_0.png\" key0=\"wood\"/></state0>"
              "<state1><presentation file_name=\"door_1.png\"/></state1></dyn_obj0>"
              "<dyn_obj1 id=\"e\"><name value=\"cup\"/></dyn_obj1></level></root>");
    tovre::larkui::XmlAttributeDocument doc;
    ASSERT_TRUE(doc.load(dir.path("level.xml")));
    for (int load = 0; load < 3; ++load) {
        // read_dynamic_obj answers the name read from the element. read_presentation_for answers
        // the presentation's file name.
        EXPECT_EQ(reader.read_dynamic_obj(doc, "level/dyn_obj0"), "door");
        EXPECT_EQ(reader.read_presentation_for("door", doc, "level/dyn_obj0/state0/presentation"), "door_0.png");
        EXPECT_EQ(reader.read_presentation_for("door", doc, "level/dyn_obj0/state1/presentation"), "door_1.png");
    }
    const auto door = boost::dynamic_pointer_cast<lg::DynamicObjData>(reader.manager().find_obj_data("door"));
    ASSERT_TRUE(door);
    // After three loads the list still holds two entries, not six, and presentation_name answers
    // the last one.
    EXPECT_EQ(door->presentations, (std::vector<std::string>{"door_0.png", "door_1.png"}));
    EXPECT_EQ(door->presentation_name(), "door_1.png");
    EXPECT_EQ(door->change_state_sound, "creak");
    // contain_keys is false for the empty holder, even though door_0.png carries the key wood.
    EXPECT_FALSE(door->contain_keys(reader.manager(), lg::KeysHolder()));
    EXPECT_EQ(reader.manager().find_presentation("door_0.png")->keys, keys({"wood"}));
    // A name already used by another kind keeps its first description.
    EXPECT_EQ(reader.read_dynamic_obj(doc, "level/dyn_obj1"), "cup");
    EXPECT_EQ(reader.manager().find_obj_data("cup")->kind(), lg::kStaticData);
    // The answer is not checked here. The test only needs this call on a non-dynamic name to
    // return without throwing.
    reader.read_presentation_for("cup", doc, "level/dyn_obj0/state0/presentation");
    // A path with no element answers an empty name.
    EXPECT_EQ(reader.read_dynamic_obj(doc, "level/dyn_obj2"), "");
}

// The provider maps full paths to images and records each request and its no-cache flag. Object
// images sit at the images folder root, shadows under shadows/, and representations under
// Representations/Icons or Representations/Parts.
TEST_F(Catalogue, PicturesComeFromTheProvider) {
    TableImageProvider images;
    const std::string folder = dir.path("images");
    images.images[folder + "/cup.png"] = solid_image(3, 2, 0xFF102030);
    images.images[folder + "/shadows/round.png"] = solid_image(1, 1, 0x80000000);
    images.images[folder + "/Representations/Icons/cup.png"] = solid_image(1, 1, 0xFF000000);
    ObjsDataReader reader(&images);
    EXPECT_EQ(reader.load_object_image("cup.png", false), images.images[folder + "/cup.png"]);
    EXPECT_FALSE(reader.load_object_image("nothing.png", true));
    // The no-cache argument given to load_object_image reaches the provider.
    EXPECT_TRUE(images.no_cache_flags.back());
    EXPECT_TRUE(reader.load_shadow_image("round.png", false));
    EXPECT_TRUE(reader.load_representation_image("cup.png", lg::PresentationData::icon, false));
    EXPECT_FALSE(reader.load_representation_image("cup.png", lg::PresentationData::part, false));
    // A missing part picture is still requested at its full path under Representations/Parts.
    EXPECT_EQ(images.requests.back(), folder + "/Representations/Parts/cup.png");

    const auto contour = reader.load_representation_image("cup.png", lg::PresentationData::contour, false);
    ASSERT_TRUE(contour);
    // The contour adds the default width on each side: 3 + 2 * 4 = 11.
    EXPECT_EQ(contour->get_width(), 3 + 8);  // the default width is 4
    // A repeated request answers the same cached image, and a missing source gives no contour.
    // read_all empties the cache, so the next request builds a new image.
    EXPECT_EQ(reader.load_representation_image("cup.png", lg::PresentationData::contour, false), contour);
    EXPECT_FALSE(reader.load_representation_image("nothing.png", lg::PresentationData::contour, false));
    reader.read_all(false);  // empties the contour cache
    EXPECT_NE(reader.load_representation_image("cup.png", lg::PresentationData::contour, true), contour);
}

// create_contour grows the image by the width on every side: a 1x1 source with width 1 gives 3x3.
TEST(Contour, NeighboursAndThreshold) {
    auto one = solid_image(1, 1, 0xFF000000);
    auto c = tovre::varnok::core::create_contour(*one, 0.0f, {0x11, 0x22, 0x33}, 1);
    ASSERT_EQ(c->get_width(), 3);
    ASSERT_EQ(c->get_height(), 3);
    const uint32_t* px = c->get_bits();
    // The four direct neighbours get the colour at alpha 0; the diagonals
    // (distance squared 2) and the pixel itself stay empty.
    const uint32_t expected[9] = {0, 0x00112233, 0, 0x00112233, 0, 0x00112233, 0, 0x00112233, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(px[i], expected[i]) << i;

    // With width 2 the result is 5x5, with the source pixel at (2, 2). Index 2*5+1 is row 2,
    // column 1, at distance 1. Index 2*5+0 is at distance 2, where alpha reaches 0 and only the
    // colour remains.
    auto wide = tovre::varnok::core::create_contour(*one, 0.0f, {255, 0, 0}, 2);
    // Distance 1 from the pixel at width 2: alpha (1 - 1/2) * 255 = 127.
    EXPECT_EQ(wide->get_bits()[2 * 5 + 1], 0x7FFF0000u);
    EXPECT_EQ(wide->get_bits()[2 * 5 + 0], 0x00FF0000u);

    struct Case {
        uint32_t alpha;
        float factor;
        bool opaque;
    };
    // These cases give the thresholds: with factor 0, alpha 100 counts as opaque and 99 does not.
    // With factor 2, 255 counts and 254 does not.
    const Case cases[] = {{99, 0.0f, false}, {100, 0.0f, true}, {254, 2.0f, false}, {255, 2.0f, true}};
    for (const Case& k : cases) {
        auto img = solid_image(1, 1, k.alpha << 24);
        auto r = tovre::varnok::core::create_contour(*img, k.factor, {0, 0, 255}, 1);
        // bits[1] is the top neighbour in the 3x3 result, and it is non-zero only when the source
        // pixel counted as opaque.
        EXPECT_EQ(r->get_bits()[1] != 0, k.opaque) << k.alpha;
    }
    // Width 0, and a negative width, give no growth: the 1x1 result keeps one empty pixel.
    auto none = tovre::varnok::core::create_contour(*one, 0.0f, {1, 1, 1}, 0);
    EXPECT_EQ(none->get_width(), 1);
    EXPECT_EQ(none->get_bits()[0], 0u);
    auto negative = tovre::varnok::core::create_contour(*one, 0.0f, {1, 1, 1}, -5);
    EXPECT_EQ(negative->get_width(), 1);
}

// No folders are configured, so the reader uses the defaults relative to the current folder:
// data/logic/objects with lower-case file names, and data/gui/objects/shadows for shadows.
TEST(CatalogueDefaults, DefaultFoldersFindALowerCaseTree) {
    varnok_test::TempDir dir;
    dir.write("data/logic/objects/static.xml", fixture("objects/Static.xml"));
    dir.write("data/logic/objects/animated.xml", "<objects/>");
    dir.write("data/logic/objects/compound.xml", "<objects/>");
    dir.write("data/gui/objects/shadows/shadows.xml", "<shadows/>");
    varnok_test::ScopedCurrentFolder here(dir.path());
    ObjsDataReader reader;
    reader.read_all(true);  // no scalings, no masks: both stay empty
    EXPECT_TRUE(reader.manager().has_obj_data("cup"));
    EXPECT_TRUE(reader.masks().empty());
    EXPECT_TRUE(reader.scalings().empty());
}
