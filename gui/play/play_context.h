// What the playfield's renderers and effects see of the play view: the
// running level and the pictures they draw from, the level clock, the
// places on screen they aim at, the renderer list they add to, and the few
// events they report. The play view (GameDesktop) is the one implementation;
// it outlives every renderer that holds it.
//
//   class Sparkle : public BasicRenderer {
//       void update(float dt) override {
//           if (context()->game_time() > end_) context()->note_ghost_kick();
//       }
//   };
//
// Main thread only, except what the level-loading worker reads through an
// object's drawer (the game's catalogue, the object data, the image cache)
// while the play view is disabled.
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "gui/play/interface.h"
#include "larkui/controls.h"

namespace tovre::varnok {
namespace core {
class GameActionListeners;
class ImagesCache;
class ObjsDataReader;
}  // namespace core
namespace logic {
class Game;
class GameAction;
class MaterialObj;
}  // namespace logic
}  // namespace tovre::varnok

namespace tovre::varnok::gui {

class BasicRenderer;

class PlayContext {
public:
    // ---- what they draw from ----
    virtual logic::Game& game() = 0;
    // The object pictures, as the level's catalogue names them.
    virtual core::ImagesCache& image_cache() = 0;
    // The session's object data (the pictures' outlines and masks).
    virtual core::ObjsDataReader& objs_data_reader() = 0;
    // The level clock in seconds.
    virtual float game_time() const = 0;
    // The playfield in screen coordinates.
    virtual IntBox playfield_box() const = 0;
    // The panel's tip button in screen coordinates.
    virtual IntBox tip_button_box() const = 0;
    virtual larkui::IntPoint mouse_position() = 0;
    // A ghost renderer lives.
    virtual bool is_ghost_alive() const = 0;

    // ---- the renderer list ----
    virtual void add_renderer(const std::shared_ptr<BasicRenderer>& renderer) = 0;
    // The list's own pointer to the renderer, or null.
    virtual std::shared_ptr<BasicRenderer> find_renderer(const BasicRenderer* renderer) const = 0;

    // ---- what they report ----
    // The session's listeners of the logic's actions (the fairy hears clicks).
    virtual core::GameActionListeners& game_action_listeners() = 0;
    // An action as the logic would send it.
    virtual void on_game_action(const boost::shared_ptr<logic::GameAction>& action) = 0;
    // Shows the tip on the objects.
    virtual void show_tip(const std::vector<logic::MaterialObj*>& objects) = 0;
    // false when a take effect starts, true when it ends.
    virtual void set_take_effects_finished(bool finished) = 0;
    // Clicks reach the logic only in normal mode (no ghost about).
    virtual void set_normal_mode(bool normal) = 0;
    // The player hit a ghost.
    virtual void note_ghost_kick() = 0;
    // The running level's clock on the player's record gains the seconds.
    virtual void add_level_time(float seconds) = 0;

protected:
    PlayContext() = default;
    ~PlayContext() = default;
    PlayContext(const PlayContext&) = default;
    PlayContext& operator=(const PlayContext&) = default;
};

}  // namespace tovre::varnok::gui
