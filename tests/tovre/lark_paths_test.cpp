/*
 * Checks the path helpers: splitting directory and file name, resolving a relative path against a
 * base, normalizing to an upper-case backslash form relative to a current folder, making and
 * deleting folder trees, reading file dates, and the data and app data folder settings.
 */
#include "tovre/paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs.h"
#include "tests/common/temp_dir.h"

namespace {

TEST(Paths, DirectoryAndFileName) {
  // Both separators count; passing true keeps the trailing separator on the directory.
  EXPECT_EQ(Lark::get_directory("a/b\\c.txt", false), "a/b");
  EXPECT_EQ(Lark::get_directory("a/b\\c.txt", true), "a/b\\");
  EXPECT_EQ(Lark::get_directory("c.txt", false), "");
  // With true only the last extension of the file name is dropped, and a dot in the directory is
  // ignored.
  EXPECT_EQ(Lark::get_file_name("dir.old/file", true), "file");
  EXPECT_EQ(Lark::get_file_name("a/b.c.png", true), "b.c");
  EXPECT_EQ(Lark::get_file_name("a/b.c.png", false), "b.c.png");
  EXPECT_EQ(Lark::strip_directory("x\\y"), "y");
  EXPECT_EQ(Lark::remove_trailing_separator("a/b/"), "a/b");
  EXPECT_EQ(Lark::remove_trailing_separator("a/b"), "a/b");
}

TEST(Paths, ResolvePath) {
  struct {
    const char* relative;
    const char* base;
    const char* expected;
  } cases[] = {
      {"../img/x.png", "C:\\game\\fonts\\", "C:\\game\\img\\x.png"},
      {"sub/../x", "data/", "data/sub/../x"},
      {"D:\\x", "C:\\a\\", "D:\\x"},
      {"\\x", "C:\\a\\", "C:\\x"},
      {"./a/b.png", "fonts", "fonts/a/b.png"},
      {"../../x", "data/fonts/", "x"},
      {"x.png", "", "x.png"},
  };
  // Leading ../ steps climb out of the base while later ones such as sub/../x stay as written; a
  // drive-absolute path ignores the base, a root-relative one takes the base's drive, and a base
  // without a trailing separator gets /.
  for (const auto& c : cases) EXPECT_EQ(Lark::resolve_path(c.relative, c.base), c.expected) << c.relative;
}

TEST(Paths, NormalizePath) {
  struct {
    const char* in;
    const char* cwd;
    const char* expected;
  } cases[] = {
      {"data/../Sounds//a.wav", "/work", "SOUNDS\\A.WAV"},
      {"a\\b\\..\\c", "/work", "A\\C"},
      {"c:\\game\\main.pak", "C:\\Game", "MAIN.PAK"},
      {"/Work/Game/data/x.png", "/work/game", "DATA\\X.PNG"},
      {"/other/x", "/work", "\\OTHER\\X"},
      {"..\\x", "/work", "..\\X"},
  };
  // Results are upper case with backslashes, double separators and .. steps folded, and the cwd
  // prefix removed regardless of case; a path outside cwd keeps its leading backslash, and a
  // leading .. stays.
  for (const auto& c : cases) {
    char out[260];
    ASSERT_TRUE(NormalizePath(c.in, out, c.cwd)) << c.in;
    EXPECT_STREQ(out, c.expected) << c.in;
  }
  char out[260];
  // The output holds 260 characters, so 259 plus the terminator fits, while 260 fails and leaves
  // out as an empty string.
  std::string fits(259, 'a'), too_long(260, 'a');
  EXPECT_TRUE(NormalizePath(fits.c_str(), out, ""));
  EXPECT_FALSE(NormalizePath(too_long.c_str(), out, ""));
  EXPECT_STREQ(out, "");
}

TEST(Paths, NormalizePathInTheCurrentFolder) {
  varnok_test::TempDir dir;
  // ScopedCurrentFolder moves into the temporary folder, so the two-argument NormalizePath
  // measures against it.
  varnok_test::ScopedCurrentFolder inside(dir.path(""));
  const std::string current = platform::fs::current_folder();
  struct {
    std::string in;
    const char* expected;
  } cases[] = {
      {current + "/Data/x.png", "DATA\\X.PNG"},
      {"data//y.png", "DATA\\Y.PNG"},
      {"../z", "..\\Z"},
  };
  for (const auto& c : cases) {
    char out[260];
    ASSERT_TRUE(NormalizePath(c.in.c_str(), out)) << c.in;
    EXPECT_STREQ(out, c.expected) << c.in;
  }
}

TEST(Paths, FoldersAndDates) {
  varnok_test::TempDir dir;
  // make_directories takes mixed separators and creates every level.
  Lark::make_directories(dir.path("a/b\\c"));
  EXPECT_TRUE(dir.exists("a/b/c"));
  dir.write("a/b/c/f.txt", "x");
  EXPECT_GT(Lark::get_file_date(dir.path("a/b/c/f.txt")), 1500000000);
  // A wildcard pattern is accepted and dates the matching file; a missing file gives 0.
  EXPECT_GT(Lark::get_file_date(dir.path("a/b/c/*.txt")), 1500000000);
  EXPECT_EQ(Lark::get_file_date(dir.path("a/missing.txt")), 0);

  dir.write("t/x/ro.txt", "keep");
  dir.write("t/y.txt", "y");
  namespace fs = std::filesystem;
  fs::permissions(dir.path("t/x/ro.txt"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // With a read-only file inside, DeleteTree reports failure yet still removes what it can, such
  // as y.txt.
  EXPECT_FALSE(DeleteTree(dir.path("t")));
  EXPECT_TRUE(dir.exists("t/x/ro.txt"));
  EXPECT_FALSE(dir.exists("t/y.txt"));
  fs::permissions(dir.path("t/x/ro.txt"), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_TRUE(DeleteTree(dir.path("T")));  // any case reaches the folder
  EXPECT_FALSE(dir.exists("t"));
  // The root is refused.
  EXPECT_FALSE(DeleteTree("/"));
}

TEST(Paths, AppDataFolderNeedsASubfolder) {
  // An empty app data subfolder yields an empty app data folder.
  Lark::set_app_data_subfolder("");
  EXPECT_EQ(Lark::get_app_data_folder(), "");
  EXPECT_FALSE(Lark::is_windows_9x());
  EXPECT_TRUE(Lark::is_windows_vista_or_later());
  Lark::set_data_folder("out");
  // A data folder without a trailing separator gets a backslash; one already ending in / is kept
  // as is, and the last call puts the setting back to empty.
  EXPECT_EQ(Lark::data_folder_setting(), "out\\");
  Lark::set_data_folder("out/");
  EXPECT_EQ(Lark::data_folder_setting(), "out/");
  Lark::set_data_folder("");
}

}  // namespace
