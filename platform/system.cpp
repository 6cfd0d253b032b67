// System queries over Linux: /proc/self/exe for the executable, the XDG data
// home for per-user data, sysconf for the page size, TracerPid in
// /proc/self/status for an attached debugger, strerror_r for error texts.
// Lacks short path names and a debugger output window (stderr instead).
#include "platform/system.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

std::string read_executable_path() {
    std::string buffer(PATH_MAX, '\0');
    // readlink does not add a terminator, and a result filling the whole buffer may be cut off.
    // The buffer doubles up to four tries (PATH_MAX up to 8 x PATH_MAX), then gives up with an
    // empty string.
    for (int attempt = 0; attempt < 4; ++attempt) {
        ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

struct ExecutableNames {
    std::string path;
    std::string folder;
    std::string name;
    // The folder keeps its trailing slash: "/opt/game/run.bin" gives "/opt/game/" and "run". A
    // leading-dot file such as ".cfg" keeps its full name. With no path, all three stay empty.
    ExecutableNames() : path(read_executable_path()) {
        if (path.empty()) return;
        auto slash = path.find_last_of('/');
        folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
        std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        auto dot = file.find_last_of('.');
        name = (dot == std::string::npos || dot == 0) ? file : file.substr(0, dot);
    }
};

// Never destroyed: what ends the process (the log written at its very end)
// may still ask for the names.
const ExecutableNames& executable_names() {
    // The names are read once, on the first call; static local initialisation is thread-safe in
    // C++11.
    static const ExecutableNames* names = new ExecutableNames;
    return *names;
}

// windows-1251 bytes 0x80..0xBF as Unicode; 0xC0..0xFF map to U+0410..U+044F.
constexpr char16_t cp1251_high[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

// Writes at most three bytes, which covers every value callers pass: table entries are char16_t
// and the other range ends at U+044F.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

const std::string& executable_path() { return executable_names().path; }
const std::string& executable_folder() { return executable_names().folder; }
const std::string& program_name() { return executable_names().name; }

std::string app_data_folder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME counts. Trailing slashes are trimmed, but "/" itself is kept.
    if (xdg && xdg[0] == '/') {
        std::string folder = xdg;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        return folder;
    }
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        std::string folder = home;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        // A HOME of "/" is emptied so the result is "/.local/share", not "//.local/share". With
        // neither variable absolute the result is empty.
        if (folder == "/") folder.clear();
        return folder + "/.local/share";
    }
    return {};
}

std::string current_folder() {
    std::string buffer(PATH_MAX, '\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (::getcwd(buffer.data(), buffer.size())) {
            buffer.resize(std::strlen(buffer.c_str()));
            return buffer;
        }
        // getcwd reports ERANGE when the buffer is too short; only then does the buffer double and
        // retry.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    return {};
}

std::size_t page_size() {
    static const std::size_t size = [] {
        long n = ::sysconf(_SC_PAGESIZE);
        // Computed once; 4096 stands in when sysconf reports nothing.
        return n > 0 ? static_cast<std::size_t>(n) : std::size_t{4096};
    }();
    return size;
}

bool debugger_attached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Re-read on every call; TracerPid is 0 when no process traces this one. A missing file or
        // line gives false.
        if (line.compare(0, 10, "TracerPid:") == 0) {
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
        }
    }
    return false;
}

void debug_break() {
    // Raised only under a debugger, because SIGTRAP with no debugger ends the process by default.
    if (debugger_attached()) std::raise(SIGTRAP);
}

void debugger_output(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushed at once so the text is visible even if the process dies next.
    std::fflush(stderr);
}

int last_error() { return errno; }
void set_last_error(int code) { errno = code; }

std::string system_error_text(int code) {
    char buffer[512];
    buffer[0] = '\0';
    // The GNU form returns the text (possibly a static string); the XSI form
    // fills the buffer. Handle both through overloads.
    struct Pick {
        static const char* text(int, const char* buf) { return buf; }       // XSI: int result
        static const char* text(const char* r, const char*) { return r; }  // GNU: char* result
    };
    // strerror_r has one of two signatures depending on the C library. Overloading on its return
    // type picks the right way to find the text.
    const char* text = Pick::text(::strerror_r(code, buffer, sizeof buffer), buffer);
    std::string result = text ? text : "";
    // Texts for codes the library does not know start with "Unknown error"; these become empty so
    // callers can tell.
    if (result.rfind("Unknown error", 0) == 0) result.clear();
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n')) result.pop_back();
    return result;
}

void abort_process() { std::abort(); }

bool is_valid_utf8(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        char32_t value;
        // A lead byte from 0x80 to 0xBF, or 0xF8 and up, matches no branch and fails.
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            value = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            value = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            value = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            value = (value << 6) | (d & 0x3F);
        }
        static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Overlong forms fail through minimum: C0 80 decodes to 0, below 0x80. Surrogates and
        // values above 0x10FFFF fail too.
        if (value < minimum[len] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::string cp1251_to_utf8(std::string_view text) {
    std::string out;
    // Each input byte becomes at most three UTF-8 bytes, mostly two for Cyrillic. For example,
    // 0xC0 gives U+0410, written as D0 90.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80)
            out += ch;
        else if (c < 0xC0)
            append_utf8(out, cp1251_high[c - 0x80]);
        else
            append_utf8(out, char32_t{0x0410} + (c - 0xC0));
    }
    return out;
}

char32_t cp1251_to_unicode(unsigned char c) {
    if (c < 0x80)
        return c;
    if (c < 0xC0)
        return cp1251_high[c - 0x80];
    return char32_t{0x0410} + (c - 0xC0);
}

char unicode_to_cp1251(char32_t c, char missing) {
    if (c < 0x80) return static_cast<char>(c);
    // 0x98 has no character (U+FFFD in the table).
    if (c == 0xFFFD) return missing;
    // A linear search through bytes 0x80 to 0xFF, using the same mapping as cp1251_to_unicode, so
    // the two stay inverse.
    for (unsigned b = 0x80; b <= 0xFF; ++b)
        if (cp1251_to_unicode(static_cast<unsigned char>(b)) == c) return static_cast<char>(b);
    return missing;
}

std::string to_display_utf8(std::string_view text) {
    // Plain ASCII is valid UTF-8 and passes unchanged. Any other invalid text is treated as
    // windows-1251 in full, never mixed.
    if (is_valid_utf8(text)) return std::string(text);
    return cp1251_to_utf8(text);
}

std::string utf8_to_cp1251(std::string_view text) {
    std::string out;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // len is 0 for a byte that cannot start a sequence. value is then computed but unused,
        // because valid is false.
        std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        char32_t value = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool valid = len != 0 && i + len <= n;
        for (std::size_t k = 1; valid && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80) valid = false;
            value = (value << 6) | (d & 0x3F);
        }
        static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && value < minimum[len]) valid = false;  // overlong forms
        // Each bad byte becomes one '?' and decoding resumes at the next byte, so one broken
        // sequence does not swallow valid text after it.
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        i += len;
        char mapped = '?';
        // Cyrillic U+0410 to U+044F maps by arithmetic. Other characters are searched in the
        // table, and those found nowhere become '?'.
        if (value >= 0x0410 && value <= 0x044F) {
            mapped = static_cast<char>(0xC0 + (value - 0x0410));
        } else {
            for (int k = 0; k < 64; ++k) {
                if (cp1251_high[k] == value && value != 0xFFFD) {
                    mapped = static_cast<char>(0x80 + k);
                    break;
                }
            }
        }
        out += mapped;
    }
    return out;
}

}  // namespace platform
