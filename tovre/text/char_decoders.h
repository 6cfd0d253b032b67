// Character decoders of the XML reader: 8-bit, UTF-8 and UTF-16 input taken
// one character at a time from a byte source, each answered as one 16-bit
// character. A value above U+FFFF (a UTF-8 sequence of four or more bytes,
// or a UTF-16 surrogate pair) is kept as its low 16 bits.
#pragma once

#include <cstdint>

namespace Lark {

// A source of bytes: next() answers 0..255, or -1 at the end of the input.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual int next() = 0;
};

// State a reader keeps per file for its decoder.
struct DecoderState {
  bool first_character = true;  // a byte-order mark as first character is dropped
  bool big_endian = false;      // UTF-16 only: set by a FE FF mark
};

enum class DecodeResult {
  ok,         // a character was read
  end,        // the input ended (or a UTF-16 unit was cut short)
  malformed,  // an undecodable byte sequence
};

// One byte, one character of the same value.
DecodeResult read_byte_char(ByteSource& in, char16_t& out);

// One UTF-8 sequence. Rejected as malformed: a stray continuation byte, a
// lead byte with seven or more leading 1 bits, a missing or wrong
// continuation byte, an overlong form, a value in D800-DFFF, FFFE or FFFF.
// U+FEFF as the first character is dropped.
DecodeResult decode_utf8_char(ByteSource& in, DecoderState& state, char16_t& out);

// One UTF-16 unit, low byte first (exchanged when big-endian). As the first
// character, FEFF is dropped and FFFE is dropped and selects big-endian. A
// high surrogate must be followed by a low one; otherwise the input counts
// as ended. Never reports malformed.
DecodeResult decode_utf16_char(ByteSource& in, DecoderState& state, char16_t& out);

}  // namespace Lark
