// The desktop's input: which events it wants, the click on the playfield
// (ghosts, the session's click listeners, then the logic) and the keys.
#include "Core/game_action_listeners.h"
#include "Core/session.h"
#include "framework/widgets/widget_manager.h"
#include "logic/data/objs_data_reader.h"
#include "logic/dynamic_obj.h"
#include "logic/level_marking.h"
#include "platform/message_box.h"
#include "gui/app/screen_system.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/app/play_editor.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/obj_renderer.h"
#include "gui/play/star_effects.h"
#include "tovre/config/config_value.h"
#include "logic/mission.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace lg = logic;
namespace ev = larkui;

namespace {

// Decides which events the game desktop takes and sends each one on. Key presses go to handle_key,
// and key releases clear the arrow-key scroll flags. Left and right presses go either to the play
// click or to the level editor, depending on the game's editor mode. A play click goes first to
// the ghosts, then to the session's click listeners, and reaches the game logic only if no
// listener stops it. The F2, F3, P, F4, C and X keys only act when the "debug/@cheating" setting
// is on.
larkui::ConfigValueReadOnly<bool> g_input_cheating("debug/@cheating", false);
// A debugging aid: every click replays the open-object effect.
larkui::ConfigValueReadOnly<bool> g_play_open_obj("debug/@play_open_obj", false);

// Codes compared as they are with the values that the key events return.
enum Key : int {
    key_escape = 27,
    key_space = 32,
    key_left = 37,
    key_right = 39,
    key_f2 = 113,
    key_f3 = 114,
    key_f4 = 115,
    key_p = 80,
    key_c = 67,
    key_x = 88,
};

// True when the event's dynamic type is T or a class derived from T.
template <class T>
bool is(larkui::events::Event& event) {
    return dynamic_cast<T*>(&event) != nullptr;
}

}  // namespace

void GameDesktop::Impl_::wants_event(larkui::EventResult& result, larkui::events::Event& event) {
    // The desktop asks for every pointer, wheel, middle-button, character and key event, and no
    // other kind.
    result.set(is<ev::PositionEvent>(event) || is<ev::SelectPressEvent>(event) || is<ev::SelectReleaseEvent>(event) ||
               is<ev::ContextPressEvent>(event) || is<ev::ContextReleaseEvent>(event) ||
               is<ev::WheelEvent>(event) || is<ev::MiddlePressEvent>(event) || is<ev::MiddleReleaseEvent>(event) ||
               is<ev::CharEvent>(event) || is<ev::KeyPressEvent>(event) || is<ev::KeyReleaseEvent>(event));
}

void GameDesktop::Impl_::handle_event(larkui::EventResult& result, larkui::events::Event& event) {
    // An event that another widget has already taken does not reach the game.
    const bool free = event.consumer() == nullptr;
    if (auto* key = dynamic_cast<ev::KeyPressEvent*>(&event)) {
        if (free) handle_key(result, key->key());
    } else if (auto* release = dynamic_cast<ev::KeyReleaseEvent*>(&event)) {
        if (!free) return;
        if (release->key() == key_left) scroll_left_key = false;
        if (release->key() == key_right) scroll_right_key = false;
    } else if (is<ev::PositionEvent>(event)) {
        // Pointer moves are claimed only while the game runs, so a paused game leaves them to
        // other widgets.
        if (free && !game.is_paused()) result.set(true);
    } else if (is<ev::SelectPressEvent>(event)) {
        if (free && !game.is_paused()) {
            // In editor mode, a press over the editor's panel is left to the panel, but the event
            // is still claimed.
            if (game.editor_mode() == 0)
                click();
            else if (editor && !editor->panel_covers(system.mouse_position()))
                editor->on_playfield_click();
            result.set(true);
        }
        // The editor's press and release hooks run even for taken events and while paused, so each
        // press it sees has a matching release.
        if (editor) editor->on_left_press();
    } else if (is<ev::SelectReleaseEvent>(event)) {
        if (editor) editor->on_left_release();
    } else if (is<ev::ContextPressEvent>(event)) {
        if (free && !game.is_paused()) {
            if (game.editor_mode() == 1) switch_dyn_objs_at_cursor();
            result.set(true);
        }
        if (editor) editor->on_right_press();
    } else if (is<ev::ContextReleaseEvent>(event)) {
        if (editor) editor->on_right_release();
    }
}

void GameDesktop::Impl_::switch_dyn_objs_at_cursor() {
    if (!editor || editor->panel_covers(system.mouse_position())) return;
    const math::Point2f cursor = control.cursor_position();
    // Each dynamic object near the point moves on one state, and the editor's selection is
    // refreshed after each one.
    auto switch_at = [&](const math::Point2f& at) {
        for (const auto& weak : game.objects_near(at)) {
            const auto obj = boost::dynamic_pointer_cast<lg::DynamicObj>(weak.lock());
            if (!obj) continue;
            obj->switch_to_next_state();
            editor->refresh_selection();
        }
    };
    switch_at(cursor);
    if (game.level_marking().play_params().play_mode() == lg::PlayMode::search_differences) {
        // Only a cursor inside window 0 or 1 has a twin. For example, with the cursor in window 0,
        // the point becomes window-local through window 0, then goes back to the screen through
        // window 1. The same spot in the other picture then switches too.
        const int32_t i = game.window_at(cursor);
        if ((i == 0 || i == 1) && game.has_window(1 - i))
            switch_at(game.window(1 - i).to_screen(game.window(i).to_window(cursor)));
    }
}

void GameDesktop::Impl_::toggle_editor_mode() {
    core::ObjsDataReader& reader = session.objs_data_reader();
    // The places go to the level marking before the auto-fill check, so the check sees the edited
    // places. A failed check only warns and does not stop leaving the editor.
    if (game.editor_mode() == 1) {
        editor->hide_panel();
        reader.trim_masks();
        game.level_marking().set_places(editor->places());
        if (!game.level_marking().check_auto_fill(game)) {
            platform::MessageBoxRequest request;
            request.caption = "Error";
            request.text = "Алгоритм авторазметки не всегда сможет заполнить уровень в соответствии с заданием";
            platform::show_message_box(request);
        }
        interface.clear_tasks_list();
    } else {
        editor->show_panel();
        reader.expand_masks();
    }
    // The mode flips after the panel and mask work, and the editor is told of the new mode last.
    game.set_editor_mode(game.editor_mode() == 0 ? 1 : 0);
    if (game.editor_mode() == 1)
        editor->enter_editor_mode();
    else
        editor->leave_editor_mode();
}

void GameDesktop::Impl_::handle_key(larkui::EventResult& result, int key) {
    switch (key) {
    case key_escape:
        if (break_callback) {
            break_callback();
            result.set(true);
        }
        break;
    case key_space:
        if (pause_callback) pause_callback();
        break;
    case key_left:
        scroll_left_key = true;
        break;
    case key_right:
        scroll_right_key = true;
        break;
    case key_f2:
        if (g_input_cheating.value() && level_info.has_level_id()) save_game_to_autosave();
        break;
    case key_f3:
        // A resumed level is paused here, as load_autosave leaves that to its caller.
        if (g_input_cheating.value() && level_info.has_level_id() && load_autosave() && pause_callback)
            pause_callback();
        break;
    case key_p:
        // While an editor field has focus, a typed P is left to the field.
        if (g_input_cheating.value() && !(editor && editor->child_has_focus())) {
            write_profile_report(1.0f);
            reset_profile();
        }
        break;
    case key_f4:
        if (g_input_cheating.value() && editor) toggle_editor_mode();
        break;
    case key_c:
    case key_x:
        if (!g_input_cheating.value() || !editor) break;
        // In editor mode: copy and redo.
        if (editor->handle_key(key)) break;
        if (game.editor_mode() == 0 && game.mission()) {
            if (key == key_c)
                game.mission()->complete();
            else
                game.mission()->fail();
        }
        break;
    default:
        // The editor's keys.
        if (editor) editor->handle_key(key);
        break;
    }
}

void GameDesktop::Impl_::click() {
    const larkui::IntPoint mouse = system.mouse_position();
    // Ghosts first: a hit damages the big ghost.
    for (const auto& weak : std::vector<std::weak_ptr<GhostRenderer>>(ghosts))
        if (const auto ghost = weak.lock()) ghost->on_click(mouse.x, mouse.y);
    // The session's click listeners may take the click (the fairy).
    auto data = boost::shared_ptr<lg::GameActionData_OnClick>(new lg::GameActionData_OnClick);
    // A listener that sets proceed to false keeps the click from the game.
    session.game_action_listeners().dispatch(lg::GameAction(lg::GameActionType::click, data));
    // The game logic sees the click only in normal mode, away from the interface panel, and when
    // no listener stopped it.
    if (normal_mode && !interface.is_over_panel(mouse) && data->proceed) game.process_click();
    if (g_play_open_obj.value()) {
        // Every dynamic object that is drawn opens again.
        for (int32_t i = 0;; ++i) {
            // Counting stops at the first index that yields no live object. Objects without an
            // object renderer are skipped.
            const auto obj = game.nth_dyn_obj(i).lock();
            if (!obj) break;
            const auto r = std::dynamic_pointer_cast<ObjRenderer>(control.find_object_renderer(obj.get()));
            if (!r) continue;
            control.add_renderer(create_open_obj_effect(control, r->drawer().final_image(), r->image_position(),
                                                        obj->presentation(), {}));
        }
    }
}

}  // namespace tovre::varnok::gui
