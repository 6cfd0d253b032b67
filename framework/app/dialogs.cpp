// The application's dialogs by id, the clipboard, web pages and the crash
// reporter's first lines.
#include <cstdio>

#include "framework/app/lark_app.h"
#include "framework/demo/demo_link.h"
#include "framework/widgets/dialog.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/window.h"

namespace Lark {

namespace {

// A dialog waiting in the safe-delete list.
struct DialogDeletion : SafeDeletable {
    explicit DialogDeletion(ShellDialog* d) : dialog(d) {}
    ~DialogDeletion() override { delete dialog; }
    ShellDialog* dialog;
};

}  // namespace

ShellDialog* LarkAppBase::new_dialog(int id, bool modal, const std::string& header, const std::string& lines,
                                     const std::string& footer, int button_mode) {
    auto* dialog = new Dialog(nullptr, nullptr, id, modal, header, lines, footer, button_mode);
    dialog->dialog_listener = app_dialog_listener();
    return dialog;
}

ShellDialog* LarkAppBase::do_dialog(int id, bool modal, const std::string& header, const std::string& lines,
                                    const std::string& footer, int button_mode) {
    kill_dialog_by_id(id);
    ShellDialog* dialog = new_dialog(id, modal, header, lines, footer, button_mode);
    if (dialog) add_dialog_with_id(id, dialog);
    return dialog;
}

ShellDialog* LarkAppBase::get_dialog(int id) {
    auto it = dialogs_.find(id);
    return it == dialogs_.end() ? nullptr : it->second;
}

void LarkAppBase::add_dialog(ShellDialog* dialog) {
    if (dialog) add_dialog_with_id(dialog->id(), dialog);
}

void LarkAppBase::add_dialog_with_id(int id, ShellDialog* dialog) {
    if (!dialog) return;
    kill_dialog_by_id(id);
    if (dialog->width() == 0) {
        int w = width / 2;
        dialog->place((width - w) / 2, height / 5, w, dialog->preferred_height(w));
    }
    dialogs_[id] = dialog;
    dialog_list_.push_back(dialog);
    if (widgets_) widgets_->add_dialog_widget(dialog);
    if (dialog->is_modal()) {
        if (widgets_) widgets_->push_modal_widget(dialog);
        on_modal_dialog_added();
    }
}

bool LarkAppBase::remove_dialog(int id, bool remove_widget, bool delete_it) {
    auto it = dialogs_.find(id);
    if (it == dialogs_.end()) return false;
    ShellDialog* dialog = it->second;
    if (dialog->result() == -1) dialog->set_result(0);
    dialogs_.erase(it);
    for (auto entry = dialog_list_.begin(); entry != dialog_list_.end(); ++entry) {
        if (*entry == dialog) {
            dialog_list_.erase(entry);
            break;
        }
    }
    if ((remove_widget || delete_it) && widgets_) widgets_->remove_dialog_widget(dialog);
    if (dialog->is_modal()) {
        on_modal_dialog_removed();
        if (widgets_) widgets_->pop_modal_widget(dialog);
    }
    if (delete_it) add_safe_delete(new DialogDeletion(dialog));
    return true;
}

bool LarkAppBase::kill_dialog_by_id(int id) { return remove_dialog(id, true, true); }

bool LarkAppBase::kill_dialog(ShellDialog* dialog) { return dialog && kill_dialog_by_id(dialog->id()); }

void LarkAppBase::set_clipboard_text(const std::string& text) {
    // A playback copies nothing, but for the viewer in its navigation
    // dialogs (their input is the viewer's own, no part of the demo).
    if (playing() && !demo_->dialog_open()) return;
    platform::set_clipboard_text(text);
}

std::string LarkAppBase::get_clipboard_text() {
    if (playing() && demo_->dialog_open()) return platform::get_clipboard_text();
    // The clipboard may hold anything of the user's: a demo keeps it out.
    // While one records or plays, a paste gets an empty text, recorded and
    // read back in step, so that both runs paste the same.
    std::string text = demo_active() ? std::string() : platform::get_clipboard_text();
    demo_sync_string(text);
    return text;
}

bool LarkAppBase::open_url(const std::string& url, bool shut_down_after) {
    if (url_pending_ && url == url_) return true;
    shut_down_after_url_ = shut_down_after;
    url_pending_ = true;
    url_ = url;
    url_open_tick_ = platform::ticks_ms();
    // Only http and https addresses are handed to the desktop.
    if (platform::open_url(url)) return true;
    on_url_open_failed(url);
    return false;
}

void LarkAppBase::on_url_open_failed(const std::string&) { url_pending_ = false; }

void LarkAppBase::on_url_opened(const std::string&) {
    url_pending_ = false;
    if (shut_down_after_url_) shutdown();
}

void LarkAppBase::on_crash() {
    set_music_volume(0.0);
    if (window_) window_->hide();
    crashed_ = true;
    apply_cursor();
}

std::string LarkAppBase::get_crash_info() {
    std::uint32_t seconds = platform::ticks_elapsed(load_tick_, platform::ticks_ms()) / 1000;
    char loaded[64];
    std::snprintf(loaded, sizeof loaded, "%02u:%02u:%02u", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    char thread[32];
    std::snprintf(thread, sizeof thread, "%llX", static_cast<unsigned long long>(main_thread_number_));
    return "Product: " + product_name + "\r\n" + "Version: " + product_version + "\r\n" + "Time Loaded: " + loaded +
           "\r\nFullscreen: " + (windowed_ ? "No" : "Yes") + "\r\nPrimary ThreadId: " + thread + "\r\n";
}

}  // namespace Lark
