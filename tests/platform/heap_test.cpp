// The heap merged before many small allocations: blocks freed in a scattered
// order come back one after another.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// How many of the blocks follow the one before them closely in memory (a
// higher address, at most `stride` bytes on).
int blocks_in_address_order(const std::vector<void*>& blocks, std::uintptr_t stride) {
    int in_order = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i) {
        const auto before = reinterpret_cast<std::uintptr_t>(blocks[i - 1]);
        const auto at = reinterpret_cast<std::uintptr_t>(blocks[i]);
        if (at > before && at - before <= stride) ++in_order;
    }
    return in_order;
}

TEST(HeapMerge, BlocksFreedInAScatteredOrderAreCutOneAfterAnother) {
    if (!platform::HeapMerge::effective()) GTEST_SKIP() << "the heap is a sanitizer's or another C library's";
    constexpr int count = 4096;
    constexpr std::size_t size = 40;
    std::vector<void*> blocks(count);
    for (void*& b : blocks) b = std::malloc(size);
    // Freed in a shuffled order: the heap would hand them out again in the
    // reverse of that order. (Nothing else is allocated from here on: a
    // large request would merge them by itself.)
    std::shuffle(blocks.begin(), blocks.end(), std::mt19937(11));
    std::vector<void*> again(count);
    for (void* b : blocks) std::free(b);
    {
        platform::HeapMerge merge;
        for (void*& b : again) b = std::malloc(size);
    }
    // Apart from the few the per-thread cache kept, each block follows the
    // one before it.
    EXPECT_GT(blocks_in_address_order(again, 64), count * 9 / 10);
    for (void* b : again) std::free(b);
}

}  // namespace
