// One running level: its windows, planes, runtime objects, task list,
// mission, inventory, lives, tip charge and the hooks into the play view.
// Everything it wants the outside to know leaves as a game action through
// the creator's actions hook, synchronously.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <limits>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "logic/clicks.h"
#include "logic/game_action.h"
#include "logic/game_creator.h"
#include "logic/geometry.h"
#include "logic/inventory.h"
#include "logic/level_marking.h"
#include "logic/level_records.h"
#include "logic/mission.h"
#include "logic/obj.h"
#include "logic/objs_data.h"
#include "logic/planes.h"
#include "logic/spatial_index.h"
#include "logic/tasks_list.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class DynamicObj;

class Game {
public:
    using ObjList = std::list<ObjPtr>;

    Game();
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Starts the level: takes the creator's hooks and catalogue, loads the
    // level description, then either reads the saved game from `saved` or
    // starts a new one (mission, lives, items, objects and tasks); running
    // afterwards. Errors of the level files, the generation or the saved
    // stream are raised.
    void start(GameCreator& creator, io::IStream* saved = nullptr);

    // Windows and planes from the level description, the level's dynamic
    // objects and, unless in editor mode, the generated tasks and placed
    // objects. Raises when two placements share one position.
    void create_level_objs();

    // The hook and catalogue part of start (and, for a new game, mission,
    // lives and items), for building a level without level files.
    void take_creator(GameCreator& creator, bool new_game);

    // Clears hooks that point into the play view and per-run values.
    void reset_state();

    // Windows from rectangles (x, y, w, h) and planes centred on the screen
    // from their sizes; drops every object (a level without level files).
    void set_geometry(const std::vector<LevelWindow>& windows, const std::vector<Point2f>& plane_sizes);

    boost::shared_ptr<DynamicObj> create_dyn_obj(const DynObjRecord& record);
    boost::shared_ptr<MaterialObj> create_placed_obj(const ObjPlacement& placement);
    void add_object(const ObjPtr& obj);
    void notify_object_added(const MaterialObjPtr& obj);

    void update(float dt);
    // One click at the mouse position: takes, pairs, differences, object
    // reactions, or a bad click.
    void process_click();
    void take(MaterialObj* obj);
    void process_removals();
    void lose_life();
    void add_tip_charge(float amount);
    std::vector<MaterialObj*> use_tip();

    void send_action(const GameActionPtr& action);
    void send_action(int32_t type, const boost::shared_ptr<GameActionData>& data = {});
    void notify_object_refresh(MaterialObj* obj);

    ObjPtr find_object(const Obj* obj) const;
    boost::weak_ptr<DynamicObj> find_dyn_obj(const std::string& id) const;
    boost::weak_ptr<DynamicObj> nth_dyn_obj(int32_t n) const;

    // A click reaches `obj` only when no dynamic object is in the separate
    // window, or when obj is that object or bound to it.
    bool can_click(const MaterialObj* obj) const;
    void open_separate_window(const boost::weak_ptr<DynamicObj>& obj);
    void close_separate_window(const DynamicObj* obj);
    const boost::weak_ptr<DynamicObj>& dyn_obj_in_separate_window() const { return m_dyn_obj_in_separate_window; }

    // The objects under or near the screen point, front (highest level)
    // first (the picking index). Objects added since the last update are
    // indexed first.
    std::vector<MaterialObjWeak> objects_near(const Point2f& screen_point);
    // The front object whose hit shape holds the point, or empty.
    MaterialObjPtr object_at(const Point2f& screen_point);
    const ObjsSpatialIndex& index() const { return m_index; }

    void pause() { ++m_pause_count; }
    void resume() { --m_pause_count; }
    bool is_paused() const { return m_pause_count > 0; }
    bool running() const { return m_running; }
    void set_running(bool r) { m_running = r; }

    void set_cursor_kind(int32_t kind) { m_cursor_kind = kind; }
    int32_t cursor_kind() const { return m_cursor_kind; }
    Point2f cursor_position() const;
    boost::shared_ptr<Shape> obj_shape(MaterialObj* obj) const;

    void set_editor_mode(int32_t flag);
    std::string read_presentation(const DynObjRecord& record, const std::string& file, const std::string& path);
    std::string read_dynamic_obj(const std::string& file, const std::string& path);

    // Windows outside the list answer an empty window (0, 0, 0, 0).
    const LevelWindow& window(int32_t i) const;
    bool has_window(int32_t i) const { return i >= 0 && static_cast<std::size_t>(i) < m_windows.size(); }
    int32_t window_at(const Point2f& screen_point) const;
    Plane* plane(int32_t i) const;
    void scroll_planes(float dx);

    const MissionPtr& mission() const { return m_mission; }
    void set_mission(const MissionPtr& m);
    const TasksListPtr& tasks_list() const { return m_tasks_list; }
    void set_tasks_list(const TasksListPtr& list) { m_tasks_list = list; }
    const boost::shared_ptr<ObjsDataManager>& objs_data_manager() const { return m_objs_data_manager; }
    void set_objs_data_manager(const boost::shared_ptr<ObjsDataManager>& m) { m_objs_data_manager = m; }
    Inventory& inventory() { return m_inventory; }
    const Inventory& inventory() const { return m_inventory; }
    uint32_t lives() const { return m_lives; }
    void set_lives(uint32_t n) { m_lives = n; }
    float elapsed_time() const { return m_elapsed_time; }
    float tip_charge() const { return m_tip_charge; }
    const ObjList& objects() const { return m_objects; }
    const std::vector<LevelWindow>& windows() const { return m_windows; }
    const std::vector<PlanePtr>& planes() const { return m_planes; }
    int32_t editor_mode() const { return m_editor_mode; }
    bool is_pending_removal(const Obj* obj) const { return m_pending_removals.count(obj) != 0; }
    const LevelMarking& level_marking() const { return m_level_marking; }
    LevelMarking& level_marking() { return m_level_marking; }
    const BadClicks& bad_clicks() const { return m_bad_clicks; }
    const PairsClickProcessor& pairs_processor() const { return m_pairs_processor; }
    int32_t pause_count() const { return m_pause_count; }
    // The points.
    int32_t counter() const { return m_counter; }
    void set_counter(int32_t n) { m_counter = n; }
    int32_t num_lifes() const { return m_num_lifes; }

    // The game body of an autosave; save runs the removal pass first. load
    // expects a Game that start() is loading; a damaged body is raised by
    // the stream.
    void save(io::OStream& s);
    void load(io::IStream& s);

private:
    bool search_click(const Point2f& point);
    void bad_click();
    void refresh_index_if_needed();
    void build_geometry();

    int32_t m_pause_count = 0;
    bool m_running = false;
    float m_elapsed_time = 0.0f;
    float m_time_limit = std::numeric_limits<float>::infinity();
    bool m_load_notice = false;
    int32_t m_num_lifes = 3;
    int32_t m_counter = 0;
    MissionPtr m_mission;
    ObjectAddedHook m_object_added_hook;
    ObjectRefreshHook m_object_refresh_hook;
    ObjectRemovedHook m_object_removed_hook;
    ActionsHook m_actions_hook;
    CursorPositionHook m_cursor_position_hook;
    ObjShapeHook m_obj_shape_hook;
    ReadPresentationHook m_read_presentation_hook;
    ReadObjHook m_read_dynamic_obj_hook;
    ReadObjHook m_read_static_obj_hook;
    std::vector<LevelWindow> m_windows;
    std::vector<PlanePtr> m_planes;
    ObjList m_objects;
    ObjsSpatialIndex m_index;
    bool m_index_stale = false;
    LevelMarking m_level_marking;
    int32_t m_editor_mode = 0;
    Inventory m_inventory;
    float m_tip_charge = 1.0f;
    uint32_t m_lives = 0;
    std::set<const Obj*> m_pending_removals;
    TasksListPtr m_tasks_list;
    boost::shared_ptr<ObjsDataManager> m_objs_data_manager;
    PairsClickProcessor m_pairs_processor{this};
    DifferencesClickProcessor m_differences_processor{this};
    BadClicks m_bad_clicks;
    int32_t m_cursor_kind = 0;
    boost::weak_ptr<DynamicObj> m_dyn_obj_in_separate_window;
};

}  // namespace tovre::varnok::logic
