// A small open-addressing hash map for the per-stream tables (identities
// and addresses to records). Keys are integers or pointers; one key value
// (zero / null) is reserved as "empty" and never stored. Linear probing
// with deletion by backward shift; the table doubles at 50% load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace tovre::io::detail {

template <class K, class V>
class FlatMap {
public:
    static_assert(std::is_trivially_copyable_v<K> && std::is_trivially_copyable_v<V>,
                  "FlatMap holds plain keys and values");

    FlatMap() = default;
    ~FlatMap() { std::free(slots_); }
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
        if ((size_ + 1) * 2 > capacity_) grow();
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
        std::free(slots_);
        slots_ = nullptr;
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

    void grow() {
        const std::size_t capacity = capacity_ ? capacity_ * 2 : 64;
        // Zeroed memory is a table of empty slots (all-zero keys); fresh
        // pages from the system are zero already and are touched only
        // where slots are used.
        auto* fresh = static_cast<Slot*>(std::calloc(capacity, sizeof(Slot)));
        if (!fresh) throw std::bad_alloc();
        Slot* old = slots_;
        const std::size_t old_capacity = capacity_;
        slots_ = fresh;
        capacity_ = capacity;
        mask_ = capacity - 1;
        size_ = 0;
        for (std::size_t i = 0; i < old_capacity; ++i)
            if (old[i].key != K{}) assign(old[i].key, old[i].value);
        std::free(old);
    }

    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t mask_ = 0;
    std::size_t size_ = 0;
};

}  // namespace tovre::io::detail
