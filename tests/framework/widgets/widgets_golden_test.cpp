// The drawn pixels of a small dialog with its buttons, an edit field and a
// list with a scroll bar, compared with a PNG kept beside this test. After
// an intended change of the drawing, rewrite it on purpose with
//     VARNOK_UPDATE_GOLDEN=1 ./build-test/tests/test_framework --gtest_filter='WidgetsGolden.*'
// (the run fails with "rewritten ..."), look at the new PNG, and run again
// without the variable.
#include <gtest/gtest.h>

#include "framework/font/image_font.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/dialog.h"
#include "framework/widgets/edit_widget.h"
#include "framework/widgets/list_widget.h"
#include "tests/common/golden.h"
#include "tests/framework/font/font_fixtures.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

const std::string kFont = std::string(VARNOK_SOURCE_DIR) + "/data/gui/fonts/dejavu_sans_12.txt";
const std::string kGolden = std::string(VARNOK_SOURCE_DIR) + "/tests/framework/widgets/golden/small_dialog.png";

TEST(WidgetsGolden, ASmallDialogWithAButtonAnEditAndAList) {
    font_test::FontApplication application;
    Lark::ImageFont font(&application, kFont);
    ASSERT_TRUE(font.get_font_data()->is_loaded());
    Lark::WidgetManager m(nullptr);
    widget_test::size_manager(m, 320, 240);
    Lark::MemoryImage screen;
    screen.create(320, 240);
    m.target_image = &screen;

    widget_test::Log log;
    widget_test::Probe background(&log, "background", 0, 0, 320, 240);
    background.fill = Lark::Color(30, 60, 110);
    m.attach_child(&background);

    Lark::Dialog dialog(nullptr, nullptr, 1, true, "Choose a player", "Type a name or pick one:", "", 2);
    dialog.set_header_font(&font);
    dialog.set_lines_font(&font);
    dialog.set_button_font(&font);
    dialog.place(10, 6, 300, 228);

    Lark::EditWidget edit(2, nullptr);
    edit.set_font(&font, nullptr);
    edit.place(36, 76, 228, 22);
    dialog.attach_child(&edit);

    Lark::ListWidget list(3, &font, nullptr);
    Lark::ScrollbarWidget bar(0, &list);
    bar.resize_scrollbar(248, 104, 16, 70);
    list.scrollbar = &bar;
    list.place(36, 104, 212, 70);
    for (const char* name : {"Mira", "anton", "Boris", "vera", "Gleb", "ilya"}) list.add_line(name, true);
    list.set_select(1);
    dialog.attach_child(&list);
    dialog.attach_child(&bar);

    m.attach_child(&dialog);
    m.push_modal_widget(static_cast<Lark::Widget*>(&dialog));
    m.set_focus(&edit);
    for (char c : std::string("Ivan")) m.dispatch_char(c);
    // Hover the second list line and the OK button.
    m.dispatch_cursor_move(60, 6 + 104 + 4 + font.get_height() + 2);
    const Lark::IntRect ok = dialog.yes_button->get_rect();
    m.dispatch_cursor_move(ok.x + 4, ok.y + 4);
    m.dispatch_cursor_move(60, 6 + 104 + 4 + 2 * font.get_height() + 2);

    ASSERT_TRUE(m.paint_widgets());
    const uint32_t* bits = screen.get_bits();
    std::vector<uint32_t> pixels(bits, bits + 320 * 240);
    varnok_test::expect_golden_png(kGolden, 320, 240, pixels);

    // Painting again with nothing changed draws nothing.
    EXPECT_FALSE(m.paint_widgets());
    m.detach_all_children(false, false);
}

}  // namespace
