// Arbitrary bytes as an XML file, read from a pack in memory by the XML
// reader, the attribute document, the node tree and the configuration store.
// Every input must end with a result, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tovre/xml/xml_parser.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/xml/xml_node_reader.h"
#include "tests/fuzz/pack_mount.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzPackFile input("fuzz\\input.xml", data, size);
  if (!input.mounted()) return 0;

  {
    Lark::XMLParser parser;
    if (!parser.open("fuzz/input.xml")) __builtin_trap();
    Lark::XmlElementRecord record;
    // The reader goes on after an error; each call takes at least one character.
    for (size_t i = 0; i < size + 8; ++i) {
      if (!parser.read_element(record) && !parser.has_error()) break;
    }
  }
  {
    tovre::larkui::XmlAttributeDocument doc;
    doc.load("fuzz/input.xml");
    (void)doc.indexed_count("obj");
  }
  {
    tovre::larkui::xml::XmlNodeReader reader("fuzz/input.xml");
    (void)reader.find("a/b");
  }
  {
    tovre::larkui::ConfigDocument config;
    config.load("fuzz/input.xml");
    std::string text = config.to_text();
    (void)text;
  }

  return 0;
}
