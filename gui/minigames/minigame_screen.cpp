/*
 * Hosts one mini-game on a screen. Impl_ holds the game, its pictures, the close button, an input
 * control and the tutor. Either constructor builds the Impl_, which makes the game from the
 * settings file through the table of mini-game kinds unless a made game is given. Each frame
 * on_calculate pauses or resumes the game by focus and by whether the screen is on top, steps it,
 * runs the completion flow, moves the glide bar, sets the pointer and steps the tutor.
 * on_screen_control_draw then draws the background, the game, the bar and the frame, in that
 * order.
 */
#include "gui/minigames/minigame_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "Core/campaign_player.h"
#include "Core/core_config.h"
#include "Core/game_action_listeners.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "gui/app/draw_frame.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/dialogs/dialogs.h"
#include "gui/app/screen_tutor.h"
#include "gui/minigames/minigame_kinds.h"
#include "gears/gears.h"
#include "glide/approach_motion.h"
#include "glide/glide.h"
#include "larkui/buttons.h"
#include "larkui/minigame.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "larkui/spots.h"
#include "tovre/xml/xml_attribute_document.h"
#include "logic/game_action.h"
#include "logic/logic_config.h"
#include "tovre/exception.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

namespace {

// The file name put into the source location of the load and type errors thrown below.
const char* const source_file = ".\\gui\\MiniGameScreen";
const char* const close_button_node = "menu/game/interface/close_dyn_obj";
const char* const frame_path = "data//gui//backgrounds//dyn_obj_frame";
const char* const progress_path = "data\\Gui\\MiniGames\\progress";
const char* const progress_patch_path = "data\\Gui\\MiniGames\\progress_patch";
const char* const complete_sound = "data//sound//game//mini_game_complete";

// Key codes compared with KeyPressEvent::key().
constexpr int key_space = 32;
constexpr int key_c = 67;
// The gears game's debug keys: edit mode, play mode, outlines, points file.
constexpr int key_e = 69;
constexpr int key_p = 80;
constexpr int key_g = 71;
constexpr int key_s = 83;
const char* const gears_points_file = "gears_points.xml";

// Never returns: it throws a runtime error at the given location, with "Could not load: " and the
// path as its text.
[[noreturn]] void could_not_load(int line, const char* function, const std::string& path) {
    throw_runtime_error_at(SourceLocation{source_file, line, function}, "Could not load: " + path);
}

}  // namespace

// Built anew on each call from the levels folder, so the constructor and create_minigame_screen
// read the same file.
std::string minigame_settings_path() { return core::levels_folder() + "/mini_games.xml"; }

// ------------------------------------------------------------------ Impl_

struct MiniGameScreen::Impl_ {
    // Receives the player's input for the game; never consumes an event.
    class InputControl : public larkui::Control {
    public:
        // A child of the screen's control with an empty node name; the Impl_ it refers to owns it,
        // so the reference stays valid for its whole life.
        InputControl(larkui::Control& parent, Impl_& owner) : larkui::Control(&parent, ""), owner_(owner) {}
        void wants_event(larkui::EventResult& result, larkui::events::Event& event) override;
        void handle_event(larkui::EventResult& result, larkui::events::Event& event) override;

    private:
        Impl_& owner_;
    };

    // The game is made from the node of the settings file, unless one is
    // given (made and created already).
    Impl_(MiniGameScreen& screen, const std::string& type, const std::string& node,
          std::unique_ptr<larkui::MiniGameBase> given = nullptr);

    // Mouse position relative to the screen control: mouse (500, 300) with the control at (100,
    // 50) gives (400, 250).
    larkui::IntPoint cursor_position() const {
        return screen.screen_system().mouse_position() - screen.control().position();
    }
    // Without a session, the action is dropped; otherwise a GameAction with the code and an empty
    // argument list goes to every listener of the session.
    void report_player_action(int code) {
        if (session) session->game_action_listeners().dispatch(logic::GameAction(code, {}));
    }
    void make_game(const larkui::XmlAttributeDocument& document, const std::string& node);
    void set_up_progress_bar();
    // The glide game's step: the no-move notice, then the bar towards the
    // share of the elements removed.
    void step_glide(float dt);
    void open_pause_screen();
    // Compares addresses: true only while no other screen sits above this one.
    bool is_top() const { return screen.screen_system().top_screen() == &screen; }

    MiniGameScreen& screen;
    // Stays null when the screen has no session controller.
    core::SingleSession* session = nullptr;
    boost::shared_ptr<Lark::MemoryImage> background;
    boost::shared_ptr<Lark::MemoryImage> frame;
    // The glide game's progress bar: the bar slides in from the left of its
    // anchor as the shown progress (0 to 1) moves towards the share of the
    // elements removed; the patch, drawn over it, hides what lies left of
    // the anchor.
    boost::shared_ptr<Lark::MemoryImage> progress_image;
    boost::shared_ptr<Lark::MemoryImage> progress_patch;
    larkui::ImageSpot progress_spot;
    // Changed only by step_glide, so it stays 0 for games other than glide, and their bar is never
    // drawn.
    float progress = 0.0f;
    glide::ApproachMotion progress_motion;
    larkui::IntPoint progress_anchor;
    std::string completion_node;
    // The game state with a cursor kind of its own, and that kind.
    std::optional<std::pair<int, int>> own_cursor;
    std::unique_ptr<larkui::MiniGameBase> game;
    // The game when it is a glide game, else null.
    glide::Glide* glide = nullptr;
    std::string type;
    // Empty until the setters run; every call site checks before calling.
    std::function<void()> on_complete, on_close, on_popped;
    // Built before the close button, so that the button, above it, is asked
    // first and a click on it never reaches the game.
    InputControl input;
    larkui::ImageTextPushButton close_button;
    // Starts at -1, so the first frame whose state differs from it sets the pointer.
    int last_cursor_state = -1;
    // The tutorial's controller of the screen: the four mini-game lessons.
    std::unique_ptr<ScreenTutor> tutor;
    // The completion flow ran: a second request (the debug key) is ignored,
    // so that one notice pops the screen once.
    bool completing = false;
    // Callbacks handed to other screens hold it weakly: they do nothing once
    // this screen is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// Members are built in declaration order, so input exists before close_button and is asked about
// events after it.
MiniGameScreen::Impl_::Impl_(MiniGameScreen& owner, const std::string& game_type, const std::string& node,
                             std::unique_ptr<larkui::MiniGameBase> given)
    : screen(owner),
      type(game_type),
      input(owner.control(), *this),
      close_button(&owner.control(), close_button_node),
      tutor(owner.session_controller()->create_tutor(nullptr, &owner)) {
    // The session is taken only when a controller exists; otherwise report_player_action does
    // nothing.
    if (const auto& controller = owner.session_controller()) session = &controller->session();
    // A screen node without a size covers the whole screen.
    if (owner.control().dimensions() == larkui::IntSize{0, 0}) owner.control().set_dimensions(larkui::screen_size());

    // Without a primary skin, no picture is loaded and the close button keeps its place; the draw
    // code checks the background and the patch for null.
    if (larkui::Skin* skin = larkui::Skin::primary()) {
        const std::string background_path = skin->string_value(owner.skin_path(), "background");
        // An empty "background" value leaves no background to draw.
        if (!background_path.empty()) background = skin->image_ptr(background_path);
        frame = skin->image_ptr(frame_path);
        progress_image = skin->image_ptr(progress_path);
        progress_patch = skin->image_ptr(progress_patch_path);
        // Right-aligned: x = screen width − button width − offset.x. For example, width 1024,
        // button 64 and offset (10, 8) give (950, 8).
        const larkui::IntPoint offset = skin->offset(close_button_node);
        close_button.set_position(
            {owner.size().width - close_button.dimensions().width - offset.x, offset.y});
    }
    // Runs the same flow as MiniGameScreen::close: on-close, then one pop.
    close_button.set_on_click([this] { screen.close(); });

    if (given) {
        game = std::move(given);
    } else {
        // The settings file is loaded again for each screen made.
        const std::string path = minigame_settings_path();
        larkui::XmlAttributeDocument document;
        // A missing or unreadable file throws before any game exists.
        if (!document.load(path)) could_not_load(223, "tovre::varnok::gui::MiniGameScreen::Impl_::Impl_", path);
        make_game(document, node);
    }
    // Runs after make_game, because make_game is what sets glide.
    if (glide) set_up_progress_bar();
    const MiniGameKind* kind = find_mini_game_kind(type);
    // An unknown type gets "menu/LockOpen" and no pointer of its own. Only a given game can reach
    // this, since make_game throws for an unknown type.
    completion_node = kind ? kind->completion_node : "menu/LockOpen";
    if (kind && kind->own_cursor_state >= 0) own_cursor = {kind->own_cursor_state, kind->own_cursor_kind};
}

// The bar's anchor is the secondary skin's "position" at the screen node + "/progress". Its motion
// values come from the same node in the primary skin; without that skin the motion is not started.
void MiniGameScreen::Impl_::set_up_progress_bar() {
    const std::string node = screen.skin_path() + "/progress";
    if (larkui::Skin* shared = larkui::Skin::secondary()) progress_anchor = shared->position(node);
    progress_spot.set_image(progress_image.get());
    // A null picture leaves the spot's size as it was.
    if (progress_image) progress_spot.set_size({progress_image->get_width(), progress_image->get_height()});
    if (larkui::Skin* skin = larkui::Skin::primary())
        progress_motion.start(0.0f, skin->float_value(node, "speed_max"), skin->float_value(node, "accel"),
                              skin->float_value(node, "back_accel_path"));
}

// Runs once per frame after the completion check, so a bar that reaches 1 here completes on the
// next frame.
void MiniGameScreen::Impl_::step_glide(float dt) {
    // The notice is shown only while the game runs and the screen is on top. Pausing right after
    // the push keeps later frames from pushing a second notice.
    if (!game->is_paused() && glide->need_shuffle() && is_top()) {
        std::shared_ptr<GlideNeedShuffleScreen> notice = GlideNeedShuffleScreen::create(screen.screen_system());
        // Once the notice closes, the board is shuffled and play resumes, but only while this
        // screen is alive.
        notice->set_dialog_result_callback([weak = std::weak_ptr<bool>(alive), this] {
            if (!weak.lock()) return;
            glide->shuffle();  // deals until a move exists
            game->resume();
        });
        screen.session_controller()->push_modal_screen(notice);
        game->pause();
    }
    // A completion count of 0 is complete at once: its bar is full (the
    // share would be 0 / 0).
    const std::uint32_t count = glide->settings().num_consume_for_complete;
    const float target =
        count == 0 ? 1.0f : std::min(float(std::uint32_t(glide->consumed_count())) / float(count), 1.0f);
    // The shown progress does not jump to the target; the motion set up in set_up_progress_bar
    // moves it there over the following frames.
    progress = progress_motion.step(dt, progress, target);
    // The bar's left edge is anchor.x − trunc((1 − progress) × width). With width 200, progress
    // 0.25 puts it at anchor.x − 150, and progress 1 puts it at the anchor.
    progress_spot.set_position(
        {progress_anchor.x - int(std::trunc((1.0f - progress) * float(progress_spot.width()))), progress_anchor.y});
}

// Both callbacks capture this: the game gets the pointer relative to the screen and reports the
// kind's action code to the session.
void MiniGameScreen::Impl_::make_game(const larkui::XmlAttributeDocument& document, const std::string& node) {
    const larkui::MiniGameCursorCallback cursor = [this] { return cursor_position(); };
    const auto action = [this](int code) -> larkui::MiniGameActionCallback {
        return [this, code] { report_player_action(code); };
    };
    const MiniGameKind* kind = find_mini_game_kind(type);
    // An unknown type throws before any game is made, so game stays null.
    if (!kind)
        throw_runtime_error_at(SourceLocation{source_file, 289, "tovre::varnok::gui::MiniGameScreen::Impl_::Impl_"},
                               "Incorrect mini-game type: " + type);
    MiniGameKind::Made made = kind->make(document, node, cursor, action(kind->action_code));
    game = std::move(made.game);
    // Null for every game that is not a glide game; that null turns off the bar, the no-move
    // notice and the wait for a full bar.
    glide = dynamic_cast<glide::Glide*>(game.get());
    // Created only after glide is found, with the settings the kind's maker read.
    game->create(made.settings);
}

// Callers pause the game first. The push is queued rather than done at once, and each call
// replaces the shared pause screen's resume callback with one guarded by alive.
void MiniGameScreen::Impl_::open_pause_screen() {
    GamePauseScreen* pause = screen.session_controller()->game_pause_screen();
    pause->set_resume_callback([weak = std::weak_ptr<bool>(alive), this] {
        if (weak.lock()) game->resume();
    });
    screen.screen_system().queue_push_modal_screen(pause);
}

// Claims pointer, button, wheel, character and key events. Only key presses and select and context
// presses and releases lead to any action in handle_event.
void MiniGameScreen::Impl_::InputControl::wants_event(larkui::EventResult& result, larkui::events::Event& event) {
    result.set(dynamic_cast<larkui::PositionEvent*>(&event) || dynamic_cast<larkui::SelectPressEvent*>(&event) ||
               dynamic_cast<larkui::SelectReleaseEvent*>(&event) || dynamic_cast<larkui::ContextPressEvent*>(&event) ||
               dynamic_cast<larkui::ContextReleaseEvent*>(&event) || dynamic_cast<larkui::WheelEvent*>(&event) ||
               dynamic_cast<larkui::MiddlePressEvent*>(&event) || dynamic_cast<larkui::MiddleReleaseEvent*>(&event) ||
               dynamic_cast<larkui::CharEvent*>(&event) || dynamic_cast<larkui::KeyPressEvent*>(&event) ||
               dynamic_cast<larkui::KeyReleaseEvent*>(&event));
}

void MiniGameScreen::Impl_::InputControl::handle_event(larkui::EventResult& result, larkui::events::Event& event) {
    // The result stays false, so the event is never consumed and other controls still see it.
    result.set(false);
    // An event that another control, such as the close button, already consumed never reaches the
    // game.
    if (event.consumer()) return;
    larkui::MiniGameBase& game = *owner_.game;
    if (const auto* key = dynamic_cast<larkui::KeyPressEvent*>(&event)) {
        // Space pauses only a running, unsolved game; pressing it again while paused does nothing.
        if (key->key() == key_space) {
            if (!game.is_complete() && !game.is_paused()) {
                game.pause();
                owner_.open_pause_screen();
            }
        } else if (logic::config::cheating()) {
            auto* board = dynamic_cast<gears::Gears*>(&game);
            switch (key->key()) {
                case key_c: owner_.screen.complete(); break;
                case key_e:
                    if (board) board->set_mode(gears::Gears::edit_mode);
                    break;
                case key_p:
                    if (board) board->set_mode(gears::Gears::play_mode);
                    break;
                case key_g:
                    if (board) board->toggle_outlines();
                    break;
                case key_s:
                    if (board) board->write_points(gears_points_file);
                    break;
                default: break;
            }
        }
        // Key presses never reach the game itself.
        return;
    }
    const bool press = dynamic_cast<larkui::SelectPressEvent*>(&event) != nullptr;
    const bool release = dynamic_cast<larkui::SelectReleaseEvent*>(&event) != nullptr;
    const bool context_press = dynamic_cast<larkui::ContextPressEvent*>(&event) != nullptr;
    const bool context_release = dynamic_cast<larkui::ContextReleaseEvent*>(&event) != nullptr;
    // A solved game gets no more presses or releases.
    if (!(press || release || context_press || context_release) || game.is_complete()) return;
    if (press) game.on_select_press();
    if (release) game.on_select_release();
    if (context_press) game.on_context_press();
    if (context_release) game.on_context_release();
}

// ------------------------------------------------------------------ MiniGameScreen

MiniGameScreen::MiniGameScreen(ScreenSystem& system, const std::string& skin_node, const std::string& type,
                               const std::string& node)
    : BasicScreen(system, skin_node) {
    // Built in the body, after BasicScreen, so the control and the skin path exist when Impl_
    // reads them.
    impl_ = std::make_unique<Impl_>(*this, type, node);
    set_playlist_random(true);
}

MiniGameScreen::MiniGameScreen(ScreenSystem& system, const std::string& skin_node, const std::string& type,
                               std::unique_ptr<larkui::MiniGameBase> game)
    : BasicScreen(system, skin_node) {
    // The node is left empty because a given game never reads the settings file.
    impl_ = std::make_unique<Impl_>(*this, type, std::string(), std::move(game));
    set_playlist_random(true);
}

// Defined here, where Impl_ is a complete type, so the unique_ptr can delete it.
MiniGameScreen::~MiniGameScreen() = default;

void MiniGameScreen::set_on_complete(std::function<void()> callback) { impl_->on_complete = std::move(callback); }
void MiniGameScreen::set_on_close(std::function<void()> callback) { impl_->on_close = std::move(callback); }
void MiniGameScreen::set_on_popped(std::function<void()> callback) { impl_->on_popped = std::move(callback); }
larkui::MiniGameBase* MiniGameScreen::game() const { return impl_->game.get(); }
const std::string& MiniGameScreen::type() const { return impl_->type; }
const std::string& MiniGameScreen::completion_node() const { return impl_->completion_node; }
larkui::ImageTextPushButton& MiniGameScreen::close_button() const { return impl_->close_button; }
float MiniGameScreen::progress() const { return impl_->progress; }
const larkui::ImageSpot& MiniGameScreen::progress_spot() const { return impl_->progress_spot; }

void MiniGameScreen::on_activated() { BasicScreen::on_activated(); }

void MiniGameScreen::on_calculate() {
    ProfileScope scope("MiniGameScreen::on_calculate()");
    larkui::BasicScreen::on_calculate();
    Impl_& m = *impl_;
    larkui::MiniGameBase& game = *m.game;

    // The current player's campaign progress (none without a player).
    core::CampaignPlayer* player = nullptr;
    // player stays null without a session, without a profile, or when the profile is null.
    if (m.session && m.session->has_profile())
        if (boost::shared_ptr<core::Profile> profile = m.session->profile()) player = profile->campaign_player().get();

    if (!game.is_complete()) {
        // With focus, the game pauses while covered and resumes once on top again, including after
        // the pause screen or the no-move notice pops. When focus is lost, the game pauses and the
        // pause screen is queued; later frames skip this step because the game is already paused.
        if (screen_system().has_focus()) {
            const bool top = m.is_top();
            if (!top && !game.is_paused())
                game.pause();
            else if (top && game.is_paused())
                game.resume();
        } else if (!game.is_paused()) {
            game.pause();
            m.open_pause_screen();
        }
    }

    // Frame time in milliseconds to seconds: 16 ms gives 0.016.
    const float dt = float(screen_system().frame_time_ms()) * 0.001f;
    // Stepped every frame, paused or not; what a paused step does is left to the game.
    game.update(dt);
    if (player) player->progress[0].play_time += dt;

    // A glide game waits for its bar to arrive at 1.
    if (game.is_complete() && logic::config::auto_mission_complete() && m.is_top() &&
        (!m.glide || m.progress == 1.0f))
        complete();

    if (m.glide) m.step_glide(dt);

    if (!game.is_complete()) {
        // The pointer changes only when the game's state changes, and a solved game keeps its last
        // pointer.
        const int state = game.state();
        if (state != m.last_cursor_state) {
            m.last_cursor_state = state;
            // For example, with own_cursor (3, 7), state 3 picks kind 7, and any other state is
            // mapped by CursorManager.
            const int kind = m.own_cursor && state == m.own_cursor->first
                                 ? m.own_cursor->second
                                 : CursorManager::kind_from_framework_cursor(state);
            screen_system().cursor_manager().set_cursor(kind);
        }
    }
    // Unless solved or paused, the tutorial's step.
    if (!game.is_complete() && !game.is_paused()) m.tutor->update();
}

// Runs on every pop: after the close button, and after the completion notice's continue.
void MiniGameScreen::on_popped() {
    BasicScreen::on_popped();
    if (impl_->on_popped) impl_->on_popped();
}

void MiniGameScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("MiniGameScreen::on_screen_control_draw()");
    Impl_& m = *impl_;
    if (m.background) g.draw_image(m.background.get(), 0, 0);
    m.game->draw(g);
    // The glide game's bar once it has moved, and the patch over it (when
    // the picture is there).
    if (m.progress != 0.0f) {
        m.progress_spot.draw(g);
        if (m.progress_patch) g.draw_image(m.progress_patch.get(), 0, 0);
    }
    // Drawn last, over the game and the bar, fitted to the whole screen size.
    draw_frame_fitted(g, m.frame.get(), 0, 0, size().width, size().height);
}

void MiniGameScreen::complete() {
    Impl_& m = *impl_;
    // The guard is set before anything else, so a second call (the debug key) cannot push a second
    // notice.
    if (m.completing) return;
    m.completing = true;
    m.report_player_action(logic::GameActionType::mini_game_complete);
    ScreenSystem& system = screen_system();
    // Pops the notice and then this screen, both queued. on_complete runs only if the screen still
    // exists; the screen system is captured by reference.
    auto on_continue = [&system, weak = std::weak_ptr<bool>(m.alive), this] {
        system.queue_pop_screen();
        system.queue_pop_screen();
        if (weak.lock() && impl_->on_complete) impl_->on_complete();
    };
    // The screen's skin may name a notice of its own ("notice", a node
    // beside "menu/LevelCompleteScreen"), e.g. one that stands beside the
    // board instead of over it.
    larkui::Skin* skin = larkui::Skin::primary();
    // An empty or missing "notice" value uses the default completion screen.
    const std::string own = skin && skin->has_value(skin_path(), "notice") ? skin->string_value(skin_path(), "notice") : "";
    auto notice = own.empty() ? std::make_shared<LevelCompleteScreen>(system, std::move(on_continue))
                              : std::make_shared<LevelCompleteScreen>(system, "menu/" + own, std::move(on_continue));
    notice->set_texts_from(m.completion_node);
    // Pushed as a modal over this screen, so is_top is false from then on.
    session_controller()->push_modal_screen(notice);
    larkui::play_sound(complete_sound, false);
}

// Neither pauses nor completes the game; on_popped runs later, when the queued pop happens.
void MiniGameScreen::close() {
    if (impl_->on_close) impl_->on_close();
    screen_system().queue_pop_screen();
}

// Loads the settings file only to read the screen skin name; the constructor then loads it again
// to make the game. If the constructor throws, the new expression frees the memory and no screen
// is returned.
MiniGameScreen* create_minigame_screen(ScreenSystem& system, const std::string& type, const std::string& node) {
    const std::string path = minigame_settings_path();
    larkui::XmlAttributeDocument document;
    if (!document.load(path)) could_not_load(99, "tovre::varnok::gui::create_minigame_screen", path);
    const std::string skin_name = document.get_string(node + "/@screen_skin_name");
    return new MiniGameScreen(system, "menu/" + skin_name, type, node);
}

}  // namespace tovre::varnok::gui
