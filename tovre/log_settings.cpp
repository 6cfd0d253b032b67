// The log settings file reader.
#include "tovre/log_settings.h"

#include <cctype>
#include <string>

#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/io/filebuf.h"
#include "tovre/log.h"

namespace tovre {

namespace {

// Token kinds returned by read_token; error, warning and information are category keywords,
// recognised by their first letter alone.
enum class Token { end, directive, value, comment, other, section, error, warning, information };

constexpr int eof = std::char_traits<char>::eof();

bool is_space(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void skip_space(std::istream& in) {
    while (is_space(in.peek())) in.get();
}

void skip_letters(std::istream& in) {
    while (is_letter(in.peek())) in.get();
}

// The newline is consumed but not appended, so the next read starts on the following line.
void read_rest_of_line(std::istream& in, std::string& text) {
    for (int c = in.get(); c != eof && c != '\n'; c = in.get()) text += static_cast<char>(c);
}

// A name up to `end` (not included); backslash escapes; a quoted name also
// ends at an unescaped "]".
void read_name(std::istream& in, int end, bool quoted, std::string& name) {
    // Known escapes become control characters; any other escaped character stands for itself, so
    // "\]" keeps a bracket in the name.
    for (;;) {
        int c = in.get();
        if (c == eof || c == end) return;
        if (quoted && c == ']') return;
        if (c == '\\') {
            int e = in.get();
            if (e == eof) return;
            switch (e) {
                case 'a': c = 7; break;
                case 'b': c = 8; break;
                case 'f': c = 12; break;
                case 'n': c = 10; break;
                case 'r': c = 13; break;
                case 't': c = 9; break;
                case 'v': c = 11; break;
                default: c = e; break;
            }
        }
        name += static_cast<char>(c);
    }
}

// The value text after "=", "+" or "-" (`text` holds the sign when one was
// read already).
void read_value_text(std::istream& in, std::string& text) {
    // Traces: "= -3" gives "-3", "=-*" gives "-*", a sign then a non-digit such as "-x" gives
    // "-*", and no sign with a non-digit gives the lone "*" (value 0), with that character left
    // unread.
    bool has_sign = !text.empty();
    skip_space(in);
    if (!has_sign) {
        int c = in.get();
        if (c == '+' || c == '-')
            text += static_cast<char>(c);
        else if (c != eof)
            in.unget();
    }
    skip_space(in);
    int c = in.get();
    if (c == '*') {
        // A star replaces any sign read so far with the full-range form, "+*" or "-*".
        text = (!text.empty() && text[0] == '-') ? "-*" : "+*";
        return;
    }
    if (is_digit(c)) {
        do {
            text += static_cast<char>(c);
            c = in.get();
        } while (is_digit(c));
        if (c != eof) in.unget();
        return;
    }
    text += '*';
    if (c != eof) in.unget();
}

Token read_token(std::istream& in, std::string& text) {
    text.clear();
    skip_space(in);
    int c = in.get();
    // Each token starts after skipped whitespace, so line breaks matter only where a token reads
    // to the end of its line.
    for (;;) {
        switch (c) {
            case eof: return Token::end;
            case '#':
                // The directive word is skipped and the rest of the line returned; load_log_ini
                // does not act on directives.
                skip_letters(in);
                skip_space(in);
                read_rest_of_line(in, text);
                return Token::directive;
            case '*': text = "+*"; return Token::value;
            case '+':
            case '-': {
                // Spaces may separate the sign from its number ("- 3"); the character read here is
                // pushed back for read_value_text.
                skip_space(in);
                int d = in.get();
                if (d == '=') throw_exception("NOT IMPLEMENTED");
                if (d == eof) return Token::other;
                text += static_cast<char>(c);
                in.unget();
                read_value_text(in, text);
                return Token::value;
            }
            case '/': {
                // A lone "/" returns other and also consumes the character after it.
                int d = in.get();
                if (d == '/') {
                    read_rest_of_line(in, text);
                    return Token::comment;
                }
                return Token::other;
            }
            case ';': read_rest_of_line(in, text); return Token::comment;
            case '=': read_value_text(in, text); return Token::value;
            case '[': {
                skip_space(in);
                int d = in.get();
                // A quoted name runs to its closing quote (or "]"); the following spaces and one
                // more character, normally the "]", are then consumed.
                if (d == '"' || d == '\'') {
                    read_name(in, d, true, text);
                    skip_space(in);
                    in.get();
                    return Token::section;
                }
                // An unquoted name keeps its first character and runs to "]", so trailing spaces
                // stay part of the name.
                if (d != eof) text += static_cast<char>(d);
                read_name(in, ']', false, text);
                return Token::section;
            }
            // "e", "err" and "errors" all give Token::error; an uppercase first letter gives
            // other.
            case 'e': skip_letters(in); return Token::error;
            case 'w': skip_letters(in); return Token::warning;
            case 'i': skip_letters(in); return Token::information;
            case ' ':
            case '\t':
                skip_space(in);
                c = in.get();
                continue;
            default: return Token::other;
        }
    }
}

// Examples: "+*" gives 2147483647, "-5" gives -5, and "99999999999" is clamped to 2147483647
// because accumulation stops once the limit is passed.
std::int32_t value_number(const std::string& text) {
    if (text == "+*") return log_level_max;
    if (text == "-*") return -log_level_max;
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::int64_t value = 0;
    bool digits = false;
    for (; i < text.size() && is_digit(static_cast<unsigned char>(text[i])); ++i) {
        digits = true;
        if (value < log_level_max) value = value * 10 + (text[i] - '0');
    }
    // Only the lone "*" reaches this point, since read_value_text returns either digits or a star
    // form.
    if (!digits) return 0;  // the lone "*"
    if (value > log_level_max) value = log_level_max;
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Mask bits are 1, 2 and 4, not category indexes. For example, v = 4 raises levels below 4 to 4, v
// = -3 caps levels at 2, "-*" caps them at -1, and 0 sets them to exactly 0 by lowering and then
// raising.
void apply(LogSettings& record, std::int32_t mask, std::int32_t v) {
    if (v > 0) {
        record.raise(mask, v);
    } else if (v == -log_level_max) {
        record.lower(mask, 0);
    } else if (v < 0) {
        record.lower(mask, -v);
    } else {
        record.lower(mask, 0);
        record.raise(mask, 0);
    }
}

}  // namespace

void load_log_ini(std::istream& in) {
    std::string current;
    Token previous = Token::end;
    std::string text;
    for (;;) {
        Token token = read_token(in, text);
        // A failed read ends the loading before the token just read is applied.
        if (in.fail() || in.bad()) return;
        switch (token) {
            case Token::section:
                current = text;
                // Naming a section creates its record from the current defaults even if no value
                // follows.
                if (current != "*" && current != "!") log_settings_for(current);
                break;
            case Token::value: {
                // The lock keeps record creation, level changes and the copy of defaults together
                // against other settings changes.
                std::lock_guard<std::recursive_mutex> lock(log_lock());
                LogSettings& record = log_settings_for(current);
                std::int32_t v = value_number(text);
                // The category comes from the last non-comment token, so "i=5" touches information
                // only, while "=5" straight after a section header touches all three categories.
                if (previous == Token::error)
                    apply(record, log_error, v);
                else if (previous == Token::warning)
                    apply(record, log_warning, v);
                else if (previous == Token::information)
                    apply(record, log_information, v);
                else {
                    apply(record, log_error, v);
                    apply(record, log_warning, v);
                    apply(record, log_information, v);
                }
                // Values in "[*]" overwrite every per-name record, so named sections must come
                // after "[*]" to keep their own levels.
                if (current == "*") copy_default_log_settings_to_all();
                break;
            }
            case Token::end: return;
            default: break;
        }
        if (token != Token::comment) previous = token;
    }
}

void load_log_settings() { load_log_settings(log_ini_file_name().c_str()); }

void load_log_settings(const char* file_name) {
    std::string problem;
    // While suppress is above zero, the global record enables nothing, so no entry is written
    // during the read.
    global_log_settings().suppress.fetch_add(1, std::memory_order_relaxed);
    try {
        File file;
        // A null name or a file that does not open leaves every record unchanged.
        if (file_name && open_file_in_folders(file, file_name, open_mode::input)) {
            io::FileBuf buffer(file.handle(), open_mode::input);
            std::istream in(&buffer);
            load_log_ini(in);
        }
    } catch (const std::exception& failure) {
        problem = failure.what();
    } catch (...) {
        problem = "unknown failure";
    }
    global_log_settings().suppress.fetch_sub(1, std::memory_order_relaxed);
    // A damaged settings file never stops the program: what was applied
    // before the fault stays, and the fault is noted once.
    if (!problem.empty()) {
        // The warning is issued after suppress is restored, so it can be written; the channel is
        // created on the first fault only.
        static const LogChannel settings_log("tovre.log", log_warning);
        settings_log.entry() << "log settings '" << (file_name ? file_name : "") << "' not fully read: " << problem
                             << std::endl;
    }
}

}  // namespace tovre
