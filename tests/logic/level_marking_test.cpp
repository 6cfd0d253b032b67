/*
 * Tests LevelMarking by writing level XML, and sometimes a .dat marking file, into a temporary
 * folder and checking what it reads back: windows, planes, object records and their states, levels
 * renumbered into ranks, play parameters and places. The fixture makes that folder current, and
 * its load builds a fresh LevelCreator and Game, links them and loads levels/<name> through the
 * game's marking. Some tests then create the level's objects in the game to see what the records
 * produce. Small builders produce the indexed XML elements, whose tag names carry their index.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/generation/necessary_objects.h"
#include "logic/level_marking.h"
#include "logic/play_params.h"
#include "logic_test_support.h"
#include "tests/common/temp_dir.h"
#include "tovre/xml/xml_attribute_document.h"

using namespace logic_test;

namespace {

// A level file around the given play parameters and level elements.
std::string level_xml(const std::string& play_params, const std::string& body) {
    // The parameters and body go straight inside root/level with no separators.
    return "<root><level>" + play_params + body + "</level></root>";
}

// Both headers give necessary_objects with num 0, so no obj entries follow and the bare test
// levels can load.
const char* const kByTitle = R"(<play_params play_mode="by_title"><necessary_objects num="0" output_group="1"/></play_params>)";
const char* const kDiff = R"(<play_params play_mode="search_differences"><necessary_objects num="0" output_group="1"/></play_params>)";

// Builds dyn_obj<n> with name "<id>_data" and one state per level; state m sits at 10*(m+1);20 and
// shows "<id>_<m>.png". For example, dyn_obj(0, "door", {4, 2}) puts state1 at 20;20 with level 2
// and door_1.png.
std::string dyn_obj(int n, const std::string& id, const std::vector<int>& levels, const std::string& extra = "") {
    std::string s = "<dyn_obj" + std::to_string(n) + " id=\"" + id + "\"" + extra + "><name value=\"" + id + "_data\"/>";
    for (std::size_t m = 0; m < levels.size(); ++m)
        s += "<state" + std::to_string(m) + " plane_index=\"0\" position=\"" + std::to_string(10 * (m + 1)) +
             "; 20\" level=\"" + std::to_string(levels[m]) + "\"><presentation file_name=\"" + id + "_" +
             std::to_string(m) + ".png\"/></state" + std::to_string(m) + ">";
    return s + "</dyn_obj" + std::to_string(n) + ">";
}

// A static obj<n> at 5;6 with no id; its name also gives its picture, name.png.
std::string obj(int n, const std::string& name, int level) {
    return "<obj" + std::to_string(n) + " plane_index=\"0\" position=\"5;6\" level=\"" + std::to_string(level) +
           "\"><name value=\"" + name + "\"/><presentation file_name=\"" + name + ".png\"/></obj" +
           std::to_string(n) + ">";
}

class Levels : public ::testing::Test {
protected:
    // Loads levels/<name> from the temporary folder into a fresh game.
    void load(const std::string& name, bool check_places = true) {
        // Each call replaces the previous creator and game; the creator's game pointer is set
        // before take_creator, and check_places is passed through to the marking.
        creator.reset(new LevelCreator("levels/" + name));
        game.reset(new lg::Game);
        creator->game = game.get();
        game->take_creator(*creator, false);
        game->level_marking().load(*game, "levels/" + name, check_places);
    }
    // Returns the text of any std::exception and an empty string on success, so callers treat an
    // empty result as a load that worked.
    std::string load_error(const std::string& name) {
        try {
            load(name);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    const lg::LevelMarking& marking() const { return game->level_marking(); }
    // The current level of every state, after renumbering and any .dat levels.
    std::vector<int32_t> levels() const { return marking().collect_levels(); }

    varnok_test::TempDir dir;
    // Declared after dir so dir exists when its path is made the current folder for the whole
    // test, which lets the relative "levels/..." names resolve inside it.
    varnok_test::ScopedCurrentFolder here{dir.path()};
    std::unique_ptr<LevelCreator> creator;
    std::unique_ptr<lg::Game> game;
};

TEST_F(Levels, IndexedListsEndAtTheFirstGap) {
    // window1 is missing, so window2 is never read; likewise plane2 is missing and plane3 is
    // skipped. obj1 has no name element, and neither it nor obj2 becomes a record.
    dir.write("levels/a.xml",
              level_xml(kByTitle,
                        R"(<window0 position="12; 34" dimensions="400;300"/><window2 position="0;0" dimensions="1;1"/>
                           <plane0 dimensions="800;600"/><plane1 dimensions="1200;600"/><plane3 dimensions="5;5"/>)" +
                            dyn_obj(0, "door", {4, 2}, R"( locked="1" key_name="key")") +
                            // state1 lacks @level: its list ends there, state2 is never read
                            R"(<dyn_obj1 id="chest"><name value="chest"/><mini_game type="pipe"/>
                                 <state0 plane_index="1" position="1;2" level="0"><presentation file_name="c0.png"/></state0>
                                 <state1 plane_index="1" position="1;2"><presentation file_name="c1.png"/></state1>
                                 <state2 plane_index="1" position="1;2" level="1"><presentation file_name="c2.png"/></state2>
                               </dyn_obj1>
                               <dyn_obj2 id="empty"><name value="empty"/></dyn_obj2>)" +
                            obj(0, "lamp", 1) + R"(<obj1 plane_index="0" position="1;1" level="0"><presentation file_name="x.png"/></obj1>)" +
                            obj(2, "after_gap", 0)));
    load("a");
    ASSERT_EQ(marking().windows().size(), 1u);
    EXPECT_EQ(marking().windows()[0], (lg::LevelMarking::WindowRect{12, 34, 400, 300}));
    ASSERT_EQ(marking().planes().size(), 2u);
    EXPECT_EQ(marking().planes()[1], (lg::LevelMarking::PlaneSize{1200, 600}));
    const auto& recs = marking().dyn_objs();
    // Records from dyn_obj elements come first, then those from obj elements.
    ASSERT_EQ(recs.size(), 4u);  // door, chest, empty, lamp
    EXPECT_EQ(recs[0].id, "door");
    EXPECT_EQ(recs[0].name, "door_data");
    EXPECT_TRUE(recs[0].locked);
    EXPECT_EQ(recs[0].key_name, "key");
    ASSERT_EQ(recs[0].states.size(), 2u);
    EXPECT_EQ(recs[0].states[1].file_name, "door_1.png");
    EXPECT_EQ(recs[0].states[1].presentation.position, lg::Point2f(20, 20));
    EXPECT_TRUE(recs[0].states[1].presentation.visible);
    EXPECT_EQ(recs[1].states.size(), 1u);
    EXPECT_TRUE(recs[1].mini_game_type.empty());  // a type without an id gives neither
    EXPECT_TRUE(recs[1].mini_game_id.empty());
    EXPECT_TRUE(recs[2].states.empty());
    EXPECT_EQ(recs[3].name, "lamp");
    // An obj record has no id; its name comes from the name element and its one state from its
    // presentation.
    EXPECT_TRUE(recs[3].id.empty());
    ASSERT_EQ(recs[3].states.size(), 1u);
    EXPECT_EQ(recs[3].states[0].file_name, "lamp.png");
    // The level's objects joined the catalogue as dynamic data.
    EXPECT_TRUE(creator->objs_data_manager()->has_obj_data("door_data"));
    // The music and ambience paths are built from the level's base name, "a" here.
    EXPECT_EQ(marking().music(), "data/music/a.txt");
    EXPECT_EQ(marking().ambience(), "data/sound/game/amb/a.xml");
    EXPECT_TRUE(marking().places().empty());  // no .dat: no places, no error

    // A game made from it skips the record without states.
    creator->objs_data_manager();
    // Four records give three objects because "empty" has no states; level_ready is reported once.
    game->create_level_objs();
    EXPECT_EQ(game->objects().size(), 3u);
    EXPECT_EQ(creator->count(lg::GameActionType::level_ready), 1);
}

TEST_F(Levels, DifferencesReadObjectsOncePerWindow) {
    // With two windows, all dyn_objs are read for window 0 and then again for window 1, while each
    // obj is read for both windows before the next obj.
    dir.write("levels/d.xml", level_xml(kDiff, R"(<window0 position="0;0" dimensions="400;600"/>
                                                  <window1 position="400;0" dimensions="400;600"/>
                                                  <plane0 dimensions="800;600"/>)" +
                                                   dyn_obj(0, "d0", {1}) + dyn_obj(1, "d1", {2}) + dyn_obj(2, "d2", {3}) +
                                                   obj(0, "o0", 4) + obj(1, "o1", 5)));
    load("d");
    std::vector<std::string> order;
    for (const auto& r : marking().dyn_objs())
        order.push_back((r.id.empty() ? r.name : r.id) + ":" + std::to_string(r.states.at(0).presentation.window_index));
    EXPECT_EQ(order, (std::vector<std::string>{"d0:0", "d1:0", "d2:0", "d0:1", "d1:1", "d2:1", "o0:0", "o0:1",
                                                "o1:0", "o1:1"}));
}

TEST_F(Levels, DifferencesWithOneWindowAreRefused) {
    dir.write("levels/d1.xml", level_xml(kDiff, R"(<window0 position="0;0" dimensions="400;600"/><plane0 dimensions="800;600"/>)"));
    // Only the word "windows" is required to appear in the error.
    EXPECT_NE(load_error("d1").find("windows"), std::string::npos);
}

TEST_F(Levels, RenumberingKeepsTheOrderOfEqualLevels) {
    dir.write("levels/r.xml", level_xml(kByTitle, dyn_obj(0, "a", {3, 3}) + dyn_obj(1, "b", {1}) +
                                                       dyn_obj(2, "c", {7, -5}) + obj(0, "o", 100)));
    load("r");
    // Sorted, the levels -5, 1, 3, 3, 7, 100 get ranks 0 to 5; the two 3s keep document order, so
    // a's first state gets 2 and its second gets 3.
    EXPECT_EQ(marking().xml_levels(), (std::vector<int32_t>{3, 3, 1, 7, -5, 100}));
    EXPECT_EQ(levels(), (std::vector<int32_t>{2, 3, 1, 4, 0, 5}));
}

TEST_F(Levels, MarkingFileRoundTripAndMismatch) {
    const std::string body = dyn_obj(0, "a", {5, 1}) + dyn_obj(1, "b", {9, 2});
    dir.write("levels/m.xml", level_xml(kByTitle, body));
    load("m");
    // Levels 5, 1, 9, 2 become ranks 2, 0, 3, 1.
    EXPECT_EQ(levels(), (std::vector<int32_t>{2, 0, 3, 1}));
    std::list<lg::Place> places;
    lg::Place free_place(lg::ObjPresentation(0, 0, {1, 2}, 2, true));
    lg::Place fixed(lg::ObjPresentation(0, 0, {3, 4}, 7, true));
    fixed.fixed_obj_name = "ghost_object";  // unknown to the catalogue
    fixed.keys.add("round");
    places.push_back(free_place);
    places.push_back(fixed);
    game->level_marking().set_places(places);
    // Only the current level changes, and save_dat writes it along with both places.
    game->level_marking().dyn_objs()[0].states[0].presentation.level = 40;  // an editor change
    ASSERT_TRUE(marking().save_dat());

    // Loading with the place check on turns the place whose fixed object is unknown into a free
    // place and applies the saved level 40.
    load("m");  // the same XML: the editor's levels come back
    ASSERT_EQ(marking().places().size(), 2u);
    EXPECT_EQ(marking().places().back().keys.keys().count("round"), 1u);
    EXPECT_TRUE(marking().places().back().fixed_obj_name.empty());  // unknown fixed object: a free place
    EXPECT_EQ(levels(), (std::vector<int32_t>{40, 0, 3, 1}));
    load("m");
    // A second load into the same game with check_places false keeps the unknown fixed object's
    // name.
    game->level_marking().load(*game, "levels/m", false);
    EXPECT_EQ(marking().places().back().fixed_obj_name, "ghost_object");  // kept without the check

    // The XML changed: ranks 0..3, places from level 2 up, so A = 3 >= B = 2
    // and every state drops by 2.
    dir.write("levels/m.xml", level_xml(kByTitle, dyn_obj(0, "a", {5, 1}) + dyn_obj(1, "b", {9, 3})));
    // The new ranks are 2, 0, 3, 1 and each expected value is two below its rank; the saved 40 is
    // not applied because the saved XML levels no longer match.
    load("m");
    EXPECT_EQ(levels(), (std::vector<int32_t>{0, -2, 1, -1}));
}

// A ".dat" whose saved XML levels match the level but whose current levels
// are fewer or more than the level's states does not fit the level: its
// levels are not applied (the states keep their ranks), its places are.
TEST_F(Levels, MarkingFileThatDoesNotFitTheLevel) {
    // This level's own ranks are 2, 0, 3, 1, the expected value whenever saved levels are not
    // applied.
    dir.write("levels/f.xml", level_xml(kByTitle, dyn_obj(0, "a", {5, 1}) + dyn_obj(1, "b", {9, 2})));
    const struct {
        std::vector<int32_t> saved_xml;
        std::vector<int32_t> saved_current;
        std::vector<int32_t> expected;
    } cases[] = {
        {{5, 1, 9, 2}, {40, 41, 42, 43}, {40, 41, 42, 43}},   // fits: applied
        {{5, 1, 9, 2}, {40, 41}, {2, 0, 3, 1}},               // too few: ranks stay
        {{5, 1, 9, 2}, {40, 41, 42, 43, 44}, {2, 0, 3, 1}},   // too many: ranks stay
        {{5, 1, 9}, {40, 41, 42}, {2, 0, 3, 1}},              // another level file, no places: unchanged
    };
    for (const auto& c : cases) {
        // A hand-made file: byte 2, one place at level 50, then the saved XML levels and the saved
        // current levels, each as a count followed by int32 values.
        dir.write("levels/f.dat", stream_bytes([&](tovre::io::OStream& out) {
                      tovre::io::write_byte(out, 2);
                      tovre::io::write_count(out, 1);
                      lg::Place(lg::ObjPresentation(0, 0, {1, 2}, 50, true)).write(out);
                      for (const auto* list : {&c.saved_xml, &c.saved_current}) {
                          tovre::io::write_count(out, list->size());
                          for (int32_t v : *list) tovre::io::write(out, v);
                      }
                  }));
        load("f");
        // The streamed size names the failing case.
        EXPECT_EQ(levels(), c.expected) << c.saved_current.size();
        // One place is expected after every case, the last one included.
        EXPECT_EQ(marking().places().size(), 1u);
    }
}

// A dyn_obj's mini-game is taken only when both its type and its id are
// given, and the game's object runs it.
TEST_F(Levels, MiniGameRecords) {
    const struct {
        const char* element;
        const char* type;
        const char* id;
    } cases[] = {
        {R"(<mini_game type="pipe" id="p7"/>)", "pipe", "p7"},
        {R"(<mini_game type="pipe"/>)", "", ""},
        {R"(<mini_game id="p7"/>)", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        dir.write("levels/g.xml",
                  level_xml(kByTitle, std::string(R"(<dyn_obj0 id="safe"><name value="safe_data"/>)") + c.element +
                                          R"(<state0 plane_index="0" position="1;2" level="0"><presentation file_name="s0.png"/></state0></dyn_obj0>)"));
        load("g");
        ASSERT_EQ(marking().dyn_objs().size(), 1u) << c.element;
        EXPECT_EQ(marking().dyn_objs()[0].mini_game_type, c.type) << c.element;
        EXPECT_EQ(marking().dyn_objs()[0].mini_game_id, c.id) << c.element;
        // After each fresh load the one record becomes one object, and the record's mini-game
        // fields must reach it unchanged.
        game->create_level_objs();
        ASSERT_EQ(game->objects().size(), 1u) << c.element;
        // Null when the object is not a DynamicObj, which the next assertion catches.
        auto safe = boost::dynamic_pointer_cast<lg::DynamicObj>(game->objects().front());
        ASSERT_TRUE(safe) << c.element;
        EXPECT_EQ(safe->mini_game_type(), c.type) << c.element;
        EXPECT_EQ(safe->mini_game_id(), c.id) << c.element;
    }
}

TEST_F(Levels, OlderMarkingFilesGivePlacesOnly) {
    dir.write("levels/v.xml", level_xml(kByTitle, dyn_obj(0, "a", {5, 1})));
    lg::Place place(lg::ObjPresentation(0, 0, {1, 2}, -100, true));
    for (uint8_t version : {uint8_t(0), uint8_t(1)}) {
        dir.write("levels/v.dat", stream_bytes([&](tovre::io::OStream& out) {
                      tovre::io::write_byte(out, version);
                      if (version == 0) {
                          // Only the version 0 layout carries this window and plane block before
                          // the places.
                          tovre::io::write(out, int32_t(-2));  // the count marker, then one window
                          tovre::io::write(out, int32_t(1));
                          for (int i = 0; i < 4; ++i) tovre::io::write(out, int32_t(i));
                          tovre::io::write(out, int32_t(0));  // no planes
                      }
                      tovre::io::write_count(out, 1);
                      place.write(out);
                  }));
        load("v");
        EXPECT_EQ(marking().places().size(), 1u) << int(version);
        EXPECT_EQ(levels(), (std::vector<int32_t>{1, 0})) << int(version);  // ranks stay
        // The window stored in the version 0 file does not reach windows(), and the level's own
        // XML has no window elements.
        EXPECT_EQ(marking().windows().size(), 0u);
    }
    // A damaged file ends the load with the stream's failure.
    dir.write("levels/v.dat", stream_bytes([&](tovre::io::OStream& out) {
                  // Version 2 followed by one stray int32 is cut short, so load throws.
                  tovre::io::write_byte(out, 2);
                  tovre::io::write(out, int32_t(5));
              }));
    EXPECT_FALSE(load_error("v").empty());
}

// The level's name is the configured levels folder and the campaign's name
// of the level (which the campaign's reading keeps below that folder): a
// folder given as an absolute path is as good as a relative one.
TEST_F(Levels, FileErrorsAndLevelsOfAnAbsoluteFolder) {
    // The message holds the name exactly as given, with .xml added.
    EXPECT_EQ(load_error("missing"), "Could not open: levels/missing.xml");
    dir.write("levels/far.xml", level_xml(kByTitle, dyn_obj(0, "a", {3})));
    // dir.path gives an absolute path, checked by its leading slash.
    const std::string far = dir.path("levels/far");
    ASSERT_EQ(far.front(), '/');
    creator.reset(new LevelCreator(far));
    game.reset(new lg::Game);
    creator->game = game.get();
    game->take_creator(*creator, false);
    EXPECT_NO_THROW(game->level_marking().load(*game, far, true));
    EXPECT_EQ(marking().dyn_objs().size(), 1u);
    EXPECT_TRUE(game->level_marking().save_dat());
    // save_dat writes the .dat beside the XML, at the absolute name plus ".dat".
    EXPECT_TRUE(std::filesystem::exists(far + ".dat"));
    // A marking that never loaded a level has no name to save under, so save_dat returns false.
    EXPECT_FALSE(lg::LevelMarking().save_dat()) << "no level loaded, no file";
    // base_name keeps the part after the last slash or backslash, and a name with neither comes
    // back whole.
    EXPECT_EQ(lg::LevelMarking::base_name("levels\\a/b"), "b");
    EXPECT_EQ(lg::LevelMarking::base_name("level01"), "level01");
}

TEST_F(Levels, PlayParameters) {
    struct Case {
        std::string params;
        std::string error;
    };
    const Case cases[] = {
        {R"(<play_params play_mode="By_title"/>)", "Wrong play_mode: By_title"},
        {R"(<play_params/>)", "Wrong play_mode: "},
        {R"(<play_params play_mode="by_image" image_type="outline"/>)", "Wrong image_type: outline"},
        {R"(<play_params play_mode="search_pairs"/>)", "Wrong task_mode: "},
        {R"(<play_params play_mode="by_title" random_filling_percentage="lots"/>)", "Cannot convert value to float"},
        // A title no object carries: the generator's check refuses the level.
        {R"(<play_params play_mode="by_title"><necessary_objects num="1" obj0="t_none"/></play_params>)",
         "\xCE\xE1\xFA\xE5\xEA\xF2\xFB \xE7\xE0\xE4\xE0\xED\xE8\xFF - \xED\xE5 \xEA\xEE\xF0\xF0\xE5\xEA\xF2\xED\xFB"},
    };
    for (const Case& c : cases) {
        dir.write("levels/p.xml", level_xml(c.params, ""));
        EXPECT_EQ(load_error("p"), c.error) << c.params;
    }

    // search_pairs with task_mode "num" loads and takes the pairs title key.
    dir.write("levels/p.xml", level_xml(R"(<play_params play_mode="search_pairs" task_mode="num"/>)", ""));
    load("p");
    EXPECT_EQ(marking().play_params().tasks_list_title_key(), "menu/tasks_lists/pairs");
    // image_type "bogus" loads under by_title, while "outline" was refused under by_image, and
    // this mode has no title key and one window.
    dir.write("levels/p.xml", level_xml(R"(<play_params play_mode="by_title" image_type="bogus"/>)", ""));
    load("p");
    EXPECT_EQ(marking().play_params().tasks_list_title_key(), "");
    EXPECT_EQ(marking().play_params().window_count(), 1);
    // A non-numeric num leaves necessary_objects() false instead of failing, and a
    // necessary_action with only a title_key gives a title but is_set() stays false.
    dir.write("levels/p.xml", level_xml(R"(<play_params play_mode="none" random_filling_percentage="40">
                                            <necessary_objects num="x"/>
                                            <necessary_action title_key="act"/></play_params>)",
                                        ""));
    load("p");
    EXPECT_EQ(marking().play_params().play_mode(), lg::PlayMode::none);
    EXPECT_FALSE(marking().play_params().necessary_objects());
    EXPECT_EQ(marking().play_params().random_filling_percentage(), 40.0f);
    EXPECT_EQ(marking().play_params().necessary_action().title_key, "act");
    EXPECT_FALSE(marking().play_params().necessary_action().is_set());
}

}  // namespace
