/*
 * Checks that GlideSettings reads one mini-game node of a loaded XML attribute document into its
 * fields. The three tests cover a node with every key, a sparse node where absent keys keep their
 * defaults and "a; b" pairs are read leniently, and bad or unsafe values that must throw with a
 * message naming the attribute path. Each test writes mini_games.xml into a temporary folder and
 * loads it. It then builds the settings from the node name, a cursor callback and a player-action
 * callback.
 */
#include "glide/glide_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tovre/xml/xml_attribute_document.h"
#include "tests/common/temp_dir.h"

namespace {

using tovre::glide::GlideSettings;
using tovre::larkui::XmlAttributeDocument;

// Wraps the body in a mini_games root under a windows-1251 header and always writes the same file
// name, so each call in one folder overwrites the last file. The load is checked only with EXPECT,
// so a failed load still returns a document and the test goes on.
XmlAttributeDocument document(const varnok_test::TempDir& dir, const std::string& body) {
    dir.write("mini_games.xml", "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<mini_games>" + body +
                                    "</mini_games>\n");
    XmlAttributeDocument d;
    EXPECT_TRUE(d.load(dir.path("mini_games.xml")));
    return d;
}

// Gives all five state nodes the same rows and time, in the order normal0, normal1, active,
// disappear, hint; for example, states("2", "0.5") yields five nodes, each with
// rows_in_animation="2".
std::string states(const std::string& rows, const std::string& time) {
    std::string out = "<states>";
    for (const char* s : {"normal0", "normal1", "active", "disappear", "hint"})
        out += std::string("<") + s + " rows_in_animation=\"" + rows + "\" animation_time=\"" + time + "\"/>";
    return out + "</states>";
}

TEST(GlideSettings, ReadsEveryKeyOfTheNode) {
    varnok_test::TempDir dir;
    // element2 has an empty id, so the element list stops there and element3 is never read, though
    // it has an id.
    const XmlAttributeDocument d = document(
        dir,
        "<glide_a cells_images_dir=\"data/gui/minigames/glide\" num_consume_for_complete=\"40\">"
        "<board pos=\"100; 80.9\" rows_cols=\"7; 8\"/>"
        "<consume num=\"3\" dist_start=\"12\" dist_finish=\"20\"/>"
        "<line initial_speed=\"50\" acceleration=\"1500.5\" speed_max=\"600\" back_accel_path=\"30\"/>"
        "<elements><states><normal1 time_interval=\"2.5; 6\"/></states></elements>"
        "<element0 id=\"amber\"><states><normal0 rows_in_animation=\"4\" animation_time=\"0.8\"/>"
        "<hint rows_in_animation=\"6\" animation_time=\"1.2\"/></states></element0>"
        "<element1 id=\"moss\">" + states("2", "0.5") + "</element1>"
        "<element2 id=\"\"/><element3 id=\"after_the_end\"/>"
        "</glide_a>");
    int moves = 0;
    // The cursor callback returns a fixed point and the action callback counts its calls, so the
    // last lines can show that the settings keep and forward both.
    GlideSettings s(d, "glide_a", [] { return tovre::math::Point2<int>(3, 4); }, [&moves] { ++moves; });
    EXPECT_EQ(s.cells_images_dir, "data/gui/minigames/glide");
    EXPECT_EQ(s.num_consume_for_complete, 40u);
    // "80.9" reads as 80 for the integer position, not 81.
    EXPECT_EQ(s.board_position, tovre::math::Point2<int>(100, 80));
    EXPECT_EQ(s.rows, 7);
    EXPECT_EQ(s.columns, 8);
    EXPECT_EQ(s.consume_number, 3u);
    EXPECT_EQ(s.dist_start, 12u);
    EXPECT_EQ(s.dist_finish, 20u);
    EXPECT_EQ(s.line_initial_speed, 50.0f);
    EXPECT_EQ(s.line_acceleration, 1500.5f);
    EXPECT_EQ(s.line_speed_max, 600.0f);
    EXPECT_EQ(s.line_back_accel_path, 30.0f);
    EXPECT_EQ(s.normal1_pause_min, 2.5f);
    EXPECT_EQ(s.normal1_pause_max, 6.0f);
    ASSERT_EQ(s.elements.size(), 2u) << "the list ends at the first empty id";
    EXPECT_EQ(s.elements[0].id, "amber");
    // The states array is indexed with normal0 at 0 and hint at 4, as the reads of elements[0]
    // below show.
    EXPECT_EQ(s.elements[0].states[0].rows_in_animation, 4u);
    EXPECT_EQ(s.elements[0].states[0].animation_time, 0.8f);
    EXPECT_EQ(s.elements[0].states[1].rows_in_animation, 0u) << "a missing state reads 0";
    EXPECT_EQ(s.elements[0].states[4].rows_in_animation, 6u);
    EXPECT_EQ(s.elements[0].states[4].animation_time, 1.2f);
    EXPECT_EQ(s.elements[1].states[3].rows_in_animation, 2u);
    EXPECT_EQ(s.cursor(), tovre::math::Point2<int>(3, 4));
    s.player_action();
    EXPECT_EQ(moves, 1);
}

TEST(GlideSettings, AbsentKeysTakeTheirDefaultsAndPairsReadLeniently) {
    varnok_test::TempDir dir;
    // The unreadable "x" in time_interval reads as 0 rather than throwing, unlike a bad single
    // number such as consume num in the next test.
    const XmlAttributeDocument d = document(dir,
                                            "<g><board pos=\"; 9\" rows_cols=\"6\"/>"
                                            "<elements><states><normal1 time_interval=\"x;1.5\"/></states></elements>"
                                            "<element1 id=\"gap_before\"/></g>");
    // Empty callbacks are accepted: the constructor does not call either one.
    GlideSettings s(d, "g", {}, {});
    EXPECT_EQ(s.board_position, tovre::math::Point2<int>(0, 9)) << "a pair beginning with ';' reads 0 first";
    EXPECT_EQ(s.rows, 6);
    EXPECT_EQ(s.columns, 0) << "a pair without ';' reads 0 second";
    EXPECT_EQ(s.normal1_pause_min, 0.0f);
    EXPECT_EQ(s.normal1_pause_max, 1.5f);
    EXPECT_TRUE(s.cells_images_dir.empty());
    EXPECT_EQ(s.consume_number, 0u);
    EXPECT_EQ(s.num_consume_for_complete, 0u);
    EXPECT_EQ(s.line_speed_max, 0.0f);
    EXPECT_TRUE(s.elements.empty()) << "element0 is missing: the list is empty";
}

TEST(GlideSettings, BadNumbersAndUnsafeNamesRaiseClearErrors) {
    varnok_test::TempDir dir;
    struct Case {
        std::string body, message;
    };
    // "-4" is refused for an unsigned field rather than wrapped. "1e20" and "nan" are outside int,
    // so they raise the range error with the node/attribute path. A dir with ".." and an id with a
    // leading "/" raise the unsafe-name error.
    for (const Case& c : {Case{"<g><consume num=\"three\"/></g>", "Cannot convert value to UInt"},
                          Case{"<g num_consume_for_complete=\"-4\"/>", "Cannot convert value to UInt"},
                          Case{"<g><line speed_max=\"fast\"/></g>", "Cannot convert value to float"},
                          Case{"<g><element0 id=\"a\"><states><active rows_in_animation=\"2x\"/></states></element0></g>",
                               "Cannot convert value to UInt"},
                          Case{"<g><board pos=\"1e20; 5\"/></g>", "Number out of range in the mini-game settings: g/board/@pos"},
                          Case{"<g><board rows_cols=\"7; nan\"/></g>",
                               "Number out of range in the mini-game settings: g/board/@rows_cols"},
                          Case{"<g cells_images_dir=\"data/../../etc\"/>",
                               "Unsafe file name in the mini-game settings: g/@cells_images_dir"},
                          Case{"<g><element0 id=\"/root/gem\"/></g>",
                               "Unsafe file name in the mini-game settings: g/element0/@id"}}) {
        // Every case loads a fresh document from the rewritten file, so no value carries over from
        // the case before.
        const XmlAttributeDocument d = document(dir, c.body);
        try {
            GlideSettings s(d, "g", {}, {});
            // Reaching this line means construction accepted the bad value.
            ADD_FAILURE() << "no error for " << c.body;
        } catch (const std::exception& e) {
            // Only a substring is required, so extra text around the expected message does not
            // fail the case.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

}  // namespace
