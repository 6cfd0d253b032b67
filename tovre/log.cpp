// Log channels, settings records, entries and the log file buffer.
#include "tovre/log.h"

#include <cstring>
#include <unordered_map>

#include "platform/system.h"
#include "tovre/file.h"
#include "tovre/log_settings.h"

namespace tovre {

namespace {

// Set while this thread writes into or opens a log file, or reads the log
// settings: entries requested meanwhile (for example by the file layer
// reporting on the log file itself) are empty, so they can neither recurse
// into the buffer being written nor disturb its entry.
thread_local int inside_log_machinery = 0;

struct MachineryGuard {
    MachineryGuard() { ++inside_log_machinery; }
    ~MachineryGuard() { --inside_log_machinery; }
};

struct SettingsRegistry {
    LogSettings global;
    LogSettings defaults;
    std::unordered_map<std::string, LogSettings> named{100};
    // The program entry switches logging off once every channel exists
    // (the system's channels are meant to be static objects, made before
    // it). A channel made on its first use after that is given the record
    // it would have had then: while the defaults stand as the switch-off
    // left them (`switched_off_defaults`), a new record copies the defaults
    // from before it (`before_switch_off`); once anything else changed the
    // defaults or the settings file's "*" gave them to every record, the
    // defaults themselves.
    bool switched_off = false;
    LogSettings before_switch_off;
    LogSettings switched_off_defaults;
};

bool log_records_same_levels(const LogSettings& a, const LogSettings& b) {
    for (std::int32_t c = 0; c < 3; ++c)
        if (a.level(c) != b.level(c)) return false;
    return true;
}

SettingsRegistry& registry() {
    // Lives for the whole process, also through the destructors of static
    // objects that still log.
    static SettingsRegistry* instance = new SettingsRegistry;
    return *instance;
}

bool valid_category(std::int32_t category) { return category >= 0 && category < 3; }

std::int32_t category_of_kind(std::int32_t kind) {
    if (kind & log_error) return log_category_error;
    if (kind & log_warning) return log_category_warning;
    return log_category_information;
}

// Set while this thread reads the settings file.
thread_local bool reading_settings = false;

// The settings file is read once, on the first entry request of the process;
// requests of other threads wait for it, requests made while it is read (the
// reader's own note about a damaged file) go on without it.
void read_settings_once() {
    static std::atomic<bool> done{false};
    if (done.load(std::memory_order_acquire)) return;
    static std::recursive_mutex once_lock;
    std::lock_guard<std::recursive_mutex> guard(once_lock);
    if (done.load(std::memory_order_relaxed) || reading_settings) return;
    reading_settings = true;
    try {
        load_log_settings();
    } catch (...) {
    }
    reading_settings = false;
    done.store(true, std::memory_order_release);
}

bool same_name(const std::string& a, bool a_set, const char* b) {
    bool b_set = b != nullptr && b[0] != '\0';
    bool a_nonempty = a_set && !a.empty();
    if (!a_nonempty || !b_set) return a_nonempty == b_set;
    return a == b;
}

}  // namespace

// ---------------------------------------------------------------- settings

LogSettings::LogSettings() noexcept : suppress(0), inherited(false) {
    for (auto& level : levels) level.store(log_level_max, std::memory_order_relaxed);
}

LogSettings::LogSettings(const LogSettings& other) noexcept
    : suppress(other.suppress.load(std::memory_order_relaxed)),
      inherited(other.inherited.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 3; ++i)
        levels[i].store(other.levels[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
}

LogSettings& LogSettings::operator=(const LogSettings& other) noexcept {
    if (this != &other) {
        suppress.store(other.suppress.load(std::memory_order_relaxed), std::memory_order_relaxed);
        inherited.store(other.inherited.load(std::memory_order_relaxed), std::memory_order_relaxed);
        for (int i = 0; i < 3; ++i)
            levels[i].store(other.levels[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
    }
    return *this;
}

bool LogSettings::enables(std::int32_t category, std::int32_t level) const noexcept {
    if (!valid_category(category)) return false;
    return suppress.load(std::memory_order_relaxed) <= 0 &&
           levels[category].load(std::memory_order_relaxed) >= level;
}

void LogSettings::raise(std::int32_t mask, std::int32_t level) noexcept {
    for (int c = 0; c < 3; ++c) {
        if ((mask & (1 << c)) && levels[c].load(std::memory_order_relaxed) < level) {
            levels[c].store(level, std::memory_order_relaxed);
            inherited.store(false, std::memory_order_relaxed);
        }
    }
}

void LogSettings::lower(std::int32_t mask, std::int32_t level) noexcept {
    // level - 1 computed without overflow for the lowest level.
    std::int64_t limit = static_cast<std::int64_t>(level) - 1;
    if (limit < INT32_MIN) limit = INT32_MIN;
    for (int c = 0; c < 3; ++c) {
        if ((mask & (1 << c)) && levels[c].load(std::memory_order_relaxed) > limit) {
            levels[c].store(static_cast<std::int32_t>(limit), std::memory_order_relaxed);
            inherited.store(false, std::memory_order_relaxed);
        }
    }
}

std::int32_t LogSettings::level(std::int32_t category) const noexcept {
    return valid_category(category) ? levels[category].load(std::memory_order_relaxed) : 0;
}

LogSettings& global_log_settings() { return registry().global; }
LogSettings& default_log_settings() { return registry().defaults; }

LogSettings* find_log_settings(const std::string& name) {
    if (name == "!") return &registry().global;
    if (name == "*") return &registry().defaults;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    auto it = registry().named.find(name);
    return it == registry().named.end() ? nullptr : &it->second;
}

LogSettings& log_settings_for(const std::string& name) {
    if (name == "!") return registry().global;
    if (name == "*") return registry().defaults;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    auto& named = registry().named;
    auto it = named.find(name);
    if (it == named.end()) {
        const SettingsRegistry& r = registry();
        const bool as_switched_off = r.switched_off && log_records_same_levels(r.defaults, r.switched_off_defaults);
        it = named.emplace(name, as_switched_off ? r.before_switch_off : r.defaults).first;
        it->second.inherited.store(true, std::memory_order_relaxed);
    }
    return it->second;
}

void copy_default_log_settings_to_all() {
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    for (auto& [name, record] : registry().named) record = registry().defaults;
    // Every channel takes the defaults from now on, also one made later
    // (a "*" value that leaves them as the switch-off did, "-*", counts).
    registry().switched_off = false;
}

std::recursive_mutex& log_lock() {
    static std::recursive_mutex* lock = new std::recursive_mutex;
    return *lock;
}

void set_log_levels(std::int32_t mask, std::int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    SettingsRegistry& r = registry();
    // A second switch-off while the first still holds keeps the defaults
    // from before the first.
    if (!r.switched_off || !log_records_same_levels(r.defaults, r.switched_off_defaults))
        r.before_switch_off = r.defaults;
    r.global.lower(mask, level);
    r.defaults.lower(mask, level);
    r.switched_off = true;
    r.switched_off_defaults = r.defaults;
}

// ---------------------------------------------------------------- channels

LogChannel::LogChannel(const char* name, std::int32_t kind, std::int32_t level)
    : stream_(nullptr),
      stream_source_(&process_log_stream),
      name_(name ? name : ""),
      settings_(&log_settings_for(name_)),
      category_(category_of_kind(kind)),
      level_(level) {}

LogChannel::LogChannel(StreamSource source, std::int32_t kind, std::int32_t level)
    : stream_(nullptr),
      stream_source_(source),
      settings_(nullptr),
      category_(category_of_kind(kind)),
      level_(level) {}

LogChannel::LogChannel(LogStream* stream, std::int32_t kind, std::int32_t level)
    : stream_(stream),
      stream_source_(nullptr),
      settings_(nullptr),
      category_(category_of_kind(kind)),
      level_(level) {}

bool LogChannel::enabled(std::int32_t category, std::int32_t level) const {
    if (!registry().global.enables(category, level)) return false;
    const LogSettings* own = settings_ ? settings_ : &registry().defaults;
    return own->enables(category, level);
}

LogEntry LogChannel::entry() const { return entry_at(level_); }

LogEntry LogChannel::entry_at(std::int32_t level) const {
    if (inside_log_machinery) return {};
    read_settings_once();
    if (!enabled(category_, level)) return {};
    return open(name_.c_str(), level);
}

LogEntry LogChannel::named_entry(const char* name, std::int32_t level) const {
    if (inside_log_machinery) return {};
    read_settings_once();
    {
        std::lock_guard<std::recursive_mutex> lock(log_lock());
        if (!registry().global.enables(category_, level)) return {};
        const LogSettings* record = find_log_settings(name ? name : "");
        if (!record) record = &registry().defaults;
        if (!record->enables(category_, level)) return {};
    }
    return open(name, level);
}

LogStream* LogChannel::bind_stream() const {
    LogStream* stream = stream_.load(std::memory_order_acquire);
    if (stream) return stream;
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    stream = stream_.load(std::memory_order_relaxed);
    if (!stream && stream_source_) {
        stream = stream_source_();
        stream_.store(stream, std::memory_order_release);
    }
    return stream;
}

LogEntry LogChannel::open(const char* name, std::int32_t level) const {
    LogStream* stream = bind_stream();
    if (!stream) return {};
    auto sentry = std::make_shared<LogStream::Sentry>(*stream);
    // Every entry starts with the stream's default formatting (an entry that
    // switched to hexadecimal does not change the next one); unit buffering
    // is a property of the stream and stays.
    stream->flags((stream->flags() & std::ios_base::unitbuf) | std::ios_base::left | std::ios_base::dec |
                  std::ios_base::skipws);
    stream->width(0);
    stream->precision(6);
    stream->fill(' ');
    if (LogFileBuf* buffer = stream->buffer()) buffer->begin_entry(name, category_, level);
    return LogEntry(stream, std::move(sentry));
}

LogEntry log_message(const LogChannel& channel, const char* text) {
    LogEntry entry = channel.entry();
    if (text) entry << text;
    return entry;
}

LogEntry log_message_string(const LogChannel& channel, const std::string& text) {
    LogEntry entry = channel.entry();
    entry << text;
    return entry;
}

LogEntry log_message_char(const LogChannel& channel, char c) {
    LogEntry entry = channel.entry();
    entry << c;
    return entry;
}

LogEntry log_message_text(const LogChannel& channel, std::string_view text) {
    LogEntry entry = channel.entry();
    entry << text;
    return entry;
}

// ---------------------------------------------------------------- log file buffer

// The file behind a buffer.
struct LogFileBuf::Target {
    File file;
    std::string opened_path;
};

LogFileBuf::LogFileBuf() : LogFileBuf(std::string(), 0) {}

LogFileBuf::LogFileBuf(const std::string& file_name, std::int32_t mode)
    : target_(new Target),
      under_debugger_(platform::debugger_attached()),
      open_mode_(file_name.empty() ? 0 : mode),
      file_name_(file_name),
      page_size_(0),
      entry_name_set_(false),
      entry_category_(log_category_information),
      entry_level_(0),
      prefix_pending_(true),
      continuation_pending_(false) {}

LogFileBuf::~LogFileBuf() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    write_out(nullptr, 0);
    if (held_) release(true);
    MachineryGuard machinery;
    target_->file.close_if_open();
}

void LogFileBuf::set_file(const std::string& file_name, std::int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    write_out(nullptr, 0);
    {
        MachineryGuard machinery;
        target_->file.close_if_open();
    }
    target_->opened_path.clear();
    file_name_ = file_name;
    open_mode_ = file_name.empty() ? 0 : mode;
    prefix_pending_ = true;
    continuation_pending_ = false;
}

void LogFileBuf::hold() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    held_ = true;
    write_out(nullptr, 0);
}

void LogFileBuf::release(bool keep) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!held_) return;
    write_out(nullptr, 0);
    held_ = false;
    std::string text;
    text.swap(held_text_);
    if (!keep) {
        file_name_.clear();
        open_mode_ = 0;
        return;
    }
    if (text.empty() || !ensure_file_open()) return;
    MachineryGuard machinery;
    target_->file.write(text.data(), static_cast<std::int32_t>(text.size()));
}

std::string LogFileBuf::file_name() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return file_name_;
}

std::string LogFileBuf::opened_path() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return target_->opened_path;
}

void LogFileBuf::begin_entry(const char* name, std::int32_t category, std::int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (pptr() && pptr() > pbase() &&
        (category != entry_category_ || !same_name(entry_name_, entry_name_set_, name))) {
        write_out(nullptr, 0);
    }
    entry_name_set_ = name != nullptr;
    entry_name_ = name ? name : "";
    entry_category_ = category;
    entry_level_ = level;
    prefix_.clear();
    if (name) {
        prefix_ += '[';
        prefix_ += name;
        prefix_ += "] ";
    }
    if (category == log_category_error)
        prefix_ += "error: ";
    else if (category == log_category_warning)
        prefix_ += "warning: ";
    prefix_pending_ = true;
    continuation_pending_ = false;
}

int LogFileBuf::sync() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return write_out(nullptr, 0) ? 0 : -1;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!(open_mode_ & open_mode::output)) return traits_type::eof();
    if (!page_) {
        page_size_ = platform::page_size();
        if (page_size_ < 64) page_size_ = 64;
        page_.reset(new char[page_size_]);
        setp(page_.get(), page_.get() + page_size_ - 2);
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return write_out(nullptr, 0) ? traits_type::not_eof(c) : traits_type::eof();
    char ch = traits_type::to_char_type(c);
    return write_out(&ch, 1, false) ? c : traits_type::eof();
}

bool LogFileBuf::ensure_file_open() {
    if (target_->file.is_open()) return true;
    if (file_name_.empty()) return false;
    // The file layer's own entries about this opening are dropped (they
    // would be written into the log being opened). Only this thread's
    // entries are affected: raising the global suppression instead would
    // silently drop the entries other threads open meanwhile.
    bool opened;
    {
        MachineryGuard machinery;
        opened = open_file_in_folders(target_->file, file_name_.c_str(), open_mode_);
    }
    if (!opened) {
        file_name_.clear();
        return false;
    }
    std::string path = target_->file.opened_name();
    if (!path.empty() && path[0] != '/') {
        std::string folder = platform::current_folder();
        if (!folder.empty()) {
            if (path.rfind("./", 0) == 0) path.erase(0, 2);
            path = folder + "/" + path;
        }
    }
    target_->opened_path = path;
    return true;
}

namespace {

// Bytes at the end of `text` that start a UTF-8 sequence without finishing
// it (0 when there are none).
std::size_t unfinished_utf8_tail(const std::string& text) {
    std::size_t n = text.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        unsigned char c = static_cast<unsigned char>(text[n - back]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        return length > back ? back : 0;
    }
    return 0;
}

}  // namespace

bool LogFileBuf::write_out(const char* extra, std::size_t extra_size, bool whole) {
    std::string pending;
    if (pbase() && pptr() > pbase()) pending.assign(pbase(), pptr());
    if (extra && extra_size) pending.append(extra, extra_size);
    if (page_) setp(page_.get(), page_.get() + page_size_ - 2);
    // A full page may end inside a UTF-8 sequence: keep its start pending, so
    // the text is judged (UTF-8 or windows-1251) with the sequence complete.
    if (!whole && page_) {
        std::size_t hold = unfinished_utf8_tail(pending);
        if (hold > 0 && hold < pending.size()) {
            std::memcpy(pptr(), pending.data() + pending.size() - hold, hold);
            pbump(static_cast<int>(hold));
            pending.resize(pending.size() - hold);
        }
    }
    if (pending.empty()) return true;

    if (!held_) ensure_file_open();

    std::string output;
    output.reserve(pending.size() + prefix_.size() + 16);
    if (prefix_pending_) {
        output += prefix_;
        prefix_pending_ = false;
    } else if (continuation_pending_) {
        output.append(prefix_.size(), ' ');
        continuation_pending_ = false;
    }
    std::size_t start = 0;
    while (start < pending.size()) {
        std::size_t line_feed = pending.find('\n', start);
        if (line_feed == std::string::npos) {
            output.append(pending, start, std::string::npos);
            break;
        }
        output.append(pending, start, line_feed + 1 - start);
        start = line_feed + 1;
        if (start < pending.size()) output.append(prefix_.size(), ' ');
    }
    if (pending.back() == '\n') continuation_pending_ = true;

    std::string text = platform::to_display_utf8(output);
    if (under_debugger_ && entry_category_ != log_category_information)
        platform::debugger_output(text);

    if (held_) {
        held_text_ += text;
        return true;
    }
    bool written = false;
    if (target_->file.is_open()) {
        MachineryGuard machinery;
        std::int32_t n = target_->file.write(text.data(), static_cast<std::int32_t>(text.size()));
        written = n == static_cast<std::int32_t>(text.size());
    }
    return written || under_debugger_;
}

// ---------------------------------------------------------------- streams

LogStream::LogStream(const std::string& file_name, std::int32_t mode)
    : std::ostream(nullptr),
      owned_(new LogFileBuf(file_name, mode | open_mode::output)),
      buffer_(owned_.get()) {
    rdbuf(buffer_);
    setf(std::ios_base::left, std::ios_base::adjustfield);
}

LogStream::LogStream(LogFileBuf* buffer) : std::ostream(buffer), buffer_(buffer) {
    setf(std::ios_base::left, std::ios_base::adjustfield);
}

LogStream::~LogStream() {
    if (buffer_) buffer_->pubsync();
}

LogStream::Sentry::Sentry(LogStream& stream) : stream_(stream) {
    if (stream.buffer_) lock_ = std::unique_lock<std::recursive_mutex>(stream.buffer_->lock());
}

LogStream::Sentry::~Sentry() {
    if (lock_.owns_lock()) lock_.unlock();
    if (stream_.flags() & std::ios_base::unitbuf) {
        try {
            stream_.flush();
        } catch (...) {
        }
    }
}

namespace {

struct ProcessLog {
    LogStream* stream = nullptr;
    ~ProcessLog() {
        // Writes out the last pending text at exit (a log still held too);
        // the stream itself stays for destructors of other static objects
        // that still log.
        if (stream) {
            stream->flush();
            if (LogFileBuf* buffer = stream->buffer()) buffer->release(true);
        }
    }
};

ProcessLog& process_log() {
    static ProcessLog instance;
    return instance;
}

std::string program_log_name() {
    const std::string& name = platform::program_name();
    return name.empty() ? std::string("_tovre") : name;
}

}  // namespace

LogStream* process_log_stream() {
    ProcessLog& log = process_log();
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    if (!log.stream) log.stream = new LogStream(log_file_name(), open_mode::output | open_mode::truncate);
    return log.stream;
}

void hold_process_log() {
    if (LogFileBuf* buffer = process_log_stream()->buffer()) buffer->hold();
}

void release_process_log(bool keep) {
    LogStream* stream = existing_process_log_stream();
    if (!stream) return;
    stream->flush();
    if (LogFileBuf* buffer = stream->buffer()) buffer->release(keep);
}

void release_process_log_at_fault() {
    std::unique_lock<std::recursive_mutex> lock(log_lock(), std::try_to_lock);
    if (!lock.owns_lock() || !process_log().stream) return;
    LogStream* stream = process_log().stream;
    LogFileBuf* buffer = stream->buffer();
    if (!buffer) return;
    std::unique_lock<std::recursive_mutex> entry(buffer->lock(), std::try_to_lock);
    if (!entry.owns_lock()) return;
    stream->flush();
    buffer->release(true);
}

LogStream* existing_process_log_stream() {
    std::lock_guard<std::recursive_mutex> lock(log_lock());
    return process_log().stream;
}

const LogChannel& root_error_log() {
    static const LogChannel* channel = new LogChannel(&process_log_stream, log_error);
    return *channel;
}

const LogChannel& root_warning_log() {
    static const LogChannel* channel = new LogChannel(&process_log_stream, log_warning);
    return *channel;
}

const LogChannel& root_info_log() {
    static const LogChannel* channel = new LogChannel(&process_log_stream, log_information);
    return *channel;
}

const std::string& log_file_name() {
    static const std::string name = program_log_name() + ".log";
    return name;
}

const std::string& log_ini_file_name() {
    static const std::string name = program_log_name() + ".log.ini";
    return name;
}

}  // namespace tovre
