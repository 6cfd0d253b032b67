// Object streams: primitive values, strings, containers, records, file
// streams, saves, and failed writes.
#include "tovre/io/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/log_capture.h"
#include "tests/common/stream_test_support.h"
#include "tests/common/temp_dir.h"
#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream_file.h"
#include "tovre/shared_ref.h"

namespace {

namespace io = tovre::io;
using io::IStream;
using io::MemBuf;
using io::OStream;
using io::Stream;
using varnok_test::TempDir;
using varnok_test::le32;
using varnok_test::contents;
using varnok_test::fill;

// A registered object whose body is a version byte, then n, then text; read takes the three back
// in the same order, so any change to one side must be made to the other or every later field is
// read shifted.
struct Counter : io::Object {
    std::int32_t n = 0;
    std::string text;
    void write(OStream& out) const override {
        io::write_byte(out, 1);
        io::write(out, n);
        io::write(out, text);
    }
    void read(IStream& in) override {
        // The version byte is consumed only to keep n and text in step with what write put out;
        // its value is not checked.
        std::uint8_t version;
        io::read(in, version);
        io::read(in, n);
        io::read(in, text);
    }
};
// Registers Counter under this name so read_object can build one from a stream; the name is 34
// characters, which is the 34 counted in the buffer room of FailedFactoryRecordsAreLogged.
TOVRE_REGISTER_FACTORY(Counter, "class tovre::test::stream::Counter");

// Each value's bytes are checked exactly: bools take one byte each, int32 -2 becomes FE FF FF FF,
// uint32 0x01020304 becomes 04 03 02 01, and 1.5f becomes 00 00 C0 3F. A string is a four-byte
// length and then its bytes, and raw8/raw12 are copied unchanged.
TEST(Stream, PrimitiveValuesAreLittleEndian) {
    MemBuf buf;
    OStream out(&buf);
    const char point[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const char level[12] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2};
    ASSERT_TRUE(io::write(out, true));
    ASSERT_TRUE(io::write(out, false));
    ASSERT_TRUE(io::write_byte(out, 0xAB));
    ASSERT_TRUE(io::write(out, std::int32_t{-2}));
    ASSERT_TRUE(io::write(out, std::uint32_t{0x01020304}));
    ASSERT_TRUE(io::write(out, 1.5f));
    ASSERT_TRUE(io::write(out, std::string()));
    ASSERT_TRUE(io::write(out, "abc"));
    ASSERT_TRUE(io::write_raw8(out, point));
    ASSERT_TRUE(io::write_raw12(out, level));
    // Worked layout: 3 bytes of bool/bool/byte, 4 + 4 + 4 for the two integers and the float, 4
    // for the empty string, 4 + 3 for "abc", then 8 and 12 raw bytes, 46 bytes in all.
    const std::string expected = std::string("\x01\x00\xAB", 3) + "\xFE\xFF\xFF\xFF" + "\x04\x03\x02\x01" +
                                 std::string("\x00\x00\xC0\x3F", 4) + le32(0) + le32(3) + "abc" +
                                 std::string(point, 8) + std::string(level, 12);
    EXPECT_EQ(contents(buf), expected);

    IStream in(&buf);
    bool t = false, f = true;
    std::uint8_t b = 0;
    std::int32_t i = 0;
    std::uint32_t u = 0;
    float x = 0;
    std::string empty = "x", abc;
    char p[8], l[12];
    ASSERT_TRUE(io::read(in, t) && io::read(in, f) && io::read(in, b) && io::read(in, i) && io::read(in, u) &&
                io::read(in, x) && io::read(in, empty) && io::read(in, abc) && io::read_raw8(in, p) &&
                io::read_raw12(in, l));
    EXPECT_TRUE(t);
    EXPECT_FALSE(f);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(i, -2);
    EXPECT_EQ(u, 0x01020304u);
    EXPECT_EQ(x, 1.5f);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(abc, "abc");
    EXPECT_EQ(std::memcmp(p, point, 8), 0);
    EXPECT_EQ(std::memcmp(l, level, 12), 0);
    // With the default mask, reading past the end raises Failure and sets eof as well as failing.
    EXPECT_THROW(io::read(in, i), tovre::io::Failure);  // nothing more: end of file
    EXPECT_TRUE(in.eof());
}

// A length of -1 is accepted as an empty string, but any other negative length, a length past the
// remaining bytes, or a length prefix cut short all fail. set_mask(0) turns the failure into a
// false return and the fail state instead of an exception.
TEST(Stream, StringLengths) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::string value;
    } cases[] = {
        {"empty", le32(0) + "zz", true, ""},
        {"length -1 reads as empty", le32(-1) + "zz", true, ""},
        {"three bytes", le32(3) + "abcz", true, "abc"},
        {"length -2", le32(-2) + "zz", false, ""},
        {"longer than the stream", le32(1000) + "abc", false, ""},
        {"huge", le32(0x7FFFFFFF) + "abc", false, ""},
        {"short length", "\x01\x00", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.set_mask(0);
        // s starts as "old" so the check shows that a failed read leaves it empty, not untouched,
        // since every failing case expects "".
        std::string s = "old";
        EXPECT_EQ(io::read(in, s), c.ok);
        EXPECT_EQ(s, c.value);
        if (c.ok) {
            // For "abc" the position is 4 + 3 = 7, so the trailing "z" is left unread.
            EXPECT_EQ(in.tell(), static_cast<std::int64_t>(4 + c.value.size()));  // only the string consumed
        } else {
            EXPECT_TRUE(in.fail());
        }
    }
}

// A count of -2 is a marker followed by the real count. -1, -3, a marker followed by a negative
// count, and counts larger than the bytes that follow all fail.
TEST(Stream, ContainerCounts) {
    struct Case {
        const char* what;
        std::string bytes;
        bool ok;
        std::vector<std::int32_t> value;
    } cases[] = {
        {"plain count", le32(2) + le32(5) + le32(6), true, {5, 6}},
        {"marker -2 then the count", le32(-2) + le32(3) + le32(1) + le32(2) + le32(3), true, {1, 2, 3}},
        {"empty", le32(0), true, {}},
        {"count -1", le32(-1), false, {}},
        {"count -3", le32(-3) + le32(1), false, {}},
        {"marker then negative", le32(-2) + le32(-2), false, {}},
        {"more items than bytes", le32(3) + le32(1) + le32(2), false, {}},
        {"huge count", le32(0x7FFFFFFF) + le32(1), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.set_mask(0);
        std::vector<std::int32_t> v;
        EXPECT_EQ(io::read(in, v), c.ok);
        if (c.ok) EXPECT_EQ(v, c.value);
        else EXPECT_TRUE(in.fail());
    }
}

// Input whose end cannot be found (a pipe): a false count fails at the real
// end instead of reserving room for it up front.
struct UnseekableInput : std::streambuf {
    std::string bytes;
    // Only the get area is set and seekoff is not overridden, so the default streambuf seek
    // returns -1 and the stream cannot learn how many bytes remain; the test asserts that
    // bytes_left is negative.
    explicit UnseekableInput(std::string b) : bytes(std::move(b)) { setg(bytes.data(), bytes.data(), bytes.data() + bytes.size()); }
};

// 0x7FFFFFFF strings are announced but only one short item follows, so the read must fail once the
// data runs out. A capacity of at most 1024 shows the vector was not sized from the count up
// front.
TEST(Stream, HugeCountWithUnknownEndFailsWithoutReserving) {
    UnseekableInput buf(le32(0x7FFFFFFF) + le32(1) + "x");
    IStream in(&buf);
    in.set_mask(0);
    ASSERT_LT(in.bytes_left(), 0);
    std::vector<std::string> v;
    EXPECT_FALSE(io::read(in, v));
    EXPECT_TRUE(in.fail());
    EXPECT_LE(v.capacity(), 1024u);
}

// The empty string and the empty inner vector check that zero counts and zero lengths nest
// correctly.
TEST(Stream, NestedContainersRoundTrip) {
    MemBuf buf;
    OStream out(&buf);
    const std::vector<std::string> names = {"a", "", "ccc"};
    const std::vector<std::vector<float>> grid = {{1.f, 2.f}, {}, {3.f}};
    ASSERT_TRUE(io::write(out, names));
    ASSERT_TRUE(io::write(out, grid));
    IStream in(&buf);
    std::vector<std::string> names_back;
    std::vector<std::vector<float>> grid_back;
    ASSERT_TRUE(io::read(in, names_back));
    ASSERT_TRUE(io::read(in, grid_back));
    EXPECT_EQ(names_back, names);
    EXPECT_EQ(grid_back, grid);
}

// The size check shows an ElementRecord takes 28 bytes on the wire: 4 + 2·28 + (2 + 12 + 4 + 5) +
// (2 + 4 + 4) = 93. The first two bytes of the present record, at offset 60, are 00 01, while the
// absent record skips the 12 level bytes.
TEST(Stream, ElementVectorAndOptionalLevelRecord) {
    MemBuf buf;
    OStream out(&buf);
    io::ElementRecord e;
    e.first = {1, 2, 3, 4, 5, 6, 7, 8};
    e.value = 9;
    e.third[7] = 0x55;
    std::vector<io::ElementRecord> elements(2, e);
    ASSERT_TRUE(io::write_vector(out, elements.data(), elements.data() + elements.size(), 2));
    io::OptionalLevelRecord with, without;
    with.present = true;
    with.level = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};
    with.text = "level";
    without.text = "none";
    ASSERT_TRUE(io::write_optional_record(out, with));
    ASSERT_TRUE(io::write_optional_record(out, without));
    const std::string bytes = contents(buf);
    ASSERT_EQ(bytes.size(), 4u + 2 * 28 + (2 + 12 + 4 + 5) + (2 + 4 + 4));
    // The second element starts at 4 + 28, and its value field sits 8 bytes in, after the 8 bytes
    // of first.
    EXPECT_EQ(bytes.substr(4 + 28 + 8, 4), le32(9));
    EXPECT_EQ(bytes.substr(4 + 56, 2), std::string("\x00\x01", 2));

    IStream in(&buf);
    std::vector<io::ElementRecord> back;
    io::OptionalLevelRecord r1, r2;
    ASSERT_TRUE(io::read_vector(in, back));
    ASSERT_TRUE(io::read_optional_record(in, r1));
    ASSERT_TRUE(io::read_optional_record(in, r2));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].value, 9);
    EXPECT_EQ(back[1].third[7], 0x55);
    EXPECT_TRUE(r1.present);
    EXPECT_EQ(r1.level, with.level);
    EXPECT_EQ(r1.text, "level");
    EXPECT_FALSE(r2.present);
    EXPECT_EQ(r2.text, "none");
}

// A stream on a MemBuf writes no header, so its first four bytes are already the object's first
// value, and its options are exactly body_lengths.
TEST(Stream, InMemoryStreamsHaveNoHeader) {
    MemBuf buf;
    OStream out(&buf);
    Counter c;
    c.n = 4;
    c.text = "undo";
    ASSERT_TRUE(io::write_object(out, &c));
    EXPECT_EQ(contents(buf).substr(0, 4), le32(2));  // the first value at once
    IStream in(&buf);
    EXPECT_EQ(in.options(), Stream::body_lengths);
    std::unique_ptr<Counter> back;
    ASSERT_TRUE(io::read_object(in, back));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text, "undo");
}

TEST(Stream, FileStreamsRoundTrip) {
    TempDir dir;
    const std::string path = dir.path("saves/deep/profiles.dat");
    Counter a, b;
    a.n = 1;
    b.n = 2;
    b.text = std::string(10000, 'q');  // larger than one file buffer
    {
        io::OFStream out;
        ASSERT_TRUE(io::open_for_writing(out, path, 48, 13));
        io::write_byte(out, 0);
        io::write_object(out, &a);
        io::write_object(out, &b);
        io::write_object(out, &a);
        EXPECT_TRUE(out.close());
    }
    const std::string bytes = dir.read("saves/deep/profiles.dat");
    // A file stream opens with a 21-byte header: the 17 characters "tovre::io::Stream" and then
    // le32(2). The same 21 appears in the buffer rooms of the failed-write tests.
    EXPECT_EQ(bytes.substr(0, 21), std::string("tovre::io::Stream", 17) + le32(2));
    io::IFStream in(path, 8, 13);
    std::uint8_t zero = 9;
    io::read(in, zero);
    EXPECT_EQ(zero, 0);
    // a is written twice, so the third read returns the same pointer as the first instead of a new
    // object.
    io::Object* x = in.read_object();
    io::Object* y = in.read_object();
    io::Object* z = in.read_object();
    // z is left unowned because it is x; wrapping it as well would delete the object twice.
    std::unique_ptr<io::Object> own_x(x), own_y(y);
    EXPECT_EQ(z, x);
    ASSERT_NE(dynamic_cast<Counter*>(y), nullptr);
    EXPECT_EQ(static_cast<Counter*>(y)->text.size(), 10000u);
    EXPECT_TRUE(in.good());
}

// An object holding text and, when asked, a child in its body.
struct Nest : io::Object {
    // Both methods handle text and child in the same order. The child's own child is null, so each
    // write also goes through write_object with an empty pointer.
    std::string text;
    std::unique_ptr<Nest> child;
    void write(OStream& out) const override {
        io::write(out, text);
        io::write_object(out, child);
    }
    void read(IStream& in) override {
        io::read(in, text);
        io::read_object(in, child);
    }
};
TOVRE_REGISTER_FACTORY(Nest, "class tovre::test::stream::Nest");

// Body lengths are patched where the body is still in the buffer and by
// seeking where the buffer has moved on: a file and memory get the same
// bytes, and the lengths read back, whatever the sizes of nested bodies.
TEST(Stream, NestedBodyLengthsAreTheSameInFilesAndMemory) {
    // Each case sets the outer text length, the inner text length and how many loose bytes come
    // before the object, so the length fields of the outer and inner bodies fall at varied
    // offsets. 70000 gives both bodies more than 65535 bytes.
    struct Case {
        std::size_t outer, inner, prefix;
    } cases[] = {{0, 0, 0}, {10, 5000, 0}, {5000, 10, 0}, {4040, 30, 7}, {30, 4040, 3}, {70000, 70000, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outer) + "/" + std::to_string(c.inner) + "/" + std::to_string(c.prefix));
        Nest top;
        top.text.assign(c.outer, 'o');
        top.child = std::make_unique<Nest>();
        top.child->text.assign(c.inner, 'i');
        auto write_all = [&](OStream& out) {
            for (std::size_t i = 0; i < c.prefix; ++i) io::write_byte(out, static_cast<std::uint8_t>(i));
            io::write_object(out, &top);
            io::write(out, "end");
        };
        TempDir dir;
        const std::string path = dir.path("nest.dat");
        {
            io::OFStream out;
            ASSERT_TRUE(io::open_for_writing(out, path, 48, 13));
            write_all(out);
            ASSERT_TRUE(out.close());
        }
        MemBuf buf;
        {
            OStream out(&buf);
            // The memory stream is given the same header that open_for_writing writes to the file.
            // Without it the two byte strings would differ by those 21 bytes and the comparison
            // would fail.
            out.write_header();
            write_all(out);
            ASSERT_TRUE(out.good());
        }
        // Equal bytes show that lengths patched by seeking in the file match the ones patched in
        // memory.
        ASSERT_EQ(dir.read("nest.dat"), contents(buf));
        io::IFStream in(path, 8, 13);
        for (std::size_t i = 0; i < c.prefix; ++i) {
            std::uint8_t b = 0;
            io::read(in, b);
            EXPECT_EQ(b, i);
        }
        std::unique_ptr<Nest> back;
        io::read_object(in, back);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->text, top.text);
        ASSERT_NE(back->child, nullptr);
        EXPECT_EQ(back->child->text, top.child->text);
        std::string end;
        io::read(in, end);
        EXPECT_EQ(end, "end");
        EXPECT_TRUE(in.good());
    }
}

TEST(Stream, MissingFileFailsNamingTheFile) {
    TempDir dir;
    const std::string path = dir.path("nothing.dat");
    try {
        // With 13 as the last argument a missing file raises Failure, and its message contains the
        // file name.
        io::IFStream in(path, 8, 13);
        FAIL();
    } catch (const tovre::io::Failure& e) {
        EXPECT_NE(std::string(e.what()).find("nothing.dat"), std::string::npos) << e.what();
    }
    // With 0 as the last argument nothing is raised; the stream is only failed, and reads return
    // false and leave v at 7.
    io::IFStream in(path, 8, 0);
    EXPECT_TRUE(in.fail());
    std::int32_t v = 7;
    EXPECT_FALSE(io::read(in, v));
    EXPECT_EQ(v, 7);

    io::IArcStream arc;
    EXPECT_THROW(arc.open(path, 0, 13), tovre::io::Failure);
}

// A file written by OFStream without an archive is still opened and read by IArcStream.
TEST(Stream, ArchiveStreamReadsAPlainFile) {
    TempDir dir;
    {
        io::OFStream out(dir.path("a.dat"));
        io::write(out, std::int32_t{77});
        ASSERT_TRUE(out.close());
    }
    io::IArcStream in;
    ASSERT_TRUE(in.open(dir.path("a.dat")));
    std::int32_t v = 0;
    ASSERT_TRUE(io::read(in, v));
    EXPECT_EQ(v, 77);
}

// A buffer that takes at most `room` bytes.
struct LimitedBuf : std::streambuf {
    std::string data;
    // Most bytes the buffer accepts; any write beyond this is cut short.
    std::size_t room;
    bool can_seek;
    // Next write position. seekpos can move it back, and later writes then overwrite earlier data.
    std::size_t put = 0;
    explicit LimitedBuf(std::size_t room, bool can_seek = true) : room(room), can_seek(can_seek) {}
    // Copies bytes until put reaches room, overwriting inside data and appending past its end. It
    // returns the count taken, so a short count tells the stream the write failed.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize k = 0;
        for (; k < n && put < room; ++k, ++put) {
            if (put < data.size()) data[put] = s[k];
            else data += s[k];
        }
        return k;
    }
    // A single character goes through xsputn, so it hits the same room limit and returns eof when
    // the buffer is full.
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return c;
        char ch = static_cast<char>(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    // Only the current position (tell) is answered; every other relative seek fails.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
        if (dir == std::ios_base::cur && off == 0) return pos_type(off_type(put));
        return pos_type(off_type(-1));
    }
    // Refuses when seeking is turned off or the target is past the written data. Otherwise it
    // moves put so that a later write patches bytes in place.
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
        if (!can_seek || off_type(pos) > off_type(data.size())) return pos_type(off_type(-1));
        put = static_cast<std::size_t>(off_type(pos));
        return pos;
    }
};

// 60 bytes hold the 21-byte header but not a body with 100 characters of text. With the default
// mask the write raises and leaves fail and eof set.
TEST(Stream, FailedWritesAreReported) {
    Counter c;
    c.text = std::string(100, 'x');
    {
        LimitedBuf buf(60);
        OStream out(&buf);
        out.write_header();
        EXPECT_THROW(io::write_object(out, &c), tovre::io::Failure);
        EXPECT_TRUE(out.fail());
        EXPECT_TRUE(out.eof());
    }
    {
        LimitedBuf buf(60);
        OStream out(&buf);
        out.set_mask(0);
        out.write_header();
        // With mask 0 the same overflow only returns false, and the stream then refuses further
        // writes without touching the buffer.
        EXPECT_FALSE(io::write_object(out, &c));
        EXPECT_TRUE(out.fail());
        // Nothing more is written, and nothing raises.
        const std::size_t size = buf.data.size();
        EXPECT_FALSE(io::write(out, std::int32_t{1}));
        EXPECT_EQ(buf.data.size(), size);
    }
}

TEST(Stream, FailedFactoryRecordsAreLogged) {
    // Room for the identity only, then for the identity and the name.
    for (auto [room, text] : {std::pair<std::size_t, const char*>{21 + 4, "Failed to write factory name."},
                              std::pair<std::size_t, const char*>{21 + 4 + 4 + 4 + 34 + 4 + 1 + 4 + 4 + 4,
                                                                  "Failed to write factory id."}}) {
        varnok_test::LogCapture log;
        LimitedBuf buf(room);
        OStream out(&buf);
        out.set_mask(0);
        out.write_header();
        Counter a, b;
        io::write_object(out, &a);
        io::write_object(out, &b);
        EXPECT_TRUE(out.fail());
        // Mask 0 stops the exception but not the log: the error text must appear after the
        // "[tovre.io] error: " prefix.
        EXPECT_NE(log.text().find(std::string("[tovre.io] error: ") + text), std::string::npos) << log.text();
    }
}

TEST(Stream, UnpatchableLengthMarksTheStreamIncomplete) {
    Counter c;
    // The buffer has room enough, but seeking is turned off, so the body length written as -1
    // cannot be patched.
    LimitedBuf buf(1000, false);
    OStream out(&buf);
    out.write_header();
    EXPECT_THROW(io::write_object(out, &c), tovre::io::Failure);
    // The state is exactly incompletebit, not failbit, even though the write still raises.
    EXPECT_EQ(out.state(), Stream::incompletebit);
    EXPECT_NE(buf.data.find(le32(-1)), std::string::npos);  // the placeholder stays
}

// The target is replaced only by a successful commit; a commit after a failure, or no commit at
// all, leaves the earlier contents.
TEST(Stream, SaveStreamReplacesTheTargetOnlyWhenComplete) {
    TempDir dir;
    dir.write("saves/stats.dat", "previous");
    const std::string path = dir.path("saves/stats.dat");
    Counter c;
    c.n = 3;
    {
        io::SaveStream out;
        ASSERT_TRUE(out.open(path, 0));
        io::write_object(out, &c);
        out.set_state(Stream::failbit);  // a write failed somewhere
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(dir.read("saves/stats.dat"), "previous");
    {
        io::SaveStream out;
        ASSERT_TRUE(out.open(path));
        io::write_object(out, &c);
    }  // destroyed without commit
    EXPECT_EQ(dir.read("saves/stats.dat"), "previous");
    {
        io::SaveStream out;
        ASSERT_TRUE(out.open(path));
        io::write_object(out, &c);
        EXPECT_TRUE(out.commit());
    }
    io::IFStream in(path);
    std::unique_ptr<Counter> back;
    ASSERT_TRUE(io::read_object(in, back));
    EXPECT_EQ(back->n, 3);
}

}  // namespace
