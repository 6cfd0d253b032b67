// The best-results table over the demo data: the time format, the rows from
// the session, the skin's defaults after a clear, and closing.
#include <gtest/gtest.h>

#include <algorithm>

#include <cerrno>

#include "Core/save_paths.h"
#include "Core/session.h"
#include "Core/skin_values.h"
#include "gui/menus/best_results_screen.h"
#include "gui/dialogs/dialogs.h"
#include "tests/gui/menus/menu_screen_fixture.h"
#include "larkui/buttons.h"
#include "larkui/spots.h"
#include "platform/fs.h"
#include "tovre/player_notices.h"

namespace {

using tovre::varnok::core::LevelResultPtr;
using tovre::varnok::core::PlayResult;
using tovre::varnok::core::ResultEntry;
using tovre::varnok::gui::BestResultsScreen;
using tovre::varnok::gui::ScreenSlot;
using tovre::varnok::gui::format_play_time;

using Rows = std::vector<std::pair<std::string, std::string>>;

// The demo skin's default table.
const Rows demo_defaults = {{"Marla", "00:45:30"},
                            {"Old Tobias", "00:55:15"},
                            {"Wren", "01:05:02"},
                            {"Hollis", "01:14:48"},
                            {"Agathe", "01:25:20"}};

// Each case traces the split into hours, minutes and seconds. For example, 3723 = 1*3600 + 2*60 +
// 3 gives 01:02:03. Hours are not capped at 24, so 360000 gives 100:00:00. The largest uint32,
// 4294967295, is 1193046 hours with 1695 s left, which is 28 min 15 s.
TEST(FormatPlayTime, HoursMinutesAndSecondsWithAtLeastTwoDigits) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "00:00:00"},     {59, "00:00:59"},      {60, "00:01:00"},        {3599, "00:59:59"},
        {3600, "01:00:00"},  {3723, "01:02:03"},    {86399, "23:59:59"},     {360000, "100:00:00"},
        // Each part at 9 (the last with a leading zero) and at 10.
        {32949, "09:09:09"}, {36610, "10:10:10"},
        {4294967295u, "1193046:28:15"},
    };
    // The seconds value is streamed into the failure message, so a failing case names its input.
    for (const auto& [seconds, text] : cases) EXPECT_EQ(format_play_time(seconds), text) << seconds;
}

// Each test starts on the main menu with an emptied table and adds its own times through the
// session before opening the screen.
class BestResults : public gui_test::MenuScreenFixture {
protected:
    tovre::varnok::core::SingleSession& session() { return controller().session(); }

    // Opens the screen over the main menu as the main menu does (modally),
    // with the results emptied first unless `keep`.
    BestResultsScreen* open_results() {
        // The screen is pushed modally so the main menu stays below it. It is stepped until shown
        // before it is returned, so tests read its rows as displayed.
        BestResultsScreen* results = controller().best_results_screen();
        screens().queue_push_modal_screen(results);
        step_until_shown(results);
        return results;
    }

    void add_time(const std::string& name, std::int32_t seconds) {
        // Each time becomes a ResultEntry holding a new PlayResult through LevelResultPtr.
        session().add_best_time(ResultEntry(name, LevelResultPtr(new PlayResult(seconds))));
    }

    static Rows rows(const BestResultsScreen& screen) {
        Rows out;
        const auto& spots = screen.spots();
        // Spots are read two at a time, name then time. The i + 1 < size bound drops an unpaired
        // last spot instead of reading past the end, so 20 spots give 10 rows and 3 spots give 1.
        for (std::size_t i = 0; i + 1 < spots.size(); i += 2) out.emplace_back(spots[i]->text(), spots[i + 1]->text());
        return out;
    }

    void SetUp() override {
        open_main_menu();
        // The table is cleared after the menu opens, so every test starts empty whatever earlier
        // runs stored.
        session().clear_results();
    }
};

TEST_F(BestResults, TheTenBestTimesAreShownBestFirstOneRowBelowTheOther) {
    // Eleven times are added slowest first (1100 s down to 100 s). The table must therefore sort
    // them and drop P11, the slowest, to keep ten.
    for (int i = 11; i >= 1; --i) add_time("P" + std::to_string(i), i * 100);
    BestResultsScreen* results = open_results();
    Rows expected;
    for (int i = 1; i <= 10; ++i) expected.emplace_back("P" + std::to_string(i), format_play_time(i * 100));
    EXPECT_EQ(rows(*results), expected);
    EXPECT_TRUE(results->clear_button().is_enabled());
    // Names at 90;118 and times at 350;118 of the frame, each row 26 lower,
    // every spot as large as its text: all ten rows between the frame's
    // heading (down to y 106) and its buttons (from y 392).
    const auto& spots = results->spots();
    // There are two spots per row for ten rows. The ASSERT stops the loop before it indexes a
    // shorter list.
    ASSERT_EQ(spots.size(), 20u);
    for (std::size_t row = 0; row < 10; ++row) {
        SCOPED_TRACE(row);
        const auto& name = *spots[2 * row];
        const auto& time = *spots[2 * row + 1];
        // The last row sits at y 118 + 26 * 9 = 352, which leaves a text up to 40 high above the
        // buttons at 392.
        EXPECT_EQ(name.position(), (tovre::math::Point2<int>(90, 118 + 26 * int(row))));
        EXPECT_EQ(time.position(), (tovre::math::Point2<int>(350, 118 + 26 * int(row))));
        EXPECT_GE(name.position().y, 106);
        EXPECT_LE(name.position().y + name.size().height, 392);
        EXPECT_LE(time.position().y + time.size().height, 392);
        EXPECT_EQ(name.size(), name.text_size());
        // A time text wider than 20 rules out an empty text whose spot is sized to nothing.
        EXPECT_GT(time.text_size().width, 20);
        EXPECT_EQ(time.size(), time.text_size());
    }
}

TEST_F(BestResults, AnEmptyTableShowsTheSkinsDefaultsWithoutWritingTheFile) {
    // On a full disk: opening the table tries no save, so nothing is told.
    const std::string file = tovre::varnok::core::results_file_path();
    // Size and modification time are read before opening, so the checks after it show the file was
    // not rewritten.
    const std::int64_t size_before = platform::fs::file_info(file).size;
    const std::int64_t written_before = platform::fs::file_info(file).modified_ns;
    tovre::reset_player_notices();
    // Writes fail with ENOSPC while the fault is set. It is cleared right after opening, so later
    // steps and teardown write normally.
    platform::fs::inject_fault(platform::fs::FaultOp::write, ENOSPC, 1 << 30);
    BestResultsScreen* results = open_results();
    platform::fs::clear_faults();
    EXPECT_EQ(rows(*results), demo_defaults);
    // The defaults are copied into the session's own table, not only shown, so best_times(10)
    // returns five entries.
    EXPECT_EQ(session().best_times(10).size(), demo_defaults.size()) << "the defaults went into the table";
    EXPECT_EQ(platform::fs::file_info(file).size, size_before);
    EXPECT_EQ(platform::fs::file_info(file).modified_ns, written_before);
    EXPECT_FALSE(tovre::has_player_notices());
}

TEST_F(BestResults, ClearingAskedAndAcceptedShowsTheDefaultsRightAway) {
    add_time("Quick", 59);
    add_time("Slow", 3600);
    BestResultsScreen* results = open_results();
    EXPECT_EQ(rows(*results), (Rows{{"Quick", "00:00:59"}, {"Slow", "01:00:00"}}));

    // Cancelled: nothing changes.
    click_at(centre_of(results->clear_button()));
    // The click only queues the confirmation. Two steps let it reach the top before it is looked
    // up.
    step(2);
    auto* confirm = dynamic_cast<tovre::varnok::gui::ConfirmRemoveResultsScreen*>(top());
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm, controller().slot(ScreenSlot::confirm_remove_results));
    step_until_shown(confirm);
    // Escape (27) cancels the confirmation, and later Enter (13) accepts it.
    key(27);
    step(3);
    EXPECT_EQ(top(), results);
    EXPECT_EQ(rows(*results), (Rows{{"Quick", "00:00:59"}, {"Slow", "01:00:00"}}));
    EXPECT_EQ(session().best_times(10).size(), 2u);

    // Accepted: emptied, then the defaults as soon as the dialog is gone.
    click_at(centre_of(results->clear_button()));
    step(2);
    confirm = dynamic_cast<tovre::varnok::gui::ConfirmRemoveResultsScreen*>(top());
    ASSERT_NE(confirm, nullptr);
    step_until_shown(confirm);
    key(13);
    // After three steps the dialog is gone and the screen below has rebuilt its rows from the
    // emptied, then defaulted, table.
    step(3);
    EXPECT_EQ(top(), results);
    EXPECT_EQ(rows(*results), demo_defaults);
}

// The pixels of a rectangle of the frame.
std::vector<uint32_t> pixels(Lark::MemoryImage& frame, tovre::larkui::IntPoint at, tovre::larkui::IntSize size) {
    std::vector<uint32_t> out;
    for (int y = at.y; y < at.y + size.height; ++y)
        for (int x = at.x; x < at.x + size.width; ++x) out.push_back(frame.get_bits()[y * 800 + x]);
    return out;
}

TEST_F(BestResults, ARebuiltTableIsPaintedAgain) {
    add_time("Ann", 59);
    BestResultsScreen* results = open_results();
    // Where the first name is painted (outside anything that covers it later).
    const auto& name = *results->spots().at(0);
    const tovre::larkui::IntPoint at = results->control().absolute_position();
    const tovre::larkui::IntPoint corner{at.x + name.left(), at.y + name.top()};
    const tovre::larkui::IntSize size{name.width(), name.height()};
    const std::vector<uint32_t> before = pixels(frame, corner, size);
    session().clear_results();
    add_time("Bob", 61);
    // on_activated is called directly to rebuild the rows from the changed session. The differing
    // pixels below show the new name was painted, not only stored.
    results->on_activated();
    step();
    EXPECT_EQ(rows(*results), (Rows{{"Bob", "00:01:01"}}));
    EXPECT_NE(pixels(frame, corner, size), before);
}

// The session's skin view without any default line.
struct NoDefaults : tovre::varnok::core::SkinValues {
    // Every lookup reports no attribute, zero numbers and the key itself as text, so the screen
    // finds no default rows.
    bool has_attribute(const std::string&, const std::string&) const override { return false; }
    std::int32_t get_int(const std::string&, const std::string&) const override { return 0; }
    std::string text(const std::string& key) const override { return key; }
};

TEST_F(BestResults, WithoutTimesAndDefaultsThereAreNoRowsAndNothingToClear) {
    NoDefaults skin;
    // set_primary_skin_values returns the values it replaces, and those are put back at the end.
    tovre::varnok::core::SkinValues* previous = tovre::varnok::core::set_primary_skin_values(&skin);
    BestResultsScreen* results = open_results();
    EXPECT_TRUE(results->spots().empty());
    EXPECT_FALSE(results->clear_button().is_enabled());
    tovre::varnok::core::set_primary_skin_values(previous);
}

TEST_F(BestResults, EscapeAndCancelCloseTheScreen) {
    // Each round opens the screen afresh. After either way of closing, only the main menu is left
    // on the stack.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "cancel");
        BestResultsScreen* results = open_results();
        if (escape) key(27);
        else click_at(centre_of(results->cancel_button()));
        step(2);
        EXPECT_TRUE(is_top(ScreenSlot::main_menu));
        EXPECT_EQ(screens().stack().size(), 1u);
    }
}

}  // namespace
