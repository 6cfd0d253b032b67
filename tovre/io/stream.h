// Object streams: the binary format of every save file, autosave and level
// ".dat" file.
//
// A stream is a 21-byte header ("tovre::io::Stream" and an int32 options
// word) followed by whatever the writer put into it, in order: primitive
// values (little-endian), strings (int32 length + bytes), containers (int32
// count + items) and object records (identity, factory record, body length,
// body). An object written more than once is stored once and referenced by
// its identity afterwards; readers re-create objects through the factories
// registered under their class names ("tovre/factory.h").
//
// Writing a save (through a temporary file that replaces the target only
// when everything was written, see "tovre/io/stream_file.h"):
//     tovre::io::SaveStream out;
//     if (!out.open(path)) ...                 // logged; with mask 13 it throws
//     tovre::io::write_byte(out, 0);
//     tovre::io::write_object(out, game.get());
//     if (!out.commit()) ...                   // the save failed; old file kept
// (tovre::io::OFStream writes a file in place; its close() is false when
// any write failed.)
// Reading it back:
//     tovre::io::IFStream in(path, 8, 13);     // throws io::Failure on error
//     std::uint8_t version; tovre::io::read(in, version);
//     std::unique_ptr<Game> game; tovre::io::read_object(in, game);
//
// Failures: every operation checks the stream first. A reading stream that
// is not good reads nothing more; a writing stream that is not good writes
// nothing more. State bits that meet the exception mask (default 13: bad,
// fail, incomplete) raise tovre::io::Failure at once; with a smaller mask
// the caller looks at state() / good() itself. Damaged input never makes a
// reader allocate more than the bytes left in the stream, never returns an
// object of another type than the one asked for, and never hands one object
// to two owners.
//
// Per-class bodies: see "tovre/io/object.h". Shared and weak pointers:
// "tovre/shared_ref.h". File streams: "tovre/io/stream_file.h".
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "tovre/io/object.h"

namespace tovre {
class AbstractFactory;
class ErrorInfo;
class PtrRefs;
}  // namespace tovre

namespace tovre::io {

class FileBuf;
class Registry;
class Registry1;
struct ObjectHolder;
namespace detail {
class SharedTable;

// Values up to this size that the buffer's get or put area holds room for
// are copied in and out directly; larger ones always go through the
// buffer's own functions.
inline constexpr std::size_t direct_limit = 1 << 20;

// The get area of any stream buffer, reached through pointers to the
// members of a class derived from it.
struct GetArea : std::streambuf {
    static char* next(std::streambuf& b) { return (b.*&GetArea::gptr)(); }
    static char* end(std::streambuf& b) { return (b.*&GetArea::egptr)(); }
    static void bump(std::streambuf& b, std::size_t n) { (b.*&GetArea::gbump)(static_cast<int>(n)); }
};
}  // namespace detail

// The 17 bytes that open every stream with a header.
inline constexpr char stream_magic[17] = {'t', 'o', 'v', 'r', 'e', ':', ':', 'i', 'o',
                                          ':', ':', 'S', 't', 'r', 'e', 'a', 'm'};

// A check that an object read is of the type asked for.
struct TypeCheck {
    bool (*is_a)(const Object*) = nullptr;          // null accepts every object
    const std::type_info* expected = nullptr;       // the expected type, for the log
};

// An object of exactly type T (the common case) passes without a cast
// through its class tree.
template <class T>
TypeCheck type_check() {
    return TypeCheck{[](const Object* o) { return typeid(*o) == typeid(T) || dynamic_cast<const T*>(o) != nullptr; },
                     &typeid(T)};
}

// Virtual base of every stream: buffer, registry, state, mask, options and
// the per-stream tables.
class Stream {
public:
    // State bits.
    static constexpr std::uint32_t goodbit = 0;
    static constexpr std::uint32_t badbit = 1;         // no buffer, or a body raised
    static constexpr std::uint32_t eofbit = 2;         // fewer bytes moved than asked
    static constexpr std::uint32_t failbit = 4;        // an operation failed
    static constexpr std::uint32_t incompletebit = 8;  // an object skipped / a length not patched
    static constexpr std::uint32_t default_mask = badbit | failbit | incompletebit;

    // Options.
    static constexpr std::uint32_t body_lengths = 2;  // bodies carry their int32 length
    static constexpr std::uint32_t no_header = 4;     // opening neither writes nor reads a header
    static constexpr std::uint32_t default_options = body_lengths;

    // Open modes of file streams (the file layer's bits).
    static constexpr std::uint32_t mode_binary = 4;
    static constexpr std::uint32_t mode_in = 8;
    static constexpr std::uint32_t mode_out = 16;
    static constexpr std::uint32_t mode_truncate = 32;

    // Deepest nesting of object bodies a reader accepts.
    static constexpr int max_depth = 256;

    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    virtual ~Stream();

    // Empty for every stream of the system.
    virtual std::string description() const;

    // Puts the stream on a buffer with a registry (may be null: a Registry2
    // is created on first use) and the defaults: good (bad without buffer),
    // mask 13, options 2.
    void init(std::streambuf* buffer, Registry* registry);
    void set_registry(Registry* registry);
    // The registry in use; creates the default one when there is none.
    Registry& registry();
    std::streambuf* buffer() const noexcept { return buffer_; }

    std::uint32_t state() const noexcept { return state_; }
    // Good for reading and writing: no bit but incompletebit.
    bool good() const noexcept { return (state_ & ~incompletebit) == 0; }
    bool fail() const noexcept { return (state_ & (failbit | badbit)) != 0; }
    bool eof() const noexcept { return (state_ & eofbit) != 0; }
    // Adds bits (badbit too when there is no buffer); raises io::Failure
    // (with the given detail, when any) when the state then meets the mask.
    void set_state(std::uint32_t bits, const ErrorInfo* info = nullptr);
    std::uint32_t mask() const noexcept { return mask_; }
    // Sets the mask; raises when the state already meets it.
    void set_mask(std::uint32_t mask);
    std::uint32_t options() const noexcept { return options_; }
    void set_options(std::uint32_t options) noexcept { options_ = options; }

    // Raises io::Failure: "i/o error" (or the given info's text) followed by
    // the stream's file name or buffer kind.
    [[noreturn]] void throw_failure_(const ErrorInfo* info = nullptr);

    // Forgets identities, written objects, class names and the tables of
    // shared pointers (done when a file stream closes).
    void reset();

    // Position in the buffer; -1 without a buffer, after a failure, or when
    // the buffer cannot tell.
    std::int64_t tell() const noexcept;
    // Moves to a position; false (and failbit) when that fails.
    bool seek(std::int64_t position);
    // Bytes left before the end of the input, -1 when unknown.
    std::int64_t bytes_left() const noexcept;

    // Tables of the shared and weak pointers read or written ("shared_ref.h").
    detail::SharedTable& shared_table();

    // Name used in failures when the stream has no file.
    void set_name(std::string name) { name_ = std::move(name); }

protected:
    Stream();
    Stream(std::streambuf* buffer, Registry* registry);

    // Learns the buffer's position (and, for input, its end).
    void locate_(bool input);
    // The registry, its tables sized for the bytes left on first use.
    Registry& input_registry();
    // A registry the stream does not own and that replaces the current one.
    void drop_tables_() noexcept;
    // Checks done before every primitive read; false when nothing may be read.
    bool check_read_();
    // Checks done before every primitive write; false when nothing may be written.
    bool check_write_();
    // Adds bits without raising.
    void add_state_(std::uint32_t bits) noexcept;
    // Replaces the state (badbit kept without a buffer) and raises per mask.
    void reset_state_(std::uint32_t bits);
    // Opens a file stream's file (closing what it held) for input or output
    // and learns its position; a file that does not open fails the stream.
    // The caller reads or writes the header. Defined with the file streams.
    bool open_file_(FileBuf& file, const std::string& file_name, std::uint32_t mode, std::uint32_t mask,
                    bool input);

    std::string name_;
    std::streambuf* buffer_ = nullptr;
    std::string file_name_;  // the file of a file stream, for failures
    Registry* registry_ = nullptr;
    bool owns_registry_ = false;
    std::uint32_t state_ = badbit;
    std::uint32_t mask_ = default_mask;
    std::uint32_t options_ = default_options;
    std::int64_t pos_ = -1;  // the buffer's position as this stream moved it
    std::int64_t end_ = -1;  // end of the input, -1 when unknown
    int depth_ = 0;          // object bodies being read or written
    std::unique_ptr<detail::SharedTable> shared_;
    bool input_ = false;
    bool sized_ = false;  // the registry's tables are sized for the input

    friend class IStream;
    friend class OStream;
};

// The result of reading an object record.
struct ObjectRead {
    Object* object = nullptr;  // null for a null pointer or a failure
    bool created = false;      // true for the record's first occurrence (a new object)
    std::uint32_t identity = 0;
    AbstractFactory* factory = nullptr;  // the factory that created a new object
};

// The result of reading a shared block record.
struct BlockRead {
    void* block = nullptr;
    bool created = false;
    std::uint32_t identity = 0;
};

class IStream : public virtual Stream {
public:
    IStream();
    // No header is read (streams kept in memory have none).
    IStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~IStream() override;

    // Reads n bytes; fewer: eofbit + failbit. Bytes that the buffer's get
    // area holds are copied straight out (the values of a record, read one
    // by one, take no call each).
    bool read_bytes(void* data, std::size_t n) {
        if (buffer_ && good() && n <= detail::direct_limit) {
            char* at = detail::GetArea::next(*buffer_);
            if (at && static_cast<std::size_t>(detail::GetArea::end(*buffer_) - at) >= n) {
                if (n) std::memcpy(data, at, n);
                detail::GetArea::bump(*buffer_, n);
                if (pos_ >= 0) pos_ += static_cast<std::int64_t>(n);
                return true;
            }
        }
        return read_bytes_slow_(data, n);
    }
    // Reads up to n bytes; returns the number read (eofbit when fewer,
    // failbit too when none).
    std::size_t read_some(void* data, std::size_t n);

    // Recognises the header or a legacy stream (done by opening).
    void read_header();

    // Reads an object record; the caller's factory wins over the stored
    // class name. The caller owns a new object (see ObjectRead::created);
    // a back-reference returns the object created before. Prefer the typed
    // io::read_object below, which owns what it reads.
    Object* read_object(AbstractFactory* factory = nullptr);
    // The same, with the type check done before the body is read.
    ObjectRead read_object_checked(AbstractFactory* factory, const TypeCheck& check);

    // Reads a shared block record. `expected_name` (when not empty) must be
    // the stored type name. A new block comes from the factory (or, without
    // one, from the current tovre::Allocator, of the stored size: free it
    // with free_block); `created` tells whether it is new.
    void* read_shared_block(AbstractFactory* factory = nullptr);
    BlockRead read_shared_block_checked(AbstractFactory* factory, std::string_view expected_name);
    static void free_block(void* block) noexcept;

    // After a failure: forgets a record created by this stream and destroys
    // it through its factory, unless a shared pointer read from the stream
    // holds it.
    void discard_new_object(std::uint32_t identity, AbstractFactory* factory, void* object) noexcept;

    // Reads an int32 length and skips that many bytes.
    bool skip_object();
    // Skips n bytes.
    bool skip(std::int64_t n);

private:
    // read_bytes through the buffer's own functions.
    bool read_bytes_slow_(void* data, std::size_t n);
    void read_body_(ObjectHolder& holder, std::uint32_t identity, const TypeCheck& check, ObjectRead& result);
    // Fails the stream on a record of another type than asked for.
    void wrong_type_(const std::string* stored, const std::type_info* expected);
    // The number (1..65535) of a type check in this stream, 0 when there
    // are too many to number.
    std::uint16_t check_number_(const TypeCheck& check);

    std::vector<bool (*)(const Object*)> checks_;  // the type checks met, by number - 1

    std::unique_ptr<Registry1> legacy_registry_;
};

class OStream : public virtual Stream {
public:
    OStream();
    // No header is written.
    OStream(std::streambuf* buffer, Registry* registry = nullptr);
    ~OStream() override;

    // Writes n bytes; fewer: eofbit + failbit, false.
    bool write_bytes(const void* data, std::size_t n);

    // Writes the header (done by opening).
    void write_header();

    // Writes an object record under an explicit type name. Prefer the typed
    // io::write_object below, which finds the registered name itself.
    bool write_object(const Object* object, std::string_view type_name, bool untracked = false);
    // Writes a shared block record (a block of plain bytes shared by
    // several references).
    bool write_shared_block(const void* data, std::int32_t size, std::string_view type_name,
                            bool untracked = false);
    // The same with an identity key of its own (the block's bytes may live
    // elsewhere).
    bool write_keyed_block(const void* key, const void* data, std::int32_t size, std::string_view type_name,
                           bool untracked = false);

    // Writes out what the buffer holds; failbit (raising per mask) when the
    // buffer cannot.
    bool flush();
};

// ---------------------------------------------------------------------------
// Primitive values. Writers return false when nothing (or not everything)
// was written; readers return false when the value could not be read (the
// target is then left as it was, or zero).

bool write_byte(OStream& out, std::uint8_t value);
bool write_raw1(OStream& out, const void* data);
bool write_raw4(OStream& out, const void* data);   // the 4 bytes as they are in memory
bool write_raw8(OStream& out, const void* data);   // 8 raw bytes (a point)
bool write_raw12(OStream& out, const void* data);  // 12 raw bytes (a level identifier)
inline bool read_byte(IStream& in, std::uint8_t& value) { return in.read_bytes(&value, 1); }
inline bool read_raw1(IStream& in, void* data) { return in.read_bytes(data, 1); }
inline bool read_raw4(IStream& in, void* data) { return in.read_bytes(data, 4); }
inline bool read_raw8(IStream& in, void* data) { return in.read_bytes(data, 8); }
inline bool read_raw12(IStream& in, void* data) { return in.read_bytes(data, 12); }

// Typed values, stored little-endian.
bool write(OStream& out, bool value);
bool write(OStream& out, std::uint8_t value);
bool write(OStream& out, std::int32_t value);
bool write(OStream& out, std::uint32_t value);
bool write(OStream& out, float value);
inline bool read(IStream& in, bool& value) {
    std::uint8_t b = 0;
    if (!in.read_bytes(&b, 1)) return false;
    value = b != 0;
    return true;
}
inline bool read(IStream& in, std::uint8_t& value) { return in.read_bytes(&value, 1); }
inline bool read(IStream& in, std::uint32_t& value) {
    unsigned char b[4];
    if (!in.read_bytes(b, 4)) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
}
inline bool read(IStream& in, std::int32_t& value) {
    std::uint32_t u = 0;
    if (!read(in, u)) return false;
    value = static_cast<std::int32_t>(u);
    return true;
}
inline bool read(IStream& in, float& value) {
    std::uint32_t u = 0;
    if (!read(in, u)) return false;
    value = std::bit_cast<float>(u);
    return true;
}

// Strings and byte blocks: int32 n, then n bytes. A stored length of -1
// reads as empty; lengths below -1 or beyond the bytes left fail the stream.
bool write_string(OStream& out, const char* data, std::int32_t n);
bool write(OStream& out, std::string_view value);
inline bool write(OStream& out, const std::string& value) { return write(out, std::string_view(value)); }
inline bool write(OStream& out, const char* value) { return write(out, std::string_view(value)); }
bool read_string(IStream& in, std::string& value);
inline bool read(IStream& in, std::string& value) { return read_string(in, value); }

// Containers: int32 count, then the items. Readers also take the marker -2
// followed by the real count. read_count fails the stream on a negative
// count and on one whose items (each at least min_item_size bytes) cannot
// fit in the bytes left.
bool write_count(OStream& out, std::size_t count);
bool read_count(IStream& in, std::int32_t& count, std::size_t min_item_size = 1);

// Writes a sequence with a function (OStream&, const item&) -> bool.
template <class Container, class WriteItem>
bool write_seq(OStream& out, const Container& items, WriteItem&& write_item) {
    if (!write_count(out, static_cast<std::size_t>(std::size(items)))) return false;
    for (const auto& item : items)
        if (!write_item(out, item)) return false;
    return true;
}
// Reads a sequence into a vector with a function (IStream&, item&) -> bool.
template <class T, class Alloc, class ReadItem>
bool read_seq(IStream& in, std::vector<T, Alloc>& items, ReadItem&& read_item, std::size_t min_item_size = 1) {
    items.clear();
    std::int32_t count = 0;
    if (!read_count(in, count, min_item_size)) return false;
    // Where the end of the input is unknown the count is unchecked: reserve
    // only a little and let the reads fail at the real end.
    std::size_t room = static_cast<std::size_t>(count);
    if (in.bytes_left() < 0 && room > 1024) room = 1024;
    items.reserve(room);
    for (std::int32_t i = 0; i < count; ++i) {
        T item{};
        if (!read_item(in, item)) return false;
        items.push_back(std::move(item));
    }
    return true;
}

namespace detail {
template <class T>
constexpr std::size_t min_size() {
    if constexpr (std::is_same_v<T, std::string>) return 4;
    else if constexpr (std::is_arithmetic_v<T>) return sizeof(T);
    else return 1;
}
}  // namespace detail

// Vectors of the typed values above (and of strings, and of vectors).
template <class T, class Alloc>
bool write(OStream& out, const std::vector<T, Alloc>& items) {
    return write_seq(out, items, [](OStream& o, const T& item) { return write(o, item); });
}
template <class T, class Alloc>
bool read(IStream& in, std::vector<T, Alloc>& items) {
    return read_seq(in, items, [](IStream& i, T& item) { return read(i, item); }, detail::min_size<T>());
}

// The 28-byte element record: 8 raw bytes, an int32, 8 raw bytes, 8 raw bytes.
struct ElementRecord {
    std::array<std::uint8_t, 8> first{};
    std::int32_t value = 0;
    std::array<std::uint8_t, 8> second{};
    std::array<std::uint8_t, 8> third{};
};
bool write_vector(OStream& out, const ElementRecord* first, const ElementRecord* last, std::int32_t count);
bool read_vector(IStream& in, std::vector<ElementRecord>& items);

// The optional level record: version byte 0, bool present, the 12-byte
// level identifier when present, then a string.
struct OptionalLevelRecord {
    bool present = false;
    std::array<std::uint8_t, 12> level{};
    std::string text;
};
bool write_optional_record(OStream& out, const OptionalLevelRecord& record);
bool read_optional_record(IStream& in, OptionalLevelRecord& record);

// ---------------------------------------------------------------------------
// Objects through typed pointers.

// Writes an object record for `object` (null writes identity 0) under the
// registered name of its most-derived class. Fails the stream when that
// class has no registered name.
bool write_object(OStream& out, const Object* object);
template <class T, class D>
bool write_object(OStream& out, const std::unique_ptr<T, D>& object) {
    return write_object(out, static_cast<const Object*>(object.get()));
}

// Reads an object record that the target owns alone: a new object of type T
// (or derived), or null. A record of another class, or a back-reference to
// an object read before (which has an owner already), fails the stream and
// leaves the target null.
Object* read_owned_object(IStream& in, const TypeCheck& check);
template <class T, class D>
bool read_object(IStream& in, std::unique_ptr<T, D>& target) {
    target.reset();
    Object* o = read_owned_object(in, type_check<T>());
    target.reset(dynamic_cast<T*>(o));
    return in.good();
}

}  // namespace tovre::io
