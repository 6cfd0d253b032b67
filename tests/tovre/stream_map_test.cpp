// The hash map of the stream tables against std::unordered_map under a
// random mix of inserts, replacements, erases and lookups.
#include "tovre/io/stream_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>

namespace {

TEST(StreamMap, AgreesWithAStandardMap) {
    for (std::uint32_t key_range : {50u, 3000u}) {
        tovre::io::detail::FlatMap<std::uint32_t, std::int32_t> flat;
        std::unordered_map<std::uint32_t, std::int32_t> model;
        std::mt19937 rng(key_range);
        for (int step = 0; step < 20000; ++step) {
            const std::uint32_t key = rng() % key_range;  // key 0 is the empty key: never stored
            switch (rng() % 3) {
            case 0:
                flat.assign(key, step);
                if (key != 0) model[key] = step;
                break;
            case 1:
                flat.erase(key);
                model.erase(key);
                break;
            default: {
                const std::int32_t* found = flat.find(key);
                auto it = model.find(key);
                ASSERT_EQ(found != nullptr, it != model.end()) << key;
                if (found) {
                    ASSERT_EQ(*found, it->second);
                }
            }
            }
            ASSERT_EQ(flat.size(), model.size());
        }
        std::size_t visited = 0;
        flat.for_each([&](std::uint32_t k, std::int32_t v) {
            ++visited;
            EXPECT_EQ(model.at(k), v);
        });
        EXPECT_EQ(visited, model.size());
        flat.clear();
        EXPECT_EQ(flat.find(1), nullptr);
    }
}

}  // namespace
