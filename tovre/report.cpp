// The failure report hook, the failed-assertion dialog and the message-box
// reporters of the program's top level.
#include "tovre/report.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/fs.h"
#include "platform/message_box.h"
#include "platform/system.h"
#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/source_file_text.h"

namespace tovre {

namespace {

// Off by default. Only report_failure reads it and only set_assertion_dialog_enabled changes it;
// being atomic lets threads do both at the same time.
std::atomic<bool> assertion_switch{false};

const LogChannel& exception_log() {
    // Made with new and never deleted, so the channel outlives static destruction and failures
    // reported during shutdown can still be logged.
    static const LogChannel* channel = new LogChannel("exception", log_error);
    return *channel;
}

const LogChannel& assertion_log() {
    static const LogChannel* channel = new LogChannel("assertion", log_error);
    return *channel;
}

// The channels are made while static objects are built, before the program
// entry switches logging off, like every channel of the system.
[[maybe_unused]] const LogChannel& exception_log_at_start = exception_log();
[[maybe_unused]] const LogChannel& assertion_log_at_start = assertion_log();

// Recursive, so a failure raised on the dialog's own thread while it holds the lock reaches the
// nesting check instead of deadlocking. Other threads wait here until the dialog closes. Also
// never deleted.
std::recursive_mutex& assertion_lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

// -1 while no dialog is open. show_assertion_message raises it to 0 for the dialog it shows and to
// 1 for a nested call on the same thread.
int assertion_nesting = -1;  // guarded by assertion_lock()

// Any mode not listed falls back to a single OK button.
platform::MessageBoxButtons buttons_for(std::int32_t mode) {
    switch (mode) {
        case report_mode_retry_cancel: return platform::MessageBoxButtons::retry_cancel;
        case report_mode_abort_retry_ignore: return platform::MessageBoxButtons::abort_retry_ignore;
        default: return platform::MessageBoxButtons::ok;
    }
}

// Abort and Cancel both give cancel; any answer not listed, such as OK, gives ok.
std::int32_t answer_code(platform::MessageBoxAnswer answer) {
    switch (answer) {
        case platform::MessageBoxAnswer::cancel:
        case platform::MessageBoxAnswer::abort: return report_answer_cancel;
        case platform::MessageBoxAnswer::retry: return report_answer_retry;
        case platform::MessageBoxAnswer::ignore: return report_answer_ignore;
        default: return report_answer_ok;
    }
}

// The longest line kept of the log's tail, and how many lines are shown.
constexpr std::size_t tail_line_length = 258;
constexpr std::size_t tail_lines = 9;
// Only the end of a big log is read.
constexpr std::streamoff tail_window = 1 << 20;

}  // namespace

// Reads in 4096-byte chunks and builds each line in turn. Each finished line goes into a ring of
// at most nine, which drops its oldest line when full. For example, a 3 MiB log is read from 2 MiB
// on.
std::vector<std::string> log_tail(const std::string& path) {
    std::vector<std::string> ring;
    std::ifstream in(platform::fs::resolve_path(path), std::ios::binary);
    if (!in) return ring;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    bool skip_first = false;
    // Starting mid-file lands inside a line, so the text up to the first newline is dropped. If
    // the window holds no newline at all, nothing is kept.
    if (size > tail_window) {
        in.seekg(size - tail_window);
        skip_first = true;
    } else {
        in.seekg(0);
    }
    std::string line;
    auto keep = [&](std::string& text) {
        // CRLF line endings lose their carriage return here.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        if (ring.size() == tail_lines) ring.erase(ring.begin());
        ring.push_back(text);
        text.clear();
    };
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            char c = buffer[i];
            if (c == '\n') {
                if (skip_first)
                    skip_first = false, line.clear();
                else
                    keep(line);
            } else if (line.size() < tail_line_length) {
                // Characters past 258 are dropped, but the line still ends only at its own
                // newline.
                line += c;
            }
        }
    }
    // A last line with no newline after it is kept too.
    if (!line.empty() && !skip_first) keep(line);
    std::vector<std::string> shown;
    // Empty lines take places in the ring before they are filtered out here, so fewer than nine
    // lines may be shown.
    for (auto& l : ring)
        if (!l.empty()) shown.push_back(l);
    return shown;
}

void set_assertion_dialog_enabled(bool enabled) { assertion_switch.store(enabled); }
bool assertion_dialog_enabled() { return assertion_switch.load(); }

bool report_failure(const SourceLocation& location, const std::exception& failure) {
    std::int32_t answer = 1;
    // With the dialog off, answer stays 1: the failure is logged and false is returned.
    if (assertion_switch.load()) answer = show_assertion_message(location, failure.what());
    try {
        // Logged after any dialog has closed, whatever the answer was.
        exception_log().entry() << type_name(typeid(failure)) << "\n    " << location_text(location)
                                << "\n    " << failure.what() << std::endl;
    } catch (...) {
        // Reporting never replaces the failure being reported.
    }
    // 0 is the Retry answer of show_assertion_message. 2 (Abort, or a dialog that failed) ends the
    // process on the next line.
    if (answer == 0) return true;
    if (answer == 2) platform::abort_process();
    return false;
}

std::int32_t show_assertion_message(const SourceLocation& location, const char* text) {
    std::lock_guard<std::recursive_mutex> lock(assertion_lock());
    ++assertion_nesting;
    // A nested call shows no second dialog: the failure is only logged and treated as Ignore, and
    // the nesting goes back to 0.
    if (assertion_nesting > 0) {
        --assertion_nesting;
        assertion_log().entry() << "Nested failed assertion: \n    " << location_text(location)
                                << (text ? text : "") << std::endl;
        return 1;
    }
    try {
        std::string extra;
        if (location.file && location.file[0] != '\0')
            extra += "File:     " + source_file_text(location.file) + "\n";
        if (location.line != 0) extra += "Line:     " + std::to_string(location.line) + "\n";
        if (location.function) extra += std::string("Function: ") + location.function + "\n";
        extra +=
            "\nPress 'Abort'  to stop program execution\nPress 'Retry'  to debug program\n"
            "Press 'Ignore' to continue program execution\n";
        // report_error puts the log tail between the text and this extra part. The box reads:
        // assertion text, recent log, file, line, function, then the button help.
        std::int32_t answer = report_error(text, "Assertion failed!", report_mode_abort_retry_ignore,
                                           nullptr, extra.c_str());
        --assertion_nesting;
        if (answer == report_answer_ignore) return 1;
        if (answer == report_answer_retry) return 0;
        // Abort, and any other answer, such as what report_error returns after its own failure,
        // stops the program.
        return 2;
    } catch (...) {
        // Back to the closed state, so later assertions can open a dialog again.
        assertion_nesting = -1;
        try {
            assertion_log().entry() << "\n    " << location_text(location)
                                    << "\n    Unexpected exception within tvx::show_assertion_message()"
                                    << std::endl;
        } catch (...) {
        }
        return 2;
    }
}

std::int32_t report_error(const char* text, const char* caption, std::int32_t mode, OwnerWindow,
                          const char* extra) {
    try {
        std::string message;
        if (text) {
            message += text;
            message += "\n\n";
        }
        // The tail of the log file this process actually writes (wherever the
        // folder search put it), after writing out what is still pending.
        std::string log_path;
        if (LogStream* stream = existing_process_log_stream()) {
            if (LogFileBuf* buffer = stream->buffer()) {
                // Pending log text is written out first so the tail shows entries made just before
                // the failure.
                buffer->pubsync();
                log_path = buffer->opened_path();
            }
        }
        // Without an open process log file the box has no log section.
        if (!log_path.empty()) {
            message += "Recent log entries (\"" + log_path + "\"):\n";
            for (const std::string& line : log_tail(log_path)) {
                message += line;
                message += '\n';
            }
            message += '\n';
        }
        if (extra) message += extra;

        platform::MessageBoxRequest request;
        request.caption = caption ? caption : "";
        request.text = message;
        request.buttons = buttons_for(mode);
        return answer_code(platform::show_message_box(request));
    } catch (const std::exception& failure) {
        try {
            exception_log().entry() << "tvx::report_error() failed with std::exception: " << failure.what()
                                    << std::endl;
        } catch (...) {
        }
        return 1;
    } catch (...) {
        try {
            exception_log().entry() << "tvx::report_error() failed" << std::endl;
        } catch (...) {
        }
        return 1;
    }
}

std::int32_t report_exception(const std::exception& failure, std::int32_t mode, OwnerWindow owner,
                              const char* extra) {
    std::string caption;
    try {
        // If type_name throws, the caption stays empty rather than losing the report.
        caption = type_name(typeid(failure));
    } catch (...) {
    }
    return report_error(failure.what(), caption.c_str(), mode, owner, extra);
}

}  // namespace tovre
