/*
 * Tests the descriptor-script parser through RecordingParser, whose handle_command is called once
 * per parsed command. It stores each command as narrowed text with its starting line, and it gives
 * "Define" a meaning so later conversions can look names up. Scripts reach the parser as raw bytes
 * through run(), or by path through a MemoryFileSource installed with set_file_source. The cases
 * cover tokenizing, error text and line, definitions and their conversions, 8-bit and UTF-16
 * input, and the limit on list nesting.
 */
#include "framework/script/desc_parser.h"
#include "framework/util/read_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each UTF-16 unit at or above 0x80 becomes '?', so the expectations can be plain ASCII strings.
std::string narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// Records every command as text with its line, and gives "Define" its
// meaning (name, dereferenced value) as an image font would.
class RecordingParser : public Lark::DescParserW {
public:
    bool handle_command(Lark::ListDataElement& command) override
    {
        commands.push_back(narrow(data_to_text(command)));
        lines.push_back(current_line());
        // Casts the first element to a single element without checking it, taking it as the
        // command name.
        const std::u16string name = static_cast<Lark::SingleDataElementW&>(*command.elements[0]).value;
        // Only a Define with exactly three elements (name, key, value) adds a definition; any
        // other shape is just recorded.
        if (name == u"Define" && command.elements.size() == 3) {
            const std::u16string key = static_cast<Lark::SingleDataElementW&>(*command.elements[1]).value;
            const Lark::DataElement& value = *command.elements[2];
            if (value.is_list) {
                auto list = std::make_unique<Lark::ListDataElement>();
                // List values are dereferenced before they are stored, so a definition holds
                // copies of the definitions it names. A failed dereference returns false and ends
                // the load, after the command was already recorded.
                if (!dereference_list(static_cast<const Lark::ListDataElement&>(value), *list)) return false;
                add_define(key, std::move(list));
            } else {
                add_define(key, value.clone());
            }
        }
        // Stops the load with this error text; the Fail command itself was already recorded, so it
        // counts as handled.
        if (name == u"Fail") return set_error(u"Failed Here");
        return true;
    }
    std::vector<std::string> commands;
    std::vector<int> lines;
};

bool run(RecordingParser& p, const std::string& script)
{
    // The bytes go in as they are, with no byte-order mark, so they take the 8-bit path.
    return p.load_descriptor_bytes(reinterpret_cast<const uint8_t*>(script.data()), script.size());
}

TEST(DescriptorScript, CommandsListsAndQuotes)
{
    RecordingParser p;
    ASSERT_TRUE(run(p, "Define Size 12;\n"
                       "LayerSetImage Main 'font 16.png';\n"
                       "A (1, 2 (3 4));\n"
                       "B 'x;y' \"a'b\";\n"
                       "  # a comment line; with a semicolon\n"
                       "C #kept;\n"
                       "\r\n\r\n"
                       "D\n(1,\n2)"));
    // Quotes stay in the text and sublists nest in parentheses. A line starting with '#' is
    // skipped, but '#' inside a command is kept, and the final command needs no semicolon.
    EXPECT_EQ(p.commands, (std::vector<std::string>{
                              "(Define, Size, 12)",
                              "(LayerSetImage, Main, 'font 16.png')",
                              "(A, (1, 2, (3, 4)))",
                              "(B, 'x;y', \"a'b\")",
                              "(C, #kept)",
                              "(D, (1, 2))",
                          }));
    EXPECT_EQ(p.lines, (std::vector<int>{1, 2, 3, 4, 6, 9}));
    // After a finished load the current line reads 0.
    EXPECT_EQ(p.current_line(), 0);
}

TEST(DescriptorScript, TokenizerErrorsWithLineNumbers)
{
    // handled is how many commands reached handle_command before the failure.
    struct Case {
        const char* script;
        const char* error;
        int line;
        size_t handled;
    } cases[] = {
        {"A (1 2;", "Unterminated List", 1, 0},
        {"Ok;\nA 1);", "Unexpected List End", 2, 1},
        {"Ok;\n\nA b(1);", "Unexpected List Start", 3, 1},
        {"# c\n(1 2) A;", "Missing Command", 2, 0},
        {"A 'abc", "Unterminated Single Quotes", 1, 0},
        {"Ok;\nOk;\nA \"abc", "Unterminated Double Quotes", 3, 2},
        {"Ok;\nA (Foo);\nDefine L (1 Foo);", "Unable to Dereference \"Foo\"", 3, 3},
        {"Ok;\nFail;\nOk;", "Failed Here", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        RecordingParser p;
        EXPECT_FALSE(run(p, c.script));
        EXPECT_EQ(narrow(p.error_text()), c.error);
        EXPECT_EQ(p.error_line(), c.line);
        EXPECT_EQ(p.commands.size(), c.handled);
    }
}

TEST(DescriptorScript, DefinesAndConversions)
{
    RecordingParser p;
    ASSERT_TRUE(run(p, "Define Widths (1 2 0x10 -3);\n"
                       "Define Name 'it''s';\n"
                       "Define Nested ((1 2) 3);\n"
                       "Define Ref (Widths 5);\n"
                       "Define Dbl (1.5 -2 .25);\n"));
    std::vector<int32_t> ints;
    // A lookup name written in other letter case still finds "Widths".
    Lark::SingleDataElementW by_name(u"widths");  // names match without case
    ASSERT_TRUE(p.data_to_int_list(by_name, ints));
    EXPECT_EQ(ints, (std::vector<int32_t>{1, 2, 16, -3}));

    std::u16string s;
    ASSERT_TRUE(p.data_to_string(Lark::SingleDataElementW(u"NAME"), s));
    EXPECT_EQ(s, u"it's");
    ASSERT_TRUE(p.data_to_string(Lark::SingleDataElementW(u"\"plain\""), s));
    EXPECT_EQ(s, u"plain");
    // A definition that holds a list cannot convert to a string.
    EXPECT_FALSE(p.data_to_string(Lark::SingleDataElementW(u"Widths"), s));

    std::vector<double> doubles;
    ASSERT_TRUE(p.data_to_double_list(Lark::SingleDataElementW(u"Dbl"), doubles));
    EXPECT_EQ(doubles, (std::vector<double>{1.5, -2.0, 0.25}));

    // A definition referring to another holds a copy of it.
    Lark::ListDataElement ref;
    ASSERT_TRUE(p.data_to_list(Lark::SingleDataElementW(u"Ref"), ref));
    // Ref keeps the copied list's texts unconverted, so 0x10 stays as written rather than becoming
    // 16.
    EXPECT_EQ(narrow(Lark::DescParserW::data_to_text(ref)), "((1, 2, 0x10, -3), 5)");

    std::vector<std::u16string> texts;
    // Nested holds a sublist, so the conversion fails and leaves texts empty.
    EXPECT_FALSE(p.data_to_string_list(Lark::SingleDataElementW(u"Nested"), texts));
    EXPECT_TRUE(texts.empty());
    EXPECT_FALSE(p.data_to_string_list(Lark::SingleDataElementW(u"Name"), texts));  // a value definition
    EXPECT_FALSE(p.data_to_string_list(Lark::SingleDataElementW(u"Missing"), texts));
    EXPECT_EQ(narrow(p.error_text()), "Unable to Dereference \"Missing\"");
}

TEST(DescriptorScript, NumberListsRefuseBadTexts)
{
    RecordingParser p;
    ASSERT_TRUE(run(p, "Define Bad (1 2x 3);\nDefine Exp (1e3);\n"));
    std::vector<int32_t> ints;
    EXPECT_FALSE(p.data_to_int_list(Lark::SingleDataElementW(u"Bad"), ints));
    // Conversion stops at the first bad entry ("2x"), and entries already converted stay in the
    // output.
    EXPECT_EQ(ints, (std::vector<int32_t>{1}));
    std::vector<double> doubles;
    // Exponent notation is refused by the double conversion.
    EXPECT_FALSE(p.data_to_double_list(Lark::SingleDataElementW(u"Exp"), doubles));
}

TEST(DescriptorScript, UnquoteAndImmediates)
{
    EXPECT_EQ(Lark::unquote(u"'it''s'"), u"it's");
    EXPECT_EQ(Lark::unquote(u"\"a\"\"b\""), u"a\"b");
    // Text that is not wrapped in matching quotes comes back unchanged.
    EXPECT_EQ(Lark::unquote(u"plain'x"), u"plain'x");
    EXPECT_EQ(Lark::unquote(u""), u"");
    // Numbers, quoted texts and lone signs count as immediates. A bare name, an empty text, "("
    // and ".5" do not.
    for (const char16_t* t : {u"1", u"'a'", u"\"b\"", u"+", u"-2"}) EXPECT_TRUE(Lark::DescParserW::is_immediate(t));
    for (const char16_t* t : {u"a", u"", u"(", u".5"}) EXPECT_FALSE(Lark::DescParserW::is_immediate(t));
}

TEST(DescriptorScript, EncodingsAndEscapes)
{
    // 8-bit: byte 0xE9 is the character U+00E9.
    RecordingParser p8;
    // Without a byte-order mark each byte is one character.
    ASSERT_TRUE(run(p8, std::string("A '\xE9';")));
    ASSERT_EQ(p8.commands.size(), 1u);

    // Big- and little-endian UTF-16.
    for (bool big : {true, false}) {
        const std::u16string text = u"A '\u00E9\u0416';B 1;";
        // The byte-order mark comes first, then each UTF-16 unit in the chosen order. For example,
        // U+0416 gives 0x04 then 0x16 big-endian, and 0x16 then 0x04 little-endian.
        std::vector<uint8_t> bytes = big ? std::vector<uint8_t>{0xFE, 0xFF} : std::vector<uint8_t>{0xFF, 0xFE};
        for (char16_t c : text) {
            const uint8_t hi = static_cast<uint8_t>(c >> 8), lo = static_cast<uint8_t>(c & 0xFF);
            bytes.push_back(big ? hi : lo);
            bytes.push_back(big ? lo : hi);
        }
        // Keeps the wide text unnarrowed so the non-ASCII characters are compared exactly.
        class Capture : public Lark::DescParserW {
        public:
            bool handle_command(Lark::ListDataElement& c) override
            {
                seen.push_back(data_to_text(c));
                return true;
            }
            std::vector<std::u16string> seen;
        } p;
        ASSERT_TRUE(p.load_descriptor_bytes(bytes.data(), bytes.size()));
        EXPECT_EQ(p.seen, (std::vector<std::u16string>{u"(A, '\u00E9\u0416')", u"(B, 1)"}));
    }

    // A backslash inside quotes keeps the next quote from closing them.
    RecordingParser pe;
    // The script is A 'x\';y'; where the backslash is dropped, the escaped quote is kept, and the
    // semicolon inside the quotes does not end the command.
    ASSERT_TRUE(run(pe, "A 'x\\';y';"));
    EXPECT_EQ(pe.commands, (std::vector<std::string>{"(A, 'x';y')"}));
}

TEST(DescriptorScript, NestingDepthIsBounded)
{
    RecordingParser ok;
    // Ten levels of nesting are within the limit.
    EXPECT_TRUE(run(ok, "A " + std::string(10, '(') + std::string(10, ')') + ";"));

    RecordingParser deep;
    const int n = 100000;
    // A depth of 100000 is refused with the nesting error.
    EXPECT_FALSE(run(deep, "A " + std::string(n, '(') + std::string(n, ')') + ";"));
    EXPECT_EQ(narrow(deep.error_text()), "List Nesting Too Deep");

    // Definitions that wrap each other cannot build an unbounded depth.
    std::string script = "Define D0 (1);\n";
    // D_i is a list wrapping a copy of D_(i-1), so each definition is one level deeper than the
    // last, and the chain reaches the limit before D199.
    for (int i = 1; i < 200; ++i) script += "Define D" + std::to_string(i) + " (D" + std::to_string(i - 1) + ");\n";
    RecordingParser chain;
    EXPECT_FALSE(run(chain, script));
    EXPECT_EQ(narrow(chain.error_text()), "List Nesting Too Deep");
}

TEST(DescriptorScript, LoadsThroughTheFileSource)
{
    Lark::MemoryFileSource files;
    const std::string script = "Define X 1;\nA X;";
    files.add("fonts/a.txt", std::vector<uint8_t>(script.begin(), script.end()));
    // The previous source is restored at the end; only EXPECT checks come between, so the restore
    // is always reached.
    Lark::FileSource* previous = Lark::set_file_source(&files);
    RecordingParser p;
    EXPECT_TRUE(p.load_descriptor("fonts/a.txt"));
    EXPECT_EQ(p.commands.size(), 2u);
    RecordingParser missing;
    // A path the memory source does not hold makes the load fail.
    EXPECT_FALSE(missing.load_descriptor("fonts/none.txt"));
    Lark::set_file_source(previous);
}

}  // namespace
