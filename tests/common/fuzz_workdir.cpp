// A private work folder for fuzz harnesses.
#include "tests/common/fuzz_workdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/fs.h"

namespace varnok_test {

// Tries a private folder under /dev/shm when that exists, then a second try without it; if both
// fail the process aborts, so path_ is never left empty.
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
    // The error code keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string FuzzWorkDir::put_input(const std::string& name, const std::string& bytes) const {
    const std::string file = path(name);
    std::error_code ec;
    std::filesystem::remove(file + ".bad", ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // One check after the write also catches a failed open, since both leave the stream failed.
    if (!out) {
        std::fprintf(stderr, "cannot write the fuzz input %s\n", file.c_str());
        std::abort();
    }
    return file;
}

void FuzzWorkDir::write_seeds_once(void (*write)(const std::string& folder)) {
    // The static is set by the first call only, so later calls do nothing, even with another
    // `write`; a first call with VARNOK_FUZZ_WRITE_SEEDS unset still uses up that one call.
    static const bool done = [write] {
        if (const char* out = std::getenv("VARNOK_FUZZ_WRITE_SEEDS")) write(out);
        return true;
    }();
    (void)done;
}

std::string FuzzWorkDir::read_all(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace varnok_test
