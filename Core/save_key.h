// A player's save key: 32 characters made once from a new GUID, naming the
// player's autosave folder. Keys read back from a file are accepted only in
// this form, because they become part of a folder path.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovre::varnok::core {

using Guid = std::array<std::uint8_t, 16>;

// Where new GUIDs come from. The built-in source draws 16 random bytes from
// the system's random device (a version-4 GUID); tests install their own.
class GuidSource {
public:
    virtual ~GuidSource() = default;
    virtual Guid make_guid() = 0;
};

// Installs a source (null restores the built-in one); returns the previous.
GuidSource* set_guid_source(GuidSource* source);
Guid make_guid();

// The key text of a GUID: its bytes as four little-endian 32-bit words, each
// written from its lowest 4 bits upward with the digit table
// "1234567890ABCDEF" (0 gives '1', 9 gives '0', 10 gives 'A').
std::string save_key_from_guid(const Guid& guid);

// Exactly 32 hexadecimal digits (the form save_key_from_guid makes).
bool is_valid_save_key(std::string_view key);

}  // namespace tovre::varnok::core
