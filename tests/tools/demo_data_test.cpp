// The committed demo data tree (data/): the object catalogue reads through the
// object data reader and has what the game and the demo levels need, every
// picture is a small PNG with alpha, the levels cover every play mode, and the
// tree is exactly what tools/gen_demo_data writes.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "framework/imagefile/image_files.h"
#include "logic/data/objs_data_reader.h"
#include "logic/inventory.h"
#include "logic/objs_data.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"

namespace lg = tovre::varnok::logic;
using tovre::varnok::core::ObjsDataReader;

namespace {

const std::string kData = std::string(VARNOK_SOURCE_DIR) + "/data";
const std::string kImages = kData + "/gui/objects";
const std::string kLevels = kData + "/logic/levels";

const char* const kLevelNames[] = {"demo_by_title",    "demo_by_image_contour", "demo_by_image_icon",
                                   "demo_by_image_part", "demo_by_keys",        "demo_pairs",
                                   "demo_differences"};

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Empty when the two files hold the same bytes, else where they part (a
// picture's bytes printed whole would fill the log).
std::string byte_difference(const std::string& written, const std::string& committed) {
    const std::string a = file_bytes(written);
    const std::string b = file_bytes(committed);
    if (a == b) return "";
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    return "written " + std::to_string(a.size()) + " bytes, committed " + std::to_string(b.size()) +
           ", first difference at byte " + std::to_string(at);
}

// Reads the committed catalogue with the configuration pointing at data/.
class DemoCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        auto& config = tovre::larkui::app_config();
        config.clear();
        config.set_string("data/@objects_folder", kData + "/logic/objects");
        config.set_string("data/@objects_images_folder", kImages);
        config.load_values();
        reader.read_all(false);
        manager = reader.manager();
    }
    void TearDown() override {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        lg::LightSourceNames::instance() = lg::LightSourceNames{};
    }

    std::vector<boost::shared_ptr<lg::ObjData>> of_kind(int32_t kind) const { return manager.select_by_kind(kind); }

    ObjsDataReader reader;
    lg::ObjsDataManager manager{boost::make_shared<lg::ObjsDataManager::Data>()};
};

// A picture of an object: present, 16 to 128 pixels per side (per frame),
// with fully transparent pixels around an opaque (hit-testable) shape.
void expect_object_picture(const std::string& path, int32_t rows) {
    SCOPED_TRACE(path);
    const ImageLib::ImagePtr img = ImageLib::ReadPngFile(path);
    ASSERT_TRUE(img) << "cannot read";
    ASSERT_GT(rows, 0);
    EXPECT_EQ(img->height % rows, 0);
    const int32_t cel_h = img->height / rows;
    EXPECT_GE(img->width, 16);
    EXPECT_LE(img->width, 128);
    EXPECT_GE(cel_h, 16);
    EXPECT_LE(cel_h, 128);
    int transparent = 0, opaque = 0;
    for (uint32_t p : img->pixels) {
        if ((p >> 24) == 0) ++transparent;
        if ((p >> 24) >= 100) ++opaque;
    }
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, img->width * img->height / 8);
}

}  // namespace

TEST_F(DemoCatalogue, HasTwelveRandomableObjectsWithTheirOwnPictures) {
    std::set<std::string> pictures, titles;
    int randomable = 0;
    for (const auto& d : of_kind(0)) {
        if (!d->randomable || d->item) continue;
        ++randomable;
        const auto p = manager.find_presentation(d->presentation_name());
        ASSERT_TRUE(p) << d->name();
        EXPECT_FALSE(p->title_key.empty()) << d->name();
        EXPECT_TRUE(p->takeable) << d->name();
        pictures.insert(p->file_name);
        titles.insert(p->title_key);
        // by_image tasks show icons and parts of randomable objects.
        expect_object_picture(kImages + "/" + p->file_name + ".png", 1);
        EXPECT_TRUE(ImageLib::ReadPngFile(kImages + "/representations/icons/" + p->file_name + ".png")) << d->name();
        EXPECT_TRUE(ImageLib::ReadPngFile(kImages + "/representations/parts/" + p->file_name + ".png")) << d->name();
    }
    EXPECT_GE(randomable, 12);
    EXPECT_EQ(pictures.size(), static_cast<size_t>(randomable));
    // Two objects share a title, so pairs can be made of different pictures.
    EXPECT_EQ(titles.size(), pictures.size() - 1);
    EXPECT_EQ(manager.select_by_title("objects/apple", true, true).size(), 2u);
}

TEST_F(DemoCatalogue, EveryPresentationHasItsPicture) {
    // The painted rooms behind the levels are whole, opaque pictures of the
    // back plane (800 x 600) and of a differences window (395 x 480).
    const std::map<std::string, std::pair<int, int>> rooms{{"room_study", {800, 600}}, {"room_attic", {395, 480}}};
    for (const auto& [name, p] : manager.data()->presentations) {
        if (const auto room = rooms.find(name); room != rooms.end()) {
            SCOPED_TRACE(name);
            const ImageLib::ImagePtr img = ImageLib::ReadPngFile(kImages + "/" + name + ".png");
            ASSERT_TRUE(img);
            EXPECT_EQ(img->width, room->second.first);
            EXPECT_EQ(img->height, room->second.second);
            EXPECT_FALSE(p->takeable);
            for (uint32_t px : img->pixels) ASSERT_EQ(px >> 24, 255u);
            continue;
        }
        expect_object_picture(kImages + "/" + name + ".png", p->num_rows);
    }
    for (const char* room : {"room_study", "room_attic"}) EXPECT_TRUE(manager.data()->presentations.count(room)) << room;
    for (const auto& [name, s] : manager.data()->shadows) {
        SCOPED_TRACE(name);
        const ImageLib::ImagePtr img = ImageLib::ReadPngFile(kImages + "/shadows/" + name + ".png");
        ASSERT_TRUE(img);
        EXPECT_GT(s->junction_point.x, 0.0f);
        EXPECT_LT(s->junction_point.x, static_cast<float>(img->width));
    }
    EXPECT_EQ(manager.shadow_names(), (std::vector<std::string>{"shadow_round", "shadow_wide"}));
}

TEST_F(DemoCatalogue, ItemsIncludeTheChestKeyAndTheLightSourceParts) {
    for (const char* name : {"key", "matches", "candle"}) {
        ASSERT_TRUE(manager.has_obj_data(name)) << name;
        const auto d = manager.find_obj_data(name);
        EXPECT_TRUE(d->item) << name;
        EXPECT_FALSE(d->randomable) << name;  // items never come from random filling
    }
    // The candlestick takes the candle and becomes a light source that the
    // matches (key "fire") light.
    const lg::LightSourceNames& names = lg::LightSourceNames::get(manager);
    EXPECT_EQ(names.light_part_name, "candle");
    EXPECT_EQ(names.compound_name, "candlestick");
    EXPECT_EQ(names.key_obj_name, "matches");
    EXPECT_EQ(names.compound_presentation, "candlestick_empty");
    EXPECT_EQ(names.light_part_presentation, "candlestick_candle");
    const auto lit = manager.find_presentation("candlestick_candle");
    ASSERT_TRUE(lit && lit->light_source);
    // Its flame is a strip of frames drawn additively.
    const auto fire = manager.find_presentation(lit->light_source->fire_presentation);
    ASSERT_TRUE(fire);
    EXPECT_GT(fire->num_rows, 1);
    EXPECT_TRUE(fire->additive);
    EXPECT_TRUE(fire->play_time.has_value());
    EXPECT_TRUE(std::filesystem::exists(kData + "/gui/" + lit->light_source->lighting_image + ".png"));
}

TEST_F(DemoCatalogue, AnimatedObjectCyclesAndSpawnsAKnownObject) {
    const auto animated = of_kind(2);
    ASSERT_EQ(animated.size(), 1u);
    const auto& a = static_cast<const lg::AnimatedObjData&>(*animated[0]);
    ASSERT_EQ(a.states.states.size(), 2u);
    EXPECT_EQ(a.states.current, 0);
    for (const auto& s : a.states.states) {
        EXPECT_TRUE(manager.has_presentation(s.presentation));
        ASSERT_TRUE(manager.has_presentation(s.animation));
        EXPECT_EQ(manager.find_presentation(s.animation)->num_rows, 4);
        EXPECT_GT(s.animation_time, 0.0f);
    }
    EXPECT_TRUE(manager.has_obj_data(a.states.states[0].obj_new_name));
    EXPECT_EQ(a.states.states[0].obj_new_limitation, lg::AnimatedObjData::kDisableParent);
    EXPECT_TRUE(a.states.states[1].obj_new_name.empty());
}

TEST_F(DemoCatalogue, KeysSelectGroupsForKeyTasks) {
    lg::KeysHolder round, container;
    round.add("round");
    container.add("container");
    EXPECT_GE(manager.select_by_keys(round, true, true).size(), 3u);
    EXPECT_GE(manager.select_by_keys(container, true, true).size(), 3u);
}

// Each level file: its play mode, windows and planes, the chest locked by a
// catalogue item, the necessary action naming one of its dynamic objects, and
// every wanted title or picture present in the catalogue.
TEST_F(DemoCatalogue, LevelFilesCoverEveryPlayMode) {
    std::multiset<std::string> modes;
    std::set<std::string> image_types;
    for (const char* name : kLevelNames) {
        SCOPED_TRACE(name);
        tovre::larkui::XmlAttributeDocument doc;
        ASSERT_TRUE(doc.load(kLevels + "/" + name + ".xml"));
        const std::string mode = doc.get_string("level/play_params/@play_mode");
        modes.insert(mode);
        if (mode == "by_image") image_types.insert(doc.get_string("level/play_params/@image_type"));
        EXPECT_EQ(doc.indexed_count("level/window"), mode == "search_differences" ? 2 : 1);
        EXPECT_GE(doc.indexed_count("level/plane"), 1);

        EXPECT_EQ(doc.get_string("level/dyn_obj0/@id"), "chest");
        EXPECT_TRUE(doc.get_bool("level/dyn_obj0/@locked", false));
        const std::string key = doc.get_string("level/dyn_obj0/@key_name");
        ASSERT_TRUE(manager.has_obj_data(key));
        EXPECT_TRUE(manager.find_obj_data(key)->item);

        const std::string action = doc.get_string("level/play_params/necessary_action/@dyn_obj_id");
        EXPECT_FALSE(doc.get_string("level/play_params/necessary_action/@title_key").empty());
        bool found = false;
        for (int n = 0; doc.has("level/dyn_obj" + std::to_string(n) + "/@id"); ++n)
            found = found || doc.get_string("level/dyn_obj" + std::to_string(n) + "/@id") == action;
        EXPECT_TRUE(found) << action;

        for (int n = 0; doc.has("level/play_params/necessary_objects/@obj" + std::to_string(n)); ++n) {
            const std::string wanted = doc.get_string("level/play_params/necessary_objects/@obj" + std::to_string(n));
            const auto data = mode == "by_image" ? manager.select_by_presentation(wanted, true, true)
                                                 : manager.select_by_title(wanted, true, true);
            EXPECT_FALSE(data.empty()) << wanted;
        }
        // Every picture a level's own objects use is there.
        const std::string suffix = "/presentation/@file_name";
        for (const auto& entry : doc.values()) {
            const std::string& k = entry.first;
            if (k.size() > suffix.size() && k.compare(k.size() - suffix.size(), suffix.size(), suffix) == 0) {
                EXPECT_TRUE(ImageLib::ReadPngFile(kImages + "/" + doc.get_string(k) + ".png")) << k;
            }
        }
    }
    EXPECT_EQ(modes, (std::multiset<std::string>{"by_title", "by_image", "by_image", "by_image", "by_keys",
                                                 "search_pairs", "search_differences"}));
    EXPECT_EQ(image_types, (std::set<std::string>{"contour", "icon", "part"}));
}

// The candle and the candlestick lie only in the dark level: the candle's
// lesson teaches at every level's start until it is taken, so in a lit level
// it would only nag. Their names are in a level's places file (.dat) when the
// level holds them ("candle" also finds "candlestick").
TEST(DemoLevels, TheCandleAndItsStickLieOnlyInTheDarkLevel) {
    std::vector<std::string> levels(std::begin(kLevelNames), std::end(kLevelNames));
    levels.push_back("dialogs/demo_hall");
    for (const std::string& name : levels) {
        const std::string places = file_bytes(kLevels + "/" + name + ".dat");
        ASSERT_FALSE(places.empty()) << name;
        EXPECT_EQ(places.find("candle"), std::string::npos) << name;
    }
    const std::string dark = file_bytes(kLevels + "/demo_dark.dat");
    for (const char* piece : {"candlestick", "matches"}) EXPECT_NE(dark.find(piece), std::string::npos) << piece;
    EXPECT_EQ(dark.find("torch"), std::string::npos) << "every player carries the torch from the start";
}

// The committed tree is what the generator writes: run it into a temporary
// folder and compare every file byte for byte (the levels' .dat files too,
// which the place tool makes).
TEST(DemoDataTree, IsWhatTheGeneratorWrites) {
    const std::string tool = std::string(VARNOK_BINARY_DIR) + "/tools/gen_demo_data";
    const std::string place_tool = std::string(VARNOK_BINARY_DIR) + "/tools/place_tool";
    // Both are built before the tests (tests/CMakeLists.txt).
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;
    ASSERT_TRUE(std::filesystem::exists(place_tool)) << place_tool;
    varnok_test::TempDir dir;
    const std::string command = "'" + tool + "' --place-tool '" + place_tool + "'";
    ASSERT_EQ(std::system((command + " '" + dir.path() + "' > /dev/null").c_str()), 0);
    const std::string written = dir.path("data");
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(written)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = std::filesystem::relative(e.path(), written).string();
        SCOPED_TRACE(rel);
        EXPECT_EQ(byte_difference(e.path().string(), kData + "/" + rel), "");
        ++files;
    }
    EXPECT_GT(files, 50);
    // Nothing committed that the generator no longer writes.
    int committed = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(kData))
        if (e.is_regular_file()) {
            const std::string rel = std::filesystem::relative(e.path(), kData).string();
            if (std::filesystem::exists(written + "/" + rel)) {
                ++committed;
            } else {
                EXPECT_EQ(rel.substr(rel.size() > 4 ? rel.size() - 4 : 0), ".dat") << rel << " is not generated";
            }
        }
    EXPECT_EQ(committed, files);
    // The configuration beside the data folder: the same files, byte for byte.
    const std::string config = std::string(VARNOK_SOURCE_DIR) + "/config";
    std::set<std::string> written_config;
    std::set<std::string> committed_config;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path("config")))
        if (e.is_regular_file()) written_config.insert(std::filesystem::relative(e.path(), dir.path("config")).string());
    for (const auto& e : std::filesystem::recursive_directory_iterator(config))
        if (e.is_regular_file()) committed_config.insert(std::filesystem::relative(e.path(), config).string());
    EXPECT_EQ(committed_config, written_config);
    for (const std::string& rel : written_config)
        EXPECT_EQ(file_bytes(dir.path("config/" + rel)), file_bytes(config + "/" + rel)) << rel;
}
