// Arbitrary bytes as an HTTP response, fed to the response reader whole and
// in pieces whose sizes the input's first byte sets. Every input must end
// with an outcome, never a crash or a hang; the body never outgrows the cap
// and, within the cap, both ways of feeding agree.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/http/http_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 17;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const std::size_t count = size - 1;
  const std::size_t cap = 4096;

  Lark::HttpResponseParser whole(cap);
  Lark::HttpResponseParser::Outcome a = whole.feed(bytes, count);
  if (a == Lark::HttpResponseParser::Outcome::need_more) a = whole.finish();

  Lark::HttpResponseParser pieces(cap);
  Lark::HttpResponseParser::Outcome b = Lark::HttpResponseParser::Outcome::need_more;
  for (std::size_t at = 0; at < count && b == Lark::HttpResponseParser::Outcome::need_more; at += piece)
    b = pieces.feed(bytes + at, count - at < piece ? count - at : piece);
  if (b == Lark::HttpResponseParser::Outcome::need_more) b = pieces.finish();

  // Within the cap the way the bytes arrive must not matter.
  if (count <= cap && (a != b || whole.body() != pieces.body())) __builtin_trap();
  if (whole.body().size() > cap) __builtin_trap();
  return 0;
}
