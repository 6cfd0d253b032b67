// A widget that writes every hook call into a shared log, for the tree and
// manager tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"

namespace widget_test {

// Collects one text line per hook call, in call order, so a test can compare the sequence of calls
// with an expected list.
struct Log {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
    // Swaps the lines out and leaves the log empty, so each check sees only the calls made since
    // the previous take.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(lines);
        return out;
    }
};

class Probe : public Lark::Widget {
public:
    // Writes the position and size straight into the base widget's fields; with the defaults the
    // probe is at 0,0 with a size of zero.
    Probe(Log* log, std::string name, int x = 0, int y = 0, int w = 0, int h = 0) : log_(log), name_(std::move(name)) {
        this->x = x;
        this->y = y;
        width = w;
        height = h;
    }
    const std::string& name() const { return name_; }

    // The callback runs after the line is logged, so a probe that detaches or moves itself in
    // on_update still shows its own update first.
    void update() override {
        Widget::update();
        log_->add(name_ + " update");
        if (on_update) on_update();
    }
    // Draws only when the fill has a nonzero alpha, and the default fill has alpha 0, so probes
    // paint nothing unless a test sets a colour.
    void paint(Lark::Graphics& g) override {
        log_->add(name_ + " paint");
        if (fill.alpha) {
            g.set_color(fill);
            g.fill_rect(0, 0, width, height);
        }
    }
    void on_focus_in() override {
        Widget::on_focus_in();
        log_->add(name_ + " focus_in");
    }
    void on_focus_out() override {
        Widget::on_focus_out();
        log_->add(name_ + " focus_out");
    }
    void on_char(int c) override { log_->add(name_ + " char " + std::to_string(c)); }
    // Logs before handing the key to the base widget, so the probe's line comes before anything
    // the base class does with it.
    void on_key_down(int k) override {
        log_->add(name_ + " key_down " + std::to_string(k));
        Widget::on_key_down(k);
    }
    void on_key_up(int k) override { log_->add(name_ + " key_up " + std::to_string(k)); }
    void on_pointer_enter() override { log_->add(name_ + " enter"); }
    void on_pointer_leave() override { log_->add(name_ + " leave"); }
    // Moves are logged only when log_moves is set, so pointer motion does not fill every test's
    // log.
    void on_pointer_move(int x, int y) override {
        if (log_moves) log_->add(name_ + " move " + std::to_string(x) + "," + std::to_string(y));
    }
    void on_button_down(int x, int y, int button, int clicks) override {
        log_->add(name_ + " down " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button) + " c" +
                  std::to_string(clicks));
    }
    void on_button_up(int x, int y, int button, int clicks) override {
        log_->add(name_ + " up " + std::to_string(x) + "," + std::to_string(y) + " b" + std::to_string(button) + " c" +
                  std::to_string(clicks));
    }
    void on_pointer_drag(int x, int y) override {
        log_->add(name_ + " drag " + std::to_string(x) + "," + std::to_string(y));
    }
    void on_wheel(int d) override { log_->add(name_ + " wheel " + std::to_string(d)); }

    std::function<void()> on_update;
    Lark::Color fill{0, 0, 0, 0};
    bool log_moves = false;

private:
    // Not owned: the log must outlive the probe, because every hook writes to it.
    Log* log_;
    std::string name_;
};

// A manager of 800 x 600 with no application.
inline void size_manager(Lark::WidgetManager& m, int w = 800, int h = 600) {
    // Maps the window rectangle onto one of the same size, so window and widget coordinates match
    // one to one.
    m.set_window_mapping({0, 0, w, h}, {0, 0, w, h});
}

}  // namespace widget_test
