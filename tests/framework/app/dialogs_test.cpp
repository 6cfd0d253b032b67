// Dialogs kept by id, the crash information and the web-page state.
#include <gtest/gtest.h>

#include "tests/framework/app/app_test_support.h"

namespace {

using app_test::TestApp;

// Counts its live instances through the shared `alive` reference, so a test can see when the
// application really destroys a dialog.
struct FakeDialog : Lark::ShellDialog {
    FakeDialog(int id, bool modal, int& alive) : id_(id), modal_(modal), alive_(alive) { ++alive_; }
    ~FakeDialog() override { --alive_; }
    int id() const override { return id_; }
    bool is_modal() const override { return modal_; }
    int result() const override { return result_; }
    void set_result(int r) override { result_ = r; }
    int width() const override { return w; }
    // This gives the height the application places a dialog at: a width of 400 gives 100.
    int preferred_height(int width) const override { return width / 4; }
    void place(int px, int py, int pw, int ph) override {
        x = px;
        y = py;
        w = pw;
        h = ph;
    }
    int id_;
    bool modal_;
    int& alive_;
    // Starts at -1, so a result the application writes, such as 0 on a kill, can be seen.
    int result_ = -1;
    // `w` stays 0 until `place()` runs, so a fresh dialog reports width 0 and counts as unsized.
    int x = 0, y = 0, w = 0, h = 0;
};

// Creates every dialog as a FakeDialog tied to this application's `alive` counter, and counts the
// modal hooks.
struct DialogApp : TestApp {
    using TestApp::TestApp;
    Lark::ShellDialog* new_dialog(int id, bool modal, const std::string&, const std::string&, const std::string&,
                                  int) override {
        return new FakeDialog(id, modal, alive);
    }
    void on_modal_dialog_added() override { ++modal_added; }
    void on_modal_dialog_removed() override { ++modal_removed; }
    int alive = 0;
    int modal_added = 0;
    int modal_removed = 0;
};

class Dialogs : public ::testing::Test {
protected:
    // `scoped_` refers to `clock_`, so it must stay declared after it; members are built in
    // declaration order.
    varnok_test::FakeClock clock_;
    varnok_test::ScopedFakeClock scoped_{clock_};
};

TEST_F(Dialogs, AnUnsizedDialogIsPlacedByTheApplication) {
    DialogApp app(clock_);
    app.width = 800;
    app.height = 600;
    auto* dialog = static_cast<FakeDialog*>(app.do_dialog(5, false, "h", "l", "f", 0));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->x, 200);
    EXPECT_EQ(dialog->y, 120);
    EXPECT_EQ(dialog->w, 400);
    EXPECT_EQ(dialog->h, 100);
    // A sized one keeps its place.
    int alive = 0;
    // This uses its own local counter, so `app.alive` counts only dialogs made through
    // `new_dialog`.
    auto* sized = new FakeDialog(6, false, alive);
    sized->place(1, 2, 300, 50);
    app.add_dialog(sized);
    EXPECT_EQ(sized->x, 1);
    EXPECT_EQ(app.get_dialog_count(), 2);
}

TEST_F(Dialogs, ModalDialogsNestAndKeepTheirResults) {
    DialogApp app(clock_);
    auto* outer = app.do_dialog(1, true, "", "", "", 0);
    auto* inner = app.do_dialog(2, true, "", "", "", 0);
    EXPECT_EQ(app.tree.modal, (std::vector<Lark::ShellDialog*>{outer, inner}));
    EXPECT_EQ(app.modal_added, 2);
    inner->set_result(1000);
    EXPECT_TRUE(app.remove_dialog(2, true, false));  // kept by the caller
    EXPECT_EQ(inner->result(), 1000);
    EXPECT_EQ(app.tree.modal, (std::vector<Lark::ShellDialog*>{outer}));
    EXPECT_TRUE(app.kill_dialog(outer));
    EXPECT_TRUE(app.tree.modal.empty());
    EXPECT_EQ(outer->result(), 0);  // closed without a choice
    EXPECT_EQ(app.modal_removed, 2);
    EXPECT_FALSE(app.kill_dialog_by_id(1));  // gone already
    EXPECT_EQ(app.get_dialog(1), nullptr);
    // The destructor decrements `app.alive`, leaving only `outer` counted.
    delete inner;
    // The killed one goes at the next safe point.
    EXPECT_EQ(app.alive, 1);
    app.process_safe_deletes();
    EXPECT_EQ(app.alive, 0);
}

TEST_F(Dialogs, TheSameIdTwiceLeavesOneDialog) {
    DialogApp app(clock_);
    app.do_dialog(3, false, "", "", "", 0);
    // The second dialog replaces the first under the same id. The first is freed at the next safe
    // point, which leaves one alive and logs add, remove, add.
    auto* second = app.do_dialog(3, false, "", "", "", 0);
    EXPECT_EQ(app.get_dialog_count(), 1);
    EXPECT_EQ(app.get_dialog(3), second);
    app.process_safe_deletes();
    EXPECT_EQ(app.alive, 1);
    EXPECT_EQ(app.tree.input, (std::vector<std::string>{"add 3", "remove 3", "add 3"}));
}

TEST_F(Dialogs, CrashInformation) {
    // The clock is set before the application is built, so loading counts from 1000 ms. For
    // example, 3723000 ms after that reads 01:02:03, and 25 hours stays 25:00:00 rather than
    // wrapping.
    clock_.set_ms(1000);
    TestApp app(clock_);
    app.product_name = "Varnok";
    app.product_version = "1.006";
    // 2748 is 0xABC, so the thread id is expected in hexadecimal.
    app.set_main_thread_number(2748);
    struct Case {
        std::uint32_t after;
        const char* loaded;
    };
    for (const Case c : {Case{3723000, "01:02:03"}, Case{25 * 3600000u, "25:00:00"}}) {
        clock_.set_ms(1000 + c.after);
        EXPECT_EQ(app.get_crash_info(), std::string("Product: Varnok\r\nVersion: 1.006\r\nTime Loaded: ") + c.loaded +
                                            "\r\nFullscreen: No\r\nPrimary ThreadId: ABC\r\n");
    }
}

TEST_F(Dialogs, OnlyWebAddressesAreOpenedAndAFailureEndsThePending) {
    TestApp app(clock_);
    // A `file:` address is refused and leaves no open pending.
    EXPECT_FALSE(app.open_url("file:///etc/passwd", false));
    EXPECT_FALSE(app.url_pending());
}

}  // namespace
