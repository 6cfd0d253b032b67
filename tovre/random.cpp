/*
 * Keeps the process-wide generator behind an atomic pointer that starts at a built-in instance
 * seeded with 1. Reads load that pointer, and replacements swap it.
 */
#include "tovre/random.h"

#include <atomic>

namespace tovre {

namespace {

RandomGenerator& builtin_generator() {
    static RandomGenerator generator(1);
    return generator;
}

std::atomic<RandomGenerator*>& current_generator() {
    static std::atomic<RandomGenerator*> current{&builtin_generator()};
    return current;
}

}  // namespace

RandomGenerator& random_generator() { return *current_generator().load(std::memory_order_acquire); }

RandomGenerator* set_random_generator(RandomGenerator* replacement) {
    // Null maps back to the built-in instance, so the pointer in use is never null.
    if (!replacement) replacement = &builtin_generator();
    return current_generator().exchange(replacement, std::memory_order_acq_rel);
}

}  // namespace tovre
