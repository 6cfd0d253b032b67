// A private folder for a fuzz harness's files, in memory (/dev/shm) where the
// system has one, so that the flushes of every save stay cheap; removed with
// its files when the object dies. Aborts when no folder can be created.
//
//     static varnok_test::FuzzWorkDir dir;
//     const std::string file = dir.put_input("profiles.dat", bytes);
#pragma once

#include <string>

namespace varnok_test {

class FuzzWorkDir {
public:
    FuzzWorkDir();
    ~FuzzWorkDir();
    FuzzWorkDir(const FuzzWorkDir&) = delete;
    FuzzWorkDir& operator=(const FuzzWorkDir&) = delete;

    // The folder joined with a name ("/" between them).
    std::string path(const std::string& name) const { return path_ + "/" + name; }

    // Writes one fuzz input as the file `name` (removing a `name.bad` kept
    // aside by the previous input) and returns its path; aborts when the
    // file cannot be written.
    std::string put_input(const std::string& name, const std::string& bytes) const;

    // The whole content of a file; empty when it cannot be read.
    static std::string read_all(const std::string& path);

    // Calls write(folder) the first time it is called in the process, when
    // VARNOK_FUZZ_WRITE_SEEDS names a folder: how a harness writes its seed
    // files.
    static void write_seeds_once(void (*write)(const std::string& folder));

private:
    std::string path_;
};

}  // namespace varnok_test
