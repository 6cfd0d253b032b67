// Message box service: a modal box with a caption, a text, an error icon and
// one of three button sets. Shown through SDL when a real video driver is
// available; headless (no driver or the "dummy" driver) the box is written to
// stderr and answers its default button. A replaceable handler lets tests
// see the box and choose the answer. Lacks owner windows and icons other
// than "error".
#pragma once

#include <functional>
#include <string>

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

}  // namespace platform
