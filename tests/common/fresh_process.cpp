#include "tests/common/fresh_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace varnok_test {

namespace {

// In the child: the body's failures go to the standard error output, which
// the parent shows when the child fails; answers the exit code.
int report_child_failures() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test || !test->result()->Failed()) return 0;
    const ::testing::TestResult& result = *test->result();
    for (int i = 0; i < result.total_part_count(); ++i) {
        const ::testing::TestPartResult& part = result.GetTestPartResult(i);
        if (!part.failed()) continue;
        std::fprintf(stderr, "%s:%d: Failure\n%s\n", part.file_name() ? part.file_name() : "?",
                     part.line_number(), part.message());
    }
    return 1;
}

}  // namespace

void expect_passes_in_fresh_process(const std::function<void()>& body) {
    // "threadsafe" starts the program again instead of forking this one, so
    // the child does not inherit this process's state.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            body();
            std::exit(report_child_failures());
        },
        ::testing::ExitedWithCode(0), "")
        << "the test failed in its own process";
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace varnok_test
