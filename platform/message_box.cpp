// Message box service over SDL2 (SDL_ShowMessageBox). Headless, when SDL's
// video driver is "dummy"/"offscreen" or no display is reachable, the box is
// written to stderr and the default button is answered. Texts are converted
// from windows-1251 to UTF-8 when they are not UTF-8 already.
#include "platform/message_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <SDL.h>

#include "platform/system.h"

namespace platform {

namespace {

std::mutex& handler_mutex() {
    static std::mutex m;
    return m;
}

MessageBoxHandler& installed_handler() {
    static MessageBoxHandler handler;
    return handler;
}

ChoiceBoxHandler& installed_choice_handler() {
    static ChoiceBoxHandler handler;
    return handler;
}

// The handler in a slot, read and replaced under the one lock.
template <typename Handler>
Handler current_handler(const Handler& slot) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    return slot;
}

template <typename Handler>
Handler replace_handler(Handler& slot, Handler handler) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    Handler previous = std::move(slot);
    slot = std::move(handler);
    return previous;
}

bool headless() {
    const char* driver = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) driver = SDL_GetCurrentVideoDriver();
    if (!driver) driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

const char* answer_name(MessageBoxAnswer answer) {
    switch (answer) {
        case MessageBoxAnswer::ok: return "OK";
        case MessageBoxAnswer::cancel: return "Cancel";
        case MessageBoxAnswer::abort: return "Abort";
        case MessageBoxAnswer::retry: return "Retry";
        case MessageBoxAnswer::ignore: return "Ignore";
        case MessageBoxAnswer::none: break;
    }
    return "none";
}

// The headless form of a box: its texts and the answer given, on stderr.
void write_box_to_stderr(const std::string& caption, const std::string& text, const std::string& answer) {
    std::string out = "[message box] " + to_display_utf8(caption) + "\n" + to_display_utf8(text);
    if (out.empty() || out.back() != '\n') out += '\n';
    out += "[message box answered: " + answer + "]\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

// Shows an error box with the buttons through SDL; false when SDL cannot.
bool show_sdl_box(const std::string& caption, const std::string& text, const SDL_MessageBoxButtonData* buttons,
                  int count, Uint32 flags, int* pressed) {
    std::string title = to_display_utf8(caption);
    std::string message = to_display_utf8(text);
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR | flags;
    data.window = nullptr;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    data.colorScheme = nullptr;
    *pressed = -1;
    return SDL_ShowMessageBox(&data, pressed) == 0;
}

MessageBoxAnswer write_to_stderr(const MessageBoxRequest& request) {
    MessageBoxAnswer answer = default_answer(request.buttons);
    write_box_to_stderr(request.caption, request.text, answer_name(answer));
    return answer;
}

MessageBoxAnswer show_with_sdl(const MessageBoxRequest& request) {
    SDL_MessageBoxButtonData buttons[3];
    int count = 0;
    auto add = [&](MessageBoxAnswer answer, const char* label, Uint32 flags) {
        buttons[count].flags = flags;
        buttons[count].buttonid = static_cast<int>(answer);
        buttons[count].text = label;
        ++count;
    };
    switch (request.buttons) {
        case MessageBoxButtons::ok:
            add(MessageBoxAnswer::ok, "OK",
                SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case MessageBoxButtons::retry_cancel:
            add(MessageBoxAnswer::retry, "Retry", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(MessageBoxAnswer::cancel, "Cancel", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            break;
        case MessageBoxButtons::abort_retry_ignore:
            add(MessageBoxAnswer::abort, "Abort", SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT);
            add(MessageBoxAnswer::retry, "Retry", SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT);
            add(MessageBoxAnswer::ignore, "Ignore", 0);
            break;
    }
    int pressed = -1;
    if (!show_sdl_box(request.caption, request.text, buttons, count, 0, &pressed)) return write_to_stderr(request);
    if (pressed < 0) {
        // Closed without a button: the escape answer of the set.
        switch (request.buttons) {
            case MessageBoxButtons::ok: return MessageBoxAnswer::ok;
            case MessageBoxButtons::retry_cancel: return MessageBoxAnswer::cancel;
            case MessageBoxButtons::abort_retry_ignore: return MessageBoxAnswer::abort;
        }
    }
    return static_cast<MessageBoxAnswer>(pressed);
}

int escape_index(const ChoiceBoxRequest& request) {
    int count = static_cast<int>(request.labels.size());
    return request.escape_index >= 0 && request.escape_index < count ? request.escape_index : count - 1;
}

ChoiceBoxAnswer choice_to_stderr(const ChoiceBoxRequest& request) {
    ChoiceBoxAnswer answer;
    answer.index = request.default_index;
    std::string label;
    if (answer.index >= 0 && answer.index < static_cast<int>(request.labels.size()))
        label = request.labels[static_cast<std::size_t>(answer.index)];
    write_box_to_stderr(request.caption, request.text, label);
    return answer;
}

ChoiceBoxAnswer choice_with_sdl(const ChoiceBoxRequest& request) {
    std::vector<std::string> labels;
    for (const std::string& label : request.labels) labels.push_back(to_display_utf8(label));
    std::vector<SDL_MessageBoxButtonData> buttons(labels.size());
    int escape = escape_index(request);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        int index = static_cast<int>(i);
        Uint32 flags = 0;
        if (index == request.default_index) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (index == escape) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i].flags = flags;
        buttons[i].buttonid = index;
        buttons[i].text = labels[i].c_str();
    }
    int pressed = -1;
    if (!show_sdl_box(request.caption, request.text, buttons.data(), static_cast<int>(buttons.size()),
                      SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, &pressed))
        return choice_to_stderr(request);
    ChoiceBoxAnswer answer;
    answer.index = pressed < 0 ? escape : pressed;
    return answer;
}

}  // namespace

ChoiceBoxAnswer show_choice_box(const ChoiceBoxRequest& request) {
    ChoiceBoxHandler handler = current_handler(installed_choice_handler());
    if (handler) return handler(request);
    if (request.labels.empty()) return {};
    if (headless()) return choice_to_stderr(request);
    return choice_with_sdl(request);
}

ChoiceBoxHandler set_choice_box_handler(ChoiceBoxHandler handler) {
    return replace_handler(installed_choice_handler(), std::move(handler));
}

MessageBoxAnswer default_answer(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::ok: return MessageBoxAnswer::ok;
        case MessageBoxButtons::retry_cancel: return MessageBoxAnswer::retry;
        case MessageBoxButtons::abort_retry_ignore: return MessageBoxAnswer::retry;
    }
    return MessageBoxAnswer::ok;
}

MessageBoxAnswer show_message_box(const MessageBoxRequest& request) {
    MessageBoxHandler handler = current_handler(installed_handler());
    if (handler) return handler(request);
    if (headless()) return write_to_stderr(request);
    return show_with_sdl(request);
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
    return replace_handler(installed_handler(), std::move(handler));
}

}  // namespace platform
