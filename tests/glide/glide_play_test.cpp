// Playing the glide board: pressing and dragging a line, the match preview,
// releasing, the removal and the refill with its cascades, and the hint.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tovre/paths.h"
#include "tovre/config/config_document.h"
#include "larkui/sound_helpers.h"
#include "tests/common/temp_dir.h"
#include "tests/glide/glide_test_support.h"
#include "tests/larkui/fake_sound.h"

namespace {

using namespace glide_test;

// Sounds go to a fake sound manager that records every name asked for.
class GlidePlay : public ::testing::Test {
protected:
    GlidePlay() : current(dir.path()) { Lark::set_data_folder(dir.path("user")); }
    ~GlidePlay() override {
        tovre::larkui::stop_all_sounds();
        Lark::set_data_folder("");
    }
    // How often a sound of that name was played.
    int played(const std::string& name) const {
        return int(std::count_if(sound.sounds->asked.begin(), sound.sounds->asked.end(), [&](const std::string& n) {
            return n.size() >= name.size() && n.compare(n.size() - name.size(), name.size(), name) == 0;
        }));
    }

    varnok_test::TempDir dir;
    varnok_test::ScopedCurrentFolder current;
    sound_test::SoundApp sound;
};

// Sliding row 0 one cell to the right brings its 'a' over the two 'a' of
// column 1; nothing else on the board makes a run.
const std::vector<std::string> one_move = {"abcde", "cadbc", "dabec", "becda", "cdaeb"};

TEST_F(GlidePlay, APressCountsOnlyOnAnIdleBoardAndAClickChangesNothing) {
    Board b(5, 5, 5, 3);
    b.create_tagged(one_move);
    b.mouse = {29, 25};  // left of the board
    EXPECT_FALSE(b.game.on_select_press());
    b.mouse = b.centre(4, 4);
    b.mouse.x += 5;  // the board's right edge is outside
    EXPECT_FALSE(b.game.on_select_press());
    EXPECT_FALSE(b.game.is_pressed());
    EXPECT_EQ(played("user_catch_line"), 0);

    b.mouse = b.centre(2, 2);
    ASSERT_TRUE(b.game.on_select_press());
    EXPECT_EQ(played("user_catch_line"), 1);
    b.step();
    EXPECT_EQ(b.game.state(), 2) << "dragging";
    b.step();
    b.game.on_select_release();
    b.step();
    EXPECT_TRUE(b.game.lines().empty());
    EXPECT_EQ(b.kinds(), one_move);
    EXPECT_EQ(b.tag_at(2, 2), 13) << "the same element";
    EXPECT_EQ(played("user_release_line"), 0) << "no line was caught";
    EXPECT_EQ(b.game.state(), 1) << "the cursor over an idle board";

    // While a line moves, and while elements disappear, presses are ignored.
    b.slide(0, 0, 10, 0);
    ASSERT_FALSE(b.game.lines().empty());
    EXPECT_FALSE(b.game.on_select_press());
    ASSERT_TRUE(b.step_while([&] { return !b.game.lines().empty(); }));
    b.step();
    ASSERT_TRUE(b.game.is_consuming());
    b.mouse = b.centre(3, 3);
    EXPECT_FALSE(b.game.on_select_press());
    EXPECT_NE(b.game.state(), 1);
}

TEST_F(GlidePlay, TheFirstMovementDecidesBetweenRowAndColumn) {
    struct Case {
        int dx, dy;
        bool column;
    };
    for (const Case& c : {Case{3, 5, true}, Case{5, 3, false}, Case{4, 4, false}, Case{-4, 4, false},
                          Case{0, -1, true}, Case{-7, 0, false}}) {
        Board b(5, 5, 5, 3);
        b.create_with(one_move);
        b.mouse = b.centre(1, 3);
        ASSERT_TRUE(b.game.on_select_press());
        b.step();
        EXPECT_TRUE(b.game.lines().empty()) << "no movement yet";
        b.mouse = {b.mouse.x + c.dx, b.mouse.y + c.dy};
        b.step();
        // Later movement along the other axis changes nothing.
        b.mouse = {b.mouse.x + 9 * c.dy, b.mouse.y + 9 * c.dx};
        b.step();
        ASSERT_NE(b.game.caught_line(), nullptr) << c.dx << "," << c.dy;
        const GlideLine& line = *b.game.caught_line();
        EXPECT_EQ(line.is_vertical(), c.column) << c.dx << "," << c.dy;
        EXPECT_EQ(line.index(), c.column ? 1 : 3);
        EXPECT_EQ(b.game.drag_direction(), c.column ? Point(0, 1) : Point(1, 0));
        EXPECT_EQ(line.elements().size(), 5u);
        for (int k = 0; k < 5; ++k) {
            const Point cell = c.column ? Point(1, k) : Point(k, 3);
            EXPECT_EQ(b.game.element_at(cell), nullptr) << "lifted out of the grid";
            EXPECT_EQ(line.elements()[std::size_t(k)]->kind(), one_move[std::size_t(cell.y)][std::size_t(cell.x)] - 'a');
        }
    }
}

TEST_F(GlidePlay, TheLineFollowsTheCursorFreelyAndWrapsRoundTheBoard) {
    Board b(5, 5, 5, 3);
    b.create_with(one_move);
    b.mouse = b.centre(2, 1);
    ASSERT_TRUE(b.game.on_select_press());
    b.mouse.x += 1;
    b.step();
    ASSERT_NE(b.game.caught_line(), nullptr);
    for (int dx : {126, -133, 3, -7}) {
        b.mouse.x = b.centre(2, 1).x + dx;
        b.step();
        const GlideLine& line = *b.game.caught_line();
        EXPECT_EQ(line.offset(), float(30 + dx)) << "no limit: " << dx;
        // Every element is drawn at its place and at copies a board width
        // apart; together they cover each column of the board once.
        std::vector<int> covered(5, 0);
        for (int i = 0; i < 5; ++i) {
            std::vector<tovre::math::Point2f> at;
            line.draw_positions(i, 10, 10, at);
            for (const tovre::math::Point2f& p : at) {
                EXPECT_EQ(p.y, 30.0f);
                if (p.x + 10.0f > 30.0f && p.x < 80.0f) {
                    for (int col = 0; col < 5; ++col) {
                        const float l = 30.0f + 10.0f * float(col);
                        if (p.x < l + 10.0f && p.x + 10.0f > l) ++covered[std::size_t(col)];
                    }
                }
            }
        }
        const int split = (dx % 10 + 10) % 10 != 0 ? 2 : 1;  // each column shows two part elements
        for (int col = 0; col < 5; ++col) EXPECT_EQ(covered[std::size_t(col)], split) << dx << " column " << col;
    }
}

TEST_F(GlidePlay, ThePreviewStartsWithinTheStartDistanceAndStaysWithinTheKeepDistance) {
    Board b(5, 5, 5, 3);
    b.settings->dist_start = 2;
    b.settings->dist_finish = 4;
    b.create_with(one_move);
    const Point press = b.centre(0, 0);
    b.mouse = press;
    ASSERT_TRUE(b.game.on_select_press());
    struct Step {
        int dx;
        bool shown;
    };
    // dx from the press; the aligned place of a run is dx = 10 (distance |dx - 10|).
    for (const Step& s : {Step{7, false}, Step{8, true}, Step{7, true}, Step{6, true}, Step{5, false},
                          Step{7, false}, Step{12, true}, Step{14, true}, Step{15, false}}) {
        b.mouse.x = press.x + s.dx;
        b.step();
        const tovre::glide::MatchPreview& p = b.game.match_preview();
        EXPECT_EQ(!p.empty(), s.shown) << "dx " << s.dx;
        if (!s.shown) continue;
        EXPECT_EQ(p.shift, 1);
        EXPECT_EQ(p.cells, (std::vector<Point>{{1, 1}, {1, 2}}));
        EXPECT_EQ(p.line_indices, (std::vector<std::int32_t>{0}));
        EXPECT_TRUE(b.game.element_at({1, 1})->is_active());
        EXPECT_EQ(b.game.element_at({1, 2})->state(), GlideElement::active);
        EXPECT_TRUE(b.game.caught_line()->elements()[0]->is_active());
        EXPECT_FALSE(b.game.caught_line()->elements()[1]->is_active());
        EXPECT_FALSE(b.game.element_at({2, 1})->is_active());
    }
    EXPECT_EQ(b.game.element_at({1, 1})->state(), GlideElement::normal0) << "no longer active";
}

TEST_F(GlidePlay, WithoutAPreviewTheLineSlidesBackAllTheWayEvenAfterTurns) {
    Board b(5, 5, 5, 3);
    b.create_tagged(one_move);
    b.slide(0, 0, 2 * 50 + 25, 0);  // two turns and a half cell: no alignment near
    ASSERT_EQ(b.game.lines().size(), 1u);
    const GlideLine& line = *b.game.lines().front();
    EXPECT_EQ(line.offset(), 30.0f + 125.0f) << "no jump into the board";
    EXPECT_EQ(line.shift(), 0);
    EXPECT_EQ(line.target_coordinate(), 30);
    EXPECT_FALSE(b.game.is_check_pending());
    float previous = line.offset();
    int steps = 0;
    while (!b.game.lines().empty() && steps < 500) {
        EXPECT_LE(b.game.lines().front()->offset(), previous);
        previous = b.game.lines().front()->offset();
        b.step();
        ++steps;
    }
    EXPECT_GT(steps, 3) << "it slides";
    EXPECT_EQ(b.kinds(), one_move);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(b.tag_at(c, 0), 1 + c) << "the same elements back in place";
    EXPECT_EQ(played("line_attaching"), 1);
    EXPECT_EQ(played("user_release_line"), 1);
    EXPECT_FALSE(b.game.is_consuming());
}

TEST_F(GlidePlay, WithAPreviewTheLineJumpsIntoTheBoardAndMovesUnderHalfACell) {
    Board b(5, 5, 5, 3);
    b.create_with(one_move);
    b.slide(0, 0, 2 * 50 + 8, 0);  // two turns, then 2 short of the run's place
    ASSERT_EQ(b.game.lines().size(), 1u);
    const GlideLine& line = *b.game.lines().front();
    EXPECT_EQ(line.offset(), 30.0f + 8.0f);
    EXPECT_EQ(line.shift(), 1);
    EXPECT_EQ(line.target_coordinate(), 40);
    EXPECT_TRUE(b.game.is_check_pending());
    for (int n = 0; !b.game.lines().empty(); ++n) {
        ASSERT_LT(n, 500) << "the line never lands";
        EXPECT_GE(b.game.lines().front()->offset(), 38.0f);
        EXPECT_LE(b.game.lines().front()->offset(), 40.0f);
        b.step();
    }
    EXPECT_EQ(b.kinds()[0], "eabcd");
    EXPECT_EQ(played("line_attaching"), 0) << "the landing completes runs: no arrival sound";
    b.step();
    EXPECT_TRUE(b.game.is_consuming());
    for (const Point& cell : {Point(1, 0), Point(1, 1), Point(1, 2)})
        EXPECT_EQ(b.game.element_at(cell)->state(), GlideElement::disappear);
    EXPECT_EQ(b.game.element_at({0, 0})->state(), GlideElement::normal0);
    EXPECT_EQ(played("elements_disappearing"), 1);
}

TEST_F(GlidePlay, TwoMarkedGroupsInAColumnMakeTwoFallingLinesAndOnlyTheUpperBringsNewOnes) {
    Board b(6, 5, 5, 3);
    b.settings->num_consume_for_complete = 6;
    b.create_tagged({"acacd", "aadde", "dbcaa", "bdbcd", "bbede", "ceede"});  // no idle draws
    // Column 2 one cell down: runs in rows 1 and 4 across columns 0 to 2.
    b.slide(2, 0, 0, 10);
    ASSERT_TRUE(b.step_while([&] { return !b.game.is_consuming(); }));
    // The tags of the elements in the columns, as they lie now (column 2 moved down).
    std::vector<std::vector<int>> old(3);
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 6; ++r) old[std::size_t(c)].push_back(b.tag_at(c, r));
    EXPECT_EQ(old[2], (std::vector<int>{28, 3, 8, 13, 18, 23}));
    for (int c = 0; c < 3; ++c)
        for (int r : {1, 4}) EXPECT_EQ(b.game.element_at({c, r})->state(), GlideElement::disappear);
    EXPECT_EQ(b.game.element_at({3, 1})->state(), GlideElement::normal0);
    const std::size_t draws = b.random.draws.size();
    // The refill's kinds, 1 to 4 and 0 again, each followed by an idle draw of tag 0.
    for (int i = 0; i < 6; ++i) b.random.script.insert(b.random.script.end(), {std::int32_t((i + 1) % 5), 0});
    ASSERT_TRUE(b.step_while([&] { return b.game.is_consuming(); }));
    EXPECT_TRUE(b.random.script.empty());
    EXPECT_EQ(b.actions, 1);
    EXPECT_EQ(b.game.consumed_count(), 6);
    EXPECT_TRUE(b.game.is_complete());
    EXPECT_TRUE(b.game.is_check_pending());

    ASSERT_EQ(b.game.lines().size(), 6u);
    std::vector<const GlideLine*> lines;
    for (const auto& l : b.game.lines()) lines.push_back(l.get());
    // Two new elements per column, each a kind draw then an idle-time draw.
    ASSERT_EQ(b.random.draws.size(), draws + 12);
    for (int c = 0; c < 3; ++c) {
        const GlideLine& lower = *lines[std::size_t(2 * c)];
        const GlideLine& upper = *lines[std::size_t(2 * c + 1)];
        EXPECT_TRUE(lower.is_vertical() && upper.is_vertical());
        EXPECT_FALSE(lower.is_wrapping() || upper.is_wrapping());
        EXPECT_EQ(lower.index(), c);
        EXPECT_EQ(upper.index(), c);
        // Rows 2 and 3 fall onto rows 3 and 4, brought nothing new.
        ASSERT_EQ(lower.elements().size(), 2u);
        EXPECT_EQ(Board::tag(lower.elements()[0].get()), old[std::size_t(c)][2]);
        EXPECT_EQ(Board::tag(lower.elements()[1].get()), old[std::size_t(c)][3]);
        EXPECT_EQ(lower.offset(), 20.0f + 20.0f);
        EXPECT_EQ(lower.shift(), 3);
        // Row 0 falls onto row 2 with the two new ones above it, from above the board.
        ASSERT_EQ(upper.elements().size(), 3u);
        EXPECT_EQ(Board::tag(upper.elements()[2].get()), old[std::size_t(c)][0]);
        EXPECT_EQ(upper.offset(), 20.0f - 20.0f);
        EXPECT_EQ(upper.shift(), 0);
        for (int i = 0; i < 2; ++i) {
            const GlideElement& fresh = *upper.elements()[std::size_t(i)];
            EXPECT_EQ(Board::tag(&fresh), 0) << "made new, column " << c << " new " << i;
            // Made in order from the bottom up, kinds rand % 5.
            const std::size_t draw = draws + std::size_t(4 * c + 2 * (1 - i));
            EXPECT_EQ(fresh.kind(), b.random.draws[draw] % 5) << "column " << c << " new " << i;
            EXPECT_EQ(fresh.line_index(), i);
        }
        for (int r = 0; r < 5; ++r) EXPECT_EQ(b.game.element_at({c, r}), nullptr) << c << "," << r;
    }
    EXPECT_LT(b.settle(), 2000);
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 6; ++r) EXPECT_NE(b.game.element_at({c, r}), nullptr);
}

TEST_F(GlidePlay, ElementsOfKindsWithDifferentDisappearTimesAreRemovedTogetherOnceAllHaveFinished) {
    Board b(5, 5, 5, 3);
    // 'a' disappears in 0.2 s, 'b' in 1 s.
    b.settings->elements[1].states[GlideElement::disappear].animation_time = 1.0f;
    b.settings->normal1_pause_min = b.settings->normal1_pause_max = 1000.0f;
    b.create_with({"babde", "daecd", "cbdea", "eccab", "dabce"});
    ASSERT_FALSE(b.has_run());
    // Column 1 three cells down: a run of 'b' across row 0 and one of 'a'
    // below it in column 1, under the 'b' of that column.
    b.slide(1, 0, 0, 30);
    ASSERT_TRUE(b.step_while([&] { return !b.game.is_consuming(); }));
    EXPECT_EQ(b.kinds(), (std::vector<std::string>{"bbbde", "dcecd", "cadea", "eacab", "dabce"}));
    const std::vector<Point> a_run = {{1, 2}, {1, 3}, {1, 4}}, b_run = {{0, 0}, {1, 0}, {2, 0}};
    for (const std::vector<Point>* run : {&a_run, &b_run})
        for (const Point& cell : *run) ASSERT_EQ(b.game.element_at(cell)->state(), GlideElement::disappear);
    // The 'a' finish first: nothing leaves the board until the 'b' have too.
    const auto gone = [&](const Point& cell) {
        const GlideElement* e = b.game.element_at(cell);
        return !e || e->is_gone();
    };
    ASSERT_TRUE(b.step_while([&] { return !gone(a_run[0]); }));
    EXPECT_FALSE(gone(b_run[0]));
    b.step();
    EXPECT_EQ(b.game.consumed_count(), 0);
    EXPECT_TRUE(b.game.lines().empty());
    for (const Point& cell : a_run) EXPECT_NE(b.game.element_at(cell), nullptr);
    ASSERT_TRUE(b.step_while([&] { return b.game.is_consuming(); }));
    for (const std::vector<Point>* run : {&a_run, &b_run})
        for (const Point& cell : *run) EXPECT_EQ(b.game.element_at(cell), nullptr);
    EXPECT_EQ(b.game.consumed_count(), 6);
    EXPECT_EQ(b.actions, 1) << "one removal of both runs";
    b.settle();
    for (int c = 0; c < 5; ++c)
        for (int r = 0; r < 5; ++r) {
            ASSERT_NE(b.game.element_at({c, r}), nullptr) << c << "," << r;
            EXPECT_NE(b.game.element_at({c, r})->state(), GlideElement::disappear) << c << "," << r;
        }
}

TEST_F(GlidePlay, ARunMadeByTheRefillIsConsumedWithoutThePlayerAndSkipsTheArrivalSound) {
    Board b(6, 5, 5, 3);
    b.settings->normal1_pause_min = b.settings->normal1_pause_max = 1000.0f;
    b.create_with({"ddede", "eaeec", "dbcdc", "aceca", "aecad", "eabac"});
    // The refill's kinds, each followed by its idle-time draw: three 'e' that
    // land in a column of three, then 'b', 'a', 'a' (the lowest made first).
    b.random.script = {4, 0, 4, 0, 4, 0, 1, 0, 0, 0, 0, 0};
    b.slide(1, 5, -10, 0);  // row 5 one cell left: 'a' below the two in column 0
    b.settle();
    EXPECT_TRUE(b.random.script.empty());
    EXPECT_EQ(b.kinds(), (std::vector<std::string>{"adede", "aaeec", "bbcdc", "dceca", "eecad", "dbace"}));
    EXPECT_EQ(b.actions, 2) << "the cascade's removal is reported too";
    EXPECT_EQ(b.game.consumed_count(), 6);
    EXPECT_EQ(played("elements_disappearing"), 2);
    EXPECT_EQ(played("line_attaching"), 0);
    EXPECT_EQ(played("line_falled"), 1) << "only the landing after which no run is left";
    EXPECT_FALSE(b.has_run());
}

TEST_F(GlidePlay, TheHintComesAfterThirtySecondsOfPlaySinceTheStartOrTheLastRemoval) {
    Board b(5, 5, 5, 3);
    b.create_with(one_move);
    for (int i = 0; i < 59; ++i) b.step(0.5f);
    EXPECT_EQ(b.game.hint_size(), 0u) << "29.5 s";
    b.game.pause();
    for (int i = 0; i < 4; ++i) b.step(100.0f);
    b.game.resume();
    EXPECT_EQ(b.game.hint_size(), 0u) << "paused time does not count";
    b.step(0.5f);
    ASSERT_EQ(b.game.hint_size(), 3u) << "30 s";
    // The move of the board: row 0's 'a' over the two 'a' of column 1.
    EXPECT_TRUE(b.game.element_at({0, 0})->is_hinted());
    EXPECT_TRUE(b.game.element_at({1, 1})->is_hinted());
    EXPECT_TRUE(b.game.element_at({1, 2})->is_hinted());

    b.slide(0, 0, 10, 0);
    b.settle();
    EXPECT_EQ(b.game.hint_size(), 0u) << "a removal takes the hint away";
    const float removed_at = b.game.last_action_time();
    EXPECT_GT(removed_at, 30.0f);
    EXPECT_LT(removed_at, b.game.play_time()) << "the play time of the removal";
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) EXPECT_FALSE(b.game.element_at({c, r})->is_hinted());
    for (int n = 0; b.game.play_time() + 0.032f < removed_at + 30.0f; ++n) {
        ASSERT_LT(n, 2000) << "the play time stands still";
        b.step();
        ASSERT_EQ(b.game.hint_size(), 0u) << b.game.play_time();
    }
    ASSERT_FALSE(b.game.need_shuffle()) << "the refilled board has a move to show";
    ASSERT_TRUE(b.step_while([&] { return b.game.play_time() < removed_at + 30.0f; }));
    EXPECT_GE(b.game.hint_size(), 3u) << "30 s after the removal";
}

}  // namespace

namespace {

TEST_F(GlidePlay, TheHintDelayComesFromTheApplicationsSettings) {
    tovre::larkui::ConfigDocument& app = tovre::larkui::app_config();
    ASSERT_FALSE(app.has("glide/@time_for_hint")) << "a test left the key behind";
    app.load_values();
    EXPECT_EQ(app.get_string("glide/@time_for_hint", ""), "30") << "a missing key is written with its default";
    app.set_float("glide/@time_for_hint", 4.0f);
    Board b(5, 5, 5, 3);
    b.create_with(one_move);
    for (int i = 0; i < 7; ++i) b.step(0.5f);
    EXPECT_EQ(b.game.hint_size(), 0u) << "3.5 s";
    b.step(0.5f);
    EXPECT_EQ(b.game.hint_size(), 3u) << "4 s";
    app.clear();
}

}  // namespace
