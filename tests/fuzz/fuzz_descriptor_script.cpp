// Feeds arbitrary bytes to the descriptor-script reader with a handler that
// defines values and converts every argument the ways the font code does.
#include "framework/script/desc_parser.h"

#include <cstddef>
#include <cstdint>

namespace {

class FuzzParser : public Lark::DescParserW {
public:
    bool handle_command(Lark::ListDataElement& command) override
    {
        auto& name = static_cast<Lark::SingleDataElementW&>(*command.elements[0]).value;
        // A "Define" needs a key and a value, and its key must not be a list; any other command,
        // including a short "Define", falls through to the argument conversions below.
        if (name == u"Define" && command.elements.size() >= 3 && !command.elements[1]->is_list) {
            const auto& key = static_cast<Lark::SingleDataElementW&>(*command.elements[1]).value;
            const Lark::DataElement& value = *command.elements[2];
            if (value.is_list) {
                auto list = std::make_unique<Lark::ListDataElement>();
                // A list value has its defined names replaced before it is stored, and a failed
                // replacement makes the command return false.
                if (!dereference_list(static_cast<const Lark::ListDataElement&>(value), *list)) return false;
                add_define(key, std::move(list));
            } else {
                add_define(key, value.clone());
            }
            return true;
        }
        // Index 0 is the command's name, so the conversions start at the first argument.
        for (size_t i = 1; i < command.elements.size(); ++i) {
            const Lark::DataElement& e = *command.elements[i];
            // Fresh outputs for each argument, so no conversion sees what an earlier one wrote.
            std::u16string s;
            std::vector<std::u16string> texts;
            std::vector<int32_t> ints;
            std::vector<double> doubles;
            Lark::ListDataElement list;
            data_to_string(e, s);
            data_to_list(e, list);
            data_to_string_list(e, texts);
            data_to_int_list(e, ints);
            data_to_double_list(e, doubles);
            (void)data_to_text(e);
        }
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs over 64 KiB are skipped.
    if (size > 1 << 16) return 0;
    FuzzParser parser;
    parser.load_descriptor_bytes(data, size);
    return 0;
}
