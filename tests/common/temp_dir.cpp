/*
 * Provides a temporary folder owned by one test object and a scoped change of the current folder.
 * The constructor asks the platform layer for a private folder, and an empty path marks that this
 * failed. The write, read and exists calls, and copy_tree through write, build their file names
 * with path(relative). The destructor gives back owner permissions on the folder and every
 * subfolder before removing the tree, so folders a test locked can still be emptied.
 * ScopedCurrentFolder records the current folder before changing it and returns to that folder
 * when it is destroyed.
 */
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/fs.h"

namespace varnok_test {

namespace stdfs = std::filesystem;

TempDir::TempDir() {
    path_ = platform::fs::create_private_folder("", "varnok-test-");
    if (path_.empty()) ADD_FAILURE() << "cannot create a temporary folder";
}

TempDir::~TempDir() {
    // An empty path means construction failed, so there is nothing to clean up.
    if (path_.empty()) return;
    // Restore permissions a test may have taken away, then remove.
    std::error_code ec;
    // Errors go into ec and end the walk instead of throwing. skip_permission_denied steps past
    // subfolders that cannot be opened.
    for (auto it = stdfs::recursive_directory_iterator(path_, stdfs::directory_options::skip_permission_denied, ec);
         !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
        // Symlinked folders are skipped, so permissions outside the tree are never touched.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            stdfs::permissions(it->path(), stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    }
    // The iterator does not visit the root, so the root gets owner rights separately.
    stdfs::permissions(path_, stdfs::perms::owner_all, stdfs::perm_options::add, ec);
    platform::fs::remove_tree(path_);
}

std::string TempDir::path(std::string_view relative) const {
    // The name is not normalised: on "/tmp/x", path("a/b") gives "/tmp/x/a/b".
    std::string r = path_;
    r += '/';
    r += relative;
    return r;
}

void TempDir::write(std::string_view relative, std::string_view bytes) const {
    const stdfs::path p(path(relative));
    std::error_code ec;
    // The error is ignored here; a missing parent shows up as the stream failing below.
    stdfs::create_directories(p.parent_path(), ec);
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed before the check, so a failure while flushing also fails the test.
    out.close();
    if (!out) ADD_FAILURE() << "cannot write " << p;
}

void TempDir::copy_tree(const std::string& folder) const {
    for (const auto& e : stdfs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        // generic_string keeps "/" separators, which matches how path joins names.
        write(stdfs::relative(e.path(), folder).generic_string(), bytes.str());
    }
}

std::string TempDir::read(std::string_view relative) const {
    std::ifstream in(stdfs::path(path(relative)), std::ios::binary);
    if (!in) return std::string();
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempDir::exists(std::string_view relative) const {
    std::error_code ec;
    // symlink_status makes a dangling symlink count as existing.
    return stdfs::exists(stdfs::symlink_status(stdfs::path(path(relative)), ec));
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder)
    : previous_(platform::fs::current_folder()) {
    if (!platform::fs::set_current_folder(folder)) ADD_FAILURE() << "cannot enter " << folder;
}

ScopedCurrentFolder::~ScopedCurrentFolder() {
    // An empty previous_ means the starting folder could not be read, so nothing is restored.
    if (!previous_.empty()) platform::fs::set_current_folder(previous_);
}

}  // namespace varnok_test
