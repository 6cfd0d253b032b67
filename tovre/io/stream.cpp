// Object streams: state, header, primitive values, object and shared block
// records.
#include "tovre/io/stream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <streambuf>
#include <string>

#include "platform/fs.h"
#include "tovre/allocator.h"
#include "tovre/exception.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream_log.h"
#include "tovre/io/stream_shared.h"
#include "tovre/log.h"
#include "tovre/registry.h"

namespace tovre::io {

// ---------------------------------------------------------------- logging

namespace detail {

// The channel is built on first use, so logging works during static initialization of other files.
const LogChannel& io_error_log() {
    static const LogChannel channel("tovre.io", log_error);
    return channel;
}

const LogChannel& io_warning_log() {
    static const LogChannel channel("tovre.io", log_warning);
    return channel;
}

void log_io_error(std::string_view text) { io_error_log().entry() << text << std::endl; }
void log_io_warning(std::string_view text) { io_warning_log().entry() << text << std::endl; }

}  // namespace detail

namespace {

// Chunk used to read blocks whose size cannot be checked against the end.
constexpr std::size_t read_chunk = 64 * 1024;

// Least significant byte first, whatever the host's order: v = 0x01020304 gives the bytes 04 03 02
// 01.
template <class U>
void store_le(unsigned char* out, U v) {
    for (std::size_t i = 0; i < sizeof(U); ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::ios_base::openmode direction(bool input) { return input ? std::ios_base::in : std::ios_base::out; }

// The put area of any stream buffer, reached through pointers to the
// members of a class derived from it: values that fit in the area are
// copied in directly, without a virtual call per value (the get area:
// detail::GetArea in the header).
struct Areas : std::streambuf {
    // &Areas::pbase names std::streambuf's protected member, so the pointer has streambuf member
    // type and can be applied to any buffer, not only to an Areas.
    static char* put_base(std::streambuf& b) { return (b.*&Areas::pbase)(); }
    static char* put(std::streambuf& b) { return (b.*&Areas::pptr)(); }
    static char* put_end(std::streambuf& b) { return (b.*&Areas::epptr)(); }
    // Callers pass at most detail::direct_limit bytes, and write_object passes nothing here, so
    // the cast to int keeps the value.
    static void put_bump(std::streambuf& b, std::size_t n) { (b.*&Areas::pbump)(static_cast<int>(n)); }
};

}  // namespace

// ---------------------------------------------------------------- Stream

Stream::Stream() = default;

Stream::Stream(std::streambuf* buffer, Registry* registry) { init(buffer, registry); }

// Tables are dropped before an owned registry is deleted, because their entries refer to it.
Stream::~Stream() {
    drop_tables_();
    if (owns_registry_) delete registry_;
}

std::string Stream::description() const { return std::string(); }

// Clearing sized_ makes the next input read tell the registry again how many bytes are left.
void Stream::drop_tables_() noexcept {
    shared_.reset();
    sized_ = false;
}

// A null buffer starts the stream bad. A registry owned before is deleted and the new one is only
// borrowed. Position and end become unknown (-1) until locate_ runs, which the derived
// constructors do.
void Stream::init(std::streambuf* buffer, Registry* registry) {
    drop_tables_();
    buffer_ = buffer;
    state_ = buffer ? goodbit : badbit;
    mask_ = default_mask;
    options_ = default_options;
    if (owns_registry_) delete registry_;
    owns_registry_ = false;
    registry_ = registry;
    file_name_.clear();
    pos_ = -1;
    end_ = -1;
    depth_ = 0;
}

// Setting the same registry again keeps the tables; any other change drops them, because they are
// tied to the old registry.
void Stream::set_registry(Registry* registry) {
    if (registry == registry_) return;
    drop_tables_();
    if (owns_registry_) delete registry_;
    owns_registry_ = false;
    registry_ = registry;
}

// With no registry set, a Registry2 is created on demand and owned, so the destructor, init and
// set_registry delete it.
Registry& Stream::registry() {
    if (!registry_) {
        registry_ = new Registry2();
        owns_registry_ = true;
    }
    return *registry_;
}

// Never throws; the throwing paths call set_state, reset_state_ or throw_failure_ after it.
// Without a buffer, badbit always stays on.
void Stream::add_state_(std::uint32_t bits) noexcept {
    state_ |= bits;
    if (!buffer_) state_ |= badbit;
}

void Stream::set_state(std::uint32_t bits, const ErrorInfo* info) {
    add_state_(bits);
    if (state_ & mask_) throw_failure_(info);
}

// Replaces the state instead of adding to it, and still throws when a masked bit remains.
void Stream::reset_state_(std::uint32_t bits) {
    state_ = bits | (buffer_ ? goodbit : badbit);
    if (state_ & mask_) throw_failure_();
}

// A mask that already matches the current state throws at once.
void Stream::set_mask(std::uint32_t mask) {
    mask_ = mask;
    if (state_ & mask_) throw_failure_();
}

// A name is added only when the inner error has none: the file name with its separators made "/",
// else the buffer's dynamic type name, else the stream's own name.
void Stream::throw_failure_(const ErrorInfo* info) {
    TextualErrorInfo fallback("i/o error");
    const ErrorInfo* inner = info ? info : &fallback;
    std::string detail;
    if (!inner->detail || !*inner->detail) {
        // The file as the file layer names it in the log: "/" only.
        if (!file_name_.empty()) detail = platform::fs::normalize_separators(file_name_);
        else if (buffer_) detail = type_name(typeid(*buffer_));
        else detail = name_;
    }
    ErrorInfo wrapper(detail.empty() ? nullptr : detail.c_str(), inner);
    report_and_throw(SourceLocation{"stream", 75, "tovre::io::Stream::throw_failure_"}, Failure(wrapper));
}

// The shared table and the registry contents are cleared, but the buffer, state, options and
// position stay.
void Stream::reset() {
    drop_tables_();
    if (registry_) registry_->reset();
    depth_ = 0;
}

// Reports the tracked position, not the buffer's, so it costs no virtual call; a failed stream
// reports -1.
std::int64_t Stream::tell() const noexcept {
    if (!buffer_ || (state_ & failbit)) return -1;
    return pos_;
}

// The buffer is asked for the read or the write position according to input_. pos_ changes only on
// success, and the state bits are left alone.
bool Stream::seek(std::int64_t position) {
    if (!buffer_ || position < 0) return false;
    auto r = buffer_->pubseekpos(std::streampos(std::streamoff(position)), direction(input_));
    if (std::streamoff(r) < 0) return false;
    pos_ = position;
    return true;
}

// -1 when the end or the position is unknown; a position past the end gives 0 instead of a
// negative count.
std::int64_t Stream::bytes_left() const noexcept {
    if (end_ < 0 || pos_ < 0) return -1;
    return end_ > pos_ ? end_ - pos_ : 0;
}

// Created on first use; for input it is told the remaining bytes at that moment.
detail::SharedTable& Stream::shared_table() {
    if (!shared_) {
        shared_ = std::make_unique<detail::SharedTable>();
        if (input_) shared_->expect_input(bytes_left());
    }
    return *shared_;
}

// The registry is told the remaining bytes once per table lifetime; drop_tables_ clears sized_ so
// that this happens again.
Registry& Stream::input_registry() {
    Registry& reg = registry();
    if (!sized_) {
        sized_ = true;
        reg.expect_input(bytes_left());
    }
    return reg;
}

// The end is needed only for input. A MemBuf gives its written size directly, because its seek
// from the end counts from the capacity. Other buffers are sent to the end and back, and if the
// return fails both values become unknown, since the read position is lost.
void Stream::locate_(bool input) {
    input_ = input;
    pos_ = -1;
    end_ = -1;
    if (!buffer_) return;
    const auto which = direction(input);
    std::streamoff p = buffer_->pubseekoff(0, std::ios_base::cur, which);
    if (p < 0) return;
    pos_ = p;
    if (!input) return;
    if (auto* mem = dynamic_cast<MemBuf*>(buffer_)) {
        end_ = static_cast<std::int64_t>(mem->size());
        return;
    }
    std::streamoff e = buffer_->pubseekoff(0, std::ios_base::end, which);
    if (e >= 0) end_ = e;
    if (std::streamoff(buffer_->pubseekpos(std::streampos(p), which)) < 0) {
        pos_ = -1;
        end_ = -1;
    }
}

// A stream that is only at eof is also given failbit here, so a read after eof fails.
bool Stream::check_read_() {
    if (!buffer_) {
        set_state(badbit | failbit);
        return false;
    }
    if (!good()) {
        set_state(failbit);
        return false;
    }
    return true;
}

// A stream that is not good fails without getting new bits; only a missing buffer adds them.
bool Stream::check_write_() {
    if (!good()) return false;
    if (!buffer_) {
        set_state(badbit | failbit);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- IStream

IStream::IStream() { input_ = true; }

// The position and the end are found at once, so that bytes_left can bound lengths from the first
// read.
IStream::IStream(std::streambuf* buffer, Registry* registry) {
    init(buffer, registry);
    locate_(true);
}

IStream::~IStream() {
    // The shared table may hold objects whose destruction must not outlive
    // the registry that the legacy registry pointer refers to.
    drop_tables_();
    // legacy_registry_ is destroyed before ~Stream runs, so registry_ must not keep pointing into
    // it.
    if (registry_ == legacy_registry_.get()) registry_ = nullptr;
}

// pos_ advances by what was actually read, even when the read is short, so it stays right after a
// failure.
bool IStream::read_bytes_slow_(void* data, std::size_t n) {
    if (!check_read_()) return false;
    if (n == 0) return true;
    std::streamsize got = buffer_->sgetn(static_cast<char*>(data), static_cast<std::streamsize>(n));
    if (got < 0) got = 0;
    if (pos_ >= 0) pos_ += got;
    if (static_cast<std::size_t>(got) < n) {
        set_state(eofbit | failbit);
        return false;
    }
    return true;
}

// A partial read sets only eofbit and returns the count; reading nothing at all sets eofbit and
// failbit.
std::size_t IStream::read_some(void* data, std::size_t n) {
    if (!check_read_()) return 0;
    if (n == 0) return 0;
    std::streamsize got = buffer_->sgetn(static_cast<char*>(data), static_cast<std::streamsize>(n));
    if (got < 0) got = 0;
    if (pos_ >= 0) pos_ += got;
    if (got == 0) set_state(eofbit | failbit);
    else if (static_cast<std::size_t>(got) < n) set_state(eofbit);
    return static_cast<std::size_t>(got);
}

// Without a known position, object lengths cannot be measured or patched, so body_lengths is
// cleared. Any legacy registry from an earlier header is dropped, and registry() will create a
// fresh Registry2 when it is needed.
void IStream::read_header() {
    input_ = true;
    const std::int64_t p0 = tell();
    if (p0 < 0) options_ &= ~body_lengths;
    if (registry_ == legacy_registry_.get()) registry_ = nullptr;
    legacy_registry_.reset();
    set_registry(nullptr);

    // The probe: its failure is forgotten.
    const std::uint32_t saved_state = state_;
    const std::uint32_t saved_mask = mask_;
    mask_ = badbit;
    char probe[4];
    bool probed = false;
    // During the probe, only badbit can throw, so a short stream does not raise here. The saved
    // state then replaces whatever the probe added, but badbit stays when there is no buffer.
    try {
        probed = read_bytes(probe, 4);
    } catch (...) {
        mask_ = saved_mask;
        throw;
    }
    state_ = saved_state | (buffer_ ? goodbit : badbit);
    mask_ = saved_mask;
    if (state_ & mask_) throw_failure_();

    // The magic is compared as its first 4 bytes and then the 13 that follow. After it comes a
    // 32-bit options word: the stream's own body_lengths bit is cleared, and the word, without its
    // lowest bit, is merged in.
    if (probed && std::memcmp(probe, stream_magic, 4) == 0) {
        char rest[13];
        const std::size_t got = read_some(rest, 13);
        if (got == 13 && std::memcmp(rest, stream_magic + 4, 13) == 0) {
            std::int32_t word = 0;
            if (read(*this, word)) {
                options_ = (options_ & ~body_lengths) | (static_cast<std::uint32_t>(word) & ~1u);
                return;
            }
        }
    }

    // A legacy stream: read from its first byte with the legacy records.
    reset_state_(goodbit);
    legacy_registry_ = std::make_unique<Registry1>();
    set_registry(legacy_registry_.get());
    options_ &= ~body_lengths;
    if (!seek(p0)) {
        TextualErrorInfo info("Failed to open legacy stream.");
        set_state(failbit, &info);
    }
}

void IStream::wrong_type_(const std::string* stored, const std::type_info* expected) {
    std::string text = "Object of class `";
    text += stored ? *stored : std::string("?");
    text += "' where `";
    text += expected ? type_name(*expected) : std::string("?");
    text += "' is expected.";
    detail::log_io_error(text);
    set_state(failbit);
}

// Numbers type checks by the position of their is_a function, counting from 1, so a registry entry
// can remember which check it passed. The search runs from the newest entry. 0 means no number,
// once 65535 checks exist.
std::uint16_t IStream::check_number_(const TypeCheck& check) {
    for (std::size_t i = checks_.size(); i-- > 0;)
        if (checks_[i] == check.is_a) return static_cast<std::uint16_t>(i + 1);
    if (checks_.size() >= 0xFFFF) return 0;
    checks_.push_back(check.is_a);
    return static_cast<std::uint16_t>(checks_.size());
}

// Nothing is freed when a shared pointer of this stream already holds the object. Otherwise the
// registry entry is removed first, so no later reference finds the destroyed object.
void IStream::discard_new_object(std::uint32_t identity, AbstractFactory* factory, void* object) noexcept {
    if (!object) return;
    // A shared pointer of this stream owns it.
    if (shared_ && registry_ && shared_->is_bound(*registry_, identity, object)) return;
    if (registry_) registry_->forget_object(identity);
    if (factory) factory->destroy(object);
}

Object* IStream::read_object(AbstractFactory* factory) { return read_object_checked(factory, TypeCheck{}).object; }

// The registry reads the record header. A false result means no body follows: identity 0 (a null
// object) or a reference to an earlier record, resolved by the kind stored with it.
ObjectRead IStream::read_object_checked(AbstractFactory* factory, const TypeCheck& check) {
    ObjectRead result;
    Registry& reg = input_registry();
    // Both branches fail the stream; the message is logged only when the stream was still good.
    if (depth_ >= max_depth) {
        if (!good()) {
            set_state(failbit);
            return result;
        }
        detail::log_io_error("Objects are nested too deeply.");
        set_state(failbit);
        return result;
    }
    ObjectHolder holder;
    holder.factory = factory;
    std::uint32_t identity = 0;
    const bool body = reg.read_object_header(*this, holder, identity);
    result.identity = identity;
    if (!body) {
        if (identity == 0 || !good()) return result;
        switch (holder.kind) {
        case RecordKind::none:
            return result;  // an object that was skipped reads as none
        case RecordKind::object:
            break;
        case RecordKind::block:
            wrong_type_(reg.factory_name(holder.name_id), check.expected);
            return result;
        case RecordKind::owned:
            detail::log_io_error("Object referenced again after it was read for a single owner.");
            set_state(failbit);
            return result;
        }
        // The type check is skipped only when the object was marked with this very check's number.
        // For example, an object marked 2 read again under check number 2 is returned without
        // calling is_a.
        Object* o = static_cast<Object*>(holder.object);
        // An object that passed this check before is not looked at again.
        if (o && check.is_a && (holder.checked == 0 || holder.checked != check_number_(check)) && !check.is_a(o)) {
            wrong_type_(reg.factory_name(holder.name_id), check.expected);
            return result;
        }
        result.object = o;
        return result;
    }
    if (!good()) return result;
    // For an unknown class, the body is skipped by its length and the identity is remembered as
    // none, so later references to it also read as none. incompletebit records the loss.
    if (!holder.factory) {
        // The class is unknown: skip the body by its length.
        if (skip_object()) {
            reg.remember_object(identity, nullptr, RecordKind::none, holder.name_id);
            detail::log_io_warning("Object skipped.");
            set_state(incompletebit);
        }
        return result;
    }
    // A factory that makes shared blocks cannot create an object.
    if (!holder.factory->creates_objects()) {
        wrong_type_(reg.factory_name(holder.name_id), check.expected);
        return result;
    }
    read_body_(holder, identity, check, result);
    return result;
}

// A length of -1 is the placeholder write_object leaves when it cannot patch the length; any other
// value must fit in the bytes left. The object is remembered before its body is read, so
// references inside the body to its own identity resolve to it. An exception from the body marks
// the stream bad, frees the object and is passed on.
void IStream::read_body_(ObjectHolder& holder, std::uint32_t identity, const TypeCheck& check, ObjectRead& result) {
    Registry& reg = registry();
    std::int32_t length = -1;
    const bool with_length = (options_ & body_lengths) != 0;
    if (with_length) {
        if (!read(*this, length)) return;
        const std::int64_t left = bytes_left();
        if (length < -1 || (left >= 0 && length > left)) {
            detail::log_io_error("Invalid object body length (" + std::to_string(length) + ").");
            set_state(eofbit | failbit);
            return;
        }
    }
    const std::int64_t start = tell();
    AbstractFactory* factory = holder.factory;
    Object* o = static_cast<Object*>(factory->create());
    if (check.is_a && !check.is_a(o)) {
        factory->destroy(o);
        reg.remember_object(identity, nullptr, RecordKind::none, holder.name_id);
        wrong_type_(reg.factory_name(holder.name_id), check.expected);
        return;
    }
    reg.remember_object(identity, o, RecordKind::object, holder.name_id);
    if (check.is_a)
        if (const std::uint16_t n = check_number_(check)) reg.mark_checked(identity, n);
    ++depth_;
    try {
        o->read(*this);
    } catch (...) {
        --depth_;
        add_state_(badbit | failbit);
        discard_new_object(identity, factory, o);
        throw;
    }
    --depth_;
    result.object = o;
    result.created = true;
    result.factory = factory;
    if (!with_length) return;
    const std::int64_t end = tell();
    // Compares the bytes the body consumed with the stored length. For example, with a length of
    // 12 starting at 100, ending at 112 passes and ending at 110 is "loaded less".
    if (end - start == length) return;
    std::string name = factory->name();
    if (name.empty())
        if (const std::string* stored = reg.factory_name(holder.name_id)) name = *stored;
    detail::log_io_error("Object: " + name + " - " +
                         (end > start + length ? "loaded more than must" : "loaded less than must"));
    // Without a throw, the object is still returned to the caller, with the stream marked bad.
    // Only when the mask makes this throw is it freed first.
    add_state_(badbit | failbit);
    if (state_ & mask_) {
        // Nobody receives the object: do not leave it behind.
        result = ObjectRead{};
        discard_new_object(identity, factory, o);
        throw_failure_();
    }
}

void* IStream::read_shared_block(AbstractFactory* factory) { return read_shared_block_checked(factory, {}).block; }

// An empty expected name accepts any stored type. A reference must point at a block record. A new
// block is read as a 32-bit size and its bytes: into the factory's block when it gives one,
// dropped in 64-byte pieces when it does not, and into an Allocator block of size + 1 bytes when
// there is no factory. A failed read frees whatever was created.
BlockRead IStream::read_shared_block_checked(AbstractFactory* factory, std::string_view expected_name) {
    BlockRead result;
    Registry& reg = input_registry();
    ObjectHolder holder;
    holder.factory = factory;
    std::uint32_t identity = 0;
    const bool body = reg.read_object_header(*this, holder, identity);
    result.identity = identity;
    auto name_matches = [&] {
        if (expected_name.empty()) return true;
        const std::string* stored = reg.factory_name(holder.name_id);
        return stored && *stored == expected_name;
    };
    auto wrong = [&] {
        const std::string* stored = reg.factory_name(holder.name_id);
        detail::log_io_error("Shared block of type `" + (stored ? *stored : std::string("?")) + "' where `" +
                             std::string(expected_name) + "' is expected.");
        set_state(failbit);
    };
    if (!body) {
        if (identity == 0 || !good()) return result;
        if (holder.kind != RecordKind::block || !name_matches()) {
            wrong();
            return result;
        }
        result.block = holder.object;
        return result;
    }
    if (!good()) return result;
    if (!name_matches()) {
        wrong();
        return result;
    }
    std::int32_t size = 0;
    if (!read(*this, size)) return result;
    const std::int64_t left = bytes_left();
    if (size < 0 || (left >= 0 && size > left)) {
        detail::log_io_error("Invalid shared block size (" + std::to_string(size) + ").");
        set_state(eofbit | failbit);
        return result;
    }
    AbstractFactory* f = holder.factory;
    if (f && f->creates_objects()) {
        wrong();
        return result;
    }
    // A factory's block can take at most object_size bytes, so a larger stored size fails before
    // anything is created.
    if (f && static_cast<std::size_t>(size) > f->object_size()) {
        detail::log_io_error("Shared block of " + std::to_string(size) + " bytes is larger than its type.");
        set_state(failbit);
        return result;
    }
    void* block = nullptr;
    bool ok = false;
    if (f) {
        block = f->create();
        if (void* bytes = f->block_bytes(block)) {
            ok = read_bytes(bytes, static_cast<std::size_t>(size));
        } else {
            char scratch[64];
            ok = true;
            for (std::size_t rest = static_cast<std::size_t>(size); ok && rest > 0;) {
                const std::size_t n = std::min(rest, sizeof scratch);
                ok = read_bytes(scratch, n);
                rest -= n;
            }
        }
    } else if (left >= 0) {
        auto* bytes = static_cast<std::uint8_t*>(Allocator::allocate(static_cast<std::size_t>(size) + 1));
        block = bytes;
        ok = read_bytes(bytes, static_cast<std::size_t>(size));
    } else {
        // End unknown: take the bytes in chunks so that a false size fails
        // at the end of the input before anything large is allocated.
        std::string bytes;
        ok = true;
        for (std::size_t rest = static_cast<std::size_t>(size); ok && rest > 0;) {
            const std::size_t n = std::min(rest, read_chunk);
            const std::size_t at = bytes.size();
            bytes.resize(at + n);
            ok = read_bytes(bytes.data() + at, n);
            rest -= n;
        }
        if (ok) {
            auto* copy = static_cast<std::uint8_t*>(Allocator::allocate(bytes.size() + 1));
            std::memcpy(copy, bytes.data(), bytes.size());
            block = copy;
        }
    }
    if (!ok) {
        if (block) {
            if (f) f->destroy(block);
            else free_block(block);
        }
        return result;
    }
    reg.remember_object(identity, block, RecordKind::block, holder.name_id);
    result.block = block;
    result.created = true;
    return result;
}

// Pairs with the Allocator blocks that read_shared_block_checked makes when there is no factory.
void IStream::free_block(void* block) noexcept { Allocator::deallocate(block); }

// The length word is read first in every case. Skipping needs body lengths in the stream and a
// known length; -1 means the writer could not patch it.
bool IStream::skip_object() {
    std::int32_t n = 0;
    if (!read(*this, n)) return false;
    const char* error = nullptr;
    if (!(options_ & body_lengths)) error = "Failed to skip object.";
    else if (n == -1) error = "Data length is not available for skipping.";
    else if (!skip(n)) return false;
    if (error) {
        detail::log_io_error(error);
        set_state(failbit);
        return false;
    }
    return true;
}

// A count larger than the known bytes left fails before any seek, and 0 succeeds without seeking.
// With a tracked position, seek keeps pos_ right; without one, the buffer seeks relative to its
// own position.
bool IStream::skip(std::int64_t n) {
    if (!check_read_()) return false;
    const std::int64_t left = bytes_left();
    bool ok = n >= 0 && (left < 0 || n <= left);
    if (ok && n > 0) {
        if (pos_ >= 0) {
            ok = seek(pos_ + n);
        } else {
            ok = std::streamoff(buffer_->pubseekoff(std::streamoff(n), std::ios_base::cur, std::ios_base::in)) >= 0;
        }
    }
    if (!ok) {
        detail::log_io_error("Seek failed while skipping data.");
        set_state(failbit);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- OStream

OStream::OStream() { input_ = false; }

// The position is found at once; output never needs the end.
OStream::OStream(std::streambuf* buffer, Registry* registry) {
    init(buffer, registry);
    locate_(false);
}

OStream::~OStream() = default;

// Small values that fit in the buffer's put area are copied straight in, avoiding the virtual
// sputn. Everything else goes through sputn, where a short write sets eofbit and failbit, and pos_
// advances by what was put.
bool OStream::write_bytes(const void* data, std::size_t n) {
    if (n == 0) return true;
    if (buffer_ && good() && n <= detail::direct_limit) {
        char* at = Areas::put(*buffer_);
        if (at && static_cast<std::size_t>(Areas::put_end(*buffer_) - at) >= n) {
            std::memcpy(at, data, n);
            Areas::put_bump(*buffer_, n);
            if (pos_ >= 0) pos_ += static_cast<std::int64_t>(n);
            return true;
        }
    }
    if (!check_write_()) return false;
    std::streamsize put = buffer_->sputn(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    if (put < 0) put = 0;
    if (pos_ >= 0) pos_ += put;
    if (static_cast<std::size_t>(put) < n) {
        set_state(eofbit | failbit);
        return false;
    }
    return true;
}

// Body lengths are patched by seeking back, so without a known position they are turned off. The
// options word written is the one that read_header merges back.
void OStream::write_header() {
    input_ = false;
    if (tell() < 0) options_ &= ~body_lengths;
    if (!write_bytes(stream_magic, sizeof stream_magic)) return;
    write(*this, static_cast<std::uint32_t>(options_));
}

// When begin_object returns false, no body follows and the result is just the stream state. With
// body lengths, a -1 placeholder goes before the body and is replaced by the body's size. For
// example, with p0 = 100 and a 20-byte body, p1 = 124 and length = 124 - 100 - 4 = 20. If the seek
// back fails, the placeholder stays -1 and incompletebit is set.
bool OStream::write_object(const Object* object, std::string_view type_name, bool untracked) {
    Registry& reg = registry();
    if (!reg.begin_object(*this, object, type_name, untracked)) return good();
    auto write_body = [&] {
        ++depth_;
        try {
            object->write(*this);
        } catch (...) {
            --depth_;
            add_state_(badbit | failbit);
            throw;
        }
        --depth_;
    };
    if (!(options_ & body_lengths)) {
        write_body();
        return good();
    }
    const std::int64_t p0 = tell();
    if (!write(*this, std::int32_t{-1})) return false;
    write_body();
    if (!good()) return false;
    const std::int64_t p1 = tell();
    if (p0 < 0 || p1 < 0) {
        set_state(incompletebit);
        return false;
    }
    const std::int64_t length = p1 - p0 - 4;
    if (length > INT32_MAX) {
        set_state(failbit);
        return false;
    }
    // While the record is still in the put area the length goes straight
    // there; otherwise the buffer seeks back to it and forth again.
    if (Areas::put(*buffer_) - Areas::put_base(*buffer_) >= p1 - p0) {
        unsigned char* at = reinterpret_cast<unsigned char*>(Areas::put(*buffer_) - (p1 - p0));
        store_le(at, static_cast<std::uint32_t>(length));
        return good();
    }
    if (!seek(p0)) {
        set_state(incompletebit);
        return false;
    }
    if (!write(*this, static_cast<std::int32_t>(length))) {
        set_state(failbit);
        return false;
    }
    if (!seek(p1)) {
        set_state(failbit);
        return false;
    }
    return good();
}

// The data address also serves as the block's key in the registry.
bool OStream::write_shared_block(const void* data, std::int32_t size, std::string_view type_name, bool untracked) {
    return write_keyed_block(data, data, size, type_name, untracked);
}

// The registry identifies the block by key, so different data under the same key counts as the
// same block. The size goes before the bytes, as read_shared_block_checked expects.
bool OStream::write_keyed_block(const void* key, const void* data, std::int32_t size, std::string_view type_name,
                                bool untracked) {
    Registry& reg = registry();
    if (!reg.begin_object(*this, key, type_name, untracked)) return good();
    if (size < 0) {
        set_state(failbit);
        return false;
    }
    if (!write(*this, size)) return false;
    return write_bytes(data, static_cast<std::size_t>(size));
}

// Pending bytes in the put area reach the file only through pubsync; -1 from it fails the stream.
bool OStream::flush() {
    if (!buffer_) {
        set_state(badbit | failbit);
        return false;
    }
    if (buffer_->pubsync() == -1) {
        set_state(failbit);
        return false;
    }
    return good();
}

// ---------------------------------------------------------------- primitives

bool write_byte(OStream& out, std::uint8_t value) { return out.write_bytes(&value, 1); }
// The raw writes copy bytes in memory order, without the little-endian conversion that
// write(uint32_t) applies.
bool write_raw1(OStream& out, const void* data) { return out.write_bytes(data, 1); }
bool write_raw4(OStream& out, const void* data) { return out.write_bytes(data, 4); }
bool write_raw8(OStream& out, const void* data) { return out.write_bytes(data, 8); }
bool write_raw12(OStream& out, const void* data) { return out.write_bytes(data, 12); }

// A bool takes one byte, 0 or 1.
bool write(OStream& out, bool value) { return write_byte(out, value ? 1 : 0); }
bool write(OStream& out, std::uint8_t value) { return write_byte(out, value); }
// Written as the same 32 bits, so -1 is stored as 0xFFFFFFFF and read back unchanged.
bool write(OStream& out, std::int32_t value) { return write(out, static_cast<std::uint32_t>(value)); }
bool write(OStream& out, std::uint32_t value) {
    unsigned char b[4];
    store_le(b, value);
    return out.write_bytes(b, 4);
}
// The float's bit pattern is written as a little-endian 32-bit word.
bool write(OStream& out, float value) { return write(out, std::bit_cast<std::uint32_t>(value)); }

// A negative length fails before anything is written.
bool write_string(OStream& out, const char* data, std::int32_t n) {
    if (n < 0) {
        out.set_state(Stream::failbit);
        return false;
    }
    if (!write(out, n)) return false;
    return out.write_bytes(data, static_cast<std::size_t>(n));
}

// Strings longer than the 32-bit length field fails the stream and nothing is written.
bool write(OStream& out, std::string_view value) {
    if (value.size() > static_cast<std::size_t>(INT32_MAX)) {
        out.set_state(Stream::failbit);
        return false;
    }
    return write_string(out, value.data(), static_cast<std::int32_t>(value.size()));
}

// Both -1 and 0 read as an empty string. With a known end, the length is checked against the bytes
// left before any memory is taken; without one, the string grows by 64 KiB per read, so a false
// length fails at the end of the input. Any failure leaves value empty.
bool read_string(IStream& in, std::string& value) {
    value.clear();
    std::int32_t n = 0;
    if (!read(in, n)) return false;
    if (n == -1 || n == 0) return true;
    if (n < -1) {
        detail::log_io_error("Invalid string length (" + std::to_string(n) + ").");
        in.set_state(Stream::failbit);
        return false;
    }
    const std::int64_t left = in.bytes_left();
    if (left >= 0) {
        if (n > left) {
            in.set_state(Stream::eofbit | Stream::failbit);
            return false;
        }
        value.resize(static_cast<std::size_t>(n));
        if (!in.read_bytes(value.data(), value.size())) {
            value.clear();
            return false;
        }
        return true;
    }
    for (std::size_t rest = static_cast<std::size_t>(n); rest > 0;) {
        const std::size_t k = std::min(rest, read_chunk);
        const std::size_t at = value.size();
        value.resize(at + k);
        if (!in.read_bytes(value.data() + at, k)) {
            value.clear();
            return false;
        }
        rest -= k;
    }
    return true;
}

// Counts above INT32_MAX fail instead of being cut to 32 bits.
bool write_count(OStream& out, std::size_t count) {
    if (count > static_cast<std::size_t>(INT32_MAX)) {
        out.set_state(Stream::failbit);
        return false;
    }
    return write(out, static_cast<std::int32_t>(count));
}

// -2 is a marker word followed by the real count, which is read next. The count times the smallest
// item size (at least 1) must fit in the known bytes left; for example, 1000 items of 28 bytes
// need 28000. The 64-bit product cannot overflow for a 32-bit count.
bool read_count(IStream& in, std::int32_t& count, std::size_t min_item_size) {
    count = 0;
    std::int32_t n = 0;
    if (!read(in, n)) return false;
    if (n == -2 && !read(in, n)) return false;
    if (n < 0) {
        detail::log_io_error("Invalid container size (" + std::to_string(n) + ").");
        in.set_state(Stream::failbit);
        return false;
    }
    const std::int64_t left = in.bytes_left();
    if (left >= 0 && static_cast<std::uint64_t>(n) * std::max<std::size_t>(min_item_size, 1) >
                         static_cast<std::uint64_t>(left)) {
        in.set_state(Stream::eofbit | Stream::failbit);
        return false;
    }
    count = n;
    return true;
}

// count is written as given, and readers take it as the number of records that follow, so it must
// equal the length of [first, last).
bool write_vector(OStream& out, const ElementRecord* first, const ElementRecord* last, std::int32_t count) {
    if (!write(out, count)) return false;
    for (; first != last; ++first) {
        if (!write_raw8(out, first->first.data()) || !write(out, first->value) ||
            !write_raw8(out, first->second.data()) || !write_raw8(out, first->third.data()))
            return false;
    }
    return true;
}

// The fields are read in the order write_vector writes them, and 28 is passed to read_seq as the
// per-element byte size.
bool read_vector(IStream& in, std::vector<ElementRecord>& items) {
    return read_seq(
        in, items,
        [](IStream& i, ElementRecord& e) {
            return read_raw8(i, e.first.data()) && read(i, e.value) && read_raw8(i, e.second.data()) &&
                   read_raw8(i, e.third.data());
        },
        28);
}

// A version byte of 0 comes first and is not checked when read back. The 12 level bytes are
// written only when the record is present, and the text always follows.
bool write_optional_record(OStream& out, const OptionalLevelRecord& record) {
    if (!write_byte(out, 0) || !write(out, record.present)) return false;
    if (record.present && !write_raw12(out, record.level.data())) return false;
    return write(out, record.text);
}

// The record is reset first, so a failed read leaves its defaults and never a half-filled level.
bool read_optional_record(IStream& in, OptionalLevelRecord& record) {
    record = OptionalLevelRecord{};
    std::uint8_t version = 0;
    bool present = false;
    if (!read(in, version) || !read(in, present)) return false;
    if (present) {
        if (!read_raw12(in, record.level.data())) return false;
        record.present = true;
    }
    return read(in, record.text);
}

// ---------------------------------------------------------------- typed objects

bool write_object(OStream& out, const Object* object) {
    // Null is written with an empty type name. Otherwise the name comes from the object's
    // most-derived type, and an unregistered type fails the stream without writing anything.
    if (!object) return out.write_object(nullptr, std::string_view(), false);
    const std::string* name = registered_type_name(typeid(*object));
    if (!name) {
        detail::log_io_error("No stream name is registered for class " + type_name(typeid(*object)) + ".");
        out.set_state(Stream::failbit);
        return false;
    }
    return out.write_object(object, *name, false);
}

// Succeeds only for an object created by this very read, not for a reference to an earlier one or
// one a shared pointer already holds. mark_owned then makes any later reference to it fail in
// read_object_checked.
Object* read_owned_object(IStream& in, const TypeCheck& check) {
    ObjectRead r = in.read_object_checked(nullptr, check);
    if (!r.object) return nullptr;
    if (!r.created) {
        detail::log_io_error("Object referenced again where it must have a single owner.");
        in.set_state(Stream::failbit);
        return nullptr;
    }
    if (in.shared_table().is_bound(in.registry(), r.identity, r.object)) {
        // A shared pointer read inside its own body holds it already.
        detail::log_io_error("Object referenced again where it must have a single owner.");
        in.set_state(Stream::failbit);
        return nullptr;
    }
    in.registry().mark_owned(r.identity);
    return r.object;
}

}  // namespace tovre::io
