/*
 * Makes GUIDs from an installable source and turns them into save keys. The installed source lives
 * in a function-local pointer. When that pointer is null, make_guid and set_guid_source fall back
 * to one built-in source that reads the system random device.
 */
#include "Core/save_key.h"

#include <random>

namespace tovre::varnok::core {

namespace {

class RandomDeviceGuids : public GuidSource {
public:
    Guid make_guid() override {
        std::random_device device;
        Guid guid{};
        // Four draws of 32 bits fill the 16 bytes, with each word stored lowest byte first.
        for (std::size_t i = 0; i < guid.size(); i += 4) {
            const std::uint32_t word = device();
            for (std::size_t b = 0; b < 4; ++b) guid[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
        }
        guid[7] = static_cast<std::uint8_t>((guid[7] & 0x0F) | 0x40);  // version 4
        guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);  // variant
        return guid;
    }
};

RandomDeviceGuids& built_in_source() {
    static RandomDeviceGuids source;
    return source;
}

GuidSource*& current_source() {
    static GuidSource* source = nullptr;
    return source;
}

}  // namespace

GuidSource* set_guid_source(GuidSource* source) {
    GuidSource* previous = current_source();
    current_source() = source;
    // When nothing was installed before, the built-in source is returned, so handing the result
    // back restores the default.
    return previous ? previous : &built_in_source();
}

Guid make_guid() {
    GuidSource* source = current_source();
    return source ? source->make_guid() : built_in_source().make_guid();
}

std::string save_key_from_guid(const Guid& guid) {
    static const char digits[] = "1234567890ABCDEF";
    std::string key;
    key.reserve(32);
    for (std::size_t w = 0; w < 4; ++w) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(guid[w * 4 + b]) << (8 * b);
        for (int d = 0; d < 8; ++d) {
            // Example: the word 0x0000000A gives 'A' followed by seven '1's, since the table maps
            // 0 to '1'.
            key.push_back(digits[word & 0xF]);
            word >>= 4;
        }
    }
    return key;
}

bool is_valid_save_key(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        // Lower-case digits are accepted too, though save_key_from_guid makes only upper case.
        const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        if (!hex) return false;
    }
    return true;
}

}  // namespace tovre::varnok::core
