/*
 * Tests the nine-piece tooltip frame: how a skin image is cut by its border values into corners,
 * edges and a centre, how those pieces stretch to the tooltip's size, how content is placed at the
 * padding and sizes the tooltip, and how flips mirror the pieces, borders and paddings. The frame
 * images are generated so that each of the nine cells has its own colour, which lets a single
 * pixel tell which piece drew it. Further tests cover the text tooltip's wrap width and fallbacks,
 * missing skin values, and that destroying a tooltip removes it as the widget manager's popup.
 */
#include "larkui/tooltip.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <stdexcept>

#include "framework/font/sys_font.h"
#include "tests/larkui/ui_test_support.h"
#include "larkui/spots.h"
#include "larkui/statics.h"

namespace {

using namespace tovre::larkui;

// A 30 x 30 frame whose nine 10 x 10 cells have their own colours:
// row r, column c gets 0xFF000000 | (r * 3 + c + 1) * 0x10.
uint32_t cell_colour(int x, int y, int w = 30, int h = 30, int l = 10, int t = 10, int r = 10, int b = 10) {
    // Columns split at l and w - r, rows at t and h - b: with the defaults, x = 29 falls in column
    // 2 (29 >= 20) and y = 0 in row 0, which gives cell 3 and colour 0xFF000030.
    const int col = x < l ? 0 : x >= w - r ? 2 : 1;
    const int row = y < t ? 0 : y >= h - b ? 2 : 1;
    return 0xFF000000u | uint32_t((row * 3 + col + 1) * 0x10);
}

class Tooltips : public ui_test::UiFixture {
protected:
    void make(const std::string& node_xml, const std::string& texts = "", const std::string& fonts = "") {
        // Each 10 x 10 cell gets its own colour, so cut pieces and drawn pixels can be matched to
        // their cell.
        tga("frame.tga", 30, 30, [](int x, int y) { return cell_colour(x, y); });
        // The left column 12 wide, the right 4, for the flip test.
        tga("uneven.tga", 30, 30, [](int x, int y) { return cell_colour(x, y, 30, 30, 12, 10, 4, 10) + uint32_t(y == 0); });
        make_skin(node_xml, texts,
                  R"(<Image id="menu/tip" path="frame"/><Image id="menu/uneven" path="uneven"/>)" + fonts);
    }
};

TEST_F(Tooltips, FrameIsCutIntoNinePiecesAndDrawnStretched) {
    make(R"(<tip><border left="10" top="10" right="10" bottom="10"/></tip>)");
    Tooltip tip("menu/tip");
    EXPECT_TRUE(tip.widget()->has_alpha);
    const Tooltip::Piece order[] = {Tooltip::top_left, Tooltip::top_edge, Tooltip::top_right,
                                    Tooltip::left_edge, Tooltip::centre, Tooltip::right_edge,
                                    Tooltip::bottom_left, Tooltip::bottom_edge, Tooltip::bottom_right};
    // Pieces are compared in the row-major order cell_colour numbers them, so piece i holds colour
    // (i + 1) * 0x10 at both of its corners.
    for (int i = 0; i < 9; ++i) {
        Lark::MemoryImage& p = tip.piece(order[i]);
        ASSERT_EQ(p.get_width(), 10) << i;
        ASSERT_EQ(p.get_height(), 10) << i;
        EXPECT_EQ(at(p, 0, 0), 0xFF000000u | uint32_t((i + 1) * 0x10)) << i;
        EXPECT_EQ(at(p, 9, 9), 0xFF000000u | uint32_t((i + 1) * 0x10)) << i;
    }

    // At 100 x 40 the corners stay 10 x 10 while the edges and centre stretch: the top edge spans
    // x 10 to 89 and the side edges y 10 to 29, which the probes check at both ends.
    tip.set_dimensions({100, 40});
    Lark::MemoryImage out;
    render(tip, out, 100, 40);
    struct Probe {
        int x, y, cell;
    };
    const Probe probes[] = {{0, 0, 0},   {9, 9, 0},   {10, 0, 1},  {89, 9, 1},  {90, 0, 2},  {99, 9, 2},
                            {0, 10, 3},  {9, 29, 3},  {10, 10, 4}, {89, 29, 4}, {90, 10, 5}, {99, 29, 5},
                            {0, 30, 6},  {10, 39, 7}, {89, 30, 7}, {99, 39, 8}};
    for (const auto& p : probes)
        EXPECT_TRUE(drawn_as(at(out, p.x, p.y), 0xFF000000u | uint32_t((p.cell + 1) * 0x10))) << p.x << "," << p.y;
}

TEST_F(Tooltips, ContentSitsAtThePaddingAndSizesTheTooltip) {
    make(R"(<tip><border left="10" top="10" right="10" bottom="10"/></tip>
            <padded><border left="10" top="10" right="10" bottom="10"/><padding left="3" bottom="7"/></padded>)",
         "", R"(<Image id="menu/padded" path="frame"/>)");
    Tooltip tip("menu/tip");
    auto content = boost::make_shared<Control>();
    content->set_dimensions({50, 20});
    // With no padding node the content is placed at the border widths, and the tooltip grows to 10
    // + 50 + 10 by 10 + 20 + 10.
    tip.set_content(content);
    EXPECT_EQ(content->position(), (IntPoint{10, 10})) << "no padding node: the borders";
    EXPECT_EQ(tip.dimensions(), (IntSize{70, 40}));
    EXPECT_EQ(content->parent(), &tip);

    Tooltip padded("menu/padded");
    // Padding values the node leaves out, top and right here, fall back to the border widths.
    EXPECT_EQ(padded.padding_left(), 3);
    EXPECT_EQ(padded.padding_top(), 10);
    EXPECT_EQ(padded.padding_right(), 10);
    EXPECT_EQ(padded.padding_bottom(), 7);
    auto other = boost::make_shared<Control>();
    other->set_dimensions({5, 5});
    padded.set_content(other);
    EXPECT_EQ(other->position(), (IntPoint{3, 10}));
    // 3 + 5 + 10 wide and 10 + 5 + 7 high.
    EXPECT_EQ(padded.dimensions(), (IntSize{18, 22}));
}

TEST_F(Tooltips, FlipsMirrorTheFrameAndTwoFlipsRestoreIt) {
    // Padding right and bottom are absent, so they fall back to the borders 4 and 10; the flips
    // below swap them.
    make(R"(<uneven><border left="12" top="10" right="4" bottom="10"/><padding left="20" top="1"/></uneven>)");
    Tooltip tip("menu/uneven");
    auto content = boost::make_shared<Control>();
    content->set_dimensions({30, 10});
    tip.set_content(content);
    const uint32_t top_left_before = at(tip.piece(Tooltip::top_left), 0, 0);

    // A horizontal flip swaps the left and right borders and paddings: padding left 20 and right 4
    // become 4 and 20, and the top-left piece is cut from the old right column, 4 wide.
    tip.flip_horizontally();
    EXPECT_TRUE(tip.is_flipped_horizontally());
    EXPECT_EQ(tip.border().left, 4);
    EXPECT_EQ(tip.border().right, 12);
    EXPECT_EQ(tip.padding_left(), 4) << "paddings swap too";
    EXPECT_EQ(tip.padding_right(), 20);
    EXPECT_EQ(tip.piece(Tooltip::top_left).get_width(), 4);
    // The left corner is now the old right corner, mirrored.
    EXPECT_EQ(at(tip.piece(Tooltip::top_left), 0, 0), cell_colour(29, 0, 30, 30, 12, 10, 4, 10) + 1u);
    // Content moves to the new padding, (4, 1), and the size is padding left + content + padding
    // right by padding top + content + padding bottom.
    EXPECT_EQ(content->position(), (IntPoint{4, 1}));
    EXPECT_EQ(tip.dimensions(), (IntSize{4 + 30 + 20, 1 + 10 + 10}));

    // The vertical flip swaps padding top 1 with the bottom value, which fell back to the border
    // of 10.
    tip.flip_vertically();
    EXPECT_TRUE(tip.is_flipped_vertically());
    EXPECT_EQ(tip.padding_top(), 10);
    EXPECT_EQ(tip.padding_bottom(), 1);
    // Row 0 of the image (marked +1) is now the bottom row.
    Lark::MemoryImage& bottom_left = tip.piece(Tooltip::bottom_left);
    // Bottom-left pixel (0, 9) comes from image pixel (29, 0) and still carries the row-0 mark.
    EXPECT_EQ(at(bottom_left, 0, 9), cell_colour(29, 0, 30, 30, 12, 10, 4, 10) + 1u);
    EXPECT_EQ(at(tip.piece(Tooltip::top_left), 0, 0), cell_colour(29, 29, 30, 30, 12, 10, 4, 10));

    // A second flip on each axis restores the borders, paddings, pieces and content position from
    // before the first flips.
    tip.flip_horizontally();
    tip.flip_vertically();
    EXPECT_FALSE(tip.is_flipped_horizontally());
    EXPECT_FALSE(tip.is_flipped_vertically());
    EXPECT_EQ(tip.border().left, 12);
    EXPECT_EQ(tip.border().right, 4);
    EXPECT_EQ(tip.padding_left(), 20);
    EXPECT_EQ(at(tip.piece(Tooltip::top_left), 0, 0), top_left_before);
    EXPECT_EQ(tip.piece(Tooltip::top_left).get_width(), 12);
    EXPECT_EQ(content->position(), (IntPoint{20, 1}));
}

TEST_F(Tooltips, MirrorsReverseRowsAndColumns) {
    Lark::MemoryImage image;
    const std::vector<uint32_t> px{1, 2, 3, 4, 5, 6};  // 3 x 2
    // Pixels are in row-major order, with rows {1, 2, 3} and {4, 5, 6}.
    image.set_bits(px.data(), 3, 2, true);
    Tooltip::mirror_horizontally(image);
    EXPECT_EQ(std::vector<uint32_t>(image.get_bits(), image.get_bits() + 6), (std::vector<uint32_t>{3, 2, 1, 6, 5, 4}));
    Tooltip::mirror_vertically(image);
    EXPECT_EQ(std::vector<uint32_t>(image.get_bits(), image.get_bits() + 6), (std::vector<uint32_t>{6, 5, 4, 3, 2, 1}));
}

TEST_F(Tooltips, MissingSkinValuesAndImages) {
    make(R"(<nobottom><border left="1" top="1" right="1"/></nobottom>
            <noimage><border left="1" top="1" right="1" bottom="1"/></noimage>)");
    // A border node without bottom throws at construction with this exact message.
    EXPECT_THAT([] { Tooltip("menu/nobottom"); },
                testing::ThrowsMessage<std::runtime_error>(testing::StrEq(
                    "Attempt to read incorrect value of parameter 'bottom' on a path 'menu/nobottom/border'")));
    // The noimage node has all its border values but no image resource, so construction throws;
    // only part of the message is checked.
    try {
        Tooltip tip("menu/noimage");
        FAIL() << "no frame image";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Image resource not found: menu/noimage"), std::string::npos) << e.what();
    }
}

TEST_F(Tooltips, TextTooltipBreaksAtAThirdOfTheScreen) {
    make(R"(<tip><border left="10" top="10" right="10" bottom="10"/><text color="9; 8; 7"/></tip>)",
         "<tip><text>Hello tooltip</text></tip><other>Other text</other><long>" +
             std::string(30, 'w').insert(15, " ") + "</long>",
         R"(<Font path="!sys:DejaVu Sans" id="menu/tip/font" size="12"/>)");
    // With an empty text key the text comes from the node's text child, menu/tip/text; a non-empty
    // key names the text-table entry instead.
    TextTooltip tip("menu/tip", "");
    EXPECT_EQ(tip.static_text(), "Hello tooltip");
    StaticText& text = tip.text_control();
    EXPECT_EQ(text.position(), (IntPoint{10, 10}));
    EXPECT_EQ(text.parent(), &tip);
    // The text control sits at the borders, and the tooltip wraps it with 10 on each side.
    EXPECT_EQ(tip.dimensions(), (IntSize{20 + text.dimensions().width, 20 + text.dimensions().height}));
    EXPECT_GT(text.dimensions().width, 0);
    EXPECT_LE(text.dimensions().width, 266);
    EXPECT_EQ(text.text_spot().lines().size(), 1u);

    TextTooltip keyed("menu/tip", "menu/other");
    EXPECT_EQ(keyed.static_text(), "Other text");

    // A long text breaks at 800 / 3 = 266 pixels.
    TextTooltip long_tip("menu/tip", "menu/long");
    EXPECT_LE(long_tip.text_control().dimensions().width, 266);
    EXPECT_EQ(long_tip.text_control().text_spot().lines().size(), 2u);
}

TEST_F(Tooltips, TextTooltipWithoutFontUsesTheFallback) {
    make(R"(<tip><border left="2" top="2" right="2" bottom="2"/></tip>)");
    TextTooltip tip("menu/tip", "");
    // With no text-table entry the text is its key path, and with no font resource it is still
    // measured.
    EXPECT_EQ(tip.static_text(), "menu/tip/text");
    EXPECT_GT(tip.text_control().dimensions().height, 0) << "measured with the fallback font";
}

TEST_F(Tooltips, DestroyingAShownTooltipRemovesThePopup) {
    make(R"(<tip><border left="10" top="10" right="10" bottom="10"/></tip>)");
    auto tip = std::make_unique<Tooltip>("menu/tip");
    widgets.set_popup_widget(tip->widget());
    ASSERT_EQ(widgets.popup_widget, tip->widget());
    // Destroying the tooltip while it is the popup clears popup_widget and leaves no child in the
    // widget manager.
    tip.reset();
    EXPECT_EQ(widgets.popup_widget, nullptr);
    EXPECT_TRUE(widgets.children.empty());
}

}  // namespace
