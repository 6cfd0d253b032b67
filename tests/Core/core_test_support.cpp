/*
 * Implements the shared test helpers: memory-backed input streams, a swappable GUID source, a
 * scope that redirects the user and levels folders, and whole-file read and write. FixedGuids
 * registers itself on construction and puts back the source it replaced on destruction, so nested
 * instances must end in reverse order. ScopedFolders saves "levels/@dir" before overwriting it and
 * restores it afterwards. It resets the user folder to "" and clears the user config at both ends.
 */
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Core/save_paths.h"
#include "tovre/config/config_document.h"

namespace core_test {

namespace {
// Writes the bytes, then moves the read position back to 0 so reading starts at the first byte. It
// returns the buffer so it can be used inside a member initializer.
tovre::io::MemBuf& fill(tovre::io::MemBuf& buf, const std::string& bytes) {
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    buf.pubseekpos(0, std::ios_base::in);
    return buf;
}
}  // namespace

// Works because buf is declared before in, so buf is built before fill writes into it.
MemIn::MemIn(const std::string& bytes, std::uint32_t mask) : in(&fill(buf, bytes)) { in.set_mask(mask); }

FixedGuids::FixedGuids() : previous_(tovre::varnok::core::set_guid_source(this)) {}

FixedGuids::FixedGuids(const tovre::varnok::core::Guid& guid)
    : guid_(guid), fixed_(true), previous_(tovre::varnok::core::set_guid_source(this)) {}

FixedGuids::~FixedGuids() { tovre::varnok::core::set_guid_source(previous_); }

// made grows on every call, including in fixed mode. Counter GUIDs put made's low 8 bits in byte 0
// and a fixed last byte, so the third call gives byte 0 = 3, and values repeat after 256 calls.
tovre::varnok::core::Guid FixedGuids::make_guid() {
    ++made;
    if (fixed_) return guid_;
    tovre::varnok::core::Guid g{};
    g[0] = static_cast<std::uint8_t>(made);
    g[15] = 0xA5;
    return g;
}

// The old "levels/@dir" value is read in the initializer, before set_string overwrites it.
ScopedFolders::ScopedFolders(const std::string& user_folder, const std::string& levels_folder)
    : levels_before_(tovre::larkui::app_config().get_string("levels/@dir", "data/logic/levels")) {
    tovre::varnok::core::set_user_folder(user_folder);
    tovre::larkui::app_config().set_string("levels/@dir", levels_folder);
    tovre::larkui::user_config().clear();
}

// "levels/@dir" goes back to its saved value, but the user folder goes to "" rather than any
// earlier value.
ScopedFolders::~ScopedFolders() {
    tovre::varnok::core::set_user_folder("");
    tovre::larkui::app_config().set_string("levels/@dir", levels_before_);
    tovre::larkui::user_config().clear();
}

std::string fixture_levels() { return std::string(VARNOK_FIXTURES_DIR) + "/core/levels"; }

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    // Creates missing parent folders first so new subfolders work. trunc replaces any earlier
    // content.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace core_test
