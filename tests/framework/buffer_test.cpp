#include "framework/util/buffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> bytes_of(const Lark::Buffer& b)
{
    if (b.data() == nullptr) return {};
    return std::vector<unsigned char>(b.data(), b.data() + b.byte_length());
}

TEST(Buffer, BitsThenUnalignedByte)
{
    Lark::Buffer b;
    b.write_bits(5, 3);
    b.write_byte(0xFF);
    EXPECT_EQ(bytes_of(b), (std::vector<unsigned char>{0xFD, 0x07}));
    EXPECT_EQ(b.bit_size(), 11);
    EXPECT_EQ(b.byte_length(), 2);
    EXPECT_EQ(b.read_bits(3, false), 5);
    EXPECT_EQ(b.read_byte(), 0xFF);
    EXPECT_TRUE(b.at_end());
}

TEST(Buffer, SignExtension)
{
    struct { int value; int32_t plain, extended; } cases[] = {
        {5, 5, -3},   // bits 1,0,1
        {3, 3, 3},    // bits 1,1,0
        {7, 7, -1},
        {4, 4, -4},
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        Lark::Buffer b;
        b.write_bits(c.value, 3);
        EXPECT_EQ(b.read_bits(3, false), c.plain) << c.value;
        b.rewind_read();
        EXPECT_EQ(b.read_bits(3, true), c.extended) << c.value;
    }
    // 32 bits with sign extension leave the value alone.
    Lark::Buffer b;
    b.write_long(-2);
    EXPECT_EQ(b.read_bits(32, true), -2);
}

TEST(Buffer, LongIsLittleEndianAndBitOrderIsLsbFirst)
{
    Lark::Buffer b;
    b.write_long(258);
    EXPECT_EQ(bytes_of(b), (std::vector<unsigned char>{0x02, 0x01, 0x00, 0x00}));
    EXPECT_EQ(b.read_long(), 258);

    Lark::Buffer bits;
    for (int bit : {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}) bits.write_bits(bit, 1);
    EXPECT_EQ(bytes_of(bits), (std::vector<unsigned char>{0x01, 0x02}));
    EXPECT_EQ(bits.bit_size(), 10);

    // Values spread over an unaligned position survive a round trip.
    Lark::Buffer mixed;
    mixed.write_bool(true);
    mixed.write_bits(1, 1);
    mixed.write_long(-123456789);
    mixed.write_bits(0x2AB, 10);
    mixed.write_string("abc");
    EXPECT_TRUE(mixed.read_bool());
    EXPECT_EQ(mixed.read_bits(1, false), 1);
    EXPECT_EQ(mixed.read_long(), -123456789);
    EXPECT_EQ(mixed.read_bits(10, false), 0x2AB);
    EXPECT_EQ(mixed.read_string(), "abc");
    EXPECT_TRUE(mixed.at_end());
}

TEST(Buffer, ShortReads)
{
    const unsigned char one = 0xB5;  // 1011 0101
    Lark::Buffer b;
    b.set_data(&one, 1);
    b.set_read_position(3);
    EXPECT_EQ(b.read_byte(), 0);
    EXPECT_EQ(b.read_position(), 3);
    EXPECT_EQ(b.read_bits(8, false), 0xB5 >> 3);  // positions 3-7 as bits 0-4
    EXPECT_EQ(b.read_position(), 8);
    b.rewind_read();
    EXPECT_EQ(b.read_byte(), 0xB5);
    EXPECT_EQ(b.read_byte(), 0);  // past the end: zero, no movement
    EXPECT_EQ(b.read_position(), 8);

    // The end test of read_bits is the byte count: padding bits can be read.
    Lark::Buffer pad;
    pad.write_bits(1, 3);
    pad.set_read_position(3);
    EXPECT_TRUE(pad.at_end());
    EXPECT_EQ(pad.read_bits(5, false), 0);
    EXPECT_EQ(pad.read_position(), 8);
}

TEST(Buffer, Strings)
{
    Lark::Buffer b;
    EXPECT_TRUE(b.write_string(""));
    EXPECT_EQ(bytes_of(b), (std::vector<unsigned char>{0, 0}));
    EXPECT_EQ(b.read_string(), "");
    EXPECT_TRUE(b.at_end());

    // A length whose high byte has bit 7 set reads as empty after the two
    // length bytes.
    const unsigned char negative[] = {0x05, 0x80, 'a', 'b'};
    Lark::Buffer n;
    n.set_data(negative, 4);
    EXPECT_EQ(n.read_string(), "");
    EXPECT_EQ(n.read_position(), 16);

    // The longest readable string round-trips; one longer is refused.
    Lark::Buffer big;
    const std::string longest(Lark::Buffer::kMaxStringLength, 'x');
    EXPECT_TRUE(big.write_string(longest));
    EXPECT_EQ(big.read_string(), longest);
    const int before = big.byte_length();
    EXPECT_FALSE(big.write_string(std::string(Lark::Buffer::kMaxStringLength + 1, 'y')));
    EXPECT_EQ(big.byte_length(), before);
    EXPECT_EQ(big.write_position(), before * 8);
}

TEST(Buffer, DataClearAndSetData)
{
    Lark::Buffer b;
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_TRUE(b.at_end());
    b.write_byte(1);
    ASSERT_NE(b.data(), nullptr);
    b.clear();
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.bit_size(), 0);
    EXPECT_EQ(b.write_position(), 0);

    const unsigned char three[] = {9, 8, 7};
    b.set_data(three, 3);
    EXPECT_EQ(b.bit_size(), 24);
    EXPECT_EQ(b.byte_length(), 3);
    unsigned char out[3] = {};
    b.read_bytes(out, 2);
    EXPECT_FALSE(b.at_end());
    out[2] = b.read_byte();
    EXPECT_TRUE(b.at_end());
    EXPECT_EQ(std::vector<unsigned char>(out, out + 3), std::vector<unsigned char>(three, three + 3));
}

// set_data leaves the write position alone; a write that follows must stay
// inside the bytes (the bytes grow up to the write position).
TEST(Buffer, WritesAfterShorterSetDataStayInside)
{
    Lark::Buffer b;
    b.write_bits(5, 12);  // write position 12, inside the second byte
    b.set_data(nullptr, 0);
    b.write_bits(1, 1);
    b.write_byte(0xAB);
    EXPECT_EQ(b.write_position(), 21);
    EXPECT_EQ(bytes_of(b), (std::vector<unsigned char>{0x00, 0x70, 0x15}));

    Lark::Buffer c;
    c.write_long(7);  // write position 32
    const unsigned char one = 0x44;
    c.set_data(&one, 1);
    c.write_byte(0x01);
    c.write_bits(1, 4);
    EXPECT_EQ(c.write_position(), 44);
    EXPECT_EQ(bytes_of(c), (std::vector<unsigned char>{0x44, 0x00, 0x00, 0x00, 0x01, 0x01}));
}

}  // namespace
