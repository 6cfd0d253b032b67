/*
 * Reads an XML-like file through the pack-file layer and returns one element per read_element
 * call. open picks a byte decoder from the file's byte-order mark. take_char then serves
 * characters from a pushback stack first and from that decoder otherwise, counting newlines into
 * line_. read_element runs a per-character state machine keyed on the record's kind. It keeps the
 * slash-separated path of open elements in section_, which start elements extend and end elements
 * pop, and rewrites a self-closing tag by pushing a closing tag back onto the stack.
 */
#include "tovre/xml/xml_parser.h"

#include "tovre/pak/pak_interface.h"
#include "tovre/text/text_utils.h"
#include "platform/system.h"

namespace Lark {

namespace {

// Looks only at the low byte; the decoders already reduce characters to 0..255, so nothing is
// lost.
bool is_white8(char16_t c) {
  unsigned v = c & 0xFF;
  return v == ' ' || (v >= 9 && v <= 13);
}

bool is_white16(char16_t c) { return c == u' ' || (c >= 9 && c <= 13); }

char low8(char16_t c) { return static_cast<char>(c & 0xFF); }

bool ends_with(const std::string& s, const char* tail) {
  size_t n = std::char_traits<char>::length(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

// Serves bytes from a 4096-byte buffer and refills it from the file when it is drained; -1 means
// there is no file or no more data.
int XMLParser::FileBytes::next() {
  if (pos >= len) {
    if (file == nullptr) return -1;
    len = pak_read(buffer, 1, sizeof buffer, file);
    pos = 0;
    if (len == 0) return -1;
  }
  return buffer[pos++];
}

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() { close_file(); }

void XMLParser::close_file() {
  if (bytes_.file != nullptr) {
    pak_close(bytes_.file);
    bytes_.file = nullptr;
  }
  // Drops buffered bytes so a later open never reads leftovers from the previous file.
  bytes_.reset();
}

bool XMLParser::open(const std::string& name) {
  // Reopening discards the previous file, its buffer and any pushed-back characters.
  close_file();
  pushback_.clear();
  PakFileHandle* f = pak_open(name.c_str(), "r");
  if (f == nullptr) {
    line_ = 0;
    error_text_ = "Unable to open file " + name;
    has_error_ = true;
    return false;
  }
  // The size is measured by seeking to the end; the mark checks need at least two or three bytes.
  pak_seek(f, 0, SEEK_END);
  int32_t size = pak_tell(f);
  pak_seek(f, 0, SEEK_SET);
  decoder_ = Decoder::byte8;
  if (size > 1) {
    int a = pak_getc(f);
    int b = pak_getc(f);
    // Either byte order of the UTF-16 mark selects utf16; the seek back to 0 hands the decoder the
    // whole file, mark included.
    if ((a == 0xFF && b == 0xFE) || (a == 0xFE && b == 0xFF)) decoder_ = Decoder::utf16;
    pak_seek(f, 0, SEEK_SET);
  }
  if (decoder_ == Decoder::byte8 && size > 2) {
    int a = pak_getc(f);
    int b = pak_getc(f);
    int c = pak_getc(f);
    if (a == 0xEF && b == 0xBB && c == 0xBF) decoder_ = Decoder::utf8;
    pak_seek(f, 0, SEEK_SET);
  }
  bytes_.file = f;
  bytes_.reset();
  file_name_ = name;
  section_.clear();
  line_ = 1;
  has_error_ = false;
  error_text_.clear();
  // A fresh decoder state keeps partial sequences from an earlier file from carrying over.
  state_ = DecoderState{};
  return true;
}

bool XMLParser::read_char_8bit(char16_t& c) { return read_byte_char(bytes_, c) == DecodeResult::ok; }

namespace {

// A decoded character as the internal windows-1251 byte ("?" for one the
// code page lacks), so that "Ж" is not read as its low byte.
char16_t as_cp1251(char16_t c) {
  return static_cast<char16_t>(static_cast<unsigned char>(platform::unicode_to_cp1251(c)));
}

}  // namespace

bool XMLParser::read_char_utf8(char16_t& c, bool& undecodable) {
  DecodeResult r = decode_utf8_char(bytes_, state_, c);
  undecodable = r == DecodeResult::malformed;
  if (r != DecodeResult::ok) return false;
  c = as_cp1251(c);
  return true;
}

bool XMLParser::read_char_utf16(char16_t& c) {
  if (decode_utf16_char(bytes_, state_, c) != DecodeResult::ok) return false;
  c = as_cp1251(c);
  return true;
}

// Pushback is read from its back, so the last character pushed comes out first; ok means a
// character was taken, end means the input is exhausted.
XMLParser::Take XMLParser::take_char(char16_t& c) {
  if (!pushback_.empty()) {
    c = pushback_.back();
    pushback_.pop_back();
  } else {
    if (bytes_.file == nullptr) return Take::end;
    bool ok = false;
    bool undecodable = false;
    switch (decoder_) {
      case Decoder::byte8: ok = read_char_8bit(c); break;
      case Decoder::utf8: ok = read_char_utf8(c, undecodable); break;
      case Decoder::utf16: ok = read_char_utf16(c); break;
    }
    // A failure counts as illegal only for a malformed UTF-8 sequence; every other failure is the
    // end of input.
    if (!ok) return undecodable ? Take::illegal : Take::end;
  }
  if (c == u'\n') ++line_;
  return Take::ok;
}

// Always returns false, so callers can write return fail(...).
bool XMLParser::fail(const char* text) {
  has_error_ = true;
  error_text_ = text;
  return false;
}

bool XMLParser::read_element(XmlElementRecord& record) {
  using K = XmlElementKind;
// Reached again after a dropped comment, with a fresh record.
restart:
  record.reset();
  record.section = section_;
  bool pending_space = false, in_quotes = false, quote_closed = false, in_attributes = false, in_value = false;
  std::u16string name_buf, value_buf;
  std::string last_attribute;
  std::string& value = record.value;
  std::string& body = record.body;

  // Decodes entities in the collected name and value; a repeated attribute name overwrites the
  // earlier value in the map.
  auto store_attribute = [&]() {
    std::string n = to_narrow(decode_xml_entities_wide(name_buf));
    std::string v = to_narrow(decode_xml_entities_wide(value_buf));
    record.attributes[n] = v;
    name_buf.clear();
    value_buf.clear();
    last_attribute.clear();
    in_value = false;
  };

  for (;;) {
    char16_t c = 0;
    Take t = take_char(c);
    if (t == Take::illegal) return fail("Illegal Character");
    if (t == Take::end) {
      if (record.kind == K::none) return false;
      return fail("Unexpected End of File");
    }

    // Text is collected until it ends in "-->". A comment is recognised only when white space
    // follows "!--" in a start tag.
    if (record.kind == K::comment) {
      body.push_back(low8(c));
      size_t n = body.size();
      if (c == u'>' && n >= 3 && body[n - 2] == '-' && body[n - 3] == '-') {
        body.resize(n - 3);
        goto restart;  // a complete comment is dropped
      }
      continue;
    }

    // Example: "<?xml version="1"?>" puts "xml" into value, then the first space and everything
    // after it into body. Body ends as " version="1"" once "?>" is cut off.
    if (record.kind == K::instruction) {
      std::string* target = &body;
      if (body.empty() && !is_white16(c)) target = &value;
      target->push_back(low8(c));
      if (c == u'>' && ends_with(*target, "?>")) {
        target->resize(target->size() - 2);
        record.value = decode_xml_entities(record.value);
        return true;
      }
      continue;
    }

    bool content = false;
    // Quote marks are kept in text but dropped inside tags; between them every character, white
    // space and angle brackets included, is content.
    if (c == u'"') {
      in_quotes = !in_quotes;
      if (!in_quotes) quote_closed = true;
      if (record.kind == K::none || record.kind == K::text) content = true;
      else continue;
    } else if (in_quotes) {
      content = true;
    } else if (c == u'<') {
      // The '<' is pushed back so the next call starts the tag with it.
      if (record.kind == K::text) {
        pushback_.push_back(c);
        record.value = decode_xml_entities(record.value);
        return true;
      }
      if (record.kind == K::none) {
        record.kind = K::start;
        continue;
      }
      return fail("Unexpected '<'");
    } else if (c == u'>') {
      if (record.kind == K::start) {
        bool self_closing = false;
        // Example: in "<a b="c" />" the space before '/' stores b="c", leaving "/" alone as a
        // name.
        if (name_buf == u"/") {
          self_closing = true;
        } else {
          if (!name_buf.empty()) {
            // Copied because store_attribute clears name_buf.
            std::u16string name = name_buf;
            store_attribute();
            last_attribute = to_narrow(decode_xml_entities_wide(name));
          }
          // Example: "<a/>" leaves value "a/". In "<a b="c"/>" the '/' goes into the value, giving
          // "c/", and it is stripped here.
          if (last_attribute.empty()) {
            if (!value.empty() && value.back() == '/') {
              value.pop_back();
              self_closing = true;
            }
          } else {
            auto it = record.attributes.find(last_attribute);
            if (it != record.attributes.end() && !it->second.empty() && it->second.back() == '/') {
              it->second = decode_xml_entities(it->second.substr(0, it->second.size() - 1));
              self_closing = true;
            }
          }
        }
        if (self_closing) {
          // "</" + value + ">" is taken next, in this order.
          pushback_.push_back(u'>');
          // The name is pushed in reverse because pushback is taken from the back; the unsigned
          // char cast keeps bytes of 128 and above from sign-extending.
          for (size_t i = value.size(); i-- > 0;) pushback_.push_back(static_cast<unsigned char>(value[i]));
          pushback_.push_back(u'/');
          pushback_.push_back(u'<');
          name_buf.clear();
        }
        section_ = section_.empty() ? value : section_ + "/" + value;
        record.value = decode_xml_entities(record.value);
        return true;
      }
      if (record.kind == K::end) {
        if (section_.empty()) return fail("Unexpected End");
        // Example: with section "a/b", "</b>" matches the last segment "b", and resize leaves "a".
        size_t slash = section_.rfind('/');
        std::string last = slash == std::string::npos ? section_ : section_.substr(slash + 1);
        if (last != value) {
          has_error_ = true;
          error_text_ = "End '" + value + "' Doesn't Match Start '" + last + "'";
          return false;
        }
        section_.resize(slash == std::string::npos ? 0 : slash);
        record.value = decode_xml_entities(record.value);
        return true;
      }
      return fail("Unexpected '>'");
    } else if ((c == u'/' || c == u'?') && record.kind == K::start && value.empty()) {
      record.kind = c == u'/' ? K::end : K::instruction;
      continue;
    } else if (c == u'/' || c == u'?') {
      content = true;
    } else if (is_white8(c)) {
      // Leading white space is dropped and runs become one space when content follows, so trailing
      // white space is dropped too.
      if (!value.empty()) pending_space = true;
      if (record.kind == K::start && value == "!--") record.kind = K::comment;
      continue;
    } else if (c < 33) {
      return fail("Illegal Character");
    } else {
      content = true;
    }

    if (!content) continue;
    if (record.kind == K::none) record.kind = K::text;
    if (record.kind == K::text || record.kind == K::end) {
      if (pending_space) {
        value.push_back(' ');
        pending_space = false;
      }
      value.push_back(low8(c));
    } else if (record.kind == K::start) {
      if (pending_space) {
        // Example: "<a b = "c">" keeps b's value, because '=' after a space does not store b. The
        // quote sets no flag until a character is collected.
        if (!in_attributes) {
          in_attributes = true;
          in_value = false;
        } else if (!in_value && c != u'=') {
          store_attribute();
        } else if (in_value && (!value_buf.empty() || quote_closed)) {
          store_attribute();
        }
        pending_space = false;
      }
      if (in_attributes) {
        // An '=' outside quotes switches collection from the name to the value.
        if (c == u'=' && !in_quotes) {
          in_value = true;
          quote_closed = false;
        } else if (in_value) {
          value_buf.push_back(c);
        } else {
          name_buf.push_back(c);
        }
      } else {
        value.push_back(low8(c));
      }
    }
  }
}

}  // namespace Lark
