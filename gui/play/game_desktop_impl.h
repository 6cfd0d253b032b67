// The game desktop's state, shared by its source files: set-up and the
// per-step update (game_desktop.cpp), reactions to game actions
// (game_desktop_reactions.cpp), input (game_desktop_input.cpp), drawing
// (game_desktop_draw.cpp) and the level autosave (game_desktop_autosave.cpp).
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/images_cache.h"
#include "gui/app/screen_tutor.h"
#include "gui/app/play_editor.h"
#include "gui/play/game_desktop.h"
#include "gui/play/interface.h"
#include "gui/play/lighting.h"
#include "gui/play/simple_game_creator.h"
#include "logic/game.h"

namespace tovre {
class KeptFile;
}

namespace tovre::larkui {
class TextTooltip;
}

namespace tovre::varnok::logic {
class Inventory;
struct LightSourceNames;
}  // namespace tovre::varnok::logic

namespace tovre::varnok::core {
class CampaignPlayer;
}

namespace tovre::varnok::gui {

// The hint shown beside the cursor over a light source the player cannot
// light yet: "menu/tips/need_candle" over the empty candlestick without a
// candle in the inventory, "menu/tips/need_match" over an unlit candle
// without a match; "" otherwise.
std::string light_hint_key(const logic::LightSourceNames& names, const std::string& presentation, bool lit,
                           const logic::Inventory& inventory);

// Where the camera turns for a tip on objects with these screen boxes: the
// distance to scroll (negative: left) toward the object lying farthest
// beyond an edge of a screen `width` wide; nothing when both edges are even
// (every object on screen).
std::optional<float> tip_camera_scroll(const std::vector<math::RectF>& boxes, float width);

// The level's ambient sounds: "sounds/sound<i>" items of the level file.
class LevelSoundsPlayer {
public:
    struct Entry {
        std::string name;
        bool looped = false;
        float min = 0.0f, max = 0.0f;
        float next = std::numeric_limits<float>::infinity();
        int instance = 0;
    };

    explicit LevelSoundsPlayer(logic::Game& game) : game_(game) {}
    ~LevelSoundsPlayer() { stop(); }

    // Reads the items of the level file (nothing when it does not load) and
    // starts the looped ones.
    void init(const std::string& level_file);
    // Plays every timed item whose time has come.
    void update();
    // Stops the looped items and forgets all.
    void stop();
    const std::vector<Entry>& entries() const { return entries_; }

private:
    void play(Entry& e);
    void schedule(Entry& e);

    logic::Game& game_;
    std::vector<Entry> entries_;
};

struct GameDesktop::Impl_ {
    Impl_(GameDesktop& control, ScreenSystem& system, const std::shared_ptr<LevelInfo>& info);
    ~Impl_();
    // Writes the autosave and drops the renderers (once).
    void shut_down();

    // ---- set-up and step (game_desktop.cpp) ----
    void prepare_game();
    // A started campaign level that places an object it cannot draw is not
    // played: the player is told which pictures are missing, the game is
    // reset (no autosave, no time counted) and the level is left as by the
    // campaign button once the notice is closed. True when refused.
    bool refuse_unplayable_level();
    void on_level_loading_complete();
    void calculate();
    void update_camera(float dt);
    void update_cursor();
    void set_cursor(int kind);
    void restore_cursor();
    void update_light_hint();
    void place_tooltip(int mx, int my);
    void update_fairy_timer();
    void check_mission(int state);
    core::CampaignPlayer* campaign_player() const;

    // ---- reactions (game_desktop_reactions.cpp) ----
    void on_game_action(const logic::GameAction& action);
    void start_mini_game(const logic::GameAction& action);
    void show_tip(const std::vector<logic::MaterialObj*>& objects);

    // ---- input (game_desktop_input.cpp) ----
    void wants_event(larkui::EventResult& result, larkui::events::Event& event);
    void handle_event(larkui::EventResult& result, larkui::events::Event& event);
    void handle_key(larkui::EventResult& result, int key);
    void click();
    // F4: between play and editor mode.
    void toggle_editor_mode();
    // Right click in editor mode: the dynamic objects at the cursor (and,
    // in the differences mode, at the mirrored point) take their next state.
    void switch_dyn_objs_at_cursor();

    // ---- drawing (game_desktop_draw.cpp) ----
    void draw(Lark::Graphics& g);

    // ---- level autosave (game_desktop_autosave.cpp) ----
    // The level's autosave as a kept file; false for a level without an id
    // (or whose player has no save key).
    bool autosave_file(tovre::KeptFile& file);
    // Writes the autosave now (no running check); a failure is told.
    void save_game_to_autosave();
    void autosave_if_running();
    // Reads the level's autosave into the game; false when it cannot. The
    // file stays. The caller pauses the level it resumed.
    bool load_autosave();
    // The level ended: its autosave goes (not another level's file).
    void remove_autosave();

    GameDesktop& control;
    ScreenSystem& system;
    core::SingleSession& session;
    Interface interface;
    std::function<void()> break_callback;
    std::function<void()> pause_callback;
    bool prepared = false;
    logic::Game game;
    SimpleGameCreator creator;
    RendererList renderers;
    std::vector<std::weak_ptr<GhostRenderer>> ghosts;
    std::function<void()> level_complete_callback;
    // Fired once when the level is won, before the level-complete dialog.
    std::function<void()> level_won_callback;
    std::function<void()> mission_failed_callback;
    Lighting lighting;
    bool scroll_left_key = false;
    bool scroll_right_key = false;
    MirrorCursor mirror_cursor;
    LevelInfo level_info;
    bool cursor_overridden = false;
    int remembered_cursor = 0;
    bool normal_mode = true;
    bool complete_shown = false;
    // The win was recorded (progress, carried lives, the won callback).
    bool win_recorded = false;
    bool failure_handled = false;
    bool take_effects_finished = true;
    int live_take_effects = 0;
    bool auto_scroll = false;
    float auto_scroll_remaining = 0.0f;
    std::unique_ptr<ScreenTutor> tutor;
    boost::shared_ptr<larkui::TextTooltip> hint_tooltip;
    LevelSoundsPlayer level_sounds;
    float last_ghost_kick = -std::numeric_limits<float>::infinity();
    core::ImagesCache image_cache;
    float fairy_next = std::numeric_limits<float>::infinity();
    float last_draw_time = 0.0f;
    bool shut = false;
    // The last read found another level's autosave, which stays (until a
    // save of this level replaces it).
    bool autosave_kept = false;
    std::unique_ptr<PlayEditor> editor;
};

}  // namespace tovre::varnok::gui
