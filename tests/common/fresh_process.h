// For tests of state that lives for the whole process and cannot be put
// back (a cache made once, a tree that only grows): the body runs in a new
// process of the same test program (the test is started again on its own),
// so neither an earlier test's leftovers reach it nor its own reach later
// tests. The body's failures are reported with the child's output.
//
//     TEST(Cache, MadeOnFirstUse) {
//         varnok_test::expect_passes_in_fresh_process([] {
//             EXPECT_EQ(first_use(), ...);
//         });
//     }
#pragma once

#include <functional>

namespace varnok_test {

void expect_passes_in_fresh_process(const std::function<void()>& body);

}  // namespace varnok_test
