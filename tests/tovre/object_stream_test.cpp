// Object records: the byte layout, identities, body lengths, skipping of
// unknown classes, failure texts, type checks and damaged input.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/log_capture.h"
#include "tests/common/stream_test_support.h"
#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/registry.h"
#include "tovre/shared_ref.h"

namespace {

namespace io = tovre::io;
using io::IStream;
using io::MemBuf;
using io::OStream;
using io::Stream;
using varnok_test::le32;
using varnok_test::contents;
using varnok_test::rewind;
using varnok_test::fill;

const std::string header = std::string("tovre::io::Stream", 17) + le32(2);
const std::string mission_name = "class tovre::varnok::logic::Mission";

// An object with a fixed 5-byte body.
struct Five : io::Object {
    // Five is not registered with a factory, so tests that read it back pass a Factory<Five>
    // explicitly; its body is always exactly 5 bytes.
    char body[5] = {'a', 'b', 'c', 'd', 'e'};
    void write(OStream& out) const override { out.write_bytes(body, 5); }
    void read(IStream& in) override { in.read_bytes(body, 5); }
};

// Point's body is two little-endian int32 values, 8 bytes in all, which is the body length seen in
// every Point record below.
struct Point : io::Object {
    std::int32_t x = 0, y = 0;
    Point() = default;
    Point(std::int32_t x, std::int32_t y) : x(x), y(y) {}
    void write(OStream& out) const override {
        io::write(out, x);
        io::write(out, y);
    }
    void read(IStream& in) override {
        io::read(in, x);
        io::read(in, y);
    }
};
// write_object stores this registered name with each record, and read_object looks it up to find
// the factory.
TOVRE_REGISTER_FACTORY(Point, "class tovre::test::objstream::Point");

struct Other : io::Object {
    void write(OStream& out) const override { io::write_byte(out, 7); }
    void read(IStream& in) override {
        std::uint8_t b;
        io::read(in, b);
    }
};
TOVRE_REGISTER_FACTORY(Other, "class tovre::test::objstream::Other");

// Writes 6 bytes, reads back 4 of them.
struct ReadsLess : io::Object {
    // The record's body length is 6, but read consumes only 4, so 2 bytes of the body are left
    // unread.
    void write(OStream& out) const override { out.write_bytes("123456", 6); }
    void read(IStream& in) override {
        char b[4];
        in.read_bytes(b, 4);
    }
};
TOVRE_REGISTER_FACTORY(ReadsLess, "class tovre::test::objstream::ReadsLess");

// Writes 4 bytes, reads 6.
struct ReadsMore : io::Object {
    // Reading 6 bytes from a 4-byte body runs 2 bytes into whatever follows the record.
    void write(OStream& out) const override { out.write_bytes("1234", 4); }
    void read(IStream& in) override {
        char b[6];
        in.read_bytes(b, 6);
    }
};
TOVRE_REGISTER_FACTORY(ReadsMore, "class tovre::test::objstream::ReadsMore");

// A node owning one child and sharing another; counts its live instances.
struct Node : io::Object {
    // It goes up on each construction and down on each destruction, so a test can assert 0 to show
    // that every Node built while reading was freed, including partial ones left after a failure.
    static inline int alive = 0;
    std::string name;
    std::vector<std::int32_t> values;
    std::unique_ptr<Point> owned;
    tovre::SharedRef<Point> shared;
    std::unique_ptr<Node> next;
    Node() { ++alive; }
    ~Node() override { --alive; }
    void write(OStream& out) const override {
        // Each field is its own value or nested record, so a Node body holds the records of its
        // owned Point, its shared Point and its next Node; a chain of Nodes therefore nests one
        // body inside another.
        io::write_byte(out, 1);
        io::write(out, name);
        io::write(out, values);
        io::write_object(out, owned);
        io::write_shared_ref(out, shared);
        io::write_object(out, next);
    }
    void read(IStream& in) override {
        std::uint8_t version = 0;
        io::read(in, version);
        io::read(in, name);
        io::read(in, values);
        io::read_object(in, owned);
        io::read_shared_ref(in, shared);
        io::read_object(in, next);
    }
};
TOVRE_REGISTER_FACTORY(Node, "class tovre::test::objstream::Node");

TEST(ObjectStream, WorkedExampleByteForByte) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    Five mission;
    ASSERT_TRUE(out.write_object(&mission, mission_name));
    ASSERT_TRUE(out.write_object(&mission, mission_name));
    Five second;
    ASSERT_TRUE(out.write_object(&second, mission_name));

    // Identities are a per-stream counter: 2 for the first object, 3 next.
    const std::string expected = header + le32(2) + le32(0) + le32(35) + mission_name + le32(5) + "abcde" +
                                 le32(2) + le32(3) + le32(1) + le32(5) + "abcde";
    ASSERT_EQ(mission_name.size(), 35u);
    // Tracing expected: the first record is identity 2, then factory id 0 meaning a name follows,
    // name length 35, the name, body length 5, and the body. The repeated write is only its
    // identity 2. The new object is identity 3, factory id 1 for the first stored name, length 5,
    // and the body.
    EXPECT_EQ(contents(buf), expected);
    EXPECT_EQ(out.state(), Stream::goodbit);

    // Read back: the second occurrence is the first object again.
    tovre::Factory<Five> factory{""};
    IStream in(&buf);
    in.read_header();
    // All three reads use the given factory. The second returns the object already built for
    // identity 2, so only a and c are deleted.
    io::Object* a = in.read_object(&factory);
    io::Object* b = in.read_object(&factory);
    io::Object* c = in.read_object(&factory);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(c, a);
    EXPECT_EQ(std::string(static_cast<Five*>(a)->body, 5), "abcde");
    EXPECT_TRUE(in.good());
    delete a;
    delete c;
}

TEST(ObjectStream, WorkedExampleThroughASharedReference) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    tovre::SharedRef<Point> p(new Point(5, 6));
    tovre::SharedRef<Point> q = p;
    ASSERT_TRUE(io::write_shared_ref(out, p));
    ASSERT_TRUE(io::write_shared_ref(out, q));
    tovre::SharedRef<Point> empty;
    ASSERT_TRUE(io::write_shared_ref(out, empty));
    const std::string name = "class tovre::test::objstream::Point";
    // A shared reference writes the object record and then a second record of class "long" with a
    // 4-byte body. The repeated reference is just the two identities 2 and 3, and an empty
    // reference is two zeros.
    const std::string expected = header + le32(2) + le32(0) + le32(static_cast<std::int32_t>(name.size())) + name +
                                 le32(8) + le32(5) + le32(6) +            // the object
                                 le32(3) + le32(0) + le32(4) + "long" + le32(4) + le32(0) +  // its count
                                 le32(2) + le32(3) +                      // the second reference
                                 le32(0) + le32(0);                       // the empty one
    EXPECT_EQ(contents(buf), expected);
    EXPECT_EQ(p.use_count(), 2);  // writing leaves the counts alone
}

TEST(ObjectStream, ObjectsOfOneClassStoreTheNameOnce) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    Point a(1, 2), b(3, 4), c(5, 6);
    for (Point* p : {&a, &b, &c}) ASSERT_TRUE(io::write_object(out, p));
    const std::string name = "class tovre::test::objstream::Point";
    // Only the first record carries the name. The next two use factory id 1 with identities 3 and
    // 4, each with an 8-byte body.
    const std::string expected = header + le32(2) + le32(0) + le32(static_cast<std::int32_t>(name.size())) + name +
                                 le32(8) + le32(1) + le32(2) + le32(3) + le32(1) + le32(8) + le32(3) + le32(4) +
                                 le32(4) + le32(1) + le32(8) + le32(5) + le32(6);
    EXPECT_EQ(contents(buf), expected);

    IStream in(&buf);
    in.read_header();
    for (int expected_x : {1, 3, 5}) {
        std::unique_ptr<Point> p;
        ASSERT_TRUE(io::read_object(in, p));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->x, expected_x);
    }
}

TEST(ObjectStream, UntrackedObjectsAreWrittenInFullEachTime) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    Point a(1, 2);
    // The third argument leaves the object untracked. The record's identity word, at offset 21
    // right after the header, is 1, and the second write repeats the whole record instead of
    // writing a back-reference.
    ASSERT_TRUE(out.write_object(&a, "class tovre::test::objstream::Point", true));
    ASSERT_TRUE(out.write_object(&a, "class tovre::test::objstream::Point", true));
    EXPECT_EQ(contents(buf).substr(21, 4), le32(1));
    IStream in(&buf);
    in.read_header();
    std::unique_ptr<Point> p, q;
    ASSERT_TRUE(io::read_object(in, p));
    ASSERT_TRUE(io::read_object(in, q));
    ASSERT_TRUE(p && q);
    // Neither record is a back-reference, so reading gives two distinct objects.
    EXPECT_NE(p.get(), q.get());
}

TEST(ObjectStream, OutputThatCannotTellItsPositionWritesNoLengths) {
    // A buffer that cannot seek.
    struct Sink : std::streambuf {
        std::string data;
        int_type overflow(int_type c) override {
            if (c != traits_type::eof()) data += static_cast<char>(c);
            return c;
        }
    } sink;
    OStream out(&sink);
    out.write_header();
    Point a(1, 2);
    ASSERT_TRUE(io::write_object(out, &a));
    const std::string name = "class tovre::test::objstream::Point";
    // With no seek override, the buffer cannot report its position. So the header's options word
    // is 0, and the Point record has no body-length word between the name and the body.
    EXPECT_EQ(sink.data, std::string("tovre::io::Stream", 17) + le32(0) + le32(2) + le32(0) +
                             le32(static_cast<std::int32_t>(name.size())) + name + le32(1) + le32(2));
}

// ---------------------------------------------------------------- header

struct HeaderCase {
    const char* what;
    std::string bytes;
    // The set of stream states that raise a Failure. 13 is the strict value here, and 0 or 1 are
    // lenient ones.
    std::uint32_t mask;
    bool throws;
    // True when the stream should fall back to the legacy registry and read from byte 0.
    bool legacy;
};

TEST(ObjectStream, RecognisesHeaderAndLegacyStreams) {
    const std::string magic("tovre::io::Stream", 17);
    // Inputs shorter than the 21-byte header, or different from it, become legacy streams. The two
    // that end right after a matching prefix (4 bytes, or the 17-byte magic with a 2-byte options
    // word) raise under mask 13 but fall back to legacy under a lenient mask.
    const HeaderCase cases[] = {
        {"empty", "", 13, false, true},
        {"one byte", "t", 13, false, true},
        {"three bytes", "tov", 13, false, true},
        {"other bytes", "abcdefghijklmnopqrstu", 13, false, true},
        {"magic prefix only", "tovr", 13, true, false},
        {"magic prefix only, lenient", "tovr", 0, false, true},
        {"prefix and 1 byte", "tovre", 13, false, true},
        {"prefix and 12 bytes", magic.substr(0, 16), 13, false, true},
        {"13 bytes that differ", "tovrX::io::StreamXXXX", 13, false, true},
        {"short options word", magic + std::string("\x02\x00", 2), 13, true, false},
        {"short options word, lenient", magic + std::string("\x02\x00", 2), 1, false, true},
        {"full header", magic + le32(2), 13, false, false},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.set_mask(c.mask);
        if (c.throws) {
            EXPECT_THROW(in.read_header(), tovre::io::Failure);
            continue;
        }
        EXPECT_NO_THROW(in.read_header());
        EXPECT_TRUE(in.good());
        // The registry's dynamic type shows which format was detected; Registry1 is the legacy
        // one.
        const bool legacy = dynamic_cast<io::Registry1*>(&in.registry()) != nullptr;
        EXPECT_EQ(legacy, c.legacy);
        if (legacy) {
            EXPECT_EQ(in.tell(), 0);  // read from the first byte
            EXPECT_EQ(in.options() & Stream::body_lengths, 0u);
        } else {
            // 21 is the 17-byte magic plus the 4-byte options word.
            EXPECT_EQ(in.tell(), 21);
            EXPECT_EQ(in.options() & Stream::body_lengths, Stream::body_lengths);
        }
    }
}

TEST(ObjectStream, StoredOptionsDecideBodyLengths) {
    const std::string magic("tovre::io::Stream", 17);
    // Options words 2 and 3 turn body lengths on, and 0 and 1 leave them off, so body_lengths is
    // the bit with value 2.
    for (auto [word, lengths] : {std::pair{0, false}, std::pair{2, true}, std::pair{3, true}, std::pair{1, false}}) {
        MemBuf buf;
        fill(buf, magic + le32(word));
        IStream in(&buf);
        in.read_header();
        EXPECT_EQ((in.options() & Stream::body_lengths) != 0, lengths) << word;
    }
}

TEST(ObjectStream, HeaderOnlyStreamHoldsNoValues) {
    MemBuf buf;
    fill(buf, header);
    IStream in(&buf);
    in.read_header();
    std::int32_t v;
    // Nothing remains after the 21-byte header, so the 4-byte read hits the end, raises under the
    // default mask and sets eof.
    EXPECT_THROW(io::read(in, v), tovre::io::Failure);
    EXPECT_TRUE(in.eof());
}

TEST(ObjectStream, LegacyStreamNamesAndIds) {
    // Legacy record: the name's length directly; reuse by 0 then the id.
    const std::string name = "class tovre::test::objstream::Point";
    // Without a header the bytes start at the first record: identity 7, a non-zero name length and
    // the name, then a body with no length word. Next come identity 9, the 0 marker and factory id
    // 1, and then 7 again as a back-reference.
    const std::string bytes = le32(7) + le32(static_cast<std::int32_t>(name.size())) + name + le32(1) + le32(2) +
                              le32(9) + le32(0) + le32(1) + le32(3) + le32(4) + le32(7);
    MemBuf buf;
    fill(buf, bytes);
    IStream in(&buf);
    in.read_header();
    io::Object* a = in.read_object();
    io::Object* b = in.read_object();
    io::Object* c = in.read_object();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(static_cast<Point*>(a)->y, 2);
    EXPECT_EQ(static_cast<Point*>(b)->x, 3);
    EXPECT_EQ(c, a);
    EXPECT_TRUE(in.good());
    delete a;
    delete b;

    // And the legacy writer produces the same layout.
    MemBuf out_buf;
    // An OStream built on Registry1 writes the legacy record layout.
    io::Registry1 legacy;
    OStream out(&out_buf, &legacy);
    // Options 0 turns off the header's body lengths, so this writer's output matches the legacy
    // layout read above, with identities counted from 2.
    out.set_options(0);
    Point p(1, 2), q(3, 4);
    io::write_object(out, &p);
    io::write_object(out, &q);
    EXPECT_EQ(contents(out_buf), le32(2) + le32(static_cast<std::int32_t>(name.size())) + name + le32(1) + le32(2) +
                                     le32(3) + le32(0) + le32(1) + le32(3) + le32(4));
}

// ---------------------------------------------------------------- failures

TEST(ObjectStream, BodyReadingLessOrMoreThanItsLengthFails) {
    for (bool less : {true, false}) {
        MemBuf buf;
        OStream out(&buf);
        out.write_header();
        if (less) {
            ReadsLess o;
            io::write_object(out, &o);
        } else {
            ReadsMore o;
            io::write_object(out, &o);
        }
        // The two trailing ints give ReadsMore real bytes to read past its body, so the failure
        // comes from the length check and not from reaching the end.
        io::write(out, std::int32_t{99});
        io::write(out, std::int32_t{99});
        const std::string name = less ? "class tovre::test::objstream::ReadsLess" : "class tovre::test::objstream::ReadsMore";
        const std::string message = "Object: " + name + " - " + (less ? "loaded less than must" : "loaded more than must");
        {
            varnok_test::LogCapture log;
            IStream in(&buf);
            in.read_header();
            // Under the default mask, the length mismatch is logged and raised as a Failure.
            EXPECT_THROW(in.read_object(), tovre::io::Failure);
            EXPECT_NE(log.text().find("[tovre.io] error: " + message), std::string::npos) << log.text();
        }
        rewind(buf);
        IStream in(&buf);
        in.read_header();
        // With mask 0, the same record still gives back the object but leaves both badbit and
        // failbit set.
        in.set_mask(0);
        std::unique_ptr<io::Object> o(in.read_object());
        EXPECT_TRUE(o);  // kept all the same
        EXPECT_EQ(in.state() & (Stream::badbit | Stream::failbit), Stream::badbit | Stream::failbit);
    }
}

// A stream of objects: unknown, known, a reference to the unknown, known.
std::string stream_with_unknown(bool header_on, std::int32_t unknown_length) {
    const std::string unknown = "class tovre::test::objstream::NoSuchClass";
    const std::string point = "class tovre::test::objstream::Point";
    // With a header, each record carries a body length, so the unknown body "xyz" can be skipped
    // by its stated length. The legacy form has no length word, so nothing tells the reader where
    // the unknown body ends.
    std::string s = header_on ? std::string("tovre::io::Stream", 17) + le32(2) : std::string();
    if (header_on) {
        s += le32(2) + le32(0) + le32(static_cast<std::int32_t>(unknown.size())) + unknown + le32(unknown_length) +
             "xyz";
        s += le32(3) + le32(0) + le32(static_cast<std::int32_t>(point.size())) + point + le32(8) + le32(1) + le32(2);
    } else {
        s += le32(2) + le32(static_cast<std::int32_t>(unknown.size())) + unknown + le32(3) + "xyz";
        s += le32(3) + le32(static_cast<std::int32_t>(point.size())) + point + le32(1) + le32(2);
    }
    // The final identity 2 refers back to the unknown object.
    s += le32(2);
    return s;
}

TEST(ObjectStream, UnknownClassesAreSkippedUnderALenientMask) {
    varnok_test::LogCapture log;
    MemBuf buf;
    fill(buf, stream_with_unknown(true, 3));
    IStream in(&buf);
    in.read_header();
    // The mask leaves out incompletebit, so a skipped record sets only that bit without raising.
    // good() is still true afterwards, so incompletebit alone does not count against it.
    in.set_mask(Stream::badbit | Stream::failbit);
    EXPECT_EQ(in.read_object(), nullptr);
    EXPECT_EQ(in.state(), Stream::incompletebit);
    std::unique_ptr<Point> p;
    ASSERT_TRUE(io::read_object(in, p));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->y, 2);
    EXPECT_EQ(in.read_object(), nullptr);  // the reference to the skipped object
    EXPECT_TRUE(in.good());
    const std::string text = log.text();
    EXPECT_NE(text.find("[tovre.io] warning: `class tovre::test::objstream::NoSuchClass' factory not found."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[tovre.io] warning: Object skipped."), std::string::npos) << text;
}

struct SkipCase {
    const char* what;
    bool header_on;
    // The body length written for the unknown record. -1 is treated as its own case, apart from
    // other negative values.
    std::int32_t length;
    const char* message;  // logged text; null for the "Object skipped." case
};

TEST(ObjectStream, SkippingFailuresUnderEachMask) {
    // Under the default mask, even a successful skip raises after logging. Each skip that fails
    // logs its own error before raising.
    const SkipCase cases[] = {
        {"default mask raises after skipping", true, 3, "[tovre.io] warning: Object skipped."},
        {"legacy stream has no lengths", false, 3, "[tovre.io] error: Failed to skip object."},
        {"length -1 cannot be skipped", true, -1, "[tovre.io] error: Data length is not available for skipping."},
        {"length beyond the end", true, 5000, "[tovre.io] error: Seek failed while skipping data."},
        {"negative length", true, -7, "[tovre.io] error: Seek failed while skipping data."},
    };
    for (const SkipCase& c : cases) {
        SCOPED_TRACE(c.what);
        varnok_test::LogCapture log;
        MemBuf buf;
        fill(buf, stream_with_unknown(c.header_on, c.length));
        IStream in(&buf);
        in.read_header();
        EXPECT_THROW(in.read_object(), tovre::io::Failure);
        EXPECT_NE(log.text().find(c.message), std::string::npos) << log.text();
    }
}

TEST(ObjectStream, InvalidFactoryIds) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"id before any name", header + le32(2) + le32(1),
         "Invalid factory id (1) while loading object. There are 0 factories loaded at this time."},
        {"id beyond the names",
         header + le32(2) + le32(0) + le32(5) + "nope!" + le32(0) + le32(3) + le32(2),
         "Invalid factory id (2) while loading object. There are 1 factories loaded at this time."},
        {"negative id", header + le32(2) + le32(-5),
         "Invalid factory id (-5) while loading object. There are 0 factories loaded at this time."},
        {"legacy marker then id 0", le32(2) + le32(0) + le32(0),
         "Invalid factory id (0) while loading object. There are 0 factories loaded at this time."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        varnok_test::LogCapture log;
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.read_header();
        in.set_mask(Stream::badbit | Stream::failbit);
        // In the second case, the unknown name "nope!" with a 0-length body is skipped and gives
        // nullptr. Only the next record raises, since it asks for factory 2 when 1 name is known.
        // In the other cases the first read raises.
        try {
            EXPECT_EQ(in.read_object(), nullptr);
            in.read_object();
            ADD_FAILURE() << "no failure";
        } catch (const tovre::io::Failure& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
        // The log says "at the time." where the exception says "at this time."; 13 is the length
        // of the replaced text.
        std::string logged = c.text;
        logged.replace(logged.find("at this time."), 13, "at the time.");
        EXPECT_NE(log.text().find(logged), std::string::npos) << log.text();
    }
}

TEST(ObjectStream, FactoryNameLengths) {
    for (std::int32_t n : {0, -3, 4096, 4097}) {
        SCOPED_TRACE(n);
        varnok_test::LogCapture log;
        std::string bytes = header + le32(2) + le32(0) + le32(n);
        // Name lengths of 0, negative values and 4097 are rejected, while 4096 is accepted, so the
        // limit includes 4096.
        if (n > 0) bytes += std::string(static_cast<std::size_t>(n), 'x');
        bytes += le32(0);  // an empty body
        MemBuf buf;
        fill(buf, bytes);
        IStream in(&buf);
        in.read_header();
        in.set_mask(Stream::badbit | Stream::failbit);
        if (n == 4096) {
            // Accepted: an unknown name, so the object is skipped.
            EXPECT_EQ(in.read_object(), nullptr);
            EXPECT_TRUE(in.good());
            EXPECT_EQ(in.state(), Stream::incompletebit);
            continue;
        }
        try {
            in.read_object();
            ADD_FAILURE() << "no failure";
        } catch (const tovre::io::Failure& e) {
            const std::string text = "Invalid factory name length (" + std::to_string(n) + ").";
            EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
            EXPECT_NE(log.text().find("[tovre.io] error: " + text), std::string::npos);
        }
    }
}

TEST(ObjectStream, RegistryReadFailuresAreLogged) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"name cut short", header + le32(2) + le32(0) + le32(10) + "abc", "[tovre.io] error: Reading factory name failed."},
        {"no name length", header + le32(2) + le32(0), "[tovre.io] error: Failed to read factory name length."},
        {"legacy id missing", le32(2) + le32(0), "[tovre.io] error: Failed to read factory id."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        varnok_test::LogCapture log;
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.read_header();
        // With mask 0, each truncated registry read returns nullptr with fail set instead of
        // raising, and the log names the step that failed.
        in.set_mask(0);
        EXPECT_EQ(in.read_object(), nullptr);
        EXPECT_TRUE(in.fail());
        EXPECT_NE(log.text().find(c.text), std::string::npos) << log.text();
    }
}

TEST(ObjectStream, LegacyStreamThatCannotGoBackFails) {
    // A buffer that cannot tell or move its position.
    struct Pipe : std::streambuf {
        std::string data = "abcdefgh";
        std::size_t at = 0;
        // Each underflow hands over the rest of the data at once, and there is no seek override.
        // The 8 bytes are not the magic, so a legacy stream would need to return to byte 0, which
        // this buffer cannot do.
        int_type underflow() override {
            if (at >= data.size()) return traits_type::eof();
            setg(data.data() + at, data.data() + at, data.data() + data.size());
            at = data.size();
            return traits_type::to_int_type(*gptr());
        }
    } pipe;
    IStream in(&pipe);
    try {
        in.read_header();
        FAIL();
    } catch (const tovre::io::Failure& e) {
        EXPECT_NE(std::string(e.what()).find("Failed to open legacy stream."), std::string::npos) << e.what();
    }
}

TEST(ObjectStream, FailureNamesTheBufferAndSaysIoError) {
    MemBuf buf;
    fill(buf, header);
    IStream in(&buf);
    in.read_header();
    try {
        std::int32_t v;
        io::read(in, v);
        FAIL();
    } catch (const tovre::io::Failure& e) {
        // The message starts with "i/o error ('" and includes the buffer's type name.
        EXPECT_EQ(std::string(e.what()).rfind("i/o error ('", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("MemBuf"), std::string::npos) << e.what();
    }
    // A failed stream raises again at every later read, and reads nothing.
    std::int32_t v = 5;
    EXPECT_THROW(io::read(in, v), tovre::io::Failure);
    EXPECT_EQ(v, 5);
}

TEST(ObjectStream, ObjectOfAnotherTypeIsRefused) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    Other other;
    io::write_object(out, &other);
    io::write_object(out, &other);
    {
        IStream in(&buf);
        in.read_header();
        in.set_mask(0);
        std::unique_ptr<Point> p;
        // The record names Other, so reading it into a Point pointer is refused: fail is set and
        // the pointer stays empty.
        EXPECT_FALSE(io::read_object(in, p));
        EXPECT_FALSE(p);
        EXPECT_TRUE(in.fail());
    }
    {
        // The first read takes it; the reference must still be checked.
        rewind(buf);
        IStream in(&buf);
        in.read_header();
        in.set_mask(0);
        std::unique_ptr<io::Object> first(in.read_object());
        ASSERT_TRUE(first);
        tovre::SharedRef<Point> p;
        // The back-reference resolves to the Other object already read, but the type check still
        // applies, so the SharedRef stays empty.
        EXPECT_FALSE(io::read_shared_ref(in, p));
        EXPECT_FALSE(p);
        EXPECT_TRUE(in.fail());
    }
}

TEST(ObjectStream, OwnedObjectCannotBeReferencedTwice) {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    Point p(1, 1);
    io::write_object(out, &p);
    io::write_object(out, &p);
    tovre::SharedRef<Point> ref(new Point(2, 2));
    io::write_shared_ref(out, ref);
    io::write_object(out, ref.get());  // the shared object again, as if owned
    IStream in(&buf);
    in.read_header();
    in.set_mask(0);
    std::unique_ptr<Point> a, b;
    EXPECT_TRUE(io::read_object(in, a));
    // The second write of p is a back-reference to an object that the first read already took as
    // owned, so reading it into another unique_ptr is refused.
    EXPECT_FALSE(io::read_object(in, b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(in.fail());

    rewind(buf);
    IStream again(&buf);
    again.read_header();
    again.set_mask(0);
    std::unique_ptr<Point> x;
    ASSERT_TRUE(io::read_object(again, x));
    ASSERT_FALSE(io::read_object(again, x));  // refused before any dereference
}

TEST(ObjectStream, AnyIdentitiesResolveToTheirObjects) {
    // Identities of other writers: huge, sparse, then a dense run that
    // swallows an earlier sparse one; every back-reference must still find
    // its object.
    const std::string name = "class tovre::test::objstream::Point";
    // Identities are written as raw 32-bit words, so 0xFFFFFFFF appears as -1. The sparse ones
    // come first, then 2 through 1099 in order.
    std::vector<std::uint32_t> ids = {0x7FFFFFF0u, 1500u, 0xFFFFFFFFu};
    for (std::uint32_t id = 2; id < 1100; ++id) ids.push_back(id);
    std::string bytes = header;
    bool first = true;
    for (std::uint32_t id : ids) {
        bytes += le32(static_cast<std::int32_t>(id));
        // Only the first record stores the name; every later one uses factory id 1.
        bytes += first ? le32(0) + le32(static_cast<std::int32_t>(name.size())) + name : le32(1);
        // Body length 8, then x set to the identity and y set to 0, so each object can be matched
        // to its identity after reading.
        bytes += le32(8) + le32(static_cast<std::int32_t>(id)) + le32(0);
        first = false;
    }
    // The back-references follow in the reverse order of the records.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) bytes += le32(static_cast<std::int32_t>(*it));
    MemBuf buf;
    fill(buf, bytes);
    IStream in(&buf);
    in.read_header();
    std::vector<std::unique_ptr<io::Object>> objects;
    for (std::size_t i = 0; i < ids.size(); ++i) objects.emplace_back(in.read_object());
    for (std::size_t i = ids.size(); i-- > 0;) {
        io::Object* o = in.read_object();
        // Each back-reference must give back the very pointer read for that identity.
        ASSERT_EQ(o, objects[i].get()) << ids[i];
        EXPECT_EQ(static_cast<std::uint32_t>(static_cast<Point*>(o)->x), ids[i]);
    }
    EXPECT_TRUE(in.good());
}

TEST(ObjectStream, NestingIsBounded) {
    // A chain of nodes each owning the next, the last one owning a point:
    // `bodies` object bodies open at once while the point is read. Up to
    // IStream::max_depth they are read; one more is refused without leaving
    // an object behind.
    const struct {
        int bodies;
        bool read;
    } cases[] = {{IStream::max_depth, true}, {IStream::max_depth + 1, false}, {301, false}};
    for (const auto& c : cases) {
        auto head = std::make_unique<Node>();
        Node* tail = head.get();
        // The head plus bodies-2 more nodes make bodies-1 nested Node bodies, and the Point inside
        // the last one brings the count of open bodies to bodies.
        for (int i = 2; i < c.bodies; ++i) {
            tail->next = std::make_unique<Node>();
            tail = tail->next.get();
        }
        tail->owned = std::make_unique<Point>(4, 5);
        MemBuf buf;
        OStream out(&buf);
        out.write_header();
        ASSERT_TRUE(io::write_object(out, head));
        head.reset();
        // The chain is gone before reading starts, so any Node counted later was built by reading.
        EXPECT_EQ(Node::alive, 0);
        IStream in(&buf);
        in.read_header();
        std::unique_ptr<Node> back;
        if (c.read) {
            ASSERT_TRUE(io::read_object(in, back)) << c.bodies;
            int depth = 1;
            const Node* n = back.get();
            for (; n->next; n = n->next.get()) ++depth;
            ASSERT_TRUE(n->owned) << c.bodies;
            // depth counts the Nodes read, which is one less than the number of open bodies.
            EXPECT_EQ(depth + 1, c.bodies);
            EXPECT_EQ(n->owned->y, 5);
            EXPECT_TRUE(in.good());
        } else {
            // Beyond max_depth, including 301, the read raises, and the alive check below shows
            // that the partly built chain is freed.
            EXPECT_THROW(io::read_object(in, back), tovre::io::Failure) << c.bodies;
            EXPECT_FALSE(back);
        }
        back.reset();
        EXPECT_EQ(Node::alive, 0) << c.bodies << ": nothing left behind";
    }
}

// A rich stream, then every truncation of it.
std::string rich_stream() {
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    tovre::SharedRef<Point> shared(new Point(7, 8));
    // Identities are keyed by address while writing: keep every object
    // alive until the stream is written.
    std::vector<std::unique_ptr<Node>> nodes;
    for (int i = 0; i < 3; ++i) {
        auto n = std::make_unique<Node>();
        n->name = "node " + std::to_string(i);
        n->values = {i, i + 1, i + 2};
        n->owned = std::make_unique<Point>(i, -i);
        // Every Node and its inner Node share one Point, so after its first record that Point is
        // written only as back-references.
        n->shared = shared;
        n->next = std::make_unique<Node>();
        n->next->name = "inner";
        n->next->shared = shared;
        io::write_object(out, n);
        nodes.push_back(std::move(n));
    }
    // A plain string after the records lets the test check that reading ends at the right place.
    io::write(out, std::string("tail"));
    return contents(buf);
}

TEST(ObjectStream, EveryTruncationFailsCleanly) {
    const std::string full = rich_stream();
    // Every prefix length from 0 to the full size is tried, the empty stream included, under both
    // the default mask and mask 0.
    for (std::size_t cut = 0; cut <= full.size(); ++cut) {
        for (std::uint32_t mask : {Stream::default_mask, 0u}) {
            MemBuf buf;
            fill(buf, full.substr(0, cut));
            IStream in(&buf);
            in.set_mask(mask);
            bool threw = false;
            std::vector<std::unique_ptr<Node>> nodes;
            try {
                in.read_header();
                for (int i = 0; i < 3; ++i) {
                    std::unique_ptr<Node> n;
                    io::read_object(in, n);
                    if (n) nodes.push_back(std::move(n));
                }
                std::string tail;
                io::read(in, tail);
                // Content is checked only for the uncut stream; the shorter ones only have to end
                // as decided below.
                if (cut == full.size()) {
                    EXPECT_EQ(tail, "tail");
                    ASSERT_EQ(nodes.size(), 3u);
                    // Sharing is restored: the third node's shared Point is the same object as the
                    // first inner node's.
                    EXPECT_EQ(nodes[2]->shared.get(), nodes[0]->next->shared.get());
                    EXPECT_EQ(nodes[1]->name, "node 1");
                }
            } catch (const tovre::io::Failure&) {
                threw = true;
            }
            if (cut == full.size()) {
                EXPECT_FALSE(threw);
                EXPECT_TRUE(in.good());
            } else if (mask != 0) {
                // Any cut under the default mask must raise; under mask 0 it must not raise but
                // must leave fail set.
                EXPECT_TRUE(threw) << cut;
            } else {
                EXPECT_FALSE(threw);
                EXPECT_TRUE(in.fail()) << cut;
            }
        }
        // Node::alive of 0 after each cut shows that no partly read Node was left behind.
        EXPECT_EQ(Node::alive, 0) << cut;
    }
}

TEST(ObjectStream, DamagedCountsAndLengthsAllocateNothing) {
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"huge object body", header + le32(2) + le32(0) + le32(35) + mission_name + le32(0x7FFFFFF0)},
        {"negative body length", header + le32(2) + le32(0) + le32(35) + mission_name + le32(-9)},
        {"huge string in a body", header + le32(2) + le32(0) + le32(35) + mission_name + le32(4) + le32(0x7FFFFFF0)},
        {"huge shared block", header + le32(2) + le32(0) + le32(4) + "long" + le32(0x7FFFFFF0)},
    };
    struct Strings : io::Object {
        std::string s;
        void write(OStream& out) const override { io::write(out, s); }
        void read(IStream& in) override { io::read(in, s); }
    };
    // A local type read through an explicit factory, so record names need not be registered; its
    // body is one string.
    tovre::Factory<Strings> strings{""};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemBuf buf;
        fill(buf, c.bytes);
        IStream in(&buf);
        in.read_header();
        in.set_mask(0);
        std::unique_ptr<io::Object> o;
        // The read_shared_block case is chosen by the word "block" in its description. The rest
        // read an object through strings, where the "huge string" case has a 4-byte body holding a
        // string length of 0x7FFFFFF0.
        if (std::string(c.what).find("block") != std::string::npos) {
            EXPECT_EQ(in.read_shared_block(), nullptr);
        } else {
            o.reset(in.read_object(&strings));
        }
        // Every case uses mask 0, so damage must end with fail set rather than an exception.
        EXPECT_TRUE(in.fail());
    }
}

TEST(ObjectStream, ExceptionFromABodyMarksTheStreamBad) {
    struct Throws : io::Object {
        void write(OStream&) const override { throw std::runtime_error("body"); }
        void read(IStream&) override { throw std::runtime_error("body"); }
    } t;
    MemBuf buf;
    OStream out(&buf);
    out.write_header();
    // The body's own exception passes through as it is, not as a Failure, and the stream is marked
    // bad and failed.
    EXPECT_THROW(out.write_object(&t, "class tovre::test::objstream::Throws"), std::runtime_error);
    EXPECT_EQ(out.state() & (Stream::badbit | Stream::failbit), Stream::badbit | Stream::failbit);
    // Writing on a failed stream writes nothing and raises nothing.
    const std::size_t size = buf.size();
    EXPECT_FALSE(io::write(out, std::int32_t{1}));
    EXPECT_EQ(buf.size(), size);

    MemBuf in_buf;
    // A record with an empty body, read through the Throws factory: its read throws the same way
    // and marks the input stream bad and failed.
    fill(in_buf, header + le32(2) + le32(0) + le32(35) + mission_name + le32(0));
    tovre::Factory<Throws> factory{""};
    IStream in(&in_buf);
    in.read_header();
    EXPECT_THROW(in.read_object(&factory), std::runtime_error);
    EXPECT_EQ(in.state() & (Stream::badbit | Stream::failbit), Stream::badbit | Stream::failbit);
}

}  // namespace
