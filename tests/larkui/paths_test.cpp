/*
 * Tests path helpers: the language-folder form of data paths, and file-pattern lookups that ignore
 * case and match any extension when none is given. It checks a product folder that is fixed at its
 * first use. It also checks a resource manager that prefers the language copy of each file, loads
 * a group one step at a time and throws on the first resource that fails.
 */
#include "larkui/path_manager.h"

#include <gtest/gtest.h>

#include "tests/common/fresh_process.h"
#include "tests/larkui/larkui_test_support.h"
#include "tovre/file.h"

namespace {

using tovre::larkui::Skin;
namespace PathManager = tovre::larkui::PathManager;

TEST(LocalisedPath, TheLanguageFolderFormOfDataPaths) {
    Skin::set_language("en");
    struct Case {
        const char* path;
        const char* localised;
    };
    // The result starts at the first "data" found, so text before it is dropped, and "/en" is put
    // right after it. The rest is lowered, with its separators kept as written. A path without
    // "data" comes back as it was.
    const Case cases[] = {
        {"Data/Sounds/Click.ogg", "data/en/sounds/click.ogg"},
        {"data/images/Logo.png", "data/en/images/logo.png"},
        {"metadata.xml", "data/en.xml"},  // the first "data" wins, also inside a word
        {"sounds/click.ogg", "sounds/click.ogg"},
        {"data\\Gui\\Buttons\\x", "data/en\\gui\\buttons\\x"},
        {"data/images/title", "data/en/images/title"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PathManager::localised_path(c.path), c.localised) << c.path;
    // The language is reset so that it does not carry over into other tests.
    Skin::set_language("");
}

class PatternFixture : public larkui_test::UiFixture {};

TEST_F(PatternFixture, FilePatternsMatchAnyExtensionWhenThePathHasNone) {
    dir.write("data/images/title.png", "x");
    dir.write("data/images/logo", "x");
    dir.write("data/v1.2/readme", "x");
    dir.write("data/images/folder.d/inner", "x");
    // Without an extension the pattern matches a file with any extension. A folder named
    // "folder.d" does not satisfy the pattern "folder".
    EXPECT_TRUE(tovre::larkui::file_pattern_exists("data/images/title"));
    EXPECT_TRUE(tovre::larkui::file_pattern_exists("data/images/TITLE.png"));
    EXPECT_TRUE(tovre::larkui::file_pattern_exists("data/images/logo"));
    EXPECT_TRUE(tovre::larkui::file_pattern_exists("data/v1.2/readme")) << "a dot in a folder is no extension";
    EXPECT_FALSE(tovre::larkui::file_pattern_exists("data/images/title.jpg"));
    EXPECT_FALSE(tovre::larkui::file_pattern_exists("data/images/other"));
    EXPECT_FALSE(tovre::larkui::file_pattern_exists("data/images/folder"));
    EXPECT_FALSE(tovre::larkui::file_pattern_exists("nowhere/x"));
}

TEST(ProductPaths, ThePostfixCountsOnlyBeforeTheFirstUse) {
    // Each case runs in its own process, because the product path is fixed by its first use within
    // a process.
    varnok_test::expect_passes_in_fresh_process([] {
        PathManager::set_postfix("\\M\\P\\");
        const std::string user = PathManager::user_path();
        ASSERT_FALSE(user.empty());
        EXPECT_EQ(user.back(), '/');
        // The postfix is appended as given, backslashes included, and a '/' follows it.
        EXPECT_EQ(PathManager::product_path(), user + "\\M\\P\\/");
        EXPECT_TRUE(tovre::file_exists(PathManager::product_path())) << "the product folders are made";
        EXPECT_EQ(PathManager::product_file("config/u.xml"), user + "\\M\\P\\/config/u.xml");
        PathManager::set_postfix("Other/");
        // A postfix set after the first use has no effect.
        EXPECT_EQ(PathManager::product_path(), user + "\\M\\P\\/");
    });
    varnok_test::expect_passes_in_fresh_process([] {
        // Used first without a postfix: files land in the program folder.
        EXPECT_EQ(PathManager::product_file("a.xml"), PathManager::process_path() + "a.xml");
        PathManager::set_postfix("Late/");
        // This process used the paths before any postfix was set, so the late postfix leaves
        // product_path empty, while product_file went to the program folder.
        EXPECT_EQ(PathManager::product_path(), "");
    });
}

class LocalisingResources : public larkui_test::UiFixture {
protected:
    void SetUp() override {
        Skin::set_language("en");
        // Only a has a language copy, and it is larger (3x3) so that the tests can tell which copy
        // was loaded. The Bad group names an image that is never written.
        tga("data/gui/a.tga", 2, 2, 0xFFFF0000u);
        tga("data/en/gui/a.tga", 3, 3, 0xFF0000FFu);
        tga("data/gui/b.tga", 4, 4, 0xFF00FF00u);
        dir.write("resources.xml",
                  "<ResourceManifest><Resources id=\"Common\">"
                  "<Image id=\"a\" path=\"data/gui/a\"/><Image id=\"b\" path=\"data/gui/b\"/>"
                  "<Sound id=\"s\" path=\"data/sounds/click\"/></Resources>"
                  "<Resources id=\"Bad\"><Image id=\"c\" path=\"data/gui/b\"/>"
                  "<Image id=\"gone\" path=\"data/gui/gone\"/></Resources></ResourceManifest>");
        dir.write("data/en/sounds/click.ogg", "x");
        ASSERT_TRUE(resources->parse_resource_file("resources.xml")) << resources->get_error_text();
    }
    std::string path_of(const std::string& id, const Lark::ResourceManager::ResMap& map) {
        return map.at(id)->path;
    }
};

TEST_F(LocalisingResources, TheLanguageCopyIsLoadedWhenItExistsAndStepwiseLoadingCounts) {
    // start_group reports the group's resource count and loads nothing yet. Each load_next loads
    // one resource and returns false once none are left.
    EXPECT_EQ(resources->start_group("Common"), 3u);
    EXPECT_EQ(resources->loaded_count(), 0u);
    unsigned steps = 0;
    while (resources->load_next()) ++steps;
    EXPECT_EQ(steps, 3u);
    EXPECT_EQ(resources->loaded_count(), 3u);
    EXPECT_EQ(resources->group_size(), 3u);
    EXPECT_TRUE(resources->is_group_loaded("Common"));
    // A width of 3 proves that the language copy of a was loaded. The stored path is the localised
    // one, while b, which has no copy, keeps its shared path.
    EXPECT_EQ(resources->get_image("a").get_image()->get_width(), 3);
    EXPECT_EQ(path_of("a", resources->images()), "data/en/gui/a");
    EXPECT_EQ(resources->get_image("b").get_image()->get_width(), 4);
    EXPECT_EQ(path_of("b", resources->images()), "data/gui/b");
    // The sound also goes through the language folder, because its ".ogg" file exists there.
    EXPECT_EQ(host.sounds.loaded.begin()->second, "data/en/sounds/click");
}

TEST_F(LocalisingResources, AResourceThatFailsStopsStepwiseLoadingWithAnError) {
    EXPECT_EQ(resources->start_group("Bad"), 2u);
    // The first image of Bad loads. The second throws, the group stays unloaded, and the error
    // text names the missing path.
    EXPECT_TRUE(resources->load_next());
    try {
        resources->load_next();
        ADD_FAILURE() << "a missing image loaded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Can't load resources");
    }
    EXPECT_FALSE(resources->is_group_loaded("Bad"));
    EXPECT_NE(resources->get_error_text().find("data/gui/gone"), std::string::npos);
}

}  // namespace
