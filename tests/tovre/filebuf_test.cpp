/*
 * Exercises the file-backed stream buffer FileBuf and its base BasicFileBuf through standard
 * streams, checking buffer sizing, text-mode line-end handling, seeking rules, put-back and reuse
 * after close. MemBuf is tested as a growable in-memory buffer whose reads follow its writes.
 * save_file_atomically and AtomicSaveFile are tested for replacing a target only on success or
 * commit. Each test makes its own TempDir and reads files back through it to compare with what the
 * buffers wrote.
 */
#include "tovre/io/filebuf.h"

#include <gtest/gtest.h>

#include <istream>
#include <ostream>
#include <string>

#include "tests/common/temp_dir.h"
#include "tovre/atomic_save.h"
#include "tovre/exception.h"
#include "tovre/file.h"

namespace {

namespace om = tovre::open_mode;
using tovre::io::BasicFileBuf;
using tovre::io::FileBuf;
using tovre::io::MemBuf;
using varnok_test::TempDir;

// The expected pairs fit rounding a page size up to whole pages of at least 4096 characters: 3000
// is doubled to 6000, 1024 needs four pages to reach 4096, and 4096 or 16384 stay as they are.
TEST(FileBuf, BufferSizeFollowsThePageSize) {
    EXPECT_EQ(tovre::io::file_buffer_characters(4096), 4096u);
    EXPECT_EQ(tovre::io::file_buffer_characters(3000), 6000u);
    EXPECT_EQ(tovre::io::file_buffer_characters(1024), 4096u);
    EXPECT_EQ(tovre::io::file_buffer_characters(16384), 16384u);

    TempDir dir;
    FileBuf buf(dir.path("f").c_str(), om::output | om::truncate | om::binary);
    EXPECT_EQ(buf.buffer_size(), 0u);  // allocated on the first write
    std::ostream out(&buf);
    out << 'x';
    // One character is enough to allocate the buffer, sized from the real page size through the
    // same function.
    EXPECT_EQ(buf.buffer_size(), tovre::io::file_buffer_characters(tovre::file_page_size()));
}

TEST(FileBuf, RoundTripLargerThanTheBuffer) {
    TempDir dir;
    std::string data;
    // 20000 characters is larger than every buffer size listed above, so both the write and the
    // read must flush or refill the buffer at least once.
    for (int i = 0; i < 20000; ++i) data += static_cast<char>('a' + i % 26);
    {
        FileBuf buf(dir.path("big").c_str(), om::output | om::truncate | om::binary);
        ASSERT_TRUE(buf.is_open());
        std::ostream out(&buf);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        EXPECT_TRUE(out.good());
    }
    // The inner scope has destroyed the buffer, which must have flushed the tail into the file
    // before it is read back.
    EXPECT_EQ(dir.read("big"), data);
    FileBuf buf(dir.path("big").c_str(), om::input | om::binary);
    std::istream in(&buf);
    std::string back(data.size(), '\0');
    in.read(back.data(), static_cast<std::streamsize>(back.size()));
    EXPECT_EQ(back, data);
    // After exactly the file's length, one more get reports end of file.
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST(FileBuf, InputOnlyRefusesOutput) {
    TempDir dir;
    dir.write("r", "abc");
    // Opened for input only, yet wrapped in an iostream so the output path can be tried.
    FileBuf buf(dir.path("r").c_str(), om::input);
    std::iostream io(&buf);
    io << "x" << std::flush;
    // The refused write sets badbit and leaves the file unchanged.
    EXPECT_TRUE(io.bad());
    EXPECT_EQ(dir.read("r"), "abc");
}

TEST(FileBuf, OutputOnlyRefusesInput) {
    TempDir dir;
    FileBuf buf(dir.path("w").c_str(), om::output | om::truncate);
    std::istream in(&buf);
    // A get on a buffer opened only for output gives end of file.
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST(FileBuf, TextModeStoresLineFeedsAsWrittenAndReadsThemBack) {
    TempDir dir;
    {
        // Without om::binary the buffer is in text mode; the write still stores a lone LF, not CR
        // LF.
        FileBuf buf(dir.path("t").c_str(), om::output | om::truncate);
        std::ostream out(&buf);
        out << "a\n";
    }
    EXPECT_EQ(dir.read("t"), "a\n");
    FileBuf buf(dir.path("t").c_str(), om::input);
    std::istream in(&buf);
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(s, "a\n");
}

TEST(FileBuf, TextModeReadsTranslateLineEnds) {
    TempDir dir;
    // Fifteen bytes: two CR LF lines, then the 0x1a byte and four more characters; the explicit
    // length keeps the count exact.
    dir.write("t", std::string("one\r\ntwo\r\n\x1a" "junk", 15));
    FileBuf buf(dir.path("t").c_str(), om::input);
    std::istream in(&buf);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "one");
    // While reading, a position counts each line feed as CR LF.
    EXPECT_EQ(static_cast<long>(in.tellg()), 5);
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "two");
    // Reading stops at the 0x1a byte, so "junk" never shows up as a third line.
    EXPECT_FALSE(std::getline(in, line));
}

TEST(FileBuf, SeekingRules) {
    TempDir dir;
    dir.write("b", "0123456789");
    {
        FileBuf buf(dir.path("b").c_str(), om::input | om::binary);
        std::istream in(&buf);
        EXPECT_EQ(in.get(), '0');
        // After reading '0' the position is 1, so a relative seek of 5 lands on '6'.
        in.seekg(5, std::ios_base::cur);
        EXPECT_EQ(in.get(), '6');
        // Ten bytes minus 2 is offset 8; after reading it tellg reports 9.
        in.seekg(-2, std::ios_base::end);
        EXPECT_EQ(in.get(), '8');
        EXPECT_EQ(static_cast<long>(in.tellg()), 9);
        in.seekg(std::streampos(2));
        EXPECT_EQ(in.get(), '2');
    }
    {
        // Text mode: only seeks without an offset, and positions.
        FileBuf buf(dir.path("b").c_str(), om::input);
        std::istream in(&buf);
        EXPECT_EQ(in.get(), '0');
        // A nonzero relative seek in text mode fails and sets failbit, which clear() resets before
        // the next seek.
        in.seekg(3, std::ios_base::cur);
        EXPECT_TRUE(in.fail());
        in.clear();
        // Absolute positions and a zero offset from the beginning are still allowed in text mode.
        in.seekg(std::streampos(4));
        EXPECT_EQ(in.get(), '4');
        in.seekg(0, std::ios_base::beg);
        EXPECT_EQ(in.get(), '0');
    }
}

TEST(FileBuf, ReadThenWriteAfterASeek) {
    TempDir dir;
    dir.write("rw", "abcdef");
    FileBuf buf(dir.path("rw").c_str(), om::input | om::output | om::binary);
    std::iostream io(&buf);
    EXPECT_EQ(io.get(), 'a');
    // Going from reading to writing passes through a seek, here to offset 2, and the flush pushes
    // XY into the file so the read from 0 sees abXYef.
    io.seekp(2);
    io << "XY" << std::flush;
    EXPECT_TRUE(io.good());
    io.seekg(0);
    std::string s(6, '\0');
    io.read(s.data(), 6);
    EXPECT_EQ(s, "abXYef");
}

TEST(FileBuf, PutBackBeyondTheGetArea) {
    TempDir dir;
    dir.write("p", "xyz");
    FileBuf buf(dir.path("p").c_str(), om::input | om::binary);
    // Put-back before any read has no earlier character to step over, so q is returned by the next
    // sbumpc ahead of the file's own x.
    EXPECT_EQ(buf.sputbackc('q'), 'q');  // nothing read yet: kept aside
    EXPECT_EQ(buf.sbumpc(), 'q');
    EXPECT_EQ(buf.sbumpc(), 'x');
    // sungetc steps back over the x just read, so it is read again before y.
    EXPECT_EQ(buf.sungetc(), 'x');
    EXPECT_EQ(buf.sbumpc(), 'x');
    EXPECT_EQ(buf.sbumpc(), 'y');
}

TEST(FileBuf, ShowManyCountsTheRestOfTheFile) {
    TempDir dir;
    dir.write("s", "0123456789");
    FileBuf buf(dir.path("s").c_str(), om::input | om::binary);
    // Before any read, in_avail counts all 10 bytes left in the file.
    EXPECT_EQ(buf.in_avail(), 10);
    FileBuf none;
    // A buffer with no file open reports -1.
    EXPECT_EQ(none.in_avail(), -1);
}

TEST(FileBuf, CloseAndReuse) {
    TempDir dir;
    FileBuf buf;
    EXPECT_FALSE(buf.is_open());
    // Closing a buffer that was never opened fails with nullptr, and its file name is empty.
    EXPECT_EQ(buf.close(), nullptr);
    EXPECT_STREQ(buf.file_name(), "");
    ASSERT_NE(buf.open(dir.path("one").c_str(), om::output | om::truncate), nullptr);
    EXPECT_STREQ(buf.file_name(), dir.path("one").c_str());
    buf.sputn("first", 5);
    // A successful close returns the buffer itself and has flushed the five characters.
    EXPECT_EQ(buf.close(), &buf);
    EXPECT_EQ(dir.read("one"), "first");
    // The same object opens a second file after close and writes it independently.
    ASSERT_NE(buf.open(dir.path("two").c_str(), om::output | om::truncate), nullptr);
    buf.sputn("second", 6);
    EXPECT_EQ(buf.close(), &buf);
    EXPECT_EQ(dir.read("two"), "second");
}

TEST(FileBuf, FailedOpenKeepsTheSystemError) {
    TempDir dir;
    FileBuf buf(dir.path("missing").c_str(), om::input);
    EXPECT_FALSE(buf.is_open());
    // A failed open keeps a non-null error record, read here as a SystemErrorInfo carrying the
    // system's code, and later reads give end of file.
    ASSERT_NE(buf.last_error(), nullptr);
    EXPECT_EQ(static_cast<const tovre::SystemErrorInfo*>(buf.last_error())->code(), 2u);
    std::istream in(&buf);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
    // A BasicFileBuf made without a file has no error recorded.
    BasicFileBuf bare;
    EXPECT_EQ(bare.last_error(), nullptr);
}

TEST(FileBuf, UnbufferedWritesEachCharacter) {
    TempDir dir;
    FileBuf buf;
    // pubsetbuf(nullptr, 0) before open makes the buffer unbuffered, so each sputc reaches the
    // file at once and buffer_size reports a single character.
    buf.pubsetbuf(nullptr, 0);
    ASSERT_NE(buf.open(dir.path("u").c_str(), om::output | om::truncate), nullptr);
    buf.sputc('a');
    buf.sputc('b');
    EXPECT_EQ(dir.read("u"), "ab");  // already in the file
    EXPECT_EQ(buf.buffer_size(), 1u);
}

TEST(FileBuf, BasicFileBufOverAnotherFile) {
    TempDir dir;
    tovre::File file;
    ASSERT_TRUE(file.open_and_keep_mode(dir.path("x").c_str(), om::output | om::truncate));
    {
        // BasicFileBuf writes through a File opened elsewhere and does not close it when
        // destroyed.
        BasicFileBuf buf(&file, "x");
        std::ostream out(&buf);
        out << "through " << 42;
    }  // pending output written, file left open
    EXPECT_TRUE(file.is_open());
    file.close_if_open();
    EXPECT_EQ(dir.read("x"), "through 42");
}

// ---------------------------------------------------------------- MemBuf

TEST(MemBuf, GrowsByDoublingAndReadsBack) {
    // Capacity starts at 0, becomes 4096 on the first 4096-byte write and doubles to 8192 once
    // 5000 bytes no longer fit.
    MemBuf buf;
    EXPECT_EQ(buf.capacity(), 0u);
    std::string data;
    // i * 7 converted to char gives a byte pattern, zero bytes included, that only a byte-exact
    // buffer returns unchanged.
    for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 7);
    std::ostream out(&buf);
    out.write(data.data(), 4096);
    EXPECT_EQ(buf.capacity(), 4096u);
    out.write(data.data() + 4096, 5000 - 4096);
    EXPECT_EQ(buf.capacity(), 8192u);
    EXPECT_EQ(buf.size(), 5000u);

    // Reading keeps its own position, moved back to 0 here before the stream reads all 5000 bytes.
    EXPECT_EQ(buf.pubseekpos(0, std::ios_base::in), std::streampos(0));
    std::istream in(&buf);
    std::string back(5000, '\0');
    in.read(back.data(), 5000);
    EXPECT_EQ(back, data);
    EXPECT_EQ(in.get(), std::char_traits<char>::eof());
}

TEST(MemBuf, ReadingStopsWhereWritingHasReached) {
    MemBuf buf;
    std::iostream io(&buf);
    io << "abc";
    // The readable data ends where writing has reached, so after abc the read takes a, and the
    // later de extends what remains to bcde.
    EXPECT_EQ(io.get(), 'a');
    io << "de";
    std::string rest;
    io >> rest;
    EXPECT_EQ(rest, "bcde");
    // Read positions must lie within the 5 bytes written; -1 and 6 both fail and return -1.
    EXPECT_EQ(buf.pubseekpos(-1, std::ios_base::in), std::streampos(-1));
    EXPECT_EQ(buf.pubseekpos(6, std::ios_base::in), std::streampos(-1));  // past the data
    // The write position moves independently; writing Z at 1 overwrites b and leaves the write
    // position at 2.
    EXPECT_EQ(buf.pubseekoff(1, std::ios_base::beg, std::ios_base::out), std::streampos(1));
    buf.sputc('Z');
    EXPECT_EQ(std::string(buf.data(), buf.size()), "aZcde");
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::out), std::streampos(2));
    // Seeking from the end on the output side is measured from the 4096-byte capacity, not from
    // the 5 bytes of data.
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::end, std::ios_base::out), std::streampos(4096));
}

TEST(MemBuf, SeeksWhileReading) {
    MemBuf buf;
    const std::string s = "0123456789abcdefghij";
    buf.sputn(s.data(), 20);
    char t[8] = {};
    // sputn leaves the read position at 0; reads and seeks then move it from 0 to 4, to 10 and to
    // 18.
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(0));
    ASSERT_EQ(buf.sgetn(t, 4), 4);
    EXPECT_EQ(std::string(t, 4), "0123");
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(4));
    EXPECT_EQ(buf.pubseekpos(10, std::ios_base::in), std::streampos(10));
    EXPECT_EQ(buf.sgetc(), 'a');
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(10));
    ASSERT_EQ(buf.sgetn(t, 8), 8);
    EXPECT_EQ(std::string(t, 8), "abcdefgh");
    EXPECT_EQ(buf.pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(18));
    // From 18, back 15 lands on 3.
    EXPECT_EQ(buf.pubseekoff(-15, std::ios_base::cur, std::ios_base::in), std::streampos(3));
    EXPECT_EQ(buf.sbumpc(), '3');
    // Seeking to 20, the end of the data, is allowed and reads end of file until more is written
    // there.
    EXPECT_EQ(buf.pubseekpos(20, std::ios_base::in), std::streampos(20));
    EXPECT_EQ(buf.sgetc(), std::char_traits<char>::eof());
    // Writing goes on where it stopped; reading sees it.
    buf.sputc('k');
    EXPECT_EQ(buf.sgetc(), 'k');
}

// ---------------------------------------------------------------- atomic saves

TEST(AtomicSave, WritesAndReplaces) {
    TempDir dir;
    // The first save writes saves/stats.dat with exactly the given bytes.
    ASSERT_TRUE(tovre::save_file_atomically(dir.path("saves/stats.dat"), std::string_view("first")));
    EXPECT_EQ(dir.read("saves/stats.dat"), "first");
    // Backslashes and a different letter case still name the existing file, which is replaced
    // under its stored spelling.
    ASSERT_TRUE(tovre::save_file_atomically(dir.path("SAVES\\Stats.dat"), std::string_view("second")));
    EXPECT_EQ(dir.read("saves/stats.dat"), "second");  // the existing file, not a new spelling
    EXPECT_FALSE(dir.exists("saves/Stats.dat"));
    std::vector<tovre::DirectoryEntry> left;
    tovre::DirectoryListing listing(dir.path("saves/*.*"));
    for (const auto& e : listing) left.push_back(e);
    ASSERT_EQ(left.size(), 1u);  // no temporary file left behind
}

TEST(AtomicSave, AFailedRenameKeepsTheOldTarget) {
    TempDir dir;
    // The target name is taken by a folder holding a file, so replacing it with a file cannot
    // succeed.
    dir.write("saves/profiles.dat/old_entry", "keep me");  // cannot be replaced by a file
    EXPECT_FALSE(tovre::save_file_atomically(dir.path("saves/profiles.dat"), std::string_view("new")));
    EXPECT_EQ(dir.read("saves/profiles.dat/old_entry"), "keep me");
    // The save returns false and the folder is the only entry, so no temporary copy remains beside
    // it.
    int entries = 0;
    tovre::DirectoryListing listing(dir.path("saves/*.*"));
    for (const auto& e : listing) {
        EXPECT_EQ(e.name, "profiles.dat");
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(AtomicSave, AnUnusableFolderFails) {
    TempDir dir;
    dir.write("file", "x");
    // A parent path that runs through an existing file cannot be used; the save fails and that
    // file is untouched.
    EXPECT_FALSE(tovre::save_file_atomically(dir.path("file/sub/a.dat"), std::string_view("new")));
    EXPECT_EQ(dir.read("file"), "x");
}

TEST(AtomicSave, StreamingNeedsCommit) {
    TempDir dir;
    dir.write("profiles.dat", "old");
    {
        tovre::AtomicSaveFile file;
        // AtomicSaveFile is handed to BasicFileBuf as its File; writes stay out of the target
        // until commit, so even a flushed write leaves the old contents visible.
        ASSERT_TRUE(file.open(dir.path("profiles.dat").c_str(), om::output | om::binary));
        BasicFileBuf buf(&file, "profiles.dat");
        std::ostream out(&buf);
        out << "half";
        out.flush();
        EXPECT_EQ(dir.read("profiles.dat"), "old");
        // Destroyed without commit, as when a save throws half way.
    }
    EXPECT_EQ(dir.read("profiles.dat"), "old");
    {
        tovre::AtomicSaveFile file;
        ASSERT_TRUE(file.open(dir.path("profiles.dat").c_str(), om::output | om::binary));
        BasicFileBuf buf(&file, "profiles.dat");
        std::ostream out(&buf);
        out << std::string(10000, 'n');
        // pubsync must push all 10000 characters before commit, which then replaces the target and
        // makes committed() report true.
        EXPECT_EQ(buf.pubsync(), 0);
        EXPECT_TRUE(file.commit());
        EXPECT_TRUE(file.committed());
    }
    EXPECT_EQ(dir.read("profiles.dat"), std::string(10000, 'n'));
    // Only profiles.dat remains in the folder after both rounds.
    int entries = 0;
    tovre::DirectoryListing listing(dir.path("*.*"));
    for (const auto& e : listing) {
        (void)e;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST(AtomicSave, ClosingWithoutCommitDiscards) {
    TempDir dir;
    dir.write("c.xml", "old");
    tovre::AtomicSaveFile file;
    // Closing before commit throws away the new bytes, and a later commit returns false.
    ASSERT_TRUE(file.open_and_keep_mode(dir.path("c.xml").c_str(), om::output | om::truncate));
    file.write("new", 3);
    EXPECT_TRUE(file.close_if_open());
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(dir.read("c.xml"), "old");
    tovre::AtomicSaveFile reading;
    // AtomicSaveFile refuses input mode.
    EXPECT_FALSE(reading.open(dir.path("c.xml").c_str(), om::input));
}

}  // namespace
