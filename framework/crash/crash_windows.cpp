/*
 * Shows a fatal error through the platform's choice boxes and, when the user asks for it, sends
 * the report. ShowCrashWindow stores the title and report in the shared crash report state, then
 * shows the crash box with the report (line feeds only) and the saved path. Only when sending is
 * offered and chosen does it ask for the user's text and call run_upload. run_upload starts
 * SubmitCrashReport and polls the process-wide transfer until it leaves idle or in progress. On a
 * failure it resets the transfer and offers a retry box, and each retry submits again.
 */
#include "framework/crash/crash_windows.h"

#include <thread>

#include "framework/crash/app_hooks.h"
#include "framework/crash/crash_report.h"
#include "framework/crash/crash_upload.h"
#include "framework/http/http_transfer.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/system.h"

namespace Lark {

namespace {

// kPollMs is the sleep between polls; after kTickMs of waiting one progress line is written, so
// about one line every 50 polls.
constexpr int kPollMs = 20;
constexpr int kTickMs = 1000;

// The report as the box shows it: plain line feeds.
std::string for_display(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only "\r\n" pairs lose the '\r'; a lone '\r' or a final one is kept, so "a\r\nb\r"
        // becomes "a\nb\r".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    return out;
}

enum class UploadEnd { finished, cancelled };

// Runs one upload and its retries; the transfer is polled every 20 ms.
UploadEnd run_upload() {
    HTTPTransfer& transfer = crash_report_transfer();
    for (;;) {
        bool started = false;
        // SubmitCrashReport runs on its own thread, which is joined at once, so started is read
        // only after the thread has set it.
        std::thread submit([&started] { started = SubmitCrashReport(); });
        submit.join();
        // A false start (empty or invalid host) ends without a retry box.
        if (!started) return UploadEnd::cancelled;

        int waited = 0, ticks = 0;
        int result = HTTPTransfer::kInProgress;
        for (;;) {
            transfer.poll_result();
            result = transfer.result();
            // Idle counts as still waiting, like in progress; any other value ends polling. There
            // is no timeout, so the loop waits as long as the transfer reports either of those
            // two.
            if (result != HTTPTransfer::kIdle && result != HTTPTransfer::kInProgress) break;
            platform::sleep_ms(kPollMs);
            waited += kPollMs;
            if (waited >= kTickMs) {
                waited = 0;
                // ticks counts whole seconds waited; the dots cycle through 0 to 9.
                platform::debugger_output(progress_text(++ticks) + "\n");
            }
        }
        // An aborted transfer also counts as finished, so it gets no retry box; every other result
        // is treated as a connection failure.
        if (result == HTTPTransfer::kDone || result == HTTPTransfer::kAborted) return UploadEnd::finished;

        // The transfer is reset before asking, so a retry submits on a fresh transfer.
        transfer.cancel_and_reset();
        platform::ChoiceBoxRequest retry;
        retry.caption = "Connection Failed";
        retry.text = crash_window_settings().connection_failure_text;
        retry.labels = {"Retry", "Cancel"};
        retry.default_index = 1;  // never retry forever without a person
        retry.escape_index = 1;
        // Only "Retry" (index 0) loops; "Cancel", Escape and the default answer all end the
        // upload.
        if (platform::show_choice_box(retry).index != 0) return UploadEnd::cancelled;
    }
}

}  // namespace

CrashWindowSettings& crash_window_settings() {
    static CrashWindowSettings settings;
    return settings;
}

std::string progress_text(int ticks) {
    std::string text = "Please Wait";
    // The double modulo keeps the count in 0..9 for negative ticks too: 13 gives 3 dots ("Please
    // Wait . . ."), and -3 gives ((-3) + 10) % 10 = 7.
    int dots = ((ticks % 10) + 10) % 10;
    for (int i = 0; i < dots; ++i) text += " .";
    return text;
}

void ShowCrashWindow(const std::string& title, const std::string& report) {
    CrashWindowSettings& settings = crash_window_settings();
    CrashReportState& state = crash_report_state();
    // Stored before any box is shown, so the upload gathers this title and text.
    state.title = title;
    state.text = report;

    // Sending needs a host, and an application whose product it names.
    bool offer_send = settings.submit_enabled && !settings.submit_host.empty() && application_hooks() != nullptr;

    platform::ChoiceBoxRequest crash_box;
    crash_box.caption = "Fatal Error!";
    // Only the shown copy is converted; state.text keeps the original line endings.
    crash_box.text = settings.message_text + "\n\n" + for_display(report);
    std::string path = crash_report_path();
    if (!path.empty()) crash_box.text += "\nThe report was saved as " + path;
    if (offer_send)
        crash_box.labels = {"Send Report", "Close Now"};
    else
        crash_box.labels = {"Close Now"};
    // The close button is always last, so the default and Escape both close: index 1 with sending
    // offered, index 0 without.
    int close_index = static_cast<int>(crash_box.labels.size()) - 1;
    crash_box.default_index = close_index;
    crash_box.escape_index = close_index;
    int chosen = platform::show_choice_box(crash_box).index;
    // Index 0 means "Send Report" only when sending is offered; otherwise it is "Close Now".
    if (!offer_send || chosen != 0) return;

    platform::ChoiceBoxRequest details;
    details.caption = "Error Details";
    details.text = settings.user_text_prompt;
    details.labels = {"Continue", "Abort"};
    details.default_index = 1;
    details.escape_index = 1;
    details.wants_text = true;
    platform::ChoiceBoxAnswer answer = platform::show_choice_box(details);
    if (answer.index != 0) return;
    // At most kMaxUserText (8191) characters are kept, and shorter text is kept whole; it is
    // stored in the settings, where the upload reads it as "usertext".
    settings.user_text = answer.text.substr(0, kMaxUserText);
    run_upload();
}

}  // namespace Lark
