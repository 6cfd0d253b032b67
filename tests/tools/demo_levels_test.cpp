// The demo levels start headless with the demo catalogue: each loads, builds
// its windows, planes and dynamic objects and generates its tasks from its
// places; a fixed seed gives a fixed level; the title, image and key levels
// can be played to a win by clicking what the task list asks for.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "framework/imagefile/image_files.h"
#include "logic/data/objs_data_reader.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/game_creator.h"
#include "logic/level_marking.h"
#include "logic/mission.h"
#include "logic/obj.h"
#include "logic/services.h"
#include "logic/tasks_list.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tests/common/temp_dir.h"
#include "tovre/random.h"

namespace lg = tovre::varnok::logic;
using tovre::math::Point2f;
using tovre::varnok::core::ObjsDataReader;

namespace {

// An object picture as the play view would hit-test it: the picture's frame
// placed with its junction point on the object's screen position; a point
// hits where the picture's alpha is above 10.
struct Picture {
    ImageLib::ImagePtr image;
    int32_t rows = 1;
    Point2f junction{0, 0};
    Point2f opaque{0, 0};  // an opaque pixel near the middle of the frame
};

Point2f screen_point(const lg::Game& game, const lg::ObjPresentation& p) {
    Point2f pos = p.position;
    if (const lg::Plane* plane = game.plane(p.plane_index)) pos = plane->to_screen(pos);
    if (game.has_window(p.window_index)) pos = game.window(p.window_index).to_screen(pos);
    return pos;
}

class PictureShape : public lg::Shape {
public:
    PictureShape(const lg::Game& game, const lg::MaterialObj& obj, const Picture& pic)
        : game_(game), obj_(obj), pic_(pic) {}
    Point2f top_left() const {
        const Point2f p = screen_point(game_, obj_.presentation());
        return Point2f(p.x - pic_.junction.x, p.y - pic_.junction.y);
    }
    tovre::math::RectF bounds(tovre::math::RectF& out) const override {
        const Point2f t = top_left();
        out = {t.x, t.y, t.x + static_cast<float>(pic_.image->width),
               t.y + static_cast<float>(pic_.image->height / pic_.rows)};
        return out;
    }
    tovre::math::RectF trimmed_box() const override {
        tovre::math::RectF r;
        return bounds(r);
    }
    bool contains(const Point2f& s) const override {
        const Point2f t = top_left();
        const int x = static_cast<int>(std::floor(s.x - t.x)), y = static_cast<int>(std::floor(s.y - t.y));
        if (x < 0 || y < 0 || x >= pic_.image->width || y >= pic_.image->height / pic_.rows) return false;
        return (pic_.image->at(x, y) >> 24) > 10;
    }
    bool is_valid() const override { return true; }
    Point2f image_to_screen(const Point2f& p) const override { return top_left() + p; }
    void reset() override {}

private:
    const lg::Game& game_;
    const lg::MaterialObj& obj_;
    const Picture& pic_;
};

// The play view's part, headless: object data read through the reader from
// the level file, picture shapes, actions recorded, unlock effects finished
// after the click that started them.
class DemoCreator : public lg::GameCreator {
public:
    DemoCreator(ObjsDataReader& reader, std::string level) : reader_(reader), level_(std::move(level)) {}

    boost::shared_ptr<lg::Mission> create_mission() override { return boost::make_shared<lg::Mission>(); }
    lg::ObjectAddedHook object_added_hook() override {
        return [](const boost::weak_ptr<lg::MaterialObj>&) {};
    }
    lg::ObjectRefreshHook object_refresh_hook() override {
        return [](lg::MaterialObj*) {};
    }
    lg::ObjectRemovedHook object_removed_hook() override {
        return [](const boost::weak_ptr<lg::Obj>&) {};
    }
    lg::ActionsHook actions_hook() override {
        return [this](const lg::GameActionPtr& a) {
            actions.push_back(a->type);
            // The in-game interface refills the shown tasks after a take.
            if (a->type == lg::GameActionType::taken) tasks_dirty = true;
            if (a->type == lg::GameActionType::unlock)
                if (auto* u = dynamic_cast<lg::GameActionDynObjUnlock*>(a->data.get())) effects.push_back(u->on_done);
        };
    }
    lg::CursorPositionHook cursor_position_hook() override {
        return [this] { return cursor; };
    }
    lg::ObjShapeHook obj_shape_hook() override {
        return [this](lg::MaterialObj* o) -> boost::shared_ptr<lg::Shape> {
            const Picture* pic = o && game ? picture(o->presentation_name()) : nullptr;
            if (!pic) return {};
            return boost::make_shared<PictureShape>(*game, *o, *pic);
        };
    }
    lg::ReadPresentationHook read_presentation_hook() override {
        return [this](const lg::DynObjRecord& r, const std::string& file, const std::string& path) {
            return reader_.read_presentation_for(r.name, doc(file), path);
        };
    }
    lg::ReadObjHook read_dynamic_obj_hook() override {
        return [this](const std::string& file, const std::string& path) {
            return reader_.read_dynamic_obj(doc(file), path);
        };
    }
    lg::ReadObjHook read_static_obj_hook() override {
        return [this](const std::string& file, const std::string& path) {
            return reader_.read_static_obj(doc(file), path);
        };
    }
    boost::shared_ptr<lg::ObjsDataManager> objs_data_manager() override {
        return boost::make_shared<lg::ObjsDataManager>(reader_.manager());
    }
    lg::GameStartState start_state() override { return lg::GameStartState{0, 3, {}}; }
    std::string level_name() override { return level_; }

    // The opaque pixel (alpha 200 or more) of the picture's first frame
    // nearest (x, y), among its columns left of `columns`.
    static Point2f opaque_near(const Picture& pic, int x0, int y0, int columns) {
        float best = 1e9f;
        Point2f found(0.0f, 0.0f);
        const int h = pic.image->height / pic.rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < std::min(columns, pic.image->width); ++x) {
                const float d = std::hypot(static_cast<float>(x - x0), static_cast<float>(y - y0));
                if ((pic.image->at(x, y) >> 24) >= 200 && d < best) {
                    best = d;
                    found = Point2f(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
                }
            }
        return found;
    }

    const Picture* picture(const std::string& name) {
        auto it = pictures_.find(name);
        if (it != pictures_.end()) return &it->second;
        const auto data = reader_.manager().find_presentation(name);
        Picture pic;
        pic.image = ImageLib::ReadPngFile("data/gui/objects/" + name + ".png");
        if (!data || !pic.image) return nullptr;
        pic.rows = std::max(1, data->num_rows);
        pic.junction = data->junction_point;
        pic.opaque = opaque_near(pic, pic.image->width / 2, pic.image->height / pic.rows / 2, pic.image->width);
        return &pictures_.emplace(name, std::move(pic)).first->second;
    }

    // Clicks the middle of the object's picture, then finishes the unlock
    // effects the click started and refills the shown tasks after a take, as
    // the play view does before the next step.
    void click(lg::MaterialObj& obj) {
        const Picture* pic = picture(obj.presentation_name());
        ASSERT_TRUE(pic) << obj.presentation_name();
        const Point2f p = screen_point(*game, obj.presentation());
        const Point2f top_left(p.x - pic->junction.x, p.y - pic->junction.y);
        cursor = Point2f(top_left.x + pic->opaque.x, top_left.y + pic->opaque.y);
        // A picture that its window's right edge cuts (the first level's
        // door): the opaque pixel nearest the middle of the part in view.
        if (game->has_window(obj.presentation().window_index)) {
            const lg::LevelWindow& w = game->window(obj.presentation().window_index);
            const int shown = int(w.x + w.w - top_left.x);
            if (shown > 0 && shown < pic->image->width)
                cursor = top_left + opaque_near(*pic, shown / 2, pic->image->height / pic->rows / 2, shown);
        }
        game->process_click();
        auto done = std::move(effects);
        effects.clear();
        for (auto& f : done) f();
        if (tasks_dirty && game->tasks_list()) game->tasks_list()->mark_dirty();
        tasks_dirty = false;
    }

    lg::Game* game = nullptr;
    Point2f cursor{-1000, -1000};
    std::vector<int32_t> actions;
    std::vector<boost::function<void()>> effects;
    bool tasks_dirty = false;

private:
    const tovre::larkui::XmlAttributeDocument& doc(const std::string& file) {
        auto it = docs_.find(file);
        if (it == docs_.end()) {
            it = docs_.emplace(file, tovre::larkui::XmlAttributeDocument()).first;
            it->second.load(file);
        }
        return it->second;
    }

    ObjsDataReader& reader_;
    std::string level_;
    std::map<std::string, tovre::larkui::XmlAttributeDocument> docs_;
    std::map<std::string, Picture> pictures_;
};

struct LevelCase {
    const char* name;
    int windows;
    int planes;
};

void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.name; }

const LevelCase kLevels[] = {
    {"demo_by_title", 1, 2},      {"demo_by_image_contour", 1, 2}, {"demo_by_image_icon", 1, 2},
    {"demo_by_image_part", 1, 2}, {"demo_by_keys", 1, 2},          {"demo_pairs", 1, 2},
    {"demo_differences", 2, 1},
};
// The levels won by clicking what the task list accepts (pairs and
// differences are clicked in their own way: see the level runner test).
const LevelCase kTaskLevels[] = {
    {"demo_by_title", 1, 2},      {"demo_by_image_contour", 1, 2}, {"demo_by_image_icon", 1, 2},
    {"demo_by_image_part", 1, 2}, {"demo_by_keys", 1, 2},
};

// The level paths are relative (level names from data may not be absolute),
// so the tests run from the repository root with the default folders.
class DemoLevel : public ::testing::TestWithParam<LevelCase> {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(VARNOK_SOURCE_DIR);
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        reader.read_all(false);
    }
    void TearDown() override { std::filesystem::current_path(previous_); }

    std::string level() const { return std::string("data/logic/levels/") + GetParam().name; }

    void start(lg::Game& game, DemoCreator& creator, uint32_t seed) {
        creator.game = &game;
        tovre::srand(seed);
        game.start(creator);
    }

    // Object name and screen position of every placed object, in order.
    static std::vector<std::pair<std::string, std::pair<float, float>>> layout(const lg::Game& game) {
        std::vector<std::pair<std::string, std::pair<float, float>>> out;
        for (const auto& o : game.objects())
            if (auto* m = dynamic_cast<lg::MaterialObj*>(o.get())) {
                const Point2f p = screen_point(game, m->presentation());
                out.push_back({m->name(), {p.x, p.y}});
            }
        return out;
    }

    ObjsDataReader reader;

private:
    std::filesystem::path previous_;
};

class DemoTaskLevel : public DemoLevel {};

lg::DynamicObj* dyn(const lg::Game& game, const char* id) { return game.find_dyn_obj(id).lock().get(); }

}  // namespace

TEST_P(DemoLevel, LoadsAndGeneratesItsTasks) {
    const LevelCase& c = GetParam();
    lg::Game game;
    DemoCreator creator(reader, level());
    ASSERT_NO_THROW(start(game, creator, 7));

    EXPECT_EQ(static_cast<int>(game.windows().size()), c.windows);
    EXPECT_EQ(static_cast<int>(game.planes().size()), c.planes);
    const lg::DynamicObj* chest = dyn(game, "chest");
    ASSERT_TRUE(chest);
    EXPECT_TRUE(chest->locked());
    EXPECT_EQ(chest->key_name(), "key");
    const lg::DynamicObj* door = dyn(game, "door");
    ASSERT_TRUE(door);
    EXPECT_FALSE(door->active());  // the necessary action waits for the tasks

    // Places come from the level's .dat file only.
    ASSERT_TRUE(std::filesystem::exists(level() + ".dat"));
    EXPECT_GE(game.level_marking().places().size(), 10u);
    ASSERT_TRUE(game.tasks_list());
    EXPECT_GT(game.tasks_list()->task_count(), 0);
    EXPECT_EQ(game.tasks_list()->necessary_action().dyn_obj_id, "door");
    int keys = 0;
    for (const auto& [name, pos] : layout(game)) keys += name == "key";
    EXPECT_EQ(keys, c.windows);  // the chest's key stands in every window

    // The same seed gives the same level.
    lg::Game again;
    DemoCreator creator2(reader, level());
    start(again, creator2, 7);
    EXPECT_EQ(layout(again), layout(game));
    EXPECT_EQ(again.tasks_list()->task_count(), game.tasks_list()->task_count());
}

TEST_P(DemoTaskLevel, TheChestHoldsTheMatchesShownOnlyOnceItIsOpen) {
    lg::Game game;
    DemoCreator creator(reader, level());
    start(game, creator, 11);
    game.update(0.1f);
    const auto find = [&game](const std::string& name) -> lg::MaterialObj* {
        for (const auto& o : game.objects())
            if (auto* m = dynamic_cast<lg::MaterialObj*>(o.get()); m && m->name() == name) return m;
        return nullptr;
    };
    lg::MaterialObj* matches = find("matches");
    ASSERT_TRUE(matches);
    lg::DynamicObj* chest = dyn(game, "chest");
    ASSERT_EQ(matches->bound_dyn_obj().lock().get(), chest);
    EXPECT_FALSE(matches->presentation().visible) << "hidden in the closed chest";
    creator.click(*matches);
    game.update(0.1f);
    EXPECT_FALSE(game.inventory().has_item("matches")) << "a click there meets the chest";

    creator.click(*find("key"));
    game.update(0.1f);
    creator.click(*chest);
    for (int i = 0; i < 10; ++i) game.update(0.1f);
    ASSERT_EQ(chest->current_state(), 1);
    EXPECT_TRUE(matches->presentation().visible) << "in view in the open chest";
    creator.click(*matches);
    game.update(0.1f);
    EXPECT_TRUE(game.inventory().has_item("matches"));
}

TEST_P(DemoTaskLevel, IsWonByTheTasksTheKeyAndTheDoor) {
    lg::Game game;
    DemoCreator creator(reader, level());
    start(game, creator, 11);
    game.update(0.1f);

    // Every object the task list asks for, as long as it asks.
    for (int guard = 0; guard < 100; ++guard) {
        lg::MaterialObj* wanted = nullptr;
        for (const auto& o : game.objects()) {
            auto* m = dynamic_cast<lg::MaterialObj*>(o.get());
            if (m && !dynamic_cast<lg::DynamicObj*>(m) && !game.is_pending_removal(m) &&
                game.tasks_list()->accepts(*m)) {
                wanted = m;
                break;
            }
        }
        if (!wanted) break;
        creator.click(*wanted);
        game.update(0.1f);
    }
    EXPECT_TRUE(game.tasks_list()->shown_tasks().empty());
    EXPECT_EQ(game.tasks_list()->remaining_count(), 0) << game.tasks_list()->task_count();
    EXPECT_EQ(game.mission()->state(), lg::Mission::running);

    // The key opens the chest.
    lg::MaterialObj* key = nullptr;
    for (const auto& o : game.objects())
        if (auto* m = dynamic_cast<lg::MaterialObj*>(o.get()); m && m->name() == "key") key = m;
    ASSERT_TRUE(key);
    creator.click(*key);
    game.update(0.1f);
    EXPECT_TRUE(game.inventory().has_item("key"));
    lg::DynamicObj* chest = dyn(game, "chest");
    creator.click(*chest);
    game.update(0.1f);
    EXPECT_FALSE(chest->locked());
    EXPECT_FALSE(game.inventory().has_item("key"));

    // Then the door, the level's necessary action, wins it.
    lg::DynamicObj* door = dyn(game, "door");
    EXPECT_TRUE(door->active());
    creator.click(*door);
    game.update(0.1f);
    EXPECT_EQ(game.mission()->state(), lg::Mission::won);
}

std::string level_case_name(const ::testing::TestParamInfo<LevelCase>& i) { return i.param.name; }

INSTANTIATE_TEST_SUITE_P(Demo, DemoLevel, ::testing::ValuesIn(kLevels), level_case_name);
INSTANTIATE_TEST_SUITE_P(Demo, DemoTaskLevel, ::testing::ValuesIn(kTaskLevels), level_case_name);

namespace {

// Runs the level runner on a demo level with a script; empty when the runner
// is not built.
std::string run_level(const std::string& level, const std::string& script, uint32_t seed) {
    const std::string runner = std::string(VARNOK_BINARY_DIR) + "/tools/level_runner";
    if (!std::filesystem::exists(runner)) return "the runner is missing: " + runner;
    varnok_test::TempDir dir;
    dir.write("script.txt", script);
    const std::string out = dir.path("out.txt");
    const std::string command = "'" + runner + "' '" + VARNOK_SOURCE_DIR + "' data/logic/levels/" + level +
                                " --quiet --seed " + std::to_string(seed) + " --script '" + dir.path("script.txt") +
                                "' > '" + out + "' 2>&1";
    if (std::system(command.c_str()) != 0) return "runner failed:\n" + dir.read("out.txt");
    return dir.read("out.txt");
}

std::string last_state(const std::string& output) {
    const auto at = output.rfind("mission ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

}  // namespace

// The README's way to play: the runner clicks what the tasks want, takes the
// key, opens the chest and the door, and the level is won, in every mode.
TEST_P(DemoLevel, IsWonWithTheLevelRunner) {
    std::string script;
    for (int i = 0; i < 12; ++i) script += "click_task\n";
    script += "click_obj key\nclick_obj #chest\nwait 0.5\nclick_obj #door\n";
    for (uint32_t seed : {1u, 5u}) {
        const std::string out = run_level(GetParam().name, script, seed);
        EXPECT_EQ(last_state(out).rfind("mission won", 0), 0u) << out;
    }
}

namespace {

// Runs the level runner over the data tree below `root` (the log goes below
// `data_home`); its output.
std::string run_level_in(const std::string& root, const std::string& data_home, const std::string& level,
                         const std::string& script_file, uint32_t seed) {
    const std::string runner = std::string(VARNOK_BINARY_DIR) + "/tools/level_runner";
    if (!std::filesystem::exists(runner)) return "the runner is missing: " + runner;
    const std::string out = data_home + "/out.txt";
    const std::string command = "XDG_DATA_HOME='" + data_home + "' '" + runner + "' '" + root +
                                "' data/logic/levels/" + level + " --seed " + std::to_string(seed) + " --script '" +
                                script_file + "' > '" + out + "' 2>&1";
    std::filesystem::create_directories(data_home);
    const int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return status == 0 ? text : "runner failed:\n" + text;
}

// A copy of the demo's levels and object pictures below dir/tree in which
// the object picture `file` is removed or, damaged, replaced by a file that
// is no picture (a PNG cut short); false when it could not be removed.
bool tree_without_picture(const varnok_test::TempDir& dir, const std::string& file, bool damaged) {
    namespace fs = std::filesystem;
    const fs::path source = VARNOK_SOURCE_DIR;
    fs::create_directories(dir.path("tree/data/gui"));
    fs::copy(source / "data/logic", dir.path("tree/data/logic"), fs::copy_options::recursive);
    fs::copy(source / "data/gui/objects", dir.path("tree/data/gui/objects"), fs::copy_options::recursive);
    if (!damaged) return fs::remove(dir.path("tree/data/gui/objects/" + file));
    dir.write("tree/data/gui/objects/" + file, "\x89PNG\r\n\x1a\n cut short by a full disk");
    return true;
}

}  // namespace

// A data tree whose hat picture was removed, or replaced by a file that is
// no picture: the level that asks for the hat by title leaves the hat out
// (no task, not placed), asks for six other objects and is won as usual; the
// runner's log (at its default settings) names the file as an error. The
// full tree, same seed, has the hat task: the file alone makes the
// difference.
TEST(DemoLevelRunner, ALevelWithAnObjectPictureMissingOrDamagedIsStillWonAndTheLogNamesTheFile) {
    struct Case {
        const char* name;
        bool damaged;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", false,
         "error: The picture data/gui/objects/hat (.tga, .jpg, .gif, .png, .j2k or .jp2) is missing: the object "
         "\"hat\" is left out of the levels"},
        {"damaged", true,
         "error: The picture data/gui/objects/hat.png cannot be read: the object \"hat\" is left out of the levels"},
    };
    std::string script;
    for (int i = 0; i < 12; ++i) script += "click_task\n";
    script += "click_obj key\nclick_obj #chest\nwait 0.5\nclick_obj #door\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::TempDir dir;
        ASSERT_TRUE(tree_without_picture(dir, "hat.png", c.damaged));
        dir.write("script.txt", script);

        for (uint32_t seed : {1u, 5u}) {
            SCOPED_TRACE(seed);
            const std::string home = dir.path("home" + std::to_string(seed));
            const std::string full = run_level_in(VARNOK_SOURCE_DIR, home + "-full", "demo_by_title",
                                                  dir.path("script.txt"), seed);
            EXPECT_NE(full.find("] title objects/hat\n"), std::string::npos) << full;

            const std::string out =
                run_level_in(dir.path("tree"), home, "demo_by_title", dir.path("script.txt"), seed);
            EXPECT_NE(out.find("tasks: 6 task(s)"), std::string::npos) << out;
            EXPECT_EQ(out.find("objects/hat"), std::string::npos) << "no hat task:\n" << out;
            EXPECT_EQ(out.find(" hat window "), std::string::npos) << "no hat placed:\n" << out;
            EXPECT_EQ(last_state(out).rfind("mission won", 0), 0u) << out;

            std::ifstream in(home + "/level_runner/level_runner.log", std::ios::binary);
            const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

// A data tree whose closed door's picture was removed, or replaced by a
// file that is no picture: the door is named by the level's places, so the
// level could never be won in the game (a door drawn as nothing takes no
// click). The runner refuses it as the game does, naming the file, instead
// of clicking the logic's shape to a win.
TEST(DemoLevelRunner, ALevelWhosePlacedObjectCannotBeDrawnIsRefused) {
    struct Case {
        const char* name;
        bool damaged;
        const char* said;
    };
    const Case cases[] = {
        {"missing", false,
         "level_runner: the level cannot be played: The picture data/gui/objects/door_closed (.tga, .jpg, .gif, "
         ".png, .j2k or .jp2) is missing.\n"},
        {"damaged", true,
         "level_runner: the level cannot be played: The picture data/gui/objects/door_closed.png cannot be read.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        varnok_test::TempDir dir;
        ASSERT_TRUE(tree_without_picture(dir, "door_closed.png", c.damaged));
        dir.write("script.txt", "click_obj #door\n");
        const std::string out =
            run_level_in(dir.path("tree"), dir.path("home"), "demo_by_title", dir.path("script.txt"), 5);
        EXPECT_EQ(out.rfind("runner failed:\n", 0), 0u) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(out.find("mission"), std::string::npos) << "nothing played:\n" << out;
    }
}

TEST(DemoLevelRunner, ThreeQuickMissesCostALife) {
    const std::string out = run_level("demo_by_title", "miss\nmiss\nmiss\n", 1);
    EXPECT_NE(out.find("action 6 life_lost"), std::string::npos) << out;
    EXPECT_EQ(last_state(out).rfind("mission running  lives 2", 0), 0u) << out;
}
