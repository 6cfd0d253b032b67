// The game body of an autosave: a running level saved and resumed.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "level_tree.h"
#include "logic/data/level_report.h"
#include "tovre/exception.h"
#include "tovre/shared_ref.h"

using namespace level_test;

namespace {

std::string save_body(lg::Game& game) {
    std::stringbuf buf;
    tovre::io::OStream out(&buf);
    out.write_header();
    game.save(out);
    EXPECT_TRUE(out.good());
    return buf.str();
}

// A game resumed from the body: reset, then started with the saved stream.
struct Resumed {
    Resumed(LevelTree& tree, const std::string& level, const std::string& bytes)
        : creator(tree.reader, level), buf(bytes), in(&buf) {
        creator.game = &game;
        creator.on_action = [this](const lg::GameActionPtr& a) { actions.push_back(a->type); };
        in.read_header();
        game.reset_state();
        game.start(creator, &in);
    }
    core::HeadlessGameCreator creator;
    lg::Game game;
    std::vector<int32_t> actions;
    std::stringbuf buf;
    tovre::io::IStream in;
};

TEST(SaveGame, RunningLevelRoundTrips) {
    LevelTree tree;
    const std::string level = "data/levels/search_pairs";
    tree.write_places(level);
    Played p(tree, level, 7);
    p.step();
    // Select one half of a pair, make one bad click, use the tip.
    p.click_on(p.named("apple"));
    p.creator.cursor = {790, 590};
    p.game.process_click();
    ASSERT_FALSE(p.game.use_tip().empty());  // a pair: both halves
    p.game.add_tip_charge(0.25f);
    p.step();
    p.game.pause();
    p.game.pause();
    const auto selected = p.game.pairs_processor().selected().lock();
    ASSERT_TRUE(selected);
    const std::string bytes = save_body(p.game);

    Resumed r(tree, level, bytes);
    lg::Game& g = r.game;
    EXPECT_TRUE(g.running());
    EXPECT_EQ(g.pause_count(), 0);
    EXPECT_FLOAT_EQ(g.elapsed_time(), p.game.elapsed_time());
    EXPECT_FLOAT_EQ(g.bad_clicks().error(), p.game.bad_clicks().error());
    EXPECT_EQ(g.tip_charge(), 0.25f);
    EXPECT_EQ(g.lives(), p.game.lives());
    EXPECT_EQ(g.mission()->state(), lg::Mission::running);
    EXPECT_EQ(g.mission()->game(), &g);
    EXPECT_EQ(core::describe_objects(g), core::describe_objects(p.game));
    EXPECT_EQ(core::describe_tasks(g.tasks_list().get()), core::describe_tasks(p.game.tasks_list().get()));
    EXPECT_EQ(g.windows(), p.game.windows());
    ASSERT_EQ(g.planes().size(), p.game.planes().size());
    // The selected object and the list entry are one object.
    const auto back = g.pairs_processor().selected().lock();
    ASSERT_TRUE(back);
    EXPECT_EQ(g.find_object(back.get()), back);
    EXPECT_EQ(back->name(), selected->name());
    EXPECT_EQ(back->game(), &g);
    for (const auto& o : g.objects()) EXPECT_EQ(o->game(), &g);
    EXPECT_EQ(r.actions, (std::vector<int32_t>{lg::GameActionType::level_ready}));
    // The index is rebuilt: the selected object is pickable at once.
    tovre::math::RectF rect{};
    back->shape()->bounds(rect);
    EXPECT_FALSE(g.objects_near({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2}).empty());
}

TEST(SaveGame, ATakenObjectIsNotSaved) {
    LevelTree tree;
    const std::string level = "data/levels/by_title";
    tree.write_places(level);
    Played p(tree, level, 3);
    p.step();
    const auto obj = p.task_object();
    ASSERT_TRUE(obj);
    const std::size_t before = p.game.objects().size();
    p.click_on(obj);
    ASSERT_TRUE(p.game.is_pending_removal(obj.get()));
    const std::string bytes = save_body(p.game);  // the removal pass runs first
    EXPECT_EQ(p.game.objects().size(), before - 1);
    Resumed r(tree, level, bytes);
    EXPECT_EQ(r.game.objects().size(), before - 1);
    EXPECT_EQ(r.game.tasks_list()->remaining_count(), p.game.tasks_list()->remaining_count());
}

TEST(SaveGame, DamagedBodiesAreRefused) {
    LevelTree tree;
    const std::string level = "data/levels/by_title";
    tree.write_places(level);
    Played p(tree, level, 3);
    p.step();
    // A marker in the task list's output group finds its shown set.
    p.game.tasks_list()->set_output_group(0x5A5A5A5Au);
    const std::string good = save_body(p.game);
    const char marker[4] = {0x5A, 0x5A, 0x5A, 0x5A};
    const std::size_t at = good.find(std::string(marker, 4));
    ASSERT_NE(at, std::string::npos);
    int32_t count = 0;
    std::memcpy(&count, good.data() + at + 4, 4);
    ASSERT_GT(count, 0);
    // A shown task that the list does not have: refused at load, before
    // any refill could draw among no tasks.
    std::string bad = good;
    const int32_t outside = 99;
    std::memcpy(bad.data() + at + 8, &outside, 4);
    EXPECT_THROW(Resumed(tree, level, bad), std::exception);
    // A cut body.
    EXPECT_THROW(Resumed(tree, level, good.substr(0, good.size() - 7)), std::exception);
    EXPECT_NO_THROW(Resumed(tree, level, good));
}

}  // namespace
