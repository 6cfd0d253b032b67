// The skinned wrappers: shortened list lines, the list's scroll bar, the
// slider's percentages, the arrows, the edit box's callbacks and the boxes'
// background pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/widget_wrappers.h"

namespace {

using namespace tovre::larkui;

// Every test gets three one-colour TGA images and a skin whose elements all sit under "menu". Each
// resource id is an element path: the list's font, the slider's thumb, the list's down arrow, and
// the background picture of both pictured boxes.
class Wrappers : public ui_test::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // Each lambda ignores its pixel arguments, so every image is a single colour.
        tga("thumb.tga", 10, 10, [](int, int) { return 0xFF808080u; });
        tga("arrow.tga", 16, 16, [](int, int) { return 0xFF00FF00u; });
        tga("back.tga", 40, 20, [](int, int) { return 0xFF3060A0u; });
        // The list is 200 x 100 with a 16-wide scroll bar inside it, and the volume slider is 1010
        // wide at x = 5; the slider test's drag coordinates depend on these sizes.
        make_skin(R"(<list position="10; 10" dimensions="200; 100">
                       <text color="1; 2; 3"/>
                       <scrollbar dimensions="16; 100"><buttons><up dimensions="16; 16"/><down dimensions="16; 16"/></buttons></scrollbar>
                     </list>
                     <volume position="5; 5" dimensions="1010; 10"/>
                     <name position="0; 0" dimensions="100; 20"/>
                     <pictured_name position="300; 10" dimensions="40; 20"/>
                     <pictured_list position="400; 10" dimensions="40; 20"/>)",
                  "",
                  R"(<Font id="menu/list/font" path="!sys:DejaVu Sans" size="12"/>
                     <Image id="menu/volume/thumb" path="thumb.tga"/>
                     <Image id="menu/list/scrollbar/buttons/down/normal" path="arrow.tga"/>
                     <Font id="menu/pictured_list/font" path="!sys:DejaVu Sans" size="12"/>
                     <Image id="menu/pictured_name" path="back.tga"/>
                     <Image id="menu/pictured_list/background" path="back.tga"/>)");
    }
};

TEST_F(Wrappers, ALineTooWideIsShownShortenedWhileLineGivesTheFullText) {
    ListBox list(&widgets, "menu/list");
    EXPECT_EQ(list.parent, &widgets);
    EXPECT_EQ(list.color(2), Lark::Color(1, 2, 3));
    std::string wide;
    while (list.font->string_width(wide) <= 300) wide += "W";
    const int index = list.add_line(wide);
    EXPECT_EQ(list.line(index), wide);
    const std::string shown = list.line_text(index);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    // The shown text fits within 170 pixels, and one more "W" before the ellipsis would not, so
    // the shortening keeps as many characters as fit.
    EXPECT_LE(list.font->string_width(shown), 170);
    EXPECT_GT(list.font->string_width(shown.substr(0, shown.size() - 3) + "W..."), 170);
    const int short_index = list.add_line("Ann");
    EXPECT_EQ(list.line_text(short_index), "Ann");
    // The shortening stops at the empty text.
    ui_test::RecordingFont font(100);
    // Every character of this font is 100 wide, so even "a..." is 400 against a limit of 10. All
    // three characters are dropped and the bare "..." comes back, although it is 300 wide.
    EXPECT_EQ(shorten_with_ellipsis(font, "abc", 10), "...");
}

TEST_F(Wrappers, TheScrollBarIsMadeOnceWhenLinesNoLongerFitAndGoesOnClear) {
    ListBox list(&widgets, "menu/list");
    int made_at = -1;
    ScrollBar* bar = nullptr;
    // Records the index of the first add that produced a bar, then checks that every later add
    // returns that same pointer.
    for (int i = 0; i < 30; ++i) {
        list.add_line("line " + std::to_string(i));
        if (list.scroll_bar() && !bar) {
            bar = list.scroll_bar();
            made_at = i;
        }
        if (bar) {
            EXPECT_EQ(list.scroll_bar(), bar) << "made once";
        }
    }
    ASSERT_NE(bar, nullptr);
    // The bar appears only once the lines are taller than the list, and not on the first line.
    EXPECT_GT(list.optimal_height(), list.height);
    EXPECT_GT(made_at, 0);
    EXPECT_EQ(list.scrollbar, bar);
    EXPECT_EQ(bar->parent, &list);
    // The bar is a child of the list, placed in list coordinates against its right edge: 200 - 16
    // = 184.
    EXPECT_EQ(bar->x, 200 - 16);
    // The bar's range equals the line count, 30.
    EXPECT_EQ(bar->max_value, 30.0);
    list.clear();
    EXPECT_EQ(list.scroll_bar(), nullptr);
    EXPECT_EQ(list.scrollbar, nullptr);
    EXPECT_EQ(list.line_count(), 0);
}

TEST_F(Wrappers, AnArrowMovesTheListByOneLineAndDoesNotRepeat) {
    ListBox list(&widgets, "menu/list");
    for (int i = 0; i < 30; ++i) list.add_line("line " + std::to_string(i));
    ScrollBar* bar = list.scroll_bar();
    ASSERT_NE(bar, nullptr);
    auto* down = dynamic_cast<ScrollBarButton*>(bar->down_button.get());
    ASSERT_NE(down, nullptr);
    EXPECT_NE(down->current_image(), nullptr);
    // A press at (2, 2) lies inside the 16 x 16 button, and one press moves the bar's value and
    // the list's scroll position together by one line.
    down->on_pointer_enter();
    down->on_button_down(2, 2, 0, 1);
    EXPECT_EQ(bar->value, 1.0);
    EXPECT_EQ(list.scroll_position, 1.0);
    // Held for 40 updates: no repeat.
    for (int i = 0; i < 40; ++i) down->update();
    EXPECT_EQ(bar->value, 1.0);
    auto* up = dynamic_cast<ScrollBarButton*>(bar->up_button.get());
    ASSERT_NE(up, nullptr);
    // The up button answers a press without an enter call first, bringing the position back to 0.
    up->on_button_down(2, 2, 0, 1);
    EXPECT_EQ(list.scroll_position, 0.0);
}

TEST_F(Wrappers, RemovingLinesKeepsTheSelectionOnALine) {
    ListBox list(&widgets, "menu/list");
    std::vector<int> selected;
    list.set_on_select([&](int i) { selected.push_back(i); });
    list.add_line("a");
    list.add_line("b");
    list.set_selected_index(1);
    EXPECT_TRUE(selected.empty()) << "setting the index calls nothing";
    // Removing the selected last line moves the selection to the line before it, index 0.
    list.remove_line(1);
    EXPECT_EQ(list.selected_index(), 0);
    list.remove_line(5);  // not a line: ignored
    EXPECT_EQ(list.line_count(), 1);
    list.remove_line(0);
    // Removing the only line leaves no selection, -1.
    EXPECT_EQ(list.selected_index(), -1);
    list.add_line("c");
    // select_line is the call that reports, and it passes the index it selected.
    list.select_line(0);
    EXPECT_EQ(selected, std::vector<int>{0});
}

TEST_F(Wrappers, ASlidebarReportsWholePercentsOnEachChangeAndOnRelease) {
    Slidebar volume(&widgets, "menu/volume");
    std::vector<int> reported;
    volume.set_on_change([&](int p) { reported.push_back(p); });
    // Percent is divided by 100: 50 gives a value of 0.5.
    volume.set_percent(50);
    EXPECT_DOUBLE_EQ(volume.value, 0.5);
    // Dragged from 0.5 to 0.734: 73 on the step that changed the value
    // (not on a step that did not) and again on release.
    volume.on_click_code_down(505, 5, 1);
    volume.on_pointer_drag(739, 5);
    // A second drag to the same x leaves the value unchanged, so it adds nothing to reported.
    volume.on_pointer_drag(739, 5);
    EXPECT_DOUBLE_EQ(volume.value, 0.734);
    volume.on_release_at(739, 5);
    EXPECT_EQ(reported, (std::vector<int>{73, 73}));
    // Ids count per kind and are never reused.
    const int first = volume.id();
    { Slidebar other(&widgets, "menu/volume"); EXPECT_EQ(other.id(), first + 1); }
    Slidebar third(&widgets, "menu/volume");
    EXPECT_EQ(third.id(), first + 2);
}

TEST_F(Wrappers, AnEditBoxCallsBackAfterEveryCharacter) {
    EditBox name(&widgets, "menu/name");
    int changes = 0;
    name.set_on_change([&] { ++changes; });
    name.set_text("Bo");
    EXPECT_EQ(name.text(), "Bo");
    name.on_char(8);
    EXPECT_EQ(changes, 1);
    const int first = name.id();
    { EditBox other(&widgets, "menu/name"); EXPECT_EQ(other.id(), first + 1); }
    EditBox again(&widgets, "menu/name");
    EXPECT_EQ(again.id(), first + 2);
}

// Boxes with a background picture and no colours in the skin: the picture
// shows everywhere, border included, under the box's own painting.
TEST_F(Wrappers, ABackgroundPictureShowsThroughAnEditAndAListBox) {
    EditBox name(&widgets, "menu/pictured_name");
    ListBox list(&widgets, "menu/pictured_list");
    // Paints every widget the manager holds into an 800 x 600 frame. The target is then cleared so
    // the manager is not left pointing at this local image.
    Lark::MemoryImage frame;
    frame.create(800, 600);
    widgets.target_image = &frame;
    widgets.paint_widgets();
    widgets.target_image = nullptr;
    const uint32_t* px = frame.get_bits();
    // The picture's colour as it was loaded.
    Lark::Image* back = Skin::primary()->find_image("menu/pictured_name");
    ASSERT_NE(back, nullptr);
    Lark::MemoryImage alone;
    alone.create(40, 20);
    Lark::Graphics(&alone).draw_image(back, 0, 0);
    const uint32_t colour = alone.get_bits()[0] & 0xFFFFFFu;
    // Guards against the comparison passing on an all-white result.
    EXPECT_NE(colour, 0xFFFFFFu);
    // Both boxes are 40 x 20 at y = 10, one at x = 300 and one at x = 400. (left, 10) is the
    // top-left border pixel and (left + 39, 29) the bottom-right one, read row by row as y * 800 +
    // x.
    for (const int left : {300, 400}) {
        // Inside, clear of the caret and the text's start, and on the border.
        for (const auto& [x, y] : {std::pair{left + 30, 10 + 16}, std::pair{left, 10}, std::pair{left + 39, 29}})
            EXPECT_EQ(px[y * 800 + x] & 0xFFFFFFu, colour) << "at " << x << ", " << y;
    }
}

}  // namespace
