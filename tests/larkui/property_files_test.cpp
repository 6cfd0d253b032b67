/*
 * Tests the property manager's XML file form. It checks the text layout, with groups and
 * attributes sorted by name, escaped values and CRLF lines, and which names are left out. It
 * checks how numbered item groups round-trip, and a save path that keeps a .bak, skips unchanged
 * files and leaves the old file whole when a write, sync or rename fails. It also covers the dirty
 * rule, loading damaged files, where relative files are read and written, how a common read moves
 * a group out of the language manager, and the text parsers, updaters and bindings for pairs and
 * colours.
 */
#include "larkui/property_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/fs.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/file.h"
#include "tovre/player_notices.h"

namespace {

using tovre::larkui::LarkUiPropertyManager;
using tovre::math::Point2;

// Registers two fresh managers as the common and the language manager for
// one test and takes them away again.
struct RegisteredManagers : ::testing::Test {
    // The registration is process-wide, so the destructor clears it and later tests cannot reach
    // managers that no longer exist.
    RegisteredManagers() {
        tovre::larkui::register_common_property_manager(&common);
        tovre::larkui::register_language_property_manager(&language);
    }
    ~RegisteredManagers() override {
        tovre::larkui::register_common_property_manager(nullptr);
        tovre::larkui::register_language_property_manager(nullptr);
    }
    LarkUiPropertyManager common;
    LarkUiPropertyManager language;
    varnok_test::TempDir dir;
};

// Writes one value through a GroupBinding, which gives the manager the group when it lacks it, as
// the layout tests rely on.
void set(tovre::properties::PropertyManager& m, const std::string& group, const std::string& name,
         const std::string& value) {
    tovre::properties::GroupBinding b(m, group);
    b.value(name, value);
}

// Returns markers instead of empty text, so a missing group or property cannot pass for an empty
// value.
std::string value_of(const tovre::properties::PropertyManager& m, const std::string& group, const std::string& name) {
    auto g = m.find_group(group);
    if (!g) return "<no group>";
    auto p = g->find_property(name);
    return p ? p->value() : "<no property>";
}

TEST(PropertyFileLayout, NestedGroupsAreWrittenAsTheStoredTreeWithCrLfLines) {
    LarkUiPropertyManager m;
    set(m, "menu/main", "position", "1; 2");
    m.create_group("menu/options");
    set(m, "game", "speed", "3");
    set(m, "game", "name", "a\"b<c&d");
    // Groups and attributes come out sorted by name whatever order they were set in. Nested paths
    // become nested elements two spaces deeper, and a group without children closes with "/>". The
    // empty options group still gets an element. Quotes, '<' and '&' are escaped.
    EXPECT_EQ(m.to_text(),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "\r\n"
              "<game\r\n"
              "  name=\"a&quot;b&lt;c&amp;d\"\r\n"
              "  speed=\"3\"\r\n"
              "/>\r\n"
              "\r\n"
              "<menu>\r\n"
              "  <main\r\n"
              "    position=\"1; 2\"\r\n"
              "  />\r\n"
              "  <options\r\n"
              "  />\r\n"
              "</menu>\r\n"
              "\r\n");
}

TEST(PropertyFileLayout, AGroupWithChildrenCarriesItsAttributesAndItsChildren) {
    LarkUiPropertyManager m;
    set(m, "menu", "x", "1");
    set(m, "menu/main", "y", "2");
    // A group with both values and children closes its attribute list with '>' and writes its
    // children before the end tag.
    EXPECT_EQ(m.to_text(),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n"
              "<menu\r\n  x=\"1\"\r\n>\r\n  <main\r\n    y=\"2\"\r\n  />\r\n</menu>\r\n\r\n");
}

TEST(PropertyFileLayout, NamesTheFileCannotHoldAreLeftOut) {
    LarkUiPropertyManager m;
    set(m, "menu/a b", "x", "1");
    set(m, "menu//c", "x", "1");
    set(m, "menu/ok", "bad=name", "1");
    set(m, "menu/ok", "good", "2");
    // Group paths with a space or an empty segment and attribute names containing '=' are dropped.
    // menu holds no values of its own, so it opens with a bare tag.
    EXPECT_EQ(m.to_text(),
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n\r\n"
              "<menu>\r\n  <ok\r\n    good=\"2\"\r\n  />\r\n</menu>\r\n\r\n");
}

TEST(PropertyFileRoundTrip, SavedGroupsLoadBackWithEscapedTextsNumberedItemsAndNoDirtyFlag) {
    varnok_test::TempDir dir;
    const std::string file = dir.path("props.xml");
    {
        LarkUiPropertyManager m;
        // A missing file loads as an empty manager, and the later flush writes to that path.
        m.load_file(file);  // missing: empty
        EXPECT_TRUE(m.groups().empty());
        set(m, "menu/main", "title", "say \"hi\" & <bye>");
        set(m, "list/item.00001", "v", "first");
        set(m, "list/item.00002", "v", "second");
        set(m, "list/item.00002/sub", "w", "deep");
        m.flush();
    }
    // The numbered item groups reach the file under their "item." prefix.
    EXPECT_NE(dir.read("props.xml").find("<item."), std::string::npos) << dir.read("props.xml");
    LarkUiPropertyManager back;
    back.load_file(file);
    EXPECT_FALSE(back.dirty()) << "reading a file does not make the manager dirty";
    EXPECT_EQ(value_of(back, "menu/main", "title"), "say \"hi\" & <bye>");
    EXPECT_EQ(value_of(back, "list/item.00001", "v"), "first");
    EXPECT_EQ(value_of(back, "list/item.00002", "v"), "second");
    EXPECT_EQ(value_of(back, "list/item.00002/sub", "w"), "deep");
}

TEST(PropertyFileRoundTrip, RepeatedItemElementsAreNumberedInFileOrderPerParent) {
    varnok_test::TempDir dir;
    dir.write("p.xml",
              "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
              "<list>\r\n  <item. b=\"2\" a=\"1\"/>\r\n  <item. a=\"3\"/>\r\n</list>\r\n"
              "<other>\r\n  <item. a=\"4\"/>\r\n</other>\r\n");
    LarkUiPropertyManager m;
    m.load_file(dir.path("p.xml"));
    // Each "item." element takes the next five-digit number within its own parent: list gets 00001
    // and 00002, and other starts again at 00001. list and other carry no values, so only the
    // three items count as groups.
    ASSERT_EQ(m.groups().size(), 3u);
    EXPECT_EQ(value_of(m, "list/item.00001", "b"), "2");
    EXPECT_EQ(value_of(m, "list/item.00002", "a"), "3");
    EXPECT_EQ(value_of(m, "other/item.00001", "a"), "4");
    // Attributes become properties in the order of their names.
    auto props = m.find_group("list/item.00001")->properties();
    ASSERT_EQ(props.size(), 2u);
    // a comes first although the file lists b first.
    EXPECT_EQ(props.front()->name(), "a");
}

TEST(PropertyFileSave, SavingKeepsThePreviousFileAsBak) {
    varnok_test::TempDir dir;
    LarkUiPropertyManager m;
    m.load_file(dir.path("p.xml"));
    set(m, "a", "v", "1");
    m.flush();
    const std::string first = dir.read("p.xml");
    m.find_group("a")->find_property("v")->set_value("2");
    m.flush();
    // The second flush keeps the text of the first save as p.xml.bak.
    EXPECT_EQ(dir.read("p.xml.bak"), first);
    EXPECT_NE(dir.read("p.xml").find("v=\"2\""), std::string::npos);
}

// The values read back from a file, saved again unchanged, give the file's
// own text whatever order they were first made in: the file is not written
// again and no ".bak" is made.
TEST(PropertyFileSave, ValuesReadBackAndSavedUnchangedLeaveTheFileAlone) {
    varnok_test::TempDir dir;
    {
        LarkUiPropertyManager m;
        m.load_file(dir.path("p.xml"));
        // Made in an order other than their names'.
        set(m, "menu/main", "position", "1; 2");
        set(m, "menu/main", "color", "1; 2; 3; 255");
        set(m, "menu/main", "dimensions", "3; 4");
        set(m, "menu/b", "z", "1");
        set(m, "menu/a", "y", "2");
        m.flush();
    }
    const std::string first = dir.read("p.xml");
    // The main attributes appear sorted (color, dimensions, position) although they were set as
    // position, color, dimensions.
    ASSERT_NE(first.find("color=\"1; 2; 3; 255\"\r\n    dimensions=\"3; 4\"\r\n    position=\"1; 2\""),
              std::string::npos)
        << first;
    const auto written = std::filesystem::last_write_time(dir.path("p.xml"));
    LarkUiPropertyManager back;
    back.load_file(dir.path("p.xml"));
    EXPECT_EQ(back.to_text(), first);
    // Forcing the dirty flag makes flush consider a save. The text equals the file, so the file is
    // left alone, as the unchanged write time and the absent .bak show.
    back.set_dirty(true);  // as a run that read a node without values does
    back.flush();
    EXPECT_EQ(dir.read("p.xml"), first);
    EXPECT_TRUE(std::filesystem::last_write_time(dir.path("p.xml")) == written) << "written again";
    EXPECT_FALSE(dir.exists("p.xml.bak"));
}

TEST(PropertyFileSave, AFailedSaveLeavesThePreviousFileWhole) {
    namespace fs = platform::fs;
    // Each round fails one kind of file-system step with a typical errno: a full disk on write, an
    // I/O error on sync and a cross-device error on rename.
    for (const auto& [op, error] : {std::pair{fs::FaultOp::write, ENOSPC}, std::pair{fs::FaultOp::sync, EIO},
                                    std::pair{fs::FaultOp::rename, EXDEV}}) {
        SCOPED_TRACE(int(op));
        varnok_test::TempDir dir;
        LarkUiPropertyManager m;
        m.load_file(dir.path("p.xml"));
        set(m, "a", "v", "1");
        m.flush();
        const std::string first = dir.read("p.xml");
        ASSERT_FALSE(first.empty());
        m.find_group("a")->find_property("v")->set_value("2");
        fs::inject_fault(op, error, 1000);  // every step of the kind fails while saving
        m.flush();
        fs::clear_faults();
        EXPECT_EQ(dir.read("p.xml"), first);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.push_back(e.path().filename().string());
        // Nothing but p.xml remains, so anything the failed save created along the way was
        // removed.
        EXPECT_EQ(names, std::vector<std::string>{"p.xml"}) << "no temporary file is left";
    }
}

// The failure is the layout file's: logged by its notice for the player,
// and not again by the property files.
TEST(PropertyFileSave, AFailedSaveIsLoggedByItsNoticeOnly) {
    varnok_test::TempDir dir;
    tovre::reset_player_notices();
    LarkUiPropertyManager m;
    m.load_file(dir.path("p.xml"));
    set(m, "a", "v", "1");
    // A folder where the file should go: the rename cannot replace it.
    dir.write("p.xml/keep", "keep");
    varnok_test::LogCapture log;
    m.flush();
    const std::string text = log.text();
    // The notice names the layout file kind and the path in the form tovre::shown_path gives.
    EXPECT_NE(text.find("[tovre.PlayerNotices] warning: The " + std::string(tovre::larkui::layout_file_kind) +
                        " file " + tovre::shown_path(dir.path("p.xml")) + " could not be saved"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("[LarkUi.Properties]"), std::string::npos) << text;
    // The folder in the file's place and its content survive the failed save.
    EXPECT_EQ(dir.read("p.xml/keep"), "keep");
    // The notices are reset again so that they do not reach later tests.
    tovre::reset_player_notices();
}

TEST(PropertyFileSave, TheDirtyRuleDecidesWhetherAnythingIsWritten) {
    varnok_test::TempDir dir;
    dir.write("p.xml", "<menu><main position=\"1; 2\"/></menu>");
    const std::string before = dir.read("p.xml");
    {
        LarkUiPropertyManager m;
        m.load_file(dir.path("p.xml"));
        // Reading an existing group and adding a property to it: not dirty.
        tovre::properties::GroupBinding b(m, "menu/main");
        b.value("dimensions", "3; 4");
        EXPECT_FALSE(m.dirty());
    }
    // A manager that is not dirty writes nothing when it is destroyed.
    EXPECT_EQ(dir.read("p.xml"), before) << "nothing new was read: no save";
    {
        LarkUiPropertyManager m;
        m.load_file(dir.path("p.xml"));
        tovre::properties::GroupBinding b(m, "menu/other");  // a new node path
        b.value("x", "5");
        EXPECT_TRUE(m.dirty());
    }  // the manager flushes when it goes
    LarkUiPropertyManager back;
    back.load_file(dir.path("p.xml"));
    // Once the manager is dirty, the whole tree is written, including groups that were only read.
    EXPECT_EQ(value_of(back, "menu/main", "position"), "1; 2") << "groups only read are written as well";
    EXPECT_EQ(value_of(back, "menu/other", "x"), "5");
}

TEST(PropertyFileLoad, DamagedFilesLoadAsEmptyOrAsFarAsTheyRead) {
    varnok_test::TempDir dir;
    // The cases are binary bytes, an unclosed attribute value, stray brackets, unclosed elements,
    // a nameless attribute and an empty file.
    const std::vector<std::string> damaged = {
        std::string("\0\1\2garbage", 10), "<menu><main position=\"1", "<<<>>>", "<a x=\"1\"><b y=\"2\">",
        "<a x=\"1\"/><b =\"2\"/>", "",
    };
    for (const std::string& text : damaged) {
        dir.write("bad.xml", text);
        LarkUiPropertyManager m;
        m.load_file(dir.path("bad.xml"));
        EXPECT_FALSE(m.dirty());
        // Whatever a damaged file yields, loading never marks the manager dirty and no group has
        // an empty path.
        for (const auto& [path, group] : m.groups()) EXPECT_FALSE(path.empty());
    }
    dir.write("bad.xml", "<a x=\"1\"/><b y=\"2\" <<");
    LarkUiPropertyManager m;
    m.load_file(dir.path("bad.xml"));
    // Elements before the damage still load.
    EXPECT_EQ(value_of(m, "a", "x"), "1");
}

TEST(PropertyFileLocation, RelativeNamesAreWrittenToTheUserFolderAndReadFromThereFirst) {
    varnok_test::TempDir program;
    varnok_test::ScopedCurrentFolder current(program.path());
    program.write("data/properties.xml", "<menu><main position=\"1; 2\"/></menu>");
    const std::string shipped = program.read("data/properties.xml");
    // A relative name maps to a path other than itself, in the user folder, while an absolute name
    // stays as it is.
    const std::string user_copy = tovre::larkui::property_file_write_path("data/properties.xml");
    ASSERT_NE(user_copy, "data/properties.xml");
    EXPECT_EQ(tovre::larkui::property_file_write_path("/abs/p.xml"), "/abs/p.xml");
    {
        LarkUiPropertyManager m;
        m.load_file("data/properties.xml");
        EXPECT_EQ(value_of(m, "menu/main", "position"), "1; 2") << "no user copy yet: the shipped file";
        set(m, "menu/new", "x", "7");
    }
    // The flush on destruction went to the user copy only.
    EXPECT_EQ(program.read("data/properties.xml"), shipped) << "the data folder is never written";
    EXPECT_TRUE(tovre::file_exists(user_copy));
    LarkUiPropertyManager m;
    m.load_file("data/properties.xml");
    EXPECT_EQ(value_of(m, "menu/new", "x"), "7") << "the user's copy is read first";
    // The user copy lies outside the temporary folder, so it and its .bak are deleted here.
    tovre::delete_file(user_copy);
    tovre::delete_file(user_copy + ".bak");
}

TEST_F(RegisteredManagers, ACommonReadMovesAGroupFromTheLanguageManager) {
    language.load_file(dir.path("lang.xml"));
    set(language, "menu/main", "position", "1; 2");
    set(language, "menu/main", "color", "1; 2; 3; 4");
    set(language, "menu/other", "x", "1");
    language.flush();
    ASSERT_FALSE(language.dirty());

    // Passing true reads through the common manager. Only the language manager held the group, so
    // the group is moved to common with its properties and the language manager turns dirty.
    auto binding = tovre::larkui::open_group_binding("menu/main", true);
    ASSERT_TRUE(binding);
    EXPECT_TRUE(binding->common());
    EXPECT_EQ(binding->manager(), &common);
    EXPECT_FALSE(language.find_group("menu/main"));
    EXPECT_TRUE(language.dirty());
    auto moved = common.find_group("menu/main");
    ASSERT_TRUE(moved);
    std::vector<std::string> names;
    for (const auto& p : moved->properties()) names.push_back(p->name() + "=" + p->value());
    // The moved properties keep their stored order (position before color) rather than being
    // sorted.
    EXPECT_EQ(names, (std::vector<std::string>{"position=1; 2", "color=1; 2; 3; 4"}));
    binding.reset();

    language.flush();
    // After the move and a flush, the language file no longer holds main but keeps other.
    EXPECT_EQ(dir.read("lang.xml").find("main"), std::string::npos) << dir.read("lang.xml");
    EXPECT_NE(dir.read("lang.xml").find("other"), std::string::npos);

    // A group both hold stays where it is; a language read never moves.
    set(language, "menu/both", "a", "1");
    set(common, "menu/both", "a", "2");
    // When both managers hold the group, a common read picks common and leaves the language copy
    // in place, and a language read keeps its group where it is.
    EXPECT_EQ(tovre::larkui::select_property_manager("menu/both", true), &common);
    EXPECT_TRUE(language.find_group("menu/both"));
    EXPECT_EQ(tovre::larkui::select_property_manager("menu/other", false), &language);
    EXPECT_TRUE(language.find_group("menu/other"));
}

TEST(PropertyValueTexts, IntegerListsPairsAndColours) {
    struct Case {
        std::string text;
        std::vector<int> list;
    };
    // A text that starts with a non-number gives an empty list, an empty piece ends the list, and
    // "10 20" reads as {10, 0}.
    const Case cases[] = {
        {"10; 20", {10, 20}}, {"10;20", {10, 20}}, {"10,20", {10, 20}}, {"10 20", {10, 0}},
        {"  -3 ;4", {-3, 4}}, {"", {}},             {"x; 1", {}},       {"1;;2", {1}},
        {"1; 2; 3; 4; 5", {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        // out starts as {99}, which shows the parser replaces the list rather than appending to
        // it.
        std::vector<int> out = {99};
        tovre::larkui::parse_int_list(c.text, out);
        EXPECT_EQ(out, c.list) << c.text;
    }
    // parse_pair needs exactly two numbers and otherwise gives (0, 0). "10 20" counts as two,
    // because the list reads it as 10 and 0.
    EXPECT_EQ(tovre::larkui::parse_pair("5"), Point2<int>(0, 0));
    EXPECT_EQ(tovre::larkui::parse_pair("1; 2; 3"), Point2<int>(0, 0));
    EXPECT_EQ(tovre::larkui::parse_pair("10 20"), Point2<int>(10, 0));
    EXPECT_EQ(tovre::larkui::parse_pair("-7; 8"), Point2<int>(-7, 8));
    // A colour takes the first four numbers. Three numbers give alpha 255, and fewer than three
    // give opaque black.
    EXPECT_EQ(tovre::larkui::parse_color("1; 2; 3; 4; 5"), Lark::Color(1, 2, 3, 4));
    EXPECT_EQ(tovre::larkui::parse_color("1; 2; 3"), Lark::Color(1, 2, 3, 255));
    EXPECT_EQ(tovre::larkui::parse_color("1; 2"), Lark::Color(0, 0, 0, 255));
    EXPECT_EQ(tovre::larkui::format_color(Lark::Color(255, 0, 0, 255)), "255; 0; 0; 255");
    EXPECT_EQ(tovre::larkui::format_pair(Point2<int>(-1, 2)), "-1; 2");
    EXPECT_EQ(tovre::larkui::format_pair(tovre::math::Dimensions2<int>(300, 200)), "300; 200");
}

TEST(PropertyValueUpdaters, CallTheirCallbackOnlyForTextsOfTheirShape) {
    std::vector<std::string> seen;
    auto color = tovre::larkui::make_color_updater([&](const Lark::Color& c) {
        seen.push_back("color " + tovre::larkui::format_color(c));
    });
    auto text = tovre::larkui::make_string_updater([&](const std::string& t) { seen.push_back("text " + t); });
    tovre::properties::PropertyValueUpdater<Point2<int>> pair(
        [&](const Point2<int>& p) { seen.push_back("pair " + tovre::larkui::format_pair(p)); });
    // The colour updater skips texts with fewer than three numbers, and the pair updater skips
    // texts with other than two. The string updater passes any text, the empty one included.
    color->update("1; 2");
    color->update("1; 2; 3");
    color->update("1; 2; 3; 4; 5");
    pair.update("1; 2; 3");
    pair.update("4; 5");
    text->update("");
    EXPECT_EQ(seen, (std::vector<std::string>{"color 1; 2; 3; 255", "color 1; 2; 3; 4", "pair 4; 5", "text "}));
}

TEST_F(RegisteredManagers, BoundPairsFollowLaterChanges) {
    Point2<int> live;
    auto binding = tovre::larkui::open_group_binding("menu/main", false);
    auto updater = boost::shared_ptr<tovre::properties::PropertyValueUpdaterBase>(
        new tovre::properties::PropertyValueUpdater<Point2<int>>([&](const Point2<int>& p) { live = p; }));
    // For a new property, bind_pair stores the default, returns it and calls the updater with it.
    // Later set_value calls reach the updater until the binding is closed.
    EXPECT_EQ(tovre::larkui::bind_pair(binding.get(), "position", Point2<int>(3, 4), updater), Point2<int>(3, 4));
    EXPECT_EQ(live, Point2<int>(3, 4));
    language.find_group("menu/main")->find_property("position")->set_value("8; 9");
    EXPECT_EQ(live, Point2<int>(8, 9));
    binding.reset();  // closing the binding detaches the updater
    language.find_group("menu/main")->find_property("position")->set_value("1; 1");
    EXPECT_EQ(live, Point2<int>(8, 9));
    // With a null binding, bind_color simply returns the default.
    EXPECT_EQ(tovre::larkui::bind_color(nullptr, "c", Lark::Color(1, 2, 3, 4)), Lark::Color(1, 2, 3, 4));
}

TEST(PropertyNumbers, RepeatedGroupsAndPaddedNumbers) {
    std::map<std::string, int> counters;
    // A path ending in '.' gets the next count kept for that path in counters, padded to five
    // digits. Any other path comes back unchanged.
    EXPECT_EQ(tovre::larkui::number_repeated_group("list/item.", counters), "list/item.00001");
    EXPECT_EQ(tovre::larkui::number_repeated_group("list/item.", counters), "list/item.00002");
    EXPECT_EQ(tovre::larkui::number_repeated_group("list/item", counters), "list/item");
    // Paths split only at '/', so dots stay inside segments.
    EXPECT_EQ(tovre::larkui::split_group_path("a/b.c/d"), (std::vector<std::string>{"a", "b.c", "d"}));
}

}  // namespace
