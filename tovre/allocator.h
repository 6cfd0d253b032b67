// The library's replaceable memory source. The object streams take memory
// for shared blocks from the current allocator; a failure is reported on the
// "exception" channel and thrown as tovre::Exception
// "Allocator: Memory allocation failed.".
#pragma once

#include <cstddef>

namespace tovre {

class Allocator {
public:
    // Remembers the current allocator as `previous` (it becomes current
    // again when this one is destroyed). Install with set_current.
    Allocator();
    virtual ~Allocator();
    Allocator(const Allocator&) = delete;
    Allocator& operator=(const Allocator&) = delete;

    // The current allocator (the default instance until replaced).
    static Allocator& current();
    // Installs another allocator (only replaces the pointer).
    static void set_current(Allocator* allocator);

    // Memory from the current allocator; never null (throws instead).
    static void* allocate(std::size_t size);
    // Returns memory to the current allocator.
    static void deallocate(void* memory);

protected:
    // The replaceable operations: default global allocation, null on failure.
    virtual void* do_allocate(std::size_t size);
    virtual void do_deallocate(void* memory);

private:
    struct DefaultTag {};
    explicit Allocator(DefaultTag);
    static Allocator& default_instance();

    Allocator* previous_;
};

}  // namespace tovre
