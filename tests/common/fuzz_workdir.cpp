// A private work folder for fuzz harnesses.
#include "tests/common/fuzz_workdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/fs.h"

namespace varnok_test {

FuzzWorkDir::FuzzWorkDir() {
    std::error_code ec;
    const std::string parent = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : "";
    path_ = platform::fs::create_private_folder(parent, "varnok_fuzz_");
    if (path_.empty()) path_ = platform::fs::create_private_folder("", "varnok_fuzz_");
    if (path_.empty()) {
        std::fprintf(stderr, "cannot create a work folder\n");
        std::abort();
    }
}

FuzzWorkDir::~FuzzWorkDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

}  // namespace varnok_test
