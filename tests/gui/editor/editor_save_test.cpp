// The level editor's "/save" on a copy of the demo tree (the repository's
// data/ is never written): a save without edits rewrites the level's .dat
// file byte for byte; edited places and raised object levels come back from
// a fresh load and from the place tool; a failed save keeps the old file and
// says so; a level that fails to load from "/levels" is shown, not fatal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "larkui/widget_wrappers.h"
#include "logic/data/places_text.h"
#include "logic/dynamic_obj.h"
#include "logic/level_marking.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/editor/editor_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;

// A folder that looks like the repository to the game: data/ links to the
// demo tree's folders, except the levels and the object files, which are a
// copy of their own.
struct DemoTreeCopy {
    DemoTreeCopy() {
        const fs::path source = fs::path(VARNOK_SOURCE_DIR) / "data";
        const fs::path data = fs::path(tree.path()) / "data";
        fs::create_directories(data / "logic");
        for (const auto& e : fs::directory_iterator(source))
            if (e.path().filename() != "logic") fs::create_symlink(e.path(), data / e.path().filename());
        for (const auto& e : fs::directory_iterator(source / "logic"))
            if (e.path().filename() != "levels" && e.path().filename() != "objects")
                fs::create_symlink(e.path(), data / "logic" / e.path().filename());
        for (const char* copied : {"levels", "objects"})
            fs::copy(source / "logic" / copied, data / "logic" / copied, fs::copy_options::recursive);
    }
    varnok_test::TempDir tree;
};

std::string bytes_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorSaveTest : protected DemoTreeCopy, public editor_test::EditorFixture {
protected:
    EditorSaveTest() : EditorFixture(tree.path()) {}

    void SetUp() override {
        EditorFixture::SetUp();
        previous_boxes_ = platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            return platform::MessageBoxAnswer::ok;
        });
    }
    void TearDown() override {
        EditorFixture::TearDown();
        platform::set_message_box_handler(previous_boxes_);
    }

    std::string dat() { return tree.path("data/logic/levels/demo_by_title.dat"); }

    std::vector<std::string> boxes;

private:
    platform::MessageBoxHandler previous_boxes_;
};

TEST_F(EditorSaveTest, SavingWithoutAnEditRewritesTheFileByteForByte) {
    const std::string before = bytes_of(dat());
    ASSERT_FALSE(before.empty());
    enter();
    ASSERT_TRUE(fs::exists("data/logic/levels/demo_by_title.dat")) << "the copy is the current tree";
    fs::remove(dat());
    ASSERT_TRUE(ed().save());
    EXPECT_EQ(bytes_of(dat()), before);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(EditorSaveTest, EditedPlacesAndRaisedObjectLevelsComeBackFromTheFile) {
    enter();
    const std::vector<int32_t> levels_before = game().level_marking().collect_levels();
    // A drag of the first place, with the mouse as the user drags it.
    const Point2f s = screen_of(nth_place(0));
    const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
    move(x, y);
    screens().process_message(platform::msg::left_button_down, 0, platform::make_point_param(x, y));
    ASSERT_EQ(ed().selected(), ed().places().begin());
    ASSERT_TRUE(ed().has_grabbed_handle());
    move(x + 15, y + 7);
    overlay_frame();
    screens().process_message(platform::msg::left_button_up, 0, platform::make_point_param(x + 15, y + 7));
    // A key added to the second place.
    ed().select_place(std::next(ed().places().begin()));
    ed().edit_box("/key-curr")->set_text("brass");
    ed().add_key();
    // The third place shows an object and is raised over the chest.
    lg::Place& raised = nth_place(2);
    const auto& chest = *std::find_if(game().level_marking().dyn_objs().begin(),
                                      game().level_marking().dyn_objs().end(),
                                      [](const lg::DynObjRecord& r) { return r.id == "chest"; });
    raised.fixed_obj_name = picture_object();
    ASSERT_FALSE(raised.fixed_obj_name.empty());
    shown(raised).position = chest.states.at(0).presentation.position;
    shown(raised).level = 0;
    ed().select_place(std::next(ed().places().begin(), 2));
    ed().raise_place();
    const std::vector<int32_t> levels_after = game().level_marking().collect_levels();
    EXPECT_NE(levels_after, levels_before) << "the objects above the new level moved up";
    EXPECT_GT(shown(raised).level, chest.states.at(0).presentation.level);
    // The fourth place is deleted.
    ed().select_place(std::next(ed().places().begin(), 3));
    key(46);
    const std::list<lg::Place> expected = ed().places();
    ASSERT_EQ(expected.size(), game().level_marking().places().size() - 1);
    EXPECT_NE(game().level_marking().places().front().presentations[0].position,
              expected.front().presentations[0].position)
        << "the level takes the places only through the save";

    ASSERT_TRUE(ed().save());
    lg::LevelMarking fresh;
    fresh.load(game(), "data/logic/levels/demo_by_title", false);
    EXPECT_EQ(tovre::varnok::core::format_places(fresh.places()), tovre::varnok::core::format_places(expected));
    EXPECT_EQ(fresh.collect_levels(), levels_after);
    ASSERT_EQ(fresh.places().size(), expected.size());
    EXPECT_EQ(fresh.places().front().presentations[0].position, expected.front().presentations[0].position);

    const std::string out = tree.path("dump.txt");
    const std::string command = "'" + std::string(VARNOK_BINARY_DIR) + "/tools/place_tool' '" + tree.path() +
                                "' data/logic/levels/demo_by_title --dump > '" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(bytes_of(out), tovre::varnok::core::format_places(expected));
}

TEST_F(EditorSaveTest, AFailedSaveKeepsTheOldFileAndSaysSo) {
    enter();
    const std::string before = bytes_of(dat());
    shown(nth_place(0)).position.x += 50.0f;
    // A level whose file name is so long that the temporary file beside it
    // would exceed the longest file name: the write fails for every user,
    // root included (a read-only folder does not stop root; next test).
    const std::string base(236, 'a');
    const std::string level = "data/logic/levels/" + base;
    fs::copy_file(tree.path("data/logic/levels/demo_by_title.xml"), tree.path(level + ".xml"));
    fs::copy_file(dat(), tree.path(level + ".dat"));
    game().level_marking().load(game(), level, false);
    varnok_test::LogCapture log;
    EXPECT_FALSE(ed().save());
    EXPECT_EQ(bytes_of(tree.path(level + ".dat")), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("could not be written"), std::string::npos) << boxes[0];
    EXPECT_NE(log.text().find(base + ".dat"), std::string::npos) << log.text();
    for (const auto& e : fs::directory_iterator(tree.path("data/logic/levels")))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << "no temporary file left";
}

TEST_F(EditorSaveTest, AReadOnlyFolderKeepsTheOldFile) {
    enter();
    const std::string before = bytes_of(dat());
    const fs::path folder = tree.path("data/logic/levels");
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        std::ofstream probe(folder / "probe");
        if (probe) {
            fs::permissions(folder, fs::perms::owner_all);
            fs::remove(folder / "probe");
            GTEST_SKIP() << "this user writes into read-only folders";
        }
    }
    shown(nth_place(0)).position.x += 50.0f;
    EXPECT_FALSE(ed().save());
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(bytes_of(dat()), before);
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(EditorSaveTest, ALevelThatFailsToLoadFromTheListIsShownAndTheEditorGoesOn) {
    std::ofstream(tree.path("data/logic/levels/dialogs/broken.xml")) << "<level><windows>";
    enter();
    int line = -1;
    for (std::size_t i = 0; i < ed().level_infos().size(); ++i)
        if (ed().list_box("/levels")->line(int(i)) == "broken") line = int(i);
    ASSERT_GE(line, 0);
    const std::string name = desktop().level_info().name;
    varnok_test::LogCapture log;
    ed().choose_level(line);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("broken"), std::string::npos) << boxes[0];
    EXPECT_NE(log.text().find("broken"), std::string::npos) << log.text();
    EXPECT_EQ(desktop().level_info().name, name) << "back on the level edited before";
    EXPECT_EQ(ed().places().size(), game().level_marking().places().size());
    EXPECT_EQ(ed().renderer_count(), ed().places().size());
    step(2);
    EXPECT_EQ(game().editor_mode(), 1);
}

TEST_F(EditorSaveTest, ObjectDataThatFailsToReadAgainIsShownAndTheEditorGoesOn) {
    enter();
    const std::string object = picture_object();
    ASSERT_FALSE(object.empty());
    const std::string file = tree.path("data/logic/objects/static.xml");
    const std::string good = bytes_of(file);
    // An object file gone: the reader raises "Cannot open...".
    fs::remove(file);
    varnok_test::LogCapture log;
    ed().reread_objs();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("could not be read"), std::string::npos) << boxes[0];
    EXPECT_NE(log.text().find("could not be read"), std::string::npos) << log.text();
    step(2);
    EXPECT_EQ(game().editor_mode(), 1);

    std::ofstream(file, std::ios::trunc | std::ios::binary) << good;
    ed().reread_objs();
    EXPECT_EQ(boxes.size(), 1u) << "read again without fault";
    EXPECT_TRUE(ed().object_image_info(object));
    step(2);
}

}  // namespace
