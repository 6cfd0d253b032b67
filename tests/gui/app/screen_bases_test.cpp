// The game's screen system, its screen bases and the session controller's
// slots and held screens, over small skins.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/font/font.h"
#include "gui/app/basic_screen.h"
#include "gui/app/cursors.h"
#include "gui/app/session_controller.h"
#include "tests/gui/gui_fixture.h"
#include "larkui/input_event.h"
#include "larkui/spots.h"

namespace {

using tovre::larkui::IntPoint;
using tovre::larkui::IntSize;
using tovre::varnok::gui::BasicScreen;
using tovre::varnok::gui::ScreenSlot;

// A screen that writes its life into a log.
class Probe : public BasicScreen {
public:
    // The dialog node is always "menu/probe". When fail is set the constructor throws before
    // logging, so a failed build leaves no "make" entry. Because ~Probe never runs for a partly
    // built object, it leaves no "drop" entry either.
    Probe(tovre::varnok::gui::ScreenSystem& system, std::vector<std::string>* log, std::string name,
          bool fail = false)
        : BasicScreen(system, "menu/probe"), log_(log), name_(std::move(name)) {
        if (fail) throw std::runtime_error("no " + name_);
        log_->push_back("make " + name_);
    }
    // Tests read the order of destruction from these "drop" entries.
    ~Probe() override { log_->push_back("drop " + name_); }
    // The base handling runs first, then the entry records whether the watched weak pointer could
    // still reach the screen at pop time: "held" means alive, "gone" means expired or not watched.
    void on_popped() override {
        BasicScreen::on_popped();
        log_->push_back("popped " + name_ + (held_alive && !held_alive->expired() ? " held" : " gone"));
    }
    // Points at a weak_ptr owned by the test; left null, on_popped always reports "gone".
    const std::weak_ptr<BasicScreen>* held_alive = nullptr;

private:
    // Not owned: the vector must outlive the probe, which the fixture destructor arranges.
    std::vector<std::string>* log_;
    std::string name_;
};

// A fixture whose screens write into its own log member.
class ScreenBases : public gui_test::TempGuiFixture {
protected:
    // The screens write to the log until they go.
    ~ScreenBases() override { destroy_screens(); }
    // Dereferences without a check; the first test confirms the controller exists right after
    // make_skins.
    tovre::varnok::gui::SessionControllerBase& controller() { return *screens().session_controller(); }
    std::vector<std::string> log;
};

TEST_F(ScreenBases, TheControllerStartsAtTheFirstStepNotBefore) {
    make_skins("");
    EXPECT_TRUE(screens().session_controller());
    EXPECT_FALSE(screens().started());
    EXPECT_TRUE(screens().is_empty());
    EXPECT_TRUE(screens().no_pending_actions()) << "nothing queued by the constructor";
    // The first step starts the controller and queues the opening logos, so actions are pending
    // only after it.
    step();
    EXPECT_TRUE(screens().started());
    EXPECT_FALSE(screens().no_pending_actions()) << "the start queued the logos";
}

TEST_F(ScreenBases, ASlotGetterBuildsTheNewScreenBeforeDroppingTheOld) {
    make_skins("");
    // replace_slot forwards the trailing arguments to the Probe constructor and returns the new
    // screen, which the slot then reports.
    Probe* first = controller().replace_slot<Probe>(ScreenSlot::game_pause, &log, "a");
    EXPECT_EQ(controller().slot(ScreenSlot::game_pause), first);
    Probe* second = controller().replace_slot<Probe>(ScreenSlot::game_pause, &log, "b");
    EXPECT_NE(first, second);
    EXPECT_EQ(controller().slot(ScreenSlot::game_pause), second);
    // "make b" comes before "drop a": the replacement is fully built before the old occupant is
    // destroyed.
    EXPECT_EQ(log, (std::vector<std::string>{"make a", "make b", "drop a"}));

    // A constructor that raises leaves the slot as it was.
    EXPECT_THROW(controller().replace_slot<Probe>(ScreenSlot::game_pause, &log, "c", true), std::runtime_error);
    // The failed build of "c" changed nothing: the slot still holds "b".
    EXPECT_EQ(controller().slot(ScreenSlot::game_pause), second);
    // No entry was added after the throw, neither "make c" nor any drop.
    EXPECT_EQ(log.back(), "drop a");
    EXPECT_EQ(controller().slot(ScreenSlot::options), nullptr) << "the other slots are untouched";

    // The slots go from the last to the first with the controller.
    controller().replace_slot<Probe>(ScreenSlot::loading, &log, "first slot");
    // Fills two more slots so that destruction order can be read across three slots.
    controller().replace_slot<Probe>(ScreenSlot::select_game_mode, &log, "last slot");
    // Cleared so the log holds only the drops from the teardown.
    log.clear();
    destroy_screens();
    // The slots are dropped in reverse slot order: select_game_mode, then game_pause, then
    // loading.
    EXPECT_EQ(log, (std::vector<std::string>{"drop last slot", "drop b", "drop first slot"}));
}

TEST_F(ScreenBases, APoppedHeldScreenIsReleasedAfterItsPopAtTheNextUpdate) {
    make_skins("");
    step();  // the start
    // The test holds the first owners; the controller keeps its own copies once the screens are
    // pushed.
    auto modal = std::make_shared<Probe>(screens(), &log, "modal");
    auto plain = std::make_shared<Probe>(screens(), &log, "plain");
    // Weak pointers watch the lifetimes without keeping either screen alive.
    std::weak_ptr<BasicScreen> modal_alive = modal, plain_alive = plain;
    // Only the modal screen reports, in on_popped, whether it is still held.
    modal->held_alive = &modal_alive;
    controller().push_screen(plain);
    controller().push_modal_screen(modal);
    // Each pushed screen gets an entry in the held list, whether plain or modal.
    EXPECT_EQ(controller().held_screens().size(), 2u);
    // After these resets the held list is the only owner of both screens.
    modal.reset();
    plain.reset();
    // The step applies both queued pushes; the modal one, pushed last, ends up on top.
    step();
    EXPECT_EQ(top(), modal_alive.lock().get());
    EXPECT_TRUE(top()->is_modal());

    screens().queue_pop_screen();
    // The step applies the pop, and its update then releases the popped screen's hold.
    step();
    EXPECT_TRUE(modal_alive.expired()) << "released by the update of the step that popped it";
    EXPECT_FALSE(plain_alive.expired()) << "still on the stack";
    // "popped modal held" before "drop modal" shows the screen is destroyed only after on_popped
    // returns.
    const std::vector<std::string> want{"make modal", "make plain", "popped modal held", "drop modal"};
    EXPECT_EQ(log, want) << "alive during its own pop";
    EXPECT_EQ(controller().held_screens().size(), 1u);
    // More updates keep "plain", which is still on the stack and still held.
    step(3);
    EXPECT_FALSE(plain_alive.expired());
}

// ---------------------------------------------------------------- system pointer

TEST_F(ScreenBases, TheSystemPointerIsHiddenOverTheClientAreaOnlyWithCustomCursors) {
    make_skins_with_menu();  // the opening ends on the main menu
    // The opening sequence (no logo pictures, no resources): the logo screen
    // hides the pointer, the loading screen shows it again when it closes.
    step();
    // In system_cursor_calls, false records a hide and true records a show.
    EXPECT_EQ(system_cursor_calls, (std::vector<bool>{false}));
    step(4);
    ASSERT_EQ(top(), controller().slot(ScreenSlot::main_menu));
    EXPECT_EQ(system_cursor_calls, (std::vector<bool>{false, true}));
    // One hide and one show balance the show count back to zero.
    EXPECT_EQ(screens().system_cursor_count(), 0);
    // Cleared so the rows' expected call strings start from the main menu.
    system_cursor_calls.clear();

    struct Row {
        bool custom;
        // std::nullopt stands for an unknown pointer position, which keeps the current visibility.
        std::optional<IntPoint> pointer;
        int count;            // the show count after the step
        const char* calls;    // the visibility changes so far ("h" hidden, "s" shown)
    };
    // The rows run in order and each carries its state into the next. Calls accumulate: for
    // example, the row at (800, 600) still counts as inside with "h" and -1, and the next row at
    // (801, 300) appends "s" and brings the count back to 0.
    const Row rows[] = {
        {false, IntPoint{400, 300}, 0, ""},
        {true, IntPoint{400, 300}, -1, "h"},   // on, inside: hidden
        {true, IntPoint{410, 300}, -1, "h"},   // no second hide
        {true, IntPoint{800, 600}, -1, "h"},   // the edges count as inside
        {true, IntPoint{801, 300}, 0, "hs"},   // out: shown
        {true, IntPoint{900, 300}, 0, "hs"},
        {true, std::nullopt, 0, "hs"},         // unknown: kept
        {true, IntPoint{0, 0}, -1, "hsh"},     // back in
        {true, std::nullopt, -1, "hsh"},
        {false, IntPoint{5, 5}, 0, "hshs"},    // switched off in the options
        {false, IntPoint{900, 5}, 0, "hshs"},
    };
    for (const Row& row : rows) {
        // The setting is written before each step, so a row can switch custom cursors on or off.
        set_user_config("screen/@custom_cursors", row.custom);
        // pointer is the fixture's pointer position, read when the step runs.
        pointer = row.pointer;
        step();
        std::string calls;
        for (bool shown : system_cursor_calls) calls += shown ? "s" : "h";
        EXPECT_EQ(calls, row.calls) << "custom " << row.custom << " count " << row.count;
        EXPECT_EQ(screens().system_cursor_count(), row.count);
        // The cursor manager's enabled flag mirrors the setting row by row.
        EXPECT_EQ(screens().cursor_manager().is_enabled(), row.custom);
    }
}

TEST_F(ScreenBases, TheCursorManagerFollowsThePointerAndTheSetting) {
    make_skins_with_menu();  // the opening ends on the main menu
    // Five steps bring the opening to the main menu before any input is sent.
    step(5);  // the opening sequence: input waits while a push or pop is pending
    move(123, 45);
    step();
    // The position is taken from the move during the step that follows it.
    EXPECT_EQ(screens().cursor_manager().position(), (tovre::math::Point2<int>{123, 45}));
    EXPECT_FALSE(screens().cursor_manager().is_enabled()) << "off when the setting is absent";
    set_user_config("screen/@custom_cursors", true);
    move(7, 9);
    step();
    EXPECT_EQ(screens().cursor_manager().position(), (tovre::math::Point2<int>{7, 9}));
    EXPECT_TRUE(screens().cursor_manager().is_enabled());
    // Turning the setting on also selects cursor kind 0.
    EXPECT_EQ(screens().cursor_manager().current_kind(), 0) << "switching on loads and selects the pointer";
}

TEST_F(ScreenBases, TheLastHiddenPointerIsShownWhenTheSystemGoes) {
    make_skins("");
    // Set before the first step so that the rule's hide joins the logos' hide.
    set_user_config("screen/@custom_cursors", true);
    step();
    EXPECT_EQ(system_cursor_calls, (std::vector<bool>{false}));
    EXPECT_EQ(screens().system_cursor_count(), -2) << "the logos' hide and the rule's hide";
    auto calls = std::make_shared<std::vector<bool>>();
    // The lambda holds its own copy of the shared vector, so the vector stays valid however long
    // the system keeps the callback.
    screens().set_system_cursor_visible = [calls](bool shown) { calls->push_back(shown); };
    destroy_screens();
    // Even with a count of -2, teardown restores the pointer with a single show call.
    EXPECT_EQ(*calls, (std::vector<bool>{true}));
}

// ---------------------------------------------------------------- playlist

TEST_F(ScreenBases, AScreenStartsThePlaylistOfItsNodeWhenActivated) {
    // The skin gives the probe's node a playlist name and a random flag.
    make_skins("", "", R"(<probe playlist="night.xml" playlist_random="true"/><quiet/>)");
    step();
    // The playlist attributes are read at construction, so they can be checked before the probe is
    // pushed.
    Probe probe(screens(), &log, "p");
    EXPECT_EQ(probe.playlist_name(), "night.xml");
    EXPECT_TRUE(probe.playlist_random());
    // services.playlists records each started playlist as a name and random-flag pair.
    EXPECT_TRUE(services.playlists.empty()) << "not before it is activated";
    screens().queue_push_screen(&probe);
    // The step applies the push; activation then starts the node's playlist with its flag.
    step();
    EXPECT_EQ(services.playlists, (std::vector<std::pair<std::string, bool>>{{"night.xml", true}}));

    probe.set_playlist("night.xml");
    EXPECT_EQ(services.playlists.size(), 1u) << "the same name is not started again";
    probe.set_playlist_random(false);
    EXPECT_EQ(services.playlists.size(), 1u) << "the flag is only stored";
    // A new name starts at once, using the flag stored just before: false.
    probe.set_playlist("day.xml");
    EXPECT_EQ(services.playlists.back(), (std::pair<std::string, bool>{"day.xml", false}));

    screens().queue_pop_screen();
    step();
    // The step that applied the queued pop marks the probe as popped.
    EXPECT_TRUE(probe.popped());
}

TEST_F(ScreenBases, AScreenWithoutPlaylistStartsNoMusic) {
    make_skins("", "", R"(<probe/>)");
    step();
    Probe probe(screens(), &log, "p");
    // With no attributes, the name is empty and the flag false, so activation starts nothing.
    EXPECT_EQ(probe.playlist_name(), "");
    EXPECT_FALSE(probe.playlist_random());
    screens().queue_push_screen(&probe);
    step(2);
    EXPECT_TRUE(services.playlists.empty());
    // Two steps with no pop leave the probe on the stack.
    EXPECT_FALSE(probe.popped());
}

// ---------------------------------------------------------------- text dialog

class TextDialog : public ScreenBases {
protected:
    // The pictures are registered before the skins are built, so the skins can find them.
    void SetUp() override {
        picture("data/frame.tga", 300, 200, 0xFF403060u);
        picture("data/big.tga", 360, 240, 0xFF604030u);
        // Dialog type "small" sets the frame and the title and text styles. quit, pause and lost
        // refer to it and add their own text places. Only pause and lost name a background, and
        // the one lost names was never registered.
        make_skins(R"(<dialogs><small dimensions="320; 180">
                        <title position="7; 14" color="250; 240; 200"><font id="TitleFont"/></title>
                        <text color="200; 200; 255"><font id="TextFont"/></text>
                      </small></dialogs>
                      <quit type="small"><text position="20; 60"/></quit>
                      <pause type="small" background="data/big"><text position="30; 70"/></pause>
                      <lost type="small" background="data/nothing_here"><text position="30; 70"/></lost>)",
                   R"(<quit title="Leave?" text="The candle still burns."/>
                      <other title="Well done" text="All found."/>)",
                   "",
                   R"(<Resources id="Common">
                        <Font id="TitleFont" path="!sys:DejaVu Sans" size="20" bold="1"/>
                        <Font id="TextFont" path="!sys:DejaVu Sans" size="14"/>
                      </Resources>)");
        // On failure the message shows the resource manager's error text.
        ASSERT_TRUE(resources->load_group("Common")) << resources->get_error_text();
    }
};

TEST_F(TextDialog, TitleCentredAtTheTypesPlaceBodyAtTheDialogsOwn) {
    tovre::varnok::gui::ModalScreenWithText quit(screens(), "menu/quit");
    EXPECT_EQ(quit.node(), "menu/quit");
    // The type attribute "small" resolves the dialog node under menu/dialogs, and the skin path
    // follows it.
    EXPECT_EQ(quit.dialog_node(), "menu/dialogs/small");
    EXPECT_EQ(quit.skin_path(), "menu/dialogs/small");
    EXPECT_EQ(quit.size(), (IntSize{320, 180})) << "the type's frame";

    tovre::larkui::StringSpot& title = quit.title();
    tovre::larkui::TextSpot& text = quit.text();
    EXPECT_EQ(title.text(), "Leave?");
    EXPECT_EQ(text.text(), "The candle still burns.");
    ASSERT_NE(title.font(), nullptr);
    // The title's width is its text width plus 20; the position below centres it with integer
    // division, x = (320 - width) / 2.
    const int title_width = title.font()->string_width("Leave?") + 20;
    EXPECT_EQ(title.text_size().width, title_width);
    EXPECT_EQ(title.position(), (IntPoint{(320 - title_width) / 2, 14})) << "only y from the type's place";
    EXPECT_EQ(title.size(), title.text_size());
    // A three-part skin colour becomes opaque, with alpha 255.
    EXPECT_EQ(title.color(), Lark::Color(250, 240, 200, 255));
    // The body's place comes from the quit node's own text element, not from the type.
    EXPECT_EQ(text.position(), (IntPoint{20, 60}));
    EXPECT_EQ(text.size(), (IntSize{320, 180})) << "the body spans the screen's size";

    // Another node's texts, laid out at this dialog's own places.
    quit.set_texts_from("menu/other");
    // set_texts_from takes only the texts from another node; the layout and node stay those of
    // quit.
    EXPECT_EQ(title.text(), "Well done");
    EXPECT_EQ(text.text(), "All found.");
    EXPECT_EQ(title.position().x, (320 - (title.font()->string_width("Well done") + 20)) / 2);
    EXPECT_EQ(text.position(), (IntPoint{20, 60}));
    EXPECT_EQ(quit.node(), "menu/quit");
}

TEST_F(TextDialog, MissingTextsShowTheirKeys) {
    tovre::varnok::gui::ModalScreenWithText pause(screens(), "menu/pause");
    // The text document has no entry for pause, so each spot shows its key, the node path plus
    // "/@title" or "/@text".
    EXPECT_EQ(pause.title().text(), "menu/pause/@title");
    EXPECT_EQ(pause.text().text(), "menu/pause/@text");
}

TEST_F(TextDialog, ABackgroundPictureSizesTheRootControl) {
    tovre::varnok::gui::ModalScreenWithText pause(screens(), "menu/pause");
    // The 360 x 240 background overrides the type's 320 x 180 size.
    EXPECT_EQ(pause.size(), (IntSize{360, 240}));
    ASSERT_NE(pause.control().background_image(), nullptr);
    EXPECT_EQ(pause.control().background_image()->get_width(), 360);
    // The body keeps the size it was given before the background was applied.
    EXPECT_EQ(pause.text().size(), (IntSize{320, 180})) << "laid out before the picture came";

    tovre::varnok::gui::ModalScreenWithText lost(screens(), "menu/lost");
    EXPECT_EQ(lost.size(), (IntSize{320, 180})) << "a missing picture keeps the skin's size";
}

// ---------------------------------------------------------------- any key

TEST_F(ScreenBases, TheAnyKeyControlTakesSpaceAndTheLeftPressOnly) {
    make_skins("");
    Probe probe(screens(), &log, "p");
    // The control is attached to the probe's root control.
    tovre::varnok::gui::DummyAnyKeyScreenControl control(probe.control());
    int called = 0;
    control.set_callback([&] { ++called; });
    tovre::larkui::Input& input = screens().input();
    using namespace tovre::larkui;

    struct Row {
        const char* what;
        std::unique_ptr<events::Event> event;
        // wanted is the wants_event answer, handled the handle_event answer, and calls whether the
        // callback fires once.
        bool wanted, handled, calls;
    };
    // Enter and space release are wanted but not handled; only a left press and a space press fire
    // the callback.
    Row rows[] = {
        {"left press", std::make_unique<SelectPressEvent>(input), true, true, true},
        {"left release", std::make_unique<SelectReleaseEvent>(input), false, false, false},
        {"right press", std::make_unique<ContextPressEvent>(input), false, false, false},
        {"mouse move", std::make_unique<PositionEvent>(input, std::pair<int, int>{3, 4}), false, false, false},
        {"space press", std::make_unique<KeyPressEvent>(input, 32, 0), true, true, true},
        {"enter press", std::make_unique<KeyPressEvent>(input, 13, 0), true, false, false},
        {"space release", std::make_unique<KeyReleaseEvent>(input, 32), true, false, false},
        {"character", std::make_unique<CharEvent>(input, uint8_t('a'), uint8_t(0)), false, false, false},
    };
    for (Row& row : rows) {
        EventResult wanted;
        control.wants_event(wanted, *row.event);
        EXPECT_EQ(wanted.get(), row.wanted) << row.what;
        const int before = called;
        EventResult handled;
        handled.set(!row.handled);  // the answer must be written either way
        control.handle_event(handled, *row.event);
        EXPECT_EQ(handled.get(), row.handled) << row.what;
        // Counting from before each event isolates that event's callback calls.
        EXPECT_EQ(called - before, row.calls ? 1 : 0) << row.what;
    }

    tovre::varnok::gui::DummyAnyKeyScreenControl silent(probe.control());
    EventResult handled;
    KeyPressEvent space(input, 32, 0);
    // The control without a callback still reports a space press as handled.
    silent.handle_event(handled, space);
    EXPECT_TRUE(handled.get()) << "handled without a callback too";
}

}  // namespace
