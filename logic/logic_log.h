// Logging and failure helpers of the game logic, over the base library's log
// channels and throw helpers.
#pragma once

#include <string>

namespace tovre::varnok::logic {

// One entry on the named channel ("" is the unnamed root channel of its
// category; the game logic names a channel for every entry).
void log_info(const char* channel, const std::string& text);
void log_warning(const char* channel, const std::string& text);
void log_error(const char* channel, const std::string& text);

// Receives every entry the game logic writes (category: 1 error, 2 warning,
// 4 information), besides the log itself; for tests. Null removes it.
using LogObserver = void (*)(const char* channel, int category, const std::string& text);
LogObserver set_log_observer(LogObserver observer);

// "EXPECT: " + condition as an error entry; the caller goes on.
void log_expect_failed(const char* condition);

// Reports the failure through the report hook and throws std::runtime_error.
[[noreturn]] void raise_runtime_error(const char* file, int line, const char* function,
                                      const std::string& text);

}  // namespace tovre::varnok::logic
