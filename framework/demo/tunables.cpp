/*
 * Finds each live-tunable site's value again in its own source file. Sites register by file path
 * and a per-site id and keep the line they stand on. reload_tunable_constants walks every used
 * file. parse_file skips comments and string literals, and at each M( or M<digit>( on a line
 * holding a registered site it tries the string, integer and real scanners in that order. The
 * first scanner that accepts the text stores its value into the site.
 */
#include "framework/demo/tunables.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "tovre/paths.h"
#include "framework/util/read_source.h"
#include "platform/system.h"

namespace Lark {

namespace {

// Lines are cut at 8192 characters; max_source_bytes is the limit handed to read_all.
constexpr std::size_t max_line_length = 8192;
constexpr std::size_t max_source_bytes = 64u << 20;

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string error_text(const std::string& path, int line, const char* what) {
    char number[32];
    std::snprintf(number, sizeof number, "%d", line);
    return "ERROR in " + path + " on line " + number + what;
}

// The file's lines, each cut at 8192 characters; false when it cannot be read.
bool read_lines(const std::string& path, std::vector<std::string>& lines) {
    std::unique_ptr<ReadStream> stream = disk_file_source().open(path);
    std::vector<std::uint8_t> bytes;
    if (!stream || !read_all(*stream, bytes, max_source_bytes)) return false;
    std::string line;
    // The loop runs one past the last byte so that a final line without a newline is kept; a
    // trailing CR is dropped, and a file ending in a newline adds no empty last line.
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > max_line_length) line.resize(max_line_length);
            if (i < bytes.size() || !line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line.push_back(static_cast<char>(bytes[i]));
        }
    }
    return true;
}

// Whether the '(' at text[pos] opens a site: right after M, or M and a digit
// 1-9, with a character before the M that is not a letter.
bool opens_site(const std::string& text, std::size_t pos) {
    // Example: in "x = M3(2);" m steps back over the 3 and the M, and the space before them
    // accepts the site; "SUM(" is refused because U is a letter.
    std::size_t m = pos;
    if (m >= 1 && text[m - 1] >= '1' && text[m - 1] <= '9') --m;
    if (m < 1 || text[m - 1] != 'M') return false;
    --m;
    return m >= 1 && !is_letter(text[m - 1]);
}

}  // namespace

bool split_trailing_pair(const std::string& text, std::string& path, int& first, int& second) {
    // Splits "<path><digits>,<digits>" with 1 to 9 digits per number, so stoi stays in int range,
    // e.g. "x.cpp7,42" gives "x.cpp", 7 and 42; an empty path fails.
    std::size_t end = text.size();
    std::size_t digits = end;
    while (digits > 0 && is_digit(text[digits - 1])) --digits;
    if (digits == end || digits == 0 || text[digits - 1] != ',' || end - digits > 9) return false;
    std::size_t comma = digits - 1;
    std::size_t start = comma;
    while (start > 0 && is_digit(text[start - 1])) --start;
    if (start == comma || start == 0 || comma - start > 9) return false;
    path = text.substr(0, start);
    first = std::stoi(text.substr(start, comma - start));
    second = std::stoi(text.substr(digits));
    return true;
}

bool scan_quoted_string(const std::string& text, std::size_t& pos, std::string& out) {
    // Only a backslash followed by a quote, a backslash, n or t is accepted. Any other escape, or
    // a line ending before the closing quote, fails. On success pos moves past the closing quote.
    if (pos >= text.size() || text[pos] != '"') return false;
    std::string value;
    for (std::size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            out = value;
            pos = i + 1;
            return true;
        }
        if (c == '\\') {
            if (++i >= text.size()) return false;
            switch (text[i]) {
                case '"': value += '"'; break;
                case '\\': value += '\\'; break;
                case 'n': value += '\n'; break;
                case 't': value += '\t'; break;
                default: return false;
            }
            continue;
        }
        value += c;
    }
    return false;
}

bool scan_int_argument(const std::string& text, std::size_t pos, const std::map<std::string, std::int32_t>& names,
                       std::int32_t& out) {
    // A name must be a key of names and be followed directly by ')'; its mapped value is the
    // result.
    std::size_t i = pos;
    if (i < text.size() && (is_letter(text[i]) || text[i] == '_')) {
        while (i < text.size() && (is_letter(text[i]) || is_digit(text[i]) || text[i] == '_')) ++i;
        auto it = names.find(text.substr(pos, i - pos));
        if (it == names.end() || i >= text.size() || text[i] != ')') return false;
        out = it->second;
        return true;
    }
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    std::int64_t value = 0;
    std::size_t digits_start;
    // Hex takes at most 8 digits and decimal at most 10; the result wraps to 32 bits through
    // unsigned, e.g. "0xFFFFFFFF)" gives -1 and "-0x10)" gives -16.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
        digits_start = i;
        while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i]))) {
            if (i - digits_start >= 8) return false;
            value = value * 16 + std::stoi(std::string(1, text[i]), nullptr, 16);
            ++i;
        }
    } else {
        digits_start = i;
        while (i < text.size() && is_digit(text[i])) {
            if (i - digits_start >= 10) return false;
            value = value * 10 + (text[i] - '0');
            ++i;
        }
    }
    // Fails when there are no digits or anything but ')' follows them, which is how "3.5)" falls
    // through to the real parser.
    if (i == digits_start || i >= text.size() || text[i] != ')') return false;
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(negative ? -value : value));
    return true;
}

// Digits with an optional fraction, a leading '-' and a trailing 'f' before ')', e.g. "-1.5f)"
// gives -1.5; ".5)" also parses, and an exponent does not.
bool parse_tunable_real(const std::string& text, std::size_t pos, double& out) {
    out = 0.0;
    std::size_t i = pos;
    bool negative = false;
    if (i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    double value = 0.0;
    bool any = false;
    while (i < text.size() && is_digit(text[i])) {
        value = value * 10.0 + (text[i++] - '0');
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        double place = 0.1;
        while (i < text.size() && is_digit(text[i])) {
            value += (text[i++] - '0') * place;
            place *= 0.1;
            any = true;
        }
    }
    if (!any) return false;
    if (i < text.size() && text[i] == 'f') ++i;
    if (i >= text.size() || text[i] != ')') return false;
    out = negative ? -value : value;
    return true;
}

TunableRegistry& tunable_registry() {
    static TunableRegistry registry;
    return registry;
}

TunableValue& TunableRegistry::register_tunable_site(const std::string& path, int id, int line) {
    // Registering a known file and id again keeps the stored value and only updates the line; the
    // value is held by pointer, so the reference each site keeps stays put.
    tunable_files_table_entry& entry = files_[path];
    entry.used = true;
    TunableSite& site = entry.sites[id];
    site.line = line;
    if (!site.value) site.value = std::make_unique<TunableValue>();
    return *site.value;
}

bool TunableRegistry::parse_file(const std::string& path, tunable_files_table_entry& entry,
                                 const TunableMessage& show) {
    std::vector<std::string> lines;
    if (!read_lines(path, lines)) {
        show("ERROR: Unable to open " + path + " for reparsing.", "MODVAL ERROR!");
        return false;
    }
    // Each error goes through show and ends this file's parse with false; sites stored earlier in
    // the file keep their new values.
    auto error = [&](int line, const char* what) {
        show(error_text(path, line, what), "MODVAL ERROR");
        return false;
    };
    // Sites are taken in id order, and each line skips those with smaller lines, so within a file
    // ids have to rise with the lines for every site to be matched.
    auto next_site = entry.sites.begin();
    bool in_block_comment = false;
    bool in_line_comment = false;  // a line comment continued by a trailing backslash
    bool in_string = false;        // a literal continued by a trailing backslash
    int number = 0;
    for (const std::string& text : lines) {
        ++number;
        // A line comment ending in a backslash swallows the next line as well, and so on.
        if (in_line_comment) {
            in_line_comment = !text.empty() && text.back() == '\\';
            continue;
        }
        bool continued = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            char c = text[i];
            if (in_block_comment) {
                if (c == '*' && i + 1 < text.size() && text[i + 1] == '/') {
                    in_block_comment = false;
                    ++i;
                }
                continue;
            }
            if (in_string) {
                if (c == '\\') {
                    if (i + 1 == text.size()) {
                        continued = true;  // the literal goes on in the next line
                        break;
                    }
                    ++i;
                } else if (c == '"') {
                    in_string = false;
                }
                continue;
            }
            if (c == '"') {
                in_string = true;
                continue;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
                in_block_comment = true;
                ++i;
                continue;
            }
            if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
                in_line_comment = text.back() == '\\';
                break;
            }
            if (c != '(' || !opens_site(text, i)) continue;
            while (next_site != entry.sites.end() && next_site->second.line < number) ++next_site;
            // A site text on a line with no registered site is ignored, so a site not yet run
            // consumes no registered site.
            if (next_site == entry.sites.end() || next_site->second.line != number) continue;
            TunableSite& site = next_site->second;
            ++next_site;
            TunableValue parsed;
            std::size_t after = i + 1;
            std::size_t end = after;
            std::int32_t integer = 0;
            double real = 0.0;
            // Strings scan from the '(' onward, integers and reals from just after it; e.g. "3)"
            // is an integer, and "3.0)" and "3f)" are reals.
            if (scan_quoted_string(text, end, parsed.text_value)) {
                parsed.kind = TunableValue::Kind::text;
            } else if (scan_int_argument(text, after, names_, integer)) {
                parsed.kind = TunableValue::Kind::integer;
                parsed.integer_value = integer;
            } else if (parse_tunable_real(text, after, real)) {
                parsed.kind = TunableValue::Kind::real;
                parsed.real_value = real;
            } else {
                return error(number, ".  Parsing Error.");
            }
            parsed.overridden = true;
            *site.value = parsed;
        }
        // A literal still open at a line's end without a trailing backslash is an error.
        if (in_string && !continued) return error(number, ": Error parsing quotes");
    }
    if (in_block_comment) return error(number, ": Error parsing C comment");
    if (in_line_comment) return error(number, ": Error parsing C++ comment");
    return true;
}

bool TunableRegistry::reload_tunable_constants(const TunableMessage& show) {
    if (!first_reload_done_) {
        first_reload_done_ = true;
        // The first reload takes the executable's date as the baseline, so only sources saved
        // after the build count as changed.
        newest_time_ = get_file_date(platform::executable_path());
    }
    bool changed = false;
    std::string parsed;
    for (auto& [path, entry] : files_) {
        if (!entry.used) continue;
        std::int32_t time = get_file_date(path);
        // newest_time_ moves up with each newer file, so a second reload with no further edit
        // reports no change.
        if (time > newest_time_) {
            newest_time_ = time;
            changed = true;
        }
        if (!parsed.empty()) parsed += "\r\n  ";
        parsed += path;
        // Every used file is parsed whether or not it changed, and the first failing parse stops
        // the reload with false.
        if (!parse_file(path, entry, show)) return false;
    }
    // Even with no change found the values were parsed and stored; only the warning listing the
    // parsed files, or "none", follows.
    if (changed) return true;
    show("WARNING: No file changes detected.  Files parsed: \r\n  " + (parsed.empty() ? std::string("none") : parsed),
         "MODVAL WARNING!");
    return false;
}

}  // namespace Lark
