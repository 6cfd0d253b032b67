// Registries: the per-stream tables of an object stream. A registry numbers
// the class names stored in one stream (the factory records), remembers the
// objects already written (each gets an identity, a per-stream counter) and
// maps the identities read so far to the objects created for them.
//
// Registry2 writes and reads the factory records of every stream with a
// header; Registry1 reads (and writes) those of legacy streams. A stream
// creates a Registry2 by itself when it needs one; code normally never
// touches a registry directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/heap.h"
#include "tovre/exception.h"
#include "tovre/io/stream_map.h"

namespace tovre {
class AbstractFactory;
}

namespace tovre::io {

class IStream;
class OStream;

// "Invalid factory id (id) while loading object. There are count factories
// loaded at this time."
class InvalidFactoryIdError : public ErrorInfo {
public:
    InvalidFactoryIdError(std::int32_t id, std::int32_t count) noexcept : id(id), count(count) {}
    std::int32_t text(char* buffer, std::size_t size) const noexcept override;
    std::int32_t id;
    std::int32_t count;
};

// "Invalid factory name length (length)."
class InvalidFactoryNameLengthError : public ErrorInfo {
public:
    explicit InvalidFactoryNameLengthError(std::int32_t length) noexcept : length(length) {}
    std::int32_t text(char* buffer, std::size_t size) const noexcept override;
    std::int32_t length;
};

// What a record read so far stands for.
enum class RecordKind : std::uint8_t {
    none = 0,    // an object that could not be created (skipped): reads as null
    object = 1,  // an io::Object
    block = 2,   // a shared block of plain bytes
    owned = 3,   // an object handed to a single owner: never referenced again
};

// The result of reading an object or block header.
struct ObjectHolder {
    void* object = nullptr;                      // a record read before (back-reference)
    AbstractFactory* factory = nullptr;          // the caller's, else the stream's factory
    RecordKind kind = RecordKind::none;          // kind of a back-referenced record
    std::int32_t name_id = 0;                    // id of the stored class name (0: none)
    std::uint16_t checked = 0;                   // type check the record passed (see mark_checked)
};

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    virtual ~Registry() = default;

    // Forgets everything: objects, then factories.
    virtual void reset() {
        reset_objects();
        reset_factories();
    }
    virtual void reset_objects() = 0;
    virtual void reset_factories() = 0;

    // Writes an object's identity (0 for null; the object's per-stream
    // counter value; 1 when untracked) and, for an object not yet written,
    // its factory record. True when the body must follow.
    virtual bool begin_object(OStream& out, const void* object, std::string_view type_name,
                              bool untracked) = 0;
    // Reads an identity and, when needed, a factory record into the holder;
    // `identity` receives the identity read. True when a body follows.
    virtual bool read_object_header(IStream& in, ObjectHolder& holder, std::uint32_t& identity) = 0;
    // Maps the identity to the record created for it (none is remembered
    // for identity 1).
    virtual void remember_object(std::uint32_t identity, void* object, RecordKind kind,
                                 std::int32_t name_id) = 0;
    virtual void forget_object(std::uint32_t identity) = 0;
    // Marks a remembered object as handed to a single owner.
    virtual void mark_owned(std::uint32_t identity) = 0;
    // Notes that a remembered object passed the stream's type check number
    // `check` (1..65535), so that references to it need not look at it again.
    virtual void mark_checked(std::uint32_t identity, std::uint16_t check) = 0;
    // The slot of the shared table that a remembered record is bound to
    // (0: none; see "tovre/io/stream_shared.h").
    virtual std::uint32_t shared_slot(std::uint32_t identity) = 0;
    virtual void set_shared_slot(std::uint32_t identity, std::uint32_t slot) = 0;
    // Sizes the tables of records read for an input of `bytes` bytes (and
    // readies the heap for the objects of a large input).
    virtual void expect_input(std::int64_t bytes) = 0;

    virtual bool write_factory(OStream& out, std::string_view type_name) = 0;
    // Reads a factory record; `name_id` receives the id of its name.
    virtual AbstractFactory* read_factory(IStream& in, bool log_missing, std::int32_t& name_id) = 0;

    // The stored class name of an id read so far (null when out of range).
    virtual const std::string* factory_name(std::int32_t name_id) const = 0;
};

class BasicRegistry : public Registry {
public:
    BasicRegistry();
    ~BasicRegistry() override;

    void reset_objects() override;
    void reset_factories() override;
    bool begin_object(OStream& out, const void* object, std::string_view type_name,
                      bool untracked) override;
    bool read_object_header(IStream& in, ObjectHolder& holder, std::uint32_t& identity) override;
    void remember_object(std::uint32_t identity, void* object, RecordKind kind,
                         std::int32_t name_id) override;
    void forget_object(std::uint32_t identity) override;
    void mark_owned(std::uint32_t identity) override;
    void mark_checked(std::uint32_t identity, std::uint16_t check) override;
    std::uint32_t shared_slot(std::uint32_t identity) override;
    void set_shared_slot(std::uint32_t identity, std::uint32_t slot) override;
    void expect_input(std::int64_t bytes) override;
    const std::string* factory_name(std::int32_t name_id) const override;

    // Number of class names read so far (the ids 1..count are valid).
    std::int32_t factories_read() const noexcept { return static_cast<std::int32_t>(read_names_.size()); }
    // Number of class names written so far.
    std::int32_t names_written() const noexcept { return static_cast<std::int32_t>(written_names_.size()); }

protected:
    // Reads a class name of length n (1..4096) and appends its factory.
    AbstractFactory* read_name_(IStream& in, std::int32_t n, bool log_missing, std::int32_t& name_id);
    // Fails the stream with the invalid-id error.
    void invalid_id_(IStream& in, std::int32_t id);
    // Id of a written name, 0 when it is new.
    std::int32_t written_id_(std::string_view name) const;
    void add_written_(std::string_view name);
    AbstractFactory* factory_at_(std::int32_t id) const { return factories_read_[static_cast<std::size_t>(id - 1)]; }

private:
    struct ReadEntry {
        void* object = nullptr;
        std::int32_t name_id = 0;
        RecordKind kind = RecordKind::none;
        bool present = false;     // used by the dense table
        std::uint16_t checked = 0;  // the type check passed, 0: none
        std::uint32_t shared = 0;  // slot of the shared table, 0: none
    };
    struct CachedName {
        std::string name;
        std::int32_t id = 0;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept;
    };
    struct NameEq {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
    };

    ReadEntry* find_read_(std::uint32_t identity) noexcept;
    // Identities read: those of this system's writers count up from 2 and
    // are kept by index; any others (bounded by the records stored) in a
    // hash table.
    detail::ZeroedArray<ReadEntry> dense_read_;
    std::size_t dense_count_ = 0;
    detail::FlatMap<std::uint32_t, ReadEntry> objects_read_;
    std::vector<AbstractFactory*> factories_read_;
    std::vector<std::string> read_names_;
    detail::FlatMap<const void*, std::uint32_t> objects_written_;
    std::unordered_map<std::string, std::int32_t, NameHash, NameEq> written_names_;
    // The names written last (an object's class and "long" alternate).
    mutable CachedName recent_[2];
    mutable std::size_t recent_next_ = 0;
    std::uint32_t next_identity_ = 2;
    // Held while a large input is read (see expect_input).
    std::optional<platform::HeapMerge> heap_merge_;
};

// Factory records of streams with a header.
class Registry2 : public BasicRegistry {
public:
    bool write_factory(OStream& out, std::string_view type_name) override;
    AbstractFactory* read_factory(IStream& in, bool log_missing, std::int32_t& name_id) override;
};

// Factory records of legacy streams (no header).
class Registry1 : public BasicRegistry {
public:
    bool write_factory(OStream& out, std::string_view type_name) override;
    AbstractFactory* read_factory(IStream& in, bool log_missing, std::int32_t& name_id) override;
};

}  // namespace tovre::io
