// A growable byte array written and read as a stream of bits: least
// significant bit first, multi-byte values little-endian. The demo recorder
// stores this exact bit sequence byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Lark {

class Buffer {
public:
    // Longest string write_string accepts: the stored length is read back as
    // a signed 16-bit value.
    static constexpr int kMaxStringLength = 32767;

    Buffer() = default;
    virtual ~Buffer() = default;

    void clear();
    // Copies count bytes; bit size := count x 8. The read and write
    // positions are left alone.
    void set_data(const unsigned char* data, int count);

    void write_bits(int value, int count);
    void write_byte(unsigned char value);
    void write_bool(bool value);
    void write_long(int32_t value);
    // Writes the 16-bit length and the characters. A string longer than
    // kMaxStringLength could not be read back: it is refused, nothing is
    // written and the result is false.
    bool write_string(const std::string& text);
    void write_bytes(const unsigned char* data, int count);

    // Reads up to count bits (at most 32); with sign_extend, a last bit of 1
    // fills bits count..31. Stops at the end of the bytes.
    int32_t read_bits(int count, bool sign_extend);
    // 0 and no movement when the byte would reach past the end.
    unsigned char read_byte();
    bool read_bool();
    int32_t read_long();
    std::string read_string();
    void read_bytes(unsigned char* out, int count);

    const unsigned char* data() const { return bytes_.empty() ? nullptr : bytes_.data(); }
    int byte_length() const { return static_cast<int>((static_cast<int64_t>(bit_size_) + 7) / 8); }
    bool at_end() const { return read_position_ >= bit_size_; }
    void rewind_read() { read_position_ = 0; }

    int32_t bit_size() const { return bit_size_; }
    int32_t read_position() const { return read_position_; }
    int32_t write_position() const { return write_position_; }
    // Moves the read position (tests and demo navigation).
    void set_read_position(int32_t position) { read_position_ = position < 0 ? 0 : position; }

private:
    int byte_count() const { return static_cast<int>(bytes_.size()); }
    void reach_write_position();

    std::vector<unsigned char> bytes_;
    int32_t bit_size_ = 0;
    int32_t read_position_ = 0;
    int32_t write_position_ = 0;
};

}  // namespace Lark
