// Tables of the per-stream bookkeeping (identities and addresses to
// records): a small open-addressing hash map, FlatMap, and a growable array
// of plain records, ZeroedArray. Keys are integers or pointers; one key value
// (zero / null) is reserved as "empty" and never stored. FlatMap uses linear
// probing with deletion by backward shift and doubles at 50% load.
//
// Both keep their storage in zeroed blocks that a thread hands from one
// stream to the next (TableStore): a stream that reads or writes thousands
// of records then works in memory that is already mapped, instead of
// touching fresh pages for every table of every stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace tovre::io::detail {

// Zeroed blocks for the tables, kept per thread. A table takes a block of
// at least the size it needs and gives it back with the bytes it wrote;
// the store zeroes those and keeps the block for the next table (up to a
// bound; larger or surplus blocks go back to the system).
class TableStore {
public:
    // Blocks below this size come from the allocator directly each time.
    static constexpr std::size_t min_kept = 64 * 1024;
    // The store keeps at most this many blocks and bytes.
    static constexpr std::size_t max_blocks = 16;
    static constexpr std::size_t max_bytes = std::size_t(128) << 20;

    // A zeroed block of at least `bytes` bytes; `got` receives its size.
    // Throws std::bad_alloc when none can be had.
    static void* acquire(std::size_t bytes, std::size_t& got);
    // Gives a block back; only its first `dirty` bytes may be non-zero.
    static void release(void* block, std::size_t bytes, std::size_t dirty) noexcept;
    // Bytes the calling thread's store keeps now.
    static std::size_t kept_bytes() noexcept;
};

// A growable array of trivially copyable records whose all-zero value is
// "empty"; entries beyond those written read as empty.
template <class T>
class ZeroedArray {
public:
    static_assert(std::is_trivially_copyable_v<T>, "ZeroedArray holds plain records");

    ZeroedArray() = default;
    ~ZeroedArray() { clear(); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    std::size_t capacity() const noexcept { return capacity_; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }
    // An entry for writing (i < capacity()).
    T& at_write(std::size_t i) noexcept {
        if (i >= touched_) touched_ = i + 1;
        return data_[i];
    }
    // Room for at least n entries, the ones held kept.
    void reserve(std::size_t n) {
        if (n <= capacity_) return;
        std::size_t got = 0;
        T* fresh = static_cast<T*>(TableStore::acquire(n * sizeof(T), got));
        if (touched_) std::memcpy(static_cast<void*>(fresh), data_, touched_ * sizeof(T));
        const std::size_t touched = touched_;
        clear();
        data_ = fresh;
        bytes_ = got;
        capacity_ = got / sizeof(T);
        touched_ = touched;
    }
    // Forgets every entry and gives the storage back.
    void clear() noexcept {
        if (data_) TableStore::release(data_, bytes_, touched_ * sizeof(T));
        data_ = nullptr;
        bytes_ = 0;
        capacity_ = 0;
        touched_ = 0;
    }

private:
    T* data_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t capacity_ = 0;
    std::size_t touched_ = 0;  // entries [0, touched_) may be non-zero
};

template <class K, class V>
class FlatMap {
public:
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "FlatMap holds plain keys and values");

    FlatMap() = default;
    ~FlatMap() { clear(); }
    FlatMap(const FlatMap&) = delete;
    FlatMap& operator=(const FlatMap&) = delete;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The value of key, or null. The empty key is never found.
    V* find(K key) noexcept {
        if (size_ == 0 || key == K{}) return nullptr;
        for (std::size_t i = slot_of(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == K{}) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const V* find(K key) const noexcept { return const_cast<FlatMap*>(this)->find(key); }

    // Inserts or replaces; the empty key is ignored (returns null).
    V* assign(K key, V value) {
        if (key == K{}) return nullptr;
        if ((size_ + 1) * 2 > capacity_) grow((size_ + 1) * 2);
        for (std::size_t i = slot_of(key);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.key == key) {
                s.value = std::move(value);
                return &s.value;
            }
            if (s.key == K{}) {
                s.key = key;
                s.value = std::move(value);
                ++size_;
                return &s.value;
            }
        }
    }

    // Room for n keys without growing.
    void reserve(std::size_t n) {
        if (n * 2 > capacity_) grow(n * 2);
    }

    void erase(K key) noexcept {
        if (size_ == 0 || key == K{}) return;
        std::size_t i = slot_of(key);
        for (;; i = (i + 1) & mask_) {
            if (slots_[i].key == K{}) return;
            if (slots_[i].key == key) break;
        }
        // Backward shift: move later members of the run into the hole.
        std::size_t hole = i;
        for (std::size_t j = (i + 1) & mask_; slots_[j].key != K{}; j = (j + 1) & mask_) {
            const std::size_t home = slot_of(slots_[j].key);
            const bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
            if (movable) {
                slots_[hole] = slots_[j];
                hole = j;
            }
        }
        slots_[hole] = Slot{};
        --size_;
    }

    void clear() noexcept {
        if (slots_) TableStore::release(slots_, bytes_, capacity_ * sizeof(Slot));
        slots_ = nullptr;
        bytes_ = 0;
        capacity_ = 0;
        mask_ = 0;
        size_ = 0;
    }

    template <class F>
    void for_each(F&& f) {
        for (std::size_t i = 0; i < capacity_; ++i)
            if (slots_[i].key != K{}) f(slots_[i].key, slots_[i].value);
    }

private:
    struct Slot {
        K key{};
        V value{};
    };

    std::size_t slot_of(K key) const noexcept {
        std::uint64_t h;
        if constexpr (std::is_pointer_v<K>) {
            // Addresses come from the program itself: keep neighbours close
            // (objects allocated one after another land in nearby slots).
            const auto p = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
            h = (p >> 4) ^ (p >> 24);
        } else {
            // Integers may come from a file: mix them fully.
            h = static_cast<std::uint64_t>(key);
            h ^= h >> 33;
            h *= 0xFF51AFD7ED558CCDull;
            h ^= h >> 33;
            h *= 0xC4CEB9FE1A85EC53ull;
            h ^= h >> 33;
        }
        return static_cast<std::size_t>(h) & mask_;
    }

    // A table of at least `slots` slots (a power of two, at least 64).
    void grow(std::size_t slots) {
        std::size_t capacity = capacity_ ? capacity_ * 2 : 64;
        while (capacity < slots) capacity *= 2;
        // A zeroed block is a table of empty slots (all-zero keys).
        std::size_t got = 0;
        auto* fresh = static_cast<Slot*>(TableStore::acquire(capacity * sizeof(Slot), got));
        Slot* old = slots_;
        const std::size_t old_capacity = capacity_;
        const std::size_t old_bytes = bytes_;
        slots_ = fresh;
        bytes_ = got;
        capacity_ = capacity;
        mask_ = capacity - 1;
        size_ = 0;
        for (std::size_t i = 0; i < old_capacity; ++i)
            if (old[i].key != K{}) assign(old[i].key, old[i].value);
        if (old) TableStore::release(old, old_bytes, old_capacity * sizeof(Slot));
    }

    Slot* slots_ = nullptr;
    std::size_t bytes_ = 0;
    std::size_t capacity_ = 0;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tovre::io::detail
