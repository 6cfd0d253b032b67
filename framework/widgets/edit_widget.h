// The single-line text entry: a blinking caret, a selection (Shift, mouse,
// double click), clipboard copy, cut and paste, one level of undo, limits on
// length and pixel width, an optional password character, and a listener
// that can veto keys, characters and texts. Text is 8-bit (windows-1251).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/font/font.h"
#include "framework/widgets/widget.h"

namespace Lark {

class EditListener {
public:
    virtual ~EditListener() = default;
    virtual void on_edit_enter(int32_t id, const std::string& text);
    virtual bool allow_key(int32_t id, int32_t key);
    virtual bool allow_char(int32_t id, char character);
    virtual bool allow_text(int32_t id, const std::string& text);
    // A key's text was cut by the length or width limits: what was typed
    // (or pasted) did not fit whole.
    virtual void on_edit_limit(int32_t id);
};

class EditWidget : public Widget {
public:
    EditWidget(int32_t id, EditListener* listener);
    ~EditWidget() override;

    virtual void process_key(int32_t key, int32_t character);
    virtual void select_word();
    // Keeps copies of both fonts.
    virtual void set_font(const Font* font, const Font* width_check_font);
    virtual void set_text(const std::string& text, bool reset_view);
    virtual bool is_part_of_word(char c) const;
    virtual int32_t char_pos_at(int32_t x);
    virtual void focus_cursor(bool big_jump);

    void invalidate() override;
    void update() override;
    void paint(Graphics& g) override;
    void place(int32_t x, int32_t y, int32_t width, int32_t height) override;
    bool wants_focus() const override { return true; }
    void on_focus_in() override;
    void on_focus_out() override;
    void on_char(int32_t character) override;
    void on_key_down(int32_t key) override;
    void on_pointer_enter() override;
    void on_pointer_leave() override;
    void on_button_down(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_button_up(int32_t x, int32_t y, int32_t button, int32_t clicks) override;
    void on_pointer_drag(int32_t x, int32_t y) override;

    int32_t id;
    std::string text;
    std::string display_text;
    std::unique_ptr<Font> font;
    std::vector<std::pair<std::unique_ptr<Font>, int32_t>> width_checks;
    EditListener* listener;
    bool caret_shown = false;
    bool show_selection_unfocused = false;
    bool word_drag = false;
    int32_t cursor = 0;
    int32_t hilite = -1;
    int32_t blink_counter = 0;
    int32_t blink_period = 40;
    int32_t left_pos = 0;
    int32_t max_chars = -1;
    int32_t max_pixels = -1;
    char password_char = 0;
    std::string undo_text;
    int32_t undo_cursor = 0;
    int32_t undo_hilite = -1;
    int32_t last_modify = 0;

private:
    void ensure_font();
    void refresh_display_text();
    void apply_width_limits();
    // Width of the display text up to position i (0..length).
    int32_t width_to(int32_t i);
    bool held(int32_t key) const;
    // Deletes the selection; true when there was one.
    bool delete_selection();
};

}  // namespace Lark
