/*
 * Checks the platform file layer case by case. Tables cover separator normalisation and wildcard
 * matching. Fixture tests cover a path resolver that matches each component without regard to case
 * and caches folder listings. Further tests cover raw file handles and mode bits, file info, tree
 * removal, sorted folder listings, and private or unique names. The resolver fixture writes two
 * files into a fresh temporary folder and then clears the resolver cache, so each test's first
 * lookup reads listings from disk. Later tests change the tree either through this module or
 * behind its back, and expect the next lookup to see the change.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/temp_dir.h"

namespace fs = platform::fs;
namespace stdfs = std::filesystem;
using varnok_test::ScopedCurrentFolder;
using varnok_test::TempDir;

namespace {

// ---------------------------------------------------------------- separators

struct SeparatorCase {
    // The raw path, mixing both separators, doubled separators and "." components.
    const char* in;
    // The expected result: forward slashes only, runs collapsed to one, "." components dropped and
    // ".." kept.
    const char* out;
};

TEST(FsNormalizeSeparators, Table) {
    // Worked example: "\\\\x\\\\y\\" becomes "/x/y", since the leading pair collapses to one root
    // slash, the inner pair collapses and the trailing one is dropped. "./a/./b/." loses every "."
    // component, yet "." on its own stays ".", and "//" keeps one slash as the root.
    const SeparatorCase cases[] = {
                      SeparatorCase{"data\\Logic\\Objects", "data/Logic/Objects"},
                      SeparatorCase{"data//sound//game//foul", "data/sound/game/foul"},
                      SeparatorCase{"a\\/\\b", "a/b"}, SeparatorCase{"\\\\x\\\\y\\", "/x/y"},
                      SeparatorCase{"./a/./b/.", "a/b"}, SeparatorCase{".\\game.log", "game.log"},
                      SeparatorCase{"a/../b", "a/../b"}, SeparatorCase{"", ""}, SeparatorCase{".", "."},
                      SeparatorCase{"a//", "a"}, SeparatorCase{"//", "/"}, SeparatorCase{"/", "/"}};
    // Streaming c.in into the failure message names the row that failed, since all rows share one
    // EXPECT.
    for (const SeparatorCase& c : cases) EXPECT_EQ(fs::normalize_separators(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------- wildcards

struct WildcardCase {
    const char* pattern;
    const char* name;
    // The expected result of matching pattern against name.
    bool match;
};

TEST(FsWildcards, Table) {
    // A "*.*" pattern also matches names with no dot, such as "readme". Case is ignored, so
    // "Static.XML" matches "*.xml". "?" takes exactly one character, so "?at" rejects both "at"
    // and "flat". "readme.*" also accepts a bare "README", while an empty pattern matches nothing.
    const WildcardCase cases[] = {
                      WildcardCase{"*.*", "readme", true}, WildcardCase{"*.*", "a.b.c", true},
                      WildcardCase{"*.*", ".hidden", true}, WildcardCase{"*", "anything.at.all", true},
                      WildcardCase{"*.xml", "Static.XML", true}, WildcardCase{"*.xml", "a.xmlx", false},
                      WildcardCase{"*.xml", "xml", false}, WildcardCase{"?at", "Cat", true},
                      WildcardCase{"?at", "at", false}, WildcardCase{"?at", "flat", false},
                      WildcardCase{"readme.*", "README", true}, WildcardCase{"readme.*", "readme.txt", true},
                      WildcardCase{"readme.*", "readme2", false}, WildcardCase{"a*b*c", "aXbYc", true},
                      WildcardCase{"a*b*c", "aXbY", false}, WildcardCase{"*a*", "bab", true},
                      WildcardCase{"**.dat", "x.dat", true}, WildcardCase{"profile?.dat", "PROFILE1.DAT", true},
                      WildcardCase{"", "a", false}, WildcardCase{"abc", "abc", true}};
    for (const WildcardCase& c : cases)
        EXPECT_EQ(fs::wildcard_match(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

// ---------------------------------------------------------------- the resolver

class Resolver : public ::testing::Test {
protected:
    // The cache is cleared after the writes, so listings come fresh from disk; the listing-read
    // test counts on that.
    void SetUp() override {
        dir.write("Data/Logic/Objects/Static.xml", "s");
        dir.write("Data/Sound/game/foul.ogg", "f");
        fs::clear_resolver_cache();
    }
    // A fresh temporary folder per test; write() creates the nested folders its path names.
    TempDir dir;
};

TEST_F(Resolver, MatchesEachComponentWithoutCaseAndEitherSeparator) {
    const std::string want = dir.path("Data/Logic/Objects/Static.xml");
    // The variants are backslashes in lower case, mixed doubled separators in upper case, a
    // leading double slash with a "." component, and the exact spelling. Each must come back
    // spelled as on disk, with single forward slashes.
    const std::vector<std::string> names = {
        dir.path() + "\\data\\logic\\objects\\static.xml",
        dir.path() + "/DATA//LOGIC\\\\Objects/STATIC.XML",
        dir.path() + "//Data/./Logic/Objects/Static.xml",
        dir.path("Data/Logic/Objects/Static.xml"),
    };
    for (const std::string& n : names) EXPECT_EQ(fs::resolve_path(n), want) << n;
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data//sound//game//FOUL.ogg"),
              dir.path("Data/Sound/game/foul.ogg"));
}

TEST_F(Resolver, RelativePathsStayRelative) {
    // Relative names are resolved against this working folder, which holds only for the scope of
    // cd.
    ScopedCurrentFolder cd(dir.path());
    EXPECT_EQ(fs::resolve_path("data\\Logic\\Objects\\static.xml"), "Data/Logic/Objects/Static.xml");
    // The "." component is dropped and "DATA" matches the real "Data", so the result has no "./"
    // prefix.
    EXPECT_EQ(fs::resolve_path(".\\DATA"), "Data");
    EXPECT_TRUE(fs::exists("data\\logic\\objects\\STATIC.XML"));
}

TEST_F(Resolver, MissingTailKeepsItsSpellingBelowRealFolders) {
    // "Data/Logic" exists, but "New/Folder/File.TXT" does not, so those components come back
    // exactly as written.
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data/logic/New/Folder/File.TXT"),
              dir.path("Data/Logic/New/Folder/File.TXT"));
    // Components after ".." are matched again inside the parent.
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data/logic/../SOUND"), dir.path("Data/Logic/../Sound"));
}

TEST_F(Resolver, ExactSpellingWinsOverOtherCases) {
    // A second file differs from Static.xml only in case, so a caseless lookup has two candidates.
    dir.write("Data/Logic/Objects/STATIC.xml", "upper");
    fs::clear_resolver_cache();
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data/logic/objects/STATIC.xml"),
              dir.path("Data/Logic/Objects/STATIC.xml"));
    // In the fallback below, "STATIC.xml" wins because its second byte 'T' (0x54) sorts before 't'
    // (0x74).
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data/logic/objects/Static.xml"),
              dir.path("Data/Logic/Objects/Static.xml"));
    // Neither spelled exactly: the first in byte order.
    EXPECT_EQ(fs::resolve_path(dir.path() + "/data/logic/objects/static.xml"),
              dir.path("Data/Logic/Objects/STATIC.xml"));
}

TEST_F(Resolver, ListingsAreCachedAndReusedForHits) {
    const std::string name = dir.path() + "/data/logic/objects/static.xml";
    ASSERT_EQ(fs::resolve_path(name), dir.path("Data/Logic/Objects/Static.xml"));
    // This snapshot is taken after the cold lookup, so it already includes the reads that lookup
    // needed; the repeats must add none.
    const auto reads = fs::resolver_listing_reads();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(fs::resolve_path(name), dir.path("Data/Logic/Objects/Static.xml"));
    EXPECT_EQ(fs::resolver_listing_reads(), reads);
}

TEST_F(Resolver, OwnChangesAreSeenAtOnce) {
    const std::string folder = dir.path() + "/DATA/logic/OBJECTS/";
    // This primes the cache with the Objects listing, so each later lookup would give a stale
    // answer if the module did not update the cache on its own changes.
    ASSERT_EQ(fs::resolve_path(folder + "static.xml"), dir.path("Data/Logic/Objects/Static.xml"));

    // Created through this module.
    const fs::Handle h = fs::open_file(folder + "Animated.xml", fs::Access::write, fs::Creation::create_new);
    // The last component does not exist yet, so it keeps its written spelling and the file is
    // created as "Animated.xml".
    ASSERT_NE(h, fs::invalid_handle);
    fs::close_file(h);
    // dir.exists checks the exact on-disk spelling, so this confirms that "Animated.xml" was not
    // recased.
    EXPECT_TRUE(dir.exists("Data/Logic/Objects/Animated.xml"));
    EXPECT_EQ(fs::resolve_path(folder + "ANIMATED.XML"), dir.path("Data/Logic/Objects/Animated.xml"));

    // Renamed.
    ASSERT_TRUE(fs::rename_path(folder + "static.XML", folder + "Renamed.xml"));
    // The rename source "static.XML" resolved to Static.xml; the old name must now fail even
    // though the cached listing once held it.
    EXPECT_FALSE(fs::exists(folder + "static.xml"));
    EXPECT_EQ(fs::resolve_path(folder + "renamed.xml"), dir.path("Data/Logic/Objects/Renamed.xml"));

    // Removed, then made again with another spelling.
    ASSERT_TRUE(fs::remove_file(folder + "RENAMED.xml"));
    EXPECT_FALSE(fs::exists(folder + "renamed.xml"));
    // The parent is written in lower case, unlike folder, yet "Sub" lands in the same real Objects
    // folder.
    ASSERT_TRUE(fs::create_folder(dir.path() + "/data/logic/objects/Sub"));
    EXPECT_TRUE(fs::is_folder(folder + "SUB"));
    // "sub" resolves to the "Sub" just made, so the removal needs no cache clear in between.
    ASSERT_TRUE(fs::remove_empty_folder(folder + "sub"));
    EXPECT_FALSE(fs::exists(folder + "sub"));
}

TEST_F(Resolver, ChangesByOthersAreSeenToo) {
    const std::string folder = dir.path() + "/data/logic/objects/";
    // This caches the Objects listing before the rename below changes the folder without going
    // through the module.
    ASSERT_EQ(fs::resolve_path(folder + "static.xml"), dir.path("Data/Logic/Objects/Static.xml"));
    // Behind the resolver's back: the cached entry vanishes, another appears.
    stdfs::rename(dir.path("Data/Logic/Objects/Static.xml"), dir.path("Data/Logic/Objects/STATIC.XML"));
    dir.write("Data/Logic/Objects/Compound.xml", "c");
    // The cached spelling "Static.xml" no longer exists on disk; the lookup must find the renamed
    // "STATIC.XML" instead.
    EXPECT_EQ(fs::resolve_path(folder + "static.xml"), dir.path("Data/Logic/Objects/STATIC.XML"));
    // "Compound.xml" was never in the cached listing, yet the lookup must still find it.
    EXPECT_EQ(fs::resolve_path(folder + "compound.XML"), dir.path("Data/Logic/Objects/Compound.xml"));
}

// Four threads create, resolve and delete files in one folder at once. Each thread also resolves a
// name shared by all of them.
TEST_F(Resolver, ThreadsShareTheCacheSafely) {
    std::vector<std::thread> threads;
    // Each thread increments only its own counter, so no two threads write the same element.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t, &wrong] {
            const std::string folder = dir.path() + "/DATA/logic/objects/";
            for (int i = 0; i < 50; ++i) {
                // Names look like "T2_17.Dat"; the lookup below asks for "t2_17.dat".
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i) + ".Dat";
                const fs::Handle h = fs::open_file(folder + name, fs::Access::write, fs::Creation::create_new);
                if (h == fs::invalid_handle) {
                    ++wrong[t];
                    continue;
                }
                fs::close_file(h);
                if (fs::resolve_path(folder + "t" + std::to_string(t) + "_" + std::to_string(i) + ".dat") !=
                    dir.path("Data/Logic/Objects/" + name))
                    ++wrong[t];
                if (fs::resolve_path(folder + "STATIC.XML") != dir.path("Data/Logic/Objects/Static.xml"))
                    ++wrong[t];
                // Only even i are removed, so each thread leaves 25 of its 50 files, and 4 x 25 =
                // 100 is checked below.
                if (i % 2 == 0 && !fs::remove_file(folder + name)) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    std::vector<fs::DirEntry> e;
    // "t?_*.dat" matches every thread's files without regard to case, with "?" taking the thread
    // digit; Static.xml does not match.
    ASSERT_TRUE(fs::list_folder(dir.path("Data/Logic/Objects"), "t?_*.dat", e));
    EXPECT_EQ(e.size(), 100u);
}

// ---------------------------------------------------------------- files

TEST(FsFiles, ReadWriteSeekSize) {
    TempDir dir;
    const fs::Handle h = fs::open_file(dir.path("f.bin"), fs::Access::read_write, fs::Creation::create_new);
    ASSERT_NE(h, fs::invalid_handle);
    // write_file and read_file return byte counts, and seek_file returns the new absolute offset.
    EXPECT_EQ(fs::write_file(h, "hello world", 11), 11);
    EXPECT_EQ(fs::file_size(h), 11);
    EXPECT_EQ(fs::seek_file(h, 6, fs::SeekFrom::begin), 6);
    char buf[16] = {};
    // From offset 6 of 11 bytes only 5 remain, so the 16-byte buffer is filled partway; the next
    // read at the end returns 0.
    EXPECT_EQ(fs::read_file(h, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "world");
    EXPECT_EQ(fs::read_file(h, buf, sizeof buf), 0);
    // Worked numbers: from the end, 11 - 5 = 6; from there, current + 2 = 8.
    EXPECT_EQ(fs::seek_file(h, -5, fs::SeekFrom::end), 6);
    EXPECT_EQ(fs::seek_file(h, 2, fs::SeekFrom::current), 8);
    EXPECT_TRUE(fs::sync_file(h));
    EXPECT_TRUE(fs::close_file(h));
    EXPECT_EQ(dir.read("f.bin"), "hello world");

    // Exclusive creation refuses an existing file.
    EXPECT_EQ(fs::open_file(dir.path("F.BIN"), fs::Access::write, fs::Creation::create_new), fs::invalid_handle);
    EXPECT_EQ(fs::last_error(), EEXIST);
}

TEST(FsFiles, FolderHandleIsToldFromFileHandle) {
    TempDir dir;
    dir.write("sub/f.txt", "x");
    // The C library opens a folder for reading (open_file refuses one).
    std::FILE* file = std::fopen(dir.path("sub/f.txt").c_str(), "r");
    // Opening the folder with fopen only serves to get a folder descriptor for is_folder_handle.
    std::FILE* folder = std::fopen(dir.path("sub").c_str(), "r");
    ASSERT_NE(file, nullptr);
    ASSERT_NE(folder, nullptr);
    // is_folder_handle takes a plain descriptor, so fileno supplies it from each stream.
    EXPECT_FALSE(fs::is_folder_handle(fileno(file)));
    EXPECT_TRUE(fs::is_folder_handle(fileno(folder)));
    EXPECT_FALSE(fs::is_folder_handle(fs::invalid_handle));
    std::fclose(file);
    std::fclose(folder);
}

TEST(FsFiles, OpenByModeBits) {
    struct Case {
        int mode;
        bool opens;
        // Every case starts from a file holding "abc".
        const char* after;  // after writing "XY" at position 0
    };
    // Plain output does not truncate, so "XY" over "abc" gives "XYc". With append the write lands
    // at the end despite the seek to 0, giving "abcXY". Input with append, truncate alone and no
    // bits are refused with EINVAL, and the file is left untouched.
    const Case cases[] = {
        {fs::mode_input, true, "abc"},
        {fs::mode_output, true, "XYc"},
        {fs::mode_output | fs::mode_append, true, "abcXY"},
        {fs::mode_input | fs::mode_output | fs::mode_binary, true, "XYc"},
        {fs::mode_output | fs::mode_truncate, true, "XY"},
        {fs::mode_input | fs::mode_output | fs::mode_truncate, true, "XY"},
        {fs::mode_output | fs::mode_at_end, true, "abcXY"},
        {fs::mode_input | fs::mode_append, false, "abc"},
        {fs::mode_truncate, false, "abc"},
        {0, false, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Each case gets its own folder, so every case starts from "abc".
        TempDir dir;
        dir.write("f", "abc");
        // "F" resolves to the existing "f".
        const fs::Handle h = fs::open_with_mode(dir.path("F"), c.mode);
        ASSERT_EQ(h != fs::invalid_handle, c.opens);
        if (!c.opens) {
            EXPECT_EQ(fs::last_error(), EINVAL);
        } else {
            // The seek is skipped for mode_at_end, so that case shows where the handle starts: at
            // the end.
            if (!(c.mode & fs::mode_at_end)) fs::seek_file(h, 0, fs::SeekFrom::begin);
            fs::write_file(h, "XY", 2);
            fs::close_file(h);
        }
        EXPECT_EQ(dir.read("f"), c.after);
    }
    TempDir dir;
    // Input alone never creates a file, so a missing name fails with ENOENT; output alone creates
    // it, as checked below.
    EXPECT_EQ(fs::open_with_mode(dir.path("missing"), fs::mode_input), fs::invalid_handle);
    EXPECT_EQ(fs::last_error(), ENOENT);
    const fs::Handle h = fs::open_with_mode(dir.path("made"), fs::mode_output);
    ASSERT_NE(h, fs::invalid_handle);
    fs::close_file(h);
    EXPECT_TRUE(dir.exists("made"));
}

TEST(FsFiles, FoldersAreNotFiles) {
    TempDir dir;
    ASSERT_TRUE(fs::create_folder(dir.path("sub")));
    // A folder is refused with EISDIR even though it exists.
    EXPECT_EQ(fs::open_file(dir.path("sub"), fs::Access::read, fs::Creation::must_exist), fs::invalid_handle);
    EXPECT_EQ(fs::last_error(), EISDIR);
    EXPECT_EQ(fs::open_file(dir.path("missing"), fs::Access::read, fs::Creation::must_exist), fs::invalid_handle);
    EXPECT_EQ(fs::last_error(), ENOENT);
    // must_exist failed without creating anything.
    EXPECT_FALSE(dir.exists("missing"));
}

TEST(FsFiles, InfoDescribesLinksAndHiddenNames) {
    TempDir dir;
    dir.write(".hidden", "abc");
    stdfs::create_symlink(dir.path(".hidden"), dir.path("link"));
    stdfs::create_symlink(dir.path("nowhere"), dir.path("broken"));
    // ".HIDDEN" resolves to ".hidden", and a name starting with a dot is reported as hidden.
    fs::FileInfo i = fs::file_info(dir.path(".HIDDEN"));
    EXPECT_TRUE(i.exists);
    EXPECT_TRUE(i.hidden);
    EXPECT_EQ(i.size, 3);
    // The second argument follows the link, so size is the target's 3 bytes, while is_symlink
    // still reports the link itself.
    i = fs::file_info(dir.path("link"), true);
    EXPECT_TRUE(i.exists && i.is_symlink && !i.is_folder);
    EXPECT_EQ(i.size, 3);
    // Followed, a broken link does not exist; unfollowed, the link entry itself does.
    EXPECT_FALSE(fs::file_info(dir.path("broken"), true).exists);
    EXPECT_TRUE(fs::file_info(dir.path("broken"), false).exists);
}

TEST(FsFiles, CreateFoldersMakesEveryMissingFolder) {
    TempDir dir;
    EXPECT_TRUE(fs::create_folders(dir.path("a\\b//c")));
    EXPECT_TRUE(stdfs::is_directory(dir.path("a/b/c")));
    // The existing "a/b/c" is reused in spite of the different case, so only "d" is added beneath
    // it.
    EXPECT_TRUE(fs::create_folders(dir.path("A/B/c/d")));  // existing parts in another case
    EXPECT_TRUE(stdfs::is_directory(dir.path("a/b/c/d")));
    dir.write("file", "x");
    // A component that is a file cannot hold folders, so the call fails.
    EXPECT_FALSE(fs::create_folders(dir.path("file/sub")));
}

TEST(FsFiles, CopyAndReadOnlyInfo) {
    TempDir dir;
    dir.write("from", std::string(200000, 'q'));
    // "FROM" resolves to "from" before the copy.
    ASSERT_TRUE(fs::copy_file(dir.path("FROM"), dir.path("to")));
    EXPECT_EQ(dir.read("to"), std::string(200000, 'q'));
    EXPECT_FALSE(fs::file_info(dir.path("to")).read_only);
    // Replacing the permissions with owner_read alone removes owner_write, which file_info reports
    // as read_only.
    stdfs::permissions(dir.path("to"), stdfs::perms::owner_read, stdfs::perm_options::replace);
    EXPECT_TRUE(fs::file_info(dir.path("to")).read_only);
}

// ---------------------------------------------------------------- tree removal

TEST(FsRemoveTree, NeverFollowsSymbolicLinks) {
    TempDir dir;
    dir.write("victim/keep.txt", "precious");
    dir.write("victim/inner/deep.txt", "deep");
    dir.write("tree/a.txt", "a");
    dir.write("tree/sub/b.txt", "b");
    stdfs::create_directory_symlink(dir.path("victim"), dir.path("tree/sub/dirlink"));
    stdfs::create_symlink(dir.path("victim/keep.txt"), dir.path("tree/filelink"));

    // "TREE" resolves to "tree". Both links inside it are removed as links, and their targets
    // under "victim" keep their contents.
    EXPECT_TRUE(fs::remove_tree(dir.path("TREE")));
    EXPECT_FALSE(dir.exists("tree"));
    EXPECT_EQ(dir.read("victim/keep.txt"), "precious");
    EXPECT_EQ(dir.read("victim/inner/deep.txt"), "deep");
}

TEST(FsRemoveTree, ALinkGivenAsTheFolderIsRemovedAsALink) {
    TempDir dir;
    dir.write("victim/keep.txt", "precious");
    stdfs::create_directory_symlink(dir.path("victim"), dir.path("link"));
    // The link itself is removed, while the folder it points to keeps its file.
    EXPECT_TRUE(fs::remove_tree(dir.path("link")));
    EXPECT_FALSE(dir.exists("link"));
    EXPECT_EQ(dir.read("victim/keep.txt"), "precious");
}

TEST(FsRemoveTree, RefusesFilesAndMissingFolders) {
    TempDir dir;
    dir.write("file", "x");
    // A plain file is refused and left in place; a missing path also returns false.
    EXPECT_FALSE(fs::remove_tree(dir.path("file")));
    EXPECT_TRUE(dir.exists("file"));
    EXPECT_FALSE(fs::remove_tree(dir.path("missing")));
}

// ---------------------------------------------------------------- listings

TEST(FsListFolder, PatternsOrderAndKinds) {
    TempDir dir;
    dir.write("b.XML", "");
    dir.write("a.xml", "");
    dir.write("C.txt", "");
    dir.write("noext", "");
    dir.write(".dot", "");
    ASSERT_TRUE(fs::create_folder(dir.path("Folder.xml")));

    std::vector<fs::DirEntry> e;
    // "*.*" matches every entry, including "noext" and the folder. The order ignores case: .dot,
    // a, b, C, Folder, noext.
    ASSERT_TRUE(fs::list_folder(dir.path(), "*.*", e));
    std::vector<std::string> names;
    for (const auto& x : e) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{".dot", "a.xml", "b.XML", "C.txt", "Folder.xml", "noext"}));
    // Index 0 is ".dot" and index 4 is "Folder.xml", per the order above.
    EXPECT_TRUE(e[0].hidden);
    EXPECT_TRUE(e[4].is_folder);
    EXPECT_FALSE(e[1].is_folder);

    // Folders match the pattern too, and "b.XML" matches without regard to case.
    ASSERT_TRUE(fs::list_folder(dir.path(), "*.xml", e));
    names.clear();
    for (const auto& x : e) names.push_back(x.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.XML", "Folder.xml"}));

    // A failed listing also empties e, dropping the entries left from the previous call.
    EXPECT_FALSE(fs::list_folder(dir.path("missing"), "*.*", e));
    EXPECT_TRUE(e.empty());
}

// ---------------------------------------------------------------- private files

TEST(FsPrivate, PrivateFoldersAreNewAndClosed) {
    TempDir dir;
    const std::string a = fs::create_private_folder(dir.path(), "app-");
    const std::string b = fs::create_private_folder(dir.path(), "app-");
    // An empty string signals failure.
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    // rfind with position 0 tests for a prefix: each name is dir/app- followed by something.
    EXPECT_EQ(a.rfind(dir.path("app-"), 0), 0u);
    // Masked with perms::all, the folder's permissions must be exactly owner_all, giving no access
    // to group or others.
    EXPECT_EQ(stdfs::status(a).permissions() & stdfs::perms::all, stdfs::perms::owner_all);
}

TEST(FsPrivate, UniqueFilesNeverReuseAName) {
    TempDir dir;
    std::string p1, p2;
    // The handle is returned and the chosen path is written to p1; a second call with the same
    // prefix must pick another name.
    const fs::Handle h1 = fs::create_unique_file(dir.path(), ".x.tmp-", p1);
    const fs::Handle h2 = fs::create_unique_file(dir.path(), ".x.tmp-", p2);
    ASSERT_NE(h1, fs::invalid_handle);
    ASSERT_NE(h2, fs::invalid_handle);
    EXPECT_NE(p1, p2);
    EXPECT_EQ(p1.rfind(dir.path(".x.tmp-"), 0), 0u);
    fs::close_file(h1);
    fs::close_file(h2);
}

}  // namespace
