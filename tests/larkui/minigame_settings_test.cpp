/*
 * Checks the mini-game settings readers against attributes in a small mini_games.xml written to a
 * temporary folder, addressed by keys such as "n/@pair". A float pair comes from the leading
 * number and the number after the first semicolon, and an unreadable part counts as 0. An integer
 * pair truncates toward zero and throws runtime_error naming the key when a value will not fit in
 * int. A file name may not climb out of the data tree or start at the root.
 */
#include "larkui/minigame_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tovre/xml/xml_attribute_document.h"
#include "tests/common/temp_dir.h"

namespace {

using tovre::larkui::XmlAttributeDocument;

// Wraps the body in the <mini_games> root, so each test supplies only its elements.
XmlAttributeDocument document_of(const std::string& body) {
    varnok_test::TempDir dir;
    dir.write("mini_games.xml", "<mini_games>" + body + "</mini_games>");
    XmlAttributeDocument document;
    EXPECT_TRUE(document.load(dir.path("mini_games.xml")));
    return document;
}

TEST(MiniGameSettings, PairsReadTheLeadingNumberAndTheOneAfterTheFirstSemicolon) {
    struct Case {
        const char* text;
        float x, y;
    };
    // "5;" and "5" give y 0, ";5" gives x 0, "a;b" reads neither part, and in "-3.7;10.9;4"
    // everything after the second semicolon is ignored.
    const Case cases[] = {
        {"120;45", 120, 45},   {"120; 45", 120, 45}, {"120.5 ; 45", 120.5f, 45}, {"5;", 5, 0},
        {";5", 0, 5},          {"5", 5, 0},          {"", 0, 0},                 {"a;b", 0, 0},
        {"-3.7;10.9;4", -3.7f, 10.9f},
    };
    for (const Case& c : cases) {
        const XmlAttributeDocument d = document_of(std::string("<n pair=\"") + c.text + "\"/>");
        const auto pair = tovre::larkui::settings_pair(d, "n/@pair");
        EXPECT_FLOAT_EQ(pair.x, c.x) << c.text;
        EXPECT_FLOAT_EQ(pair.y, c.y) << c.text;
    }
    const XmlAttributeDocument d = document_of("<n/>");
    // An absent attribute reads as (0, 0) rather than throwing.
    EXPECT_EQ(tovre::larkui::settings_int_pair(d, "n/@absent"), tovre::math::Point2<int>(0, 0));
}

TEST(MiniGameSettings, IntegerPairsTruncateTowardZeroAndRefuseWhatIntCannotHold) {
    const XmlAttributeDocument d =
        document_of(R"(<n a="10.9;-3.7" b="3e9;1" c="1;nan" d="-2147483648;2147483647.5"/>)");
    // Truncation toward zero: 10.9 becomes 10 and -3.7 becomes -3.
    EXPECT_EQ(tovre::larkui::settings_int_pair(d, "n/@a"), tovre::math::Point2<int>(10, -3));
    // 3e9 exceeds the int maximum 2147483647, and nan has no integer value, so both must throw
    // with the key in the message.
    for (const char* key : {"n/@b", "n/@c"}) {
        try {
            tovre::larkui::settings_int_pair(d, key);
            ADD_FAILURE() << key << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Number out of range in the mini-game settings: ") + key);
        }
    }
    // The float nearest 2147483647.5 is 2^31: beyond int.
    EXPECT_THROW(tovre::larkui::settings_int_pair(d, "n/@d"), std::runtime_error);
}

// A path under data/ is returned as written, and an empty or absent attribute gives ""; a ".."
// that climbs out and a leading "/" both throw.
TEST(MiniGameSettings, FileNamesMayNotLeaveTheDataTree) {
    const XmlAttributeDocument d = document_of(
        R"(<n good="data/gui/minigames/pipe" up="data/../../etc/passwd" rooted="/etc/passwd" empty=""/>)");
    EXPECT_EQ(tovre::larkui::settings_file_name(d, "n/@good"), "data/gui/minigames/pipe");
    EXPECT_EQ(tovre::larkui::settings_file_name(d, "n/@empty"), "");
    EXPECT_EQ(tovre::larkui::settings_file_name(d, "n/@absent"), "");
    for (const char* key : {"n/@up", "n/@rooted"})
        EXPECT_THROW(tovre::larkui::settings_file_name(d, key), std::runtime_error) << key;
}

}  // namespace
