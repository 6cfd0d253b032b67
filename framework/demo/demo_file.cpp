/*
 * Reads and writes the demo file. parse_demo_file steps through the bytes with a ByteReader, which
 * refuses any read that would pass the end. It checks the magic, copies the version and seed, and
 * reads the product version text and compares it with the expected one. When the version is above
 * 1 it decodes the marker block through read_markers, then reads the final update count and keeps
 * every remaining byte as the record stream. format_demo_file writes the same fields in the order
 * parse_demo_file reads them. It always writes the current version and a marker block.
 */
#include "framework/demo/demo_file.h"

#include "framework/util/buffer.h"

namespace Lark {

namespace {

// The one message for every structural failure; only a product version mismatch gets its own text.
const char invalid_text[] = "Invalid demo file.";

// Little-endian reads from a byte text that never pass its end.
class ByteReader {
public:
    // Keeps a reference, so the string must outlive the reader; reading starts at position 0.
    explicit ByteReader(const std::string& bytes) : bytes_(bytes) {}

    // Cannot underflow, because each read checks left() first and then advances by exactly the
    // amount it checked.
    std::size_t left() const { return bytes_.size() - position_; }
    std::size_t position() const { return position_; }

    // Byte i fills bits 8i to 8i+7, so the bytes 78 EF BE 42 give 0x42BEEF78. On false, neither
    // out nor the position changes.
    bool u32(std::uint32_t& out) {
        if (left() < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i)
            out |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + i])) << (8 * i);
        position_ += 4;
        return true;
    }
    // Gives the result as a 32-bit value so that it can be passed straight to text() as a count.
    // For example, the bytes 05 01 give 0x0105 = 261.
    bool u16(std::uint32_t& out) {
        if (left() < 2) return false;
        out = static_cast<unsigned char>(bytes_[position_]) |
              (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes_[position_ + 1])) << 8);
        position_ += 2;
        return true;
    }
    // A count of 0 succeeds and gives an empty text.
    bool text(std::size_t count, std::string& out) {
        if (left() < count) return false;
        out = bytes_.substr(position_, count);
        position_ += count;
        return true;
    }

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

// The write side of ByteReader::u32: the low byte comes first.
void put_u32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Markers from the block's bit buffer; false when fewer than its count are
// whole.
bool read_markers(const std::string& block, std::vector<DemoMarker>& markers) {
    Buffer buffer;
    buffer.set_data(reinterpret_cast<const unsigned char*>(block.data()), static_cast<int>(block.size()));
    // The int32 marker count needs 32 bits; a shorter block is refused.
    if (buffer.bit_size() < 32) return false;
    std::int32_t count = buffer.read_long();
    // A negative count could never match markers.size(), so it is refused at once.
    if (count < 0) return false;
    markers.clear();
    // Reckoned in 64 signed bits so that the subtraction cannot wrap.
    auto bits_left = [&buffer] { return static_cast<std::int64_t>(buffer.bit_size()) - buffer.read_position(); };
    while (static_cast<std::int32_t>(markers.size()) < count && bits_left() >= 16) {
        // A marker cut short by the end of the block is not a marker.
        std::int32_t before = buffer.read_position();
        // Peeks at the string's 16-bit little-endian length, and rewinds afterwards so that
        // read_string reads the length again itself.
        unsigned lo = buffer.read_byte();
        unsigned hi = buffer.read_byte();
        // Read as signed: a length above 32767 becomes negative and counts as no name bytes in the
        // check below.
        std::int16_t length = static_cast<std::int16_t>(static_cast<std::uint16_t>(hi * 256 + lo));
        std::int64_t name_bits = length > 0 ? length * 8 : 0;
        // The name bytes plus 32 bits of update count must be left. For example, a length of 5
        // needs 40 + 32 = 72 bits.
        if (bits_left() < name_bits + 32) break;
        buffer.set_read_position(before);
        DemoMarker marker;
        marker.name = buffer.read_string();
        marker.update_count = buffer.read_long();
        markers.push_back(std::move(marker));
    }
    // A short block stops the loop early and fails here. Bytes after the last counted marker are
    // ignored. A count of 0 succeeds with an empty list.
    return static_cast<std::int32_t>(markers.size()) == count;
}

}  // namespace

bool parse_demo_file(const std::string& bytes, const std::string& expected_version, DemoFileContents& out,
                     std::string& error) {
    ByteReader reader(bytes);
    std::uint32_t magic = 0;
    std::uint32_t version = 0;
    std::uint32_t seed = 0;
    // Short-circuit order: the version and seed are read only after the magic has matched.
    if (!reader.u32(magic) || magic != demo_magic || !reader.u32(version) || !reader.u32(seed)) {
        error = invalid_text;
        return false;
    }
    // A stored value above the int32 range wraps to a negative number, so the check below treats
    // it as having no marker block.
    out.version = static_cast<std::int32_t>(version);
    out.seed = seed;
    // The whole version text is read (a text cut at 255 bytes would leave
    // the rest to be misread as the following fields).
    std::uint32_t length = 0;
    if (!reader.u16(length) || !reader.text(length, out.product_version)) {
        error = invalid_text;
        return false;
    }
    // An exact byte comparison. On this failure, out already holds the version, the seed and the
    // text that was read.
    if (out.product_version != expected_version) {
        error = "This demo file appears to be for '" + out.product_version + "'";
        return false;
    }
    // Cleared so that a version-1 file leaves no markers behind from an earlier parse into the
    // same out.
    out.markers.clear();
    if (out.version > 1) {
        std::uint32_t block_length = 0;
        std::string block;
        // The block must be strictly shorter than what is left. A block that would take every
        // remaining byte is refused before it is copied.
        if (!reader.u32(block_length) || block_length >= reader.left() || !reader.text(block_length, block) ||
            !read_markers(block, out.markers)) {
            error = invalid_text;
            return false;
        }
    }
    // The final update count and at least one byte of records.
    std::uint32_t final_count = 0;
    // 4 bytes for the count plus at least one byte of record stream; an empty stream is refused.
    if (reader.left() < 5 || !reader.u32(final_count)) {
        error = invalid_text;
        return false;
    }
    out.final_update_count = static_cast<std::int32_t>(final_count);
    // Everything from the reader's position to the end is the stream.
    out.stream = bytes.substr(reader.position());
    return true;
}

std::string format_demo_file(const DemoFileContents& contents) {
    std::string out;
    put_u32(out, demo_magic);
    // Always the current version, whatever contents.version holds, so the marker block that
    // follows is always expected by the reader.
    put_u32(out, static_cast<std::uint32_t>(demo_file_version));
    put_u32(out, contents.seed);
    // Cut so that the length fits the 16-bit field. Its low byte is written first, then its high
    // byte.
    std::string version = contents.product_version.substr(0, 0xFFFF);
    out.push_back(static_cast<char>(version.size() & 0xFF));
    out.push_back(static_cast<char>((version.size() >> 8) & 0xFF));
    out += version;
    Buffer block;
    block.write_long(static_cast<std::int32_t>(contents.markers.size()));
    for (const DemoMarker& marker : contents.markers) {
        // Names are cut to Buffer::kMaxStringLength before they are written.
        block.write_string(marker.name.substr(0, Buffer::kMaxStringLength));
        block.write_long(marker.update_count);
    }
    // The block's length prefix, then its bytes, in the layout that parse_demo_file checks.
    put_u32(out, static_cast<std::uint32_t>(block.byte_length()));
    out.append(reinterpret_cast<const char*>(block.data()), static_cast<std::size_t>(block.byte_length()));
    put_u32(out, static_cast<std::uint32_t>(contents.final_update_count));
    out += contents.stream;
    return out;
}

}  // namespace Lark
