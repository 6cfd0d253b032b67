// Shared pointers in object streams: the per-stream table and the records of
// a pointee and its count block.
#include "tovre/shared_ref.h"

#include <algorithm>

#include "tovre/io/stream_log.h"
#include "tovre/io/stream_shared.h"
#include "tovre/registry.h"

namespace tovre::io {
namespace detail {

// ---------------------------------------------------------------- SharedTable

SharedTable::~SharedTable() {
    // The count blocks first: SharedRef holds release their owner count
    // (an object nothing else owns dies here); boost and std holds only
    // keep the block, which goes now. Then the owning pointers.
    for (std::size_t i = 0; i < count_; ++i) {
        // Library slots hold a strong count taken in bind. Boost and std slots hold only a weak
        // one, because their owning pointer sits in boost_owners_ or std_owners_, which are
        // cleared below.
        const Block& b = blocks_[i];
        if (b.owner == SharedOwner::library) b.refs->release();
        else b.refs->release_weak();
    }
    count_ = 0;
    blocks_.clear();
    boost_owners_.clear();
    std_owners_.clear();
}

void SharedTable::expect_input(std::int64_t bytes) {
    // A shared pointer takes at least 24 bytes: an object record and a
    // count record of at least 12 bytes each.
    constexpr std::int64_t most = std::int64_t(1) << 20;
    // At most one block per 24 bytes of input, capped at 2^20 blocks. For example, 1000 bytes
    // reserve 42 blocks.
    if (bytes > 0) blocks_.reserve(static_cast<std::size_t>(std::min(bytes / 24 + 1, most)));
}

SharedTable::Block* SharedTable::find(Registry& registry, std::uint32_t identity, const void* record) {
    std::uint32_t slot = 0;
    // Records with an identity above 1 keep their slot in the registry; any other record is looked
    // up by its address in untracked_.
    if (identity > 1) {
        slot = registry.shared_slot(identity);
    } else if (!untracked_.empty()) {
        const std::uint32_t* known = untracked_.find(record);
        slot = known ? *known : 0;
    }
    // Slots are 1-based, with 0 meaning none. A slot beyond count_ is treated as unknown.
    if (slot == 0 || slot > count_) return nullptr;
    return &blocks_.at_write(slot - 1);
}

void SharedTable::remember(Registry& registry, std::uint32_t identity, const void* record, std::uint32_t slot) {
    if (identity > 1) registry.set_shared_slot(identity, slot);
    else untracked_.assign(record, slot);
}

std::uint32_t SharedTable::bind(Registry& registry, PtrRefs* refs, std::uint32_t refs_identity, const void* object,
                                std::uint32_t object_identity, SharedOwner owner) {
    // at_write writes within reserved capacity, so capacity grows first: from 0 to 64, then
    // doubling, for example 64 to 128.
    if (count_ == blocks_.capacity()) blocks_.reserve(std::max<std::size_t>(64, count_ * 2));
    Block& b = blocks_.at_write(count_);
    b = Block{refs, object, owner, 0};
    ++count_;
    const auto slot = static_cast<std::uint32_t>(count_);
    // Both the object and its count block map to the same slot, so read_shared_count can find the
    // block from either record.
    remember(registry, object_identity, object, slot);
    remember(registry, refs_identity, refs, slot);
    // The block was made by this read and nobody else holds it yet.
    if (owner == SharedOwner::library) refs->add_ref_unshared();
    else refs->add_weak_unshared();
    return slot;
}

boost::shared_ptr<void> SharedTable::boost_owner(std::uint32_t slot) const {
    if (slot == 0 || slot > count_) return {};
    const Block& b = blocks_[slot - 1];
    // owner_slot is a 1-based index into boost_owners_. 0 means no owner is stored yet, so the
    // reader makes the first shared_ptr and stores it.
    if (b.owner != SharedOwner::boost_ptr || b.owner_slot == 0) return {};
    return boost_owners_[b.owner_slot - 1];
}

std::shared_ptr<void> SharedTable::std_owner(std::uint32_t slot) const {
    if (slot == 0 || slot > count_) return {};
    const Block& b = blocks_[slot - 1];
    if (b.owner != SharedOwner::std_ptr || b.owner_slot == 0) return {};
    return std_owners_[b.owner_slot - 1];
}

void SharedTable::set_boost_owner(std::uint32_t slot, boost::shared_ptr<void> owner) {
    if (slot == 0 || slot > count_) return;
    boost_owners_.push_back(std::move(owner));
    // The new owner's index is the vector size after the push; for example, the third owner stored
    // gets 3.
    blocks_.at_write(slot - 1).owner_slot = static_cast<std::uint32_t>(boost_owners_.size());
}

void SharedTable::set_std_owner(std::uint32_t slot, std::shared_ptr<void> owner) {
    if (slot == 0 || slot > count_) return;
    std_owners_.push_back(std::move(owner));
    blocks_.at_write(slot - 1).owner_slot = static_cast<std::uint32_t>(std_owners_.size());
}

// Boost and std pointers have no PtrRefs to key their count block by. So each object gets the
// address of its own element of key_slots_, and every later pointer to that object writes the same
// key.
const void* SharedTable::count_key(const void* object) {
    if (const void* const* key = write_keys_.find(object)) return *key;
    key_slots_.push_back(0);
    const void* key = &key_slots_.back();
    write_keys_.assign(object, key);
    return key;
}

// ---------------------------------------------------------------- writing

namespace {
constexpr char count_type_name[] = "long";
const std::int32_t zero_count = 0;
}  // namespace

bool write_shared_object(OStream& out, const Object* object, const void* count_key) {
    if (!write_object(out, object)) return false;
    // A null object writes a null key, which is the empty reference. Otherwise the count is 4 zero
    // bytes typed "long", since counts are rebuilt on reading.
    return out.write_keyed_block(object ? count_key : nullptr, &zero_count, 4, count_type_name);
}

bool write_shared_data(OStream& out, const void* data, std::int32_t size, std::string_view type_name,
                       const void* count_key) {
    if (!out.write_shared_block(data, size, type_name)) return false;
    return out.write_keyed_block(data ? count_key : nullptr, &zero_count, 4, count_type_name);
}

const void* shared_count_key(OStream& out, const void* object) { return out.shared_table().count_key(object); }

// ---------------------------------------------------------------- reading

void read_shared_object(IStream& in, const TypeCheck& check, SharedRead& state) {
    ObjectRead r = in.read_object_checked(nullptr, check);
    state.object = r.object;
    state.created = r.created;
    state.identity = r.identity;
    state.factory = r.factory;
}

void read_shared_data(IStream& in, AbstractFactory& data_factory, std::string_view type_name, SharedRead& state) {
    BlockRead r = in.read_shared_block_checked(&data_factory, type_name);
    state.object = r.block;
    state.created = r.created;
    state.identity = r.identity;
    state.factory = &data_factory;
    // Marks a plain data block rather than an io::Object.
    state.plain = true;
}

namespace {

// Fails the stream after dropping what nobody will own.
void fail_shared(IStream& in, SharedRead& state, const char* text) {
    // A pointee created by this read has no owner yet, so it is destroyed before the state is
    // cleared.
    if (state.created) in.discard_new_object(state.identity, state.factory, state.object);
    state = SharedRead{};
    detail::log_io_error(text);
    in.set_state(Stream::failbit);
}

}  // namespace

PtrRefs* read_shared_count(IStream& in, AbstractFactory& refs_factory, SharedOwner owner, SharedRead& state) {
    // A stream that has already failed reads nothing more. Only the pointee this read created is
    // dropped, and nothing more is logged.
    if (!in.good()) {
        if (state.created) in.discard_new_object(state.identity, state.factory, state.object);
        state = SharedRead{};
        return nullptr;
    }
    BlockRead block;
    try {
        block = in.read_shared_block_checked(&refs_factory, count_type_name);
    } catch (...) {
        if (state.created) in.discard_new_object(state.identity, state.factory, state.object);
        throw;
    }
    auto* refs = static_cast<PtrRefs*>(block.block);
    if (!in.good()) {
        if (block.created) in.discard_new_object(block.identity, &refs_factory, refs);
        if (state.created) in.discard_new_object(state.identity, state.factory, state.object);
        state = SharedRead{};
        return nullptr;
    }
    // Both null is the empty reference and leaves the stream good; exactly one null is a broken
    // record.
    if (!state.object && !refs) return nullptr;  // an empty reference
    if (!state.object || !refs) {
        if (block.created) in.discard_new_object(block.identity, &refs_factory, refs);
        fail_shared(in, state, "Shared reference without its object or its count.");
        return nullptr;
    }
    SharedTable& table = in.shared_table();
    Registry& registry = in.registry();
    // This is the first sight of this count block. The pointee must not already have a slot in the
    // table, or one object would get two counts.
    if (block.created) {
        if (table.is_bound(registry, state.identity, state.object)) {
            in.discard_new_object(block.identity, &refs_factory, refs);
            fail_shared(in, state, "Object shared through two different counts.");
            return nullptr;
        }
        state.binding = table.bind(registry, refs, block.identity, state.object, state.identity, owner);
        // fresh_refs lets the caller use adopt_unshared, since no other holder of the block exists
        // yet.
        state.fresh_refs = true;
        return refs;
    }
    // A count block seen before must lead to a slot holding this same block and object, with the
    // same owner kind.
    SharedTable::Block* known = table.find(registry, block.identity, refs);
    if (!known || known->refs != refs || known->object != state.object) {
        fail_shared(in, state, "Count shared by two different objects.");
        return nullptr;
    }
    if (known->owner != owner) {
        fail_shared(in, state, "Object shared through pointers of different kinds.");
        return nullptr;
    }
    // Later boost and std reads use binding to find the owner stored by the first read of this
    // object.
    state.binding = table.slot_of(*known);
    return refs;
}

boost::shared_ptr<void> find_boost_owner(IStream& in, const SharedRead& state) {
    // Empty for a library slot, or for one whose owner is not stored yet.
    return in.shared_table().boost_owner(state.binding);
}

std::shared_ptr<void> find_std_owner(IStream& in, const SharedRead& state) {
    return in.shared_table().std_owner(state.binding);
}

void store_boost_owner(IStream& in, const SharedRead& state, boost::shared_ptr<void> owner) {
    in.shared_table().set_boost_owner(state.binding, std::move(owner));
}

void store_std_owner(IStream& in, const SharedRead& state, std::shared_ptr<void> owner) {
    in.shared_table().set_std_owner(state.binding, std::move(owner));
}

}  // namespace detail
}  // namespace tovre::io
