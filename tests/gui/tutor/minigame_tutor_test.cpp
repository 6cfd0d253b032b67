// The mini-game screen's tutor: the lesson of the hosted game's type comes
// at once on the mini-game's own clock, pauses the mini-game (not a level),
// comes back after a close, is put off by the player's moves in the pipe
// and gears games and ends with the first move of the puzzle and glide
// games, or with the solved game. The rules of the player's actions, for
// every type, are shown over a small game of the tests' own.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <memory>
#include <string>
#include <tuple>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/tutor/tutor.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/minigame.h"
#include "larkui/skin.h"
#include "logic/game_action.h"
#include "tests/gui/minigames/minigame_support.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

struct MiniCase {
    const char* type;
    const char* node;
    int id;
    int postpone;  // the action that puts the lesson off; 0: none
    int ends;      // a player's action that ends the lesson
};

class MiniGameTutorTest : public minigame_test::MiniGameFixture {
protected:
    void SetUp() override {
        MiniGameFixture::SetUp();
        auto learner = boost::make_shared<core::Profile>("Learner");
        learner->set_campaign_player(boost::make_shared<core::CampaignPlayer>());
        controller().session().set_profile(learner);
    }
    core::CampaignPlayer& player() { return *controller().session().profile()->campaign_player(); }
    tovre::larkui::MiniGameBase& game() { return *screen->game(); }
    void act(int code) { controller().session().game_action_listeners().dispatch(lg::GameAction(code, {})); }
    // The overlay on top, or null.
    EmptyScreen* overlay() { return dynamic_cast<EmptyScreen*>(top()); }
    std::string shown_text() {
        EmptyScreen* o = overlay();
        return o && !o->tooltips().empty() ? o->tooltips().front()->text() : std::string();
    }
    // The mini-game's clock moved on to t, then one step of the screens.
    void run_to(float t) {
        ASSERT_FALSE(game().is_paused());
        // (A sum of floats may fall an ulp short: topped up until reached.)
        for (int i = 0; i < 4 && game().play_time() < t; ++i) game().update(t - game().play_time());
        ASSERT_GE(game().play_time(), t);
        step();
    }
    void close_lesson() {
        EmptyScreen* o = overlay();
        ASSERT_NE(o, nullptr);
        for (const auto& tooltip : o->tooltips()) tooltip->close();
        for (int i = 0; i < 5 && top() != screen.get(); ++i) step();
        ASSERT_EQ(top(), screen.get());
        step(2);  // the game is resumed on top
        ASSERT_FALSE(game().is_paused());
    }
};

class MiniGameLesson : public MiniGameTutorTest, public ::testing::WithParamInterface<MiniCase> {};

TEST_P(MiniGameLesson, ComesAtOnceReturnsAfterACloseAndEndsWithTheGamesAction) {
    const MiniCase& c = GetParam();
    const std::string text = tovre::larkui::Skin::primary()->text(std::string("menu/tutor/") + c.type);
    open(c.type, c.node);
    step();
    ASSERT_NE(overlay(), nullptr) << "taught at play time 0";
    EXPECT_EQ(shown_text(), text);
    EXPECT_EQ(overlay()->tooltips().size(), 1u);
    EXPECT_TRUE(game().is_paused());
    const float t = game().play_time();
    step(3);
    EXPECT_FLOAT_EQ(game().play_time(), t) << "the mini-game's clock stands behind the overlay";
    close_lesson();
    const float end = game().play_time();

    // Back after the ten seconds between lessons (its own 3 s are shorter).
    run_to(end + 9.9f);
    EXPECT_EQ(overlay(), nullptr);
    if (c.postpone) {
        // A move at 9.9 s puts it off to 12.9 s.
        act(c.postpone);
        run_to(end + 12.8f);
        EXPECT_EQ(overlay(), nullptr) << "put off by the move";
        run_to(end + 12.95f);
    } else {
        run_to(end + 10.0f);
    }
    step();
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(shown_text(), text);
    EXPECT_FALSE(player().is_lesson_done(std::uint32_t(c.id)));

    // The ending action closes the tooltip and marks the lesson.
    act(c.ends);
    EXPECT_TRUE(player().is_lesson_done(std::uint32_t(c.id)));
    for (int i = 0; i < 5 && top() != screen.get(); ++i) step();
    EXPECT_EQ(top(), screen.get());
    step(2);
    run_to(game().play_time() + 30.0f);
    step();
    EXPECT_EQ(overlay(), nullptr);
    for (int other : {6, 7, 8, 9}) {
        if (other != c.id) {
            EXPECT_FALSE(player().is_lesson_done(std::uint32_t(other)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tutor, MiniGameLesson,
    ::testing::Values(MiniCase{"gears", "demo_gears_1", 6, lg::GameActionType::gears_action, lg::GameActionType::mini_game_complete},
                      MiniCase{"glide", "demo_glide_1", 7, 0, lg::GameActionType::glide_action},
                      MiniCase{"puzzle", "demo_puzzle_1", 8, 0, lg::GameActionType::puzzle_action},
                      MiniCase{"pipe", "demo_pipe_1", 9, lg::GameActionType::pipe_action, lg::GameActionType::mini_game_complete}),
    [](const ::testing::TestParamInfo<MiniCase>& i) { return std::string(i.param.type); });

// A game that does nothing but keep its clock and pause count: the screen
// hosts it under the type the lesson is chosen by.
class StillGame : public tovre::larkui::MiniGameBase {
public:
    void create(boost::shared_ptr<tovre::larkui::MiniGameSettingsBase>) override {}
    void clear() override {}
    void draw(Lark::Graphics&) override {}
    bool on_select_press() override { return false; }
    void on_select_release() override {}
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override { return false; }
    void on_update(float) override {}
};

// What a player's action does to the lesson of the game on screen.
enum class Effect { puts_off, ends };

struct ActionCase {
    int code;
    Effect effect;
};

const ActionCase action_cases[] = {
    {lg::GameActionType::mini_game_complete, Effect::ends}, {lg::GameActionType::gears_action, Effect::puts_off},
    {lg::GameActionType::puzzle_action, Effect::ends},      {lg::GameActionType::pipe_action, Effect::puts_off},
    {lg::GameActionType::glide_action, Effect::ends},
};

struct TypeCase {
    const char* type;
    int id;
};

TEST_F(MiniGameTutorTest, TheLessonOfTheHostedTypeAloneComesAndThePauseCountIsBackAfterIt) {
    for (const TypeCase c : {TypeCase{"gears", 6}, TypeCase{"glide", 7}, TypeCase{"puzzle", 8}, TypeCase{"pipe", 9}}) {
        SCOPED_TRACE(c.type);
        player().lessons.assign(player().lessons.size(), false);
        screen = std::make_shared<MiniGameScreen>(system(), "menu/", c.type, std::make_unique<StillGame>());
        controller().push_modal_screen(screen);
        for (int i = 0; i < 50 && top() != screen.get() && !overlay(); ++i) step();
        step();
        ASSERT_NE(overlay(), nullptr);
        EXPECT_EQ(shown_text(), tovre::larkui::Skin::primary()->text(std::string("menu/tutor/") + c.type));
        EXPECT_TRUE(game().is_paused());
        close_lesson();
        // Paused exactly once for the lesson and resumed exactly once: one
        // more pause and resume now leave the game paused, then running.
        game().pause();
        EXPECT_TRUE(game().is_paused());
        game().resume();
        EXPECT_FALSE(game().is_paused());
        act(lg::GameActionType::mini_game_complete);
        for (int id : {6, 7, 8, 9}) EXPECT_EQ(player().is_lesson_done(std::uint32_t(id)), id == c.id) << id;
        controller().screen_system().queue_pop_screen();
        for (int i = 0; i < 20 && top() == screen.get(); ++i) step();
        ASSERT_NE(top(), screen.get());
        screen.reset();
    }
}

class MiniGameActionOnAStillGame : public MiniGameTutorTest,
                                   public ::testing::WithParamInterface<std::tuple<TypeCase, ActionCase>> {};

TEST_P(MiniGameActionOnAStillGame, PutsTheLessonOffByThreeSecondsOrEndsIt) {
    const auto [type, action] = GetParam();
    screen = std::make_shared<MiniGameScreen>(system(), "menu/", type.type, std::make_unique<StillGame>());
    controller().push_modal_screen(screen);
    for (int i = 0; i < 50 && !overlay(); ++i) step();
    ASSERT_NE(overlay(), nullptr);
    close_lesson();
    const float end = game().play_time();
    // The action comes once the ten seconds between lessons are nearly over.
    run_to(end + 9.0f);
    ASSERT_EQ(overlay(), nullptr);
    const float at = game().play_time();
    act(action.code);
    run_to(at + 2.9f);
    EXPECT_EQ(overlay(), nullptr);
    run_to(at + 3.0f);
    step();
    if (action.effect == Effect::puts_off) {
        EXPECT_NE(overlay(), nullptr) << "due again 3 s after the action";
        EXPECT_FALSE(player().is_lesson_done(std::uint32_t(type.id)));
    } else {
        EXPECT_EQ(overlay(), nullptr);
        EXPECT_TRUE(player().is_lesson_done(std::uint32_t(type.id)));
        run_to(game().play_time() + 60.0f);
        step();
        EXPECT_EQ(overlay(), nullptr) << "never again";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tutor, MiniGameActionOnAStillGame,
    ::testing::Combine(::testing::Values(TypeCase{"gears", 6}, TypeCase{"glide", 7}, TypeCase{"puzzle", 8},
                                         TypeCase{"pipe", 9}),
                       ::testing::ValuesIn(action_cases)),
    [](const ::testing::TestParamInfo<std::tuple<TypeCase, ActionCase>>& i) {
        return std::string(std::get<0>(i.param).type) + "_action_" + std::to_string(std::get<1>(i.param).code);
    });

}  // namespace
