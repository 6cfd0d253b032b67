// Arbitrary bytes as an XML file, read from a pack in memory by the XML
// reader, the attribute document, the node tree and the configuration store.
// Every input must end with a result, never a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/pak/pak_interface.h"
#include "framework/pak/pak_writer.h"
#include "framework/xml/xml_parser.h"
#include "tovre/larkui/config/config_document.h"
#include "tovre/larkui/xml/xml_attribute_document.h"
#include "tovre/larkui/xml/xml_node_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<Lark::PakWriterEntry> entries(1);
  entries[0].name = "fuzz\\input.xml";
  entries[0].data.assign(data, data + size);
  std::vector<uint8_t> pack;
  if (!Lark::build_pack(entries, pack, nullptr)) return 0;
  Lark::PakInterface pak;
  if (!pak.add_pack_memory("fuzz.pak", pack.data(), pack.size())) __builtin_trap();
  Lark::PakInterfaceBase* previous = Lark::set_pak_interface(&pak);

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

  Lark::set_pak_interface(previous);
  return 0;
}
