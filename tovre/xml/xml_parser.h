// The pull XML reader under every XML data file. It hands out one element at
// a time into a record the caller owns. Tolerant, not validating: no document
// type, no character-data sections, no numeric references, no name spaces;
// white space in text is normalised; a self-closing element comes back as a
// start element followed by an end element. It never throws: a malformed
// input ends the call with false and an error text. Files are read through
// the pack-file layer (pack first, then disk). 8-bit files are windows-1251
// and read byte for byte; files beginning with a UTF-8 or UTF-16 byte-order
// mark are decoded and their characters converted to windows-1251 (one the
// code page lacks becomes "?").
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tovre/text/char_decoders.h"

namespace Lark {

struct PakFileHandle;

enum class XmlElementKind : int32_t {
  none = 0,         // nothing read yet; never returned
  start = 1,        // an opening tag (also a self-closing one)
  end = 2,          // a closing tag (also the one made up for a self-closing tag)
  text = 3,         // the characters between two tags
  instruction = 4,  // <? ... ?>
  comment = 5,      // <!-- ... -->; consumed, never returned
};

struct XmlElementRecord {
  XmlElementKind kind = XmlElementKind::none;
  // The reader's section when the element began: for a start element the
  // path of its parent, for an end element the path still including it.
  std::string section;
  std::string value;  // name (start, end, instruction) or text; entity-decoded
  std::string body;   // instruction text after its name; not entity-decoded
  std::map<std::string, std::string> attributes;  // entity-decoded

  void reset() {
    kind = XmlElementKind::none;
    section.clear();
    value.clear();
    body.clear();
    attributes.clear();
  }
};

class XMLParser {
 public:
  XMLParser();
  virtual ~XMLParser();
  XMLParser(const XMLParser&) = delete;
  XMLParser& operator=(const XMLParser&) = delete;

  // Opens the file (mode "r") and chooses the decoder from its byte-order
  // mark. False with "Unable to open file <name>" when it cannot be opened.
  bool open(const std::string& name);

  // The next element into the record: true; false at the end of the input
  // (no error) or on an error (has_error() and error_text() set).
  bool read_element(XmlElementRecord& record);

  std::string error_text() const { return error_text_; }
  std::string file_name() const { return file_name_; }
  int32_t line_number() const { return line_; }
  bool has_error() const { return has_error_; }

  // The decoders: one character from the file, as a windows-1251 value
  // (0..255). False at the end of the input; read_char_utf8 also answers
  // false with undecodable set for a malformed sequence.
  bool read_char_8bit(char16_t& c);
  bool read_char_utf8(char16_t& c, bool& undecodable);
  bool read_char_utf16(char16_t& c);

 private:
  enum class Decoder { byte8, utf8, utf16 };
  enum class Take { ok, end, illegal };

  class FileBytes : public ByteSource {
   public:
    PakFileHandle* file = nullptr;
    int next() override;
    void reset() { pos = len = 0; }

   private:
    uint8_t buffer[4096];
    size_t pos = 0;
    size_t len = 0;
  };

  Take take_char(char16_t& c);
  bool fail(const char* text);
  void close_file();

  std::string file_name_;
  std::string error_text_;
  int32_t line_ = 0;
  bool has_error_ = false;
  std::vector<char16_t> pushback_;
  std::string section_;
  Decoder decoder_ = Decoder::utf8;
  DecoderState state_;
  FileBytes bytes_;
};

}  // namespace Lark
