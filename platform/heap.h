// The heap at start-up, and before a burst of small allocations.
//
// At start-up: a program's first frames allocate many megabytes
// (textures, surfaces, pictures), and each fresh page costs a fault in the
// system the first time it is written. prepare_heap sets aside a stretch of
// the heap for them and has a helper thread fault its pages in while the
// program goes on initialising, so that the allocations find them ready.
// The contents are never touched, so the helper may run while the memory
// is already in use. Only the speed changes: where the system cannot do it
// (another C library, a sanitizer's allocator, an old kernel), nothing is
// done.
#pragma once

#include <cstddef>

namespace platform {

// Sets aside `bytes` of the heap and fills its pages in on a helper thread.
// Large blocks then come from the heap rather than from mappings of their
// own, and freed memory stays with the process for reuse. Call it once,
// early; later calls do nothing.
void prepare_heap(std::size_t bytes);

// The small blocks freed before a burst of small allocations (an object
// stream read that makes thousands of objects), merged first.
//
// The C library (glibc) keeps the small blocks that a thread frees in lists
// per size, unmerged, and hands them out again last freed first. After many
// objects died in some order, new ones take those blocks one by one from
// wherever the dead ones lay: every allocation waits for memory that is not
// in the cache, and the new objects end up spread over the heap (a read of
// 100,000 objects took twice as long). Before it serves a request of a
// kilobyte or more that its per-thread cache does not hold, the library
// merges those lists into free room, and new blocks are then cut from it one
// after another.
//
// A HeapMerge makes such a request and keeps its block until it is
// destroyed: given back at once, the block could join the top of the heap,
// which the library hands back to the system once it is large, and the
// objects that follow would fault their pages in anew. Make one before the
// allocations and keep it while they are made. Where the heap is another (a
// sanitizer's allocator, another C library) nothing is done.
class HeapMerge {
public:
    HeapMerge() noexcept;
    ~HeapMerge();
    HeapMerge(const HeapMerge&) = delete;
    HeapMerge& operator=(const HeapMerge&) = delete;

    // True where the merge takes place (the C library's own heap).
    static bool effective() noexcept;

private:
    // Never used; volatile, so that a compiler that sees both ends does not
    // drop the request.
    void* volatile held_ = nullptr;
};

}  // namespace platform
