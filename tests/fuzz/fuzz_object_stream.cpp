// Reads arbitrary bytes as an object stream of a few registered classes,
// through every kind of pointer: owned, SharedRef, boost and std shared and
// weak pointers, plain-data blocks, plus strings, containers and records.
// After the header, each step reads one byte that chooses what to read
// next. Every input is read twice: with the default exception mask and with
// mask 0 (the reader looks at the state itself).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/shared_ref.h"

namespace {

namespace io = tovre::io;

// A plain-data block with no factory entry, read only through `read_shared_data_ref` in case 6
// under `zone_name`.
struct Zone {
    std::int32_t a = 0;
    std::int32_t b = 0;
};
constexpr const char* zone_name = "struct tovre::fuzz::Zone";

// `write` and `read` handle `value` and then `text` in the same order; if they drift apart,
// streams made by `write` stop reading back.
struct Leaf : io::Object {
    std::int32_t value = 0;
    std::string text;
    void write(io::OStream& out) const override {
        io::write(out, value);
        io::write(out, text);
    }
    void read(io::IStream& in) override {
        io::read(in, value);
        io::read(in, text);
    }
};
TOVRE_REGISTER_FACTORY(Leaf, "class tovre::fuzz::Leaf");

// Nests every pointer kind, including a child `Holder`, so a single object read recurses through
// owned, shared, weak and nested objects.
struct Holder : io::Object {
    std::string name;
    std::vector<float> values;
    std::unique_ptr<Leaf> owned;
    tovre::SharedRef<Leaf> shared;
    boost::weak_ptr<Leaf> watched;
    std::shared_ptr<Leaf> std_shared;
    std::unique_ptr<Holder> child;
    void write(io::OStream& out) const override {
        // A leading byte of 1; `read` takes it into `version` but never checks it.
        io::write_byte(out, 1);
        io::write(out, name);
        io::write(out, values);
        io::write_object(out, owned);
        io::write_shared_ref(out, shared);
        io::write_weak_ptr(out, watched);
        io::write_shared_ptr(out, std_shared);
        io::write_object(out, child);
    }
    // Fields come in exactly the order `write` puts them.
    void read(io::IStream& in) override {
        std::uint8_t version = 0;
        io::read(in, version);
        io::read(in, name);
        io::read(in, values);
        io::read_object(in, owned);
        io::read_shared_ref(in, shared);
        io::read_weak_ptr(in, watched);
        io::read_shared_ptr(in, std_shared);
        io::read_object(in, child);
    }
};
TOVRE_REGISTER_FACTORY(Holder, "class tovre::fuzz::Holder");

// What one pass read (kept to the end, so that sharing is exercised).
struct Results {
    // Kept alive until the pass ends, so weak pointers read later can still point at objects that
    // earlier shared reads made.
    std::vector<std::unique_ptr<Holder>> holders;
    std::vector<tovre::SharedRef<Leaf>> refs;
    std::vector<boost::shared_ptr<Leaf>> boost_ptrs;
    std::vector<boost::weak_ptr<Leaf>> boost_weak;
    std::vector<std::shared_ptr<Leaf>> std_ptrs;
    std::vector<std::weak_ptr<Leaf>> std_weak;
    std::vector<tovre::SharedRef<Zone>> zones;
};

// Reads the header, then at most 64 steps. Each step takes one byte and `op % 8` picks the reader;
// for example, op 13 gives 5, a std weak pointer. The loop stops at the first byte it cannot read,
// or as soon as `in.good()` turns false, which is how a failed read ends the pass when nothing
// throws.
void read_all(io::IStream& in, Results& r) {
    in.read_header();
    for (int step = 0; step < 64 && in.good(); ++step) {
        std::uint8_t op = 0;
        if (!io::read(in, op)) break;
        switch (op % 8) {
        case 0: {
            std::unique_ptr<Holder> h;
            io::read_object(in, h);
            r.holders.push_back(std::move(h));
            break;
        }
        case 1:
            // The element is added first and then filled in place, so the target already lives in
            // the vector when the read runs.
            r.refs.emplace_back();
            io::read_shared_ref(in, r.refs.back());
            break;
        case 2:
            r.boost_ptrs.emplace_back();
            io::read_shared_ptr(in, r.boost_ptrs.back());
            break;
        case 3:
            r.boost_weak.emplace_back();
            io::read_weak_ptr(in, r.boost_weak.back());
            break;
        case 4:
            r.std_ptrs.emplace_back();
            io::read_shared_ptr(in, r.std_ptrs.back());
            break;
        case 5:
            r.std_weak.emplace_back();
            io::read_weak_ptr(in, r.std_weak.back());
            break;
        case 6:
            r.zones.emplace_back();
            io::read_shared_data_ref(in, r.zones.back(), zone_name);
            break;
        // Everything read here goes into locals that are dropped; only the reading itself is
        // exercised.
        case 7: {
            std::string s;
            std::vector<std::int32_t> v;
            std::vector<io::ElementRecord> e;
            io::OptionalLevelRecord o;
            io::read(in, s);
            io::read(in, v);
            io::read_vector(in, e);
            io::read_optional_record(in, o);
            break;
        }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The default mask makes failures throw `io::Failure`; with 0 nothing throws, and `read_all`
    // has to stop on `in.good()`.
    for (std::uint32_t mask : {io::Stream::default_mask, 0u}) {
        // A fresh buffer and a fresh `Results` each pass, so the second pass starts again at the
        // input's first byte and shares nothing with the first.
        io::MemBuf buf;
        buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        Results results;
        io::IStream in(&buf);
        in.set_mask(mask);
        // Only `io::Failure` is caught, so any other exception escapes to the fuzzer as a finding.
        try {
            read_all(in, results);
        } catch (const io::Failure&) {
        }
    }
    return 0;
}
