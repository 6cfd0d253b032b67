// The mini-game screen's tutor: the lesson of the hosted game's type comes
// at once on the mini-game's own clock, pauses the mini-game (not a level),
// comes back after a close, is put off by the player's moves in the pipe
// and gears games and ends with the first move of the puzzle and glide
// games, or with the solved game.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <string>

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

class MiniGameLesson : public minigame_test::MiniGameFixture, public ::testing::WithParamInterface<MiniCase> {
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

}  // namespace
