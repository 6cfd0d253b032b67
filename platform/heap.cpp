// The heap at start-up, and merged before many small allocations (see the
// header).
#include "platform/heap.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_OWN_ALLOCATOR 1
#endif
#endif

namespace platform {

namespace {

#if defined(__GLIBC__) && !defined(VARNOK_OWN_ALLOCATOR)
// Faults pages in as writing them would, without writing them (Linux 5.14).
constexpr int populate_write = 23;

// Blocks up to this size come from the heap; larger ones from mappings of
// their own.
constexpr int heap_block_limit = 4 << 20;

// A request above the largest size the per-thread cache holds (1032 bytes)
// and far below the size that gets a mapping of its own.
constexpr std::size_t merge_request = 4096;

// Pages are faulted in this much at a time. The system holds the process's
// map while it does, so a thread that maps memory meanwhile (a new thread's
// heap, a large block) waits for one piece rather than the whole stretch.
constexpr std::size_t populate_piece = std::size_t(2) << 20;
#endif

std::atomic<bool> prepared{false};

}  // namespace

void prepare_heap(std::size_t bytes) {
    if (bytes == 0 || prepared.exchange(true))
        return;
#if defined(__GLIBC__) && !defined(VARNOK_OWN_ALLOCATOR)
    // The stretch is taken from the heap's top and given back at once: it
    // stays the top (nothing below the trim limit goes back to the system)
    // and the next allocations are cut from it.
    const std::size_t page = 4096;
    const int stretch = static_cast<int>(bytes + 2 * page);
    mallopt(M_MMAP_THRESHOLD, stretch + static_cast<int>(page));  // above the block with its header
    mallopt(M_TRIM_THRESHOLD, 2 * stretch);
    void* block = std::malloc(static_cast<std::size_t>(stretch));
    mallopt(M_MMAP_THRESHOLD, heap_block_limit);
    if (!block)
        return;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    std::free(block);  // only its address is kept
    std::thread([start, bytes] {
        // Large pages where the system gives them (each costs one fault
        // instead of 512), then the pages faulted in. An old kernel refuses
        // the advice: the pages then fault in as used.
        const std::uintptr_t large = std::uintptr_t(2) << 20;
        const std::uintptr_t first = (start + large - 1) & ~(large - 1);
        const std::uintptr_t end = (start + bytes) & ~(large - 1);
        if (end > first)
            (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        for (std::size_t done = 0; done < bytes; done += populate_piece)
            if (madvise(reinterpret_cast<void*>(start + done), std::min(populate_piece, bytes - done),
                        populate_write) != 0)
                break;
    }).detach();
#endif
}

HeapMerge::HeapMerge() noexcept {
#if defined(__GLIBC__) && !defined(VARNOK_OWN_ALLOCATOR)
    held_ = std::malloc(merge_request);  // null: no merge, nothing held
#endif
}

HeapMerge::~HeapMerge() { std::free(held_); }

bool HeapMerge::effective() noexcept {
#if defined(__GLIBC__) && !defined(VARNOK_OWN_ALLOCATOR)
    return true;
#else
    return false;
#endif
}

}  // namespace platform
