// The editor's keys: what the game desktop leaves to the editor it holds.
#include "framework/widgets/widget_manager.h"
#include "gui/editor/editor_interface.h"
#include "gui/play/game_desktop.h"
#include "logic/game.h"

namespace tovre::varnok::gui {

namespace {

// The virtual-key codes of the editor's keys.
enum EditorKey : int {
    editor_key_f5 = 116,
    editor_key_f6 = 117,
    editor_key_f7 = 118,
    editor_key_c = 67,
    editor_key_x = 88,
    editor_key_v = 86,
    editor_key_z = 90,
    editor_key_d = 68,
    editor_key_t = 84,
    editor_key_m = 77,
    editor_key_s = 83,
    editor_key_e = 69,
    editor_key_plus = 187,
    editor_key_minus = 189,
    editor_key_delete = 46,
};

}  // namespace

bool EditorInterface::handle_key(int key) {
    switch (key) {
    case editor_key_f5:
        show_left();
        return true;
    case editor_key_f6:
        hide();
        return true;
    case editor_key_f7:
        show_right();
        return true;
    default:
        break;
    }
    // The tool keys work in editor mode while no control of the panel holds
    // the keyboard focus.
    if (desktop_.game().editor_mode() != 1 || child_has_focus()) return false;
    switch (key) {
    case editor_key_c:
        copy_drawing_params();
        return true;
    case editor_key_x:
        redo();
        return true;
    case editor_key_v:
        paste_drawing_params();
        return true;
    case editor_key_z:
        undo();
        return true;
    case editor_key_d:
    case editor_key_t:
    case editor_key_m:
    case editor_key_s:
    case editor_key_e:
        set_mode(key == editor_key_d ? 0 : key == editor_key_t ? 1 : key == editor_key_m ? 2 : key == editor_key_s ? 3 : 4);
        return true;
    case editor_key_plus:
        next_plane();
        return true;
    case editor_key_minus:
        previous_plane();
        return true;
    case editor_key_delete: {
        const Lark::WidgetManager* manager = desktop_.widget()->manager;
        const Lark::Widget* focus = manager ? manager->focus_widget : nullptr;
        if (!(focus && focus->has_focus)) delete_place();
        return true;
    }
    default:
        return false;
    }
}

}  // namespace tovre::varnok::gui
