/*
 * Turns descriptor script bytes into commands and hands each one to the subclass.
 * load_descriptor_bytes decodes the text and splits it into commands, skipping leading blanks and
 * '#' comment lines. handle_line tokenizes each command with DescriptorTokenize into a list whose
 * first element is the command name, then calls handle_command. The data_to_* helpers resolve
 * arguments against the definitions, which are keyed by upper-cased name and deep-cloned on use.
 * Every error goes through set_error, which records the line on which the failing command began.
 */
#include "framework/script/desc_parser.h"

#include "tovre/text/text_utils.h"
#include "framework/util/framework_util.h"
#include "framework/util/read_source.h"

namespace Lark {
namespace {

// The read cap for load_descriptor: 16 << 20 = 16,777,216 bytes.
constexpr size_t kMaxScriptBytes = 16u << 20;
const char16_t kTooDeep[] = u"List Nesting Too Deep";

bool is_separator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u','; }

// A single value has depth 0 and a list has 1 plus its deepest child, so "((a))" gives 2; this
// lets a definition be checked against kMaxListDepth before it is cloned in.
int element_depth(const DataElement& e)
{
    if (!e.is_list) return 0;
    int deepest = 0;
    for (const auto& child : static_cast<const ListDataElement&>(e).elements) {
        const int d = element_depth(*child);
        if (d > deepest) deepest = d;
    }
    return deepest + 1;
}

// These casts do no checking, so every caller tests is_list first.
const SingleDataElementW& as_value(const DataElement& e) { return static_cast<const SingleDataElementW&>(e); }
const ListDataElement& as_list(const DataElement& e) { return static_cast<const ListDataElement&>(e); }

}  // namespace

std::unique_ptr<DataElement> SingleDataElementW::clone() const { return std::make_unique<SingleDataElementW>(value); }

// Deep copy: each child is cloned in turn, so the copy shares nothing with the source.
std::unique_ptr<DataElement> ListDataElement::clone() const
{
    auto copy = std::make_unique<ListDataElement>();
    copy->elements.reserve(elements.size());
    for (const auto& e : elements) copy->elements.push_back(e->clone());
    return copy;
}

// Quote characters stay in the value (unquote removes them later). A backslash, inside quotes or
// out, is dropped and the next character is taken literally. Runs of separators make no empty
// values. For example, "set x, (1 'a b')" gives "set", "x" and a list of "1" and "'a b'".
bool DescriptorTokenize(const std::u16string& text, ListDataElement& out, bool inside_list, size_t& position,
                        std::u16string& error, int depth)
{
    SingleDataElementW* current = nullptr;
    bool in_single = false;
    bool in_double = false;
    bool escape = false;
    const auto append = [&](char16_t c) {
        if (current == nullptr) {
            out.elements.push_back(std::make_unique<SingleDataElementW>());
            current = static_cast<SingleDataElementW*>(out.elements.back().get());
        }
        current->value.push_back(c);
    };
    while (position < text.size()) {
        const char16_t c = text[position++];
        if (escape) {
            escape = false;
            append(c);
            continue;
        }
        if (c == u'\\') {
            escape = true;
            continue;
        }
        if (c == u'\'' && !in_double) {
            in_single = !in_single;
            append(c);
            continue;
        }
        if (c == u'"' && !in_single) {
            in_double = !in_double;
            append(c);
            continue;
        }
        if (in_single || in_double) {
            append(c);
            continue;
        }
        if (is_separator(c)) {
            current = nullptr;
        } else if (c == u')') {
            if (inside_list) return true;
            error = u"Unexpected List End";
            return false;
        } else if (c == u'(') {
            // A '(' directly after value characters, as in "a(b", is refused rather than splitting
            // the value.
            if (current != nullptr) {
                error = u"Unexpected List Start";
                return false;
            }
            // The command list is depth 0, so nested lists may reach depth 63; a 64th level is
            // refused.
            if (depth + 1 >= kMaxListDepth) {
                error = kTooDeep;
                return false;
            }
            out.elements.push_back(std::make_unique<ListDataElement>());
            auto& nested = static_cast<ListDataElement&>(*out.elements.back());
            // The nested call moves the shared position past its ')'. current is still null here,
            // so in "(a)b" the "b" becomes a new value after the list.
            if (!DescriptorTokenize(text, nested, true, position, error, depth + 1)) return false;
        } else {
            append(c);
        }
    }
    // The quote checks run before the list check, so "(\"a" reports the unterminated quotes.
    if (in_single) {
        error = u"Unterminated Single Quotes";
        return false;
    }
    if (in_double) {
        error = u"Unterminated Double Quotes";
        return false;
    }
    if (inside_list) {
        error = u"Unterminated List";
        return false;
    }
    return true;
}

// Only the quote character that opens the text is handled. "'it''s'" gives "it's", a double quote
// inside "'a\"b'" is kept, and a missing closing quote is not an error.
std::u16string unquote(const std::u16string& text)
{
    if (text.empty() || (text[0] != u'\'' && text[0] != u'"')) return text;
    const char16_t quote = text[0];
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != quote) {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == quote) {
            out.push_back(quote);
            ++i;
        }
    }
    return out;
}

DescParserW::DescParserW() = default;
DescParserW::~DescParserW() = default;

// Returns false so callers can write "return set_error(...)". It records current_line_, which is
// the line the command began on.
bool DescParserW::set_error(const std::u16string& text)
{
    error_ = text;
    error_line_ = current_line_;
    return false;
}

// Lookup upper-cases the name just as add_define does, so definition names ignore letter case.
DataElement* DescParserW::find_define(const std::u16string& name)
{
    const auto it = defines_.find(to_upper_wide(name));
    return it == defines_.end() ? nullptr : it->second.get();
}

void DescParserW::add_define(const std::u16string& name, std::unique_ptr<DataElement> value)
{
    defines_[to_upper_wide(name)] = std::move(value);
}

// Returns false without setting an error text when the file cannot be opened or read.
bool DescParserW::load_descriptor(const std::string& path)
{
    current_line_ = 0;
    error_.clear();
    std::unique_ptr<ReadStream> stream = file_source().open(path);
    if (!stream) return false;
    std::vector<uint8_t> bytes;
    if (!read_all(*stream, bytes, kMaxScriptBytes)) return false;
    stream.reset();
    return load_descriptor_bytes(bytes.data(), bytes.size());
}

bool DescParserW::load_descriptor_bytes(const uint8_t* data, size_t size)
{
    current_line_ = 0;
    error_.clear();

    // Decode: FF FE little-endian UTF-16, FE FF big-endian, else 8-bit text
    // where each byte is the character of the same value.
    std::u16string text;
    // A byte-order mark picks UTF-16 in the order it shows. A trailing odd byte is dropped and a
    // 0xFFFF unit ends the text.
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool big = data[0] == 0xFE;
        text.reserve((size - 2) / 2);
        for (size_t i = 2; i + 1 < size; i += 2) {
            const char16_t unit = big ? static_cast<char16_t>(data[i] << 8 | data[i + 1])
                                      : static_cast<char16_t>(data[i + 1] << 8 | data[i]);
            if (unit == 0xFFFF) break;
            text.push_back(unit);
        }
    } else {
        text.reserve(size);
        for (size_t i = 0; i < size; ++i) text.push_back(static_cast<char16_t>(data[i]));
    }

    // line_counter counts the newlines already passed, so current_line_ becomes the 1-based line
    // where a command's first kept character sits. Newlines do not end a command: only an unquoted
    // ';' with options bit 0 set does, and without that bit the rest of the text is one command.
    // Leading blanks and '#' lines are skipped only before a command's first character.
    int32_t line_counter = 0;
    bool ok = true;
    size_t i = 0;
    command_.clear();
    while (ok && i < text.size()) {
        bool line_start = true;
        bool in_single = false, in_double = false, escape = false;
        bool ended = false;
        while (i < text.size() && !ended) {
            const char16_t c = text[i++];
            if (c == u'\r') continue;
            if (line_start) {
                if (c == u' ' || c == u'\t') continue;
                if (c == u'\n') {
                    ++line_counter;
                    continue;
                }
                if (c == u'#') {
                    while (i < text.size() && text[i] != u'\n') ++i;
                    if (i < text.size()) {
                        ++i;
                        ++line_counter;
                    }
                    continue;
                }
                line_start = false;
            }
            bool keep = true;
            if (escape) {
                escape = false;
            } else if ((in_single || in_double) && c == u'\\') {
                escape = true;
            } else if (c == u'\'' && !in_double) {
                in_single = !in_single;
            } else if (c == u'"' && !in_single) {
                in_double = !in_double;
            } else if (c == u';' && !in_single && !in_double && (options & 1)) {
                keep = false;
                ended = true;
            }
            if (keep) {
                if (command_.empty()) current_line_ = line_counter + 1;
                command_.push_back(c);
            }
            if (c == u'\n') ++line_counter;
        }
        // command_ still holds the text while handle_line runs, so handle_command can read
        // command_text(). A failure ends the loop.
        if (!command_.empty()) ok = handle_line(command_);
        if (ok) command_.clear();
    }
    command_.clear();
    // error_line_ keeps the failing line after current_line_ is reset here.
    current_line_ = 0;
    return ok;
}

// A command of only separators, such as ",,", yields no elements and counts as success; a list in
// first place has no command name.
bool DescParserW::handle_line(const std::u16string& command_text)
{
    ListDataElement list;
    size_t position = 0;
    std::u16string error;
    if (!DescriptorTokenize(command_text, list, false, position, error)) return set_error(error);
    if (list.elements.empty()) return true;
    if (list.elements.front()->is_list) return set_error(u"Missing Command");
    return handle_command(list);
}

// A first character that is a digit, a quote or a sign marks a literal rather than a definition
// name; an empty value is not one.
bool DescParserW::is_immediate(const std::u16string& value)
{
    if (value.empty()) return false;
    const char16_t c = value[0];
    return (c >= u'0' && c <= u'9') || c == u'"' || c == u'\'' || c == u'+' || c == u'-';
}

bool DescParserW::dereference_list(const ListDataElement& source, ListDataElement& out)
{
    return dereference_list_at(source, out, 1);
}

// Quoted values come out unquoted, and numbers, including ".25", are kept as written. Any other
// value must name a definition, whose clone goes in its place, so a list definition becomes a
// nested list. Empty values are dropped. depth starts at 1 because an argument list already sits
// inside the command list; at depth 62, a definition of depth 2 reaches 64 and is refused.
bool DescParserW::dereference_list_at(const ListDataElement& source, ListDataElement& out, int depth)
{
    out.elements.clear();
    for (const auto& element : source.elements) {
        if (element->is_list) {
            if (depth + 1 >= kMaxListDepth) return set_error(kTooDeep);
            auto nested = std::make_unique<ListDataElement>();
            if (!dereference_list_at(as_list(*element), *nested, depth + 1)) return false;
            out.elements.push_back(std::move(nested));
            continue;
        }
        const std::u16string& text = as_value(*element).value;
        if (text.empty()) continue;
        const char16_t c = text[0];
        if (c == u'\'' || c == u'"') {
            out.elements.push_back(std::make_unique<SingleDataElementW>(unquote(text)));
        } else if (c == u'+' || c == u'-' || (c >= u'0' && c <= u'9') ||
                   (c == u'.' && text.size() > 1 && text[1] >= u'0' && text[1] <= u'9')) {
            // A number as written; ".25" is a number too, not a name.
            out.elements.push_back(std::make_unique<SingleDataElementW>(text));
        } else {
            DataElement* define = find_define(text);
            if (define == nullptr) return set_error(u"Unable to Dereference \"" + text + u"\"");
            if (depth + element_depth(*define) >= kMaxListDepth) return set_error(kTooDeep);
            out.elements.push_back(define->clone());
        }
    }
    return true;
}

// A name must refer to a list definition, and its elements are cloned as stored without being
// resolved; this failure sets no error.
bool DescParserW::data_to_list(const DataElement& element, ListDataElement& out)
{
    if (element.is_list) return dereference_list(as_list(element), out);
    DataElement* define = find_define(as_value(element).value);
    if (define == nullptr || !define->is_list) return false;
    out.elements.clear();
    for (const auto& e : as_list(*define).elements) out.elements.push_back(e->clone());
    return true;
}

// A definition wins over the literal text: a bare name that is defined gives the definition's
// value unquoted. A list, as the argument or as the definition, fails without setting an error.
bool DescParserW::data_to_string(const DataElement& element, std::u16string& out)
{
    out.clear();
    if (element.is_list) return false;
    const std::u16string& text = as_value(element).value;
    if (DataElement* define = find_define(text)) {
        if (define->is_list) return false;
        out = unquote(as_value(*define).value);
        return true;
    }
    out = unquote(text);
    return true;
}

// Renders the element as written, quotes included, for messages: a list of "a" and a nested list
// of "b" and "c" prints "(a, (b, c))".
std::u16string DescParserW::data_to_text(const DataElement& element)
{
    if (!element.is_list) return as_value(element).value;
    std::u16string text = u"(";
    bool first = true;
    for (const auto& e : as_list(element).elements) {
        if (!first) text += u", ";
        first = false;
        text += data_to_text(*e);
    }
    text += u")";
    return text;
}

// A list argument is resolved and unquoted first, while a named list definition is used as stored.
// Any nested list clears out and fails. Only an unknown name sets an error.
bool DescParserW::data_to_string_list(const DataElement& element, std::vector<std::u16string>& out)
{
    out.clear();
    ListDataElement resolved;
    const ListDataElement* list = nullptr;
    if (element.is_list) {
        if (!dereference_list(as_list(element), resolved)) return false;
        list = &resolved;
    } else {
        const std::u16string& name = as_value(element).value;
        DataElement* define = find_define(name);
        if (define == nullptr) return set_error(u"Unable to Dereference \"" + name + u"\"");
        if (!define->is_list) return false;
        list = &as_list(*define);
    }
    for (const auto& e : list->elements) {
        if (e->is_list) {
            out.clear();
            return false;
        }
        out.push_back(as_value(*e).value);
    }
    return true;
}

// Every value must parse as an integer; on the first one that does not, the result is false and
// out holds the values before it.
bool DescParserW::data_to_int_list(const DataElement& element, std::vector<int32_t>& out)
{
    out.clear();
    std::vector<std::u16string> texts;
    if (!data_to_string_list(element, texts)) return false;
    for (const auto& t : texts) {
        int v = 0;
        if (!parse_int_wide(t, &v)) return false;
        out.push_back(v);
    }
    return true;
}

bool DescParserW::data_to_double_list(const DataElement& element, std::vector<double>& out)
{
    out.clear();
    std::vector<std::u16string> texts;
    if (!data_to_string_list(element, texts)) return false;
    for (const auto& t : texts) {
        double v = 0.0;
        if (!parse_wide_decimal(t, v)) return false;
        out.push_back(v);
    }
    return true;
}

}  // namespace Lark
