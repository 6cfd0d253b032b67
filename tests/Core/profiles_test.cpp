// The profile list and the profile file: list rules, the stored bytes, the
// -2 count marker, damaged files kept aside, and atomic saves.
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <filesystem>
#include <fstream>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/save_paths.h"
#include "core_test_support.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"

namespace {

using namespace tovre::varnok::core;
using namespace core_test;

// Every file in these tests starts with the 17 characters of the stream name followed by le32(2).
// The cases then add le32(0) and the profile count.
const std::string kHeader = std::string("tovre::io::Stream", 17) + le32(2);
const std::string kProfile = "class tovre::varnok::core::Profile";

// Lists the names in index order through count() and at(), so comparing the result also checks the
// order the list keeps.
std::vector<std::string> names(const Profiles& list) {
    std::vector<std::string> out;
    for (std::uint32_t i = 0; i < list.count(); ++i) out.push_back(list.at(i)->name());
    return out;
}

// Profiles without properties as shared references in one stream.
std::string profile_refs(const std::vector<std::string>& list) {
    // Identities run 2 and 3 for the first profile and its trailing block, 4 and 5 for the next,
    // and so on. For {"Ann", "Bob"} the four identities are 2, 3, 4, 5.
    std::string s;
    int identity = 2;
    bool first = true;
    for (const auto& name : list) {
        s += le32(identity++);
        // Only the first profile spells out kProfile after le32(0). Later ones write le32(1) in
        // its place, as the saved file does.
        s += first ? le32(0) + str(kProfile) : le32(1);
        // The body is le32(0), the name and a property count of 0, so each profile has no
        // properties and no campaign player.
        const std::string body = le32(0) + str(name) + le32(0);
        // The body is preceded by its own byte size.
        s += le32(static_cast<std::int32_t>(body.size())) + body;
        s += le32(identity++);
        // Each profile is followed by a "long" object of size 4 holding 0. The first spells the
        // class "long", later ones write le32(2) instead.
        s += first ? le32(0) + str("long") : le32(2);
        s += le32(4) + le32(0);
        first = false;
    }
    return s;
}

TEST(Profiles, ListRules) {
    Profiles list;
    EXPECT_TRUE(list.is_empty());
    for (const char* n : {"A", "B", "C"}) list.add(boost::make_shared<Profile>(n));
    // An exact duplicate name is not added.
    list.add(boost::make_shared<Profile>("B"));
    // "b" differs from "B" only in case and is kept, so names compare case-sensitively.
    list.add(boost::make_shared<Profile>("b"));
    EXPECT_EQ(names(list), (std::vector<std::string>{"A", "B", "C", "b"}));
    EXPECT_EQ(list.index_of("C"), 2u);
    // index_of answers count() for a missing name: "c" gives 4 with four profiles.
    EXPECT_EQ(list.index_of("c"), 4u);
    EXPECT_FALSE(list.contains("Z"));
    // at() with an index equal to count() gives an empty pointer rather than failing.
    EXPECT_FALSE(list.at(4));
    EXPECT_EQ(list.find("b")->name(), "b");
    // An empty name is accepted once. The second empty profile is a duplicate, so the count goes
    // from 4 to 5 only.
    list.add(boost::make_shared<Profile>(""));
    list.add(boost::make_shared<Profile>(""));
    EXPECT_EQ(list.count(), 5u);
    EXPECT_EQ(list.index_of(""), 4u);

    Profiles abc;
    for (const char* n : {"A", "B", "C"}) abc.add(boost::make_shared<Profile>(n));
    // Removing a slot moves the last profile into it: removing "A" from A, B, C leaves C, B, not
    // B, C.
    abc.remove(0);
    EXPECT_EQ(names(abc), (std::vector<std::string>{"C", "B"}));
    Profiles abc2;
    for (const char* n : {"A", "B", "C"}) abc2.add(boost::make_shared<Profile>(n));
    // Removing the last index just drops it.
    abc2.remove(2);
    EXPECT_EQ(names(abc2), (std::vector<std::string>{"A", "B"}));
    // An index past the end is ignored, and the list keeps both profiles.
    abc2.remove(9);
    EXPECT_EQ(abc2.count(), 2u);
}

TEST(Profiles, FileBytesMarkerAndCountZero) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("saves/profiles.dat");
    {
        Profiles list;
        // Opening a path with no file behind it gives an empty list and makes that path the target
        // of later saves.
        list.open(path);
        list.add(boost::make_shared<Profile>("Ann"));
        list.add(boost::make_shared<Profile>("Bob"));
        list.save();
        // The saved bytes are the header, le32(0), the count 2 and both profiles as profile_refs
        // builds them, byte for byte.
        EXPECT_EQ(hex(read_file(path)), hex(kHeader + le32(0) + le32(2) + profile_refs({"Ann", "Bob"})));
    }
    // A -2 before the count is passed over and the count after it is used. A count of 0 reads no
    // profile even though one follows, and that is not damage either.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::string> names;
    } cases[] = {
        {"plain count", kHeader + le32(0) + le32(2) + profile_refs({"Ann", "Bob"}), {"Ann", "Bob"}},
        {"count marker", kHeader + le32(0) + le32(-2) + le32(2) + profile_refs({"Ann", "Bob"}), {"Ann", "Bob"}},
        {"count 0", kHeader + le32(0) + le32(0) + profile_refs({"Ann"}), {}},
    };
    for (const auto& c : cases) {
        varnok_test::TempDir d;
        write_file(d.path("p.dat"), c.bytes);
        Profiles list;
        list.open(d.path("p.dat"));
        EXPECT_EQ(names(list), c.names) << c.what;
        // A readable file is never set aside, whatever follows the profiles it counts.
        EXPECT_FALSE(std::filesystem::exists(d.path("p.dat.bad"))) << c.what;
    }
}

TEST(Profiles, SavedAndReopenedWithPlayers) {
    varnok_test::TempDir dir;
    FixedGuids guids;
    const std::string path = dir.path("saves/profiles.dat");
    {
        Profiles list;
        list.open(path);
        for (const char* n : {"Zed", "Amy", "Kim"}) {
            auto profile = boost::make_shared<Profile>(n);
            auto player = boost::make_shared<CampaignPlayer>();
            // The player gets its progress here; the reopened list shows it was stored with the
            // profile.
            player->init_new_player();
            player->set_level_result(LevelID(0, 0, 1), boost::make_shared<PlayResult>(0));
            player->save_key();
            profile->set_campaign_player(player);
            list.add(profile);
        }
        // A profile added without set_campaign_player is saved too and comes back with no player.
        list.add(boost::make_shared<Profile>("Nobody"));
    }  // saved by the destructor
    // A second list reads the file the destructor above wrote, in the order the profiles were
    // added.
    Profiles list;
    list.open(path);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Zed", "Amy", "Kim", "Nobody"}));
    auto amy = list.find("Amy")->campaign_player();
    ASSERT_TRUE(amy);
    EXPECT_TRUE(amy->is_level_completed(LevelID(0, 0, 1)));
    EXPECT_EQ(amy->progress[0].inventory, (std::vector<InventoryItem>{{"torch", 1}}));
    EXPECT_TRUE(is_valid_save_key(amy->raw_save_key()));
    EXPECT_TRUE(list.find("Zed")->has_campaign_player());
    EXPECT_FALSE(list.find("Nobody")->has_campaign_player());
    // A profile without a player stores no properties at all, not an empty one.
    EXPECT_TRUE(list.find("Nobody")->properties().empty());
}

TEST(Profiles, TruncatedFileKeepsTheFirstTwoAndIsKeptAside) {
    varnok_test::TempDir dir;
    FixedGuids guids;
    const std::string path = dir.path("saves/profiles.dat");
    {
        Profiles list;
        list.open(path);
        for (const char* n : {"First", "Second", "Third"}) {
            auto profile = boost::make_shared<Profile>(n);
            auto player = boost::make_shared<CampaignPlayer>();
            player->init_new_player();
            profile->set_campaign_player(player);
            list.add(profile);
        }
    }
    const std::string whole = read_file(path);
    const std::size_t third = whole.find("Third");
    ASSERT_NE(third, std::string::npos);
    // Keeps the file up to 300 bytes past the start of "Third". The name is present but the third
    // profile is not whole, and the reader keeps the two profiles before it.
    const std::string cut = whole.substr(0, third + 300);
    write_file(path, cut);
    {
        Profiles list;
        // Loading stops at the first incomplete profile, and what was read before it stays in the
        // list.
        list.open(path);
        EXPECT_EQ(names(list), (std::vector<std::string>{"First", "Second"}));
        EXPECT_TRUE(list.find("Second")->has_campaign_player());
        // The damaged file is kept aside before anything is saved.
        EXPECT_EQ(read_file(path + ".bad"), cut);
        // The destructor saves three profiles to path and leaves the .bad copy from open() as it
        // was.
        list.add(boost::make_shared<Profile>("New"));
    }
    EXPECT_EQ(read_file(path + ".bad"), cut);
    Profiles again;
    again.open(path);
    // The new file holds the profiles kept from the damaged one, plus "New".
    EXPECT_EQ(names(again), (std::vector<std::string>{"First", "Second", "New"}));
}

TEST(Profiles, EmptyProgressReferenceIsNoProgress) {
    const std::string key = campaign_player_type_name;
    // A property count of 1, the campaign player's type name as its key, and then le32(0) twice.
    const std::string body = le32(0) + str("Ann") + le32(1) + str(key) + le32(0) + le32(0);
    varnok_test::TempDir d;
    // The profile is object 2 with kProfile spelt out, and its trailing "long" is object 3.
    write_file(d.path("p.dat"), kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str(kProfile) +
                                    le32(static_cast<std::int32_t>(body.size())) + body + le32(3) + le32(0) +
                                    str("long") + le32(4) + le32(0));
    Profiles list;
    list.open(d.path("p.dat"));
    ASSERT_EQ(list.count(), 1u);
    // The property is read and kept even though it holds no progress.
    EXPECT_EQ(list.at(0)->properties().size(), 1u);
    // Both the check and the getter agree that there is no campaign player.
    EXPECT_FALSE(list.at(0)->has_campaign_player());
    EXPECT_FALSE(list.at(0)->campaign_player());
}

TEST(Profiles, DamagedFilesLoadWhatCameBefore) {
    // A count of 3 with only one profile after it.
    const std::string one = kHeader + le32(0) + le32(3) + profile_refs({"Ann"});
    const struct {
        const char* what;
        std::string bytes;
        std::size_t loaded;
        // Most cases are damaged, so the flag defaults to true, and only the readable case sets it
        // false.
        bool damaged = true;  // the file is kept aside
    } cases[] = {
        {"count beyond the data", one, 1},
        {"negative count", kHeader + le32(0) + le32(-1), 0},
        {"negative count before two players", kHeader + le32(0) + le32(-1) + profile_refs({"Ann", "Bob"}), 2},
        {"count far beyond two players", kHeader + le32(0) + le32(1000) + profile_refs({"Ann", "Bob"}), 2},
        {"unknown class", kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str("class x::Y") + le32(4) + le32(0), 0},
        {"not a stream", "garbage", 0},
        // A negative property count reads no property: the player stays.
        {"negative property count", kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str(kProfile) + le32(13) +
                                        le32(0) + str("A") + le32(-1) + le32(3) + le32(0) + str("long") + le32(4) +
                                        le32(0),
         1, false},
        {"negative property count, cut short", kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str(kProfile) +
                                                   le32(13) + le32(0) + str("A") + le32(-1),
         0},
        // One property of three: the failed read drops the player.
        {"property count beyond its properties",
         kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str(kProfile) + le32(22) + le32(0) + str("A") + le32(3) +
             str("k") + le32(0),
         0},
    };
    // The reader takes profiles while the data lasts. A count of -1 or 1000 before two profiles
    // still gives two, a count of 3 before one gives one, and an unknown class or bytes that are
    // not a stream give none. The 13 and 22 are the byte sizes of the bodies after them. Every
    // case but the negative property count is set aside.
    for (const auto& c : cases) {
        varnok_test::TempDir d;
        write_file(d.path("p.dat"), c.bytes);
        Profiles list;
        list.open(d.path("p.dat"));
        EXPECT_EQ(list.count(), c.loaded) << c.what;
        // The .bad copy exists exactly when the case is damaged.
        EXPECT_EQ(std::filesystem::exists(d.path("p.dat.bad")), c.damaged) << c.what;
        // A damaged file is moved aside unchanged, byte for byte.
        if (c.damaged) {
            EXPECT_EQ(read_file(d.path("p.dat.bad")), c.bytes) << c.what;
        }
    }
}

// The players' file in the user folder, whose path is spelt with both
// separators (the folder ends in "/", the file's path in the folder has
// "\\"): every log line about a damaged file names it as the file layer
// does, "/" only, one at a time, the reason's text included.
TEST(Profiles, TheDamagedFilesLogLinesNameItWithSlashesOnly) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not a stream", "garbage"},
        {"unknown class", kHeader + le32(0) + le32(1) + le32(2) + le32(0) + str("class x::Y") + le32(4) + le32(0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        varnok_test::TempDir d;
        // The user folder is given with a trailing "//", so profiles_file_path() comes out spelt
        // differently from shown.
        core_test::ScopedFolders folders(d.path("Varnok") + "//", d.path("levels"));
        write_file(d.path("Varnok/saves/profiles.dat"), c.bytes);
        // The same file spelt with single "/" only, the form every log line must use.
        const std::string shown = d.path("Varnok/saves/profiles.dat");
        ASSERT_NE(tovre::varnok::core::profiles_file_path(), shown) << "spelt otherwise";
        varnok_test::LogCapture log;
        {
            Profiles list;
            // The list is opened and destroyed inside this block, so all its logging is done
            // before the log is read.
            list.open(tovre::varnok::core::profiles_file_path());
        }
        const std::string text = log.text();
        // The reason repeats the path in the same spelling, inside "('" and "')".
        EXPECT_NE(text.find("[Core.Profiles] error: Damaged profile file " + shown + ": i/o error ('" + shown + "')\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("The damaged players file " + shown + " was set aside as " + shown + ".bad"),
                  std::string::npos)
            << text;
        // Neither a backslash nor the folder's doubled slash may reach the log.
        EXPECT_EQ(text.find('\\'), std::string::npos) << text;
        EXPECT_EQ(text.find("Varnok//"), std::string::npos) << text;
    }
}

// A property of a class the streams do not know cannot be written.
class UnstorableProperty : public ProfileProperty {
public:
    void write(tovre::io::OStream&) const override {}
    void read(tovre::io::IStream&) override {}
};

TEST(Profiles, AFailedSaveIsReturnedAndKeepsThePreviousFile) {
    varnok_test::TempDir dir;
    const std::string path = dir.path("saves/profiles.dat");
    Profiles list;
    list.open(path);
    list.add(boost::make_shared<Profile>("Ann"));
    list.save();
    const std::string before = read_file(path);
    auto bob = boost::make_shared<Profile>("Bob");
    // The property sits under the key "odd" in Bob's properties, so saving the list has to write
    // it.
    bob->properties()["odd"] = boost::make_shared<UnstorableProperty>();
    list.add(bob);
    const tovre::SaveResult saved = list.save();
    // The failure comes back in the returned result, and its step is "write".
    EXPECT_FALSE(saved);
    EXPECT_STREQ(saved.step_name(), "write");
    // The file still holds Ann alone, as saved before.
    EXPECT_EQ(read_file(path), before);
    // Counting the folder's entries checks that no temporary file was left beside the target.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path("saves"))) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1);
    // Removing Bob at index 1 takes the unstorable property with him. The next save then succeeds,
    // and the reopened list holds Ann only.
    list.remove(1);
    list.save();
    Profiles again;
    again.open(path);
    EXPECT_EQ(names(again), (std::vector<std::string>{"Ann"}));
}

}  // namespace
