/*
 * Reads one character per call from a byte source, as 8-bit, UTF-8 or UTF-16 input. The UTF
 * decoders share a DecoderState that the caller keeps per file. Its first_character flag lets only
 * the first call drop a byte-order mark. For UTF-16, the mark found on that call fixes the byte
 * order for every later call.
 */
#include "tovre/text/char_decoders.h"

namespace Lark {

DecodeResult read_byte_char(ByteSource& in, char16_t& out) {
  int b = in.next();
  if (b < 0) return DecodeResult::end;
  out = static_cast<char16_t>(b);
  return DecodeResult::ok;
}

namespace {

DecodeResult decode_utf8_one(ByteSource& in, uint32_t& value) {
  int lead = in.next();
  if (lead < 0) return DecodeResult::end;
  if (lead < 0x80) {
    value = static_cast<uint32_t>(lead);
    return DecodeResult::ok;
  }
  if ((lead & 0xC0) != 0xC0) return DecodeResult::malformed;  // stray continuation byte
  int length = 0;
  // Counts the leading 1 bits of the lead byte, which give the sequence length: 0xE2 = 1110 0010
  // gives 3.
  for (int bit = 0x80; bit != 0 && (lead & bit); bit >>= 1) ++length;
  if (length >= 7) return DecodeResult::malformed;
  // Keeps only the payload bits below the length marker and its 0 bit: for length 3, 0x7F >> 3 =
  // 0x0F.
  uint32_t v = static_cast<uint32_t>(lead) & (0x7Fu >> length);
  int second = -1;
  for (int i = 1; i < length; ++i) {
    int c = in.next();
    if (c < 0 || (c & 0xC0) != 0x80) return DecodeResult::malformed;
    if (i == 1) second = c;
    v = (v << 6) | static_cast<uint32_t>(c & 0x3F);
  }
  bool overlong = false;
  // A form is overlong when the lead byte's payload and the second byte's top payload bits are all
  // zero, so the value would fit a shorter form: C0 80 encodes 0 in two bytes.
  switch (length) {
    case 2: overlong = (lead & 0x3E) == 0; break;
    case 3: overlong = (lead & 0x1F) == 0 && (second & 0x20) == 0; break;
    case 4: overlong = (lead & 0x0F) == 0 && (second & 0x30) == 0; break;
    case 5: overlong = (lead & 0x07) == 0 && (second & 0x38) == 0; break;
    case 6: overlong = (lead & 0x03) == 0 && (second & 0x3C) == 0; break;
  }
  if (overlong) return DecodeResult::malformed;
  if ((v >= 0xD800 && v <= 0xDFFF) || v == 0xFFFE || v == 0xFFFF) return DecodeResult::malformed;
  value = v;
  return DecodeResult::ok;
}

bool read_unit(ByteSource& in, bool big_endian, uint16_t& unit) {
  int lo = in.next();
  if (lo < 0) return false;
  int hi = in.next();
  if (hi < 0) return false;
  unit = static_cast<uint16_t>(lo | (hi << 8));
  if (big_endian) unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
  return true;
}

}  // namespace

DecodeResult decode_utf8_char(ByteSource& in, DecoderState& state, char16_t& out) {
  for (;;) {
    uint32_t v = 0;
    DecodeResult r = decode_utf8_one(in, v);
    if (r != DecodeResult::ok) {
      // The flag is cleared on end or error too, so a mark is skipped only at the very start of
      // the input.
      state.first_character = false;
      return r;
    }
    bool first = state.first_character;
    state.first_character = false;
    if (first && v == 0xFEFF) continue;
    out = static_cast<char16_t>(v & 0xFFFF);
    return DecodeResult::ok;
  }
}

DecodeResult decode_utf16_char(ByteSource& in, DecoderState& state, char16_t& out) {
  uint16_t unit = 0;
  if (state.first_character) {
    state.first_character = false;
    // The first unit is always read low byte first, so bytes FF FE give FEFF, and FE FF give FFFE,
    // which selects big-endian.
    if (!read_unit(in, false, unit)) return DecodeResult::end;
    if (unit == 0xFEFF) {
      state.big_endian = false;
      if (!read_unit(in, state.big_endian, unit)) return DecodeResult::end;
    } else if (unit == 0xFFFE) {
      state.big_endian = true;
      if (!read_unit(in, state.big_endian, unit)) return DecodeResult::end;
    } else if (state.big_endian) {
      // With no mark, the low-first unit gets its bytes exchanged, as every later big-endian unit
      // does.
      unit = static_cast<uint16_t>((unit >> 8) | (unit << 8));
    }
  } else if (!read_unit(in, state.big_endian, unit)) {
    return DecodeResult::end;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    uint16_t low = 0;
    if (!read_unit(in, state.big_endian, low)) return DecodeResult::end;
    if (low < 0xDC00 || low > 0xDFFF) return DecodeResult::end;
    // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, of which 0xF600 is kept.
    uint32_t v = 0x10000u + ((static_cast<uint32_t>(unit) - 0xD800u) << 10) + (low - 0xDC00u);
    out = static_cast<char16_t>(v & 0xFFFF);
    return DecodeResult::ok;
  }
  out = static_cast<char16_t>(unit);
  return DecodeResult::ok;
}

}  // namespace Lark
