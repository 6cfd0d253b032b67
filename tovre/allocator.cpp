/*
 * Keeps one process-wide current allocator in an atomic pointer that starts null and is lazily set
 * to a built-in default instance using nothrow global new and delete. Constructing an Allocator
 * records the allocator current at that moment as its previous one. set_current installs it, and
 * its destructor hands the role back only if it still holds it. The static allocate and deallocate
 * always go through whichever allocator is current at the call, not the object they are named on.
 */
#include "tovre/allocator.h"

#include <atomic>
#include <new>

#include "tovre/exception.h"

namespace tovre {

namespace {

std::atomic<Allocator*>& current_pointer() {
    static std::atomic<Allocator*> pointer{nullptr};
    return pointer;
}

}  // namespace

Allocator::Allocator(DefaultTag) : previous_(this) {}

Allocator::Allocator() : previous_(&current()) {}

Allocator::~Allocator() {
    // Makes the previous allocator current again, unless this one is no
    // longer the current one.
    Allocator* self = this;
    // The swap succeeds only while this allocator is current. The default instance is its own
    // previous, so destroying it resets the pointer to null, and current() later reinstalls it.
    current_pointer().compare_exchange_strong(self, previous_ == this ? nullptr : previous_);
}

Allocator& Allocator::default_instance() {
    static Allocator instance{DefaultTag{}};
    return instance;
}

Allocator& Allocator::current() {
    Allocator* pointer = current_pointer().load(std::memory_order_acquire);
    if (!pointer) {
        Allocator* expected = nullptr;
        // Compare-exchange so that concurrent first callers all settle on a single pointer instead
        // of overwriting one another.
        current_pointer().compare_exchange_strong(expected, &default_instance());
        pointer = current_pointer().load(std::memory_order_acquire);
    }
    return *pointer;
}

void Allocator::set_current(Allocator* allocator) {
    current_pointer().store(allocator ? allocator : &default_instance(), std::memory_order_release);
}

void* Allocator::allocate(std::size_t size) {
    void* memory = current().do_allocate(size);
    if (memory) return memory;
    Exception failure("Allocator: Memory allocation failed.");
    report_and_throw(SourceLocation{"Allocator", 25, "tovre::Allocator::allocate"}, failure);
}

void Allocator::deallocate(void* memory) { current().do_deallocate(memory); }

void* Allocator::do_allocate(std::size_t size) { return ::operator new(size, std::nothrow); }

void Allocator::do_deallocate(void* memory) { ::operator delete(memory); }

}  // namespace tovre
