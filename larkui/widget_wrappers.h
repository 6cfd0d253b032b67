// Skinned wrappers around the framework's edit field, list, scroll bar and
// slider: they read their placement, fonts, colours and images from a skin
// node and report through stored callbacks instead of listener interfaces.
// Each wrapper attaches itself to the parent widget given to its
// constructor and detaches itself when destroyed.
//
//   ListBox players(&root_widget, "menu/players/list");
//   players.set_on_select([&](int line) { ... });
//   players.add_line(name);        // shortened with "..." when too wide
//
// A list box makes its skinned scroll bar (node + "/scrollbar") when its
// lines no longer fit and drops it when they fit again. Ids count from 1 per
// kind and are never reused. Main thread only.
#pragma once

#include <boost/function.hpp>
#include <memory>
#include <string>
#include <vector>

#include "framework/widgets/edit_widget.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/scrollbar_widget.h"

namespace Lark {
class Font;
class Image;
}

namespace tovre::larkui {

class EditBox : private Lark::EditListener, public Lark::EditWidget {
public:
    EditBox(Lark::WidgetContainer* parent, const std::string& skin_path);
    ~EditBox() override;

    void set_text(const std::string& text);
    const std::string& text() const { return EditWidget::text; }
    void set_on_change(boost::function<void()> callback) { on_change_ = std::move(callback); }
    // Called when typed or pasted text did not fit whole (a limit cut it).
    void set_on_limit(boost::function<void()> callback) { on_limit_ = std::move(callback); }
    void set_max_width(int pixels) { max_pixels = pixels; }
    int id() const { return id_; }

    void on_char(int32_t character) override;
    void paint(Lark::Graphics& g) override;

private:
    void on_edit_enter(int32_t id, const std::string& text) override;
    bool allow_key(int32_t, int32_t) override { return true; }
    bool allow_char(int32_t, char) override { return true; }
    bool allow_text(int32_t, const std::string&) override { return true; }
    void on_edit_limit(int32_t id) override;

    int id_;
    std::string skin_path_;
    Lark::Image* background_ = nullptr;
    std::unique_ptr<Lark::Font> font_;
    boost::function<void(const std::string&)> on_enter_;
    boost::function<void()> on_change_;
    boost::function<void()> on_limit_;
    Lark::WidgetContainer* parent_;
};

class Slidebar : private Lark::SliderListener, public Lark::Slider {
public:
    Slidebar(Lark::WidgetContainer* parent, const std::string& skin_path);
    ~Slidebar() override;

    void set_percent(int percent) { set_value(percent * 0.01); }
    void set_on_change(boost::function<void(int)> callback) { on_change_ = std::move(callback); }
    int id() const { return id_; }

private:
    void on_slider_value(int32_t id, double value) override;

    int id_;
    std::string skin_path_;
    boost::function<void(int)> on_change_;
    Lark::WidgetContainer* parent_;
};

class ScrollBar;

class ScrollBarButton : private Lark::ButtonListener, public Lark::ScrollbuttonWidget {
public:
    // kind: 1 up, 2 down (3 and 4 count as 1 and 2).
    ScrollBarButton(ScrollBar& scroll_bar, int kind, const std::string& skin_path);
    ~ScrollBarButton() override;

    void paint(Lark::Graphics& g) override;
    void on_pointer_enter() override;
    void on_pointer_leave() override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_release_at(int32_t x, int32_t y) override;
    Lark::Image* current_image() const { return current_; }

private:
    void on_button_pressed(int32_t id) override;
    void show(Lark::Image* image);

    ScrollBar& scroll_bar_;
    Lark::Image* normal_ = nullptr;
    Lark::Image* active_ = nullptr;
    Lark::Image* selected_ = nullptr;
    Lark::Image* current_ = nullptr;
    int kind_;
};

class ScrollBar : private Lark::ScrollListener, public Lark::ScrollbarWidget {
public:
    explicit ScrollBar(const std::string& skin_path);
    ~ScrollBar() override;

    virtual void attach_to_list(Lark::ListWidget* list);
    Lark::ListWidget* attached_list() const { return attached_list_; }

    int32_t thumb_size() const override;
    void draw_thumb(Lark::Graphics& g, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void paint(Lark::Graphics& g) override;
    void on_pointer_move(int32_t x, int32_t y) override;
    void on_pointer_leave() override;
    void on_release_at(int32_t x, int32_t y) override;
    void update() override;

private:
    void on_scroll_position(int32_t id, double value) override;
    void show_thumb(Lark::Image* image);

    Lark::ListWidget* attached_list_ = nullptr;
    Lark::Image* thumb_normal_ = nullptr;
    Lark::Image* thumb_active_ = nullptr;
    Lark::Image* thumb_selected_ = nullptr;
    Lark::Image* thumb_current_ = nullptr;
    int thumb_length_ = -1;
    Lark::Image* background_ = nullptr;
    // The framework's own arrow buttons, kept as unseen children.
    std::unique_ptr<Lark::ScrollbuttonWidget> plain_up_;
    std::unique_ptr<Lark::ScrollbuttonWidget> plain_down_;
};

class ListBox : private Lark::ListListener, public Lark::ListWidget {
public:
    ListBox(Lark::WidgetContainer* parent, const std::string& skin_path);
    ~ListBox() override;

    int add_line(const std::string& text);
    void remove_line(int index);
    void clear();
    // The full text of a line (the list may show it shortened).
    const std::string& line(int index) const;
    int selected_index() const { return select_index; }
    void set_selected_index(int index) { select_index = index; }
    void set_on_select(boost::function<void(int)> callback) { on_select_ = std::move(callback); }
    void set_on_double_click(boost::function<void(int)> callback) { on_double_click_ = std::move(callback); }
    ScrollBar* scroll_bar() const { return scroll_bar_.get(); }
    int id() const { return id_; }

    virtual void select_line(int index);
    virtual void notify_double_click(int index);
    virtual void on_hilite_changed();
    virtual std::unique_ptr<ScrollBar> create_scrollbar();

    void paint(Lark::Graphics& g) override;
    void on_pointer_leave() override;

private:
    void on_list_clicked(int32_t id, int32_t line, int32_t clicks) override;
    void on_list_hilite_changed(int32_t id, int32_t old_line, int32_t new_line) override;
    void update_scroll_bar();

    int id_;
    std::string skin_path_;
    Lark::Image* background_ = nullptr;
    boost::function<void(int)> on_double_click_;
    boost::function<void(int)> on_select_;
    std::vector<std::string> lines_;
    Lark::WidgetContainer* parent_;
    std::unique_ptr<ScrollBar> scroll_bar_;
};

// The text shortened from its end with "..." appended until it is at most
// `width` pixels wide in the font (the text itself when it fits; never past
// the empty text).
std::string shorten_with_ellipsis(Lark::Font& font, const std::string& text, int width);

}  // namespace tovre::larkui
