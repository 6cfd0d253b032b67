// The hash map of the stream tables against std::unordered_map under a
// random mix of inserts, replacements, erases and lookups.
#include "tovre/io/stream_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>
#include <random>
#include <thread>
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

// Blocks handed back are zeroed where they were written and handed out
// again; the store keeps no more than its bounds.
// The store is per thread and keeps what earlier tests (or an earlier
// repetition of this one) gave back: the counts below hold for a fresh
// store, so the test runs on a thread of its own.
void store_hands_back_zeroed_blocks() {
    using tovre::io::detail::TableStore;
    std::size_t got = 0;
    auto* block = static_cast<unsigned char*>(TableStore::acquire(256 * 1024, got));
    ASSERT_GE(got, 256u * 1024);
    std::memset(block, 0xAB, 1000);
    const std::size_t kept = TableStore::kept_bytes();
    TableStore::release(block, got, 1000);
    EXPECT_EQ(TableStore::kept_bytes(), kept + got);
    // Taken from the store, not from the system.
    std::size_t again = 0;
    auto* reused = static_cast<unsigned char*>(TableStore::acquire(got, again));
    ASSERT_GE(again, got);
    EXPECT_EQ(TableStore::kept_bytes(), kept + got - again);
    for (std::size_t i = 0; i < again; ++i) ASSERT_EQ(reused[i], 0) << i;
    TableStore::release(reused, again, 0);

    std::vector<std::pair<void*, std::size_t>> many;
    for (std::size_t i = 0; i < TableStore::max_blocks + 4; ++i) {
        std::size_t n = 0;
        void* b = TableStore::acquire((i + 1) * 1024 * 1024, n);
        many.emplace_back(b, n);
    }
    for (auto& [b, n] : many) TableStore::release(b, n, n);
    EXPECT_LE(TableStore::kept_bytes(), TableStore::max_bytes);
}

TEST(StreamMap, StoreHandsBackZeroedBlocks) {
    std::thread fresh(store_hands_back_zeroed_blocks);
    fresh.join();
}

// A map made after another (on the storage the first gave back) starts
// empty, and so does an array.
TEST(StreamMap, TablesMadeAfterOthersStartEmpty) {
    for (int round = 0; round < 3; ++round) {
        tovre::io::detail::FlatMap<std::uint32_t, std::int32_t> flat;
        EXPECT_EQ(flat.find(5), nullptr);
        flat.reserve(5000);
        for (std::uint32_t k = 1; k <= 20000; ++k) {
            ASSERT_EQ(flat.find(k), nullptr) << round << " " << k;
            flat.assign(k, static_cast<std::int32_t>(k) + round);
        }
        EXPECT_EQ(flat.size(), 20000u);
        EXPECT_EQ(*flat.find(777), 777 + round);

        tovre::io::detail::ZeroedArray<std::uint64_t> array;
        array.reserve(20000);
        for (std::size_t i = 0; i < 20000; ++i) ASSERT_EQ(array[i], 0u) << round << " " << i;
        for (std::size_t i = 0; i < 20000; i += 3) array.at_write(i) = i + 1;
        array.reserve(50000);  // grows, keeping what it holds
        EXPECT_EQ(array[19998], 19999u);
        EXPECT_EQ(array[19999], 0u);
        EXPECT_EQ(array[40000], 0u);
    }
}

}  // namespace
