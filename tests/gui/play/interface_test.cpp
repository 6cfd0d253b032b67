// The in-game panel over the demo levels: the clock, the tip button or its
// charge, the ghost lives, the panel's hit test, the buttons, and the task
// list's motion, room, refill, number keeping and pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <fstream>
#include <iterator>
#include <limits>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/interface_impl.h"
#include "larkui/skin.h"
#include "larkui/spots.h"
#include "logic/clicks.h"
#include "logic/logic_config.h"
#include "logic/tasks_list.h"
#include "logic/dynamic_obj.h"
#include "platform/messages.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/play/game_screen_fixture.h"

namespace {

using namespace tovre::varnok;
using namespace tovre::varnok::gui;
namespace lg = tovre::varnok::logic;

class InterfaceTest : public gui_test::GameScreenFixture {
protected:
    InterfaceTest() { canvas.create(800, 600); }
    Interface& panel() { return desktop().interface(); }
    Interface::Impl_& pimpl() { return panel().impl(); }
    core::CampaignPlayer& player() { return *controller().session().profile()->campaign_player(); }
    void draw(float game_dt = 0.0f, float frame_dt = 0.0f) {
        Lark::Graphics g(&canvas);
        panel().draw(g, game_dt, frame_dt);
    }
    Lark::MemoryImage canvas;
};

// A by-title list whose tasks the test marks done by hand.
class HandList : public lg::TasksListTitles {
public:
    void finish(int32_t i) {
        done_.insert(i);
        shown_.erase(i);
    }
};

TEST(ClockText, HoursMinutesAndSecondsWithTwoDigitsAtLeast) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {{0.0f, "00:00:00"},         {309.0f, "00:05:09"},   {309.9f, "00:05:09"},
                 {36000.0f, "10:00:00"},     {359999.0f, "99:59:59"}, {360000.0f, "100:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(clock_text(c.seconds), c.text) << c.seconds;
}

TEST_F(InterfaceTest, ExactlyFullTipShowsTheButtonAnythingLessTheCharge) {
    open_level("demo_by_title", true);
    ASSERT_FALSE(game().use_tip().empty()) << "the level has objects to point at";
    const struct {
        float add;  // onto an empty charge
        bool button;
    } cases[] = {{0.999f, false}, {1.0f, true}};
    for (const auto& c : cases) {
        game().add_tip_charge(-game().tip_charge());
        game().add_tip_charge(c.add);
        draw();
        EXPECT_EQ(pimpl().tip_button.is_shown(), c.button) << c.add;
        EXPECT_EQ(pimpl().tip_button.is_enabled(), c.button) << c.add;
        EXPECT_EQ(pimpl().tip_progress_drawn, !c.button) << c.add;
    }
}

TEST_F(InterfaceTest, ThreeLivesMakeThreeGhostsAndAPoppedOneIsNotMadeAgain) {
    open_level("demo_by_title", true);
    game().set_lives(3);
    draw();
    ASSERT_EQ(pimpl().fouls.ghosts().size(), 3u);
    const Ghost* last = pimpl().fouls.ghosts().back().get();
    const std::shared_ptr<Ghost> popped = panel().pop_ghost();
    EXPECT_EQ(popped.get(), last);
    game().set_lives(2);
    draw(0.5f);
    EXPECT_EQ(pimpl().fouls.ghosts().size(), 2u);
    // The ghosts stay in their box.
    const IntBox box = panel().fouls_box();
    for (const auto& ghost : pimpl().fouls.ghosts()) {
        EXPECT_GE(ghost->position().x, box.left);
        EXPECT_LE(ghost->position().x, box.right);
        EXPECT_GE(ghost->position().y, box.top);
        EXPECT_LE(ghost->position().y, box.bottom);
    }
}

TEST_F(InterfaceTest, BadClicksMakeTheSmallGhostsHurry) {
    open_level("demo_by_title", true);
    game().set_lives(1);
    draw();
    const Ghost& ghost = *pimpl().fouls.ghosts().front();
    const float calm = ghost.speed();
    ASSERT_GT(calm, 0.0f);
    move(400, 400);
    game().process_click();  // nothing there: a bad click
    const float error = game().bad_clicks().error();
    ASSERT_GT(error, 0.0f);
    draw(0.0f);
    EXPECT_FLOAT_EQ(ghost.speed_factor(), error);
    EXPECT_FLOAT_EQ(ghost.speed(), (error + 1.0f) * calm);
}

TEST_F(InterfaceTest, TheClockTakesTheLevelTimeAtOnceThenCatchesUpAtFiveTimesRealTime) {
    open_level("demo_by_title", true);
    player().level_time(*desktop().level_id()) = 100.0f;
    pimpl().shown_time = -1.0f;
    draw(0.0f, 0.01f);
    EXPECT_FLOAT_EQ(pimpl().shown_time, 100.0f);
    EXPECT_EQ(pimpl().clock.text(), "00:01:40");
    player().level_time(*desktop().level_id()) = 130.0f;
    for (int i = 1; i <= 3; ++i) {
        draw(0.0f, 0.01f);
        EXPECT_NEAR(pimpl().shown_time, 100.0f + 0.05f * static_cast<float>(i), 1e-4f);
    }
    // A target below the shown time is taken at once.
    player().level_time(*desktop().level_id()) = 20.0f;
    draw(0.0f, 0.01f);
    EXPECT_FLOAT_EQ(pimpl().shown_time, 20.0f);
    EXPECT_EQ(pimpl().clock.text(), "00:00:20");
}

TEST_F(InterfaceTest, AClickOnATransparentPanelPixelReachesTheGameAnOpaqueOneDoesNot) {
    open_level("demo_by_title", true);
    const IntBox box = panel().panel_box();
    ASSERT_GT(box.bottom, 64) << "the panel hangs below its band";
    const struct {
        tovre::larkui::IntPoint at;
        bool over;
    } cases[] = {{{400, 30}, true}, {{100, 100}, false}, {{400, 100}, true}, {{700, 110}, false},
                 {{400, box.bottom + 5}, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(panel().is_over_panel(c.at), c.over) << c.at.x << "," << c.at.y;
        const float before = game().bad_clicks().error();
        click(c.at.x, c.at.y);
        step();
        // Nothing of the scene lies there: a click that reaches the game is a bad one.
        EXPECT_EQ(game().bad_clicks().error() > before, !c.over) << c.at.x << "," << c.at.y;
    }
}

TEST_F(InterfaceTest, ALevelWithoutIdShowsNoButtons) {
    open_level("demo_by_title", false);
    draw();
    EXPECT_FALSE(pimpl().menu_button.is_shown());
    EXPECT_FALSE(pimpl().campaign_button.is_shown());
    EXPECT_FALSE(pimpl().tip_button.is_shown());
}

TEST_F(InterfaceTest, MenuAndMapAreDisabledWhileABigGhostLives) {
    open_level("demo_by_title", true);
    draw();
    EXPECT_TRUE(pimpl().menu_button.is_shown());
    EXPECT_TRUE(pimpl().campaign_button.is_shown());
    EXPECT_TRUE(pimpl().menu_button.is_enabled());
    // A foul's big ghost, roaming the playfield.
    std::shared_ptr<GhostRenderer> big = make_ghost_renderer(desktop(), make_small_ghost(desktop()));
    ASSERT_TRUE(big);
    desktop().add_renderer(big);
    draw();
    EXPECT_FALSE(pimpl().menu_button.is_enabled());
    EXPECT_FALSE(pimpl().campaign_button.is_enabled());
    impl().renderers.clear();
    big.reset();
    draw();
    EXPECT_TRUE(pimpl().menu_button.is_enabled());
    EXPECT_TRUE(pimpl().campaign_button.is_enabled());
}

TEST_F(InterfaceTest, TheCampaignButtonWithoutALevelEndDoesNothingAndWithOneFiresIt) {
    open_level("demo_by_title", true);
    pimpl().level_end_callback = nullptr;
    EXPECT_NO_THROW(pimpl().on_campaign());
    int fired = 0;
    panel().set_on_level_end([&] { ++fired; });
    pimpl().on_campaign();
    EXPECT_EQ(fired, 1);
    // It saved the running level first.
    EXPECT_TRUE(controller().session().has_level_autosave(desktop().level_id()->level()));
}

// Skin positions and offsets at the ends of the int range: the panel's
// boxes and the close button of the separate window stop at the limits
// instead of wrapping round. Each case builds a panel over the demo skin
// with one value changed; the chest is open in the separate window.
TEST_F(InterfaceTest, SkinNumbersAtTheIntLimitsGiveEdgesAtTheLimitsNotWrappedOnes) {
    constexpr int kHigh = std::numeric_limits<int>::max(), kLow = std::numeric_limits<int>::min();
    open_level("demo_by_title", true);
    const auto chest = game().find_dyn_obj("chest").lock();
    ASSERT_TRUE(chest);
    game().open_separate_window(chest);
    paint();  // the chest's shape takes its picture's place
    ASSERT_TRUE(chest->shape());
    std::ifstream file("data/skin_en.xml", std::ios::binary);
    const std::string demo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const struct {
        const char* what;
        const char* from;
        const char* to;
        IntBox (*box)(Interface&);  // the box under test, or null for the close button's corner
        IntBox expected;
    } cases[] = {
        {"close button offset at the smallest int", R"(offset="20; 20")", R"(offset="-2147483648; 20")", nullptr,
         {kHigh, 0, 0, 0}},
        {"close button offset at the largest int", R"(offset="20; 20")", R"(offset="20; 2147483647")", nullptr,
         {0, kHigh, 0, 0}},
        {"tip at the largest int", R"(<tip position="184; 6")", R"(<tip position="2147483647; 6")",
         [](Interface& p) { return p.tip_button_box(); }, {kHigh, 6, kHigh, 58}},
        {"ghost lives at the largest int", R"(<fouls position="10; 4")", R"(<fouls position="4; 2147483647")",
         [](Interface& p) { return p.fouls_box(); }, {4, kHigh, 164, kHigh}},
        {"panel at the largest int", R"(<interface position="0; 0")",
         R"(<interface position="2147483647; 2147483647")", [](Interface& p) { return p.panel_box(); },
         {kHigh, kHigh, kHigh, kHigh}},
        // The task list's corner is kept within 64 picture sides of the
        // screen; a side beyond a picture's limit leaves the list empty.
        {"task list at the largest int", R"(<tasks_list position="240; 6")", R"(<tasks_list position="2147483647; 6")",
         [](Interface& p) { return IntBox{p.tasks_list_box().left, 0, p.tasks_list_box().right, 0}; },
         {64 * 4096, 0, 64 * 4096 + 320, 0}},
        {"task list as wide as the largest int", R"(<tasks_list position="240; 6" dimensions="320; 120")",
         R"(<tasks_list position="240; 6" dimensions="2147483647; 120")",
         [](Interface& p) { return IntBox{p.tasks_list_box().left, 0, p.tasks_list_box().right, 0}; },
         {240, 0, 240, 0}},
        {"clock at the largest int", R"(<time position="686; 34")", R"(<time position="2147483647; 34")",
         [](Interface& p) { return IntBox{p.clock_box().left, 0, p.clock_box().right, 0}; },
         {kHigh, 0, kHigh, 0}},
    };
    varnok_test::TempDir skins;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = demo;
        ASSERT_NE(text.find(c.from), std::string::npos);
        text.replace(text.find(c.from), std::string(c.from).size(), c.to);
        skins.write("skin.xml", text);
        // The values the last skin registered go with it.
        language.load_file("");
        common.load_file("");
        tovre::larkui::Skin::set_skin_file_name(skins.path("skin.xml").c_str());
        tovre::larkui::Skin::create_primary(resources.get());
        tovre::larkui::Skin::create_secondary(resources.get());
        Interface panel(desktop());
        Lark::Graphics g(&canvas);
        panel.draw(g, 0.25f, 0.25f);
        if (c.box) {
            EXPECT_EQ(c.box(panel), c.expected);
        } else {
            ASSERT_TRUE(panel.impl().close_button.is_shown());
            const tovre::larkui::IntPoint at = panel.impl().close_button.position();
            if (c.expected.left == kHigh) {
                EXPECT_EQ(at.x, kHigh);
            }
            if (c.expected.top == kHigh) {
                EXPECT_EQ(at.y, kHigh);
            }
        }
        // A point at the panel's corner is over it only where its picture is opaque.
        EXPECT_FALSE(panel.is_over_panel({kLow, kLow}));
    }
    language.load_file("");
    common.load_file("");
    tovre::larkui::Skin::set_skin_file_name("data/skin_en.xml");
    tovre::larkui::Skin::create_primary(resources.get());
    tovre::larkui::Skin::create_secondary(resources.get());
    game().close_separate_window(chest.get());
}

// ---------------------------------------------------------------------------
// The task list

class TasksListTest : public InterfaceTest {
protected:
    // A by-title list of n tasks all shown at once, on the panel of a
    // by-title level; the panel's own list is driven by hand.
    void start(int n, int shown) { start_titled(std::vector<std::string>(static_cast<std::size_t>(n), "objects/apple"), shown); }
    // The same with a title of its own for each task.
    void start_titled(const std::vector<std::string>& titles, int shown) {
        open_level("demo_by_title", true);
        list = boost::shared_ptr<HandList>(new HandList);
        for (const std::string& t : titles) list->add_title(t);
        list->set_output_group(static_cast<uint32_t>(shown));
        game().set_tasks_list(list);
        tasks = std::make_unique<TasksListPanel>(&desktop(), g_interface_node + "/tasks_list");
    }
    void run(float dt) {
        Lark::Graphics g(&canvas);
        tasks->update_and_draw(g, dt);
    }
    std::vector<const TasksListPanel::TaskElement*> elements() {
        std::vector<const TasksListPanel::TaskElement*> v;
        for (const auto& e : tasks->elements()) v.push_back(&e);
        return v;
    }
    boost::shared_ptr<HandList> list;
    std::unique_ptr<TasksListPanel> tasks;
};

TEST_F(TasksListTest, AFoundMiddleTaskFadesAndTheOneBelowSlidesUpExactlyIntoItsPlace) {
    start(3, 3);
    for (int i = 0; i < 20; ++i) run(0.05f);
    auto e = elements();
    ASSERT_EQ(e.size(), 3u);
    const float y1 = e[1]->y, y2 = e[2]->y;
    EXPECT_EQ(e[2]->alpha, 255.0f);
    list->finish(e[1]->task);
    const int lower = e[2]->task;
    // The middle one fades out first; the lower one waits in its place.
    run(0.05f);
    EXPECT_LT(e[1]->alpha, 255.0f);
    EXPECT_EQ(e[2]->y, y2);
    float last_speed = 0.0f, top_speed = 0.0f;
    bool sped_up = false, braked = false;
    for (int i = 0; i < 400 && !(tasks->elements().size() == 2 && tasks->elements().back().speed == 0.0f &&
                                 tasks->elements().back().y != y2);
         ++i) {
        run(0.01f);
        if (tasks->elements().size() != 2) continue;
        const float s = tasks->elements().back().speed;
        if (s > last_speed) sped_up = true;
        if (s < last_speed && s > 0.0f) braked = true;
        top_speed = std::max(top_speed, s);
        last_speed = s;
    }
    ASSERT_EQ(tasks->elements().size(), 2u);
    const auto& moved = tasks->elements().back();
    EXPECT_EQ(moved.task, lower);
    EXPECT_TRUE(sped_up);
    EXPECT_TRUE(braked);
    EXPECT_LE(top_speed, 300.0f) << "speed_max";
    EXPECT_EQ(moved.speed, 0.0f);
    EXPECT_EQ(moved.y, y1) << "exactly in the freed place";
}

TEST_F(TasksListTest, TheShownTasksStandInAscendingOrderEachUnderItsOwnTitle) {
    const std::vector<std::string> titles = {"objects/apple", "objects/pear", "objects/mushroom",
                                             "objects/ball",  "objects/star", "objects/clock"};
    start_titled(titles, 3);
    for (int i = 0; i < 20; ++i) run(0.05f);
    const std::vector<int32_t> shown(list->shown_tasks().begin(), list->shown_tasks().end());
    ASSERT_EQ(shown.size(), 3u) << "three places for six tasks";
    const auto e = elements();
    ASSERT_EQ(e.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(e[i]->task, shown[i]) << "place " << i;
        EXPECT_EQ(e[i]->text, tovre::larkui::Skin::primary()->text(
                                  "menu/objs/" + titles[static_cast<std::size_t>(e[i]->task)]))
            << "place " << i;
        EXPECT_EQ(e[i]->speed, 0.0f);
        if (i > 0) {
            EXPECT_GT(e[i]->y, e[i - 1]->y) << "place " << i << " below place " << i - 1;
        }
    }
}

TEST_F(TasksListTest, AnElementReachingTheBottomIsNotAddedAndItsTaskGoesBack) {
    start(10, 10);
    run(0.05f);
    const int kept = static_cast<int>(tasks->elements().size());
    ASSERT_GT(kept, 0);
    ASSERT_LT(kept, 10) << "the area holds fewer than ten lines";
    const auto& last = tasks->elements().back();
    EXPECT_LT(last.y + static_cast<float>(last.image->get_height()),
              static_cast<float>(tasks->y() + tasks->height()));
    // Exactly the kept ones stay shown.
    EXPECT_EQ(static_cast<int>(list->shown_tasks().size()), kept);
    for (const auto& e : tasks->elements()) EXPECT_TRUE(list->is_shown(e.task));
}

TEST_F(TasksListTest, TheShownSetIsRefilledOnlyWhenAllHaveSettledAndNoneFades) {
    start(4, 2);
    for (int i = 0; i < 20; ++i) run(0.05f);
    ASSERT_EQ(tasks->elements().size(), 2u);
    list->finish(tasks->elements().front().task);
    bool refilled = false, early = false;
    for (int i = 0; i < 500 && !refilled; ++i) {
        // The state the frame starts from decides.
        bool busy = false;
        for (const auto& e : tasks->elements())
            busy = busy || e.speed != 0.0f || list->is_done(e.task);
        run(0.01f);
        if (list->shown_tasks().size() == 2u) {
            refilled = true;
            early = busy;
        }
    }
    EXPECT_TRUE(refilled);
    EXPECT_FALSE(early) << "refilled while an element moved or faded";
    EXPECT_EQ(tasks->elements().size(), 2u);
}

TEST_F(TasksListTest, AfterTheLastTaskTheActionStandsAloneWithoutTitle) {
    start(1, 1);
    list->set_necessary_action({"actions/open_door", "door"});
    run(0.05f);
    ASSERT_TRUE(tasks->title());
    const int skin_y = tasks->y() - tasks->title()->get_height();
    list->finish(tasks->elements().front().task);
    for (int i = 0; i < 200; ++i) run(0.02f);
    ASSERT_EQ(tasks->elements().size(), 1u);
    EXPECT_EQ(tasks->elements().front().task, -1);
    EXPECT_EQ(tasks->elements().front().text, tovre::larkui::Skin::primary()->text("menu/actions/actions/open_door"));
    EXPECT_EQ(tasks->y(), skin_y) << "the title's room is given back";
    EXPECT_EQ(tasks->elements().front().y, static_cast<float>(skin_y));
}

// The counters of the pairs and differences modes: the count follows the
// text directly, and the text table's reader drops blanks at a text's end,
// so the demo's texts end in a no-break space; the player reads
// "Differences left: 3", a blank's width between the colon and the count.
TEST_F(TasksListTest, TheCountersShowABlankBetweenTheColonAndTheCount) {
    open_level("demo_differences", true);
    TasksListPanel panel(&desktop(), g_interface_node + "/tasks_list");
    Lark::Font* font = tovre::larkui::Skin::primary()->font("menu/game/interface/tasks_list/elements_font");
    const int blank = font->string_width(" ");
    ASSERT_GT(blank, 0);
    for (const char* key : {"menu/game/interface/tasks_list/differences/left",
                            "menu/game/interface/tasks_list/pairs/left"}) {
        SCOPED_TRACE(key);
        const std::string text = tovre::larkui::Skin::primary()->text(key);
        ASSERT_GE(text.size(), 2u);
        EXPECT_EQ(text[text.size() - 2], ':');
        const std::string shown = text + "3", glued = text.substr(0, text.size() - 1) + "3";
        EXPECT_EQ(font->string_width(shown) - font->string_width(glued), blank) << shown;
    }
    const auto* differences = dynamic_cast<const lg::TasksListDifferences*>(game().tasks_list().get());
    ASSERT_NE(differences, nullptr);
    ASSERT_GT(differences->differences_left(), 0);
    const std::string counter = panel.element_text(0);
    EXPECT_EQ(counter, tovre::larkui::Skin::primary()->text("menu/game/interface/tasks_list/differences/left") +
                           std::to_string(differences->differences_left()));
    EXPECT_EQ(counter.rfind("Differences left:\xA0", 0), 0u) << counter;
}

// A fast double click on one difference, its two presses in one step (the
// window sends a press, a release, the double click's press and a release):
// the difference is found once, and the counter shows one fewer.
TEST_F(TasksListTest, ADoubleClickOnOneDifferenceInOneStepCountsItOnce) {
    // A campaign level (its panel shows the list), taught already: no
    // lesson pauses it.
    for (std::uint32_t n = 0; n < 64; ++n) player().set_lesson_done(n);
    open_level("demo_differences", true);
    step(3);
    const auto* differences = dynamic_cast<const lg::TasksListDifferences*>(game().tasks_list().get());
    ASSERT_NE(differences, nullptr);
    const int before = differences->differences_left();
    ASSERT_GT(before, 1);
    const std::string text = tovre::larkui::Skin::primary()->text("menu/game/interface/tasks_list/differences/left");
    ASSERT_FALSE(pimpl().tasks_list.elements().empty());
    EXPECT_EQ(pimpl().tasks_list.elements().front().text, text + std::to_string(before));

    // A difference: an object whose place in the other picture holds no
    // object of its name; a point of the playfield where it is picked.
    lg::MaterialObjPtr difference;
    tovre::math::Point2f at;
    for (const auto& o : game().objects()) {
        const auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
        if (!m || boost::dynamic_pointer_cast<lg::DynamicObj>(m) || !m->data() || m->data()->item || !m->shape())
            continue;
        const lg::ObjPresentation& p = m->presentation();
        bool twin = false;
        for (const auto& t : game().objects()) {
            const auto n = boost::dynamic_pointer_cast<lg::MaterialObj>(t);
            twin = twin || (n && n->presentation().window_index == 1 - p.window_index &&
                            n->presentation().plane_index == p.plane_index && n->presentation().position == p.position &&
                            n->name() == m->name());
        }
        if (twin) continue;
        tovre::math::RectF r{};
        m->shape()->bounds(r);
        for (float y = r.top + 0.5f; y < r.bottom && !difference; y += 1.0f)
            for (float x = r.left + 0.5f; x < r.right && !difference; x += 1.0f)
                if (game().object_at({x, y}) == m && !panel().is_over_panel({int(x), int(y)})) {
                    difference = m;
                    at = {x, y};
                }
        if (difference) break;
    }
    ASSERT_TRUE(difference);
    int taken = 0;
    const auto handle = controller().session().game_action_listeners().add(
        lg::GameActionType::taken, [&](const lg::GameAction&) { ++taken; });

    const uint64_t where = platform::make_point_param(int(at.x), int(at.y));
    move(int(at.x), int(at.y));
    screens().process_message(platform::msg::left_button_down, 0, where);
    screens().process_message(platform::msg::left_button_up, 0, where);
    screens().process_message(platform::msg::left_button_double_click, 0, where);
    screens().process_message(platform::msg::left_button_up, 0, where);
    step();
    controller().session().game_action_listeners().remove(handle);
    EXPECT_EQ(differences->differences_left(), before - 1);
    EXPECT_GE(taken, 1);
    EXPECT_LE(taken, 2) << "the difference, and its twin in the other picture where it has one";
    EXPECT_FALSE(game().find_object(difference.get())) << "gone with the step";
    step(3);
    ASSERT_FALSE(pimpl().tasks_list.elements().empty());
    EXPECT_EQ(pimpl().tasks_list.elements().front().text, text + std::to_string(before - 1));
}

// Element texts break at blanks only: a word longer than the list stays
// whole on one line. An element is its text 2 pixels wider; the title is
// exactly its text. (A title missing from the text table shows its key.)
TEST_F(TasksListTest, TextsBreakOnlyAtBlanksAndTheTitleIsExactlyItsTextsWidth) {
    const std::string word(60, 'W');
    start_titled({word, "objects/a name of several words"}, 2);
    run(0.05f);
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    ASSERT_TRUE(tasks->title());
    Lark::Font* title_font = skin.font("menu/game/interface/tasks_list/title_font");
    EXPECT_EQ(tasks->title()->get_width(), title_font->string_width(skin.text("menu/tasks_lists/titles")));
    const auto e = elements();
    ASSERT_EQ(e.size(), 2u);
    Lark::Font* font = skin.font("menu/game/interface/tasks_list/elements_font");
    EXPECT_EQ(e[0]->text, "menu/objs/" + word);
    EXPECT_GT(font->string_width(e[0]->text), 320) << "wider than the list";
    EXPECT_EQ(e[0]->image->get_height(), font->get_height()) << "the long word is one line";
    EXPECT_EQ(e[0]->image->get_width(), font->string_width(e[0]->text) + 2);
    EXPECT_EQ(e[1]->image->get_height(), 2 * font->get_height() + font->get_line_spacing_offset())
        << "broken at a blank into two lines";
    EXPECT_LE(e[1]->image->get_width(), 320 + 2);
}

// A back_acceleration of 0 in the skin: the list is built, and an element
// that moves up never brakes and still stops exactly in its place.
TEST_F(TasksListTest, WithoutBrakingAnElementStillStopsExactlyInItsPlace) {
    start(3, 3);
    std::ifstream file("data/skin_en.xml", std::ios::binary);
    std::string skin{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    const std::string from = R"(back_acceleration="600")";
    ASSERT_NE(skin.find(from), std::string::npos);
    skin.replace(skin.find(from), from.size(), R"(back_acceleration="0")");
    varnok_test::TempDir skins;
    skins.write("skin.xml", skin);
    const auto use_skin = [this](const std::string& path) {
        // The values the last skin registered go with it.
        language.load_file("");
        common.load_file("");
        tovre::larkui::Skin::set_skin_file_name(path.c_str());
        tovre::larkui::Skin::create_primary(resources.get());
        tovre::larkui::Skin::create_secondary(resources.get());
    };
    struct Restore {
        std::function<void()> back;
        ~Restore() { back(); }
    } restore{[&] { use_skin("data/skin_en.xml"); }};
    use_skin(skins.path("skin.xml"));
    tasks = std::make_unique<TasksListPanel>(&desktop(), g_interface_node + "/tasks_list");
    for (int i = 0; i < 20; ++i) run(0.05f);
    ASSERT_EQ(tasks->elements().size(), 3u);
    const float freed = elements()[1]->y;
    list->finish(elements()[1]->task);
    float last_speed = 0.0f;
    bool braked = false;
    for (int i = 0; i < 400 && !(tasks->elements().size() == 2 && tasks->elements().back().y == freed); ++i) {
        run(0.01f);
        const float speed = tasks->elements().back().speed;
        braked = braked || (speed < last_speed && speed > 0.0f);
        last_speed = speed;
    }
    ASSERT_EQ(tasks->elements().size(), 2u);
    EXPECT_EQ(tasks->elements().back().y, freed);
    EXPECT_EQ(tasks->elements().back().speed, 0.0f);
    EXPECT_FALSE(braked);
}

TEST_F(TasksListTest, ANumberIsNeverSplitOverTheLastLineBreak) {
    start(1, 1);
    Lark::Font* font = tovre::larkui::Skin::primary()->font("menu/game/interface/tasks_list/elements_font");
    const int width = font->string_width("Left:1234");
    tovre::larkui::TextSpot spot;
    spot.set_font(font);
    spot.set_size({width, 0});
    spot.set_wrap_mode(true);
    spot.set_text("Left:123456");
    spot.fit_box_to_text();
    ASSERT_EQ(spot.lines().size(), 2u);
    ASSERT_TRUE(std::isdigit(static_cast<unsigned char>(spot.lines()[0].back())));
    keep_number_together(spot, width);
    ASSERT_EQ(spot.lines().size(), 2u);
    EXPECT_EQ(spot.lines()[0], "Left:");
    EXPECT_EQ(spot.lines()[1], "123456");
}

TEST_F(InterfaceTest, ContourPicturesAreFittedTwoContourWidthsSmallerThanTheCellAndOutlined) {
    open_level("demo_by_image_contour", true);
    TasksListPanel tasks(&desktop(), g_interface_node + "/tasks_list");
    {
        Lark::Graphics g(&canvas);
        tasks.update_and_draw(g, 0.05f);
    }
    const int cw = static_cast<int>(lg::config::contour_width());
    ASSERT_GT(cw, 0);
    ASSERT_GT(tasks.image_height(), 2 * cw);
    int pictures = 0;
    for (const auto& e : tasks.elements()) {
        if (e.task < 0 || !e.text.empty() || !e.image) continue;
        ++pictures;
        const int w = e.image->get_width(), h = e.image->get_height();
        // The picture fits the cell less the outline's margin on each side,
        // and touches that margin on one axis; the outline fills the margin.
        EXPECT_LE(w, tasks.width()) << "task " << e.task;
        EXPECT_LE(h, tasks.image_height()) << "task " << e.task;
        EXPECT_TRUE(w == tasks.width() || h == tasks.image_height()) << "task " << e.task << ": " << w << " x " << h;
        // Outlined: only the outline's colour is drawn (the task contour
        // colour, black here), some of it, and nothing in the outermost ring.
        const std::uint32_t* px = e.image->get_bits();
        int outline = 0, foreign = 0, ring = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = px[y * w + x];
                if ((p >> 24) == 0) continue;
                ++outline;
                foreign += (p & 0xFFFFFF) != 0;
                ring += x == 0 || y == 0 || x == w - 1 || y == h - 1;
            }
        EXPECT_GT(outline, 0) << "task " << e.task;
        EXPECT_EQ(foreign, 0) << "task " << e.task;
        EXPECT_EQ(ring, 0) << "task " << e.task << ": the outline fades out within its width";
    }
    EXPECT_GT(pictures, 0);
}

}  // namespace
