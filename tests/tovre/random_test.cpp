/*
 * Checks the 15-bit random generator. Seed 1 yields the listed sequence, and reseeding restarts
 * it. Every output lies in 0..random_max, and the top of that range is reached. The process-wide
 * rand and srand go through a replaceable generator, and the built-in one keeps its state while
 * another is installed.
 */
#include "tovre/random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Random, ClassicSequence) {
    tovre::RandomGenerator generator(1);
    const std::vector<std::int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (std::int32_t value : expected) EXPECT_EQ(generator.next(), value);
    generator.seed(1);
    EXPECT_EQ(generator.next(), 41) << "reseeding restarts the sequence";
}

TEST(Random, StaysIn15Bits) {
    tovre::RandomGenerator generator(0xFFFFFFFFu);
    std::int32_t highest = 0;
    for (int i = 0; i < 100000; ++i) {
        std::int32_t v = generator.next();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, tovre::random_max);
        highest = std::max(highest, v);
    }
    EXPECT_GT(highest, 32000) << "the whole range is reached";
}

TEST(Random, ProcessGeneratorIsSeedableAndReplaceable) {
    tovre::srand(1);
    EXPECT_EQ(tovre::rand(), 41);
    EXPECT_EQ(tovre::rand(), 18467);

    struct Fixed : tovre::RandomGenerator {
        std::int32_t next() override { return 7; }
    } fixed;
    tovre::RandomGenerator* previous = tovre::set_random_generator(&fixed);
    // The replacement always returns 7, and 7 % 5 = 2.
    EXPECT_EQ(tovre::rand() % 5, 2);
    EXPECT_EQ(tovre::set_random_generator(previous), &fixed);
    // Two values were drawn before the swap, so the built-in generator resumes with the third
    // value of the seed-1 sequence.
    EXPECT_EQ(tovre::rand(), 6334) << "the built-in generator kept its state";
}

}  // namespace
