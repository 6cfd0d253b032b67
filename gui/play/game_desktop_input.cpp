// The desktop's input: which events it wants, the click on the playfield
// (ghosts, the session's click listeners, then the logic) and the keys.
#include "Core/game_action_listeners.h"
#include "Core/session.h"
#include "gui/app/screen_system.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/ghost_renderer.h"
#include "larkui/config/config_value.h"
#include "logic/mission.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace lg = logic;
namespace ev = larkui;

namespace {

larkui::ConfigValueReadOnly<bool> g_cheating("debug/@cheating", false);

enum Key : int {
    key_escape = 27,
    key_space = 32,
    key_left = 37,
    key_right = 39,
    key_f2 = 113,
    key_f3 = 114,
    key_p = 80,
};

template <class T>
bool is(larkui::events::Event& event) {
    return dynamic_cast<T*>(&event) != nullptr;
}

}  // namespace

void GameDesktop::Impl_::wants_event(larkui::EventResult& result, larkui::events::Event& event) {
    result.set(is<ev::PositionEvent>(event) || is<ev::SelectPressEvent>(event) || is<ev::SelectReleaseEvent>(event) ||
               is<ev::ContextPressEvent>(event) || is<ev::ContextReleaseEvent>(event) ||
               is<ev::WheelEvent>(event) || is<ev::MiddlePressEvent>(event) || is<ev::MiddleReleaseEvent>(event) ||
               is<ev::CharEvent>(event) || is<ev::KeyPressEvent>(event) || is<ev::KeyReleaseEvent>(event));
}

void GameDesktop::Impl_::handle_event(larkui::EventResult& result, larkui::events::Event& event) {
    const bool free = event.consumer() == nullptr;
    if (auto* key = dynamic_cast<ev::KeyPressEvent*>(&event)) {
        if (free) handle_key(result, key->key());
    } else if (auto* release = dynamic_cast<ev::KeyReleaseEvent*>(&event)) {
        if (!free) return;
        if (release->key() == key_left) scroll_left_key = false;
        if (release->key() == key_right) scroll_right_key = false;
    } else if (is<ev::PositionEvent>(event)) {
        if (free && !game.is_paused()) result.set(true);
    } else if (is<ev::SelectPressEvent>(event)) {
        if (free && !game.is_paused()) {
            if (game.editor_mode() == 0) click();
            result.set(true);
        }
    } else if (is<ev::ContextPressEvent>(event)) {
        if (free && !game.is_paused()) result.set(true);
    }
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
        if (g_cheating.value() && level_info.has_level_id()) save_game_to_autosave();
        break;
    case key_f3:
        if (g_cheating.value() && level_info.has_level_id()) load_autosave();
        break;
    case key_p:
        if (g_cheating.value()) {
            write_profile_report(1.0f);
            reset_profile();
        }
        break;
    default:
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
    session.game_action_listeners().dispatch(lg::GameAction(lg::GameActionType::click, data));
    if (normal_mode && !interface.is_over_panel(mouse) && data->proceed) game.process_click();
}

}  // namespace tovre::varnok::gui
