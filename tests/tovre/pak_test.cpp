/*
 * Tests the pack layer end to end. The fixture writes four files into a temporary folder, packs
 * them with write_pack_from_folder and mounts the result with AddPack. Each test then reads,
 * seeks, searches, layers packs or removes them through the same PakInterface, which resolves a
 * name first in the mounted packs and then on disk. The other tests build pack bytes in memory
 * (build_pack, add_pack_memory) to check refusal of damaged packs and the stored byte layout. They
 * also cover the global pak_* shims, which use stdio when no interface is published, the pakwrite
 * tool, and the XML parser reading through a published pack.
 */
#include "tovre/pak/pak_interface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tovre/pak/pak_writer.h"
#include "tovre/xml/xml_parser.h"
#include "tests/common/temp_dir.h"

namespace {

using Lark::PakFileHandle;
using Lark::PakInterface;

// Publishes a pack interface for the lifetime of the object.
class ScopedPak {
 public:
  // set_pak_interface hands back the interface it replaces. Keeping it lets the destructor restore
  // it, so nested scopes unwind in reverse order. Passing nullptr unpublishes every interface for
  // the scope.
  explicit ScopedPak(Lark::PakInterfaceBase* pak) : previous_(Lark::set_pak_interface(pak)) {}
  ~ScopedPak() { Lark::set_pak_interface(previous_); }

 private:
  Lark::PakInterfaceBase* previous_;
};

// Reads in 7-byte chunks so that even short files take several reads. The 18-byte text file comes
// back as 7, 7 and 4 bytes, then 0. The loop stops at the first read that returns 0, whether that
// is the end or a failure.
std::string read_rest(PakInterface& pak, PakFileHandle* f) {
  std::string out;
  char buf[7];
  size_t n;
  while ((n = pak.read(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

// Every test gets fresh temporary folders and a fresh interface with one pack mounted. The pack
// holds CRLF text, binary bytes including CR and LF, small XML, and two-byte characters with a CR
// between them.
class PakTest : public ::testing::Test {
 protected:
  void SetUp() override {
    src_.write("Data/Text.txt", "line1\r\nline2\r\nlast");
    // The explicit length is needed because the first byte is NUL, and the string constructor
    // would stop there without it. The wide file on the next write line needs it for the same
    // reason.
    src_.write("Data/Sub/bin.dat", std::string("\x00\x0D\x0A\xFF\x80", 5));
    src_.write("readme.xml", "<r a=\"1\"><b c=\"2\"/></r>");
    src_.write("Data/wide.txt", std::string("A\0\r\0B\0", 6));
    std::string error;
    size_t count = 0;
    ASSERT_TRUE(Lark::write_pack_from_folder(src_.path(), out_.path("main.pak"), &error, &count)) << error;
    // The count covers only the packed files. Once the pack is mounted, entry_count also includes
    // the pack itself, as the refusal test shows (3 for two files).
    EXPECT_EQ(count, 4u);
    ASSERT_TRUE(pak_.AddPack(out_.path("main.pak")));
  }

  varnok_test::TempDir src_;
  varnok_test::TempDir out_;
  PakInterface pak_;
};

TEST_F(PakTest, FindsNamesWithAnyCaseAndSeparator) {
  // The lookup folds case, treats both separators alike, collapses doubled separators and resolves
  // "..". For example, "Data//Sub/..\\Text.txt" reduces to Data\Text.txt.
  for (const char* name : {"DATA\\TEXT.TXT", "data/text.txt", "Data//Sub/..\\Text.txt", "data\\\\TEXT.txt"}) {
    PakFileHandle* f = pak_.open(name, "r");
    ASSERT_NE(f, nullptr) << name;
    EXPECT_TRUE(f->in_pack) << name;
    // read returns the stored bytes, so the CRLFs survive even in "r" mode. Only getc and gets
    // drop carriage returns.
    EXPECT_EQ(read_rest(pak_, f), "line1\r\nline2\r\nlast") << name;
    pak_.close(f);
  }
  EXPECT_EQ(pak_.open("data/missing.txt", "rb"), nullptr);
  const Lark::PakEntry* e = pak_.find_entry("data/sub/BIN.dat");
  ASSERT_NE(e, nullptr);
  // The entry keeps the name as stored, with backslash separators and its original case, even
  // though the lookup ignores both.
  EXPECT_EQ(e->name, "Data\\Sub\\bin.dat");
  EXPECT_EQ(e->size, 5);
}

TEST_F(PakTest, StdioLikeOperations) {
  PakFileHandle* f = pak_.open("data/sub/bin.dat", "rb");
  ASSERT_NE(f, nullptr);
  unsigned char b[8] = {};
  // Two elements of two bytes each: the return value counts elements, and the position moves by 4.
  EXPECT_EQ(pak_.read(b, 2, 2, f), 2u);
  EXPECT_EQ(std::memcmp(b, "\x00\x0D\x0A\xFF", 4), 0);
  EXPECT_EQ(pak_.tell(f), 4);
  EXPECT_EQ(pak_.read(b, 2, 2, f), 0u);  // one byte left: no whole element, position still moves
  EXPECT_EQ(pak_.tell(f), 5);
  EXPECT_TRUE(pak_.eof(f));
  // A request with element size 0 reads nothing.
  EXPECT_EQ(pak_.read(b, 0, 5, f), 0u);

  // seek returns 0 on success. The next two seeks show the position is clamped to the file: 100
  // past the start stops at the size (5), and 100 back stops at 0.
  EXPECT_EQ(pak_.seek(f, 0, SEEK_END), 0);
  EXPECT_EQ(pak_.tell(f), 5);
  pak_.seek(f, 100, SEEK_SET);
  EXPECT_EQ(pak_.tell(f), 5);
  pak_.seek(f, -100, SEEK_CUR);
  EXPECT_EQ(pak_.tell(f), 0);
  // Two before the end of a 5-byte file is offset 3, which holds 0xFF.
  pak_.seek(f, -2, SEEK_END);
  EXPECT_EQ(pak_.getc(f), 0xFF);
  EXPECT_EQ(pak_.ungetc('x', f), 'x');
  EXPECT_EQ(pak_.getc(f), 0xFF);  // ungetc only steps back
  EXPECT_EQ(pak_.getc(f), 0x80);
  EXPECT_EQ(pak_.getc(f), EOF);
  pak_.seek(f, 0, SEEK_SET);
  EXPECT_EQ(pak_.getc(f), 0x00);
  EXPECT_EQ(pak_.getc(f), 0x0A);  // the carriage return is skipped
  // pass_through gives back its first argument unchanged.
  EXPECT_EQ(pak_.pass_through(b, nullptr, nullptr), static_cast<void*>(b));
  pak_.close(f);
}

TEST_F(PakTest, GetsAndWideCharacters) {
  PakFileHandle* f = pak_.open("DATA\\TEXT.TXT", "rt");
  ASSERT_NE(f, nullptr);
  char line[8];
  // "line1\r\n" fits the 8-byte buffer and comes back as "line1\n": the CR is dropped and the
  // newline is kept.
  ASSERT_NE(pak_.gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line1\n");
  // The rest of that line, "e2\r\n", is returned by the next call as "e2\n".
  ASSERT_NE(pak_.gets(line, 4, f), nullptr);
  EXPECT_STREQ(line, "lin");  // capacity 4 stores at most 3
  ASSERT_NE(pak_.gets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "e2\n");
  ASSERT_NE(pak_.gets(line, sizeof line, f), nullptr);
  // The last line has no newline and is returned as it stands. The call after it returns null.
  EXPECT_STREQ(line, "last");
  EXPECT_EQ(pak_.gets(line, sizeof line, f), nullptr);
  pak_.close(f);

  f = pak_.open("data/wide.txt", "rb");
  ASSERT_NE(f, nullptr);
  // Each character is two bytes, low byte first, so "A\0" gives 'A'. The "\r\0" pair is skipped
  // the way getc skips a CR.
  EXPECT_EQ(pak_.getc_wide(f), 'A');
  EXPECT_EQ(pak_.getc_wide(f), 'B');  // 13 is skipped
  EXPECT_EQ(pak_.getc_wide(f), 0xFFFF);
  pak_.close(f);
}

TEST_F(PakTest, WriteModesGoToDisk) {
  // Disk opens are relative to the current folder, so it is pointed at out_ to keep created files
  // inside the temporary folder.
  varnok_test::ScopedCurrentFolder cwd(out_.path());
  // Any mode that can write bypasses the pack, even though the pack holds readme.xml, and opens
  // the file on disk. The "w" mode is what creates the file checked below.
  for (const char* mode : {"w", "r+", "wb", "a"}) {
    PakFileHandle* f = pak_.open("readme.xml", mode);
    ASSERT_NE(f, nullptr) << mode;
    EXPECT_FALSE(f->in_pack) << mode;
    pak_.close(f);
  }
  EXPECT_TRUE(out_.exists("readme.xml"));
  // A disk file the pack does not hold is read from disk.
  out_.write("disk.txt", "a\r\nb");
  PakFileHandle* f = pak_.open("DISK.TXT", "r");  // the resolver finds it in any case
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->in_pack);
  EXPECT_EQ(pak_.getc(f), 'a');
  EXPECT_EQ(pak_.getc(f), '\n');  // text mode drops the carriage return
  EXPECT_EQ(pak_.getc(f), 'b');
  EXPECT_EQ(pak_.getc(f), EOF);
  EXPECT_TRUE(pak_.eof(f));
  pak_.close(f);
}

TEST_F(PakTest, LaterPackWins) {
  varnok_test::TempDir second;
  second.write("Data/text.txt", "second");
  std::string error;
  ASSERT_TRUE(Lark::write_pack_from_folder(second.path(), out_.path("second.pak"), &error)) << error;
  // "Data/text.txt" matches the first pack's "Data/Text.txt" once case is folded. The pack mounted
  // later answers the lookup.
  ASSERT_TRUE(pak_.AddPack(out_.path("second.pak")));
  PakFileHandle* f = pak_.open("data/TEXT.txt", "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_rest(pak_, f), "second");
  pak_.close(f);
  f = pak_.open("readme.xml", "r");  // the first pack's other files stay
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->in_pack);
  pak_.close(f);
}


// Taking a pack away: its names reach the earlier pack or the disk again,
// while a file already open in it reads on to its end.
TEST_F(PakTest, RemovedPackGivesWayAndOpenFilesReadOn) {
  varnok_test::ScopedCurrentFolder cwd(out_.path());
  out_.write("only_on_disk.txt", "disk");
  varnok_test::TempDir second;
  second.write("Data/text.txt", "second");
  // Packed under the same name as the disk file, so while this pack is mounted it hides the disk
  // copy.
  second.write("only_on_disk.txt", "packed");
  std::string error;
  ASSERT_TRUE(Lark::write_pack_from_folder(second.path(), out_.path("second.pak"), &error)) << error;
  ASSERT_TRUE(pak_.AddPack(out_.path("second.pak")));
  ASSERT_EQ(pak_.pack_count(), 2u);
  // Opened before the pack is removed, to show that the handle outlives the mount.
  PakFileHandle* open_in_second = pak_.open("data/text.txt", "rb");
  ASSERT_NE(open_in_second, nullptr);

  // Removing a pack that was never mounted returns false and leaves the mount count at 2.
  EXPECT_FALSE(pak_.remove_pack(out_.path("third.pak")));
  ASSERT_TRUE(pak_.remove_pack(out_.path("second.pak")));
  EXPECT_EQ(pak_.pack_count(), 1u);
  // The pack's own entry goes with it, as well as its files.
  EXPECT_EQ(pak_.find_entry("second.pak"), nullptr);
  EXPECT_EQ(read_rest(pak_, open_in_second), "second");
  pak_.close(open_in_second);
  const struct {
    const char* name;
    bool in_pack;
    const char* content;
  } cases[] = {
      {"data/text.txt", true, "line1\r\nline2\r\nlast"},  // the first pack's again
      {"only_on_disk.txt", false, "disk"},
      {"readme.xml", true, "<r a=\"1\"><b c=\"2\"/></r>"},
  };
  for (const auto& c : cases) {
    PakFileHandle* f = pak_.open(c.name, "rb");
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->in_pack, c.in_pack) << c.name;
    EXPECT_EQ(read_rest(pak_, f), c.content) << c.name;
    pak_.close(f);
  }
}
TEST_F(PakTest, SearchListsPackThenDisk) {
  varnok_test::ScopedCurrentFolder cwd(out_.path());
  out_.write("Data/ondisk.txt", "x");
  Lark::PakFindData d;
  // The pattern is matched across case and separators. Pack matches come first, in stored order,
  // and disk matches follow. Only base names are reported.
  Lark::PakSearch* s = pak_.find_first("data\\*.txt", &d);
  ASSERT_NE(s, nullptr);
  std::vector<std::string> names{d.file_name};
  while (pak_.find_next(s, &d)) names.push_back(d.file_name);
  // Closing a live search returns true.
  EXPECT_TRUE(pak_.find_close(s));
  EXPECT_EQ(names, (std::vector<std::string>{"Text.txt", "wide.txt", "ondisk.txt"}));

  s = pak_.find_first("DATA/SUB/*.*", &d);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(d.file_name, "bin.dat");
  EXPECT_EQ(d.size_low, 5u);
  // A packed file reports no attribute bits, and its size fits in size_low.
  EXPECT_EQ(d.attributes, 0u);
  pak_.find_close(s);
  // When nothing matches, no search handle is returned, so there is nothing to close.
  EXPECT_EQ(pak_.find_first("nothing\\*.zzz", &d), nullptr);
}

// EXPECT is used instead of ASSERT because gtest's fatal assertions only work in functions
// returning void.
std::vector<uint8_t> pack_of(const std::vector<Lark::PakWriterEntry>& entries) {
  std::vector<uint8_t> bytes;
  std::string error;
  EXPECT_TRUE(Lark::build_pack(entries, bytes, &error)) << error;
  return bytes;
}

// The layout the offsets rely on: a u32 magic at 0 and a u32 version at 4, both little-endian.
// Then each record holds a flag byte, a name-length byte, the name and a u32 size. Every stored
// byte is XORed with kPakScrambleKey.
TEST(PakRefusal, BadPacksAreRefusedAndMountNothing) {
  std::vector<uint8_t> good = pack_of({{"a.txt", {'h', 'i'}, 0}, {"b.txt", {'x'}, 0}});
  // Writes the value little-endian and scrambled, as the reader expects to find it.
  auto scrambled_u32 = [](std::vector<uint8_t>& v, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>((value >> (8 * i)) ^ Lark::kPakScrambleKey);
  };
  struct Bad {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Bad> bad;
  {
    auto v = good;
    scrambled_u32(v, 0, 0x12345678);
    bad.push_back({"magic", v});
  }
  {
    auto v = good;
    scrambled_u32(v, 4, 1);
    bad.push_back({"version", v});
  }
  {
    auto v = good;
    // The first record's size (after flags, length and "a.txt") points far outside.
    scrambled_u32(v, 8 + 2 + 5, 0x00100000);
    bad.push_back({"size_outside", v});
  }
  {
    auto v = good;
    scrambled_u32(v, 8 + 2 + 5, 0x7FFFFFFF);
    bad.push_back({"size_huge", v});
  }
  // The last data byte is missing, so the directory names more data than the buffer holds.
  bad.push_back({"data_cut", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // The 8-byte header plus the first record's flag, length and two name bytes. The directory ends
  // inside a name.
  bad.push_back({"directory_cut", std::vector<uint8_t>(good.begin(), good.begin() + 12)});
  bad.push_back({"empty", {}});
  for (const auto& b : bad) {
    // A fresh interface for each case, so any entry left behind by a half-done mount would show in
    // entry_count.
    PakInterface pak;
    EXPECT_FALSE(pak.add_pack_memory("x.pak", b.bytes.data(), b.bytes.size())) << b.what;
    EXPECT_EQ(pak.entry_count(), 0u) << b.what;
  }
  PakInterface pak;
  ASSERT_TRUE(pak.add_pack_memory("x.pak", good.data(), good.size()));
  EXPECT_EQ(pak.entry_count(), 3u);  // the pack itself and its two files
  // A missing pack file is refused as well.
  EXPECT_FALSE(pak.AddPack("/nonexistent/main.pak"));
}

// The stored bytes of a record, built by hand (not by the writer): an entry's
// time stamp is two u32 words, the low word first; the reader and a search
// give back exactly that FILETIME.
TEST(PakFormat, EntryTimeIsReadLowWordFirst) {
  std::vector<uint8_t> plain;
  auto u32 = [&plain](uint32_t v) {
    for (int i = 0; i < 4; ++i) plain.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  u32(Lark::kPakMagic);
  u32(Lark::kPakVersion);
  plain.push_back(0);  // flags
  plain.push_back(5);
  for (char c : std::string("t.txt")) plain.push_back(static_cast<uint8_t>(c));
  u32(2);            // size
  u32(0x89ABCDEFu);  // time, low word
  u32(0x01D2E3F4u);  // time, high word
  // The directory ends with this marker. The file data follows in directory order, so the two
  // bytes "ok" are t.txt's contents.
  plain.push_back(Lark::kPakEndOfDirectory);
  plain.push_back('o');
  plain.push_back('k');
  std::vector<uint8_t> stored;
  for (uint8_t b : plain) stored.push_back(static_cast<uint8_t>(b ^ Lark::kPakScrambleKey));

  PakInterface pak;
  ASSERT_TRUE(pak.add_pack_memory("t.pak", stored.data(), stored.size()));
  const Lark::PakEntry* e = pak.find_entry("T.TXT");
  ASSERT_NE(e, nullptr);
  // Putting the high word above the low word gives 0x01D2E3F4 << 32 | 0x89ABCDEF.
  EXPECT_EQ(e->file_time, 0x01D2E3F489ABCDEFull);
  EXPECT_EQ(e->size, 2);
  Lark::PakFindData d;
  Lark::PakSearch* search = pak.find_first("*.txt", &d);
  ASSERT_NE(search, nullptr);
  // A search reports the one stored time in all three time fields.
  EXPECT_EQ(d.last_write_time, 0x01D2E3F489ABCDEFull);
  EXPECT_EQ(d.creation_time, 0x01D2E3F489ABCDEFull);
  EXPECT_EQ(d.last_access_time, 0x01D2E3F489ABCDEFull);
  pak.find_close(search);
  // The writer stores the same bytes.
  std::vector<uint8_t> written;
  std::string error;
  ASSERT_TRUE(Lark::build_pack({{"t.txt", {'o', 'k'}, 0x01D2E3F489ABCDEFull}}, written, &error)) << error;
  // The writer's output is byte-identical to the hand-built pack, so the writer and the reader
  // agree on the layout.
  EXPECT_EQ(written, stored);
}

// The record stores a name's length in one byte, so 300 characters cannot be stored. build_pack
// refuses such a name, and lookups of it find nothing.
TEST(PakRefusal, OverlongNamesAreAbsent) {
  std::string long_name(300, 'a');
  PakInterface pak;
  std::vector<uint8_t> v = pack_of({{"a.txt", {'1'}, 0}});
  ASSERT_TRUE(pak.add_pack_memory("x.pak", v.data(), v.size()));
  EXPECT_EQ(pak.find_entry(long_name.c_str()), nullptr);
  EXPECT_EQ(pak.open(long_name.c_str(), "r"), nullptr);
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(Lark::build_pack({{long_name, {}, 0}}, out, &error));
}

TEST(PakShims, ProcessInstanceIsInProcessAndShimsFallBackToStdio) {
  // Before anything is published, the getter returns the process-wide instance.
  EXPECT_EQ(Lark::get_pak_interface(), &Lark::the_pak_interface());
  varnok_test::TempDir dir;
  dir.write("f.txt", "ab\r\nc");
  // With nullptr published, the pak_* shims open the real path through stdio.
  ScopedPak none(nullptr);
  EXPECT_EQ(Lark::get_pak_interface(), nullptr);
  PakFileHandle* f = Lark::pak_open(dir.path("f.txt").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Lark::pak_getc(f), 'a');
  // In the stdio fallback, ungetc pushes 'a' back, so gets then reads the whole first line.
  EXPECT_EQ(Lark::pak_ungetc('a', f), 'a');
  char buf[16];
  ASSERT_NE(Lark::pak_gets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "ab\r\n");  // binary mode keeps the carriage return
  // Only "c" is left, one byte of the 16 asked for, and the position becomes 5.
  EXPECT_EQ(Lark::pak_read(buf, 1, 16, f), 1u);
  EXPECT_EQ(Lark::pak_tell(f), 5);
  EXPECT_EQ(Lark::pak_seek(f, 0, SEEK_SET), 0);
  EXPECT_EQ(Lark::pak_getc(f), 'a');
  EXPECT_EQ(Lark::pak_close(f), 0);
  EXPECT_EQ(Lark::pak_open(dir.path("missing").c_str(), "r"), nullptr);
}

TEST(PakShims, AFolderOpensInNoMode) {
  varnok_test::TempDir dir;
  dir.write("Sub/f.txt", "x");
  ScopedPak none(nullptr);
  // Spelled as it is and in another case (found through the folder's listing).
  for (const char* name : {"Sub", "sub"})
    for (const char* mode : {"r", "rb", "r+b", "w", "ab"})
      EXPECT_EQ(Lark::pak_open(dir.path(name).c_str(), mode), nullptr) << name << " " << mode;
  // The write-mode attempts did not disturb the folder or its file.
  EXPECT_EQ(dir.read("Sub/f.txt"), "x");
  // Case is resolved for each part of the path, the folder as well as the file.
  PakFileHandle* f = Lark::pak_open(dir.path("sub/F.TXT").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Lark::pak_getc(f), 'x');
  Lark::pak_close(f);
}

TEST(PakTool, WritesAPackTheLayerReads) {
  // VARNOK_BINARY_DIR is a compile definition pointing at the build tree.
  const std::string tool = std::string(VARNOK_BINARY_DIR) + "/tools/pakwrite";
  ASSERT_TRUE(std::filesystem::exists(tool)) << tool;  // built before the tests (tests/CMakeLists.txt)
  varnok_test::TempDir src;
  src.write("Sounds/Game/a.txt", "sound");
  src.write("x.xml", "<x/>");
  varnok_test::TempDir out;
  // The paths are quoted so that spaces in temporary folders do not split them. The tool's normal
  // output is discarded.
  std::string cmd = "\"" + tool + "\" \"" + src.path() + "\" \"" + out.path("main.pak") + "\" > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  PakInterface pak;
  ASSERT_TRUE(pak.AddPack(out.path("main.pak")));
  PakFileHandle* f = pak.open("sounds\\game\\A.TXT", "rb");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(read_rest(pak, f), "sound");
  pak.close(f);
  // A missing source folder makes the tool exit with a nonzero status.
  EXPECT_NE(std::system(("\"" + tool + "\" /nonexistent/folder " + out.path("x.pak") + " 2> /dev/null").c_str()), 0);
}

TEST(PakShims, XmlReaderReadsFromThePublishedPack) {
  varnok_test::TempDir src;
  src.write("Cfg/Settings.XML", "<root>\r\n<screen lx=\"800\"/></root>");
  varnok_test::TempDir out;
  std::string error;
  ASSERT_TRUE(Lark::write_pack_from_folder(src.path(), out.path("main.pak"), &error)) << error;
  PakInterface pak;
  ASSERT_TRUE(pak.AddPack(out.path("main.pak")));
  ScopedPak publish(&pak);
  Lark::XMLParser parser;
  ASSERT_TRUE(parser.open("cfg/settings.xml"));  // not on disk: only in the pack
  Lark::XmlElementRecord r;
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.value, "root");
  ASSERT_TRUE(parser.read_element(r));
  EXPECT_EQ(r.value, "screen");
  EXPECT_EQ(r.attributes.at("lx"), "800");
  EXPECT_EQ(parser.line_number(), 2);
}

// A pack is written as every kept file is: a target that cannot be replaced
// (here a folder) gets a reason naming the failed step, keeps what it held,
// and no temporary file is left beside it.
TEST(PakWriter, AFailedWriteSaysWhyAndLeavesTheTargetAsItWas) {
  varnok_test::TempDir src;
  varnok_test::TempDir out;
  src.write("a.txt", "a");
  // Writing a file inside "blocked.pak" makes the pack's target path a folder.
  out.write("blocked.pak/keep", "k");
  std::string error;
  EXPECT_FALSE(Lark::write_pack_from_folder(src.path(), out.path("blocked.pak"), &error));
  EXPECT_NE(error.find("(rename)"), std::string::npos) << error;
  EXPECT_EQ(out.read("blocked.pak/keep"), "k");
  std::vector<std::string> names;
  // Only the folder is left in out, so no temporary file remained.
  for (const auto& e : std::filesystem::directory_iterator(out.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"blocked.pak"});
}

}  // namespace
