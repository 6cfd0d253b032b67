// The game's small files and path helpers: the resource root's
// normalisation, the publisher folder and language id with their name check,
// paths under the root, file patterns and the random sound variants.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/app/game_files.h"
#include "platform/fs.h"
#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/larkui/fake_sound.h"
#include "tovre/file.h"
#include "larkui/sound_helpers.h"
#include "tovre/random.h"

namespace {

using tovre::varnok::normalise_folder_path;

std::string normalised(std::string path) {
    normalise_folder_path(path);
    return path;
}

TEST(NormaliseFolderPath, SeparatorsCaseAndParentSteps) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", ""},
        {"Data\\", "data/"},
        {"DATA/x/../", "data/"},
        {"Data", "data/"},
        {"a/b/../../c", "c/"},
        {"a/b/../c/../d", "a/d/"},
        {"x/..", "."},
        {"a//../", "a/"},
        {"a/..b/", "a/..b/"},                  // not a step: a name
        {"a/../../b", "../b/"},                // nothing to fold above the start
        {"a/../../../b/../c", "../../c/"},     // a step after another step stays
        {"a/./../b", "a/./../b/"},             // and one after a "." step
        {"/../x", "/x/"},                      // above the root: the step goes
        {"C:\\Games\\..\\Data", "c:/data/"},   // a drive stays
        {"c:/../data/", "c:/data/"},
        {"c:/a/b/../../../x", "c:/x/"},
        {"/Home/Me/Varnok/Data/", "/home/me/varnok/data/"},
    };
    for (const Case& c : cases) EXPECT_EQ(normalised(c.in), c.out) << c.in;
}

TEST(NormaliseFolderPath, ALeadingDotGetsTheCurrentFolderAndSingleDotStepsStay) {
    varnok_test::TempDir dir;
    varnok_test::ScopedCurrentFolder here(dir.path());
    const std::string current = tovre::to_lower_copy(platform::fs::current_folder());
    const std::string parent = current.substr(0, current.rfind('/'));
    EXPECT_EQ(normalised("./Data"), current + "/./data/");
    // Any leading '.' gets the current folder, so ".." steps fold into it;
    // a step after "." stays as it is (the file layer resolves it).
    EXPECT_EQ(normalised("../Data"), parent + "/data/");
    EXPECT_EQ(normalised("./../Data/x/.."), current + "/./../data/");
    EXPECT_EQ(normalised(".\\Data\\..\\.."), current + "/./../");
}

TEST(ResourceRoot, DataPathsAreTheNormalisedRootPlusTheName) {
    tovre::varnok::set_resource_root("Data\\Skins\\..\\");
    EXPECT_EQ(tovre::varnok::resource_root(), "data/");
    EXPECT_EQ(tovre::varnok::data_path("skin_en.xml"), "data/skin_en.xml");
    EXPECT_EQ(tovre::varnok::data_path("properties_" + std::string() + ".xml"), "data/properties_.xml");
    tovre::varnok::set_resource_root("");
    EXPECT_EQ(tovre::varnok::data_path("x"), "x");
}

// The two names of the data folder live for the process: each case runs in a
// process of its own.
TEST(SmallFiles, PublisherFolderAndLanguageIdAcceptOnlyPlainNames) {
    struct Case {
        const char* publisher_file;  // null: no file
        const char* expected;
        bool refused;  // logged as refused
    };
    const Case cases[] = {
        {"<publisher><path folder=\"Big_Fish-2\"/></publisher>", "Big_Fish-2", false},
        {"<x><path folder=\"../../etc\"/></x>", "", true},
        {"<x><path folder=\"a/b\"/></x>", "", true},
        {"<x><path folder=\"a\\b\"/></x>", "", true},
        {"<x><path folder=\"/abs\"/></x>", "", true},
        {"<x><path folder=\"two words\"/></x>", "", true},
        {"<x><path folder=\"caf\xe9\"/></x>", "", true},
        {"<x><path other=\"x\"/></x>", "", false},
        {"<x><path folder=\"ok\"/>", "ok", false},  // unclosed: what was read counts
        {nullptr, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.publisher_file ? c.publisher_file : "(no file)");
        varnok_test::expect_passes_in_fresh_process([&] {
            varnok_test::TempDir dir;
            if (c.publisher_file) dir.write("data/publisher.xml", c.publisher_file);
            varnok_test::ScopedCurrentFolder here(dir.path());
            varnok_test::LogCapture log;
            EXPECT_EQ(tovre::varnok::publisher_folder(), c.expected);
            EXPECT_EQ(log.text().find("only letters, digits") != std::string::npos, c.refused) << log.text();
        });
    }
    // The language id: the same check on its own key.
    const std::pair<const char*, const char*> languages[] = {
        {"<l><language lang=\"en\"/></l>", "en"},
        {"<l><language lang=\"..\"/></l>", ""},
        {"<l><language lang=\"en/../../x\"/></l>", ""},
        {"<l><lang language=\"en\"/></l>", ""},
    };
    for (const auto& [file, expected] : languages) {
        SCOPED_TRACE(file);
        varnok_test::expect_passes_in_fresh_process([&] {
            varnok_test::TempDir dir;
            dir.write("data/language_id.xml", file);
            varnok_test::ScopedCurrentFolder here(dir.path());
            EXPECT_EQ(tovre::varnok::language_id(), expected);
        });
    }
}

TEST(SmallFiles, AnEmptyNameIsReadAgainAndAFoundOneIsKept) {
    varnok_test::expect_passes_in_fresh_process([] {
        varnok_test::TempDir dir;
        varnok_test::ScopedCurrentFolder here(dir.path());
        EXPECT_EQ(tovre::varnok::publisher_folder(), "");
        EXPECT_EQ(tovre::varnok::language_id(), "");
        dir.write("Data/publisher.xml", "<p><path folder=\"first\"/></p>");
        dir.write("Data/language_id.xml", "<l><language lang=\"de\"/></l>");
        EXPECT_EQ(tovre::varnok::publisher_folder(), "first");
        EXPECT_EQ(tovre::varnok::language_id(), "de");
        dir.write("Data/publisher.xml", "<p><path folder=\"second\"/></p>");
        dir.write("Data/language_id.xml", "<l><language lang=\"fr\"/></l>");
        EXPECT_EQ(tovre::varnok::publisher_folder(), "first");
        EXPECT_EQ(tovre::varnok::language_id(), "de");
    });
}

TEST(SmallFiles, FilePatternsMatchAnyExtensionOnlyWhenTheNameHasNone) {
    varnok_test::TempDir dir;
    dir.write("sounds/click.ogg", "x");
    dir.write("v1.0/theme.wav", "x");
    struct Case {
        std::string name;
        bool exists;
    };
    const Case cases[] = {
        {dir.path("sounds/click"), true},
        {dir.path("Sounds/CLICK"), true},
        {dir.path("sounds/click.ogg"), true},
        {dir.path("sounds/click.wav"), false},
        {dir.path("sounds/clic"), false},
        {dir.path("v1.0/theme"), true},  // the dot of the folder is no extension
        {dir.path("v1.0/theme.ogg"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(tovre::varnok::file_pattern_exists(c.name), c.exists) << c.name;
}

// The names the fake sound manager was asked for, with '\' as the separator
// the sound helpers hand it.
std::string as_asked(std::string path) {
    for (char& ch : path)
        if (ch == '/') ch = '\\';
    return path;
}

TEST(SoundVariants, OneOfTheNumberedVariantsIsPlayedAtRandom) {
    varnok_test::TempDir dir;
    dir.write("snd/knock_0.wav", "x");
    dir.write("snd/knock_1.wav", "x");
    dir.write("snd/knock_3.wav", "x");  // after a gap: not a variant
    dir.write("snd/knock.wav", "x");    // the plain name is not played when variants exist
    sound_test::SoundApp sound;
    tovre::RandomGenerator mine(7);
    tovre::RandomGenerator* previous = tovre::set_random_generator(&mine);
    tovre::RandomGenerator expected_draws(7);
    std::vector<std::string> expected;
    for (int i = 0; i < 12; ++i) {
        tovre::varnok::play_random_sound_variant(dir.path("snd/knock"));
        expected.push_back(as_asked(dir.path("snd/knock_" + std::to_string(expected_draws.next() % 2))));
    }
    tovre::set_random_generator(previous);
    tovre::larkui::stop_all_sounds();
    EXPECT_EQ(sound.sounds->asked, expected);
    // Both variants came up.
    EXPECT_NE(std::count(expected.begin(), expected.end(), expected.front()), 12);
}

TEST(SoundVariants, WithoutVariantsThePlainNameOrNothingIsPlayed) {
    varnok_test::TempDir dir;
    dir.write("snd/bell.wav", "x");
    sound_test::SoundApp sound;
    tovre::varnok::play_random_sound_variant(dir.path("snd/bell"));
    tovre::varnok::play_random_sound_variant(dir.path("snd/none"));
    EXPECT_EQ(sound.sounds->asked, std::vector<std::string>{as_asked(dir.path("snd/bell"))});
    ASSERT_EQ(sound.sounds->instances.size(), 1u);
    EXPECT_TRUE(sound.sounds->instances[0]->playing);
    tovre::larkui::stop_all_sounds();
}

}  // namespace
