/*
 * Runs one level's play session: the object list, the level's windows and planes, inventory,
 * lives, tip charge, and the hooks that tell the view about added, refreshed and removed objects
 * and about game actions. start loads the level marking and then either restores a save or builds
 * the level. Each update advances objects, lets the mission check, then removes objects queued by
 * take and refreshes the index used for picking. Only one dynamic object can hold the close-up
 * window at a time, and while it does only that object and objects bound to it can be clicked.
 */
#include "logic/game.h"

#include <algorithm>

#include "logic/dynamic_obj.h"
#include "logic/logic_config.h"
#include "logic/logic_log.h"
#include "logic/generation/necessary_objects.h"
#include "logic/placed_objs.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::varnok::logic {

Game::Game() : m_num_lifes(config::num_lifes()), m_inventory(this) {
    // Every random choice of the level draws from the process-wide
    // generator, which the application seeds once per run (with the seed a
    // demo stores, so that a replayed level draws the same); callers that
    // want a fixed level seed it again before start.
}

Game::~Game() {
    // Objects keep a raw back pointer; make sure none outlives us with it.
    for (const auto& o : m_objects)
        if (o) o->detach();
}

// Copies every hook and the objects data manager from the creator. With new_game it also sets a
// fresh mission, starting items and lives (a negative count becomes 0) and a full tip charge.
void Game::take_creator(GameCreator& creator, bool new_game) {
    m_object_added_hook = creator.object_added_hook();
    m_object_refresh_hook = creator.object_refresh_hook();
    m_object_removed_hook = creator.object_removed_hook();
    m_actions_hook = creator.actions_hook();
    m_cursor_position_hook = creator.cursor_position_hook();
    m_obj_shape_hook = creator.obj_shape_hook();
    m_read_dynamic_obj_hook = creator.read_dynamic_obj_hook();
    m_read_presentation_hook = creator.read_presentation_hook();
    m_read_static_obj_hook = creator.read_static_obj_hook();
    m_objs_data_manager = creator.objs_data_manager();
    if (new_game) {
        set_mission(creator.create_mission());
        const GameStartState start = creator.start_state();
        m_inventory.set_items(start.items);
        m_lives = start.lives < 0 ? 0u : static_cast<uint32_t>(start.lives);
        m_tip_charge = 1.0f;
    }
}

void Game::start(GameCreator& creator, io::IStream* saved) {
    // Hooks are always taken; the new-game state is set below only when there is no save, after
    // the marking is loaded.
    take_creator(creator, false);
    m_level_marking.load(*this, creator.level_name(), true);
    if (saved) {
        // With a save, the state comes from load, and no objects are created here.
        load(*saved);
    } else {
        set_mission(creator.create_mission());
        const GameStartState start_state = creator.start_state();
        m_inventory.set_items(start_state.items);
        m_lives = start_state.lives < 0 ? 0u : static_cast<uint32_t>(start_state.lives);
        create_level_objs();
        m_tip_charge = 1.0f;
    }
    m_running = true;
}

void Game::build_geometry() {
    // The pick index is cleared together with the geometry it was built for.
    m_index.clear();
    m_windows.clear();
    for (const auto& w : m_level_marking.windows())
        m_windows.emplace_back(static_cast<float>(w.x), static_cast<float>(w.y), static_cast<float>(w.w),
                               static_cast<float>(w.h));
    const float lx = static_cast<float>(config::screen_lx());
    const float ly = static_cast<float>(config::screen_ly());
    m_planes.clear();
    for (const auto& p : m_level_marking.planes()) {
        const Point2f size(static_cast<float>(p.w), static_cast<float>(p.h));
        // Each plane is centred on the screen: a 1600 x 900 plane on a 1280 x 720 screen gets
        // origin (-160, -90).
        m_planes.push_back(PlanePtr(new Plane(Point2f((lx - size.x) * 0.5f, (ly - size.y) * 0.5f), size)));
    }
}

void Game::create_level_objs() {
    build_geometry();
    // Old objects are detached before they are dropped, so none keeps a back pointer to this game.
    for (const auto& o : m_objects)
        if (o) o->detach();
    m_objects.clear();
    m_pending_removals.clear();
    // Any close-up refers to an old object, so it is forgotten.
    m_dyn_obj_in_separate_window.reset();
    // Dynamic objects come first, so placed objects created below can bind to them by id.
    for (const auto& record : m_level_marking.dyn_objs()) create_dyn_obj(record);
    // Editor mode keeps only the marking's dynamic objects: no generation and no task list.
    if (!m_editor_mode) {
        GenerationResult result = m_level_marking.generate(*this);
        m_tasks_list = result.list;
        const auto& placements = result.placements;
        for (std::size_t i = 0; i < placements.size(); ++i)
            for (std::size_t j = i + 1; j < placements.size(); ++j)
                if (placements[i].presentation == placements[j].presentation)
                    raise_runtime_error(".\\logic\\Game.cpp", 670, "tovre::varnok::logic::Game::create_level_objs",
                                        "\xC2 \xEE\xE4\xED\xEE\xE9 \xEF\xEE\xE7\xE8\xF6\xE8\xE8 "
                                        "\xED\xE5\xF1\xEA\xEE\xEB\xFC\xEA\xEE \xEE\xE1\xFA\xE5\xEA\xF2\xEE\xE2");
        // Nothing is placed until every pair of placements has been checked for a repeated
        // presentation, which raises an error.
        for (const auto& placement : placements) create_placed_obj(placement);
    }
    // The necessary action's object starts inactive; update reactivates it once no tasks are
    // shown.
    if (m_tasks_list && m_tasks_list->necessary_action().is_set()) {
        if (auto obj = find_dyn_obj(m_tasks_list->necessary_action().dyn_obj_id).lock())
            obj->set_necessary_active(false);
    }
    // Sent last, after every object exists.
    send_action(GameActionType::level_ready, boost::shared_ptr<GameActionData>(new GameActionData));
}

void Game::set_editor_mode(int32_t flag) {
    // The level is rebuilt only when the mode actually changes.
    if (flag == m_editor_mode) return;
    m_editor_mode = flag;
    create_level_objs();
}

std::string Game::read_presentation(const DynObjRecord& record, const std::string& file, const std::string& path) {
    // An empty string when no hook was supplied.
    return m_read_presentation_hook ? m_read_presentation_hook(record, file, path) : std::string();
}

std::string Game::read_dynamic_obj(const std::string& file, const std::string& path) {
    return m_read_dynamic_obj_hook ? m_read_dynamic_obj_hook(file, path) : std::string();
}

void Game::reset_state() {
    // Resets counters and the time limit (to infinity) and drops the mission and the added,
    // removed and actions hooks; the refresh, cursor position and shape hooks stay.
    m_counter = 0;
    m_time_limit = std::numeric_limits<float>::infinity();
    m_num_lifes = config::num_lifes();
    m_elapsed_time = 0.0f;
    m_mission.reset();
    m_object_added_hook.clear();
    m_object_removed_hook.clear();
    m_actions_hook.clear();
    m_running = false;
    m_load_notice = false;
    m_bad_clicks.reset();
    m_cursor_kind = 0;
    m_tip_charge = 1.0f;
}

void Game::set_mission(const MissionPtr& m) {
    m_mission = m;
    // The mission gets a raw back pointer to this game; a null mission is stored without one.
    if (m_mission) m_mission->set_game(this);
}

// Unlike build_geometry, takes explicit windows and plane sizes and also drops every object, so
// objects are created again afterwards.
void Game::set_geometry(const std::vector<LevelWindow>& windows, const std::vector<Point2f>& plane_sizes) {
    m_windows = windows;
    m_planes.clear();
    const float lx = static_cast<float>(config::screen_lx());
    const float ly = static_cast<float>(config::screen_ly());
    for (const Point2f& size : plane_sizes)
        m_planes.push_back(PlanePtr(new Plane(Point2f((lx - size.x) * 0.5f, (ly - size.y) * 0.5f), size)));
    for (const auto& o : m_objects)
        if (o) o->detach();
    m_objects.clear();
    m_pending_removals.clear();
    m_index.clear();
}

boost::shared_ptr<DynamicObj> Game::create_dyn_obj(const DynObjRecord& record) {
    if (record.states.empty()) {
        // A dynamic object needs at least one state to be shown or clicked.
        log_error("Logic.Game", "dynamic object \"" + record.id + "\" (" + record.name +
                                    ") has no states and is skipped");
        return {};
    }
    boost::shared_ptr<DynamicObj> obj(new DynamicObj);
    obj->set_name(record.name);
    obj->set_id(record.id);
    // A key lock is set first; when both mini-game fields are present, a mini-game lock is added
    // too, and on_click then prefers the mini-game.
    if (record.locked) obj->lock_with_key(record.key_name);
    if (!record.mini_game_type.empty() && !record.mini_game_id.empty())
        obj->lock_with_mini_game(record.mini_game_type, record.mini_game_id);
    for (const auto& st : record.states) obj->add_state(st);
    add_object(obj);
    return obj;
}

boost::shared_ptr<MaterialObj> Game::create_placed_obj(const ObjPlacement& placement) {
    // Null, and nothing added, when there is no data manager, no data for the name, or an unknown
    // data kind.
    if (!m_objs_data_manager) return {};
    const auto data = m_objs_data_manager->find_obj_data(placement.obj_name);
    if (!data) return {};
    boost::shared_ptr<MaterialObj> obj;
    // Each downcast below depends on kind() matching the data's real type.
    switch (data->kind()) {
        case kStaticData:
            obj.reset(new StaticObj);
            break;
        case kAnimatedData: {
            auto* a = new AnimatedObj;
            obj.reset(a);
            a->set_states(static_cast<const AnimatedObjData&>(*data).states);
            break;
        }
        case kCompoundData: {
            auto* c = new CompoundObj;
            obj.reset(c);
            c->set_data(static_cast<const CompoundObjData&>(*data));
            break;
        }
        default:
            return {};
    }
    obj->set_name(placement.obj_name);
    obj->set_presentation(placement.presentation);
    obj->set_shadow(placement.shadow_name, placement.shadow_offset);
    obj->set_light_on(placement.light_on);
    // Binding finds the dynamic object by id, so it has to exist already; create_level_objs
    // ensures this.
    if (!placement.bound_obj_id.empty()) obj->bind(find_dyn_obj(placement.bound_obj_id), placement.presentations);
    add_object(obj);
    return obj;
}

void Game::add_object(const ObjPtr& obj) {
    if (!obj) return;
    m_objects.push_back(obj);
    // A new object marks the pick index stale, so the next query rebuilds it.
    m_index_stale = true;
    // Material objects go through notify_object_added (hook, then attach); other objects are
    // attached directly.
    if (auto m = boost::dynamic_pointer_cast<MaterialObj>(obj))
        notify_object_added(m);
    else
        obj->attach(this);
}

void Game::notify_object_added(const MaterialObjPtr& obj) {
    if (m_object_added_hook) m_object_added_hook(boost::weak_ptr<MaterialObj>(obj));
    obj->attach(this);
}

void Game::update(float dt) {
    ProfileScope scope("Game::update()");
    // While paused or not started nothing advances, not even the elapsed time.
    if (!m_running || m_pause_count > 0) return;
    // Cleared every frame and set again by object updates, such as DynamicObj's lock cursors.
    m_cursor_kind = 0;
    m_elapsed_time += dt;
    // The necessary object is activated only once no tasks are shown; set_necessary_active ignores
    // repeats.
    if (m_tasks_list && m_tasks_list->shown_tasks().empty() && m_tasks_list->necessary_action().is_set()) {
        if (auto obj = find_dyn_obj(m_tasks_list->necessary_action().dyn_obj_id).lock())
            obj->set_necessary_active(true);
    }
    // Objects may add objects while they update (spawning); the list keeps
    // its iterators valid and new objects are updated in the same pass.
    // Taken objects leave the list only after the pass, so the list's own
    // pointer keeps each object alive while it updates.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if (Obj* obj = it->get()) obj->update(dt);
    }
    // The mission checks only after every object has updated this frame.
    if (m_mission) m_mission->check();
    // Removals come before the index refresh, so taken objects cannot be picked.
    process_removals();
    m_index.refresh(m_objects, m_windows.size(), m_planes.size());
    m_index_stale = false;
    m_bad_clicks.decay(dt);
}

void Game::take(MaterialObj* obj) {
    // The action reports whether the object's data marks it as an item; a null object still sends
    // it but queues nothing.
    const ObjData* data = obj ? obj->data() : nullptr;
    send_action(GameActionType::taken,
                boost::shared_ptr<GameActionData>(new GameActionTakeObj(obj, data && data->item)));
    // The object is only queued here and erased in process_removals, after the update pass.
    if (obj) m_pending_removals.insert(obj);
}

void Game::process_removals() {
    if (m_pending_removals.empty()) return;
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (*it && m_pending_removals.count(it->get())) {
            const ObjPtr obj = *it;
            obj->detach();
            // The removed hook gets a weak handle while obj still holds a strong one, after the
            // game has detached it.
            if (m_object_removed_hook) m_object_removed_hook(ObjWeak(obj));
            it = m_objects.erase(it);
        } else {
            ++it;
        }
    }
    m_pending_removals.clear();
}

void Game::lose_life() {
    // Lives never go below zero; at zero no action is sent.
    if (m_lives == 0) return;
    --m_lives;
    send_action(GameActionType::life_lost);
}

void Game::add_tip_charge(float amount) {
    m_tip_charge += amount;
    // Clamped at 1: 0.7 + 0.5 gives 1.
    if (m_tip_charge > 1.0f) m_tip_charge = 1.0f;
}

std::vector<MaterialObj*> Game::use_tip() {
    std::vector<MaterialObj*> out;
    // Only a charge of exactly 1 allows a tip, and the charge is spent only if some object was
    // found.
    if (m_tip_charge != 1.0f) return out;
    // Taken objects leave first, so they are never offered as tips.
    process_removals();
    if (m_tasks_list) m_tasks_list->find_tip_objects(out, m_objects);
    if (out.empty()) return out;
    m_tip_charge = 0.0f;
    send_action(GameActionType::tip_used);
    return out;
}

void Game::send_action(const GameActionPtr& action) { m_actions_hook(action); }

void Game::send_action(int32_t type, const boost::shared_ptr<GameActionData>& data) {
    send_action(GameActionPtr(new GameAction(type, data)));
}

void Game::notify_object_refresh(MaterialObj* obj) {
    if (m_object_refresh_hook) m_object_refresh_hook(obj);
}

// A linear search for the shared pointer that owns a raw pointer; null when it is not in the list.
ObjPtr Game::find_object(const Obj* obj) const {
    if (!obj) return {};
    for (const auto& o : m_objects)
        if (o.get() == obj) return o;
    return {};
}

// The first dynamic object with the id in list order; an empty handle when none matches.
boost::weak_ptr<DynamicObj> Game::find_dyn_obj(const std::string& id) const {
    for (const auto& o : m_objects) {
        if (auto d = boost::dynamic_pointer_cast<DynamicObj>(o); d && d->id() == id) return d;
    }
    return {};
}

// n counts dynamic objects only: n = 1 returns the second DynamicObj in the list, whatever lies
// between.
boost::weak_ptr<DynamicObj> Game::nth_dyn_obj(int32_t n) const {
    if (n < 0) return {};
    for (const auto& o : m_objects) {
        if (auto d = boost::dynamic_pointer_cast<DynamicObj>(o)) {
            if (n == 0) return d;
            --n;
        }
    }
    return {};
}

bool Game::can_click(const MaterialObj* obj) const {
    // With no close-up every object is clickable; otherwise a null object never is.
    const auto shown = m_dyn_obj_in_separate_window.lock();
    if (!shown) return true;
    if (!obj) return false;
    if (obj == shown.get()) return true;
    return obj->bound_dyn_obj().lock() == shown;
}

void Game::open_separate_window(const boost::weak_ptr<DynamicObj>& obj) {
    // A close-up is not expected in search-differences mode; the failure is only logged, and the
    // window still opens.
    if (m_level_marking.play_params().play_mode() == PlayMode::search_differences)
        log_expect_failed("level_marking().play_params().play_mode() != search_differences");
    // A close-up already open is switched away first, which closes it.
    if (auto shown = m_dyn_obj_in_separate_window.lock()) shown->switch_to_next_state();
    // switch_to_next_state calls close_separate_window, which has to reset the handle before the
    // new one is stored.
    if (!m_dyn_obj_in_separate_window.expired()) log_expect_failed("m_dyn_obj_in_separate_window.expired()");
    m_dyn_obj_in_separate_window = obj;
}

void Game::close_separate_window(const DynamicObj* obj) {
    // Only the object currently shown may close it; any other object is logged and changes
    // nothing.
    if (m_dyn_obj_in_separate_window.lock().get() != obj) {
        log_expect_failed("m_dyn_obj_in_separate_window.lock().get() == obj");
        return;
    }
    m_dyn_obj_in_separate_window.reset();
}

void Game::refresh_index_if_needed() {
    // Objects that entered since the last update (spawned ones, a level just
    // built or loaded) are pickable at once.
    if (!m_index_stale) return;
    m_index.refresh(m_objects, m_windows.size(), m_planes.size());
    m_index_stale = false;
}

std::vector<MaterialObjWeak> Game::objects_near(const Point2f& screen_point) {
    // A query rebuilds the index only when it is stale.
    refresh_index_if_needed();
    return m_index.objects_near(*this, screen_point);
}

MaterialObjPtr Game::object_at(const Point2f& screen_point) {
    refresh_index_if_needed();
    return m_index.object_at(*this, screen_point);
}

Point2f Game::cursor_position() const {
    // (-1, -1) when no hook was supplied.
    return m_cursor_position_hook ? m_cursor_position_hook() : Point2f(-1.0f, -1.0f);
}

boost::shared_ptr<Shape> Game::obj_shape(MaterialObj* obj) const {
    return m_obj_shape_hook ? m_obj_shape_hook(obj) : boost::shared_ptr<Shape>();
}

const LevelWindow& Game::window(int32_t i) const {
    // An index from a damaged level or save answers an empty window instead
    // of reading past the list.
    static const LevelWindow none;
    return has_window(i) ? m_windows[static_cast<std::size_t>(i)] : none;
}

// The first window containing the point wins; -1 when none does.
int32_t Game::window_at(const Point2f& p) const {
    for (std::size_t i = 0; i < m_windows.size(); ++i)
        if (m_windows[i].contains(p)) return static_cast<int32_t>(i);
    return -1;
}

Plane* Game::plane(int32_t i) const {
    // Null for an out-of-range index.
    if (i < 0 || static_cast<std::size_t>(i) >= m_planes.size()) return nullptr;
    return m_planes[static_cast<std::size_t>(i)].get();
}

// Passes the planes and the screen width to the free scroll_planes.
void Game::scroll_planes(float dx) { logic::scroll_planes(m_planes, dx, config::screen_lx()); }

}  // namespace tovre::varnok::logic
