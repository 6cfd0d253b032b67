// The glide board: dealing, the no-move test and the hint, the completion
// count and the settings that make create fail.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "tests/glide/glide_test_support.h"

namespace {

using namespace glide_test;

// Rebuilds the kept deal from the recorded random draws, cell by cell in row-major order. A kind
// is forbidden when the two cells above it, or the two cells to its left, already hold that same
// kind. The cell's kind is then allowed[draw % allowed.size()]. The fixed 3 here matches the
// consume number passed to Board.
TEST(GlideBoard, EachCellTakesTheNthKindThatCompletesNoRunUpOrLeft) {
    int with_two_forbidden = 0;
    for (std::uint32_t seed : {3u, 11u, 12345u, 77u, 901u}) {
        Board b(6, 7, 4, 3, seed);
        // Each kind gets a different extra width, so the cell-size check at the end tells which
        // kind landed at (0, 0).
        b.pictures.wider = {{0, 3}, {1, 5}, {2, 7}, {3, 9}};
        b.create();
        const int rows = 6, columns = 7, cells = rows * columns;
        // Per cell: the kind's draw, then the new element's idle-time draw.
        const std::vector<std::int32_t>& d = b.random.draws;
        ASSERT_GE(d.size(), std::size_t(2 * cells));
        // With 42 cells the kept deal is the last 84 draws; any earlier draws belong to deals that
        // create threw away.
        const std::size_t first = d.size() - std::size_t(2 * cells);  // the deal that was kept
        std::vector<int> kinds(std::size_t(cells), -1);
        const auto at = [&](int c, int r) { return kinds[std::size_t(c + r * columns)]; };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                std::set<int> forbidden;
                if (r >= 1) {
                    // Walks up while cells equal the one just above. For example, at r = 2 with
                    // rows 0 and 1 equal, j ends at -1 and r - j = 3, so that kind is forbidden;
                    // if they differ, j stays 0 and r - j = 2.
                    int j = r - 2;
                    while (j >= 0 && at(c, j) == at(c, r - 1)) --j;
                    if (r - j >= 3) forbidden.insert(at(c, r - 1));
                }
                if (c >= 1) {
                    int k = c - 2;
                    while (k >= 0 && at(k, r) == at(c - 1, r)) --k;
                    if (c - k >= 3) forbidden.insert(at(c - 1, r));
                }
                // The set merges a kind forbidden both ways, so a size of 2 means two distinct
                // kinds are excluded and only two of the four remain.
                if (forbidden.size() == 2) ++with_two_forbidden;
                std::vector<int> allowed;
                for (int k = 0; k < 4; ++k)
                    if (!forbidden.count(k)) allowed.push_back(k);
                // Kind draws sit at even offsets from first; the odd ones are the idle-time draws
                // of the new elements.
                const std::int32_t draw = d[first + std::size_t(2 * (c + r * columns))];
                // For example, with forbidden {1, 3}, allowed is {0, 2}, and a draw of 7 gives 7 %
                // 2 = 1, which is kind 2.
                const int expected = allowed[std::size_t(draw) % allowed.size()];
                ASSERT_EQ(b.game.kind_at({c, r}), expected) << "seed " << seed << " cell " << c << "," << r;
                kinds[std::size_t(c + r * columns)] = expected;
            }
        }
        // The cell is the normal0 frame of the element at (0, 0).
        EXPECT_EQ(b.game.cell_size(), tovre::math::Dimensions2<int>(10 + b.pictures.wider[kinds[0]], 10));
    }
    EXPECT_GT(with_two_forbidden, 0) << "the case of two distinct forbidden kinds never came up";
}

// Four board shapes, down to 3 x 3 with only three kinds, each dealt with 120 seeds. Every deal
// must hold no ready run and must not need a shuffle.
TEST(GlideBoard, AFreshDealHasNoRunAndAtLeastOneMove) {
    struct Case {
        int rows, columns, kinds;
        unsigned consume;
    };
    for (const Case& c : {Case{7, 7, 5, 3}, Case{4, 9, 3, 4}, Case{10, 10, 6, 3}, Case{3, 3, 3, 3}}) {
        for (std::uint32_t seed = 1; seed <= 120; ++seed) {
            Board b(c.rows, c.columns, c.kinds, c.consume, seed);
            b.create();
            ASSERT_FALSE(b.has_run()) << c.rows << "x" << c.columns << " seed " << seed;
            ASSERT_FALSE(b.game.need_shuffle()) << c.rows << "x" << c.columns << " seed " << seed;
        }
    }
}

TEST(GlideBoard, NoMoveIsSeenAndAShuffleDealsABoardWithOne) {
    Board b(3, 3, 3, 3);
    // No row or column slide can bring three equal kinds together.
    b.create_with({"abc", "bca", "cab"});
    // Each kind appears once per row and once per column, so need_shuffle reports no move and
    // show_hint marks nothing.
    EXPECT_TRUE(b.game.need_shuffle());
    b.game.show_hint();
    EXPECT_EQ(b.game.hint_size(), 0u);
    b.game.shuffle();
    EXPECT_FALSE(b.game.need_shuffle());
    EXPECT_FALSE(b.has_run());

    // A move: sliding row 0 one to the left puts its 'a' above the two in column 1.
    b.create_with({"cba", "bac", "cab"});
    EXPECT_FALSE(b.game.need_shuffle());
    b.game.show_hint();
    // The hint marks exactly the three elements of the found move; the loop below confirms the
    // flags agree with hint_size.
    ASSERT_EQ(b.game.hint_size(), 3u);
    int hinted = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) hinted += b.game.element_at({c, r})->is_hinted() ? 1 : 0;
    EXPECT_EQ(hinted, 3);
    // clear_hint must reset both the count and every element's hinted flag.
    b.game.clear_hint();
    EXPECT_EQ(b.game.hint_size(), 0u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FALSE(b.game.element_at({c, r})->is_hinted());
}

TEST(GlideBoard, FindRunStopsAtTheBoardsEdgeAndNeverWraps) {
    Board b(4, 5, 4, 3);
    b.create_with({"aabca", "bcdab", "cbabc", "dbcda"});
    // (4, 0): 'a' to its left is 'c'; the row would wrap to two 'a' at 0 and 1.
    EXPECT_TRUE(b.game.find_run({4, 0}, 0, tovre::glide::horizontal).empty());
    // (2, 0) between "aa" and "ca": two neighbours on the left make the run.
    const Glide::Elements run = b.game.find_run({2, 0}, 0, tovre::glide::horizontal);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].get(), b.game.element_at({1, 0})) << "backward neighbours first";
    EXPECT_EQ(run[1].get(), b.game.element_at({0, 0}));
    EXPECT_TRUE(b.game.would_match({2, 0}, 0, tovre::glide::horizontal));
    // Vertically at (0, 3): 'c' above at (0, 2), 'b' at (0, 1): one neighbour only.
    EXPECT_FALSE(b.game.would_match({0, 3}, 2, tovre::glide::vertical));
    // (1, 1) holds 'c'; the two 'b' below it make a run for a 'b' there.
    EXPECT_TRUE(b.game.would_match({1, 1}, 1, tovre::glide::vertical));
    // The two 'b' of column 1 lie in rows 2 and 3.
    EXPECT_EQ(b.game.find_run({1, 1}, 1, tovre::glide::vertical).size(), 2u);
}

// Each case spoils an otherwise valid 5 x 5, three-kind, consume-3 board before create. The check
// is a substring match on the runtime_error text, so a fragment of the message is enough. A create
// that returns normally counts as a failure.
TEST(GlideBoard, BadSettingsFailAtCreateWithAClearError) {
    struct Case {
        const char* name;
        std::function<void(Board&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"two kinds", [](Board& b) { b.settings->elements.pop_back(); }, "at least 3 element kinds are needed, 2 given"},
        {"no rows", [](Board& b) { b.settings->rows = 0; }, "1 to 64 rows and columns, not 0 x 5"},
        {"65 columns", [](Board& b) { b.settings->columns = 65; }, "not 5 x 65"},
        {"consume 1", [](Board& b) { b.settings->consume_number = 1; }, "consume number must lie between 2"},
        {"consume beyond the board", [](Board& b) { b.settings->consume_number = 6; }, "board's longer side (5), not 6"},
        {"0 animation rows", [](Board& b) { b.settings->elements[1].states[2].rows_in_animation = 0; },
         "element \"k1\", state \"active\": 0 rows in animation"},
        {"missing picture", [](Board& b) { b.pictures.missing.insert("cells/k2_hint"); },
         "could not load image: cells/k2_hint"},
        {"more rows than pixels", [](Board& b) { b.settings->elements[0].states[0].rows_in_animation = 21; },
         "more rows in animation than the picture has pixels"},
        {"negative speed", [](Board& b) { b.settings->line_speed_max = -1.0f; }, "the line's speeds"},
        {"endless animation", [](Board& b) { b.settings->elements[2].states[3].animation_time = 1e30f; },
         "animation time must lie between 0 and 3600"},
        {"board far away", [](Board& b) { b.settings->board_position = {2147483600, 0}; }, "outside the drawing area"},
        // A single row can never stack three: every deal is without a move.
        {"no deal with a move", [](Board& b) { b.settings->rows = 1, b.settings->columns = 3; },
         "no deal of 100 has a move (consume number 3 on 1 x 3)"},
    };
    for (const Case& c : cases) {
        // A fresh Board for each case, so spoils never pile up.
        Board b(5, 5, 3, 3);
        c.spoil(b);
        try {
            b.create();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(GlideBoard, CompleteOnceTheRemovedCountReachesTheTarget) {
    Board none(5, 5, 3, 3);
    none.settings->num_consume_for_complete = 0;
    // Before create there is no board to count against, so even a target of 0 is not complete.
    EXPECT_FALSE(none.game.is_complete()) << "nothing to count before create";
    none.create();
    EXPECT_TRUE(none.game.is_complete()) << "a count of 0 is complete at once";

    Board some(5, 5, 3, 3);
    some.settings->num_consume_for_complete = 1;
    some.create();
    // With a target of 1, a fresh board with nothing removed yet is not complete.
    EXPECT_FALSE(some.game.is_complete());
    EXPECT_EQ(some.game.consumed_count(), 0);
}

}  // namespace
