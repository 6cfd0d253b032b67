// Message box service over SDL2 (SDL_ShowMessageBox). Headless, when SDL's
// video driver is "dummy"/"offscreen" or no display is reachable, the box is
// written to stderr and the default button is answered. Texts are converted
// from windows-1251 to UTF-8 when they are not UTF-8 already. A termination
// signal ends a box that waits (POSIX signals and /proc, see BoxWatch).
#include "platform/message_box.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <SDL.h>
#include <dirent.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/signals.h"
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

// The processes this process started that are still there (their process
// numbers, in the order /proc lists them).
std::vector<long> box_child_processes() {
    std::vector<long> children;
    const long self = static_cast<long>(getpid());
    DIR* folder = opendir("/proc");
    if (!folder) return children;
    while (const dirent* entry = readdir(folder)) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (number <= 0 || *end != '\0') continue;
        // "N (name) S PARENT ...": the name may hold blanks and
        // parentheses, so the fields are read after its last ')'.
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) == 2 && parent == self)
            children.push_back(number);
    }
    closedir(folder);
    return children;
}

// A system box blocks the thread that shows it until the player answers:
// SDL shows it from a process of its own (a copy of this one, or a desktop
// tool it starts) and waits for that process, and the termination signal's
// handler only sets a flag. So while a box is up, a watcher thread looks
// every 20 ms whether a termination signal has come; from then on it ends
// (SIGKILL: a copy of this process would only note a SIGTERM) every process
// this one started since the box was asked for, until the box's call has
// returned. The box goes away, and the caller answers as if it was closed.
// (A process another thread starts meanwhile would be ended too; nothing
// of the program starts one while a box waits.)
class BoxWatch {
public:
    BoxWatch() : before_(box_child_processes()), thread_([this] { watch(); }) {}
    ~BoxWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;

    // A termination signal came while the box was up.
    bool ended_by_signal() const { return ended_.load(); }

private:
    void watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!done_) {
            wake_.wait_for(lock, std::chrono::milliseconds(20));
            if (done_ || !termination_requested()) continue;
            ended_.store(true);
            for (long child : box_child_processes())
                if (std::find(before_.begin(), before_.end(), child) == before_.end())
                    kill(static_cast<pid_t>(child), SIGKILL);
        }
    }

    const std::vector<long> before_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// Shows an error box with the buttons through SDL; false when SDL cannot.
// `ended` tells that a termination signal ended the box (before it was
// shown, or while it was up): it was then not answered.
bool show_sdl_box(const std::string& caption, const std::string& text, const SDL_MessageBoxButtonData* buttons,
                  int count, Uint32 flags, int* pressed, bool& ended) {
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
    ended = termination_requested();
    if (ended) return false;
    BoxWatch watch;
    const bool shown = SDL_ShowMessageBox(&data, pressed) == 0;
    ended = watch.ended_by_signal();
    return shown && !ended;
}

MessageBoxAnswer write_to_stderr(const MessageBoxRequest& request) {
    MessageBoxAnswer answer = default_answer(request.buttons);
    write_box_to_stderr(request.caption, request.text, answer_name(answer));
    return answer;
}

// The answer of a box that a termination signal ended: the one with which
// the run goes on to its end in order.
MessageBoxAnswer answer_at_termination(MessageBoxButtons buttons) {
    switch (buttons) {
        case MessageBoxButtons::ok: return MessageBoxAnswer::ok;
        case MessageBoxButtons::retry_cancel: return MessageBoxAnswer::cancel;
        case MessageBoxButtons::abort_retry_ignore: return MessageBoxAnswer::ignore;
    }
    return MessageBoxAnswer::ok;
}

// What the player was not shown, on stderr, with the answer taken.
constexpr const char* ended_by_signal_note = " (a termination signal closed the box)";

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
    bool ended = false;
    const bool shown = show_sdl_box(request.caption, request.text, buttons, count, 0, &pressed, ended);
    if (ended) {
        const MessageBoxAnswer answer = answer_at_termination(request.buttons);
        write_box_to_stderr(request.caption, request.text, std::string(answer_name(answer)) + ended_by_signal_note);
        return answer;
    }
    if (!shown) return write_to_stderr(request);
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
    bool ended = false;
    const bool shown = show_sdl_box(request.caption, request.text, buttons.data(), static_cast<int>(buttons.size()),
                                    SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT, &pressed, ended);
    if (ended) {
        ChoiceBoxAnswer answer;
        answer.index = escape;
        write_box_to_stderr(request.caption, request.text,
                            request.labels[static_cast<std::size_t>(escape)] + ended_by_signal_note);
        return answer;
    }
    if (!shown) return choice_to_stderr(request);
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
