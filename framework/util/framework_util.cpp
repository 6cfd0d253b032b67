/*
 * Small standalone helpers: printf-style output to standard error, separator handling for paths,
 * the data folder lookup and a strict UTF-16 decimal parser.
 */
#include "framework/util/framework_util.h"

#include "tovre/paths.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Lark {

void debug_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // vsnprintf consumes the list it is given, so the length is measured on a copy and the text is
    // then formatted from args.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A formatting error (negative length) or empty output writes nothing.
    if (length > 0) {
        std::vector<char> text(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        std::fputs(text.data(), stderr);
    }
    va_end(args);
}

std::string add_trailing_separator(const std::string& path, bool backslash)
{
    if (path.empty()) return path;
    const char last = path.back();
    if (last == '\\' || last == '/') return path;
    return path + (backslash ? '\\' : '/');
}

std::string get_data_folder() { return data_folder_setting(); }

bool parse_wide_decimal(const std::u16string& text, double& value)
{
    value = 0.0;
    if (text.empty()) return false;
    size_t i = 0;
    const bool negative = text[0] == u'-';
    if (negative) ++i;
    double result = 0.0;
    bool fraction = false;
    double weight = 1.0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'.' && !fraction) {
            fraction = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            value = 0.0;
            return false;
        }
        const int digit = c - u'0';
        if (!fraction) {
            result = result * 10.0 + digit;
        } else {
            weight *= 0.1;
            // Each fraction digit weighs a tenth of the one before. For example, "-1.25" builds 1,
            // then 1.2, then 1.25, and is negated at the end.
            result += digit * weight;
        }
    }
    value = negative ? -result : result;
    return true;
}

}  // namespace Lark
