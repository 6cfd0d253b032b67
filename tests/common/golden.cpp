#include "tests/common/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace varnok_test {

void expect_golden(const std::string& path, const std::string& got) {
    const char* update = std::getenv("VARNOK_UPDATE_GOLDEN");
    if (update && *update) {
        if (std::string(update) != "1") {
            ADD_FAILURE() << "VARNOK_UPDATE_GOLDEN=" << update << ": only 1 rewrites the golden files";
            return;
        }
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << got;
        out.close();
        if (!out)
            ADD_FAILURE() << "cannot write " << path;
        else
            ADD_FAILURE() << "rewritten " << path << ": review it and run again without VARNOK_UPDATE_GOLDEN";
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "missing " << path << " (VARNOK_UPDATE_GOLDEN=1 writes it)";
        return;
    }
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(got, expected.str()) << path;
}

}  // namespace varnok_test
