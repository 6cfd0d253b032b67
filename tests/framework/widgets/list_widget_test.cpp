// The list widget: sorted insertion and sorting, page size, hover and
// clicks, chained columns, scrolling by bar and wheel.
#include <gtest/gtest.h>

#include "framework/font/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/list_widget.h"
#include "tests/framework/font/font_fixtures.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

// Tests the list widget through its public fields and by feeding pointer and wheel events to a
// widget manager. ListLog turns each listener call into a text line, and each check reads and
// clears them with take(), so it sees only the events since the last check. Chained columns are
// joined through next_list and prev_list, and adding, sorting, removing, hovering and scrolling on
// one column are checked on the other as well. The last test paints into a memory image and finds
// a line's band by the pixels of one colour value in column 1.
const std::string kFont = std::string(VARNOK_SOURCE_DIR) + "/data/gui/fonts/dejavu_sans_12.txt";
using Lines = std::vector<std::string>;

struct ListLog : Lark::ListListener {
    void on_list_clicked(int id, int line, int clicks) override {
        lines.push_back("clicked " + std::to_string(id) + " " + std::to_string(line) + " " + std::to_string(clicks));
    }
    void on_list_closed(int id) override { lines.push_back("closed " + std::to_string(id)); }
    void on_list_hilite_changed(int id, int o, int n) override {
        lines.push_back("hilite " + std::to_string(id) + " " + std::to_string(o) + "->" + std::to_string(n));
    }
    // Swapping with an empty vector returns the lines and leaves the log empty in one step.
    Lines take() {
        Lines out;
        out.swap(lines);
        return out;
    }
    Lines lines;
};

TEST(ListWidget, SortedLinesPutUpperCaseFirst) {
    Lark::ListWidget list(1, nullptr, nullptr);
    // add_line returns the index the line went to: "a" sorts before "b" and goes to 0, while "B"
    // also goes to 0 because upper case sorts before lower case here.
    EXPECT_EQ(list.add_line("b", true), 0);
    EXPECT_EQ(list.add_line("a", true), 0);
    EXPECT_EQ(list.add_line("c", true), 2);
    EXPECT_EQ(list.add_line("B", true), 0);
    EXPECT_EQ(list.line_texts, (Lines{"B", "a", "b", "c"}));
    EXPECT_EQ(list.add_line("A", false), 4);  // unsorted: appended
    EXPECT_EQ(list.find_line("A"), 4);
    EXPECT_EQ(list.find_line("x"), -1);
    list.sort(true);
    EXPECT_EQ(list.line_texts, (Lines{"A", "B", "a", "b", "c"}));
    list.sort(false);
    EXPECT_EQ(list.line_texts, (Lines{"c", "b", "a", "B", "A"}));
}

TEST(ListWidget, SortKeysArePaddedAndMayPutTheNextColumnFirst) {
    Lark::ListWidget names(1, nullptr, nullptr), scores(2, nullptr, nullptr);
    names.next_list = &scores;
    scores.prev_list = &names;
    for (const char* n : {"bob", "amy", "cat"}) names.add_line(n, false);
    // Each line added to the first column gives the next column a "-" placeholder line, so both
    // stay the same length.
    EXPECT_EQ(scores.line_texts, (Lines{"-", "-", "-"}));
    scores.set_line(0, "7");
    scores.set_line(1, "12");
    scores.set_line(2, "7");
    names.set_line_color(1, Lark::Color(1, 1, 1));
    scores.sort_pad_width = 3;
    // The key joins this column's text with the next column's text, padded with zeros to
    // sort_pad_width: "7" becomes "007", so "12" (as "012") sorts after it.
    EXPECT_EQ(names.line_sort_key(0), "bob007");
    names.sort_next_first = true;
    EXPECT_EQ(names.line_sort_key(0), "007bob");
    names.sort(true);  // by score, then name; both columns move together
    EXPECT_EQ(names.line_texts, (Lines{"bob", "cat", "amy"}));
    EXPECT_EQ(scores.line_texts, (Lines{"7", "7", "12"}));
    EXPECT_EQ(names.line_colors[2], Lark::Color(1, 1, 1));
    EXPECT_EQ(scores.line_colors[2], Lark::Color(1, 1, 1));
    names.remove_line(0);
    EXPECT_EQ(names.line_texts, (Lines{"cat", "amy"}));
    EXPECT_EQ(scores.line_texts, (Lines{"7", "12"}));
    // Indexes out of range are ignored.
    names.remove_line(-1);
    names.remove_line(9);
    EXPECT_EQ(names.line_count(), 2);
}

TEST(ListWidget, PageSizeFollowsTheHeight) {
    Lark::ListWidget list(1, nullptr, nullptr);
    list.item_height = 20;
    const struct {
        int height;
        double page;
    } cases[] = {{108, 5.0}, {98, 4.5}, {29, 1.05}, {28, 1.0}, {10, 1.0}};
    for (const auto& c : cases) {
        list.place(0, 0, 100, c.height);
        EXPECT_DOUBLE_EQ(list.page_size, c.page) << c.height;
    }
    // Without a font or item height the maths stays finite.
    Lark::ListWidget bare(2, nullptr, nullptr);
    EXPECT_EQ(bare.item_height, -1);
    bare.place(0, 0, 100, 58);
    // With item_height -1 the page matches a divisor of 1: (58 - 8) / 1 = 50.
    EXPECT_DOUBLE_EQ(bare.page_size, 50.0);
    EXPECT_EQ(bare.optimal_height(), 8);
}

struct ListTest : ::testing::Test {
    ListTest() {
        widget_test::size_manager(m);
        list.item_height = 20;
        // The bar sits just right of the 200-pixel list and is 108 high like it, so the list's
        // page is (108 - 8) / 20 = 5 lines of 20.
        bar.resize_scrollbar(200, 0, 16, 108);
        list.scrollbar = &bar;
        list.place(0, 0, 200, 108);
        m.attach_child(&list);
        m.attach_child(&bar);
        for (int i = 0; i < 20; ++i) list.add_line("line " + std::to_string(i), false);
        m.set_focus(&list);
        // Drops the events raised while building the fixture.
        log.take();
    }
    ~ListTest() override {
        m.detach_all_children(false, false);
    }
    Lark::WidgetManager m{nullptr};
    ListLog log;
    Lark::ListWidget list{3, nullptr, &log};
    Lark::ScrollbarWidget bar{0, &list};
};

TEST_F(ListTest, TheWheelMovesFiveLinesWhateverTheNotches) {
    EXPECT_EQ(bar.max_value, 20);
    EXPECT_EQ(bar.page_size, 5);
    // A negative delta scrolls down; the count of notches does not change the step of one page.
    m.dispatch_wheel(-1);
    EXPECT_EQ(list.scroll_position, 5);
    m.dispatch_wheel(-3);
    EXPECT_EQ(list.scroll_position, 10);
    m.dispatch_wheel(1);
    EXPECT_EQ(list.scroll_position, 5);
    m.dispatch_wheel(0);
    EXPECT_EQ(list.scroll_position, 5);
    for (int i = 0; i < 5; ++i) m.dispatch_wheel(-1);
    // With 20 lines and a page of 5 the position stops at 20 - 5, however many more wheel events
    // come.
    EXPECT_EQ(list.scroll_position, 15);  // the last page
}

TEST_F(ListTest, HoverFollowsThePointerAndClicksReportTheLine) {
    list.scroll_position = 2.5;
    m.dispatch_cursor_move(50, 4 + 30);  // (30 / 20) + 2.5 = 4
    EXPECT_EQ(list.hilite_index, 4);
    EXPECT_EQ(m.cursor_kind(), 1);
    // The press code 2 comes back as the click count in the clicked report.
    m.dispatch_button_press(50, 34, 2);
    m.dispatch_button_release(50, 34, 1);
    EXPECT_EQ(log.take(), (Lines{"hilite 3 -1->4", "clicked 3 4 2"}));
    EXPECT_EQ(list.select_index, -1);  // a click does not select
    m.dispatch_cursor_move(300, 300);
    EXPECT_EQ(log.take(), (Lines{"hilite 3 4->-1"}));
    EXPECT_EQ(m.cursor_kind(), 0);
    list.set_select(2);
    list.remove_all();
    EXPECT_EQ(list.select_index, -1);
    EXPECT_EQ(list.line_count(), 0);
    EXPECT_EQ(bar.max_value, 0);
    m.detach_child(&list);
    EXPECT_EQ(log.take(), (Lines{"closed 3"}));
}

TEST(ListWidget, ChainedColumnsShareHoverScrollingAndRemoval) {
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    font_test::FontApplication application;
    Lark::ImageFont font(&application, kFont);
    ListLog log_a, log_b;
    Lark::ListWidget a(1, &font, &log_a), b(2, &font, &log_b);
    a.next_list = &b;
    b.prev_list = &a;
    a.place(0, 0, 100, 200);
    b.place(100, 0, 100, 200);
    m.attach_child(&a);
    m.attach_child(&b);
    a.add_line("x", false);
    a.add_line("y", false);
    b.set_line(1, "y2");
    const int h = font.get_height();
    // The pointer is over column b, one pixel into its second line below the inner top at 4; the
    // hover still reaches both columns.
    m.dispatch_cursor_move(150, 4 + h + 1);
    EXPECT_EQ(a.hilite_index, 1);
    EXPECT_EQ(b.hilite_index, 1);
    EXPECT_EQ(log_a.take(), (Lines{"hilite 1 -1->1"}));
    EXPECT_EQ(log_b.take(), (Lines{"hilite 2 -1->1"}));
    // Scrolling one column sets the same position on the chained one.
    a.on_scroll_position(0, 1.0);
    EXPECT_EQ(b.scroll_position, 1.0);
    b.remove_line(0);
    EXPECT_EQ(a.line_texts, (Lines{"y"}));
    EXPECT_EQ(b.line_texts, (Lines{"y2"}));
    // The optimal width is the widest text plus 16, here from a line that remains after b's
    // removal also dropped a line from a.
    EXPECT_EQ(a.optimal_width(), font.string_width("y") + 16);
    m.detach_all_children(false, false);
}

}  // namespace

namespace {

TEST(ListWidget, LinesArePlacedByTheFractionalScrollPosition) {
    font_test::FontApplication application;
    Lark::ImageFont font(&application, kFont);
    Lark::ListWidget list(1, &font, nullptr);
    list.item_height = 20;
    list.place(0, 0, 60, 108);
    for (int i = 0; i < 8; ++i) list.add_line("l" + std::to_string(i), false);
    list.scroll_position = 2.5;
    Lark::MemoryImage image;
    image.create(60, 108);
    image.clear();
    auto band_rows = [&](int selected) {
        list.set_select(selected);
        Lark::Graphics g(&image);
        list.paint(g);
        std::vector<int> rows;
        for (int y = 0; y < 108; ++y)
            if (image.get_bits()[y * 60 + 1] == 0xFF000080u) rows.push_back(y);
        return rows;
    };
    // Line 2 starts at -6: its band shows from the inner top (4) to 13.
    const std::vector<int> line2 = band_rows(2);
    ASSERT_FALSE(line2.empty());
    EXPECT_EQ(line2.front(), 4);
    EXPECT_EQ(line2.back(), 13);
    // Line 3 starts at 14.
    const std::vector<int> line3 = band_rows(3);
    ASSERT_FALSE(line3.empty());
    EXPECT_EQ(line3.front(), 14);
    EXPECT_EQ(line3.back(), 33);
}

}  // namespace
