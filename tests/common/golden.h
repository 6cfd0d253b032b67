// Golden files: a test's text output compared with a file kept in the tree.
//
//     varnok_test::expect_golden(fixture_path("by_title.expected"), got);
//
// To rewrite the files after an intended change, run the tests with
// VARNOK_UPDATE_GOLDEN=1: each golden file is written and its test FAILS
// ("rewritten ..."), so an update run never passes as a check; review the
// difference (git diff) and run again without the variable.
#pragma once

#include <string>

namespace varnok_test {

void expect_golden(const std::string& path, const std::string& got);

}  // namespace varnok_test
