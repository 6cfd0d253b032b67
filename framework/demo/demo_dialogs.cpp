// The demo navigation dialogs, built with the toolkit's dialog, list and
// edit widgets: "Marker List" (playback key L) lists the demo's markers that
// still lie ahead with the playing time left at each, and a double click
// jumps there; "Jump To Time" (playback key J) takes a time left before the
// end of the demo and jumps to it, keeping the last entry in the settings.
// Both are modal: the game stands still while they are open (the
// application runs their loop, LarkAppBase::run_demo_dialog).
#include "framework/app/lark_app.h"
#include "framework/demo/demo_link.h"
#include "framework/demo/demo_navigation.h"
#include "framework/font/sys_font.h"
#include "framework/widgets/dialog.h"
#include "framework/widgets/edit_widget.h"
#include "framework/widgets/list_widget.h"
#include "framework/widgets/widget_manager.h"

namespace Lark {

namespace {

// Ids of the two dialogs, apart from the game's own.
constexpr int marker_list_dialog_id = 0x7D30;
constexpr int jump_to_time_dialog_id = 0x7D31;
constexpr int control_id = 100;
// Dialog results as the desktop's dialogs give them.
constexpr int result_ok = 1;
constexpr int result_cancel = 2;
// The longest time text kept.
constexpr std::size_t max_time_text = 499;

struct MarkerClicks : ListListener {
    void on_list_clicked(int32_t, int32_t line, int32_t clicks) override {
        if (clicks == 2) chosen = line;
    }
    int32_t chosen = -1;
};

struct TimeEntry : EditListener {
    void on_edit_enter(int32_t, const std::string&) override { entered = true; }
    bool entered = false;
};

// The dialog made, placed and shown; null without a toolkit dialog.
Dialog* open_dialog(LarkAppBase& app, int id, const std::string& title, const std::string& footer, int buttons,
                    int height) {
    ShellDialog* shell = app.new_dialog(id, true, title, "", footer, buttons);
    auto* dialog = dynamic_cast<Dialog*>(shell);
    if (!dialog) {
        delete shell;
        return nullptr;
    }
    const int width = 320;
    dialog->place((app.width - width) / 2, (app.height - height) / 3, width, height);
    app.add_dialog_with_id(id, dialog);
    return dialog;
}

}  // namespace

int DemoLink::show_marker_list() {
    LarkAppBase& app = app_;
    std::vector<MarkerListEntry> entries =
        marker_list_entries(recorder_.markers(), app.update_count, recorder_.final_update_count(), app.frame_period);
    Dialog* dialog = open_dialog(app, marker_list_dialog_id, "Marker List", "Close", 3, 300);
    if (!dialog) return -1;
    SysFont font("Tahoma", 8);
    MarkerClicks clicks;
    ListWidget list(control_id, &font, &clicks);
    for (const MarkerListEntry& entry : entries) list.add_line(entry.text, false);
    list.place(24, 56, dialog->width - 48, dialog->height - 56 - 24 - dialog->button_height - 16);
    dialog->attach_child(&list);

    app.run_demo_dialog([&] {
        return clicks.chosen >= 0 || dialog->result() != -1 || app.get_dialog(marker_list_dialog_id) != dialog;
    });

    const bool jumped = clicks.chosen >= 0 && clicks.chosen < static_cast<int32_t>(entries.size()) &&
                        entries[static_cast<std::size_t>(clicks.chosen)].update_count > app.update_count;
    if (jumped) recorder_.jump_target = entries[static_cast<std::size_t>(clicks.chosen)].update_count;
    if (list.parent) list.parent->detach_child(&list);
    if (app.get_dialog(marker_list_dialog_id) == dialog) app.kill_dialog_by_id(marker_list_dialog_id);
    return jumped ? result_ok : result_cancel;
}

int DemoLink::show_jump_to_time() {
    LarkAppBase& app = app_;
    Dialog* dialog = open_dialog(app, jump_to_time_dialog_id, "Jump To Time", "", 2, 170);
    if (!dialog) return -1;
    TimeEntry entry;
    EditWidget edit(control_id, &entry);
    std::string last;
    if (app.read_setting_unrecorded(demo_jump_time_setting, last)) {
        // The last entry is offered again, all selected.
        edit.set_text(last, true);
        edit.hilite = 0;
        edit.cursor = static_cast<int32_t>(edit.text.size());
    }
    edit.place(24, 60, dialog->width - 48, 24);
    dialog->attach_child(&edit);
    if (auto* manager = dynamic_cast<WidgetManager*>(app.widget_tree())) manager->set_focus(&edit);

    app.run_demo_dialog([&] {
        return entry.entered || dialog->result() != -1 || app.get_dialog(jump_to_time_dialog_id) != dialog;
    });

    const bool ok = entry.entered || dialog->result() == 1000;
    if (ok) {
        std::string text = edit.text.substr(0, max_time_text);
        app.write_setting_unrecorded(demo_jump_time_setting, text);
        recorder_.jump_target = jump_target_for_time(text, recorder_.final_update_count(), app.frame_period);
    }
    if (edit.parent) edit.parent->detach_child(&edit);
    if (app.get_dialog(jump_to_time_dialog_id) == dialog) app.kill_dialog_by_id(jump_to_time_dialog_id);
    return ok ? result_ok : result_cancel;
}

}  // namespace Lark
