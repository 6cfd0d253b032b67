// Shared references and boost / std pointers in object streams: sharing
// kept, weak pointers, plain-data blocks, damaged sharing refused, and the
// objects of a large read placed one after another.
#include "tovre/shared_ref.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "platform/heap.h"
#include "tests/common/stream_test_support.h"
#include "tovre/allocator.h"
#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
using io::IStream;
using io::MemBuf;
using io::OStream;
using io::Stream;
using tovre::SharedRef;
using varnok_test::le32;
using varnok_test::contents;

// Counts its live instances in alive, so tests can check that every object made by a read was
// destroyed. Its value travels as one 32-bit field.
struct Item : io::Object {
    static inline int alive = 0;
    std::int32_t value = 0;
    Item() { ++alive; }
    explicit Item(std::int32_t v) : value(v) { ++alive; }
    ~Item() override { --alive; }
    void write(OStream& out) const override { io::write(out, value); }
    void read(IStream& in) override { io::read(in, value); }
};
// The registered name is the text written into streams, and reading uses it to pick the class to
// make.
TOVRE_REGISTER_FACTORY(Item, "class tovre::test::shared::Item");

// Writes the base's value and then extra. A stream naming this class makes a reference to the base
// come back as a Special.
struct Special : Item {
    std::int32_t extra = 0;
    void write(OStream& out) const override {
        Item::write(out);
        io::write(out, extra);
    }
    void read(IStream& in) override {
        Item::read(in);
        io::read(in, extra);
    }
};
TOVRE_REGISTER_FACTORY(Special, "class tovre::test::shared::Special");

// A plain-data block of two 32-bit fields, stored as its 8 raw bytes.
struct Zone {
    std::int32_t a = 0;
    std::int32_t b = 0;
};
// The name is 26 bytes long, which is the length field the plain-data tests expect before it.
const char zone_name[] = "struct tovre::puzzle::Zone";

// An output stream with a header on a memory buffer.
struct Out {
    MemBuf buf;
    // buf is declared before out, so it already exists when out is built on it.
    OStream out{&buf};
    Out() { out.write_header(); }
};

struct In {
    MemBuf& buf;
    IStream in;
    // reset runs in the initializer list, so the buffer is rewound to its start before the input
    // stream is built on it. Tests that expect a refused read pass mask 0.
    explicit In(MemBuf& b, std::uint32_t mask = Stream::default_mask) : buf(b), in(&reset(b)) {
        in.read_header();
        in.set_mask(mask);
    }
    static MemBuf& reset(MemBuf& b) {
        b.pubseekpos(0, std::ios_base::in);
        return b;
    }
};

// The refs block's weak count follows the holders, which is 2 while a and b share the object.
// Assigning the object and refs that b already holds changes nothing. Assigning with a null refs
// block makes a fresh count of 1.
TEST(SharedRef, CountsFollowCopiesAndReleases) {
    {
        SharedRef<Item> a(new Item(1));
        EXPECT_EQ(a.use_count(), 1);
        SharedRef<Item> b = a;
        EXPECT_EQ(a.use_count(), 2);
        EXPECT_EQ(a.refs()->weak_count(), 2);
        b.assign(a.get(), a.refs());  // the object already held: nothing
        EXPECT_EQ(a.use_count(), 2);
        b.release();
        EXPECT_EQ(a.use_count(), 1);
        EXPECT_EQ(Item::alive, 1);
        SharedRef<Item> c;
        c.assign(new Item(2), nullptr);
        EXPECT_EQ(c.use_count(), 1);
        EXPECT_EQ(Item::alive, 2);
    }
    EXPECT_EQ(Item::alive, 0);
}

// Two copies of one reference are written. The second is stored as a back-reference, so both reads
// return one object and one refs block.
TEST(SharedRef, CopiesComeBackSharingOneCount) {
    Out w;
    SharedRef<Item> a(new Item(42));
    SharedRef<Item> b = a;
    ASSERT_TRUE(io::write_shared_ref(w.out, a));
    ASSERT_TRUE(io::write_shared_ref(w.out, b));
    SharedRef<Item> x, y;
    {
        In r(w.buf);
        ASSERT_TRUE(io::read_shared_ref(r.in, x));
        ASSERT_TRUE(io::read_shared_ref(r.in, y));
        EXPECT_TRUE(r.in.good());
    }
    ASSERT_TRUE(x);
    EXPECT_EQ(x.get(), y.get());
    EXPECT_EQ(x.refs(), y.refs());
    EXPECT_EQ(x.use_count(), 2);
    // While reading, the stream held one extra count, which it released when it ended.
    EXPECT_EQ(x.refs()->weak_count(), 2);  // the stream's own hold is gone
    EXPECT_EQ(x->value, 42);
    Item* object = x.get();
    x.release();
    EXPECT_EQ(y.get(), object);  // still alive
    EXPECT_EQ(y.use_count(), 1);
    EXPECT_EQ(y.refs()->weak_count(), 1);
    // The two live Items are the original, still held by a and b, and the single copy read back.
    EXPECT_EQ(Item::alive, 2);   // the original and the copy read back
}

TEST(SharedRef, BaseReferenceComesBackAsTheDerivedObject) {
    Out w;
    auto* s = new Special;
    s->value = 1;
    s->extra = 2;
    SharedRef<Item> a(s);
    ASSERT_TRUE(io::write_shared_ref(w.out, a));
    // The stream names the object's dynamic type rather than the reference's type.
    EXPECT_NE(contents(w.buf).find("class tovre::test::shared::Special"), std::string::npos);
    In r(w.buf);
    SharedRef<Item> back;
    ASSERT_TRUE(io::read_shared_ref(r.in, back));
    auto* special = dynamic_cast<Special*>(back.get());
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->extra, 2);
}

TEST(SharedRef, ReferenceInTwoStreamsIsStoredInFullInEach) {
    SharedRef<Item> a(new Item(5));
    Out w1, w2;
    io::write_shared_ref(w1.out, a);
    io::write_shared_ref(w2.out, a);
    // Each stream stores the object in full, so both streams hold equal bytes, longer than the
    // 21-byte header plus one 8-byte record.
    EXPECT_EQ(contents(w1.buf), contents(w2.buf));
    EXPECT_GT(contents(w1.buf).size(), 21u + 8u);
}

TEST(SharedRef, StoredCountIsIgnoredOnReading) {
    // A count block holding 5: counts are rebuilt, never read.
    const std::string name = "class tovre::test::shared::Item";
    // The record layout is the 21-byte header; identity 2; name number 0 for a new name, its
    // length and text; size 4 and value 9. Then come identity 3; a new name "long"; size 4 and
    // count 5. The stored 5 is ignored, so use_count is 1.
    const std::string bytes = std::string("tovre::io::Stream", 17) + le32(2) + le32(2) + le32(0) +
                              le32(static_cast<std::int32_t>(name.size())) + name + le32(4) + le32(9) + le32(3) +
                              le32(0) + le32(4) + "long" + le32(4) + le32(5);
    MemBuf buf;
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    SharedRef<Item> x;
    {
        In r(buf);
        ASSERT_TRUE(io::read_shared_ref(r.in, x));
    }
    EXPECT_EQ(x.use_count(), 1);
    EXPECT_EQ(x->value, 9);
    x.release();
    EXPECT_EQ(Item::alive, 0);
}

TEST(SharedRef, BoostSharedAndWeakPointersComeBackAsOneObject) {
    Out w;
    auto object = boost::shared_ptr<Item>(new Item(3));
    boost::weak_ptr<Item> weak = object;
    // The weak pointer is written first, so the object's full record travels with it, and the
    // shared pointer is written as a back-reference.
    ASSERT_TRUE(io::write_weak_ptr(w.out, weak));
    ASSERT_TRUE(io::write_shared_ptr(w.out, object));
    object.reset();
    ASSERT_EQ(Item::alive, 0);

    boost::weak_ptr<Item> weak_back;
    boost::shared_ptr<Item> shared_back;
    {
        In r(w.buf);
        ASSERT_TRUE(io::read_weak_ptr(r.in, weak_back));
        // Read first through the weak pointer: alive until the stream ends.
        EXPECT_FALSE(weak_back.expired());
        ASSERT_TRUE(io::read_shared_ptr(r.in, shared_back));
    }
    ASSERT_TRUE(shared_back);
    EXPECT_EQ(weak_back.lock(), shared_back);
    EXPECT_EQ(shared_back.use_count(), 1);
    EXPECT_EQ(Item::alive, 1);
    shared_back.reset();
    EXPECT_TRUE(weak_back.expired());
    EXPECT_EQ(Item::alive, 0);
}

TEST(SharedRef, ExpiredWeakPointerIsEightZeroBytes) {
    Out w;
    boost::weak_ptr<Item> expired;
    {
        auto gone = boost::shared_ptr<Item>(new Item(1));
        expired = gone;
    }
    std::weak_ptr<Item> std_expired;
    ASSERT_TRUE(io::write_weak_ptr(w.out, expired));
    ASSERT_TRUE(io::write_weak_ptr(w.out, std_expired));
    // After the 21-byte header, each expired weak pointer takes 8 zero bytes.
    EXPECT_EQ(contents(w.buf).substr(21), std::string(16, '\0'));
    In r(w.buf);
    // back starts out pointing at a live object, so the check shows that reading an expired record
    // empties it.
    boost::weak_ptr<Item> back = boost::shared_ptr<Item>(new Item(2));
    std::weak_ptr<Item> std_back;
    ASSERT_TRUE(io::read_weak_ptr(r.in, back));
    ASSERT_TRUE(io::read_weak_ptr(r.in, std_back));
    EXPECT_TRUE(back.expired());
    EXPECT_TRUE(std_back.expired());
    EXPECT_TRUE(r.in.good());
}

TEST(SharedRef, StdPointersKeepTheirSharingAndDieOnce) {
    Out w;
    auto a = std::make_shared<Item>(8);
    auto b = std::make_shared<Item>(9);
    std::weak_ptr<Item> wa = a;
    for (int i = 0; i < 3; ++i) {
        io::write_shared_ptr(w.out, a);
        io::write_shared_ptr(w.out, b);
    }
    io::write_weak_ptr(w.out, wa);
    a.reset();
    b.reset();
    std::shared_ptr<Item> back[6];
    std::weak_ptr<Item> weak_back;
    {
        In r(w.buf);
        for (auto& p : back) ASSERT_TRUE(io::read_shared_ptr(r.in, p));
        ASSERT_TRUE(io::read_weak_ptr(r.in, weak_back));
    }
    // Three writes of a and of b come back as one object each. After the stream ends, the three
    // copies of a are its only owners.
    EXPECT_EQ(back[0], back[2]);
    EXPECT_EQ(back[0], back[4]);
    EXPECT_EQ(back[1], back[5]);
    EXPECT_NE(back[0], back[1]);
    EXPECT_EQ(weak_back.lock(), back[0]);
    EXPECT_EQ(back[0].use_count(), 3);
    EXPECT_EQ(back[1]->value, 9);
    EXPECT_EQ(Item::alive, 2);
    for (auto& p : back) p.reset();
    EXPECT_EQ(Item::alive, 0);
}

// Counts what the library's allocator hands out and takes back while it
// is installed.
struct CountingAllocator : tovre::Allocator {
    CountingAllocator() { tovre::Allocator::set_current(this); }
    ~CountingAllocator() override { tovre::Allocator::set_current(nullptr); }
    void* do_allocate(std::size_t size) override {
        sizes.push_back(size);
        return tovre::Allocator::do_allocate(size);
    }
    void do_deallocate(void* memory) override {
        ++returned;
        tovre::Allocator::do_deallocate(memory);
    }
    std::vector<std::size_t> sizes;
    int returned = 0;
};

TEST(SharedRef, PlainDataBlocks) {
    CountingAllocator allocator;
    Out w;
    SharedRef<Zone> zone(new Zone{3, 4});
    SharedRef<Zone> again = zone;
    ASSERT_TRUE(io::write_shared_data_ref(w.out, zone, zone_name));
    ASSERT_TRUE(io::write_shared_data_ref(w.out, again, zone_name));
    // The bytes are the header; identity 2, a new name of length 26 and the name; size 8 and the
    // fields 3 and 4; identity 3 with a new name "long", size 4 and count 0. The second write adds
    // only the back-references 2 and 3.
    const std::string expected = std::string("tovre::io::Stream", 17) + le32(2) + le32(2) + le32(0) + le32(26) +
                                 zone_name + le32(8) + le32(3) + le32(4) + le32(3) + le32(0) + le32(4) + "long" +
                                 le32(4) + le32(0) + le32(2) + le32(3);
    EXPECT_EQ(contents(w.buf), expected);
    SharedRef<Zone> x, y;
    {
        In r(w.buf);
        ASSERT_TRUE(io::read_shared_data_ref(r.in, x, zone_name));
        ASSERT_TRUE(io::read_shared_data_ref(r.in, y, zone_name));
    }
    ASSERT_TRUE(x);
    EXPECT_EQ(x.get(), y.get());
    EXPECT_EQ(x->b, 4);
    EXPECT_EQ(x.use_count(), 2);
    // The block came from the library's allocator and goes back to it with
    // its last owner.
    EXPECT_EQ(allocator.sizes, std::vector<std::size_t>{sizeof(Zone)});
    // Releasing the first owner returns nothing; the block goes back only when the last owner lets
    // go.
    x.reset();
    EXPECT_EQ(allocator.returned, 0);
    y.reset();
    EXPECT_EQ(allocator.returned, 1);

    // A stored block larger than the type, or of another type name, is refused.
    for (const char* name : {zone_name, "struct tovre::puzzle::Other"}) {
        // With zone_name the stored block is 12 bytes, larger than the 8-byte Zone. With the other
        // name the size is right but the type name is not. Mask 0 is used, and both reads must
        // fail and leave z empty.
        const bool larger = name == zone_name;
        const std::string n(name);
        std::string bytes = std::string("tovre::io::Stream", 17) + le32(2) + le32(2) + le32(0) +
                            le32(static_cast<std::int32_t>(n.size())) + n + le32(larger ? 12 : 8) + le32(1) +
                            le32(2) + (larger ? le32(3) : std::string()) + le32(0);
        MemBuf buf;
        buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        In r(buf, 0);
        SharedRef<Zone> z;
        EXPECT_FALSE(io::read_shared_data_ref(r.in, z, zone_name)) << name;
        EXPECT_FALSE(z);
    }
}

// Records of a hand-made stream.
struct Bytes {
    std::string s = std::string("tovre::io::Stream", 17) + le32(2);
    bool item_named = false;
    bool long_named = false;
    std::int32_t names = 0;
    std::int32_t item_id = 0;
    std::int32_t long_id = 0;
    Bytes& item(std::int32_t identity, std::int32_t value) {
        s += le32(identity);
        if (!item_named) {
            const std::string n = "class tovre::test::shared::Item";
            s += le32(0) + le32(static_cast<std::int32_t>(n.size())) + n;
            item_named = true;
            item_id = ++names;
        } else {
            s += le32(item_id);
        }
        s += le32(4) + le32(value);
        return *this;
    }
    Bytes& count(std::int32_t identity) {
        s += le32(identity);
        if (!long_named) {
            s += le32(0) + le32(4) + "long";
            long_named = true;
            long_id = ++names;
        } else {
            s += le32(long_id);
        }
        s += le32(4) + le32(0);
        return *this;
    }
    Bytes& ref(std::int32_t identity) {
        s += le32(identity);
        return *this;
    }
};

// boost_from chooses the pointer kind for each read. Reads at or after that index use boost
// pointers, and -1 means only the first read does. 9 exceeds every reads count, so those cases use
// only library references. Each case must leave the stream failed, and must not let both kinds end
// up holding an object. No Item may be left alive afterwards.
TEST(SharedRef, DamagedSharingIsRefused) {
    struct Case {
        const char* what;
        std::string bytes;
        int reads;       // shared references read
        int boost_from;  // reads from this index on use boost pointers
    } cases[] = {
        {"object with two counts", Bytes().item(2, 1).count(3).ref(2).count(4).s, 2, 9},
        {"count of two objects", Bytes().item(2, 1).count(3).item(4, 2).ref(3).s, 2, 9},
        {"object without its count", Bytes().item(2, 1).ref(0).s, 1, 9},
        {"count without its object", Bytes().ref(0).count(3).s, 1, 9},
        {"count record where an object is due", Bytes().count(2).count(3).s, 1, 9},
        {"object record where a count is due", Bytes().item(2, 1).item(3, 1).s, 1, 9},
        {"object back-referenced as its count", Bytes().item(2, 1).ref(2).s, 1, 9},
        {"library then boost ownership", Bytes().item(2, 1).count(3).ref(2).ref(3).s, 2, 1},
        {"boost then library ownership", Bytes().item(2, 1).count(3).ref(2).ref(3).s, 2, -1},
        {"untracked count for a known object", Bytes().item(2, 1).count(3).ref(2).count(1).s, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemBuf buf;
        buf.sputn(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        {
            In r(buf, 0);
            std::vector<SharedRef<Item>> refs;
            std::vector<boost::shared_ptr<Item>> ptrs;
            for (int i = 0; i < c.reads; ++i) {
                // With boost_from -1 the first read is a boost pointer and the second a library
                // reference; the boost_from 1 case is the reverse.
                const bool boost_ptr = c.boost_from < 0 ? i == 0 : i >= c.boost_from;
                if (boost_ptr) {
                    boost::shared_ptr<Item> p;
                    io::read_shared_ptr(r.in, p);
                    ptrs.push_back(p);
                } else {
                    SharedRef<Item> ref;
                    io::read_shared_ref(r.in, ref);
                    refs.push_back(ref);
                }
            }
            EXPECT_TRUE(r.in.fail());
            if (!refs.empty() && !ptrs.empty()) {
                EXPECT_FALSE(refs.back() && ptrs.back());
            }
        }
        EXPECT_EQ(Item::alive, 0);
    }
}

// The count factory throws FactoryExc for uninitialized_copy instead of copying; the exact message
// is checked.
TEST(SharedRef, CountFactoryRefusesCopies) {
    tovre::RefsIoFactory<Item> factory(nullptr);
    try {
        factory.uninitialized_copy(nullptr, nullptr);
        FAIL();
    } catch (const tovre::FactoryExc& e) {
        EXPECT_STREQ(e.what(),
                     "Factory<tvx::Factory::uninitialized_copy(): The factory does not support this method.> not found");
    }
}

}  // namespace

namespace {

// Writes n objects, each in full once and referenced once more (the
// reference of object i points at object pick(i)), and reads them back.
template <class Pick>
void round_trip_many(int n, Pick pick) {
    std::vector<SharedRef<Item>> objects;
    for (int i = 0; i < n; ++i) objects.emplace_back(new Item(i * 3 + 1));
    Out o;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(io::write_shared_ref(o.out, objects[static_cast<std::size_t>(i)]));
        ASSERT_TRUE(io::write_shared_ref(o.out, objects[static_cast<std::size_t>(pick(i))]));
    }
    std::vector<SharedRef<Item>> back(2 * static_cast<std::size_t>(n));
    {
        In r(o.buf);
        for (auto& ref : back) ASSERT_TRUE(io::read_shared_ref(r.in, ref));
    }
    for (int i = 0; i < n; ++i) {
        const SharedRef<Item>& full = back[2 * static_cast<std::size_t>(i)];
        ASSERT_TRUE(full);
        ASSERT_EQ(full->value, i * 3 + 1) << i;
        ASSERT_EQ(back[2 * static_cast<std::size_t>(i) + 1].get(), back[2 * static_cast<std::size_t>(pick(i))].get()) << i;
    }
}

}  // namespace

// The tables of a stream keep their storage for the next stream of the
// thread: streams read one after another, with other sharing, each see
// only their own records.
TEST(SharedRef, StreamsOneAfterAnotherSeeOnlyTheirOwnRecords) {
    // The same sharing pattern is read twice, then a different pattern, then a three-object
    // stream. Each must match only its own records, whatever earlier streams left in the tables.
    round_trip_many(20000, [](int i) { return i / 2; });
    round_trip_many(20000, [](int i) { return i / 2; });
    round_trip_many(30000, [](int i) { return (i * 7) % (i + 1); });
    round_trip_many(3, [](int i) { return 2 - i < i ? 2 - i : i; });
    EXPECT_EQ(Item::alive, 0);
}

// Records written untracked (identity 1) have no identity to be found by:
// each is a new object with its own count.
TEST(SharedRef, UntrackedObjectsAndCountsReadAsNewObjects) {
    // Identity 1 marks untracked records. Each object record therefore gets its own count record
    // and becomes a separate object that no back-reference can reach.
    const std::string bytes = Bytes().item(1, 7).count(1).item(1, 8).count(1).s;
    MemBuf buf;
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    SharedRef<Item> a, b;
    {
        In r(buf);
        ASSERT_TRUE(io::read_shared_ref(r.in, a));
        ASSERT_TRUE(io::read_shared_ref(r.in, b));
        // The stream's own hold is the second count until the stream ends.
        EXPECT_EQ(a.use_count(), 2);  // the stream holds one until it ends
    }
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(b->value, 8);
    EXPECT_EQ(a.use_count(), 1);
    a.release();
    b.release();
    EXPECT_EQ(Item::alive, 0);
}

// A reference that passed one type check is checked again for another:
// an Item read as Item, then referenced as Special, is refused; a Special
// read as Item comes back as Special.
TEST(SharedRef, ReferencesAreCheckedForTheTypeTheyAskFor) {
    Out o;
    SharedRef<Item> plain(new Item(1));
    SharedRef<Item> special(new Special);
    for (int i = 0; i < 2; ++i) {
        io::write_shared_ref(o.out, plain);
        io::write_shared_ref(o.out, special);
    }
    {
        // An Item read as Item and a Special read as Item are accepted. A back-reference to the
        // plain Item asked for as Special is refused: the read fails, c stays empty, and the
        // stream is marked failed.
        In r(o.buf, 0);
        SharedRef<Item> a, b;
        SharedRef<Special> c, d;
        ASSERT_TRUE(io::read_shared_ref(r.in, a));
        ASSERT_TRUE(io::read_shared_ref(r.in, b));
        EXPECT_FALSE(io::read_shared_ref(r.in, c));
        EXPECT_FALSE(c);
        EXPECT_TRUE(r.in.fail());
    }
    {
        In r(o.buf, 0);
        SharedRef<Item> a, b;
        SharedRef<Special> c;
        ASSERT_TRUE(io::read_shared_ref(r.in, a));
        ASSERT_TRUE(io::read_shared_ref(r.in, b));
        ASSERT_TRUE(io::read_shared_ref(r.in, a));  // plain again as Item
        // The back-reference to the Special asked for as Special passes and returns the object
        // already read as b.
        ASSERT_TRUE(io::read_shared_ref(r.in, c));
        EXPECT_EQ(c.get(), b.get());
        EXPECT_TRUE(r.in.good());
    }
    plain.release();
    special.release();
    EXPECT_EQ(Item::alive, 0);
}

// Objects that died in a scattered order leave their blocks scattered over
// the heap; a large read has the heap merge them first, so that the objects
// it makes lie one after another instead of where the dead ones lay.
TEST(SharedRef, LargeReadMakesItsObjectsOneAfterAnother) {
    // The test is skipped unless the platform heap can merge free blocks.
    if (!platform::HeapMerge::effective()) GTEST_SKIP() << "the heap is a sanitizer's or another C library's";
    constexpr int count = 8000;
    Out o;
    {
        std::vector<SharedRef<Item>> items;
        for (int i = 0; i < count; ++i) items.emplace_back(new Item(i));
        for (const auto& item : items) ASSERT_TRUE(io::write_shared_ref(o.out, item));
    }
    // An input of at least 64 KiB counts as a large read here.
    ASSERT_GE(o.buf.size(), 64u * 1024);  // a large input
    std::vector<SharedRef<Item>> back(count);
    auto read_back = [&] {
        In r(o.buf);
        for (auto& ref : back) io::read_shared_ref(r.in, ref);
        return r.in.good();
    };
    ASSERT_TRUE(read_back());
    // They die in a shuffled order; the next read makes objects of the
    // same size.
    std::shuffle(back.begin(), back.end(), std::mt19937(5));
    for (auto& ref : back) ref.release();
    ASSERT_TRUE(read_back());
    // Object and count blocks alternate: each object follows the one
    // before it by a few dozen bytes.
    int in_order = 0;
    for (int i = 1; i < count; ++i) {
        const auto before = reinterpret_cast<std::uintptr_t>(back[i - 1].get());
        const auto at = reinterpret_cast<std::uintptr_t>(back[i].get());
        // A neighbour counts as in order when it lies above the previous object and at most 128
        // bytes beyond it. At least 90% of the 7999 neighbour pairs must be in order.
        if (at > before && at - before <= 128) ++in_order;
        EXPECT_EQ(back[i]->value, i);
    }
    EXPECT_GT(in_order, count * 9 / 10);
    back.clear();
    EXPECT_EQ(Item::alive, 0);
}
