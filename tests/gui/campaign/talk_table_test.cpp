// The talk table of the quest dialogs: its grid read from the skin file,
// the formats of rows and cells, spans of equally named cells, and the
// layout that moves the spots put into named cells.
#include <gtest/gtest.h>

#include <string>

#include "gui/campaign/talk_table.h"
#include "larkui/spots.h"
#include "tovre/xml/xml_node_reader.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using tovre::dunmere::CellFormat;
using tovre::dunmere::TalkTable;

class TalkTableTest : public testing::Test {
protected:
    TalkTableTest() { tovre::dunmere::clear_talk_table_documents(); }
    ~TalkTableTest() override { tovre::dunmere::clear_talk_table_documents(); }

    // A skin file holding the table at "menu/t"; a fresh file name each
    // time (the documents are kept by name).
    std::string skin(const std::string& table) {
        const std::string name = "skin" + std::to_string(++files) + ".xml";
        dir.write(name, "<menu>" + table + "</menu>");
        return dir.path(name);
    }

    static void sized(tovre::larkui::BasicSpot& spot, int w, int h) {
        spot.set_size({w, h});
        spot.set_position({-1, -1});
    }

    varnok_test::TempDir dir;
    int files = 0;
};

TEST_F(TalkTableTest, CellsOfARowAreLaidOutSideBySideWithTheirPaddings) {
    const std::string file = skin(R"(<t position="10,20"><row align="left" padding="5">
        <c cn="portrait"/><c cn="text"/></row></t>)");
    tovre::larkui::BasicSpot portrait, text;
    sized(portrait, 40, 40);
    sized(text, 100, 20);
    {
        TalkTable table(file, "menu/t");
        ASSERT_EQ(table.rows(), 1);
        ASSERT_EQ(table.columns(), 2);
        table.set_cell_spot(&portrait, "portrait");
        table.set_cell_spot(&text, "text");
        EXPECT_FALSE(table.laid_out());
        table.layout();
        EXPECT_EQ(table.row_start(0), 20);
        EXPECT_EQ(table.row_end(0), 70) << "the row is 50 high";
        EXPECT_EQ(table.column_start(1), 60);
        EXPECT_EQ(table.column_end(1), 170);
    }
    EXPECT_EQ(portrait.position(), (tovre::math::Point2<int>{15, 25}));
    EXPECT_EQ(text.position(), (tovre::math::Point2<int>{65, 25}));
}

TEST_F(TalkTableTest, TheTableLaysItselfOutWhenItGoesUnlessItWasLaidOut) {
    const std::string file = skin(R"(<t position="3,4"><r><c cn="text"/></r></t>)");
    tovre::larkui::BasicSpot text;
    sized(text, 10, 10);
    { TalkTable(file, "menu/t").set_cell_spot(&text, "text"); }
    EXPECT_EQ(text.position(), (tovre::math::Point2<int>{3, 4}));
    sized(text, 10, 10);
    {
        TalkTable table(file, "menu/t");
        table.set_cell_spot(&text, "nothing");  // no cell of that name
    }
    EXPECT_EQ(text.position(), (tovre::math::Point2<int>{-1, -1})) << "a table without filled cells moves nothing";
}

TEST_F(TalkTableTest, AlignmentWordsAndPaddingsTakeTheSpotToItsPlaceInTheCell) {
    // The spot's cell gets a 100 x 60 box from the padding of the cell below
    // it (its column's width) and of the cell beside it (its row's height).
    struct Case {
        const char* format;
        int x, y;
    };
    const Case cases[] = {
        {R"(align="left")", 0, 0},
        {R"(align="right")", 80, 0},
        {R"(align="hcenter")", 40, 0},
        {R"(align="top")", 0, 0},
        {R"(align="bottom")", 0, 50},
        {R"(align="vcenter")", 0, 25},
        {R"(align="center")", 40, 25},
        {R"(align="middle")", 0, 0},  // not a word of the table: nothing changes
        {R"(padding_left="7" padding_top="3")", 7, 3},
        {R"(align="right" padding_right="6" padding_bottom="4")", 74, 0},
        {R"(align="bottom" padding_bottom="4" padding_top="x")", 0, 46},
        {R"(padding_left="9" padding="2")", 2, 2},  // "padding" wins over "padding_left"
        {R"(padding="2" padding_left="9")", 2, 2},  // ... whatever the order in the file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string file = skin(std::string(R"(<t><r><c cn="s" )") + c.format +
                                      R"(/><c cn="beside" padding_top="60"/></r>)" +
                                      R"(<r><c cn="below" padding_left="100"/><c cn="corner"/></r></t>)");
        tovre::larkui::BasicSpot spot;
        sized(spot, 20, 10);
        {
            TalkTable table(file, "menu/t");
            table.set_cell_spot(&spot, "s");
        }
        EXPECT_EQ(spot.position(), (tovre::math::Point2<int>{c.x, c.y}));
    }
}

TEST_F(TalkTableTest, TheRowFormatIsTheDefaultOfItsCells) {
    const std::string file = skin(R"(<t><r align="center" padding="4"><c cn="a"/><c cn="b" align="left" padding_top="1"/></r></t>)");
    TalkTable table(file, "menu/t");
    const CellFormat& a = table.cell_format(0, 0);
    const CellFormat& b = table.cell_format(0, 1);
    EXPECT_EQ(a.horizontal, 1);
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(a.padding_left, 4);
    EXPECT_EQ(b.horizontal, 0) << "the cell's own word";
    EXPECT_EQ(b.vertical, 1) << "the row's";
    EXPECT_EQ(b.padding_top, 1);
    EXPECT_EQ(b.padding_right, 4);
}

TEST_F(TalkTableTest, EquallyNamedNeighboursSpanAndATooWideSpotWidensEachOfTheirColumns) {
    // Columns 0 and 1 hold the span "text"; column 2 a cell of its own,
    // 30 wide by its padding.
    const std::string file = skin(R"(<t position="0,0"><r><c cn="text"/><c cn="text"/><c cn="end" padding_left="30"/></r>
        <r><c cn="a" padding_left="10"/><c cn="b" padding_left="20"/><c cn="c"/></r></t>)");
    tovre::larkui::BasicSpot text;
    sized(text, 51, 10);
    TalkTable table(file, "menu/t");
    EXPECT_TRUE(table.starts_span(0, 0));
    EXPECT_FALSE(table.starts_span(0, 1));
    EXPECT_EQ(table.span_width(0, 0), 2);
    EXPECT_EQ(table.span_width(0, 1), 2);
    EXPECT_EQ(table.span_height(0, 0), 1);
    table.set_cell_spot(&text, "text");
    table.layout();
    // 10 + 20 = 30 wide before: 21 short, so each of the two columns grows
    // by ceil(21 / 2) = 11; the column after the span starts later and
    // keeps its end.
    EXPECT_EQ(table.column_end(0), 21);
    EXPECT_EQ(table.column_end(1), 52);
    EXPECT_EQ(table.column_start(2), 52);
    EXPECT_EQ(table.column_end(2), 60);
    EXPECT_EQ(text.position(), (tovre::math::Point2<int>{0, 0}));
}

TEST_F(TalkTableTest, ASpanReachesDownAsWellAndANameSeenAgainApartStartsNoSpan) {
    const std::string file = skin(R"(<t><r><c cn="tall"/><c cn="x"/><c cn="tall"/></r><r><c cn="tall"/><c cn="y"/><c cn="z"/></r></t>)");
    TalkTable table(file, "menu/t");
    EXPECT_EQ(table.span_height(0, 0), 2);
    EXPECT_EQ(table.span_width(0, 0), 1);
    EXPECT_FALSE(table.starts_span(1, 0));
    EXPECT_TRUE(table.starts_span(0, 2)) << "its own owner";
    EXPECT_EQ(table.span_height(0, 2), 1);
    tovre::larkui::BasicSpot tall;
    sized(tall, 5, 30);
    table.set_cell_spot(&tall, "tall");
    table.layout();
    EXPECT_EQ(table.row_end(0), 15);
    EXPECT_EQ(table.row_end(1), 30);
}

TEST_F(TalkTableTest, RowsOfUnequalLengthRejectTheTableWithALoggedError) {
    const std::string file = skin(R"(<t position="5,5"><r><c cn="text"/><c cn="b"/></r><r><c cn="c"/></r></t>)");
    tovre::larkui::BasicSpot text;
    sized(text, 10, 10);
    varnok_test::LogCapture log;
    {
        TalkTable table(file, "menu/t");
        EXPECT_EQ(table.rows(), 0);
        table.set_cell_spot(&text, "text");
    }
    EXPECT_EQ(text.position(), (tovre::math::Point2<int>{-1, -1}));
    EXPECT_NE(log.text().find("talk table whose rows are not all 2 cells long"), std::string::npos) << log.text();

    // A missing node or file is an empty table without a word.
    EXPECT_EQ(TalkTable(file, "menu/none").rows(), 0);
    EXPECT_EQ(TalkTable(dir.path("no_such_file.xml"), "menu/t").rows(), 0);
}

TEST_F(TalkTableTest, ThePositionNeedsExactlyTwoNumbers) {
    struct Case {
        const char* position;
        int x, y;
    };
    for (const Case c : {Case{"10,20", 10, 20}, Case{"7; 8", 7, 8}, Case{"1,2,3", 0, 0}, Case{"9", 0, 0}}) {
        SCOPED_TRACE(c.position);
        TalkTable table(skin(std::string("<t position=\"") + c.position + "\"><r><c/></r></t>"), "menu/t");
        EXPECT_EQ(table.origin_x(), c.x);
        EXPECT_EQ(table.origin_y(), c.y);
    }
}

}  // namespace
