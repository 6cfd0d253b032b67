// A test application on the fake clock: sleeping advances the clock, every
// update, paint and presentation is written to an event log, and the user
// folders point into a private temporary folder.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/lark_app.h"
#include "tovre/paths.h"
#include "tests/common/fake_clock.h"
#include "tests/common/temp_dir.h"

namespace app_test {

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (had_) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_) ::setenv(name_, old_.c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// A wave file of `frames` frames of 8-bit mono sound at 8000 Hz.
inline std::string test_wave_file(std::uint32_t frames) {
    std::string wav = "RIFF";
    auto put32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(36 + frames);
    wav += "WAVEfmt ";
    put32(16);
    wav += std::string("\x01\x00\x01\x00", 4);  // PCM, one channel
    put32(8000);
    put32(8000);
    wav += std::string("\x01\x00\x08\x00", 4);  // one byte a frame, 8 bits
    wav += "data";
    put32(frames);
    wav += std::string(frames, '\x90');
    return wav;
}

// The application's stored "Is3D" (nullopt when none is stored).
inline std::optional<std::uint32_t> read_is3d(Lark::LarkAppBase& app) {
    std::uint32_t type = 0, value = 0, size = 4;
    if (!app.read_registry_value("Is3D", type, &value, size)) return std::nullopt;
    return value;
}

inline bool write_is3d(Lark::LarkAppBase& app, std::uint32_t value) {
    return app.write_registry_value("Is3D", Lark::reg_dword, &value, 4);
}

// A window message with its parameters.
inline platform::WindowMessage make_message(std::uint32_t message, std::uint64_t wparam = 0, std::int64_t lparam = 0) {
    platform::WindowMessage m;
    m.message = message;
    m.wparam = wparam;
    m.lparam = lparam;
    return m;
}

// A widget tree that logs what the loop asks of it.
class LoggingTree : public Lark::WidgetTree {
public:
    explicit LoggingTree(std::string& log) : log_(log) {}
    bool update_tree() override { return true; }
    bool update_tree_partial(float) override { return false; }
    bool paint_widgets() override { return paint_changes; }
    void mark_all_dirty() override { ++dirty_marks; }
    void on_system_colors_changed() override {}
    void set_window_mapping(const Lark::AppRect&, const Lark::AppRect&) override {}
    void window_to_app_point(int&, int&) const override {}
    void dispatch_cursor_move(int x, int y) override { input.push_back("move " + pos(x, y)); }
    void dispatch_cursor_left_window(int x, int y) override { input.push_back("left " + pos(x, y)); }
    void dispatch_button_press(int x, int y, int c) override {
        input.push_back("press " + std::to_string(c) + " " + pos(x, y));
    }
    void dispatch_button_release(int x, int y, int c) override {
        input.push_back("release " + std::to_string(c) + " " + pos(x, y));
    }
    void dispatch_key_press(int key) override { input.push_back("key " + std::to_string(key)); }
    void dispatch_key_release(int key) override { input.push_back("keyup " + std::to_string(key)); }
    void dispatch_char(int c) override { input.push_back("char " + std::to_string(c)); }
    void dispatch_wheel(int steps) override { input.push_back("wheel " + std::to_string(steps)); }
    void dispatch_app_activated() override { input.push_back("activated"); }
    void dispatch_app_deactivated() override { input.push_back("deactivated"); }
    int release_down_widget() override {
        input.push_back("release all");
        return 0;
    }
    bool key_down(int key) const override { return key >= 0 && key < 255 && keys[key]; }
    void clear_key_states() override {
        for (bool& k : keys) k = false;
    }

    void add_dialog_widget(Lark::ShellDialog* d) override { input.push_back("add " + std::to_string(d->id())); }
    void remove_dialog_widget(Lark::ShellDialog* d) override {
        input.push_back("remove " + std::to_string(d->id()));
    }
    void push_modal_widget(Lark::ShellDialog* d) override { modal.push_back(d); }
    void pop_modal_widget(Lark::ShellDialog* d) override {
        for (auto it = modal.begin(); it != modal.end(); ++it) {
            if (*it == d) {
                modal.erase(it);
                break;
            }
        }
    }

    bool paint_changes = true;
    std::vector<Lark::ShellDialog*> modal;
    int dirty_marks = 0;
    bool keys[255] = {};
    std::vector<std::string> input;

private:
    static std::string pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    std::string& log_;
};

// Logs 'D' for every presented frame.
class LoggingOutput : public Lark::FrameOutput {
public:
    explicit LoggingOutput(std::string& log) : log_(log) {}
    bool present() override {
        log_ += 'D';
        return !fail;
    }
    bool recover() override {
        ++recoveries;
        return false;
    }
    int refresh_rate() const override { return 100; }
    bool fail = false;
    int recoveries = 0;

private:
    std::string& log_;
};

class TestApp : public Lark::LarkAppBase {
public:
    explicit TestApp(varnok_test::FakeClock& clock) : clock_(clock), tree(log), output(log) {
        set_widget_tree(&tree);
        set_frame_output(&output);
        use_desktop_window = false;
        // The test's current folder stands for the program's folder: init
        // changes the current folder only for "-changedir".
        working_directory.clear();
    }
    ~TestApp() override {
        set_widget_tree(nullptr);
        set_frame_output(nullptr);
    }

    void do_update() override {
        log += 'U';
        LarkAppBase::do_update();
    }
    void sleep_ms(int ms) override {
        log += 'S';
        slept_ms += ms;
        clock_.advance_ms(static_cast<std::uint32_t>(ms));
    }
    // A wait under a millisecond: the fake clock does not move.
    void sleep_us(int us) override {
        log += 's';
        slept_us += us;
    }
    void raise_main_priority(bool) override {}

    using LarkAppBase::complete_loading;
    using LarkAppBase::too_fast_check;

    varnok_test::FakeClock& clock_;
    std::string log;
    int slept_ms = 0;
    int slept_us = 0;
    LoggingTree tree;
    LoggingOutput output;
};

}  // namespace app_test
