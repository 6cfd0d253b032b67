// The level fixture tree for whole-level tests: copied into a temporary
// folder (the current folder while it lives) with its catalogue read, and a
// level started in it with a recording of its actions.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "logic/data/headless_creator.h"
#include "logic/data/places_text.h"
#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "tests/common/temp_dir.h"
#include "tovre/io/stream.h"
#include "tovre/random.h"

namespace level_test {

namespace fs = std::filesystem;
namespace core = tovre::varnok::core;
namespace lg = tovre::varnok::logic;

inline const std::string kTree = std::string(VARNOK_FIXTURES_DIR) + "/logic/levels";

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture tree in a temporary folder (the current folder while the
// object lives), with every level's .dat written from its .places file.
class LevelTree {
public:
    LevelTree() {
        for (const auto& e : fs::recursive_directory_iterator(kTree))
            if (e.is_regular_file()) dir.write(fs::relative(e.path(), kTree).generic_string(), read_file(e.path()));
        here = std::make_unique<varnok_test::ScopedCurrentFolder>(dir.path());
        reader.read_all(false);
    }
    void write_places(const std::string& level) {
        std::list<lg::Place> places;
        std::ifstream in(level + ".places");
        std::string error;
        ASSERT_TRUE(core::parse_places(in, places, error)) << error;
        core::HeadlessGameCreator creator(reader, level);
        lg::Game game;
        creator.game = &game;
        game.take_creator(creator, false);
        game.level_marking().load(game, level, false);
        game.level_marking().set_places(places);
        ASSERT_TRUE(game.level_marking().save_dat());
    }

    varnok_test::TempDir dir;
    std::unique_ptr<varnok_test::ScopedCurrentFolder> here;
    core::ObjsDataReader reader;
};

// A started level with a recording of its actions; the task list is marked
// for refill after every take, as the play view's task panel does.
struct Played {
    Played(LevelTree& tree, const std::string& level, uint32_t seed,
           std::vector<std::pair<std::string, int32_t>> items = {})
        : creator(tree.reader, level) {
        creator.game = &game;
        creator.start.items = std::move(items);
        creator.on_action = [this](const lg::GameActionPtr& a) {
            actions.push_back(a->type);
            if (a->type == lg::GameActionType::taken) dirty = true;
            if (a->type == lg::GameActionType::unlock)
                static_cast<lg::GameActionDynObjUnlock&>(*a->data).on_done();
        };
        tovre::srand(seed);
        game.reset_state();
        game.start(creator);
    }
    void step() {
        if (dirty && game.tasks_list()) game.tasks_list()->mark_dirty();
        dirty = false;
        game.update(0.032f);
    }
    // Clicks a point that picks the object.
    void click_on(const lg::MaterialObjPtr& obj) {
        tovre::math::RectF r{};
        ASSERT_TRUE(obj->shape());
        obj->shape()->bounds(r);
        for (float y = r.top + 0.5f; y < r.bottom; y += 2.0f)
            for (float x = r.left + 0.5f; x < r.right; x += 2.0f)
                if (game.object_at({x, y}) == obj) {
                    creator.cursor = {x, y};
                    game.process_click();
                    return;
                }
        FAIL() << "no visible point of " << obj->name();
    }
    lg::MaterialObjPtr task_object() {
        for (const auto& o : game.objects()) {
            auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            if (m && !game.is_pending_removal(m.get()) && game.tasks_list()->accepts(*m)) return m;
        }
        return {};
    }
    lg::MaterialObjPtr named(const std::string& name) {
        for (const auto& o : game.objects())
            if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o); m && m->name() == name) return m;
        return {};
    }
    int count(int32_t code) const { return static_cast<int>(std::count(actions.begin(), actions.end(), code)); }

    core::HeadlessGameCreator creator;
    lg::Game game;
    std::vector<int32_t> actions;
    bool dirty = false;
};

}  // namespace level_test
