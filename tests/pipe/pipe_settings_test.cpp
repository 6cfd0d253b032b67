/*
 * Checks that PipeSettings turns a settings file into board geometry, timings, required
 * connections, element types and cells, and that bad or unconvertible input throws. Each case
 * writes XML into a temporary folder and loads it into an XmlAttributeDocument. It then builds
 * PipeSettings from that document and a board node name, with empty cursor and action callbacks.
 * The shared "pipe/elements" node supplies the cell size, timings and element types. The named
 * board node supplies position, size, connections and cells.
 */
#include "pipe/pipe_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tovre/xml/xml_attribute_document.h"
#include "tests/common/temp_dir.h"
#include "tests/pipe/pipe_test_support.h"

namespace {

using tovre::larkui::XmlAttributeDocument;
using tovre::pipe::PipeSettings;

// If the file fails to load, the test records a failure but still returns the (empty) document, so
// the caller goes on and usually fails later on missing values.
XmlAttributeDocument load(const std::string& xml) {
    varnok_test::TempDir dir;
    dir.write("mini_games.xml", xml);
    XmlAttributeDocument document;
    EXPECT_TRUE(document.load(dir.path("mini_games.xml")));
    return document;
}

// Both callbacks are left empty because these tests only inspect the parsed values and never move
// a cursor or count actions.
PipeSettings read(const std::string& xml, const std::string& node = "board1") {
    return PipeSettings(load(xml), node, {}, {});
}

// The size "80.9;60" is read as 80 x 60, so fractions are dropped. There is no element3, so the
// list stops after element2 and element4 is never read.
const char* const elements = R"(<pipe><elements size="80.9;60" time_up="0.1" time_down="0.2" time_activation="0.3">
    <element0 id="end" connection0="U"/>
    <element1 id="elbow" rows_in_animations="8" animation_time="0.5" connection0="UR" connection1="L"/>
    <element2 id="gap" connection0="D"/>
    <element4 id="after_gap" connection0="D"/>
  </elements></pipe>)";

TEST(PipeSettings, ReadsTheBoardTheSharedElementsAndTheCells) {
    const PipeSettings s = read(std::string("<mini_games>") + elements + R"(
      <board1><board pos="200.7;-10.2" rows_cols="2;3" cells_images_dir="data/pipe">
        <need_connect0 cell0="0;1" cell1="1;2"/>
        <need_connect1 cell0="1;0"/>
        <need_connect2 cell0="0;0" cell1="0;2"/>
        <cell_0_0 element_id="elbow" situation="1"/>
        <cell_0_1 element_id="gap" situation="-3"/>
        <cell_0_2 element_id="nothing"/>
        <cell_1_0 situation="6"/>
        <cell_1_2 element_id="after_gap"/>
      </board></board1></mini_games>)");
    // "200.7;-10.2" gives (200, -10): both coordinates lose their fraction toward zero.
    EXPECT_EQ(s.board_position, tovre::math::Point2<int>(200, -10));
    // rows_cols is "rows;cols", so "2;3" gives 2 rows and 3 columns.
    EXPECT_EQ(s.rows, 2u);
    EXPECT_EQ(s.columns, 3u);
    EXPECT_EQ(s.cells_images_folder, "data/pipe");
    EXPECT_EQ(s.cell_size, tovre::math::Dimensions2<int>(80, 60));
    EXPECT_FLOAT_EQ(s.rise_time, 0.1f);
    EXPECT_FLOAT_EQ(s.settle_time, 0.2f);
    EXPECT_FLOAT_EQ(s.activation_time, 0.3f);
    // "row;col": the first connection joins (col 1, row 0) to (col 2, row 1);
    // the second has no "cell1" and ends the list.
    ASSERT_EQ(s.connections.size(), 1u);
    // Connection holds start column, start row, target column, target row. "0;1" becomes column 1,
    // row 0 and "1;2" becomes column 2, row 1. need_connect2 comes after the incomplete
    // need_connect1 and is never read.
    EXPECT_EQ(s.connections[0], (PipeSettings::Connection{1, 0, 2, 1}));
    // The element list ends at the gap after element2.
    ASSERT_EQ(s.element_types.size(), 3u);
    EXPECT_EQ(s.element_types[1].id, "elbow");
    EXPECT_EQ(s.element_types[1].frame_rows, 8u);
    EXPECT_FLOAT_EQ(s.element_types[1].animation_time, 0.5f);
    // A two-letter connection becomes a pair of openings and a one-letter one a lone opening. "UR"
    // gives {0, 1} and "L" gives 3, so U is 0, R is 1 and L is 3.
    EXPECT_EQ(s.element_types[1].pairs, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_EQ(s.element_types[1].openings, (std::vector<int>{3}));
    // Unknown and missing ids are the first type; a negative or absent
    // situation is a piece turned at random; 6 stays as read (a fixed piece).
    struct Expected {
        int column, row, type, rotation;
    };
    // Cell nodes are named cell_<row>_<column>, while cell() takes column first. cell_0_1 (gap,
    // "-3") is column 1, row 0, type 2, rotation -3. cell_1_2 names "after_gap", which is not in
    // the list, so it falls back to type 0. cell_1_1 is absent and gets type 0, rotation -1.
    for (const Expected& e : {Expected{0, 0, 1, 1}, Expected{1, 0, 2, -3}, Expected{2, 0, 0, -1},
                              Expected{0, 1, 0, 6}, Expected{1, 1, 0, -1}, Expected{2, 1, 0, -1}}) {
        EXPECT_EQ(s.cell(e.column, e.row).element_type, e.type) << e.column << "," << e.row;
        EXPECT_EQ(s.cell(e.column, e.row).rotation, e.rotation) << e.column << "," << e.row;
    }
}

// An empty elements_extra leaves out every time attribute, and no links means no need_connect
// nodes at all.
TEST(PipeSettings, MissingTimesAreZeroAndABoardWithoutConnectionsHasNone) {
    const PipeSettings s = read(pipe_test::settings_file({"S S"}, {}, ""));
    EXPECT_TRUE(s.connections.empty());
    EXPECT_FLOAT_EQ(s.rise_time, 0.0f);
    EXPECT_FLOAT_EQ(s.settle_time, 0.0f);
    EXPECT_FLOAT_EQ(s.activation_time, 0.0f);
}

// Conversion failures come from the document's value conversions and pass through unchanged with
// their own messages. "-1" fails as an unsigned value instead of wrapping.
TEST(PipeSettings, NumbersThatDoNotConvertRaiseTheConversionErrors) {
    struct Case {
        const char* attribute;  // on element1
        const char* message;
    };
    const Case cases[] = {
        {R"(rows_in_animations="many")", "Cannot convert value to UInt"},
        {R"(rows_in_animations="-1")", "Cannot convert value to UInt"},
        {R"(animation_time="slow")", "Cannot convert value to float"},
    };
    for (const Case& c : cases) {
        // Each case puts the attribute on the only element type and uses board node "b", which is
        // why read is called with "b".
        const std::string xml = std::string(R"(<mini_games><pipe><elements size="8;8"><element0 id="a" )") +
                                c.attribute + R"(/></elements></pipe><b><board rows_cols="1;1"/></b></mini_games>)";
        // If read returns, the case records a failure; otherwise the whole message must match
        // exactly.
        try {
            read(xml, "b");
            ADD_FAILURE() << c.attribute << " was read";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.attribute;
        }
    }
    // Only the exception type is checked for a bad time, not its message.
    EXPECT_THROW(read(R"(<mini_games><pipe><elements size="8;8" time_up="1s"><element0 id="a"/></elements></pipe>
                         <b><board rows_cols="1;1"/></b></mini_games>)",
                      "b"),
                 std::domain_error);
    try {
        read(R"(<mini_games><pipe><elements size="8;8"><element0 id="a"/></elements></pipe>
                <b><board rows_cols="1;1"><cell_0_0 situation="up"/></board></b></mini_games>)",
             "b");
        ADD_FAILURE() << "the situation was read";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot convert value to Int");
    }
}

// Validation failures are runtime_errors whose message contains a fixed phrase, matched as a
// substring. They cover non-positive or missing cell size, cells with no element types, rows or
// columns outside 0..64, connection cells off the board, size and position limits, connection
// letters other than the known ones, and ids or folders that would be unsafe as file names.
TEST(PipeSettings, BoardsTheGameCannotRunAreRefusedWithAClearError) {
    struct Case {
        const char* what;
        std::string xml;
        const char* message_part;
    };
    const std::string one = R"(<element0 id="a" connection0="UD"/>)";
    // Builds a minimal file from the cell size text, the element type nodes and the board node. An
    // empty size yields size="" and counts as no cell size.
    const auto file = [](const std::string& size, const std::string& types, const std::string& board) {
        return R"(<mini_games><pipe><elements size=")" + size + "\">" + types + "</elements></pipe><b>" + board +
               "</b></mini_games>";
    };
    const Case cases[] = {
        {"cell size 0", file("0;10", one, R"(<board rows_cols="1;1"/>)"), "the cell size must be positive"},
        {"negative cell size", file("10;-4", one, R"(<board rows_cols="1;1"/>)"), "the cell size must be positive"},
        {"no cell size", file("", one, R"(<board rows_cols="1;1"/>)"), "the cell size must be positive"},
        {"cells without types", file("8;8", "", R"(<board rows_cols="2;2"/>)"), "cells but no element type"},
        {"65 rows", file("8;8", one, R"(<board rows_cols="65;1"/>)"), "rows and columns must lie in 0..64"},
        {"65 columns", file("8;8", one, R"(<board rows_cols="1;65"/>)"), "rows and columns must lie in 0..64"},
        {"negative rows", file("8;8", one, R"(<board rows_cols="-1;3"/>)"), "rows and columns must lie in 0..64"},
        {"connection off the board",
         file("8;8", one, R"(<board rows_cols="2;2"><need_connect0 cell0="0;0" cell1="2;0"/></board>)"),
         "a connection cell lies off the board"},
        {"negative connection",
         file("8;8", one, R"(<board rows_cols="2;2"><need_connect0 cell0="-1;0" cell1="1;1"/></board>)"),
         "a connection cell lies off the board"},
        {"huge cells", file("10001;8", one, R"(<board rows_cols="1;1"/>)"), "the cell size may be at most 10000"},
        {"far board", file("8;8", one, R"(<board pos="0;-1000001" rows_cols="1;1"/>)"),
         "the board position may be at most 1000000"},
        {"unknown letter", file("8;8", R"(<element0 id="a" connection0="UX"/>)", R"(<board rows_cols="1;1"/>)"),
         "Incorrect pipe connection"},
        {"empty connection", file("8;8", R"(<element0 id="a" connection0=""/>)", R"(<board rows_cols="1;1"/>)"),
         "Incorrect pipe connection"},
        {"unsafe element id", file("8;8", R"(<element0 id="../../x" connection0="U"/>)", R"(<board rows_cols="1;1"/>)"),
         "Unsafe file name"},
        {"unsafe folder", file("8;8", one, R"(<board rows_cols="1;1" cells_images_dir="/etc"/>)"),
         "Unsafe file name"},
    };
    // Only runtime_error is caught, so any other exception escapes and fails the test.
    for (const Case& c : cases) {
        try {
            read(c.xml, "b");
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // The bound itself is allowed, and an empty board needs no element type.
    EXPECT_EQ(read(file("8;8", one, R"(<board rows_cols="64;64"/>)"), "b").cells.size(), 64u * 64u);
    // A 0 x 0 board has no cells to fill, so an empty type list is accepted.
    EXPECT_TRUE(read(file("8;8", "", R"(<board rows_cols="0;0"/>)"), "b").cells.empty());
}

}  // namespace
