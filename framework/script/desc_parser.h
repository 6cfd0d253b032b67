// Reader of descriptor scripts: commands of a name and arguments that are
// single values or parenthesised lists, with named definitions that later
// arguments may refer to. A subclass gives the commands their meaning.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lark {

class DataElement {
public:
    explicit DataElement(bool is_list) : is_list(is_list) {}
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> clone() const = 0;

    const bool is_list;
};

class SingleDataElementW : public DataElement {
public:
    SingleDataElementW() : DataElement(false) {}
    explicit SingleDataElementW(std::u16string v) : DataElement(false), value(std::move(v)) {}
    std::unique_ptr<DataElement> clone() const override;

    std::u16string value;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    std::unique_ptr<DataElement> clone() const override;

    std::vector<std::unique_ptr<DataElement>> elements;
};

// Lists may nest at most this deep; deeper input is refused.
constexpr int kMaxListDepth = 64;

// Splits one command's text into values and lists from `position` on. With
// inside_list, a ')' ends the list and the position is left after it. On an
// error the text goes to `error` and the result is false.
bool DescriptorTokenize(const std::u16string& text, ListDataElement& out, bool inside_list, size_t& position,
                        std::u16string& error, int depth = 0);

// A text beginning with an apostrophe or a double quote loses every
// occurrence of that quote, except that two in a row give one.
std::u16string unquote(const std::u16string& text);

class DescParserW {
public:
    DescParserW();
    virtual ~DescParserW();

    DescParserW(const DescParserW&) = delete;
    DescParserW& operator=(const DescParserW&) = delete;

    // Reads and runs the whole script through the installed file source;
    // false when the file cannot be opened or a command failed.
    bool load_descriptor(const std::string& path);
    // The same over bytes already in memory.
    bool load_descriptor_bytes(const uint8_t* data, size_t size);

    virtual bool set_error(const std::u16string& text);
    virtual DataElement* find_define(const std::u16string& name);
    virtual bool handle_command(ListDataElement& command) = 0;

    bool handle_line(const std::u16string& command_text);

    static bool is_immediate(const std::u16string& value);

    bool dereference_list(const ListDataElement& source, ListDataElement& out);
    bool data_to_list(const DataElement& element, ListDataElement& out);
    bool data_to_string(const DataElement& element, std::u16string& out);
    static std::u16string data_to_text(const DataElement& element);
    bool data_to_string_list(const DataElement& element, std::vector<std::u16string>& out);
    bool data_to_int_list(const DataElement& element, std::vector<int32_t>& out);
    bool data_to_double_list(const DataElement& element, std::vector<double>& out);

    // Stores a definition under the upper-cased name (for subclasses).
    void add_define(const std::u16string& name, std::unique_ptr<DataElement> value);

    int32_t options = 1;  // bit 0: ';' outside quotes ends a command

    const std::u16string& error_text() const { return error_; }
    // The line of the command being read or handled; 0 outside a load.
    int32_t current_line() const { return current_line_; }
    // The current line when the last error was set.
    int32_t error_line() const { return error_line_; }
    const std::u16string& command_text() const { return command_; }

protected:
    std::u16string error_;
    int32_t current_line_ = 0;
    int32_t error_line_ = 0;
    std::u16string command_;
    std::map<std::u16string, std::unique_ptr<DataElement>> defines_;

private:
    bool dereference_list_at(const ListDataElement& source, ListDataElement& out, int depth);
};

}  // namespace Lark
