/*
 * Implements the exception support: readable locations and type names, the fixed-buffer Exception
 * and io::Failure, chained ErrorInfo texts, and the throw helpers. Exception copies its message
 * into its own buffer through copy_cut. When that message is empty, what() fills it on first use
 * with the demangled dynamic type name. Each ErrorInfo subclass writes its own text and then calls
 * base_text, which appends the next link's text and then the detail, all into one caller-owned
 * buffer. The throw helpers report a temporary exception, may break into the debugger, and only
 * then throw.
 */
#include "tovre/exception.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <stdexcept>

#include "platform/fs.h"
#include "platform/system.h"
#include "tovre/source_file_text.h"

namespace tovre {

namespace {

// Copies at most size - 1 characters of text into buffer and terminates it;
// returns the number of characters copied.
std::size_t copy_cut(char* buffer, std::size_t size, const char* text) noexcept {
    // A null or zero-sized buffer has no room even for the terminator, so nothing is written and 0
    // is returned.
    if (!buffer || size == 0) return 0;
    std::size_t n = 0;
    if (text) {
        // n + 1 < size keeps one slot for the terminator: with size 4 and "hello", "hel" is copied
        // and 3 returned; a null text gives an empty string.
        while (n + 1 < size && text[n] != '\0') {
            buffer[n] = text[n];
            ++n;
        }
    }
    buffer[n] = '\0';
    return n;
}

// The folder that holds the source tree, as the build gives the compiler
// the paths of its files (and so __FILE__): from the file system's root, or
// from the build folder where a compiler cache made the paths relative (the
// build defines both for this file).
#ifndef VARNOK_SOURCE_ROOT
#define VARNOK_SOURCE_ROOT ""
#endif
#ifndef VARNOK_SOURCE_ROOT_FROM_BUILD
// Both roots default to empty, so when the build defines neither, source_root_prefix yields no
// prefix and paths pass through unchanged.
#define VARNOK_SOURCE_ROOT_FROM_BUILD ""
#endif

// A root as a prefix of normalized paths: "" when unknown.
std::string source_root_prefix(const char* root) {
    // The root is normalized the same way source_file_text normalizes paths, so the two compare
    // alike; "" and "." mean no known root.
    const std::string folder = platform::fs::normalize_separators(root);
    if (folder.empty() || folder == ".") return std::string();
    // The trailing slash makes a match cover whole folders: "/src/game/" is not a prefix of
    // "/src/gamex/a.cpp".
    return folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

std::string source_file_text(const char* file) {
    std::string text = platform::fs::normalize_separators(file ? file : "");
    // Both prefixes are built once, on the first call; the absolute root is tried first, and at
    // most one prefix is stripped.
    static const std::string roots[] = {source_root_prefix(VARNOK_SOURCE_ROOT),
                                        source_root_prefix(VARNOK_SOURCE_ROOT_FROM_BUILD)};
    for (const std::string& root : roots) {
        // A path no longer than the root stays unchanged; with root "/src/", "/src/tovre/a.cpp"
        // becomes "tovre/a.cpp".
        if (!root.empty() && text.size() > root.size() && text.compare(0, root.size(), root) == 0) {
            text.erase(0, root.size());
            break;
        }
    }
    return text;
}

std::string location_text(const SourceLocation& location) {
    std::string text;
    if (location.file && location.file[0] != '\0') {
        // The labels name their files in both styles ("larkui\\ResourceManager",
        // a compiler's "/.../larkui/skin.cpp"): the log reads one separator,
        // and a source file's path from the source tree's root.
        text += source_file_text(location.file);
        text += '(';
        text += std::to_string(location.line);
        text += ") : ";
    }
    // The function is added even without a file, giving just "f : ".
    if (location.function && location.function[0] != '\0') {
        text += location.function;
        text += " : ";
    }
    return text;
}

std::string type_name(const std::type_info& type) {
    const char* mangled = type.name();
    int status = 0;
    // __cxa_demangle returns malloc'd memory, so the unique_ptr releases it with std::free; status
    // 0 means success.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled) return demangled.get();
    // On failure the raw name from type_info is returned unchanged.
    return mangled;
}

// ---------------------------------------------------------------- Exception

Exception::Exception() noexcept { message_[0] = '\0'; }

Exception::Exception(const char* text) noexcept { copy_cut(message_, buffer_size, text); }

Exception::Exception(const std::string& text) noexcept {
    copy_cut(message_, buffer_size, text.c_str());
}

// The buffer is cleared first so that an info writing nothing still leaves a terminated, empty
// message.
Exception::Exception(const ErrorInfo& info) noexcept {
    message_[0] = '\0';
    info.text(message_, buffer_size);
}

// The whole buffer is copied, including a default name already formatted, so both objects give the
// same what().
Exception::Exception(const Exception& other) noexcept : std::exception(other) {
    std::memcpy(message_, other.message_, buffer_size);
}

Exception& Exception::operator=(const Exception& other) noexcept {
    // The self check matters because memcpy onto the same memory is undefined.
    if (this != &other) std::memcpy(message_, other.message_, buffer_size);
    return *this;
}

Exception::~Exception() = default;

// message_ is mutable so this const method can store the formatted default; once it is non-empty,
// later calls return it directly.
const char* Exception::what() const noexcept {
    if (message_[0] == '\0') format_message(message_, buffer_size);
    return message_;
}

// typeid(*this) yields the dynamic type, so a derived class reports its own name. type_name
// allocates and may throw, so the catch falls back to the raw type_info name, keeping this method
// noexcept.
void Exception::format_message(char* buffer, std::size_t size) const noexcept {
    try {
        std::string name = type_name(typeid(*this));
        copy_cut(buffer, size, name.c_str());
    } catch (...) {
        copy_cut(buffer, size, typeid(*this).name());
    }
}

void Exception::set_message(const char* text) noexcept { copy_cut(message_, buffer_size, text); }

namespace io {

// A null or empty text becomes "i/o error".
Failure::Failure(const char* text) noexcept
    : Exception(text && text[0] != '\0' ? text : "i/o error") {}

Failure::Failure(const std::string& text) noexcept : Failure(text.c_str()) {}

Failure::Failure(const ErrorInfo& info) noexcept : Exception(info) {}

}  // namespace io

// ---------------------------------------------------------------- ErrorInfo

ErrorInfo::~ErrorInfo() = default;

std::int32_t ErrorInfo::text(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return 0;
    buffer[0] = '\0';
    return base_text(buffer, size, 0);
}

std::int32_t ErrorInfo::base_text(char* buffer, std::size_t size, std::size_t used) const noexcept {
    if (!buffer || size == 0) return 0;
    // used is clamped so the terminator always fits, even when a caller passes more than the
    // buffer holds.
    if (used >= size) used = size - 1;
    buffer[used] = '\0';
    std::size_t n = used;
    // Guard against a chain that loops back on itself.
    if (next && next != this && n + 1 < size) {
        // The next link writes at the current end; its count advances n, which is then clamped
        // below size.
        std::int32_t written = next->text(buffer + n, size - n);
        if (written > 0) n += static_cast<std::size_t>(written);
        if (n >= size) n = size - 1;
    }
    if (detail && detail[0] != '\0' && n + 1 < size) {
        int written = std::snprintf(buffer + n, size - n, " ('%s')", detail);
        // snprintf returns the length it wanted, which may exceed the space left; the min counts
        // only what fit, so wanting 20 with 8 slots free advances n by 7.
        if (written > 0) n += std::min(static_cast<std::size_t>(written), size - n - 1);
    }
    buffer[n] = '\0';
    return static_cast<std::int32_t>(n);
}

// The stack buffer limits the result to 4095 characters.
std::string ErrorInfo::to_string() const {
    char buffer[4096];
    text(buffer, sizeof buffer);
    return buffer;
}

std::int32_t TextualErrorInfo::text(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return 0;
    // The message's length is passed as used, so the chain and the detail follow the message.
    std::size_t n = copy_cut(buffer, size, message);
    return base_text(buffer, size, n);
}

SystemErrorInfo::SystemErrorInfo(std::uint32_t code, const char* detail, const ErrorInfo* next) noexcept
    : ErrorInfo(detail, next), code_(0) {
    set_code(code);
}

void SystemErrorInfo::set_code(std::uint32_t code) noexcept {
    // A zero code is replaced by the last error at this moment, so the info must be built right
    // after the failing call.
    code_ = code != 0 ? code : static_cast<std::uint32_t>(platform::last_error());
}

std::int32_t SystemErrorInfo::text(char* buffer, std::size_t size) const noexcept {
    if (!buffer || size == 0) return 0;
    std::size_t n = 0;
    try {
        std::string message = platform::system_error_text(static_cast<int>(code_));
        // Trailing CR/LF is trimmed so that the appended chain and detail stay on the same line.
        while (!message.empty() && (message.back() == '\r' || message.back() == '\n'))
            message.pop_back();
        n = copy_cut(buffer, size, message.c_str());
    } catch (...) {
        buffer[0] = '\0';
    }
    return base_text(buffer, size, n);
}

// ---------------------------------------------------------------- throwing

void debug_break_if_attached() { platform::debug_break(); }

namespace {

template <class E>
[[noreturn]] void report_then_throw(const SourceLocation& location, const char* message) {
    // A null message becomes "" before it reaches the standard exception constructors.
    const char* text = message ? message : "";
    bool stop = false;
    {
        // The temporary exists only for the report and is destroyed before the break; a new E with
        // the same text is thrown.
        E temporary(text);
        stop = report_failure(location, temporary);
    }
    if (stop) debug_break_if_attached();
    throw E(text);
}

}  // namespace

void throw_runtime_error_at(const SourceLocation& location, const char* message) {
    report_then_throw<std::runtime_error>(location, message);
}
void throw_logic_error_at(const SourceLocation& location, const char* message) {
    report_then_throw<std::logic_error>(location, message);
}
void throw_domain_error_at(const SourceLocation& location, const char* message) {
    report_then_throw<std::domain_error>(location, message);
}
void throw_runtime_error_at(const SourceLocation& location, const std::string& message) {
    report_then_throw<std::runtime_error>(location, message.c_str());
}
void throw_logic_error_at(const SourceLocation& location, const std::string& message) {
    report_then_throw<std::logic_error>(location, message.c_str());
}
void throw_domain_error_at(const SourceLocation& location, const std::string& message) {
    report_then_throw<std::domain_error>(location, message.c_str());
}

// Unlike the helpers above, this throws without calling report_failure.
void throw_exception(const char* message) { throw Exception(message); }

}  // namespace tovre
