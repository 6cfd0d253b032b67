// Failures of the maker's code: where they happened, the library's exception
// classes, the chain of error details, the throw helpers that report before
// throwing, and the reporters used at the top of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <typeinfo>

namespace tovre {

// Where a failure happened. The texts are static texts of the calling code
// and are not owned.
struct SourceLocation {
    const char* file = nullptr;      // null or empty when unknown
    std::int32_t line = 0;           // 0 when unknown
    const char* function = nullptr;  // null or empty when unknown
};

// The location of the code that writes it.
#define TOVRE_HERE (::tovre::SourceLocation{__FILE__, __LINE__, __PRETTY_FUNCTION__})

// "file(line) : function : " (each part only when known).
std::string location_text(const SourceLocation& location);

// Readable run-time type name of a type (demangled where possible).
std::string type_name(const std::type_info& type);

class ErrorInfo;

// The library's exception: a message of at most 2047 characters kept in a
// fixed buffer.
class Exception : public std::exception {
public:
    static constexpr std::size_t buffer_size = 2048;

    Exception() noexcept;
    // Null or empty gives an empty message (what() then names the type);
    // longer texts keep their first 2047 characters.
    explicit Exception(const char* text) noexcept;
    explicit Exception(const std::string& text) noexcept;
    // The message is the detail chain's text.
    explicit Exception(const ErrorInfo& info) noexcept;
    Exception(const Exception& other) noexcept;
    Exception& operator=(const Exception& other) noexcept;
    ~Exception() override;

    // The message; an empty message is first filled by format_message.
    const char* what() const noexcept override;

protected:
    // Writes the default message into a buffer of `size` characters: the
    // run-time type name (cut to size - 1, always terminated).
    virtual void format_message(char* buffer, std::size_t size) const noexcept;

private:
    mutable char message_[buffer_size];
};

namespace io {

// What the file and object-stream code throws. An empty text becomes
// "i/o error".
class Failure : public Exception {
public:
    explicit Failure(const char* text) noexcept;
    explicit Failure(const std::string& text) noexcept;
    explicit Failure(const ErrorInfo& info) noexcept;
};

}  // namespace io

// One link of a chain of error details. `next` is the earlier or inner
// detail; neither it nor `detail` is owned.
class ErrorInfo {
public:
    explicit ErrorInfo(const char* detail = nullptr, const ErrorInfo* next = nullptr) noexcept
        : detail(detail), next(next) {}
    virtual ~ErrorInfo();

    // Writes the chain's text into buffer (zero-terminated, at most size - 1
    // characters) and returns the number of characters written. The base
    // writes next's text, then " ('detail')" when the detail is not empty.
    virtual std::int32_t text(char* buffer, std::size_t size) const noexcept;

    // The whole text as a string (up to 4095 characters).
    std::string to_string() const;

    const char* detail;
    const ErrorInfo* next;

protected:
    // The base behaviour, written after `used` characters already in buffer.
    std::int32_t base_text(char* buffer, std::size_t size, std::size_t used) const noexcept;
};

// A fixed text, then the base text.
class TextualErrorInfo : public ErrorInfo {
public:
    explicit TextualErrorInfo(const char* text, const char* detail = nullptr,
                              const ErrorInfo* next = nullptr) noexcept
        : ErrorInfo(detail, next), message(text) {}
    std::int32_t text(char* buffer, std::size_t size) const noexcept override;

    const char* message;
};

// The system's message for an error code, then the base text.
class SystemErrorInfo : public ErrorInfo {
public:
    // Code 0 stands for the calling thread's last system error now.
    explicit SystemErrorInfo(std::uint32_t code = 0, const char* detail = nullptr,
                             const ErrorInfo* next = nullptr) noexcept;
    // Same rule: 0 takes the calling thread's last system error.
    void set_code(std::uint32_t code) noexcept;
    std::uint32_t code() const noexcept { return code_; }
    std::int32_t text(char* buffer, std::size_t size) const noexcept override;

private:
    std::uint32_t code_;
};

// Throw helpers: report the failure through report_failure with the
// location, stop in an attached debugger when the hook asks for it, then
// throw the standard exception with the message.
[[noreturn]] void throw_runtime_error_at(const SourceLocation& location, const char* message);
[[noreturn]] void throw_logic_error_at(const SourceLocation& location, const char* message);
[[noreturn]] void throw_domain_error_at(const SourceLocation& location, const char* message);
[[noreturn]] void throw_runtime_error_at(const SourceLocation& location, const std::string& message);
[[noreturn]] void throw_logic_error_at(const SourceLocation& location, const std::string& message);
[[noreturn]] void throw_domain_error_at(const SourceLocation& location, const std::string& message);
// Throws tovre::Exception with the message, without a report.
[[noreturn]] void throw_exception(const char* message);

// The report hook every throw site calls before it throws: logs the
// exception's type name, the location and what() as one entry on the
// "exception" error channel. True asks the caller to stop in the debugger.
bool report_failure(const SourceLocation& location, const std::exception& failure);

// Stops in the debugger when one is attached; does nothing otherwise.
void debug_break_if_attached();

// Builds `failure`, reports it at `location`, breaks into an attached
// debugger when asked, throws it. For throw sites with their own exception
// class (io::Failure, factory failures, the allocator).
template <class E>
[[noreturn]] void report_and_throw(const SourceLocation& location, const E& failure) {
    if (report_failure(location, failure)) debug_break_if_attached();
    throw failure;
}

// The failed-assertion dialog (only while the developer switch is on).
// Answers 0 debug, 1 continue, 2 abort.
std::int32_t show_assertion_message(const SourceLocation& location, const char* text);

// Opaque owner window of a message box (none is null).
using OwnerWindow = void*;

// Message box modes of report_error.
constexpr std::int32_t report_mode_ok = 0;
constexpr std::int32_t report_mode_retry_cancel = 3;
constexpr std::int32_t report_mode_abort_retry_ignore = 7;

// Answers of report_error.
constexpr std::int32_t report_answer_ok = 0;
constexpr std::int32_t report_answer_cancel = 1;  // Cancel or Abort
constexpr std::int32_t report_answer_retry = 2;
constexpr std::int32_t report_answer_ignore = 4;

// Shows text, the last lines of the log file and extra in a message box.
// Never throws; answers 0, 1, 2 or 4.
std::int32_t report_error(const char* text, const char* caption, std::int32_t mode = 0,
                          OwnerWindow owner = nullptr, const char* extra = nullptr);
// report_error with what() as text and the type name as caption.
std::int32_t report_exception(const std::exception& failure, std::int32_t mode = 0,
                              OwnerWindow owner = nullptr, const char* extra = nullptr);

}  // namespace tovre

// Shorthands for the throw helpers at the current location.
#define TOVRE_THROW_RUNTIME_ERROR(message) ::tovre::throw_runtime_error_at(TOVRE_HERE, (message))
#define TOVRE_THROW_LOGIC_ERROR(message) ::tovre::throw_logic_error_at(TOVRE_HERE, (message))
#define TOVRE_THROW_DOMAIN_ERROR(message) ::tovre::throw_domain_error_at(TOVRE_HERE, (message))
