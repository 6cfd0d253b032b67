// The game logic's random numbers: the classic 15-bit generator
//   state = state * 214013 + 2531011 (mod 2^32), result = (state >> 16) & 0x7fff
// so draws lie in 0..32767 and a choice among n things is rand() % n. One
// process-wide instance serves the game logic; tests seed it or replace it.
#pragma once

#include <atomic>
#include <cstdint>

namespace tovre {

constexpr std::int32_t random_max = 32767;

// Each draw advances the state atomically, so draws from several threads
// never repeat or lose a step (their order is then unspecified).
class RandomGenerator {
public:
    explicit RandomGenerator(std::uint32_t seed = 1) : state_(seed) {}
    virtual ~RandomGenerator() = default;
    RandomGenerator(const RandomGenerator&) = delete;
    RandomGenerator& operator=(const RandomGenerator&) = delete;

    virtual void seed(std::uint32_t seed) { state_.store(seed, std::memory_order_relaxed); }
    // The next draw, 0..32767.
    virtual std::int32_t next() {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        std::uint32_t advanced;
        do {
            advanced = state * 214013u + 2531011u;
        } while (!state_.compare_exchange_weak(state, advanced, std::memory_order_relaxed));
        return static_cast<std::int32_t>((advanced >> 16) & 0x7fffu);
    }
    std::uint32_t state() const { return state_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> state_;
};

// The process-wide generator (seed 1 until seeded).
RandomGenerator& random_generator();
// Installs a replacement (null restores the built-in instance) and returns
// the one in use before. The caller keeps ownership.
RandomGenerator* set_random_generator(RandomGenerator* replacement);

// The C library's names for the process-wide generator.
inline std::int32_t rand() { return random_generator().next(); }
inline void srand(std::uint32_t seed) { random_generator().seed(seed); }

}  // namespace tovre
