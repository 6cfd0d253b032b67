// The heap at start-up. A program's first frames allocate many megabytes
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

}  // namespace platform
