#include "gui/play/simple_game_creator.h"

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/play/game_desktop.h"
#include "gui/play/obj_renderer.h"
#include "tovre/config/config_value.h"
#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/mission.h"
#include "logic/obj.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

// A developer's switch, off (-1) by default: the logic's generator is seeded
// with it right before a level starts, so that a level comes out as
// tools/level_runner shows it for the same seed.
larkui::ConfigValueReadOnly<int> g_logic_seed("debug/@logic_seed", -1);

core::CampaignPlayer* campaign_player_of(core::SingleSession& session) {
    const auto profile = session.profile();
    return profile ? profile->campaign_player().get() : nullptr;
}

}  // namespace

boost::shared_ptr<lg::Mission> SimpleGameCreator::create_mission() { return boost::shared_ptr<lg::Mission>(new lg::Mission); }

lg::ObjectAddedHook SimpleGameCreator::object_added_hook() {
    return [this](const boost::weak_ptr<lg::MaterialObj>& weak) {
        if (weak.lock()) desktop_.add_renderer(std::make_shared<ObjRenderer>(desktop_, weak));
    };
}

lg::ObjectRefreshHook SimpleGameCreator::object_refresh_hook() {
    return [this](lg::MaterialObj* obj) {
        // Every renderer of the object leaves the list; the object gets one
        // new renderer at the end (none when it had none).
        const boost::weak_ptr<lg::MaterialObj> weak = desktop_.drop_object_renderers(obj);
        if (!weak.expired()) desktop_.add_renderer(std::make_shared<ObjRenderer>(desktop_, weak));
    };
}

lg::ObjectRemovedHook SimpleGameCreator::object_removed_hook() {
    // Object renderers expire by themselves once their object is gone.
    return [](const boost::weak_ptr<lg::Obj>&) {};
}

lg::ActionsHook SimpleGameCreator::actions_hook() {
    return [this](const boost::shared_ptr<lg::GameAction>& action) { desktop_.on_game_action(action); };
}

lg::CursorPositionHook SimpleGameCreator::cursor_position_hook() {
    return [this] { return desktop_.cursor_position(); };
}

lg::ObjShapeHook SimpleGameCreator::obj_shape_hook() {
    return [this](lg::MaterialObj* obj) { return desktop_.obj_shape_function(obj); };
}

lg::ReadPresentationHook SimpleGameCreator::read_presentation_hook() { return readers_.presentation_hook(); }
lg::ReadObjHook SimpleGameCreator::read_dynamic_obj_hook() { return readers_.dynamic_obj_hook(); }
lg::ReadObjHook SimpleGameCreator::read_static_obj_hook() { return readers_.static_obj_hook(); }

boost::shared_ptr<lg::ObjsDataManager> SimpleGameCreator::objs_data_manager() {
    // An object whose picture is missing is left out of the level (logged):
    // it is neither placed at random nor asked for, so the level stays
    // winnable. With every picture there the level is drawn as before.
    return boost::shared_ptr<lg::ObjsDataManager>(
        new lg::ObjsDataManager(desktop_.session().objs_data_reader().playable_manager()));
}

lg::GameStartState SimpleGameCreator::start_state() {
    lg::GameStartState state;
    if (core::CampaignPlayer* player = campaign_player_of(desktop_.session())) {
        const core::GameProgress& progress = player->progress[0];
        state.first = static_cast<int32_t>(progress.tips);
        state.lives = static_cast<int32_t>(progress.lives);
        for (const core::InventoryItem& item : progress.inventory) state.items.emplace_back(item.name, item.count);
    }
    return state;
}

std::string SimpleGameCreator::level_name() { return desktop_.level_info().name; }

void SimpleGameCreator::start_new_game() {
    lg::Game& game = desktop_.game();
    if (g_logic_seed.value() >= 0) tovre::srand(static_cast<std::uint32_t>(g_logic_seed.value()));
    game.start(*this);
    core::CampaignPlayer* player = campaign_player_of(desktop_.session());
    if (!player) return;
    // Lives and points carried from the last won level (campaign mode only).
    if (player->has_saved_position()) {
        const core::SavedPosition& carried = player->saved_position();
        game.set_lives(static_cast<uint32_t>(carried.x < 0 ? 0 : carried.x));
        game.set_counter(carried.y);
    }
    core::Stats& stats = player->current_mode_stats();
    stats.reset();
    stats.set_counter(game.counter());
    stats.set_reference_value(game.elapsed_time());
}

void SimpleGameCreator::start_from_stream(io::IStream& in) { desktop_.game().start(*this, &in); }

}  // namespace tovre::varnok::gui
