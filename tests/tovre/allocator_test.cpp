/*
 * Checks that the static allocate and deallocate go through whichever Allocator is current, and
 * that a replacement installed with set_current receives those calls until it is destroyed.
 */
#include "tovre/allocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts each call that reaches the overridable hooks, then forwards to the base behavior so the
// memory handed out is real.
class Counting : public tovre::Allocator {
public:
    int allocations = 0;
    int deallocations = 0;

protected:
    void* do_allocate(std::size_t size) override {
        ++allocations;
        return Allocator::do_allocate(size);
    }
    void do_deallocate(void* memory) override {
        ++deallocations;
        Allocator::do_deallocate(memory);
    }
};

TEST(Allocator, DefaultAllocatesAndFrees) {
    void* memory = tovre::Allocator::allocate(64);
    ASSERT_NE(memory, nullptr);
    // Writing all 64 bytes shows the block is usable at its full requested size.
    std::memset(memory, 0xAB, 64);
    tovre::Allocator::deallocate(memory);
}

TEST(Allocator, ReplacementIsUsedAndPreviousComesBack) {
    tovre::Allocator& before = tovre::Allocator::current();
    {
        Counting counting;
        tovre::Allocator::set_current(&counting);
        EXPECT_EQ(&tovre::Allocator::current(), &counting);
        void* memory = tovre::Allocator::allocate(8);
        tovre::Allocator::deallocate(memory);
        EXPECT_EQ(counting.allocations, 1);
        EXPECT_EQ(counting.deallocations, 1);
    }
    EXPECT_EQ(&tovre::Allocator::current(), &before) << "destroying it makes the previous one current";
}

}  // namespace
