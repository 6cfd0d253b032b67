// The edit widget: typing and undo, clipboard, limits, password mode, word
// moves and selections by keys and mouse, windows-1251 text.
#include <gtest/gtest.h>

#include "framework/font/image_font.h"
#include "framework/widgets/edit_widget.h"
#include "tests/framework/font/font_fixtures.h"
#include "tests/framework/widgets/widget_test_support.h"

namespace {

const std::string kFont = std::string(VARNOK_SOURCE_DIR) + "/data/gui/fonts/dejavu_sans_12.txt";

struct Vetoes : Lark::EditListener {
    bool allow_key(int, int key) override {
        keys.push_back(key);
        return true;
    }
    bool allow_char(int, char c) override { return !(c >= '0' && c <= '9'); }
    bool allow_text(int, const std::string& t) override { return t != "forbidden"; }
    void on_edit_enter(int id, const std::string& t) override { entered = std::to_string(id) + ":" + t; }
    void on_edit_limit(int id) override { limits.push_back(id); }
    std::vector<int> keys;
    std::string entered;
    std::vector<int> limits;
};

struct EditTest : ::testing::Test {
    EditTest() {
        widget_test::size_manager(m);
        Lark::ImageFont f(&application, kFont);
        edit.set_font(&f, nullptr);
        edit.place(10, 10, 300, 24);
        m.attach_child(&edit);
        m.set_focus(&edit);
    }
    ~EditTest() override { m.detach_all_children(false, false); }
    void type(const std::string& s) {
        for (char c : s) m.dispatch_char(static_cast<unsigned char>(c));
    }
    void key(int k) {
        m.dispatch_key_press(k);
        m.dispatch_key_release(k);
    }
    void with(int modifier, int k) {
        m.dispatch_key_press(modifier);
        key(k);
        m.dispatch_key_release(modifier);
    }
    void ctrl_char(int c) {
        m.dispatch_key_press(17);
        m.dispatch_char(c);
        m.dispatch_key_release(17);
    }
    // The manager x of the left edge of character i.
    int x_of(int i) { return edit.x + 4 + edit.font->string_width(edit.text.substr(0, size_t(i))); }

    font_test::FontApplication application;  // before the edit's copy of the font
    Lark::WidgetManager m{nullptr};
    Vetoes vetoes;
    Lark::EditWidget edit{5, &vetoes};
};

TEST_F(EditTest, ATypedRunIsOneUndoStepAndUndoAgainRedoes) {
    type("ab");
    EXPECT_EQ(edit.text, "ab");
    EXPECT_EQ(edit.cursor, 2);
    ctrl_char(26);
    EXPECT_EQ(edit.text, "");
    ctrl_char(26);
    EXPECT_EQ(edit.text, "ab");
    // Typing and backspacing in one run stays one step.
    edit.set_text("", true);
    type("xyz");
    key(8);
    key(8);
    type("q");
    EXPECT_EQ(edit.text, "xq");
    ctrl_char(26);
    EXPECT_EQ(edit.text, "");
}

TEST_F(EditTest, PastingIsCutToTheLimitsAndFiltered) {
    edit.max_chars = 3;
    m.set_clipboard_text("abcdef\r\nrest");
    ctrl_char(22);
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(edit.cursor, 3);

    // With a selection and nothing acceptable on the clipboard, the
    // selection is deleted as its own undo step.
    edit.max_chars = -1;
    edit.set_text("hello", true);
    m.set_clipboard_text("123");
    ctrl_char(22);
    EXPECT_EQ(edit.text, "");
    ctrl_char(26);
    EXPECT_EQ(edit.text, "hello");

    // A pixel limit cuts from the end.
    edit.set_text("", true);
    edit.max_pixels = edit.font->string_width("abcd");
    m.set_clipboard_text("abcdefgh");
    ctrl_char(22);
    EXPECT_EQ(edit.text, "abcd");
}

// A key whose text the limits cut is told to the listener (typed past the
// width or the length limit, or pasted past it); a text at a width limit
// that fits the field shows from its first letter, although the letter
// typed past the limit first moved the view.
TEST_F(EditTest, AKeyCutByALimitIsToldAndATextThatFitsShowsFromItsStart) {
    // The longest run of W that fits the field's text area (its width less
    // 8), as the width limit: one W more goes past the area.
    std::string fits;
    while (edit.font->string_width(fits + "W") < edit.width - 8) fits += "W";
    edit.max_pixels = edit.font->string_width(fits);
    type(fits);
    EXPECT_EQ(edit.text, fits);
    EXPECT_TRUE(vetoes.limits.empty());
    type("W");
    EXPECT_EQ(edit.text, fits);
    EXPECT_EQ(vetoes.limits, std::vector<int>{5});
    EXPECT_EQ(edit.left_pos, 0) << "the first letter went out of view";
    type("W");
    EXPECT_EQ(vetoes.limits.size(), 2u);
    EXPECT_EQ(edit.left_pos, 0);
    // Deleting, and keys that move the caret, cut nothing.
    key(8);
    key(36);
    key(35);
    EXPECT_EQ(vetoes.limits.size(), 2u);

    // The length limit, typed and pasted.
    edit.max_pixels = -1;
    edit.max_chars = 3;
    edit.set_text("", true);
    type("abc");
    EXPECT_EQ(vetoes.limits.size(), 2u);
    type("d");
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(vetoes.limits.size(), 3u);
    m.set_clipboard_text("xy");
    ctrl_char(22);
    EXPECT_EQ(edit.text, "abc");
    EXPECT_EQ(vetoes.limits.size(), 4u);
}

TEST_F(EditTest, PasswordModeCopiesAsterisksNeverTheText) {
    edit.password_char = '*';
    edit.set_text("secret", true);
    EXPECT_EQ(edit.display_text, "******");
    ctrl_char(3);
    EXPECT_EQ(m.get_clipboard_text(), "******");
    EXPECT_EQ(edit.hilite, 0);  // a copy keeps the selection
    ctrl_char(24);
    EXPECT_EQ(m.get_clipboard_text(), "******");
    EXPECT_EQ(edit.text, "");
}

TEST_F(EditTest, ShiftHomeSelectsAndTypingReplacesTheSelection) {
    type("abcde");
    with(16, 36);
    EXPECT_EQ(edit.hilite, 5);
    EXPECT_EQ(edit.cursor, 0);
    type("x");
    EXPECT_EQ(edit.text, "x");
    EXPECT_EQ(edit.cursor, 1);
    // set_text selects everything: the next character replaces it.
    edit.set_text("whole", false);
    type("y");
    EXPECT_EQ(edit.text, "y");
    // A refused character keeps the selection.
    edit.set_text("keep", true);
    type("7");
    EXPECT_EQ(edit.text, "keep");
    EXPECT_EQ(edit.hilite, 0);
}

TEST_F(EditTest, CtrlArrowsMoveByWords) {
    edit.set_text("hello world", true);
    key(36);
    with(17, 39);
    EXPECT_EQ(edit.cursor, 6);
    with(17, 37);
    EXPECT_EQ(edit.cursor, 0);
    key(35);
    with(17, 37);
    EXPECT_EQ(edit.cursor, 6);
    key(37);
    EXPECT_EQ(edit.cursor, 5);
    key(46);  // delete the blank
    EXPECT_EQ(edit.text, "helloworld");
}

TEST_F(EditTest, DoubleClickSelectsAWordAndReleasingOverAnotherSelectsThat) {
    edit.set_text("hello world", true);
    const int x = x_of(8) + 1;  // on the 'r'
    m.dispatch_cursor_move(x, 20);
    m.dispatch_button_press(x, 20, 1);
    m.dispatch_button_release(x, 20, 1);
    EXPECT_EQ(edit.cursor, 8);
    EXPECT_EQ(edit.hilite, -1);
    m.dispatch_button_press(x, 20, 2);
    EXPECT_EQ(edit.hilite, 6);
    EXPECT_EQ(edit.cursor, 11);
    m.dispatch_button_release(x, 20, 1);
    EXPECT_EQ(edit.hilite, 6);
    EXPECT_EQ(edit.cursor, 11);
    m.dispatch_button_press(x, 20, 2);
    const int other = x_of(2) + 1;
    m.dispatch_cursor_move(other, 20);
    m.dispatch_button_release(other, 20, 1);
    EXPECT_EQ(edit.hilite, 0);
    EXPECT_EQ(edit.cursor, 5);
    // Dragging selects from the press point.
    m.dispatch_button_press(x_of(1) + 1, 20, 1);
    m.dispatch_cursor_move(x_of(4) + 1, 20);
    m.dispatch_button_release(x_of(4) + 1, 20, 1);
    EXPECT_EQ(edit.hilite, 1);
    EXPECT_EQ(edit.cursor, 4);
}

TEST_F(EditTest, LetterKeysArriveOnlyAsCharactersAndOtherKeysAskTheListener) {
    key('A');
    key(37);
    key(13);
    EXPECT_EQ(vetoes.keys, (std::vector<int>{37, 13}));
    EXPECT_EQ(edit.text, "");
    type("go");
    key(13);
    EXPECT_EQ(vetoes.entered, "5:go");
    // A refused text is rolled back.
    edit.set_text("forbidde", true);
    key(35);
    type("n");
    EXPECT_EQ(edit.text, "forbidde");
}

TEST_F(EditTest, Windows1251TextIsTypedAndPasted) {
    const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет"
    type(privet);
    EXPECT_EQ(edit.text, privet);
    m.set_clipboard_text(" \xEC\xE8\xF0");  // " мир"
    ctrl_char(22);
    EXPECT_EQ(edit.text, privet + " \xEC\xE8\xF0");
    // Without extended characters they are refused.
    m.allow_extended_chars = false;
    type("\xE6");
    EXPECT_EQ(edit.text, privet + " \xEC\xE8\xF0");
}

TEST_F(EditTest, TheCaretBlinksEvery41UpdatesWhileFocused) {
    EXPECT_TRUE(edit.caret_shown);
    for (int i = 0; i < 40; ++i) m.update_tree();
    EXPECT_TRUE(edit.caret_shown);
    m.update_tree();
    EXPECT_FALSE(edit.caret_shown);
    m.set_focus(nullptr);
    for (int i = 0; i < 100; ++i) m.update_tree();
    EXPECT_FALSE(edit.caret_shown);
}

TEST_F(EditTest, TheViewFollowsTheCursorInANarrowField) {
    edit.place(10, 10, 60, 24);
    type("abcdefghijklmnopqrstuvwxyz");
    EXPECT_GT(edit.left_pos, 0);
    EXPECT_LE(edit.font->string_width(edit.text.substr(size_t(edit.left_pos))), 52);  // the caret stays in view
    key(36);
    EXPECT_EQ(edit.left_pos, 0);
}

}  // namespace
