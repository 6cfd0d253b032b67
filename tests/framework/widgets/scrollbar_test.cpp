// Scroll bars (geometry, clamping, paging and arrow repeat, thumb drag) and
// the slider.
#include <gtest/gtest.h>

#include "framework/graphics/memory_image.h"
#include "framework/widgets/scrollbar_widget.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

// Tests the scroll bar and the slider by driving them through a widget manager and recording every
// value their listeners hear. ScrollTest sets up a 16 by 200 bar whose arrow buttons take 16
// pixels at each end, leaving a 168-pixel track, with a maximum of 100 and a page of 10, so values
// run from 0 to 90. Pressing the track or an arrow steps once at once and then repeats on later
// update_tree calls, and pressing the thumb starts a drag that maps pointer travel onto values.
// The slider test checks that only drags and releases, not the jump on a press, reach its
// listener.
struct ScrollLog : Lark::ScrollListener {
    void on_scroll_position(int, double v) override { values.push_back(v); }
    std::vector<double> values;
};

struct ScrollTest : ::testing::Test {
    ScrollTest() {
        widget_test::size_manager(m);
        bar.resize_scrollbar(0, 0, 16, 200);
        m.attach_child(&bar);
        bar.set_max_value(100);
        bar.set_page_size(10);
        // Clears the reports made while the fixture set the maximum and page.
        log.values.clear();
    }
    ~ScrollTest() override { m.detach_all_children(false, false); }
    Lark::WidgetManager m{nullptr};
    ScrollLog log;
    Lark::ScrollbarWidget bar{4, &log};
};

TEST_F(ScrollTest, ThumbGeometryFollowsValuePageAndMaximum) {
    EXPECT_EQ(bar.track_size(), 168);
    // The thumb covers the page's share of the track: 168 * 10 / 100 = 16.8, expected as 17.
    EXPECT_EQ(bar.thumb_size(), 17);
    EXPECT_EQ(bar.thumb_position(), 16);
    bar.set_value(90);
    // At the largest value, 100 - 10 = 90, the thumb moves the whole free travel 168 - 17 = 151
    // below the 16-pixel up arrow.
    EXPECT_EQ(bar.thumb_position(), 151 + 16);
    EXPECT_TRUE(bar.at_bottom());
    EXPECT_EQ(bar.thumb_region(8, 166), -1);
    EXPECT_EQ(bar.thumb_region(8, 167), 0);
    // From the thumb spanning 167 to 183, a point above it gives -1, on it 0 and below it 1.
    EXPECT_EQ(bar.thumb_region(8, 184), 1);
    bar.set_page_size(1);  // a tiny page still gets an 8-pixel thumb
    EXPECT_EQ(bar.thumb_size(), 8);
}

TEST_F(ScrollTest, AValueBeyondTheEndIsClampedAndReportedTwice) {
    bar.set_value(120);
    EXPECT_EQ(bar.value, 90);
    // The value is clamped to the maximum less the page.
    EXPECT_EQ(log.values, (std::vector<double>{90, 90}));
    log.values.clear();
    bar.set_value(-5);
    EXPECT_EQ(log.values, (std::vector<double>{0, 0}));
    log.values.clear();
    bar.set_value(0);  // unchanged: reported once, by set_value
    EXPECT_EQ(log.values, (std::vector<double>{0}));
    bar.go_to_bottom();
    EXPECT_EQ(bar.value, 90);
}

TEST_F(ScrollTest, NothingToScrollDisablesAndMayHideTheBar) {
    bar.set_invisible_if_no_scroll(true);
    EXPECT_FALSE(bar.visible);
    bar.set_max_value(5);  // a page of 10 holds it all
    EXPECT_TRUE(bar.disabled);
    EXPECT_TRUE(bar.down_button->disabled);
    EXPECT_FALSE(bar.visible);
    EXPECT_EQ(bar.thumb_size(), 0);
    bar.set_max_value(11);
    EXPECT_FALSE(bar.disabled);
    EXPECT_TRUE(bar.visible);
    EXPECT_TRUE(bar.up_button->visible);
    // An empty bar has no thumb and never divides by zero.
    bar.set_max_value(0);
    bar.set_page_size(0);
    EXPECT_TRUE(bar.disabled);
    EXPECT_EQ(bar.thumb_size(), 0);
    EXPECT_EQ(bar.thumb_position(), 16);
    bar.set_thumb_position(100);
    EXPECT_EQ(bar.value, 0);
}

TEST_F(ScrollTest, HoldingAPageClickRepeatsAfter25ThenEvery5UpdatesUntilTheThumbArrives) {
    m.dispatch_cursor_move(8, 120);
    m.dispatch_button_press(8, 120, 1);
    // Pointer at 120 is below the thumb, so the press pages down by 10.
    EXPECT_EQ(bar.value, 10);  // one page at the press
    std::vector<int> paged_at;
    double last = bar.value;
    for (int update = 1; update <= 100; ++update) {
        m.update_tree();
        if (bar.value != last) paged_at.push_back(update);
        last = bar.value;
    }
    EXPECT_EQ(paged_at, (std::vector<int>{25, 30, 35, 40, 45}));
    // At value 60 the thumb starts at 16 + 151 * 60 / 90, about 116.7, and its 17 pixels cover
    // 120; at 50 it ended near 116.9, so paging went on until then.
    EXPECT_EQ(bar.value, 60);  // the thumb now covers the pointer
    EXPECT_EQ(bar.pressed_region, 0);
    m.dispatch_button_release(8, 120, 1);
}

TEST_F(ScrollTest, HoldingAnArrowStepsOnceThenEveryUpdateFromThe25th) {
    // y 190 lies in the down arrow, the bottom 16 pixels.
    m.dispatch_cursor_move(8, 190);
    m.dispatch_button_press(8, 190, 1);
    EXPECT_EQ(bar.value, 1);
    for (int i = 0; i < 24; ++i) m.update_tree();
    EXPECT_EQ(bar.value, 1);
    m.update_tree();
    EXPECT_EQ(bar.value, 2);
    m.update_tree();
    m.update_tree();
    EXPECT_EQ(bar.value, 4);
    m.dispatch_button_release(8, 190, 1);
    m.dispatch_cursor_move(8, 5);
    m.dispatch_button_press(8, 5, 1);
    // y 5 is in the up arrow: one step back from 4.
    EXPECT_EQ(bar.value, 3);
    m.dispatch_button_release(8, 5, 1);
}

TEST_F(ScrollTest, DraggingTheThumbSetsTheValue) {
    m.dispatch_cursor_move(8, 20);
    m.dispatch_button_press(8, 20, 1);
    EXPECT_TRUE(bar.dragging);
    // The press was 4 pixels into the thumb at 16; moving 151 pixels, the whole free travel,
    // reaches the largest value 90.
    m.dispatch_cursor_move(8, 20 + 151);
    EXPECT_DOUBLE_EQ(bar.value, 90);
    m.dispatch_cursor_move(8, 20 + 75);
    EXPECT_NEAR(bar.value, 90.0 * 75 / 151, 1e-9);
    m.dispatch_button_release(8, 95, 1);
    EXPECT_FALSE(bar.dragging);
}

struct SliderLog : Lark::SliderListener {
    void on_slider_value(int, double v) override { values.push_back(v); }
    std::vector<double> values;
};

TEST(Slider, ClicksJumpSilentlyAndOnlyDragsAndReleasesReport) {
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m);
    Lark::MemoryImage track, thumb;
    track.create(30, 10);
    thumb.create(10, 10);
    SliderLog log;
    Lark::Slider slider(&track, &thumb, 2, &log);
    slider.place(0, 300, 100, 10);
    m.attach_child(&slider);
    m.dispatch_cursor_move(25, 305);
    m.dispatch_button_press(25, 305, 1);
    EXPECT_DOUBLE_EQ(slider.value, 0.25);
    EXPECT_TRUE(log.values.empty());
    m.dispatch_button_release(25, 305, 1);
    EXPECT_EQ(log.values, (std::vector<double>{0.25}));

    // The thumb is now 3 pixels left of the pointer at 25, which sets the grab offset for the drag
    // below.
    EXPECT_EQ(slider.thumb_point().x, 22);
    m.dispatch_button_press(25, 305, 1);  // on the thumb, 3 pixels in
    EXPECT_EQ(m.cursor_kind(), 2);
    m.dispatch_cursor_move(70, 305);
    m.dispatch_cursor_move(70, 305);
    m.dispatch_cursor_move(500, 305);
    m.dispatch_button_release(500, 305, 1);
    // The move to 70 puts the thumb at 67, reported as 67 / 90; the repeated move to the same
    // point adds no report, the move to 500 is held at 1, and the release reports 1 again.
    EXPECT_EQ(log.values, (std::vector<double>{0.25, 67.0 / 90, 1.0, 1.0}));
    EXPECT_EQ(m.cursor_kind(), 0);
    slider.set_value(-3);
    // Values below zero are held at 0.
    EXPECT_EQ(slider.value, 0);
    m.detach_child(&slider);
}

}  // namespace
