// The desktop's answers to the logic's game actions, and the tip display.
#include "Core/game_action_listeners.h"
#include "Core/session.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/dialogs/dialogs.h"
#include "gui/minigames/minigame_screen.h"
#include "gui/play/animation_renderer.h"
#include "gui/play/ghost.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/star_effects.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/obj_renderer.h"
#include "tovre/config/config_value.h"
#include "larkui/sound_helpers.h"
#include "logic/dynamic_obj.h"
#include "logic/obj.h"
#include "logic/objs_data.h"
#include "tovre/exception.h"
#include "tovre/log.h"
#include "tovre/math/wrap_into_range.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

// Screen width from the config (800 when unset); show_tip passes it to tip_camera_scroll as the
// right screen edge.
larkui::ConfigValueReadOnly<int> g_reactions_screen_lx("screen/@lx", 800);

// Built on first use as a function-local static, so a mini-game failure can log before anything
// else has touched the channel.
const LogChannel& reactions_log() {
    static const LogChannel channel("Varnok.GameDesktop", log_error);
    return channel;
}

// Adds the game sound folder in front of a bare name, so callers pass only names such as "foul".
void play(const std::string& name) { larkui::play_sound("data//sound//game//" + name, false); }

// Yields the action's payload as T, or null when there is no payload or it is of another type;
// every caller checks the result before using it.
template <class T>
T* payload(const lg::GameAction& action) {
    return dynamic_cast<T*>(action.data.get());
}

}  // namespace

// Picks the scroll that brings into view the tip box lying farthest off screen. Only boxes wholly
// left of 0 or wholly right of width replace the kept edges. Of those, the left one with the
// smallest right edge and the right one with the largest left edge win. Boxes overlapping the
// screen are ignored.
std::optional<float> tip_camera_scroll(const std::vector<math::RectF>& boxes, float width) {
    float l_left = 0.0f, l_right = 0.0f, r_left = width, r_right = width;
    for (const math::RectF& box : boxes) {
        if (box.right < l_right) {
            l_left = box.left;
            l_right = box.right;
        } else if (box.left > r_left) {
            r_left = box.left;
            r_right = box.right;
        }
    }
    // a and b are how far the kept boxes lie beyond each edge. With width 800, boxes [-300,-200]
    // and [850,900] give a=200 and b=50, so the result is -300 and the left box's left edge lands
    // on the screen edge. If b were larger, the result would be r_right - width.
    const float a = -l_right, b = r_left - width;
    if (a > b) return l_left;
    if (b > a) return r_right - width;
    // Equal distances give no scroll. This includes the case where no box is off screen, because
    // then a = b = 0.
    return std::nullopt;
}

// The session's listeners hear every action before the desktop reacts to its type. Each payload is
// looked up by its own type, and a missing payload only skips the part that needs it.
void GameDesktop::Impl_::on_game_action(const lg::GameAction& action) {
    session.game_action_listeners().dispatch(action);
    switch (action.type) {
    case lg::GameActionType::load_finished: {
        // The player lost a life before the level was saved: say so. The
        // dialog's button closes it and play goes on.
        LoseLifeScreen* dialog = system.session_controller()->lose_life_screen();
        // The dialog's result pops the screen through the queue rather than at once.
        dialog->set_dialog_result_callback([this] { system.queue_pop_screen(); });
        system.queue_push_modal_screen(dialog);
        break;
    }
    case 2:
        TOVRE_THROW_RUNTIME_ERROR("NOT IMPLEMENTED");
    case lg::GameActionType::animation:
        if (auto* anim = payload<lg::GameActionAnimation>(action))
            control.add_renderer(std::make_shared<AnimationRenderer>(control, anim->name, anim->presentation, anim->time));
        break;
    case lg::GameActionType::light_source_changed:
        if (auto* change = payload<lg::GameActionLightSourceChange>(action))
            lighting.on_light_source_change(change->object);
        // This sound plays whether or not a change payload came with the action.
        play("light_source_changed");
        break;
    case lg::GameActionType::level_ready:
        lighting.on_init_game_objs();
        break;
    case lg::GameActionType::life_lost:
        // The interface's fouls box hands out one of its small ghosts; with
        // none left no big ghost comes.
        control.add_renderer(make_ghost_renderer(control, interface.pop_ghost()));
        play("foul");
        break;
    case lg::GameActionType::run_mini_game:
        start_mini_game(action);
        break;
    case lg::GameActionType::taken:
        if (auto* taken = payload<lg::GameActionTakeObj>(action)) {
            // Only an ObjRenderer supplies the final picture and position the take effect starts
            // from. Without one the effect is skipped, but the sound still plays.
            if (const auto r = std::dynamic_pointer_cast<ObjRenderer>(control.find_object_renderer(taken->object)))
                control.add_renderer(create_take_obj_effect(control, r->drawer().final_image(), r->image_position(),
                                                            taken->object->presentation()));
            play(taken->item ? "take_obj_to_inventory" : "take_obj");
        }
        break;
    case lg::GameActionType::unlock:
        if (auto* unlock = payload<lg::GameActionDynObjUnlock>(action)) {
            const auto* obj = static_cast<const lg::MaterialObj*>(unlock->object);
            const auto r = std::dynamic_pointer_cast<ObjRenderer>(control.find_object_renderer(obj));
            if (!r) {
                // Without a renderer no effect can end: the unlock completes
                // at once, so that the object does not stay locked.
                if (unlock->on_done) unlock->on_done();
                break;
            }
            // The payload's callback is copied out, and an empty one leaves on_complete empty
            // rather than wrapping a call to nothing.
            const boost::function<void()> done = unlock->on_done;
            std::function<void()> on_complete;
            if (done) on_complete = [done] { done(); };
            control.add_renderer(create_open_obj_effect(control, r->drawer().final_image(), r->image_position(),
                                                        obj->presentation(), std::move(on_complete)));
            play("dyn_obj_unlock");
        }
        break;
    case lg::GameActionType::dyn_obj_switched:
        if (auto* data = payload<lg::GameActionData_DynObj>(action)) {
            // The object is held weakly; if it is gone, no sound plays.
            const lg::DynamicObjPtr obj = data->object.lock();
            if (!obj) break;
            const auto* dyn = dynamic_cast<const lg::DynamicObjData*>(obj->data());
            if (!dyn || dyn->change_state_sound.empty()) break;
            const int n = static_cast<int>(obj->presentations().size());
            // With no presentations there is no range to wrap the state into, so no sound plays.
            if (n <= 0) break;
            // The state before the current one, wrapped into the presentation count, becomes the
            // sound's suffix: change_state_sound + "_" + s.
            const int s = math::wrap_into_range(obj->current_state() - 1, n);
            play(dyn->change_state_sound + "_" + std::to_string(s));
        }
        break;
    case lg::GameActionType::compound_obj_changed:
        play("compound_obj_changed");
        break;
    case lg::GameActionType::bad_click: {
        play("bad_click");
        // The tutor is asked even without a payload; when there is one, its proceed flag carries
        // the answer back to the logic.
        const bool count = tutor->may_count_bad_click();
        if (auto* bad = payload<lg::GameActionData_BadClick>(action)) bad->proceed = count;
        break;
    }
    default:
        break;
    }
}

// Builds the mini-game screen from the payload's type and id, ties its outcomes to the payload's
// on_finish, pushes it modally and pauses the game. A screen that fails to build leaves the game
// running and unpaused.
void GameDesktop::Impl_::start_mini_game(const lg::GameAction& action) {
    auto* run = payload<lg::GameActionRunMiniGame>(action);
    if (!run) return;
    std::shared_ptr<MiniGameScreen> screen;
    try {
        screen.reset(create_minigame_screen(system, run->mini_game_type, run->mini_game_id));
    } catch (const std::exception& e) {
        // A mini-game its settings cannot build stays locked; the level goes on.
        reactions_log().entry() << "mini-game \"" << run->mini_game_type << "\" \"" << run->mini_game_id
                                << "\" cannot start: " << e.what() << std::endl;
        return;
    }
    // Completing reports true and closing reports false; an empty on_finish ignores both.
    const boost::function<void(bool)> finish = run->on_finish;
    screen->set_on_complete([finish] {
        if (finish) finish(true);
    });
    screen->set_on_close([finish] {
        if (finish) finish(false);
    });
    // The level waits under the mini-game and goes on once it is popped.
    screen->set_on_popped([this] { game.resume(); });
    system.session_controller()->push_modal_screen(screen);
    game.pause();
}

// Matches each object to renderers by comparing pointers through the renderer's weak object
// reference, so the work grows with objects times renderers. Renderers that are not ObjRenderers
// are passed over.
void GameDesktop::Impl_::show_tip(const std::vector<lg::MaterialObj*>& objects) {
    for (lg::MaterialObj* obj : objects)
        for (const auto& r : renderers) {
            const auto o = r->object().lock();
            if (o && o.get() == obj)
                if (auto* renderer = dynamic_cast<ObjRenderer*>(r.get())) renderer->start_tip();
        }
    // One tip sound per call, none for an empty list.
    if (!objects.empty()) play("tip");
    // The camera turns toward the object farthest beyond an edge.
    std::vector<math::RectF> boxes;
    for (lg::MaterialObj* obj : objects) {
        math::RectF box;
        // Null objects and objects without a shape add no box, so they cannot steer the camera.
        if (obj && obj->shape()) boxes.push_back(obj->shape()->bounds(box));
    }
    // When no scroll is chosen, any auto scroll already under way is left as it is.
    if (const std::optional<float> scroll = tip_camera_scroll(boxes, static_cast<float>(g_reactions_screen_lx.value()))) {
        auto_scroll = true;
        auto_scroll_remaining = *scroll;
    }
}

}  // namespace tovre::varnok::gui
