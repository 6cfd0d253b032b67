// The log's tail that the error reports show (tovre::log_tail) over a log
// file of arbitrary bytes. Its lines are exactly what a plain reading of
// the file gives: the last nine lines, each cut to 258 characters and
// without a carriage return at its end, the empty ones left out.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/fuzz_workdir.h"
#include "tovre/report.h"

namespace {

void fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_log_tail: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The plain reading (files below the 1 MiB window only).
std::vector<std::string> expected_tail(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string::npos;
        if (last) end = bytes.size();
        std::string line = bytes.substr(start, std::min<std::size_t>(end - start, 258));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    if (lines.size() > 9) lines.erase(lines.begin(), lines.end() - 9);
    std::vector<std::string> shown;
    for (const std::string& l : lines)
        if (!l.empty()) shown.push_back(l);
    return shown;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    if (size > (1u << 20)) return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string path = dir.put_input("varnok.log", bytes);
    const std::vector<std::string> tail = tovre::log_tail(path);
    const std::vector<std::string> expected = expected_tail(bytes);
    if (tail.size() != expected.size()) fail("another number of lines", std::to_string(tail.size()));
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (tail[i] != expected[i]) fail("another line", tail[i]);
    return 0;
}
