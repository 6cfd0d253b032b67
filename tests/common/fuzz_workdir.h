// A private folder for a fuzz harness's files, in memory (/dev/shm) where the
// system has one, so that the flushes of every save stay cheap; removed with
// its files when the object dies. Aborts when no folder can be created.
//
//     static varnok_test::FuzzWorkDir dir;
//     write(dir.path("profiles.dat"), bytes);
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

private:
    std::string path_;
};

}  // namespace varnok_test
