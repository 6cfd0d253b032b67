// The per-thread store of zeroed table blocks.
#include "tovre/io/stream_map.h"

#include <algorithm>
#include <array>

namespace tovre::io::detail {

namespace {

struct Kept {
    void* block = nullptr;
    std::size_t bytes = 0;
};

// Plain per-thread state (usable at any time, also while the thread's other
// objects are destroyed) and an object whose destruction at thread exit
// frees what is kept and closes the store.
struct Store {
    std::array<Kept, TableStore::max_blocks> kept;
    std::size_t count;
    std::size_t bytes;
    bool open;
    bool closed;
};
thread_local Store state{};

struct Closer {
    ~Closer() {
        for (std::size_t i = 0; i < state.count; ++i) std::free(state.kept[i].block);
        state.count = 0;
        state.bytes = 0;
        state.closed = true;
    }
};

// The store, or null once the thread's objects are being destroyed.
Store* store() {
    if (!state.open) {
        if (state.closed) return nullptr;
        thread_local Closer closer;
        state.open = true;
    }
    return state.closed ? nullptr : &state;
}

}  // namespace

void* TableStore::acquire(std::size_t bytes, std::size_t& got) {
    if (bytes == 0) bytes = 1;
    if (Store* kept = bytes >= min_kept ? store() : nullptr) {
        Store& s = *kept;
        // The smallest kept block that is large enough, unless it is more
        // than four times too large.
        std::size_t best = s.count;
        for (std::size_t i = 0; i < s.count; ++i)
            if (s.kept[i].bytes >= bytes && s.kept[i].bytes / 4 <= bytes &&
                (best == s.count || s.kept[i].bytes < s.kept[best].bytes))
                best = i;
        if (best != s.count) {
            const Kept k = s.kept[best];
            s.kept[best] = s.kept[--s.count];
            s.bytes -= k.bytes;
            got = k.bytes;
            return k.block;
        }
    }
    void* block = std::calloc(1, bytes);
    if (!block) throw std::bad_alloc();
    got = bytes;
    return block;
}

void TableStore::release(void* block, std::size_t bytes, std::size_t dirty) noexcept {
    if (!block) return;
    Store* kept = bytes < min_kept || bytes > max_bytes ? nullptr : store();
    if (!kept) {
        std::free(block);
        return;
    }
    Store& s = *kept;
    // Room: drop the smallest kept blocks while this one is larger.
    while (s.count == max_blocks || s.bytes + bytes > max_bytes) {
        std::size_t smallest = 0;
        for (std::size_t i = 1; i < s.count; ++i)
            if (s.kept[i].bytes < s.kept[smallest].bytes) smallest = i;
        if (s.count == 0 || s.kept[smallest].bytes > bytes) {
            std::free(block);
            return;
        }
        std::free(s.kept[smallest].block);
        s.bytes -= s.kept[smallest].bytes;
        s.kept[smallest] = s.kept[--s.count];
    }
    std::memset(block, 0, std::min(dirty, bytes));
    s.kept[s.count++] = Kept{block, bytes};
    s.bytes += bytes;
}

std::size_t TableStore::kept_bytes() noexcept { return state.bytes; }

}  // namespace tovre::io::detail
