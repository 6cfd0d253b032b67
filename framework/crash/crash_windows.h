// The crash windows, shown through the platform's message boxes (the game's
// own window cannot be trusted after a fault): the crash box with the
// message and the report, the details box that asks for the user's
// description before a report is sent, and the retry box when sending
// fails. Sending is offered only when a submit host is set (empty by
// default) and an application is registered; sending waits for the user's
// choice in the crash box, so a box answered by default (headless) never
// sends. While a report is being sent, progress lines go to stderr.
#pragma once

#include <string>

namespace Lark {

struct CrashWindowSettings {
    std::string message_text = "An unexpected error has occured!";
    std::string user_text_prompt =
        "Please help out by providing as much information as you can about this crash.";
    std::string connection_failure_text = "Failed to connect to server.";
    bool submit_enabled = true;
    // Host name or address, optionally ":port", that receives reports;
    // empty: nothing is ever sent.
    std::string submit_host;
    // What the user typed in the details box; sent as "usertext".
    std::string user_text;
};
CrashWindowSettings& crash_window_settings();

// Longest user text kept.
constexpr std::size_t kMaxUserText = 8191;

// Shows the crash box and, when the user chooses to send, the details box
// and the upload with its retries; returns when the user is done.
void ShowCrashWindow(const std::string& title, const std::string& report);

// "Please Wait" followed by (ticks mod 10) copies of " .".
std::string progress_text(int ticks);

}  // namespace Lark
