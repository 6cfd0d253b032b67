/*
 * Sends game-logic messages first to an optional observer and then to a log channel, ending each
 * entry with std::endl. Channels are created once per name and kind and kept for the life of the
 * process; a null or empty name uses the root log of that kind.
 */
#include "logic/logic_log.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>

#include "tovre/exception.h"
#include "tovre/log.h"

namespace tovre::varnok::logic {

namespace {

const LogChannel& channel_for(const char* name, std::int32_t kind) {
    if (name == nullptr || *name == '\0') {
        if (kind == tovre::log_error) return root_error_log();
        if (kind == tovre::log_warning) return root_warning_log();
        return root_info_log();
    }
    // The mutex guards the map across threads, and returned references stay valid because each
    // channel sits behind a unique_ptr and entries are never erased.
    static std::mutex lock;
    static std::map<std::pair<std::string, std::int32_t>, std::unique_ptr<LogChannel>> channels;
    std::lock_guard<std::mutex> guard(lock);
    auto& slot = channels[{name, kind}];
    if (!slot) slot = std::make_unique<LogChannel>(name, kind);
    return *slot;
}

// Atomic so the observer can be swapped without a lock; set_log_observer returns the previous one.
std::atomic<LogObserver> observer{nullptr};

void write_entry(const char* channel, std::int32_t kind, const std::string& text) {
    // The observer sees "" for a null channel and runs before the entry is written.
    if (LogObserver o = observer.load()) o(channel ? channel : "", kind, text);
    log_message_string(channel_for(channel, kind), text) << std::endl;
}

}  // namespace

LogObserver set_log_observer(LogObserver o) { return observer.exchange(o); }

void log_info(const char* channel, const std::string& text) { write_entry(channel, tovre::log_information, text); }
void log_warning(const char* channel, const std::string& text) { write_entry(channel, tovre::log_warning, text); }
void log_error(const char* channel, const std::string& text) { write_entry(channel, tovre::log_error, text); }

void log_expect_failed(const char* condition) { log_error("Logic.Expect", std::string("EXPECT: ") + condition); }

void raise_runtime_error(const char* file, int line, const char* function, const std::string& text) {
    throw_runtime_error_at(SourceLocation{file, line, function}, text);
}

}  // namespace tovre::varnok::logic
