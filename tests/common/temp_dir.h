// A temporary folder for tests: created empty (private, unpredictable name
// under the system's temporary folder) and removed with everything in it
// when the object dies.
//
//     varnok_test::TempDir dir;
//     dir.write("saves/a.dat", "bytes");          // folders are created
//     EXPECT_EQ(dir.read("saves/a.dat"), "bytes");
//     std::string p = dir.path("saves/a.dat");    // "<dir>/saves/a.dat"
#pragma once

#include <string>
#include <string_view>

namespace varnok_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, without a final separator.
    const std::string& path() const { return path_; }
    // The folder joined with a relative name ("/" between them).
    std::string path(std::string_view relative) const;

    // Writes bytes to a file below the folder (creating its folders);
    // fails the test on an error.
    void write(std::string_view relative, std::string_view bytes) const;
    // The whole file's bytes; empty when it cannot be read.
    std::string read(std::string_view relative) const;
    bool exists(std::string_view relative) const;
    // Copies every file below `folder` to the same place below this folder.
    void copy_tree(const std::string& folder) const;

private:
    std::string path_;
};

// Makes a folder the current one for the lifetime of the object.
class ScopedCurrentFolder {
public:
    explicit ScopedCurrentFolder(const std::string& folder);
    ~ScopedCurrentFolder();
    ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
    ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

private:
    std::string previous_;
};

}  // namespace varnok_test
