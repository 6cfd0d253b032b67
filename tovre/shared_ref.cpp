// Shared pointers in object streams: the per-stream table and the records of
// a pointee and its count block.
#include "tovre/shared_ref.h"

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
    std::vector<Block> blocks = std::move(blocks_);
    blocks_.clear();
    block_index_.clear();
    objects_.clear();
    for (Block& b : blocks) {
        if (b.owner == SharedOwner::library) b.refs->release();
        else b.refs->release_weak();
    }
    blocks.clear();
}

SharedTable::Block* SharedTable::find_block(PtrRefs* refs) {
    const std::size_t* index = block_index_.find(refs);
    return index ? &blocks_[*index] : nullptr;
}

PtrRefs* SharedTable::block_of(const void* object) const {
    PtrRefs* const* refs = objects_.find(object);
    return refs ? *refs : nullptr;
}

SharedTable::Block& SharedTable::bind(PtrRefs* refs, const void* object, SharedOwner owner) {
    blocks_.push_back(Block{refs, object, owner, {}, {}});
    block_index_.assign(refs, blocks_.size() - 1);
    objects_.assign(object, refs);
    if (owner == SharedOwner::library) refs->add_ref();
    else refs->add_weak();
    return blocks_.back();
}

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
    state.plain = true;
}

namespace {

// Fails the stream after dropping what nobody will own.
void fail_shared(IStream& in, SharedRead& state, const char* text) {
    if (state.created) in.discard_new_object(state.identity, state.factory, state.object);
    state = SharedRead{};
    detail::log_io_error(text);
    in.set_state(Stream::failbit);
}

}  // namespace

PtrRefs* read_shared_count(IStream& in, AbstractFactory& refs_factory, SharedOwner owner, SharedRead& state) {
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
    if (!state.object && !refs) return nullptr;  // an empty reference
    if (!state.object || !refs) {
        if (block.created) in.discard_new_object(block.identity, &refs_factory, refs);
        fail_shared(in, state, "Shared reference without its object or its count.");
        return nullptr;
    }
    SharedTable& table = in.shared_table();
    if (block.created) {
        if (table.is_bound(state.object)) {
            in.discard_new_object(block.identity, &refs_factory, refs);
            fail_shared(in, state, "Object shared through two different counts.");
            return nullptr;
        }
        table.bind(refs, state.object, owner);
        return refs;
    }
    SharedTable::Block* known = table.find_block(refs);
    if (!known || known->object != state.object) {
        fail_shared(in, state, "Count shared by two different objects.");
        return nullptr;
    }
    if (known->owner != owner) {
        fail_shared(in, state, "Object shared through pointers of different kinds.");
        return nullptr;
    }
    return refs;
}

boost::shared_ptr<void> find_boost_owner(IStream& in, PtrRefs* refs) {
    SharedTable::Block* block = in.shared_table().find_block(refs);
    return block ? block->boost_owner : boost::shared_ptr<void>();
}

std::shared_ptr<void> find_std_owner(IStream& in, PtrRefs* refs) {
    SharedTable::Block* block = in.shared_table().find_block(refs);
    return block ? block->std_owner : std::shared_ptr<void>();
}

void store_boost_owner(IStream& in, PtrRefs* refs, boost::shared_ptr<void> owner) {
    if (SharedTable::Block* block = in.shared_table().find_block(refs)) block->boost_owner = std::move(owner);
}

void store_std_owner(IStream& in, PtrRefs* refs, std::shared_ptr<void> owner) {
    if (SharedTable::Block* block = in.shared_table().find_block(refs)) block->std_owner = std::move(owner);
}

}  // namespace detail
}  // namespace tovre::io
