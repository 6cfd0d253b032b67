// The per-stream table of shared pointers (internal to the stream code).
//
// Reading: every count block read is bound to its object and to the kind of
// pointer that owns the object (SharedRef, boost or std). The table holds
// each block until the stream ends: for SharedRef one strong reference, for
// boost and std pointers a copy of the owning pointer. So an object read
// through any shared or weak pointer lives at least as long as the stream,
// and a later record can never reach an object that has already died.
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

namespace tovre::io::detail {

class SharedTable {
public:
    struct Block {
        PtrRefs* refs = nullptr;
        const void* object = nullptr;
        SharedOwner owner = SharedOwner::library;
        boost::shared_ptr<void> boost_owner;
        std::shared_ptr<void> std_owner;
    };

    SharedTable() = default;
    SharedTable(const SharedTable&) = delete;
    SharedTable& operator=(const SharedTable&) = delete;
    // Gives up the table's holds: first the count blocks, then the owning
    // pointers (objects that nothing else owns die now).
    ~SharedTable();

    Block* find_block(PtrRefs* refs);
    // The count block an object is bound to, or null.
    PtrRefs* block_of(const void* object) const;
    bool is_bound(const void* object) const { return block_of(object) != nullptr; }
    // Binds a new count block to its object and takes the table's hold.
    Block& bind(PtrRefs* refs, const void* object, SharedOwner owner);

    const void* count_key(const void* object);

private:
    std::vector<Block> blocks_;                  // in the order read
    FlatMap<PtrRefs*, std::size_t> block_index_;  // count block -> index in blocks_
    FlatMap<const void*, PtrRefs*> objects_;      // object -> its count block
    std::deque<std::int32_t> key_slots_;          // stable addresses standing for counts
    FlatMap<const void*, const void*> write_keys_;
};

}  // namespace tovre::io::detail
