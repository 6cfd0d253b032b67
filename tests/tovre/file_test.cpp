/*
 * Exercises tovre::File and the path and folder helpers around it: open modes and their effect on
 * existing bytes, seeking, and text-mode reading that turns CR LF into LF and stops at byte 26. It
 * also covers path splitting, joining and checking, a fixed-size path buffer, the folder search
 * that picks where a named file is read or written, folder creation and removal, and directory
 * listings. The log entries written by file opening are checked last. Each test works inside a
 * fresh TempDir. The folder-search fixture points the search at folders inside it through
 * set_search_folders and clears that setting afterwards. Two checks run in a process of their own,
 * because the private temporary folder is made once per process.
 */
#include "tovre/file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "tests/common/fresh_process.h"
#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"

namespace {

using tovre::AbstractFile;
using tovre::File;
namespace om = tovre::open_mode;
namespace stdfs = std::filesystem;
using varnok_test::ScopedCurrentFolder;
using varnok_test::TempDir;

// Repeats chunk-sized reads until one returns zero or less, so the result is what a caller sees
// across calls, including text-mode translation at chunk edges.
std::string read_all(File& f, std::int32_t chunk) {
    std::string out;
    std::vector<char> buf(static_cast<std::size_t>(chunk));
    for (;;) {
        const std::int32_t n = f.read(buf.data(), chunk);
        if (n <= 0) break;
        out.append(buf.data(), static_cast<std::size_t>(n));
    }
    return out;
}

// ---------------------------------------------------------------- open modes

TEST(File, InputOnAMissingFileFailsAndCreatesNothing) {
    TempDir dir;
    File f;
    // A failed input open keeps the system error and leaves no file behind.
    EXPECT_FALSE(f.open_and_keep_mode(dir.path("missing.txt").c_str(), om::input));
    EXPECT_FALSE(f.is_open());
    EXPECT_EQ(f.last_error().code(), 2u);  // no such file
    EXPECT_FALSE(dir.exists("missing.txt"));
}

TEST(File, OpenModesTable) {
    struct Case {
        std::int32_t mode;
        bool opens;
        const char* after_write;  // file content after writing "XY" at once
    };
    // A failed open leaves "abcdef" untouched. Output without truncate keeps the old bytes and
    // writes from the start, append or at_end write at the end, and truncate empties the file
    // first. Append or truncate without output fails, as does 0, input with append, and output
    // with append and truncate together.
    const Case cases[] = {
        {om::input, true, "abcdef"},                    // writes fail
        {om::output, true, "XYcdef"},                   // keeps bytes, overwrites from the start
        {om::output | om::append, true, "abcdefXY"},    // every write at the end
        {om::input | om::output, true, "XYcdef"},
        {om::output | om::truncate, true, "XY"},
        {om::input | om::output | om::truncate, true, "XY"},
        {om::output | om::truncate | om::binary | om::at_end, true, "XY"},
        {om::output | om::at_end, true, "abcdefXY"},
        {0, false, "abcdef"},
        {om::append, false, "abcdef"},
        {om::input | om::append, false, "abcdef"},
        {om::input | om::truncate, false, "abcdef"},
        {om::truncate, false, "abcdef"},
        {om::output | om::append | om::truncate, false, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        dir.write("f.txt", "abcdef");
        File f;
        ASSERT_EQ(f.open_and_keep_mode(dir.path("f.txt").c_str(), c.mode), c.opens);
        if (c.opens) {
            // mode() returns the mode exactly as passed, flags included.
            EXPECT_EQ(f.mode(), c.mode);
            f.write("XY", 2);
            EXPECT_TRUE(f.close_if_open());
            EXPECT_FALSE(f.is_open());
        }
        EXPECT_EQ(dir.read("f.txt"), c.after_write);
    }
}

TEST(File, OutputCreatesAndInputOutputCreates) {
    TempDir dir;
    // Each mode that includes output creates a missing file, which then has size 0.
    for (std::int32_t mode : {om::output, om::input | om::output, om::output | om::truncate}) {
        const std::string name = dir.path("new" + std::to_string(mode));
        File f;
        ASSERT_TRUE(f.open_and_keep_mode(name.c_str(), mode)) << mode;
        EXPECT_EQ(f.size(), 0);
    }
}

// An open File refuses a second open or an attach. An invalid handle is refused too, and
// close_if_open returns false when nothing is open.
TEST(File, SecondOpenAndAttachFail) {
    TempDir dir;
    dir.write("a", "1");
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("a").c_str(), om::input));
    EXPECT_FALSE(f.open_and_keep_mode(dir.path("a").c_str(), om::input));
    EXPECT_FALSE(f.attach(0, om::input));
    File g;
    EXPECT_FALSE(g.attach(tovre::invalid_file_handle, om::input));
    EXPECT_FALSE(g.close_if_open());
}

TEST(File, OpensThroughTheResolver) {
    TempDir dir;
    dir.write("Data/Logic/Static.xml", "<root/>");
    File f;
    // The path resolver matches names case-insensitively and takes backslashes and doubled
    // separators, so this path opens "Data/Logic/Static.xml".
    ASSERT_TRUE(f.open_and_keep_mode((dir.path() + "\\data\\\\LOGIC\\static.XML").c_str(), om::input | om::binary));
    EXPECT_EQ(read_all(f, 64), "<root/>");
}

TEST(File, SeekAndSize) {
    TempDir dir;
    dir.write("f", "0123456789");
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("f").c_str(), om::input | om::binary));
    EXPECT_EQ(f.size(), 10);
    // seek returns the new position. A target before the start, such as -11 from the end of 10
    // bytes, or an unknown direction returns -1 and leaves the position where it was.
    EXPECT_EQ(f.seek(4, tovre::seek_from::begin), 4);
    EXPECT_EQ(f.seek(2, tovre::seek_from::current), 6);
    EXPECT_EQ(f.seek(-3, tovre::seek_from::end), 7);
    EXPECT_EQ(f.seek(-1, tovre::seek_from::begin), -1);   // before the start
    EXPECT_EQ(f.seek(-11, tovre::seek_from::end), -1);    // before the start
    EXPECT_EQ(f.seek(0, 3), -1);                          // no such direction
    EXPECT_EQ(f.seek(0, tovre::seek_from::current), 7);   // did not move
    EXPECT_EQ(f.seek(-10, tovre::seek_from::end), 0);
    EXPECT_EQ(f.seek(20, tovre::seek_from::begin), 20);   // past the end is allowed
}

// ---------------------------------------------------------------- text reads

TEST(File, TextReadsTable) {
    struct Case {
        const char* name;
        std::string bytes;
        std::int32_t chunk;
        std::string text;
    };
    // Only a CR directly before an LF is dropped, so "\r\r\n" keeps one CR. A CR LF pair split
    // between reads is still joined. Byte 26 ends the text: with chunk 3, "a\r\n" gives "a\n" and
    // the next read stops at byte 26.
    const Case cases[] = {
        {"crlf", "a\r\nb", 64, "a\nb"},
        {"lone cr kept", "a\rb", 64, "a\rb"},
        {"cr at the end of the file", "ab\r", 64, "ab\r"},
        {"cr cr lf", "a\r\r\nb", 64, "a\r\nb"},
        {"crlf split between reads", "a\r\nb", 2, "a\nb"},
        {"lone cr at the end of a read", "a\rb", 2, "a\rb"},
        {"byte at a time", "x\r\ny\r\n\r\nz", 1, "x\ny\n\nz"},
        {"byte 26 ends the text", std::string("a\x1a" "b", 3), 64, "a"},
        {"byte 26 after a crlf", std::string("a\r\n\x1a\r\nb", 7), 3, "a\n"},
        {"byte 26 first", std::string("\x1a" "abc", 4), 64, ""},
        {"lf only", "a\nb\n", 64, "a\nb\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.write("t", c.bytes);
        File f;
        ASSERT_TRUE(f.open_and_keep_mode(dir.path("t").c_str(), om::input));
        EXPECT_EQ(read_all(f, c.chunk), c.text);
        // Binary reads deliver the bytes unchanged.
        File b;
        ASSERT_TRUE(b.open_and_keep_mode(dir.path("t").c_str(), om::input | om::binary));
        EXPECT_EQ(read_all(b, c.chunk), c.bytes);
    }
}

TEST(File, CrAtTheEndOfAReadLeavesTheLineFeedForTheNextRead) {
    TempDir dir;
    dir.write("t", "a\r\nb");
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("t").c_str(), om::input));
    char buf[4] = {};
    // With a 2-byte buffer over "a\r\n", only 'a' is returned. The CR at the end of the read is
    // held back until the next read shows whether an LF follows, and that read returns "\nb".
    ASSERT_EQ(f.read(buf, 2), 1);
    EXPECT_EQ(buf[0], 'a');
    ASSERT_EQ(f.read(buf, 2), 2);
    EXPECT_EQ(std::string(buf, 2), "\nb");
}

TEST(File, Byte26StopsEveryLaterRead) {
    TempDir dir;
    dir.write("t", std::string("a\x1a" "b", 3));
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("t").c_str(), om::input));
    char buf[8];
    // After byte 26 every read returns 0, and the position stays at offset 1, just before that
    // byte.
    EXPECT_EQ(f.read(buf, 8), 1);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(f.read(buf, 8), 0);
    EXPECT_EQ(f.read(buf, 8), 0);
    EXPECT_EQ(f.seek(0, tovre::seek_from::current), 1);  // in front of the byte 26
}

TEST(File, WritesAreNotTranslated) {
    TempDir dir;
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("w").c_str(), om::output | om::truncate));
    // Text mode changes only reads: an LF is written as one byte.
    EXPECT_EQ(f.write("a\nb", 3), 3);
    f.close_if_open();
    EXPECT_EQ(dir.read("w"), "a\nb");
}

TEST(File, ExternalLengthCountsLineFeedsTwiceInTextMode) {
    TempDir dir;
    dir.write("t", "x");
    const char text[] = "a\nb\n";
    File t;
    ASSERT_TRUE(t.open_and_keep_mode(dir.path("t").c_str(), om::input));
    // In text mode each LF counts as two bytes on disk. "a\nb\n" has 4 characters and 2 LFs,
    // giving 6, and binary mode counts 4.
    EXPECT_EQ(t.external_length(text, text + 4), 6);
    File b;
    ASSERT_TRUE(b.open_and_keep_mode(dir.path("t").c_str(), om::input | om::binary));
    EXPECT_EQ(b.external_length(text, text + 4), 4);
}

TEST(File, ReadFailureKeepsTheSystemError) {
    TempDir dir;
    dir.write("w", "abc");
    File f;
    ASSERT_TRUE(f.open_and_keep_mode(dir.path("w").c_str(), om::output));
    char buf[4];
    // A read on a file opened only for output returns 0 and keeps the system error's code and text
    // for last_error().
    EXPECT_EQ(f.read(buf, 4), 0);  // opened for writing only
    EXPECT_EQ(f.last_error().code(), 9u);  // bad file descriptor
    char text[256];
    f.last_error().text(text, sizeof text);
    EXPECT_NE(std::string(text), "");
}

TEST(File, PageSizeIsKnown) {
    File f;
    // Only a lower bound of 1024 bytes is required of the page size.
    EXPECT_GE(tovre::file_page_size(), 1024u);
}

// ---------------------------------------------------------------- paths

TEST(SplitPath, Table) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* base;
        const char* ext;
    };
    // The folder is everything before the last slash or backslash, without it. The extension
    // starts at the last dot of the name, so "x.tar.gz" gives ".gz", and a leading-dot name such
    // as ".hidden" is all extension. Dots in the folder part, as in "a/b.c/d.e", are ignored.
    const Case cases[] = {
        {"dir.d/file", "dir.d", "file", "file", ""},
        {"a\\b.txt", "a", "b.txt", "b", ".txt"},
        {"x.tar.gz", "", "x.tar.gz", "x.tar", ".gz"},
        {"/abs/path/game.log", "/abs/path", "game.log", "game", ".log"},
        {"mixed\\sep/name", "mixed\\sep", "name", "name", ""},
        {".hidden", "", ".hidden", "", ".hidden"},
        {"folder/", "folder", "", "", ""},
        {"", "", "", "", ""},
        {"noext", "", "noext", "noext", ""},
        {"a/b.c/d.e", "a/b.c", "d.e", "d", ".e"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const tovre::PathParts p = tovre::split_path(c.path);
        EXPECT_EQ(p.folder, c.folder);
        EXPECT_EQ(p.name, c.name);
        EXPECT_EQ(p.base_name, c.base);
        EXPECT_EQ(p.extension, c.ext);
    }
}

TEST(JoinPath, Table) {
    // A "/" is put between folder and name unless the folder already ends in a separator, which is
    // then kept as it is. An empty folder gives the name alone, and the third part is appended
    // directly.
    EXPECT_EQ(tovre::join_path("a", "b", ".c").str(), "a/b.c");
    EXPECT_EQ(tovre::join_path("a/", "b").str(), "a/b");
    EXPECT_EQ(tovre::join_path("a\\", "b").str(), "a\\b");
    EXPECT_EQ(tovre::join_path("", "b", ".c").str(), "b.c");
}

TEST(SafePathName, Table) {
    struct Case {
        std::string name;
        bool strict;       // default rules
        bool empty_ok;     // empty allowed
        bool rooted_ok;    // rooted allowed
    };
    // Any ".." step is refused whichever separators surround it, while other runs of dots pass. An
    // embedded NUL is always refused. Empty names pass only with allow_empty. Rooted names pass
    // only with allow_rooted, meaning a leading separator or a colon at index 1. "/../a" fails
    // even then because of its "..".
    const Case cases[] = {
        {"levels/a", true, true, true},
        {"levels\\a\\b.xml", true, true, true},
        {"a..b\\c", true, true, true},           // dots inside a name
        {"...", true, true, true},
        {".", true, true, true},
        {"a/.../b", true, true, true},
        {"..", false, false, false},
        {"../a", false, false, false},
        {"a\\..", false, false, false},
        {"a\\..\\b", false, false, false},
        {"a/../b", false, false, false},
        {"a/..\\b", false, false, false},
        {"/../a", false, false, false},
        {"", false, true, false},
        {std::string("a\0b", 3), false, false, false},
        {"/abs", false, false, true},
        {"\\abs", false, false, true},
        {"c:\\x", false, false, true},
        {"c:", false, false, true},
        {"ab:c", true, true, true},              // a colon past the drive place
        {"a/", true, true, true},                // an empty last step
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tovre::is_safe_path_name(c.name), c.strict) << c.name;
        EXPECT_EQ(tovre::is_safe_path_name(c.name, {.allow_empty = true}), c.empty_ok) << c.name;
        EXPECT_EQ(tovre::is_safe_path_name(c.name, {.allow_rooted = true}), c.rooted_ok) << c.name;
    }
}

TEST(PathBuffer, RefusesWhatDoesNotFit) {
    tovre::PathBuffer p;
    // The buffer holds at most 260 characters. An assign or append that would pass that fails,
    // sets overflowed() and leaves the content unchanged.
    EXPECT_TRUE(p.assign(std::string(250, 'a')));
    EXPECT_TRUE(p.append(10, 'b'));
    EXPECT_EQ(p.size(), 260u);
    EXPECT_FALSE(p.append("c"));
    EXPECT_TRUE(p.overflowed());
    EXPECT_EQ(p.size(), 260u);
    EXPECT_EQ(p.view().back(), 'b');
    EXPECT_FALSE(p.assign(std::string(261, 'x')));
    EXPECT_EQ(p.size(), 260u);

    tovre::PathBuffer q("dir/sub\\file.txt");
    // find_last_of returns an index or -1. With a start it searches back from there: in
    // "dir/sub\file.txt" the last separator is at 7, and the last "/" at or before 6 is at 3.
    EXPECT_EQ(q.find_last_of("\\/"), 7);
    EXPECT_EQ(q.find_last_of("/", 6), 3);
    EXPECT_EQ(q.find_last_of("#"), -1);
    // erase(pos) drops everything from pos, and erase(0, 4) removes the first four characters.
    q.erase(7);
    EXPECT_STREQ(q.c_str(), "dir/sub");
    q.erase(0, 4);
    EXPECT_STREQ(q.c_str(), "sub");
    tovre::PathBuffer r("x/");
    EXPECT_TRUE(r.append(q));
    EXPECT_EQ(r.str(), "x/sub");
}

TEST(ToLower, Variants) {
    std::string s = "Data\\LOGIC";
    tovre::to_lower(s);
    EXPECT_EQ(s, "data\\logic");
    EXPECT_EQ(tovre::to_lower_copy("AbC"), "abc");
    std::vector<char> v;
    tovre::to_lower_into(v, "XYZ");
    EXPECT_EQ(std::string(v.begin(), v.end()), "xyz");
}

TEST(SpecialFolders, AreFilled) {
    tovre::PathBuffer p;
    // Each call returns a positive length. The module path contains the test binary's name, and
    // the temporary folder ends in "/".
    EXPECT_GT(tovre::module_file_path(p), 0);
    EXPECT_NE(p.str().find("test_tovre"), std::string::npos);
    EXPECT_GT(tovre::current_directory(p), 0);
    EXPECT_GT(tovre::temp_folder(p), 0);
    EXPECT_EQ(p.back(), '/');
}

// ---------------------------------------------------------------- the folder search

class FolderSearch : public ::testing::Test {
protected:
    // The app data folder is not created here, so writes must make it. use_current_folder is
    // false, so the current folder is never tried.
    void SetUp() override {
        folders.program_folder = dir.path("program");
        folders.app_data_folder = dir.path("appdata");
        folders.temp_folder = dir.path("temp");
        folders.use_current_folder = false;
        stdfs::create_directories(folders.program_folder);
        stdfs::create_directories(folders.temp_folder);
        tovre::set_search_folders(&folders);
    }
    void TearDown() override { tovre::set_search_folders(nullptr); }

    TempDir dir;
    tovre::SearchFolders folders;
};

TEST_F(FolderSearch, ReadingWithoutAFolderTriesOnlyTheProgramFolder) {
    dir.write("appdata/game/game.log.ini", "elsewhere");
    dir.write("temp/game.log.ini", "elsewhere");
    File f;
    // A bare name is read only from the program folder, even when app data or temp hold a copy.
    EXPECT_FALSE(tovre::open_file_in_folders(f, "game.log.ini", om::input));
    dir.write("program/game.log.ini", "here");
    ASSERT_TRUE(tovre::open_file_in_folders(f, "game.log.ini", om::input));
    EXPECT_EQ(f.opened_name(), dir.path("program") + "/game.log.ini");
    EXPECT_EQ(read_all(f, 64), "here");
}

TEST_F(FolderSearch, ReadingWithAFolderTriesOnlyThatFolder) {
    dir.write("program/x.txt", "program");
    File f;
    // A name with a folder is looked up only in that folder, and folder and file name match
    // case-insensitively.
    EXPECT_FALSE(tovre::open_file_in_folders(f, (dir.path("data") + "/x.txt").c_str(), om::input));
    dir.write("data/x.txt", "data");
    ASSERT_TRUE(tovre::open_file_in_folders(f, (dir.path("DATA") + "\\X.TXT").c_str(), om::input));
    EXPECT_EQ(read_all(f, 64), "data");
}

TEST_F(FolderSearch, WritingKeepsThePreviousCopy) {
    dir.write("appdata/x/x.log", "old content");
    dir.write("appdata/x/x.prev.log", "older content");
    File f;
    // Writing goes to a subfolder of app data named after the file's base name, "x" for "x.log".
    // The existing file first replaces "x.prev.log".
    ASSERT_TRUE(tovre::open_file_in_folders(f, "x.log", om::output | om::truncate));
    EXPECT_EQ(f.opened_name(), dir.path("appdata") + "/x/x.log");
    EXPECT_EQ(f.mode(), om::output | om::truncate);
    f.write("new", 3);
    f.close_if_open();
    EXPECT_EQ(dir.read("appdata/x/x.log"), "new");
    EXPECT_EQ(dir.read("appdata/x/x.prev.log"), "old content");
    // The program folder is never written to.
    EXPECT_FALSE(dir.exists("program/x.log"));
}

TEST_F(FolderSearch, WritingCreatesTheUserSubFolder) {
    File f;
    // The per-file subfolder is created when it is missing.
    ASSERT_TRUE(tovre::open_file_in_folders(f, "varnok.log", om::output | om::truncate));
    EXPECT_EQ(f.opened_name(), dir.path("appdata") + "/varnok/varnok.log");
    EXPECT_TRUE(stdfs::is_directory(dir.path("appdata/varnok")));
}

TEST_F(FolderSearch, NumberedNamesWhenTheFileCannotBeOpened) {
    // A folder in the file's place cannot be opened (nor moved aside while a
    // non-empty folder holds the backup name).
    dir.write("appdata/x/x.log/blocker", "");
    dir.write("appdata/x/x.prev.log/blocker", "");
    std::vector<std::string> expected_names;
    const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int n = 1; n <= 100; ++n) {
        // Numbered names count in base 36 without leading zeros: 35 is "z", 36 is "10" and 100 = 2
        // * 36 + 28 is "2s". Two digits cover up to 1295, though only 100 names are built.
        std::string b36 = n < 36 ? std::string(1, digits[n]) : std::string{digits[n / 36], digits[n % 36]};
        expected_names.push_back("x_" + b36 + ".log");
    }
    EXPECT_EQ(expected_names.front(), "x_1.log");
    EXPECT_EQ(expected_names[34], "x_z.log");
    EXPECT_EQ(expected_names[35], "x_10.log");
    EXPECT_EQ(expected_names.back(), "x_2s.log");

    // x_1 free: taken at once.
    {
        File f;
        ASSERT_TRUE(tovre::open_file_in_folders(f, "x.log", om::output | om::truncate));
        EXPECT_EQ(f.opened_name(), dir.path("appdata") + "/x/x_1.log");
    }
    // x_1 ... x_2s blocked: the 101st try, x_2t, is taken.
    for (const std::string& n : expected_names) {
        std::filesystem::remove(dir.path("appdata/x/" + n));
        dir.write("appdata/x/" + n + "/blocker", "");
    }
    {
        File f;
        ASSERT_TRUE(tovre::open_file_in_folders(f, "x.log", om::output | om::truncate));
        EXPECT_EQ(f.opened_name(), dir.path("appdata") + "/x/x_2t.log");
    }
    // All 101 blocked: the search goes on to the temporary folder.
    std::filesystem::remove(dir.path("appdata/x/x_2t.log"));
    dir.write("appdata/x/x_2t.log/blocker", "");
    {
        File f;
        ASSERT_TRUE(tovre::open_file_in_folders(f, "x.log", om::output | om::truncate));
        EXPECT_EQ(f.opened_name(), dir.path("temp") + "/x.log");
    }
}

TEST_F(FolderSearch, TheCurrentFolderComesLast) {
    dir.write("appdata_is_a_file", "");
    dir.write("cwd/settings.ini", "from cwd");
    // App data is a file here, so the subfolder cannot be made there. With the temporary folder
    // cleared, the write falls through to the current folder, reported as "./x.log".
    folders.app_data_folder = dir.path("appdata_is_a_file");
    folders.temp_folder.clear();
    folders.use_current_folder = true;
    tovre::set_search_folders(&folders);
    ScopedCurrentFolder cd(dir.path("cwd"));
    File w;
    ASSERT_TRUE(tovre::open_file_in_folders(w, "x.log", om::output | om::truncate));
    EXPECT_EQ(w.opened_name(), "./x.log");
    EXPECT_TRUE(dir.exists("cwd/x.log"));
    // Reading without a known program folder goes on to the later steps.
    folders.program_folder.clear();
    tovre::set_search_folders(&folders);
    File r;
    ASSERT_TRUE(tovre::open_file_in_folders(r, "SETTINGS.INI", om::input));
    EXPECT_EQ(read_all(r, 64), "from cwd");
}

TEST_F(FolderSearch, ReadingNeverTriesNumberedNames) {
    dir.write("program/x_1.log", "numbered");
    File f;
    // Numbered names are tried only when writing, so an existing x_1.log is never read in place of
    // x.log.
    EXPECT_FALSE(tovre::open_file_in_folders(f, "x.log", om::input));
}

TEST_F(FolderSearch, AnOpenFileIsRefused) {
    dir.write("program/a", "1");
    File f;
    ASSERT_TRUE(tovre::open_file_in_folders(f, "a", om::input));
    // The search refuses a File that is already open, just as a direct open does.
    EXPECT_FALSE(tovre::open_file_in_folders(f, "a", om::input));
}

TEST(FolderSearchDefaults, TheLogNeverGoesToASharedTemporaryFolder) {
    // With the user's folder unusable, the fallback is a new private folder
    // (mode 0700, unpredictable name) below $TMPDIR, not a fixed name. The
    // folder is made once per process: the check runs in a process of its
    // own, where this is the first use.
    varnok_test::expect_passes_in_fresh_process([] {
        TempDir dir;
        dir.write("not_a_folder", "file");
        setenv("XDG_DATA_HOME", dir.path("not_a_folder").c_str(), 1);
        setenv("TMPDIR", dir.path().c_str(), 1);
        tovre::set_search_folders(nullptr);

        File f;
        ASSERT_TRUE(tovre::open_file_in_folders(f, "fallback_probe.log", om::output | om::truncate));
        const stdfs::path opened_path(f.opened_name());
        const stdfs::path folder = opened_path.parent_path();
        EXPECT_EQ(opened_path.filename(), "fallback_probe.log");
        EXPECT_EQ(folder.parent_path(), stdfs::path(dir.path()));
        // The private folder's name starts with "test_tovre-" followed by more than five further
        // characters. Its permissions are exactly owner read, write and search.
        EXPECT_EQ(folder.filename().string().rfind("test_tovre-", 0), 0u) << folder;
        EXPECT_GT(folder.filename().string().size(), std::string("test_tovre-").size() + 5);
        EXPECT_EQ(stdfs::status(folder).permissions() & stdfs::perms::all, stdfs::perms::owner_all);
    });
}

TEST(FolderSearchDefaults, ThePrivateTemporaryFolderGoesWhenTheProcessEnds) {
    // A start in a home that takes no file leaves nothing in the system's
    // temporary folder: the log written there goes with the process.
    TempDir dir;
    dir.write("not_a_folder", "file");
    stdfs::create_directories(dir.path("tmp"));
    const std::string temp = dir.path("tmp");
    varnok_test::expect_passes_in_fresh_process([&] {
        setenv("XDG_DATA_HOME", dir.path("not_a_folder").c_str(), 1);
        setenv("TMPDIR", temp.c_str(), 1);
        tovre::set_search_folders(nullptr);
        File f;
        ASSERT_TRUE(tovre::open_file_in_folders(f, "varnok.log", om::output | om::truncate));
        EXPECT_EQ(f.opened_name().rfind(temp + "/", 0), 0u) << f.opened_name();
        EXPECT_EQ(f.write("kept to the end", 15), 15);
    });
    // Checked after the child process has ended: the private folder and its log are gone, leaving
    // temp empty.
    EXPECT_TRUE(stdfs::is_empty(temp));
}

// ---------------------------------------------------------------- folder tools

TEST(FolderTools, CreateFileFoldersMakesOnlyTheFolders) {
    TempDir dir;
    ScopedCurrentFolder cd(dir.path());
    // Only the folders named in the path are made, not the file. Doubled backslashes are accepted,
    // and a name without a folder succeeds. A file standing where a folder is needed makes it
    // fail.
    EXPECT_TRUE(tovre::create_file_folders("a/b/c.txt"));
    EXPECT_TRUE(stdfs::is_directory(dir.path("a/b")));
    EXPECT_FALSE(dir.exists("a/b/c.txt"));
    EXPECT_TRUE(tovre::create_file_folders(std::string("x\\\\y\\z.dat")));
    EXPECT_TRUE(stdfs::is_directory(dir.path("x/y")));
    EXPECT_TRUE(tovre::create_file_folders("plain.txt"));
    dir.write("f", "");
    EXPECT_FALSE(tovre::create_file_folders("f/g/h.txt"));
}

TEST(FolderTools, ExistsAndDelete) {
    TempDir dir;
    dir.write("saves/results.bin", "old");
    // file_exists matches case-insensitively and is true for folders as well. An empty path gives
    // false.
    EXPECT_TRUE(tovre::file_exists(dir.path("SAVES/results.bin")));
    EXPECT_TRUE(tovre::file_exists(dir.path("saves")));
    EXPECT_FALSE(tovre::file_exists(dir.path("nothing")));
    EXPECT_FALSE(tovre::file_exists(""));

    EXPECT_TRUE(tovre::delete_file(dir.path("SAVES/results.bin")));
    EXPECT_FALSE(dir.exists("saves/results.bin"));
    // Deleting a file that is no longer there returns false.
    EXPECT_FALSE(tovre::delete_file(dir.path("saves/results.bin")));
}

TEST(FolderTools, RemoveFolderNeverFollowsSymbolicLinks) {
    TempDir dir;
    dir.write("victim/keep.txt", "precious");
    dir.write("autosave/level1/a.sav", "a");
    dir.write("autosave/b.sav", "b");
    stdfs::create_directory_symlink(dir.path("victim"), dir.path("autosave/level1/link"));
    stdfs::create_symlink(dir.path("victim/keep.txt"), dir.path("autosave/keep_link"));
    // Links inside the tree are removed as links, not entered, so the file behind them survives. A
    // trailing backslash and a different case are accepted. An empty path or a folder already gone
    // returns false.
    EXPECT_TRUE(tovre::remove_folder(dir.path("AutoSave") + "\\"));
    EXPECT_FALSE(dir.exists("autosave"));
    EXPECT_EQ(dir.read("victim/keep.txt"), "precious");
    EXPECT_FALSE(tovre::remove_folder(""));
    EXPECT_FALSE(tovre::remove_folder(dir.path("autosave")));
}

// ---------------------------------------------------------------- listings

TEST(DirectoryListing, PatternsKindsAndEntries) {
    TempDir dir;
    dir.write("saves/profiles.dat", "");
    dir.write("saves/STATS.DAT", "");
    dir.write("saves/readme", "");
    dir.write("saves/autosave/x.sav", "");

    struct Case {
        std::string pattern;
        std::int32_t kinds;
        std::vector<std::string> names;
    };
    const std::string base = dir.path();
    const Case cases[] = {
        {base + "/saves/*.*", tovre::DirectoryListing::all, {"autosave", "profiles.dat", "readme", "STATS.DAT"}},
        {base + "\\SAVES\\*.*", tovre::DirectoryListing::files, {"profiles.dat", "readme", "STATS.DAT"}},
        {base + "/saves/*.*", tovre::DirectoryListing::folders, {"autosave"}},
        {base + "/saves/*.dat", tovre::DirectoryListing::all, {"profiles.dat", "STATS.DAT"}},
        {base + "/saves/?????.dat", tovre::DirectoryListing::all, {"STATS.DAT"}},
        {base + "/saves/*.bin", tovre::DirectoryListing::all, {}},
        {base + "/missing/*.*", tovre::DirectoryListing::all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        tovre::DirectoryListing listing(c.pattern, c.kinds);
        std::vector<std::string> names;
        for (auto it = listing.begin(); it != listing.end(); it.next()) names.push_back(it.entry().name);
        EXPECT_EQ(names, c.names);
    }

    tovre::DirectoryListing listing(base + "/saves/*.*");
    auto it = listing.begin();
    ASSERT_NE(it, listing.end());
    // The first entry in order is the folder "autosave".
    const tovre::DirectoryEntry e = it.entry();
    EXPECT_EQ(e.name, "autosave");
    EXPECT_TRUE(e.is_folder());
    EXPECT_EQ(e.folder, base + "/saves");
    EXPECT_EQ(e.path(), base + "/saves/autosave");
    it.next();
    // After next(), the entry is the file "profiles.dat", which lacks the folder bit.
    EXPECT_EQ(it.entry().attributes & tovre::DirectoryEntry::folder_bit, 0);
    // Iterators share the listing's position.
    auto again = listing.begin();
    // begin() does not restart the walk: the listing keeps one position, so a new iterator
    // continues from where the last one stopped.
    EXPECT_EQ(again.entry().name, "profiles.dat");
}

TEST(DirectoryListing, RangeForWalksOnce) {
    TempDir dir;
    dir.write("a.txt", "");
    dir.write("b.txt", "");
    tovre::DirectoryListing listing(dir.path("*.txt"), tovre::DirectoryListing::files);
    int n = 0;
    for (const tovre::DirectoryEntry& e : listing) {
        EXPECT_FALSE(e.name.empty());
        ++n;
    }
    EXPECT_EQ(n, 2);
    // Once walked, the listing is used up, so begin() now equals end().
    EXPECT_EQ(listing.begin(), listing.end());
}

}  // namespace

// ---------------------------------------------------------------- log entries

namespace {

int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    // The search restarts one past each hit, so overlapping occurrences are counted too.
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

TEST(FileLog, OpenEntries) {
    TempDir dir;
    dir.write("present.txt", "x");
    stdfs::create_directories(dir.path("folder"));
    varnok_test::LogCapture log;
    {
        File f;
        EXPECT_FALSE(f.open_and_keep_mode(dir.path("missing.txt").c_str(), om::input));
        File g;
        EXPECT_FALSE(g.open_and_keep_mode(dir.path("folder").c_str(), om::output));
        File h;
        EXPECT_TRUE(h.open_and_keep_mode(dir.path("present.txt").c_str(), om::input));
        File i;
        EXPECT_FALSE(i.open_and_keep_mode(dir.path("present.txt").c_str(), om::input | om::append));
        // A path built of mixed separators (a folder setting and a file
        // name in the data's form) is logged with one kind.
        File j;
        EXPECT_TRUE(j.open_and_keep_mode((dir.path("folder") + "//..\\present.txt").c_str(), om::input));
    }
    const std::string text = log.text();
    // A missing file opened for input is logged as a warning, output onto a folder as an error,
    // and a successful open without a level. The mode refused at i writes no entry, which the
    // count of 4 confirms.
    EXPECT_NE(text.find("[tovre.io] warning: '" + dir.path("missing.txt") +
                        "' open failed: No such file or directory\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[tovre.io] error: '" + dir.path("folder") + "' open failed: Is a directory\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[tovre.io] '" + dir.path("present.txt") + "' file opened.\n"), std::string::npos)
        << text;
    // The logged path has slashes only: "//..\" becomes "/../", with ".." kept rather than
    // resolved.
    EXPECT_NE(text.find("[tovre.io] '" + dir.path("folder") + "/../present.txt' file opened.\n"), std::string::npos)
        << text;
    EXPECT_EQ(count_of(text, "[tovre.io]"), 4) << text;  // a bad mode is not logged
}

TEST_F(FolderSearch, EveryNumberedRetryIsLogged) {
    dir.write("appdata/x/x.log/blocker", "");
    dir.write("appdata/x/x.prev.log/blocker", "");
    dir.write("appdata/x/x_1.log/blocker", "");
    dir.write("appdata/x/x_2.log/blocker", "");
    varnok_test::LogCapture log;
    File f;
    ASSERT_TRUE(tovre::open_file_in_folders(f, "x.log", om::output | om::truncate));
    // x.log, x.prev.log, x_1 and x_2 are blocked, so x_3 is opened after two numbered retries.
    EXPECT_EQ(f.opened_name(), dir.path("appdata") + "/x/x_3.log");
    // Each failed numbered try writes one entry with an empty channel name, and the second count
    // shows that no other entry uses this text.
    EXPECT_EQ(count_of(log.text(), "\n[] can't create unique file, trying again\n"), 2) << log.text();
    EXPECT_EQ(count_of(log.text(), "can't create unique file"), 2) << log.text();
}

}  // namespace
