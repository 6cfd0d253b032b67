// The playfield of the game screen: the control that owns everything one
// running level needs on the view side - the logic game and the creator
// that feeds it, the renderers, the in-game interface, the lighting, the
// tutor, the ambient sounds of the level and the fairy's timer. It prepares
// the level (from its autosave or new) and hands it to the level-loading
// screen, runs the logic and the camera every step, reacts to the logic's
// game actions, takes the player's clicks and keys, and draws the scene.
//
// The game screen makes one, gives it its dialogs' callbacks and calls
// prepare_game at its first step and calculate at every later one:
//
//   GameDesktop desktop(root, system, info);
//   desktop.set_pause_callback([&] { open_pause_screen(); });
//   desktop.prepare_game();      // pushes the level-loading screen for a campaign level
//   desktop.calculate();         // once per fixed step while enabled
//
// Main thread only. While the level-loading screen's worker walks the
// renderer list the desktop is disabled and leaves the list alone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "gui/play/basic_renderer.h"
#include "gui/play/interface.h"
#include "gui/play/level_info.h"
#include "gui/play/play_context.h"
#include "larkui/controls.h"
#include "logic/game_action.h"

namespace tovre::varnok {
class Tutor;
namespace core {
class GameActionListeners;
class ImagesCache;
class ObjsDataReader;
class SingleSession;
}  // namespace core
namespace logic {
class Game;
class MaterialObj;
class Shape;
}  // namespace logic
}  // namespace tovre::varnok

namespace tovre::varnok::gui {

class EditorInterface;
class GhostRenderer;
class Interface;
class Lighting;
class ScreenSystem;
class SessionControllerBase;

class GameDesktop : public larkui::Control, public PlayContext {
public:
    using Callback = std::function<void()>;

    // A child of `parent` covering the playfield; `info` may be null (no
    // level: the desktop then stands idle until set_level_info).
    GameDesktop(larkui::Control& parent, ScreenSystem& system, const std::shared_ptr<LevelInfo>& info);
    ~GameDesktop() override;

    // ---- the level's road ----
    // Starts the level (from its autosave when the session has one for the
    // level's id, else new), then shows the level-loading screen for a
    // campaign level; without a level id play starts at once.
    void prepare_game();
    // The per-step update (the game screen calls it while enabled).
    void calculate();
    // Resets the game; the level is no longer prepared.
    void restart();
    // Writes the level autosave when prepared and the mission runs.
    void autosave_if_running();
    bool prepared() const;

    void set_break_callback(Callback callback);
    void set_pause_callback(Callback callback);
    void set_mission_failed_callback(Callback callback);
    // After the player closed the level-complete dialog.
    void set_level_complete_callback(Callback callback);
    // When the level is won, before the level-complete dialog shows: the
    // win is recorded (and saved) there, so that it outlives a program that
    // ends on the dialog.
    void set_level_won_callback(Callback callback);
    void set_level_end_callback(Callback callback);

    // ---- what the play view's parts ask of the desktop ----
    logic::Game& game() override;
    core::SingleSession& session();
    ScreenSystem& screen_system();
    SessionControllerBase& session_controller();
    core::ImagesCache& image_cache() override;
    Interface& interface();
    Lighting& lighting();
    Tutor& tutor();
    // The level editor; null unless "debug/@cheating" was on when the
    // desktop was made.
    EditorInterface* editor();
    const LevelInfo& level_info() const;
    void set_level_info(const LevelInfo& info);
    const core::LevelID* level_id() const;
    bool has_level_id() const;

    void pause();
    void resume();
    bool is_paused() const;
    // The level clock in seconds.
    float game_time() const override;
    larkui::IntPoint mouse_position() override;
    math::Point2f cursor_position();

    void add_renderer(const std::shared_ptr<BasicRenderer>& renderer) override;
    std::shared_ptr<BasicRenderer> find_renderer(const BasicRenderer* renderer) const override;
    std::shared_ptr<BasicRenderer> find_object_renderer(const logic::MaterialObj* obj) const;
    const RendererList& renderers() const;
    // Removes every renderer of the object; the object as the last removed
    // one showed it (empty when none did).
    boost::weak_ptr<logic::MaterialObj> drop_object_renderers(const logic::MaterialObj* obj);
    // The logic's shape hook: a new shape over the object's renderer (its
    // picture as last drawn).
    // Raises "Can not find Renderer for MaterialObj" when it has none.
    boost::shared_ptr<logic::Shape> obj_shape_function(logic::MaterialObj* obj);

    // The playfield in screen coordinates: the desktop less the part of the
    // interface's panel that spans a whole side.
    IntBox playfield_box() const override;
    // The running level's clock on the current player's record gains the
    // seconds (a campaign level while a player plays; else nothing).
    void add_level_time(float seconds) override;

    // A ghost renderer lives.
    bool is_ghost_alive() const override;
    bool has_separate_window_object() const;
    void set_normal_mode(bool normal) override;
    bool normal_mode() const;
    // false when a take effect starts, true when it ends: the level-complete
    // screen waits until every started one has ended.
    void set_take_effects_finished(bool finished) override;
    void note_ghost_kick() override;

    // The logic's actions: the session's listeners first, then the
    // desktop's own reaction.
    void on_game_action(const boost::shared_ptr<logic::GameAction>& action) override;
    // Shows the tip on the objects and turns the camera toward them.
    void show_tip(const std::vector<logic::MaterialObj*>& objects) override;

    // Gives the cursor back to the framework's kind when the desktop took it.
    void restore_cursor();

    // ---- control ----
    void wants_event(larkui::EventResult& result, larkui::events::Event& event) override;
    void handle_event(larkui::EventResult& result, larkui::events::Event& event) override;
    void draw(Lark::Graphics& g) override;

    struct Impl_;
    Impl_& impl() { return *impl_; }

private:
    // What only the renderers ask, through their play context.
    core::ObjsDataReader& objs_data_reader() override;
    IntBox tip_button_box() const override;
    core::GameActionListeners& game_action_listeners() override;

    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
