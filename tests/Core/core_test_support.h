// Helpers of the session, player and campaign tests: byte texts, object
// streams over memory, a fixed GUID source, and a scope that points the
// user folder and the levels folder somewhere else.
#pragma once

#include <cstdint>
#include <string>

#include "Core/save_key.h"
#include "tests/common/stream_test_support.h"
#include "tovre/exception.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace core_test {

// Little-endian bytes of the stored forms (tests/common/stream_test_support.h).
using varnok_test::f32;
using varnok_test::hex;
using varnok_test::le32;
using varnok_test::str;
using varnok_test::u8;

// Output stream over memory, without a header (a bare body).
struct MemOut {
    tovre::io::MemBuf buf;
    tovre::io::OStream out{&buf};
    std::string bytes() const { return std::string(buf.data(), buf.size()); }
};

// Input stream over bytes, without a header.
struct MemIn {
    tovre::io::MemBuf buf;
    tovre::io::IStream in;
    explicit MemIn(const std::string& bytes, std::uint32_t mask = tovre::io::Stream::default_mask);
};

// Installs GUIDs made from a counter (or fixed bytes) for its lifetime.
class FixedGuids : public tovre::varnok::core::GuidSource {
public:
    FixedGuids();
    explicit FixedGuids(const tovre::varnok::core::Guid& guid);
    ~FixedGuids() override;
    tovre::varnok::core::Guid make_guid() override;
    int made = 0;

private:
    tovre::varnok::core::Guid guid_{};
    bool fixed_ = false;
    tovre::varnok::core::GuidSource* previous_;
};

// Points the user folder and "levels/@dir" at given folders, and empties
// "profiles/@last_logged", for its lifetime.
class ScopedFolders {
public:
    ScopedFolders(const std::string& user_folder, const std::string& levels_folder);
    ~ScopedFolders();

private:
    std::string levels_before_;
};

// The folder of the campaign fixture.
std::string fixture_levels();
// Reads a whole file ("" when missing).
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

}  // namespace core_test
