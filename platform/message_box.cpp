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

MessageBoxAnswer write_to_stderr(const MessageBoxRequest& request) {
    MessageBoxAnswer answer = default_answer(request.buttons);
    std::string out = "[message box] " + to_display_utf8(request.caption) + "\n" +
                      to_display_utf8(request.text);
    if (out.empty() || out.back() != '\n') out += '\n';
    out += "[message box answered: ";
    out += answer_name(answer);
    out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    return answer;
}

MessageBoxAnswer show_with_sdl(const MessageBoxRequest& request) {
    std::string caption = to_display_utf8(request.caption);
    std::string text = to_display_utf8(request.text);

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
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR;
    data.window = nullptr;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = count;
    data.buttons = buttons;
    data.colorScheme = nullptr;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return write_to_stderr(request);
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
    std::string out = "[message box] " + to_display_utf8(request.caption) + "\n" + to_display_utf8(request.text);
    if (out.empty() || out.back() != '\n') out += '\n';
    out += "[message box answered: ";
    if (answer.index >= 0 && answer.index < static_cast<int>(request.labels.size()))
        out += to_display_utf8(request.labels[static_cast<std::size_t>(answer.index)]);
    out += "]\n";
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
    return answer;
}

ChoiceBoxAnswer choice_with_sdl(const ChoiceBoxRequest& request) {
    std::string caption = to_display_utf8(request.caption);
    std::string text = to_display_utf8(request.text);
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
    SDL_MessageBoxData data{};
    data.flags = SDL_MESSAGEBOX_ERROR | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
    data.title = caption.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0) return choice_to_stderr(request);
    ChoiceBoxAnswer answer;
    answer.index = pressed < 0 ? escape : pressed;
    return answer;
}

}  // namespace

ChoiceBoxAnswer show_choice_box(const ChoiceBoxRequest& request) {
    ChoiceBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handler_mutex());
        handler = installed_choice_handler();
    }
    if (handler) return handler(request);
    if (request.labels.empty()) return {};
    if (headless()) return choice_to_stderr(request);
    return choice_with_sdl(request);
}

ChoiceBoxHandler set_choice_box_handler(ChoiceBoxHandler handler) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    ChoiceBoxHandler previous = std::move(installed_choice_handler());
    installed_choice_handler() = std::move(handler);
    return previous;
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
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(handler_mutex());
        handler = installed_handler();
    }
    if (handler) return handler(request);
    if (headless()) return write_to_stderr(request);
    return show_with_sdl(request);
}

MessageBoxHandler set_message_box_handler(MessageBoxHandler handler) {
    std::lock_guard<std::mutex> lock(handler_mutex());
    MessageBoxHandler previous = std::move(installed_handler());
    installed_handler() = std::move(handler);
    return previous;
}

}  // namespace platform
