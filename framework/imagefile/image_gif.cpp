// GIF reader: the first frame only, with its transparency and interlacing.
#include "framework/imagefile/image_files.h"

#include "framework/util/read_source.h"

#include <algorithm>
#include <array>

namespace ImageLib {
namespace {

// Codes are at most 12 bits wide, so the string table has 4096 entries.
constexpr int kMaxCodes = 4096;

// Buffered byte reader over the stream; reads past the end give `ok` false.
class ByteReader {
public:
    explicit ByteReader(Lark::ReadStream& s) : stream_(s) {}

    bool byte(uint8_t& out)
    {
        // The buffer is refilled only when it is used up, and a refill of zero bytes is taken as
        // the end of the data.
        if (pos_ == len_) {
            len_ = stream_.read(buf_, sizeof buf_);
            pos_ = 0;
            if (len_ == 0) return false;
        }
        out = buf_[pos_++];
        return true;
    }
    bool bytes(uint8_t* out, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            if (!byte(out[i])) return false;
        return true;
    }
    bool u16(int& out)
    {
        uint8_t b[2];
        if (!bytes(b, 2)) return false;
        // Little-endian: bytes 0x40, 0x01 give 320.
        out = b[0] | b[1] << 8;
        return true;
    }

private:
    Lark::ReadStream& stream_;
    uint8_t buf_[4096];
    size_t pos_ = 0;
    size_t len_ = 0;
};

bool read_color_table(ByteReader& in, int flags, std::array<uint32_t, 256>& table)
{
    // The low three flag bits give the size: 0 gives 2 entries and 7 gives 256. Entries past the
    // table keep the caller's opaque-black fill.
    const int entries = 1 << ((flags & 7) + 1);
    for (int i = 0; i < entries; ++i) {
        uint8_t rgb[3];
        if (!in.bytes(rgb, 3)) return false;
        table[i] = 0xFF000000u | static_cast<uint32_t>(rgb[0]) << 16 | static_cast<uint32_t>(rgb[1]) << 8 | rgb[2];
    }
    return true;
}

// Reads the LSB-first codes out of the data sub-blocks.
class CodeReader {
public:
    explicit CodeReader(ByteReader& in) : in_(in) {}

    // False at the end of the data (the block terminator or the file's end).
    bool code(int width, int& out)
    {
        // Bits are taken lowest first across bytes. At most 11 bits wait when a byte is added, so
        // 19 bits fit in acc_.
        while (bits_ < width) {
            if (left_ == 0) {
                if (done_) return false;
                uint8_t n;
                // A zero length is the block terminator. done_ then keeps later calls from reading
                // whatever follows it.
                if (!in_.byte(n) || n == 0) {
                    done_ = true;
                    return false;
                }
                left_ = n;
            }
            uint8_t b;
            if (!in_.byte(b)) {
                done_ = true;
                return false;
            }
            --left_;
            acc_ |= static_cast<uint32_t>(b) << bits_;
            bits_ += 8;
        }
        // Width 3 over byte 0xB5 gives code 5 and leaves 0x16, with 5 bits, for the next code.
        out = static_cast<int>(acc_ & ((1u << width) - 1));
        acc_ >>= width;
        bits_ -= width;
        return true;
    }

private:
    ByteReader& in_;
    uint32_t acc_ = 0;
    int bits_ = 0;
    int left_ = 0;
    bool done_ = false;
};

// Places decoded indices in display order, following the interlace passes.
class RowWriter {
public:
    RowWriter(Image& image, const std::array<uint32_t, 256>& colors, int transparent, bool interlaced)
        : image_(image), colors_(colors), transparent_(transparent), interlaced_(interlaced)
    {
        if (interlaced_) start_pass(0);
    }

    bool full() const { return row_ >= image_.height; }

    void put(uint8_t index)
    {
        if (full()) return;
        // The transparent index becomes 0, transparent black. With no transparency (-1), no uint8
        // index matches.
        image_.at(x_, row_) = index == transparent_ ? 0u : colors_[index];
        if (++x_ < image_.width) return;
        x_ = 0;
        if (!interlaced_) {
            ++row_;
            return;
        }
        // Interlaced rows come in four passes: every 8th row from 0, every 8th from 4, every 4th
        // from 2, then every 2nd from 1. For height 3 the second pass starts past the end and is
        // skipped, giving rows 0, 2, 1.
        row_ += kStep[pass_];
        if (row_ >= image_.height) start_pass(pass_ + 1);
    }

private:
    void start_pass(int pass)
    {
        // A pass whose first row lies outside the image is passed over.
        for (pass_ = pass; pass_ < 4; ++pass_) {
            if (kStart[pass_] < image_.height) {
                row_ = kStart[pass_];
                return;
            }
        }
        // After the last pass row_ equals height, which makes full() true and turns put() into a
        // no-op.
        row_ = image_.height;
    }

    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};

    Image& image_;
    const std::array<uint32_t, 256>& colors_;
    int transparent_;
    bool interlaced_;
    int pass_ = 0;
    int row_ = 0;
    int x_ = 0;
};

void decode_lzw(ByteReader& in, int min_size, RowWriter& out)
{
    // With min_size 8, clear is 256, end is 257, the first free entry is 258, and codes start 9
    // bits wide.
    const int clear = 1 << min_size;
    const int end = clear + 1;
    std::array<uint16_t, kMaxCodes> prefix{};
    std::array<uint8_t, kMaxCodes> suffix{};
    std::array<uint8_t, kMaxCodes> first{};
    // The stack is one slot over the table size, for the byte pushed when code equals next.
    std::array<uint8_t, kMaxCodes + 1> stack{};
    for (int i = 0; i < clear; ++i) {
        suffix[i] = static_cast<uint8_t>(i);
        first[i] = static_cast<uint8_t>(i);
    }
    CodeReader codes(in);
    int width = min_size + 1;
    int next = clear + 2;
    int previous = -1;
    int code;
    while (!out.full() && codes.code(width, code)) {
        if (code == clear) {
            width = min_size + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end) return;
        // After a clear, the first code is put out as it is and adds no entry.
        if (previous < 0) {
            // The first code after a clear must be a root.
            if (code >= clear) return;
            out.put(static_cast<uint8_t>(code));
            previous = code;
            continue;
        }
        // No code is decoded against a full table, nor one beyond the next
        // free entry.
        if (next >= kMaxCodes || code > next) return;
        int length = 0;
        int c = code;
        uint8_t head;
        // A code not in the table yet stands for the previous string plus that string's own first
        // byte.
        if (code == next) {
            head = first[previous];
            stack[length++] = head;
            c = previous;
        }
        // The chain is walked from the last byte back to the root, so the stack is emptied in
        // reverse to put the bytes in order.
        while (c >= clear) {
            stack[length++] = suffix[c];
            c = prefix[c];
        }
        stack[length++] = static_cast<uint8_t>(c);
        // head ends up as the first byte of the string just put out, which completes the new entry
        // previous + head.
        head = static_cast<uint8_t>(c);
        while (length > 0) out.put(stack[--length]);

        prefix[next] = static_cast<uint16_t>(previous);
        suffix[next] = head;
        first[next] = first[previous];
        ++next;
        // Width grows when next reaches 1 << width, for example from 9 to 10 at 512, and stays at
        // 12. Once the table is full, the check above ends decoding unless the next code is a
        // clear.
        if (next == (1 << width) && width < 12) ++width;
        previous = code;
    }
}

}  // namespace

ImagePtr ReadGifStream(Lark::ReadStream& stream)
{
    ByteReader in(stream);
    uint8_t signature[6];
    if (!in.bytes(signature, 6)) return nullptr;
    if (signature[0] != 'G' || signature[1] != 'I' || signature[2] != 'F' || signature[3] != '8' ||
        (signature[4] != '7' && signature[4] != '9'))
        return nullptr;
    uint8_t screen[7];
    // The screen descriptor's size is read past; only its flags byte, screen[4], is used.
    if (!in.bytes(screen, 7)) return nullptr;
    std::array<uint32_t, 256> global{};
    global.fill(0xFF000000u);
    if ((screen[4] & 0x80) && !read_color_table(in, screen[4], global)) return nullptr;

    int transparent = -1;
    for (;;) {
        uint8_t kind;
        // A trailer before any image is a failure.
        if (!in.byte(kind) || kind == ';') return nullptr;
        if (kind == '!') {
            uint8_t label;
            if (!in.byte(label)) return nullptr;
            uint8_t last[255];
            int last_length = 0;
            // All sub-blocks are read past and only the last is kept. A graphic control block
            // (label 0xF9) sets the transparent index from its byte 3 when bit 0 of byte 0 is set,
            // and a later one overrides it.
            for (;;) {
                uint8_t n;
                if (!in.byte(n)) return nullptr;
                if (n == 0) break;
                if (!in.bytes(last, n)) return nullptr;
                last_length = n;
            }
            if (label == 0xF9 && last_length >= 4 && (last[0] & 1)) transparent = last[3];
            continue;
        }
        if (kind != ',') return nullptr;

        int left, top, width, height;
        uint8_t flags;
        // left and top are read past; the image takes its own width and height.
        if (!in.u16(left) || !in.u16(top) || !in.u16(width) || !in.u16(height) || !in.byte(flags)) return nullptr;
        if (!size_allowed(width, height)) return nullptr;
        std::array<uint32_t, 256> local{};
        const std::array<uint32_t, 256>* colors = &global;
        if (flags & 0x80) {
            local.fill(0xFF000000u);
            if (!read_color_table(in, flags, local)) return nullptr;
            colors = &local;
        }
        uint8_t min_size;
        if (!in.byte(min_size)) return nullptr;
        // Code sizes above 11 would need codes wider than 12 bits.
        if (min_size < 1 || min_size > 11) return nullptr;

        auto image = std::make_unique<Image>(width, height);
        // Pixels a short file does not reach stay transparent black.
        std::fill(image->pixels.begin(), image->pixels.end(), 0u);
        RowWriter rows(*image, *colors, transparent, (flags & 0x40) != 0);
        decode_lzw(in, min_size, rows);
        // Only the first image is decoded, and the rest of the file is left unread.
        return image;
    }
}

}  // namespace ImageLib
