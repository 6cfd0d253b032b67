// Registries of the object streams: identities, factory records and the
// objects read so far.
#include "tovre/registry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/io/stream_log.h"

namespace tovre::io {
namespace {

// read_name_ rejects any stored name length outside 1..4096 before allocating a buffer for it.
constexpr std::int32_t max_name_length = 4096;

// An input of this many bytes or more may hold thousands of records.
constexpr std::int64_t large_input_bytes = 64 * 1024;

// Copies text into the buffer, truncating when needed, and returns the characters kept, not
// counting the terminator; for a 15-character text and size 10, snprintf returns 15, which is
// clamped to 9.
std::int32_t put_text(char* buffer, std::size_t size, const char* text) {
    if (!buffer || size == 0) return 0;
    int n = std::snprintf(buffer, size, "%s", text);
    if (n < 0) n = 0;
    if (static_cast<std::size_t>(n) >= size) n = static_cast<int>(size - 1);
    return n;
}

std::string invalid_id_text(std::int32_t id, std::int32_t count, const char* tail) {
    return "Invalid factory id (" + std::to_string(id) + ") while loading object. There are " +
           std::to_string(count) + " factories loaded at " + tail;
}

}  // namespace

// Formats this error's own sentence in a local buffer, copies it in with put_text, then passes the
// buffer and the length used to base_text.
std::int32_t InvalidFactoryIdError::text(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return 0;
    char own[160];
    std::snprintf(own, sizeof own,
                  "Invalid factory id (%d) while loading object. There are %d factories loaded at this time.",
                  static_cast<int>(id), static_cast<int>(count));
    std::int32_t used = put_text(buffer, size, own);
    return base_text(buffer, size, static_cast<std::size_t>(used));
}

std::int32_t InvalidFactoryNameLengthError::text(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return 0;
    char own[80];
    std::snprintf(own, sizeof own, "Invalid factory name length (%d).", static_cast<int>(length));
    std::int32_t used = put_text(buffer, size, own);
    return base_text(buffer, size, static_cast<std::size_t>(used));
}

// ---------------------------------------------------------------- BasicRegistry

std::size_t BasicRegistry::NameHash::operator()(std::string_view s) const noexcept {
    // Each byte multiplies the running value by 5 before adding it; for "ab" this gives 97, then
    // 97*5+98 = 583.
    std::size_t h = 0;
    for (unsigned char c : s) h = h * 5 + c;
    return h;
}

// The written-name table starts with room for 100 buckets.
BasicRegistry::BasicRegistry() : written_names_(100) {}

BasicRegistry::~BasicRegistry() = default;

void BasicRegistry::reset_objects() {
    dense_read_.clear();
    dense_count_ = 0;
    objects_read_.clear();
    objects_written_.clear();
    // Identities restart at 2 because 0 means null and 1 means untracked on the stream.
    next_identity_ = 2;
    // Releases any heap merge that expect_input set up for a large input.
    heap_merge_.reset();
}

void BasicRegistry::reset_factories() {
    factories_read_.clear();
    read_names_.clear();
    written_names_.clear();
    // The recent-name cache is cleared as well; otherwise written_id_ could still return ids of
    // names the cleared table no longer holds.
    for (CachedName& c : recent_) c = CachedName{};
}

// Tracked objects get a fresh identity only if they were not written before. Untracked ones always
// use identity 1 and are never recorded, so each time they are written again they carry a factory
// record and a body.
bool BasicRegistry::begin_object(OStream& out, const void* object, std::string_view type_name, bool untracked) {
    std::uint32_t identity = 1;
    if (!untracked) {
        if (!object) {
            write(out, std::uint32_t{0});
            return false;
        }
        // An object already written gets its identity alone, and no body follows.
        if (const std::uint32_t* known = objects_written_.find(object)) {
            write(out, *known);
            return false;
        }
        identity = next_identity_;
    }
    // The object is recorded only after both its identity and its factory record were written, so
    // a failed write leaves it unknown.
    if (!write(out, identity)) return false;
    if (!write_factory(out, type_name)) return false;
    if (!untracked) {
        objects_written_.assign(object, identity);
        // If the counter wraps past the 32-bit range, it restarts at 2 instead of reaching 0 or 1.
        if (++next_identity_ < 2) next_identity_ = 2;  // never hand out 0 or 1
    }
    return true;
}

bool BasicRegistry::read_object_header(IStream& in, ObjectHolder& holder, std::uint32_t& identity) {
    identity = 0;
    std::uint32_t id = 0;
    // Identity 0 is null. It returns false with identity left at 0, and no record follows.
    if (!read(in, id) || id == 0) return false;
    identity = id;
    // Identity 1 is never looked up, so an untracked record always carries its own factory record
    // and body.
    if (id != 1) {
        if (const ReadEntry* known = find_read_(id)) {
            holder.object = known->object;
            holder.kind = known->kind;
            holder.name_id = known->name_id;
            // Back-reference: the holder is filled from the remembered entry, and false says no
            // body follows.
            holder.checked = known->checked;
            return false;
        }
    }
    // The factory record is always read, so the stream stays in step. Its factory replaces the
    // holder's only when the caller gave none, and only then is a missing factory logged.
    const bool log_missing = holder.factory == nullptr;
    std::int32_t name_id = 0;
    AbstractFactory* f = read_factory(in, log_missing, name_id);
    holder.name_id = name_id;
    if (log_missing) holder.factory = f;
    return true;
}

void BasicRegistry::remember_object(std::uint32_t identity, void* object, RecordKind kind, std::int32_t name_id) {
    // Identities 0 and 1 are never stored, so lookups for them find nothing.
    if (identity == 1 || identity == 0) return;
    ReadEntry entry{object, name_id, kind, true, 0, 0};
    if (identity < dense_read_.capacity()) {
        // dense_count_ grows only when the slot was empty, so overwriting an identity keeps the
        // count exact.
        if (!dense_read_[identity].present) ++dense_count_;
        dense_read_.at_write(identity) = entry;
        return;
    }
    // Grow the dense table only as far as the records stored justify.
    const std::size_t stored = dense_count_ + objects_read_.size();
    // The dense table grows only for identities close to what is already stored. With 100 records
    // stored, identity 1200 (below 1224) grows it to at least 1201 slots or twice its capacity,
    // while identity 5000 goes to the hash table.
    if (identity < 2 * stored + 1024) {
        dense_read_.reserve(std::max<std::size_t>(identity + 1, dense_read_.capacity() * 2));
        // Entries of the hash table that now fall in the dense range move over.
        std::vector<std::uint32_t> moved;
        // Ids that now fit the dense table are copied over during the walk and erased from the
        // hash table only after it.
        objects_read_.for_each([&](std::uint32_t id, ReadEntry& e) {
            if (id < dense_read_.capacity()) {
                dense_read_.at_write(id) = e;
                ++dense_count_;
                moved.push_back(id);
            }
        });
        for (std::uint32_t id : moved) objects_read_.erase(id);
        dense_read_.at_write(identity) = entry;
        ++dense_count_;
        return;
    }
    objects_read_.assign(identity, entry);
}

void BasicRegistry::expect_input(std::int64_t bytes) {
    // Every record that brings a new identity takes at least 8 bytes (its
    // identity and its factory record); this system's writers number them
    // from 2 up.
    constexpr std::int64_t most = std::int64_t(1) << 22;
    // An unknown or empty size changes nothing.
    if (bytes <= 0) return;
    // The objects of a large input come from blocks cut one after another,
    // not from the blocks that objects freed before left scattered over the
    // heap: those are merged first.
    if (bytes >= large_input_bytes && !heap_merge_) heap_merge_.emplace();
    // An 80000-byte input reserves 80000/8+2 = 10002 dense slots. The cap of 2^22 slots bounds
    // huge inputs.
    dense_read_.reserve(static_cast<std::size_t>(std::min(bytes / 8 + 2, most)));
}

BasicRegistry::ReadEntry* BasicRegistry::find_read_(std::uint32_t identity) noexcept {
    // Below the dense capacity, only the dense table is consulted; its present flag tells a stored
    // entry from an empty one.
    if (identity < dense_read_.capacity()) {
        if (!dense_read_[identity].present) return nullptr;
        return &dense_read_.at_write(identity);
    }
    return objects_read_.find(identity);
}

void BasicRegistry::forget_object(std::uint32_t identity) {
    if (identity == 1 || identity == 0) return;
    if (identity < dense_read_.capacity()) {
        if (dense_read_[identity].present) --dense_count_;
        // Overwriting with an empty entry also clears the present flag.
        dense_read_.at_write(identity) = ReadEntry{};
        return;
    }
    objects_read_.erase(identity);
}

void BasicRegistry::mark_checked(std::uint32_t identity, std::uint16_t check) {
    // Identities 0 and 1 are skipped because they never have entries.
    if (ReadEntry* known = identity > 1 ? find_read_(identity) : nullptr) known->checked = check;
}

std::uint32_t BasicRegistry::shared_slot(std::uint32_t identity) {
    const ReadEntry* known = identity > 1 ? find_read_(identity) : nullptr;
    return known ? known->shared : 0;
}

void BasicRegistry::set_shared_slot(std::uint32_t identity, std::uint32_t slot) {
    if (ReadEntry* known = identity > 1 ? find_read_(identity) : nullptr) known->shared = slot;
}

void BasicRegistry::mark_owned(std::uint32_t identity) {
    if (ReadEntry* known = find_read_(identity)) known->kind = RecordKind::owned;
}

const std::string* BasicRegistry::factory_name(std::int32_t name_id) const {
    // Name ids are 1-based: id k is read_names_[k-1].
    if (name_id < 1 || name_id > factories_read()) return nullptr;
    return &read_names_[static_cast<std::size_t>(name_id - 1)];
}

AbstractFactory* BasicRegistry::read_name_(IStream& in, std::int32_t n, bool log_missing, std::int32_t& name_id) {
    if (n < 1 || n > max_name_length) {
        detail::log_io_error("Invalid factory name length (" + std::to_string(n) + ").");
        InvalidFactoryNameLengthError info(n);
        in.set_state(Stream::failbit, &info);
        return nullptr;
    }
    std::string name(static_cast<std::size_t>(n), '\0');
    // A failed read returns before anything is appended, so the ids of earlier names are
    // unchanged.
    if (!in.read_bytes(name.data(), name.size())) {
        detail::log_io_error("Reading factory name failed.");
        return nullptr;
    }
    AbstractFactory* f = find_factory(name);
    // The entry is appended even when no factory matches. Ids then still follow the writer's
    // numbering, and later references to this id yield null.
    factories_read_.push_back(f);
    read_names_.push_back(std::move(name));
    // The new count is this name's 1-based id.
    name_id = factories_read();
    if (!f && log_missing) detail::log_io_warning("`" + read_names_.back() + "' factory not found.");
    return f;
}

void BasicRegistry::invalid_id_(IStream& in, std::int32_t id) {
    detail::log_io_error(invalid_id_text(id, factories_read(), "the time."));
    InvalidFactoryIdError info(id, factories_read());
    in.set_state(Stream::failbit, &info);
}

std::int32_t BasicRegistry::written_id_(std::string_view name) const {
    // The two most recent names are checked before the hash table.
    for (const CachedName& c : recent_)
        if (c.id != 0 && c.name == name) return c.id;
    auto it = written_names_.find(name);
    if (it == written_names_.end()) return 0;
    CachedName& slot = recent_[recent_next_];
    // The cache slots are replaced in turn: 0, 1, 0, …
    recent_next_ = (recent_next_ + 1) % 2;
    slot.name.assign(name);
    slot.id = it->second;
    return it->second;
}

void BasicRegistry::add_written_(std::string_view name) {
    // Written names are numbered 1, 2, … in the order they were written, matching the reader's
    // read_names_ positions.
    std::int32_t id = names_written() + 1;
    written_names_.emplace(std::string(name), id);
}

// ---------------------------------------------------------------- Registry2

bool Registry2::write_factory(OStream& out, std::string_view type_name) {
    // A new name goes out as int 0 followed by the string, and a known name as its id alone; for
    // example, a class's first object writes 0 and the name, and the next one writes 1.
    std::int32_t id = written_id_(type_name);
    if (id == 0) {
        // An empty name could not be read back, because read_name_ rejects a length of 0, so it is
        // reported through report_and_throw.
        if (type_name.empty())
            report_and_throw(SourceLocation{"Registry2", 45, "tovre::io::Registry2::write_factory"},
                             Exception("Invalid attempt to store empty factory name."));
        if (!write(out, std::int32_t{0}) || !write_string(out, type_name.data(), static_cast<std::int32_t>(type_name.size()))) {
            detail::log_io_error("Failed to write factory name.");
            return false;
        }
        // A name is numbered only after it was fully written, so a failed write never consumes an
        // id.
        add_written_(type_name);
        return true;
    }
    if (!write(out, id)) {
        detail::log_io_error("Failed to write factory id.");
        return false;
    }
    return true;
}

AbstractFactory* Registry2::read_factory(IStream& in, bool log_missing, std::int32_t& name_id) {
    name_id = 0;
    std::int32_t id = 0;
    if (!read(in, id)) return nullptr;
    // A non-zero value is a name id and must lie in 1..factories_read(); 0 means a name's length
    // and bytes follow.
    if (id != 0) {
        if (id >= 1 && id <= factories_read()) {
            name_id = id;
            return factory_at_(id);
        }
        invalid_id_(in, id);
        return nullptr;
    }
    std::int32_t n = 0;
    if (!read(in, n)) {
        detail::log_io_error("Failed to read factory name length.");
        return nullptr;
    }
    return read_name_(in, n, log_missing, name_id);
}

// ---------------------------------------------------------------- Registry1

bool Registry1::write_factory(OStream& out, std::string_view type_name) {
    // In this layout the roles are swapped: a new name goes out directly as its string, while a
    // known name is written as int 0 followed by its id.
    std::int32_t id = written_id_(type_name);
    if (id == 0) {
        if (type_name.empty())
            report_and_throw(SourceLocation{"Registry1", 43, "tovre::io::Registry1::write_factory"},
                             Failure("Invalid attempt to store empty factory name."));
        if (!write_string(out, type_name.data(), static_cast<std::int32_t>(type_name.size()))) {
            detail::log_io_error("Failed to write factory name.");
            return false;
        }
        add_written_(type_name);
        return true;
    }
    if (!write(out, std::int32_t{0}) || !write(out, id)) {
        detail::log_io_error("Failed to write factory id.");
        return false;
    }
    return true;
}

AbstractFactory* Registry1::read_factory(IStream& in, bool log_missing, std::int32_t& name_id) {
    name_id = 0;
    std::int32_t x = 0;
    if (!read(in, x)) return nullptr;
    // A non-zero first value is the length of a new name; 0 announces an id.
    if (x != 0) return read_name_(in, x, log_missing, name_id);
    std::int32_t id = 0;
    if (!read(in, id)) {
        detail::log_io_error("Failed to read factory id.");
        return nullptr;
    }
    if (id >= 1 && id <= factories_read()) {
        name_id = id;
        return factory_at_(id);
    }
    invalid_id_(in, id);
    return nullptr;
}

}  // namespace tovre::io
