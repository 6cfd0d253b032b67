// The per-stream table of shared pointers (internal to the stream code).
//
// Reading: every count block read is bound to its object and to the kind of
// pointer that owns the object (SharedRef, boost or std). The table holds
// each block until the stream ends: for SharedRef one strong reference, for
// boost and std pointers a copy of the owning pointer. So an object read
// through any shared or weak pointer lives at least as long as the stream,
// and a later record can never reach an object that has already died.
// A binding is found through the identities of the object and count records
// (the registry's table of records read keeps its slot); records without an
// identity of their own (written untracked) are found by address.
//
// Writing: the count key of each object written through boost or std
// pointers (a stable address standing for its count block).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "tovre/io/stream_map.h"
#include "tovre/ptr_refs.h"
#include "tovre/shared_ref.h"

namespace tovre::io {
class Registry;
}

namespace tovre::io::detail {

class SharedTable {
public:
    struct Block {
        PtrRefs* refs;
        const void* object;
        SharedOwner owner;
        std::uint32_t owner_slot;  // 1 + index of the boost or std owner, 0: none yet
    };

    SharedTable() = default;
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
    // Gives up the table's holds: first the count blocks, then the owning
    // pointers (objects that nothing else owns die now).
    ~SharedTable();

    // Sizes the table for an input of `bytes` bytes.
    void expect_input(std::int64_t bytes);

    // The binding of the record (an object or its count block) with that
    // identity and address, or null.
    Block* find(Registry& registry, std::uint32_t identity, const void* record);
    bool is_bound(Registry& registry, std::uint32_t identity, const void* object) {
        return find(registry, identity, object) != nullptr;
    }
    // Binds a new count block to its object and takes the table's hold.
    // Returns its slot.
    std::uint32_t bind(Registry& registry, PtrRefs* refs, std::uint32_t refs_identity, const void* object,
                       std::uint32_t object_identity, SharedOwner owner);
    // The slot of a binding found.
    std::uint32_t slot_of(const Block& block) const {
        return static_cast<std::uint32_t>(&block - &blocks_[0]) + 1;
    }

    // The owning pointers kept for the binding in a slot (empty when none).
    boost::shared_ptr<void> boost_owner(std::uint32_t slot) const;
    std::shared_ptr<void> std_owner(std::uint32_t slot) const;
    void set_boost_owner(std::uint32_t slot, boost::shared_ptr<void> owner);
    void set_std_owner(std::uint32_t slot, std::shared_ptr<void> owner);

    const void* count_key(const void* object);

private:
    void remember(Registry& registry, std::uint32_t identity, const void* record, std::uint32_t slot);

    ZeroedArray<Block> blocks_;  // in the order read; slot n is blocks_[n - 1]
    std::size_t count_ = 0;
    FlatMap<const void*, std::uint32_t> untracked_;  // records without an identity -> slot
    std::vector<boost::shared_ptr<void>> boost_owners_;
    std::vector<std::shared_ptr<void>> std_owners_;
    std::deque<std::int32_t> key_slots_;  // stable addresses standing for counts
    FlatMap<const void*, const void*> write_keys_;
};

}  // namespace tovre::io::detail
