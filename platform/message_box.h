// Message box service: a modal box with a caption, a text, an error icon and
// one of three button sets. Shown through SDL when a real video driver is
// available; headless (no driver or the "dummy" driver) the box is written to
// stderr and answers its default button. A replaceable handler lets tests
// see the box and choose the answer. Boxes with buttons of the caller's own
// labels ("choice boxes") may ask for a line of text too; the system box has
// no text field, so there only a handler can supply one. Lacks owner
// windows and icons other than "error".
//
// A termination signal (platform/signals.h) ends the run in order even
// while a system box waits: the box goes away at once (and one asked for
// after the signal is not shown); it is written to stderr instead, with
// the answer with which the run goes on to its end: OK, Cancel, Ignore, or
// a choice box's escape button.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

enum class MessageBoxButtons { ok, retry_cancel, abort_retry_ignore };

enum class MessageBoxAnswer { none, ok, cancel, abort, retry, ignore };

struct MessageBoxRequest {
    std::string caption;  // 8-bit text (windows-1251 or UTF-8)
    std::string text;     // 8-bit text (windows-1251 or UTF-8)
    MessageBoxButtons buttons = MessageBoxButtons::ok;
};

// The default button of a button set: ok, retry (for retry/cancel and
// abort/retry/ignore).
MessageBoxAnswer default_answer(MessageBoxButtons buttons);

// Shows the box and waits for the answer; `none` when it could not be shown.
MessageBoxAnswer show_message_box(const MessageBoxRequest& request);

// Replaces the way boxes are shown (tests). An empty handler restores the
// system's box. Returns the handler that was installed before.
using MessageBoxHandler = std::function<MessageBoxAnswer(const MessageBoxRequest&)>;
MessageBoxHandler set_message_box_handler(MessageBoxHandler handler);

// A box with buttons labelled by the caller, left to right.
struct ChoiceBoxRequest {
    std::string caption;
    std::string text;
    std::vector<std::string> labels;
    int default_index = 0;   // answered headless and by the Return key
    int escape_index = -1;   // answered by Escape or closing the box; -1: the last button
    bool wants_text = false; // asks for a text as well (see above)
};

struct ChoiceBoxAnswer {
    int index = -1;    // the button pressed; -1 when the box could not be shown
    std::string text;  // the text typed, when one was asked for
};

ChoiceBoxAnswer show_choice_box(const ChoiceBoxRequest& request);

using ChoiceBoxHandler = std::function<ChoiceBoxAnswer(const ChoiceBoxRequest&)>;
ChoiceBoxHandler set_choice_box_handler(ChoiceBoxHandler handler);

}  // namespace platform
