/*
 * Bits are stored least significant first inside each byte, and the wider writers are built on
 * write_byte, so multi-byte values come out little-endian. Writes append a zero byte at each byte
 * boundary and OR bits into it, while bit_size_ keeps the furthest bit ever written. Reads keep
 * their own position and give zeros rather than reach past the stored bytes.
 */
#include "framework/util/buffer.h"

#include <algorithm>

namespace Lark {

void Buffer::clear()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    bit_size_ = 0;
    read_position_ = 0;
    write_position_ = 0;
}

void Buffer::set_data(const unsigned char* data, int count)
{
    if (count < 0 || data == nullptr) count = 0;
    bytes_.assign(data, data + count);
    // The size is clamped because count x 8 overflows 32 bits once count passes 268435455 bytes.
    bit_size_ = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(count) * 8, INT32_MAX));
}

// set_data may leave fewer bytes than the write position needs: the bytes
// grow (with zeros) to reach it, so that writes never land outside them.
void Buffer::reach_write_position()
{
    const size_t needed = (static_cast<size_t>(write_position_) + 7) / 8;
    if (bytes_.size() < needed) bytes_.resize(needed, 0);
}

void Buffer::write_bits(int value, int count)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    reach_write_position();
    for (int i = 0; i < count; ++i) {
        if (write_position_ % 8 == 0) bytes_.push_back(0);
        // Bits past 31 are written as zeros, because a shift by 32 or more is undefined. For
        // example, write_bits(5, 3) writes 1, 0, 1.
        if (i < 32 && ((bits >> i) & 1u))
            bytes_[write_position_ / 8] |= static_cast<unsigned char>(1u << (write_position_ % 8));
        ++write_position_;
    }
    bit_size_ = std::max(bit_size_, write_position_);
}

void Buffer::write_byte(unsigned char value)
{
    reach_write_position();
    // When unaligned, the low 8 - s bits of value fill the top of the current byte and its top s
    // bits start a new byte. With s = 3 and 0xFF, the current byte gains 0xF8 and 0x07 is
    // appended.
    const int s = write_position_ % 8;
    if (s == 0) {
        bytes_.push_back(value);
    } else {
        bytes_[write_position_ / 8] |= static_cast<unsigned char>((value << s) & 0xFF);
        bytes_.push_back(static_cast<unsigned char>(value >> (8 - s)));
    }
    write_position_ += 8;
    bit_size_ = std::max(bit_size_, write_position_);
}

void Buffer::write_bool(bool value) { write_byte(value ? 1 : 0); }

void Buffer::write_long(int32_t value)
{
    const uint32_t v = static_cast<uint32_t>(value);
    write_byte(static_cast<unsigned char>(v & 0xFF));
    write_byte(static_cast<unsigned char>((v >> 8) & 0xFF));
    write_byte(static_cast<unsigned char>((v >> 16) & 0xFF));
    write_byte(static_cast<unsigned char>((v >> 24) & 0xFF));
}

bool Buffer::write_string(const std::string& text)
{
    if (text.size() > static_cast<size_t>(kMaxStringLength)) return false;
    const unsigned length = static_cast<unsigned>(text.size());
    write_byte(static_cast<unsigned char>(length & 0xFF));
    write_byte(static_cast<unsigned char>((length >> 8) & 0xFF));
    for (char c : text) write_byte(static_cast<unsigned char>(c));
    return true;
}

void Buffer::write_bytes(const unsigned char* data, int count)
{
    for (int i = 0; i < count; ++i) write_byte(data[i]);
}

int32_t Buffer::read_bits(int count, bool sign_extend)
{
    if (count > 32) count = 32;
    uint32_t result = 0;
    uint32_t last = 0;
    for (int i = 0; i < count; ++i) {
        // Reading stops at the end of the stored bytes, not at bit_size_; bits that were not read
        // stay 0.
        if (read_position_ / 8 >= byte_count()) break;
        last = (bytes_[read_position_ / 8] >> (read_position_ % 8)) & 1u;
        ++read_position_;
        if (last) result |= 1u << i;
    }
    // Example: bits 1, 0, 1 with count 3 give 5; with sign extension, bits 3..31 are filled and
    // the result is -3.
    if (sign_extend && last && count > 0 && count < 32) result |= ~0u << count;
    return static_cast<int32_t>(result);
}

unsigned char Buffer::read_byte()
{
    // An unaligned read also needs byte k + 1. With 3 bytes, position 12 reads bytes 1 and 2, but
    // position 20 returns 0 although 4 bits remain.
    if ((static_cast<int64_t>(read_position_) + 7) / 8 >= byte_count()) return 0;
    const int k = read_position_ / 8;
    const int s = read_position_ % 8;
    unsigned char result;
    if (s == 0)
        result = bytes_[k];
    else
        result = static_cast<unsigned char>(((bytes_[k + 1] << (8 - s)) | (bytes_[k] >> s)) & 0xFF);
    read_position_ += 8;
    return result;
}

bool Buffer::read_bool() { return read_byte() != 0; }

int32_t Buffer::read_long()
{
    uint32_t v = read_byte();
    v |= static_cast<uint32_t>(read_byte()) << 8;
    v |= static_cast<uint32_t>(read_byte()) << 16;
    v |= static_cast<uint32_t>(read_byte()) << 24;
    return static_cast<int32_t>(v);
}

std::string Buffer::read_string()
{
    const unsigned lo = read_byte();
    const unsigned hi = read_byte();
    // Lengths of 32768 and above come back negative and give an empty string; both length bytes
    // have already been consumed by then.
    const int length = static_cast<int16_t>(static_cast<uint16_t>(hi * 256 + lo));
    std::string text;
    if (length <= 0) return text;
    text.reserve(static_cast<size_t>(length));
    // A string cut short by the end of the data is padded with zero characters from read_byte.
    for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(read_byte()));
    return text;
}

void Buffer::read_bytes(unsigned char* out, int count)
{
    for (int i = 0; i < count; ++i) out[i] = read_byte();
}

}  // namespace Lark
