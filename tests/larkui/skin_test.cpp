/*
 * Tests for a skin that reads an XML skin file and a text table and answers typed values by node
 * path and attribute name, such as "menu/main" and "position". Each value it answers is also
 * registered in a property manager: the language manager for the primary skin and the common
 * manager for the secondary. A value already present in the manager overrides the file. The
 * fixture provides a temporary folder, a resource manager, its host, both property managers and a
 * TGA writer; primary() writes the skin and table files, sets the static file-name settings and
 * builds a primary skin. Further tests cover the resource manifest's errors, resources by id,
 * images by path with their language folder and cache, and the texture hints that manifest records
 * give.
 */
#include "larkui/skin.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "framework/graphics/memory_image.h"
#include "tests/larkui/larkui_test_support.h"

namespace {

using tovre::larkui::Skin;
using tovre::math::Dimensions2;
using tovre::math::Point2;

// Returns marker texts for a missing group or property, so a missing registration shows up as a
// readable expectation failure instead of a null dereference.
std::string property(const tovre::properties::PropertyManager& m, const std::string& group, const std::string& name) {
    auto g = m.find_group(group);
    if (!g) return "<no group>";
    auto p = g->find_property(name);
    return p ? p->value() : "<no property>";
}

class SkinRead : public larkui_test::UiFixture {
protected:
    // The skin's file-name settings are static: a call without table_text leaves the table file
    // name as it was, and later creations in the same test reuse these names.
    Skin& primary(const std::string& skin_text, const std::string& table_text = "") {
        dir.write("data/skin_en.xml", skin_text);
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        if (!table_text.empty()) {
            dir.write("data/en.xml", table_text);
            Skin::set_text_table_file_name("data/en.xml");
        }
        return *Skin::create_primary(resources.get());
    }
};

TEST_F(SkinRead, PairsFromTheSkinFileAreRegisteredInTheLanguageManager) {
    Skin& skin = primary("<menu><main position=\"10; 20\" dimensions=\"300;200\"/></menu>");
    EXPECT_EQ(skin.position("menu/main"), Point2<int>(10, 20));
    EXPECT_EQ(skin.dimensions("menu/main"), Dimensions2<int>(300, 200));
    EXPECT_EQ(property(language, "menu/main", "position"), "10; 20");
    // The registered text is normalised to "; " between numbers, so "300;200" is stored as "300;
    // 200".
    EXPECT_EQ(property(language, "menu/main", "dimensions"), "300; 200");
    // The primary skin registers nothing in the common manager.
    EXPECT_FALSE(common.find_group("menu/main"));
    // The newly registered path marks the language manager dirty.
    EXPECT_TRUE(language.dirty()) << "a new node path is saved at the end";
}

TEST_F(SkinRead, ALivePropertyOverridesTheSkinFile) {
    // A property set before the skin exists takes precedence over the skin file's "10; 20".
    tovre::properties::GroupBinding(language, "menu/main").value("position", "5; 6");
    Skin& skin = primary("<menu><main position=\"10; 20\"/></menu>");
    EXPECT_EQ(skin.position("menu/main"), Point2<int>(5, 6));
    EXPECT_EQ(property(language, "menu/main", "position"), "5; 6");
}

TEST_F(SkinRead, AnAttributeOfATopLevelElementIsUnreachable) {
    Skin& skin = primary("<menu position=\"7; 8\"><main/></menu>");
    // The attribute is stored under a key that begins with "/", which a query for "menu" never
    // forms. The lookup therefore falls back to 0; 0, and that default is what gets registered.
    EXPECT_EQ(skin.attributes().count("/menu/@position"), 1u);
    EXPECT_EQ(skin.position("menu"), Point2<int>(0, 0));
    EXPECT_EQ(property(language, "menu", "position"), "0; 0");
}

TEST_F(SkinRead, ValueConversionsFollowTheirRules) {
    Skin& skin = primary(
        "<menu><v t1=\"True\" t2=\"TRUE\" f1=\"1\" f2=\"yes\" i1=\"2.9\" i2=\"-2.9\" blank=\"3 \" s=\"a b\""
        " c1=\"255; 0; 0\" c2=\"1; 2\" c3=\"1;2;3;4;5\" p3=\"1; 2; 3\" big=\"1e20\"/></menu>");
    // Only "true" in any letter case reads as true; "1", "yes" and a missing attribute read as
    // false, and none of them throws.
    EXPECT_TRUE(skin.bool_value("menu/v", "t1"));
    EXPECT_TRUE(skin.bool_value("menu/v", "t2"));
    EXPECT_FALSE(skin.bool_value("menu/v", "f1"));
    EXPECT_FALSE(skin.bool_value("menu/v", "f2"));
    EXPECT_FALSE(skin.bool_value("menu/v", "missing"));
    // Integers truncate toward zero, so 2.9 becomes 2 and -2.9 becomes -2, while the registered
    // text keeps the float form.
    EXPECT_EQ(skin.int_value("menu/v", "i1"), 2);
    EXPECT_EQ(skin.int_value("menu/v", "i2"), -2);
    EXPECT_EQ(property(language, "menu/v", "i1"), "2.9") << "numbers are stored as floats";
    // 1e20 exceeds the int range and clamps to 2147483647.
    EXPECT_EQ(skin.int_value("menu/v", "big"), 2147483647) << "out of range saturates";
    EXPECT_FLOAT_EQ(skin.float_value("menu/v", "i2"), -2.9f);
    EXPECT_EQ(skin.string_value("menu/v", "s"), "a b");
    // A missing string reads as empty rather than throwing, and the empty text is still
    // registered.
    EXPECT_EQ(skin.string_value("menu/v", "none"), "");
    EXPECT_EQ(property(language, "menu/v", "none"), "") << "an empty text is registered too";

    // Colours: the skin text may have three to five numbers; the stored text
    // always has four.
    struct ColorCase {
        const char* node;
        Lark::Color expected;
        const char* stored;
    };
    // The skin file is rewritten and a new primary skin is built under the file name that
    // primary() set.
    dir.write("data/skin_en.xml",
              "<menu><c1 color=\"255; 0; 0\"/><c2 color=\"1; 2\"/><c3 color=\"1;2;3;4;5\"/><c4/></menu>");
    Skin& colours = *Skin::create_primary(resources.get());
    // Three numbers take an alpha of 255; five numbers keep the first four; two numbers or no
    // attribute give opaque black.
    const ColorCase cases[] = {
        {"menu/c1", Lark::Color(255, 0, 0, 255), "255; 0; 0; 255"},
        {"menu/c2", Lark::Color(0, 0, 0, 255), "0; 0; 0; 255"},
        {"menu/c3", Lark::Color(1, 2, 3, 4), "1; 2; 3; 4"},
        {"menu/c4", Lark::Color(0, 0, 0, 255), "0; 0; 0; 255"},
    };
    for (const ColorCase& c : cases) {
        EXPECT_EQ(colours.color(c.node), c.expected) << c.node;
        EXPECT_EQ(property(language, c.node, "color"), c.stored) << c.node;
    }
}

TEST_F(SkinRead, NumbersThatDoNotConvertRaiseTheCastError) {
    Skin& skin = primary("<menu><v blank=\"3 \" word=\"x\"/></menu>");
    // Unlike bool and string reads, a float read throws for a missing attribute, for a trailing
    // space ("3 ") and for a word.
    for (const char* attribute : {"missing", "blank", "word"}) {
        try {
            skin.float_value("menu/v", attribute);
            ADD_FAILURE() << attribute << " converted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Attempt to read incorrect value of parameter '") +
                                                 attribute + "' on a path 'menu/v'");
        }
    }
    // A property text that does not convert fails the same way.
    tovre::properties::GroupBinding(language, "menu/w").value("n", "oops");
    // The same error comes from a value found in the property manager, not only from one found in
    // the file.
    EXPECT_THAT([&] { skin.int_value("menu/w", "n"); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StrEq("Attempt to read incorrect value of parameter 'n' on a path 'menu/w'")));
}

TEST_F(SkinRead, TheSecondarySkinKeepsItsValuesInTheCommonManager) {
    dir.write("data/common_skin.xml", "<menu><wave fade_time=\"0.5\"/></menu>");
    tovre::properties::GroupBinding(language, "menu/wave").value("fade_time", "0.25");
    Skin::set_common_skin_file_name("data/common_skin.xml");
    // The secondary skin reads the common skin file and keeps its values in the common manager.
    Skin& skin = *Skin::create_secondary(resources.get());
    EXPECT_TRUE(skin.is_common());
    // The group moved from the language manager and its value wins.
    EXPECT_FLOAT_EQ(skin.float_value("menu/wave", "fade_time"), 0.25f);
    // The group set earlier in the language manager is moved to the common manager, and its 0.25
    // overrides the file's 0.5.
    EXPECT_FALSE(language.find_group("menu/wave"));
    EXPECT_EQ(property(common, "menu/wave", "fade_time"), "0.25");
    EXPECT_EQ(Skin::secondary(), &skin);
}

TEST_F(SkinRead, TextsComeFromTheTableOrAreTheKeyItself) {
    Skin& skin = primary("<menu/>",
                         "<menu><window_name>Varnok</window_name><main><welcome>Hello, %name%!</welcome></main>"
                         "<confirm title=\"Quit?\"/></menu><title>Top</title>");
    // An element's text is keyed by its path, and an attribute's text by the element's path plus
    // "/@" and the attribute name.
    EXPECT_EQ(skin.text("menu/window_name"), "Varnok");
    // Text directly inside a top-level element: its parent's path (none),
    // "/" and its name.
    EXPECT_EQ(skin.text("/title"), "Top");
    // Without the leading "/" the key matches nothing, so the key itself is returned.
    EXPECT_EQ(skin.text("title"), "title");
    EXPECT_EQ(skin.text("menu/confirm/@title"), "Quit?");
    EXPECT_EQ(skin.text("menu/absent"), "menu/absent");
    tovre::larkui::TextVariables vars;
    tovre::larkui::set_text_variable(vars, "%name%", "Ann %name%");
    // Replacement runs one pass, so the "%name%" inside the inserted value is left alone.
    EXPECT_EQ(skin.format_text("menu/main/welcome", vars), "Hello, Ann %name%!");
    // A key with no text comes back unchanged, with no variables replaced.
    EXPECT_EQ(skin.format_text("menu/absent/%name%", vars), "menu/absent/%name%");
    // Values are not expanded again: "%a%%b%%a%" gives "1", then "%a%" from %b%, then "1".
    EXPECT_EQ(tovre::larkui::replace_text_variables({{"%a%", "1"}, {"%b%", "%a%"}}, "%a%%b%%a%"), "1%a%1");
}

TEST_F(SkinRead, ExistenceChecksRegisterWhatTheSkinFileHas) {
    Skin& skin = primary("<menu><main scale=\"2\"/></menu>");
    // has_value registers an attribute only when the skin file has it; the missing "speed" leaves
    // no property.
    EXPECT_TRUE(skin.has_value("menu/main", "scale"));
    EXPECT_EQ(property(language, "menu/main", "scale"), "2");
    EXPECT_FALSE(skin.has_value("menu/main", "speed"));
    EXPECT_EQ(property(language, "menu/main", "speed"), "<no property>");
    tovre::properties::GroupBinding(language, "menu/other").value("speed", "1");
    // value_exist takes a full path with "/@" and also finds values that exist only in the
    // property manager.
    EXPECT_TRUE(skin.value_exist("menu/other/@speed"));
    // A path without "/@" is rejected with an error instead of being answered false.
    EXPECT_THAT([&] { skin.value_exist("menu/main/scale"); },
                testing::ThrowsMessage<std::runtime_error>(
                    testing::StrEq("Invalid path at attempt to check up existence of attribute")));
    // xml_value returns the file's raw attribute text.
    EXPECT_EQ(skin.xml_value("menu/main", "scale"), "2");
}

// A manifest that is not read in full stops the primary skin's making with
// the manager's own text, its line and file, also after an earlier error of
// the manager: one the XML reader refuses (its error, not the manager's
// failures that followed from it), a record the manager refuses (after which
// no later record is defined), one that is not there. A manifest the manager
// read in full before (a primary skin made again over the same manager)
// finds its records defined already: no failure.
TEST_F(SkinRead, AManifestNotReadInFullStopsTheSkinWithTheManagersText) {
    // Each expected message is the manager's text, then the file part, then this fixed advice.
    const std::string tail = ".\nThe game cannot run without it: please install the game again.";
    const std::string in = " in File 'properties/resources.xml'";
    const struct {
        const char* what;
        const char* manifest;  // null: there is none
        std::string message;
    } cases[] = {
        {"not well-formed", "<ResourceManifest>\n<<Resources id=\"Init\"/>\n</ResourceManifest>\n",
         "Unexpected '<' on Line 2" + in},
        {"an element the reader cuts short after its start",
         "<ResourceManifest>\n<Resources id=\"Init\">\n<Image path=\"a\">\n<<Image path=\"b\"/>\n"
         "</Resources></ResourceManifest>\n",
         "Unexpected '<' on Line 4" + in},
        {"a bad animation type",
         "<ResourceManifest>\n<Resources id=\"Init\">\n<Image path=\"a\"/>\n<Image path=\"b\" anim=\"bounce\"/>\n"
         "<Image path=\"c\"/>\n</Resources>\n</ResourceManifest>\n",
         "Invalid animation type. on Line 4" + in},
        {"a record without a path",
         "<ResourceManifest>\n<Resources id=\"Init\">\n<Sound id=\"s\"/>\n</Resources>\n</ResourceManifest>\n",
         "No path specified. on Line 3" + in},
        {"an id defined twice",
         "<ResourceManifest>\n<Resources id=\"Init\">\n<Image path=\"a\"/>\n<Image id=\"a\" path=\"b\"/>\n"
         "</Resources>\n</ResourceManifest>\n",
         "Resource already defined. on Line 4" + in},
        {"a wrong root", "<Resources id=\"Init\"/>\n", "Expecting ResourceManifest tag on Line 1" + in},
        {"none", nullptr, "Resource file not found: properties/resources.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a fresh manager, which the failed lookup below puts into an error state
        // before the manifest is read.
        resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
        // An earlier error of the manager hides none of the manifest's.
        EXPECT_THROW(resources->get_image("nothing"), Lark::ResourceManagerException);
        if (c.manifest)
            dir.write("properties/resources.xml", c.manifest);
        else
            std::filesystem::remove(dir.path("properties/resources.xml"));
        EXPECT_THAT([&] { primary("<menu/>"); },
                    testing::ThrowsMessage<std::runtime_error>(testing::StrEq(c.message + tail)));
    }
    // After the bad animation type no later record was defined: a, and b
    // (taken before its animation was read), not c.
    resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
    dir.write("properties/resources.xml", cases[2].manifest);
    EXPECT_ANY_THROW(primary("<menu/>"));
    // Reading stopped at b, so the group holds a and b but not c.
    EXPECT_EQ(resources->count_group_resources("Init"), 2);

    resources = std::make_unique<tovre::larkui::ResourceManager>(&host);
    dir.write("properties/resources.xml",
              "<ResourceManifest>\n<Resources id=\"Init\"><Image id=\"logo\" path=\"data/gui/logo\"/>"
              "</Resources>\n</ResourceManifest>\n");
    primary("<menu/>");
    EXPECT_FALSE(resources->had_error()) << resources->get_error_text();
    // Reading the manifest again over the same manager records "Resource already defined" as the
    // manager's error text, but the skin is still built and the group keeps one record.
    EXPECT_NO_THROW(primary("<menu/>")) << "its records read again";
    EXPECT_EQ(resources->get_error_text(), "Resource already defined. on Line 2 in File 'properties/resources.xml'");
    EXPECT_EQ(resources->count_group_resources("Init"), 1);
}

TEST_F(SkinRead, ResourcesByIdAndTheirErrors) {
    // Writes a 4-wide, 2-high TGA that the manifest's "logo" record points to without its
    // extension.
    tga("data/gui/logo.tga", 4, 2, 0xFF00FF00u);
    dir.write("properties/resources.xml",
              "<ResourceManifest><Resources id=\"Init\"><Image id=\"logo\" path=\"data/gui/logo\"/>"
              "<Font id=\"f\" path=\"!sys:DejaVu Sans\" size=\"10\"/></Resources>"
              "<Resources id=\"Broken\"><Image id=\"gone\" path=\"data/gui/gone\"/></Resources>"
              "</ResourceManifest>");
    Skin& skin = primary("<menu><title><font id=\"f\"/></title><bad><font id=\"nope\"/></bad></menu>");
    // Loads the Init group; find_image answers null for an unknown id, while image() throws.
    skin.load_resources("Init");
    ASSERT_NE(skin.find_image("logo"), nullptr);
    EXPECT_EQ(skin.image("logo")->get_width(), 4);
    EXPECT_NE(skin.node_font("menu/title/font"), nullptr);
    // A node without a font element answers null, whereas a font id missing from the manifest
    // throws.
    EXPECT_EQ(skin.node_font("menu/none"), nullptr);
    try {
        skin.image("nothing");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: nothing");
    }
    try {
        skin.node_font("menu/bad/font");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Font resource not found: nope");
    }
    try {
        // A group whose file is missing throws, and the message names the missing path.
        skin.load_resources("Broken");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("data/gui/gone"), std::string::npos) << e.what();
    }
}

TEST_F(SkinRead, ImagesByPathTryTheLanguageFolderFirstAndAreCached) {
    tga("data/gui/back.tga", 2, 2, 0xFFFF0000u);
    tga("data/en/gui/back.tga", 3, 3, 0xFF0000FFu);
    tga("data/gui/plain.tga", 5, 1, 0xFF00FF00u);
    Skin& skin = primary("<menu><main><background-image path=\"gui/%state%\"/></main></menu>");
    // The copy in the language folder (data/en/gui) wins over data/gui, so the width is 3 and not
    // 2.
    auto localised = skin.image_ptr("data/gui/back");
    ASSERT_TRUE(localised);
    EXPECT_EQ(localised->get_width(), 3);
    // A second request returns the same shared object from the cache.
    EXPECT_EQ(skin.image_ptr("data/gui/back"), localised) << "cached";
    auto plain = skin.node_image_ptr("menu/main/background-image");
    EXPECT_FALSE(plain) << "'%state%' is not replaced through this entry point";
    // file_path substitutes the variables and prefixes the "data/" root, giving a path that loads
    // the 5-wide plain image.
    EXPECT_EQ(skin.file_path("menu/main/background-image", {{"%state%", "plain"}}), "data/gui/plain");
    EXPECT_EQ(skin.image_ptr("data/gui/plain")->get_width(), 5);
    // A missing file answers null here.
    EXPECT_FALSE(skin.image_ptr("data/gui/missing", true));
    skin.clear_image_cache();
    // After the cache is cleared, the same path loads a new object.
    EXPECT_NE(skin.image_ptr("data/gui/back"), localised);
}

// The manifest's records of a file give it its texture hints ("a8r8g8b8":
// a 32-bit texture) also when the program loads it by path.
TEST_F(SkinRead, AnImageByPathTakesTheTextureHintsOfItsFilesRecords) {
    tga("data/gui/hall.tga", 4, 4, 0xFF102030u);
    tga("data/en/gui/hall.tga", 4, 4, 0xFF203040u);
    tga("data/gui/star.tga", 2, 2, 0xFF405060u);
    dir.write("properties/resources.xml",
              "<ResourceManifest><Resources id=\"NeverLoaded\"><SetDefaults path=\"data/gui\"/>"
              "<Image path=\"hall\" a8r8g8b8=\"1\"/><Image path=\"star\"/></Resources></ResourceManifest>");
    Skin& skin = primary("<menu/>");
    // Doubled separators and a different letter case still match both the manifest record and the
    // language folder's file.
    const auto hall = skin.image_ptr("data//Gui//hall", true);
    ASSERT_TRUE(hall);
    EXPECT_EQ(hall->get_bits()[0], 0xFF203040u) << "the language folder's copy";
    // The record's a8r8g8b8 mark gives hints of 8, and the plain star record gives 0, even though
    // the group is never loaded.
    EXPECT_EQ(hall->get_texture_hints(), 8);
    const auto star = skin.image_ptr("data/gui/star", true);
    ASSERT_TRUE(star);
    EXPECT_EQ(star->get_texture_hints(), 0);
}

TEST_F(SkinRead, DamagedFilesKeepWhatWasReadAndNeverFail) {
    // Both files break partway through; what came before each break stays readable.
    Skin& skin = primary("<menu><a position=\"1; 2\"/><b position=\"3; 4\"<<<< <c position=\"5; 6\"/>",
                         "<menu><t>text</t><u>");
    EXPECT_EQ(skin.position("menu/a"), Point2<int>(1, 2));
    EXPECT_EQ(skin.text("menu/t"), "text");
    Skin::set_skin_file_name("data/none.xml");
    Skin::set_text_table_file_name("data/none.xml");
    // Missing files leave the attributes empty without throwing.
    Skin& empty = *Skin::create_primary(resources.get());
    EXPECT_TRUE(empty.attributes().empty());
    // The position comes from the language manager, which the earlier read filled; dimensions were
    // never registered there, so they fall back to 0, 0.
    EXPECT_EQ(empty.position("menu/a"), Point2<int>(1, 2)) << "the property registered by the earlier read";
    EXPECT_EQ(empty.dimensions("menu/a"), Dimensions2<int>(0, 0));
}

TEST_F(SkinRead, WithoutPropertyManagersTheSkinFileAnswersAlone) {
    // With both managers unregistered, values come from the skin file alone.
    tovre::larkui::register_common_property_manager(nullptr);
    tovre::larkui::register_language_property_manager(nullptr);
    Skin& skin = primary("<menu><main position=\"10; 20\"/></menu>");
    EXPECT_EQ(skin.position("menu/main"), Point2<int>(10, 20));
}

TEST(SkinSettings, LocalisedResourcesFileName) {
    Skin::set_language("en");
    // The language is inserted as "_en" before the extension; a name without an extension gets the
    // suffix at its end, and the dot in the folder name "data.v2" is not treated as an extension.
    EXPECT_EQ(Skin::localised_resources_file_name(), "properties/resources_en.xml");
    Skin::set_resources_file_name("data.v2/res");
    EXPECT_EQ(Skin::localised_resources_file_name(), "data.v2/res_en");
    Skin::set_resources_file_name("properties/resources.xml");
    Skin::set_language("");
    // With the language cleared, the data root is the plain "data/" folder.
    EXPECT_EQ(Skin::data_root(), "data/");
}

}  // namespace
