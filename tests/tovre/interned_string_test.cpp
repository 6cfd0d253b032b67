/*
 * Checks that InternedString maps equal texts to one shared stored copy, compares and orders
 * values by that handle, and gives the same handles to threads interning the same texts at once.
 */
#include "tovre/interned_string.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using tovre::InternedString;

TEST(InternedString, EqualTextsShareOneHandle) {
    const InternedString a("apple"), b(std::string("app") + "le"), c("pear");
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.c_str(), b.c_str()) << "the same stored text";
    EXPECT_NE(a, c);
    EXPECT_EQ(a.str(), "apple");
    EXPECT_EQ(InternedString(), InternedString("")) << "the empty text is interned like any other";
    EXPECT_TRUE(InternedString().empty());
    // Ordered by handle: a map finds by text through the handle.
    std::map<InternedString, int> m{{a, 1}, {c, 2}};
    EXPECT_EQ(m.at(InternedString("apple")), 1);
    EXPECT_EQ(m.at(InternedString("pear")), 2);
}

TEST(InternedString, ThreadsInterningTheSameTextsGetTheSameHandles) {
    // table_size counts every text interned so far, so growth is measured from the count before
    // the threads start.
    const std::size_t before = InternedString::table_size();
    std::vector<std::vector<const char*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < 200; ++i)
                seen[std::size_t(t)].push_back(InternedString("interned-" + std::to_string(i)).c_str());
        });
    for (auto& th : threads) th.join();
    // Each thread interns the same 200 names in order, so equal pointer lists mean all four got
    // the same stored texts, and the table grew by one entry per distinct name.
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[std::size_t(t)], seen[0]);
    EXPECT_EQ(InternedString::table_size(), before + 200);
}

}  // namespace
