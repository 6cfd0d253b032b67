// Named log channels, log entries and the process log file.
//
//   static tovre::LogChannel log("Varnok.ObjRenderer", tovre::log_information);
//   log.entry() << "loaded " << name << std::endl;
//
// An entry is written only when the global settings ("!") and the channel's
// own settings enable its category and level; the log settings file
// (<program>.log.ini) is read on the first entry request of the process.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace tovre {

// Categories (indexes of LogSettings::levels).
constexpr std::int32_t log_category_error = 0;
constexpr std::int32_t log_category_warning = 1;
constexpr std::int32_t log_category_information = 2;

// Channel kinds and category masks: error 1, warning 2, information 4.
constexpr std::int32_t log_error = 1;
constexpr std::int32_t log_warning = 2;
constexpr std::int32_t log_information = 4;
constexpr std::int32_t log_all_categories = 7;

constexpr std::int32_t log_level_max = 2147483647;

// Levels of one settings name. Read without a lock by every enabled test.
class LogSettings {
public:
    LogSettings() noexcept;
    LogSettings(const LogSettings& other) noexcept;
    LogSettings& operator=(const LogSettings& other) noexcept;

    // suppress <= 0 and levels[category] >= level.
    bool enables(std::int32_t category, std::int32_t level) const noexcept;
    // For each category of the mask whose level is below `level`: level.
    void raise(std::int32_t mask, std::int32_t level) noexcept;
    // For each category of the mask whose level is above level - 1: level - 1.
    void lower(std::int32_t mask, std::int32_t level) noexcept;

    std::int32_t level(std::int32_t category) const noexcept;

    std::atomic<std::int32_t> suppress;
    std::atomic<bool> inherited;
    std::atomic<std::int32_t> levels[3];
};

// The settings registry. Records live for the process.
LogSettings& global_log_settings();   // "!"
LogSettings& default_log_settings();  // "*"
// "!" and "*" give the two special records, any other name its record or
// null.
LogSettings* find_log_settings(const std::string& name);
// Like find_log_settings, but an absent name gets a copy of the defaults
// (after set_log_levels, while the defaults stand as it left them: of the
// defaults from before it, as a channel made before it has).
LogSettings& log_settings_for(const std::string& name);
// Copies the default record over every per-name record.
void copy_default_log_settings_to_all();

// The process-wide log lock (settings changes, stream binding).
std::recursive_mutex& log_lock();

// Under the log lock: lower(mask, level) on the global and default records.
// The program entry calls set_log_levels(7, -2147483647) to switch all
// logging off before anything else. Records that exist keep their levels,
// and so do those of channels made later, on their first use: the settings
// file's "!" alone switches every named channel on.
void set_log_levels(std::int32_t mask, std::int32_t level);

class LogStream;
class LogEntry;

// A named (or unnamed) channel of one category; usually a static object.
class LogChannel {
public:
    using StreamSource = LogStream* (*)();

    // Named channel writing to the process log stream. kind: bit 1 error,
    // else bit 2 warning, else information.
    LogChannel(const char* name, std::int32_t kind, std::int32_t level = 0);
    // Unnamed channels following the default settings record.
    LogChannel(StreamSource source, std::int32_t kind, std::int32_t level = 0);
    LogChannel(LogStream* stream, std::int32_t kind, std::int32_t level = 0);
    LogChannel(const LogChannel&) = delete;
    LogChannel& operator=(const LogChannel&) = delete;

    // An entry at the channel's own level.
    LogEntry entry() const;
    // An entry at `level`; empty when the channel is disabled there.
    LogEntry entry_at(std::int32_t level) const;
    // An entry labelled `name`, tested against that name's settings.
    LogEntry named_entry(const char* name, std::int32_t level) const;
    // The global record and the channel's record (or the defaults) both
    // enable the category and level.
    bool enabled(std::int32_t category, std::int32_t level) const;
    bool enabled() const { return enabled(category_, level_); }

    const std::string& name() const { return name_; }
    std::int32_t category() const { return category_; }
    std::int32_t level() const { return level_; }
    LogSettings* settings() const { return settings_; }

private:
    LogStream* bind_stream() const;
    LogEntry open(const char* name, std::int32_t level) const;

    mutable std::atomic<LogStream*> stream_;
    StreamSource stream_source_;
    std::string name_;
    LogSettings* settings_;
    std::int32_t category_;
    std::int32_t level_;
};

// The buffer of a log stream: collects one entry's text, prefixes and
// indents it, and writes it to the log file, which is opened through the
// folder search on the first write.
class LogFileBuf : public std::streambuf {
public:
    LogFileBuf();
    // mode: how the file is opened, in the file layer's open modes
    // (tovre::open_mode of tovre/file.h: output 16, truncate 32, ...).
    LogFileBuf(const std::string& file_name, std::int32_t mode);
    ~LogFileBuf() override;
    LogFileBuf(const LogFileBuf&) = delete;
    LogFileBuf& operator=(const LogFileBuf&) = delete;

    // Writes out what is pending, closes the file and sets a new name and
    // mode; the file is opened on the next write. An empty name makes the
    // buffer refuse every write.
    void set_file(const std::string& file_name, std::int32_t mode);
    // The name of the log file; empty when none is set or opening failed.
    std::string file_name() const;
    // The full path of the file actually opened; empty while none is open.
    std::string opened_path() const;

    // Holds what is written in memory, leaving the file untouched, until
    // release: keep writes it to the file (opened as ever, so begun anew
    // when truncating); otherwise it is dropped and the buffer refuses every
    // later write, its file never opened.
    void hold();
    void release(bool keep);

    // Starts a new entry: writes out a pending entry of another name or
    // category, then builds the new prefix "[name] error: " / "warning: ".
    void begin_entry(const char* name, std::int32_t category, std::int32_t level);

    // Held by an open entry.
    std::recursive_mutex& lock() { return lock_; }

protected:
    int sync() override;
    int_type overflow(int_type c) override;

private:
    struct Target;
    // Writes the pending text (and `extra`) to the file with prefixes and
    // indentation. Unless `whole`, an unfinished UTF-8 sequence at its end
    // stays pending.
    bool write_out(const char* extra, std::size_t extra_size, bool whole = true);
    bool ensure_file_open();

    mutable std::recursive_mutex lock_;
    std::unique_ptr<Target> target_;
    bool under_debugger_;
    std::int32_t open_mode_;
    std::string file_name_;
    std::unique_ptr<char[]> page_;
    std::size_t page_size_;
    std::string entry_name_;
    bool entry_name_set_;
    std::int32_t entry_category_;
    std::int32_t entry_level_;
    std::string prefix_;
    bool prefix_pending_;
    bool continuation_pending_;
    bool held_ = false;
    std::string held_text_;
};

// An output text stream over a LogFileBuf (left-adjusted formatting).
class LogStream : public std::ostream {
public:
    // Owns a new buffer for `file_name`, opened with `mode` plus output.
    LogStream(const std::string& file_name, std::int32_t mode);
    // Writes into an existing buffer (not owned, its file untouched).
    explicit LogStream(LogFileBuf* buffer);
    ~LogStream() override;

    LogFileBuf* buffer() const { return buffer_; }

    // Holds the buffer's lock for one entry; on release flushes the stream
    // when it is unit-buffered.
    class Sentry {
    public:
        explicit Sentry(LogStream& stream);
        ~Sentry();
        Sentry(const Sentry&) = delete;
        Sentry& operator=(const Sentry&) = delete;

    private:
        LogStream& stream_;
        std::unique_lock<std::recursive_mutex> lock_;
    };

private:
    std::unique_ptr<LogFileBuf> owned_;
    LogFileBuf* buffer_;
};

// One open log entry. Text is inserted as into an output stream; an empty
// entry ignores everything. The entry (and its buffer's lock) ends with its
// last copy, so keep entries short-lived.
class LogEntry {
public:
    LogEntry() = default;
    LogEntry(LogStream* stream, std::shared_ptr<LogStream::Sentry> sentry)
        : stream_(stream), sentry_(std::move(sentry)) {}

    bool empty() const { return stream_ == nullptr; }
    explicit operator bool() const { return stream_ != nullptr; }
    // The stream of the entry; null for an empty entry.
    std::ostream* stream() const { return stream_; }

    template <class T>
    const LogEntry& operator<<(const T& value) const {
        if (stream_) *stream_ << value;
        return *this;
    }
    const LogEntry& operator<<(std::ostream& (*manipulator)(std::ostream&)) const {
        if (stream_) *stream_ << manipulator;
        return *this;
    }
    const LogEntry& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) const {
        if (stream_) *stream_ << manipulator;
        return *this;
    }

private:
    LogStream* stream_ = nullptr;
    std::shared_ptr<LogStream::Sentry> sentry_;
};

// Open an entry at the channel's level, write the text, return the still
// open entry (the caller ends it, normally with std::endl).
LogEntry log_message(const LogChannel& channel, const char* text);
LogEntry log_message_string(const LogChannel& channel, const std::string& text);
LogEntry log_message_char(const LogChannel& channel, char c);
LogEntry log_message_text(const LogChannel& channel, std::string_view text);

// The process log stream (log_file_name, output + truncate), created on
// first use.
LogStream* process_log_stream();
// The process log stream when it has been created, else null (creates
// nothing).
LogStream* existing_process_log_stream();
// A program that may find a copy of itself running holds its log from its
// first entry until it knows: another copy writes that file. Released
// with keep, the held entries go to the file as usual; without, they and
// every later entry are dropped and the file is left as it is. However the
// program ends, a log still held is kept: the program's ends release it
// (exit_program, the entry's return, the crash handler), and the end of the
// process does what they missed.
void hold_process_log();
void release_process_log(bool keep);
// release_process_log(true) from a fault's handler: when another thread
// holds the log at that moment, nothing is done rather than waiting for it.
void release_process_log_at_fault();

// The unnamed root channels of the process log stream.
const LogChannel& root_error_log();
const LogChannel& root_warning_log();
const LogChannel& root_info_log();

// "<program>.log" and "<program>.log.ini"; the program is "_tovre" when the
// executable's name cannot be had.
const std::string& log_file_name();
const std::string& log_ini_file_name();

}  // namespace tovre
