// The tutor over a demo level: the lessons' order of priority, the time
// between lessons, what a taught lesson does to the screens, the game's
// pause and the sounds, each lesson's trigger on the level's clock, the
// bad-click rule and the lesson bits saved with the player. The clock is
// the game's own: the tests move it with Game::update.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/sound/sound_manager.h"
#include "gui/play/fairy_renderer.h"
#include "gui/tutor/tutor.h"
#include "gui/tutor/tutor_tooltip.h"
#include "larkui/skin.h"
#include "logic/dynamic_obj.h"
#include "logic/game_action.h"
#include "logic/inventory.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

// A lesson's text as its tooltip shows it: a backslash and an n in the skin
// break the line.
std::string lesson_text(const std::string& name) {
    std::string text = tovre::larkui::Skin::primary()->text("menu/tutor/" + name);
    for (size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1)) text.replace(at, 2, "\n");
    return text;
}

class TutorTest : public gui_test::GameScreenFixture {
protected:
    TutorTest() = default;
    explicit TutorTest(const std::string& folder) : GameScreenFixture(folder) {}

    core::CampaignPlayer& player() { return *controller().session().profile()->campaign_player(); }

    // A new tutor of the open level for which every lesson but `open` is
    // already done.
    std::unique_ptr<Tutor> tutor_for(const std::set<int>& open) {
        for (int id = 0; id <= 20; ++id)
            if (!open.count(id)) player().set_lesson_done(std::uint32_t(id));
        for (int id : open)
            if (std::size_t(id) < player().lessons.size()) player().lessons[std::size_t(id)] = false;
        return std::make_unique<Tutor>(controller(), &desktop(), nullptr);
    }

    void act(int code, const boost::shared_ptr<lg::GameActionData>& data = {}) {
        desktop().on_game_action(boost::shared_ptr<lg::GameAction>(new lg::GameAction(code, data)));
    }

    // The game's clock moved on to t (the game must not be paused).
    // (A sum of floats may fall an ulp short: it is topped up until the
    // clock has reached t.)
    void advance_to(float t) {
        ASSERT_FALSE(game().is_paused());
        for (int i = 0; i < 4 && game().elapsed_time() < t; ++i) game().update(t - game().elapsed_time());
        ASSERT_GE(game().elapsed_time(), t);
        ASSERT_FLOAT_EQ(game().elapsed_time(), t);
    }

    // One tutor step, then one step of the screens (the overlay, when one
    // was made, is pushed); the texts of the tooltips now taught.
    std::vector<std::string> teach(Tutor& tutor) {
        const bool before = tutor.teaching();
        tutor.update();
        step();
        std::vector<std::string> texts;
        if (!before && tutor.teaching() && tutor.overlay())
            for (const auto& tooltip : tutor.overlay()->tooltips()) texts.push_back(tooltip->text());
        return texts;
    }

    // Every tooltip of the overlay closed as its OK button does, then steps
    // until the overlay is gone.
    void close_all(Tutor& tutor) {
        EmptyScreen* overlay = tutor.overlay();
        ASSERT_NE(overlay, nullptr);
        for (const auto& tooltip : overlay->tooltips()) tooltip->close();
        for (int i = 0; i < 5 && tutor.teaching(); ++i) step();
        step();
        ASSERT_FALSE(tutor.teaching());
        ASSERT_NE(top(), overlay);
    }

    int overlays_held() {
        int n = 0;
        for (const auto& s : controller().held_screens()) n += dynamic_cast<EmptyScreen*>(s.get()) != nullptr;
        return n;
    }

    // The object of the game that bears the name, or null.
    lg::MaterialObjPtr material(const std::string& name) {
        for (const lg::ObjPtr& obj : game().objects())
            if (auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(obj); m && m->name() == name) return m;
        return {};
    }
    const lg::LightSourceNames& light_names() { return lg::LightSourceNames::get(*game().objs_data_manager()); }

    using Texts = std::vector<std::string>;
};

TEST_F(TutorTest, ALevelsLessonsComeInTheirOrderOfPriority) {
    open_level("demo_by_title", false);
    std::vector<int> ids;
    for (const auto& lesson : desktop().tutor().lessons()) ids.push_back(lesson->id());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 10, 19, 11, 12, 13, 14, 15, 16, 17, 18, 20}))
        << "no tutor makes the by-keys lesson (5); 6 to 9 belong to the mini-games";
}

TEST_F(TutorTest, TeachingPushesOneOverlayPausesOncePlaysTheSoundOnceAndAllComesBackAfterOk) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({18});
    const int pauses = game().pause_count();
    const int overlays = overlays_held();
    advance_to(30.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")});
    EXPECT_EQ(overlays_held(), overlays + 1);
    EXPECT_EQ(top(), tutor->overlay());
    EXPECT_EQ(game().pause_count(), pauses + 1);
    EXPECT_EQ(asked("lesson"), 1);
    // While it is up nothing more is taught and the game's clock stands.
    const float t = game().elapsed_time();
    EXPECT_EQ(teach(*tutor), Texts{});
    step(3);
    EXPECT_FLOAT_EQ(game().elapsed_time(), t);
    EXPECT_EQ(asked("lesson"), 1);

    EmptyScreen* overlay = tutor->overlay();
    overlay->tooltips().front()->close();
    EXPECT_TRUE(tutor->teaching()) << "the lesson ends with the overlay's next step";
    step();
    EXPECT_FALSE(tutor->teaching());
    EXPECT_FLOAT_EQ(tutor->last_lesson_end(), t);
    EXPECT_EQ(game().pause_count(), pauses) << "resumed once";
    step(2);
    EXPECT_NE(top(), overlay);
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(overlays_held(), overlays) << "the popped overlay is released";
}

// A lesson due while a mouse button is held waits for its release, so that
// the press (a button's click, a mini-game's drag) ends where it began.
TEST_F(TutorTest, ALessonDueDuringAPressWaitsForTheRelease) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({18});
    advance_to(30.0f);
    const struct {
        uint32_t down, up;
    } buttons[] = {{platform::msg::left_button_down, platform::msg::left_button_up},
                   {platform::msg::right_button_down, platform::msg::right_button_up},
                   {platform::msg::middle_button_down, platform::msg::middle_button_up}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.down);
        screens().process_message(b.down, 0, platform::make_point_param(5, 5));
        EXPECT_EQ(teach(*tutor), Texts{});
        screens().process_message(b.up, 0, platform::make_point_param(5, 5));
    }
    // A release the window missed: the next move carries no held button.
    screens().process_message(platform::msg::left_button_down, 0, platform::make_point_param(5, 5));
    screens().process_message(platform::msg::mouse_move, 0x01u, platform::make_point_param(6, 5));
    EXPECT_EQ(teach(*tutor), Texts{});
    screens().process_message(platform::msg::mouse_move, 0, platform::make_point_param(7, 5));
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")});
}

TEST_F(TutorTest, TheFirstLessonCreatedWinsAndTheOthersWaitTenSecondsButTheGhostDoesNot) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({10, 18, 19});
    advance_to(90.0f);
    // Ghosts (19) comes before Time (18) in the list.
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("ghosts")});
    close_all(*tutor);
    const float end = tutor->last_lesson_end();
    advance_to(end + 9.9f);
    EXPECT_EQ(teach(*tutor), Texts{}) << "the time lesson is due but waits for the ten seconds";
    // The ghost lesson does not wait.
    act(lg::GameActionType::ghost);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("ghost")});
    EXPECT_TRUE(player().is_lesson_done(10)) << "marked when taught";
    close_all(*tutor);
    advance_to(tutor->last_lesson_end() + 10.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")});
}

TEST_F(TutorTest, NoCommonLessonWhileAnObjectIsOpenInTheSeparateWindow) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({18});
    advance_to(30.0f);
    game().open_separate_window(game().find_dyn_obj("chest"));
    ASSERT_TRUE(desktop().has_separate_window_object());
    EXPECT_EQ(teach(*tutor), Texts{});
    game().close_separate_window(game().find_dyn_obj("chest").lock().get());
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")});
}

// The lessons that come after a fixed time on the level's clock and are
// done when their tooltip is closed.
struct TimedCase {
    const char* name;
    int id;
    float due_at;
};

class TimedLesson : public TutorTest, public ::testing::WithParamInterface<TimedCase> {};

TEST_P(TimedLesson, ComesAtItsTimeAndIsDoneWhenClosed) {
    const TimedCase& c = GetParam();
    open_level("demo_by_title", false);
    auto tutor = tutor_for({c.id});
    advance_to(c.due_at - 0.1f);
    EXPECT_EQ(teach(*tutor), Texts{});
    advance_to(c.due_at);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text(c.name)});
    EXPECT_FALSE(player().is_lesson_done(std::uint32_t(c.id)));
    close_all(*tutor);
    EXPECT_TRUE(player().is_lesson_done(std::uint32_t(c.id)));
    advance_to(game().elapsed_time() + 60.0f);
    EXPECT_EQ(teach(*tutor), Texts{});
}

INSTANTIATE_TEST_SUITE_P(Tutor, TimedLesson,
                         ::testing::Values(TimedCase{"ghosts", 19, 90.0f}, TimedCase{"time", 18, 30.0f}),
                         [](const ::testing::TestParamInfo<TimedCase>& i) { return std::string(i.param.name); });

TEST_F(TutorTest, TheTipComesTenSecondsIntoTheLevelAndEveryThreeMinutesWithoutATakeAndIsNeverDone) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({11});
    const float ready = game().elapsed_time();
    act(lg::GameActionType::level_ready);
    advance_to(ready + 9.9f);
    EXPECT_EQ(teach(*tutor), Texts{});
    advance_to(ready + 10.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("tip")});
    close_all(*tutor);
    EXPECT_FALSE(player().is_lesson_done(11));
    const float closed = game().elapsed_time();
    advance_to(closed + 179.9f);
    EXPECT_EQ(teach(*tutor), Texts{});
    advance_to(closed + 180.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("tip")});
    close_all(*tutor);
    // A take (action 8) and a tip used (action 14) each put it off 180 s.
    for (int code : {int(lg::GameActionType::taken), int(lg::GameActionType::tip_used)}) {
        SCOPED_TRACE(code);
        advance_to(game().elapsed_time() + 100.0f);
        const float at = game().elapsed_time();
        act(code, code == lg::GameActionType::taken
                      ? boost::shared_ptr<lg::GameActionData>(new lg::GameActionTakeObj(nullptr, false))
                      : boost::shared_ptr<lg::GameActionData>());
        advance_to(at + 179.9f);
        EXPECT_EQ(teach(*tutor), Texts{});
        advance_to(at + 180.0f);
        EXPECT_EQ(teach(*tutor), Texts{lesson_text("tip")});
        close_all(*tutor);
    }
    EXPECT_FALSE(player().is_lesson_done(11));
}

// The tip lesson tells what fills the tip again as the game does it: time
// does not (a used tip stays empty however long the level runs), a caught
// fairy does (her tests show it).
TEST_F(TutorTest, TheTipLessonSaysAFairyFillsTheTipAgainAndTimeDoesNot) {
    open_level("demo_by_title", false);
    ASSERT_EQ(game().tip_charge(), 1.0f);
    game().tasks_list()->shown_tasks();  // as the panel shows them
    ASSERT_FALSE(game().use_tip().empty());
    advance_to(game().elapsed_time() + 600.0f);
    EXPECT_EQ(game().tip_charge(), 0.0f) << "time does not fill it";

    auto tutor = tutor_for({11});
    act(lg::GameActionType::level_ready);
    advance_to(game().elapsed_time() + 10.0f);
    const Texts taught = teach(*tutor);
    ASSERT_EQ(taught, Texts{lesson_text("tip")});
    const std::string& text = taught.front();
    EXPECT_NE(text.find("fairy"), std::string::npos) << text;
    EXPECT_EQ(text.find("time"), std::string::npos) << text;
    close_all(*tutor);
}

TEST_F(TutorTest, TheTaskListLessonOfTheLevelsModeComesOnceTheListIsInAndReturnsUntilATake) {
    // As the campaign opens it (the desktop's own tutor knows every lesson).
    open_level("demo_by_title", true);
    auto tutor = tutor_for({1, 2, 3, 4});
    Interface& panel = desktop().interface();
    Lark::MemoryImage canvas;
    canvas.create(800, 600);
    // Filled and faded in by the panel's drawing; not taught before.
    const auto faded_in = [&] { return panel.task_element_count() > 0 && panel.task_element_alpha(0) == 255; };
    int before = 0;
    for (int i = 0; i < 400 && !faded_in(); ++i, ++before) {
        EXPECT_EQ(teach(*tutor), Texts{});
        Lark::Graphics g(&canvas);
        panel.draw(g, 0.02f, 0.02f);
    }
    ASSERT_TRUE(faded_in()) << panel.task_element_count() << " "
                            << (panel.task_element_count() ? panel.task_element_alpha(0) : -1) << " "
                            << bool(game().tasks_list()) << " " << game().is_paused() << " " << tutor->teaching();
    EXPECT_GT(before, 1);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("search_by_title")}) << "the by-title level's lesson (1) only";
    auto& tooltip = *tutor->overlay()->tooltips().front();
    EXPECT_FALSE(tooltip.clear_region_image() == nullptr) << "the task list shines through";
    close_all(*tutor);
    const float closed = game().elapsed_time();
    // Back 3 s after the close, but the ten seconds between lessons hold.
    advance_to(closed + 9.9f);
    EXPECT_EQ(teach(*tutor), Texts{});
    advance_to(closed + 10.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("search_by_title")});
    // A take ends it and closes its tooltip.
    act(lg::GameActionType::taken, boost::shared_ptr<lg::GameActionData>(new lg::GameActionTakeObj(nullptr, false)));
    EXPECT_TRUE(player().is_lesson_done(1));
    EXPECT_FALSE(player().is_lesson_done(2));
    step(3);
    EXPECT_FALSE(tutor->teaching());
    advance_to(game().elapsed_time() + 60.0f);
    EXPECT_EQ(teach(*tutor), Texts{});
}

TEST_F(TutorTest, TheDynamicObjectLessonPointsAtTheActiveObjectFromFifteenSecondsUntilOneIsOpened) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({12});
    const lg::DynamicObjPtr chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    chest->set_necessary_active(true);
    ASSERT_TRUE(chest->active());
    act(lg::GameActionType::dyn_obj_activated,
        boost::shared_ptr<lg::GameActionData>(new lg::GameActionData_DynObj(chest)));
    advance_to(14.9f);
    EXPECT_EQ(teach(*tutor), Texts{});
    advance_to(15.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("dyn_obj")});
    const auto tooltip = tutor->overlay()->tooltips().front();
    EXPECT_EQ(desktop().lighting().light_points().size(), 1u) << "a light point at the object";
    EXPECT_FALSE(tooltip->clear_region_image() == nullptr) << "the object shines through";
    close_all(*tutor);
    EXPECT_TRUE(desktop().lighting().light_points().empty());
    EXPECT_FALSE(player().is_lesson_done(12));
    advance_to(tutor->last_lesson_end() + 10.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("dyn_obj")});
    act(lg::GameActionType::dyn_obj_switched, boost::shared_ptr<lg::GameActionData>(new lg::GameActionData_DynObj(chest)));
    EXPECT_TRUE(player().is_lesson_done(12));
    EXPECT_TRUE(tooltip->closed());
}

TEST_F(TutorTest, TheFairyLessonWaitsUntilSheIsWhollyOnScreen) {
    open_level("demo_by_title", false);
    auto tutor = tutor_for({20});
    auto fairy = make_fairy_renderer(desktop());
    ASSERT_TRUE(fairy);
    desktop().add_renderer(fairy);
    act(lg::GameActionType::fairy, boost::shared_ptr<lg::GameActionData>(new GameActionData_Fairy(fairy)));
    const auto inside = [&] {
        const tovre::math::Point2f p = fairy->position();
        const auto size = fairy->image_size();
        const float left = p.x - float(size.x) / 2, top = p.y - float(size.y) / 2;
        return left >= 0 && top >= 0 && left + float(size.x) < 800.0f && top + float(size.y) < 600.0f;
    };
    ASSERT_FALSE(inside()) << "she comes from beyond the border";
    int checked = 0;
    for (int i = 0; i < 400 && !inside(); ++i, ++checked) {
        EXPECT_EQ(teach(*tutor), Texts{});
        fairy->update(0.05f);
    }
    ASSERT_TRUE(inside());
    EXPECT_GT(checked, 0);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("fairy")});
    EXPECT_TRUE(player().is_lesson_done(20));
    EXPECT_FALSE(tutor->overlay()->tooltips().front()->clear_region_image() == nullptr);
}

TEST_F(TutorTest, TheBadClickThatWouldLeadToAFoulIsNotCountedAndTheLessonComes) {
    // The desktop's own tutor reads the bits when the level opens.
    player().lessons.assign(player().lessons.size(), false);
    open_level("demo_by_title", false);
    Tutor& tutor = desktop().tutor();
    ASSERT_FALSE(player().is_lesson_done(0));
    const int pauses = game().pause_count();
    move(790, 590);
    std::vector<float> errors;
    for (int i = 0; i < 3; ++i) {
        game().process_click();
        errors.push_back(game().bad_clicks().error());
    }
    // 2, 4, then 4 again: the third would reach the foul at 5 and is not counted.
    EXPECT_NEAR(errors[0], 2.0f, 0.01f);
    EXPECT_NEAR(errors[1], 4.0f, 0.01f);
    EXPECT_FLOAT_EQ(errors[2], errors[1]);
    EXPECT_EQ(teach(tutor), Texts{lesson_text("bad_clicks")});
    EXPECT_TRUE(player().is_lesson_done(0));
    EXPECT_EQ(game().pause_count(), pauses + 2) << "the tutor's pause and the tooltip's own";
    close_all(tutor);
    EXPECT_EQ(game().pause_count(), pauses);
    // Taught: the next click counts and makes the foul.
    game().process_click();
    EXPECT_NE(game().bad_clicks().error(), errors[2]) << "counted";
}

TEST_F(TutorTest, ADoneLessonIsSavedWithThePlayerAndNotTaughtOnTheNextLevelButTheTipStillComes) {
    open_level("demo_by_title", false);
    {
        auto tutor = tutor_for({11, 18});
        advance_to(30.0f);
        act(lg::GameActionType::level_ready);
        EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")}) << "the tip waits ten seconds from level ready";
        close_all(*tutor);
    }
    ASSERT_TRUE(player().is_lesson_done(18));
    // Saved in the players' file and read back by a new run.
    const std::string file = user_folder.path("profiles.dat");
    {
        core::Profiles store;
        store.open(file);
        store.add(controller().session().profile());
        store.save();
    }
    core::Profiles again;
    again.open(file);
    const auto read = again.find(controller().session().profile()->name());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->campaign_player()->is_lesson_done(18));
    EXPECT_FALSE(read->campaign_player()->is_lesson_done(11)) << "the tip is never done";

    // The next level's tutor (of the player as read back).
    controller().session().profile()->set_campaign_player(read->campaign_player());
    auto next = std::make_unique<Tutor>(controller(), &desktop(), nullptr);
    const float ready = game().elapsed_time();
    act(lg::GameActionType::level_ready);
    advance_to(ready + 60.0f);
    EXPECT_EQ(teach(*next), Texts{lesson_text("tip")}) << "not the time lesson again";
}

// The candlestick's lesson (14) comes by the inventory alone: with the
// candle in it while the candlestick is empty, with a match once the candle
// stands in it; at no time otherwise.
struct CandlestickCase {
    const char* name;
    bool candle_placed;
    std::vector<const char*> items;  // "candle", "match": the record's names
    const char* text;                // the lesson's text; null: none
};

void PrintTo(const CandlestickCase& c, std::ostream* out) { *out << c.name; }

class CandlestickLesson : public TutorTest, public ::testing::WithParamInterface<CandlestickCase> {};

TEST_P(CandlestickLesson, ComesOnlyByItsInventoryRule) {
    const CandlestickCase& c = GetParam();
    open_level("demo_dark", false);
    auto tutor = tutor_for({14});
    act(lg::GameActionType::level_ready);
    const lg::LightSourceNames& names = light_names();
    const lg::MaterialObjPtr stick = material(names.compound_name);
    ASSERT_TRUE(stick);
    ASSERT_EQ(stick->presentation_name(), names.compound_presentation);
    if (c.candle_placed) {
        game().inventory().add_item(names.light_part_name);
        ASSERT_TRUE(stick->on_click());
        ASSERT_EQ(stick->presentation_name(), names.light_part_presentation);
        game().inventory().remove_item(names.light_part_name);
    }
    for (const std::string item : c.items)
        game().inventory().add_item(item == "candle" ? names.light_part_name : names.key_obj_name);
    advance_to(60.0f);
    EXPECT_EQ(teach(*tutor), c.text ? Texts{lesson_text(c.text)} : Texts{});
    if (!c.text) {
        advance_to(300.0f);
        EXPECT_EQ(teach(*tutor), Texts{}) << "not later either";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tutor, CandlestickLesson,
    ::testing::Values(CandlestickCase{"empty_nothing_held", false, {}, nullptr},
                      CandlestickCase{"empty_match_held", false, {"match"}, nullptr},
                      CandlestickCase{"empty_candle_held", false, {"candle"}, "candlestick"},
                      CandlestickCase{"with_candle_nothing_held", true, {}, nullptr},
                      CandlestickCase{"with_candle_match_held", true, {"match"}, "candlestick_with_candle"}),
    [](const ::testing::TestParamInfo<CandlestickCase>& i) { return std::string(i.param.name); });

TEST_F(TutorTest, TheCompoundAndLightingObjectLessonsOnlyListenAndNeverTeach) {
    open_level("demo_dark", false);
    auto tutor = tutor_for({13, 17});
    act(lg::GameActionType::level_ready);
    const lg::LightSourceNames& names = light_names();
    const lg::MaterialObjPtr stick = material(names.compound_name);
    ASSERT_TRUE(stick);
    // The whole light source put together and lit, with time to spare.
    game().inventory().add_item(names.light_part_name);
    ASSERT_TRUE(stick->on_click());
    advance_to(60.0f);
    EXPECT_EQ(teach(*tutor), Texts{});
    game().inventory().add_item(names.key_obj_name);
    ASSERT_TRUE(stick->on_click());
    advance_to(300.0f);
    EXPECT_EQ(teach(*tutor), Texts{});
    EXPECT_EQ(tutor->last_taught(), -1);
    EXPECT_FALSE(player().is_lesson_done(13));
    EXPECT_FALSE(player().is_lesson_done(17));
}

// A copy of the demo tree (links to the repository's files) without the
// lesson sound; the sounds go through the program's own sound manager.
struct TreeWithoutLessonSound {
    TreeWithoutLessonSound() {
        namespace fs = std::filesystem;
        fs::path from = fs::path(VARNOK_SOURCE_DIR), to = fs::path(tree.path());
        for (const char* part : {"data", "sound", "game"}) {
            for (const auto& e : fs::directory_iterator(from))
                if (e.path().filename() != part) fs::create_symlink(e.path(), to / e.path().filename());
            from /= part;
            to /= part;
            fs::create_directory(to);
        }
        for (const auto& e : fs::directory_iterator(from))
            if (e.path().stem() != "lesson") fs::create_symlink(e.path(), to / e.path().filename());
    }
    varnok_test::TempDir tree;
    platform::audio::Mixer mixer;
};

class TutorWithoutLessonSound : protected TreeWithoutLessonSound, public TutorTest {
protected:
    TutorWithoutLessonSound() : TutorTest(tree.path()) {
        sounds = nullptr;  // the fake goes
        app.set_sound_manager(std::make_unique<Lark::DSoundManager>(&mixer, false));
        app.init_sound();
        previous_boxes_ = platform::set_message_box_handler([this](const platform::MessageBoxRequest& r) {
            boxes.push_back(r.caption + ": " + r.text);
            return platform::MessageBoxAnswer::ok;
        });
    }
    ~TutorWithoutLessonSound() override { platform::set_message_box_handler(previous_boxes_); }

    std::vector<std::string> boxes;

private:
    platform::MessageBoxHandler previous_boxes_;
};

TEST_F(TutorWithoutLessonSound, TheLessonIsTaughtInSilenceWithALogLineAndNoDialog) {
    ASSERT_FALSE(std::filesystem::exists("data/sound/game/lesson.wav"));
    ASSERT_TRUE(std::filesystem::exists("data/sound/game/tip.wav"));
    open_level("demo_by_title", false);
    auto tutor = tutor_for({18, 19});
    const int pauses = game().pause_count();
    advance_to(30.0f);
    {
        varnok_test::LogCapture log;
        EXPECT_EQ(teach(*tutor), Texts{lesson_text("time")});
        EXPECT_TRUE(game().is_paused());
        const std::string text = log.text();
        EXPECT_NE(text.find("lesson\" is missing or cannot be read; it plays nothing"), std::string::npos) << text;
        EXPECT_NE(text.find("lesson 18 taught"), std::string::npos) << text;
    }
    close_all(*tutor);
    EXPECT_EQ(game().pause_count(), pauses);
    // The next lesson is silent too.
    advance_to(90.0f);
    EXPECT_EQ(teach(*tutor), Texts{lesson_text("ghosts")});
    close_all(*tutor);
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

}  // namespace
