/*
 * Runs the play screen around a logic game. The Impl_ behind GameDesktop owns the game, its
 * interface, lighting, tutor, ambient sound player and the list of renderers. prepare_game loads
 * an autosave or starts the level, and for a level with an id it shows a loading screen whose
 * completion enables input and starts the ambient sounds. calculate is the per-frame step: it
 * advances the game and camera, counts play time, runs the tutor and reacts when the mission ends,
 * then updates the cursor, the light hint tooltip, the ambient sounds and the fairy timer.
 * shut_down autosaves, drops the renderers and resets the game once, before the rest of Impl_ is
 * destroyed.
 */
#include "gui/play/game_desktop.h"

#include <algorithm>
#include <cmath>

#include "Core/campaign_player.h"
#include "Core/game_action_listeners.h"
#include "Core/level_id.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/app/cursors.h"
#include "gui/app/game_files.h"
#include "gui/app/game_services.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/dialogs/dialogs.h"
#include "gui/dialogs/unplayable_level_screen.h"
#include "gui/play/fairy_renderer.h"
#include "gui/play/game_desktop_impl.h"
#include "gui/play/ghost_renderer.h"
#include "gui/play/level_loading_screen.h"
#include "gui/play/obj_renderer.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "larkui/tooltip.h"
#include "logic/data/level_check.h"
#include "tovre/xml/xml_attribute_document.h"
#include "logic/inventory.h"
#include "logic/mission.h"
#include "logic/obj.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/log.h"
#include "tovre/math/parse_point.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::varnok::gui {

namespace lg = logic;

namespace {

// When set, the desktop is built with a level editor.
larkui::ConfigValueReadOnly<bool> g_cheating("debug/@cheating", false);
// Pixels per second, for key, edge and automatic scrolling.
larkui::ConfigValueReadOnly<float> g_camera_speed("game/@camera_speed", 100.0f);
// The width in pixels of the edge zones inside the playfield that scroll the planes.
larkui::ConfigValueReadOnly<unsigned> g_scrolling_zone_width("game/@scrolling_zone_width", 200u);
// Seconds after a ghost kick during which the ghost-inside cursor shows.
larkui::ConfigValueReadOnly<float> g_ghost_kick_time("game/@ghost_kick_time", 0.5f);
// The seconds between fairies are chosen between this value and the next one.
larkui::ConfigValueReadOnly<float> g_fairy_interval_min("fairy/@appear_interval_min", 10.0f);
larkui::ConfigValueReadOnly<float> g_fairy_interval_max("fairy/@appear_interval_max", 15.0f);
// The hint tooltip is kept inside this screen size.
larkui::ConfigValueReadOnly<int> g_screen_lx("screen/@lx", 800);
larkui::ConfigValueReadOnly<int> g_screen_ly("screen/@ly", 600);
// Declared by the desktop's units; nothing reads them, but like every
// configuration value they are written with their defaults when missing.
larkui::ConfigValueReadOnly<bool> g_show_all_medals("debug/@show_all_medals", false);
larkui::ConfigValueReadOnly<float> g_bonus_speed_rotation("bonuses/@speed_rotation", 6.2831855f);
larkui::ConfigValueReadOnly<unsigned> g_bonus_increment("bonuses/@high_speed_bonus_increment", 20u);
larkui::ConfigValueReadOnly<float> g_foul_dtime("game/@foul_dtime", 30.0f);
larkui::ConfigValueReadOnly<float> g_place_radius("editor/@place_radius", 3.0f);
larkui::ConfigValueReadOnly<float> g_shadow_offset0_x("render/@bonusfall_shadow_offset0_x", 1.0f);
larkui::ConfigValueReadOnly<float> g_shadow_offset0_y("render/@bonusfall_shadow_offset0_y", 1.0f);
larkui::ConfigValueReadOnly<float> g_shadow_offset1_x("render/@bonusfall_shadow_offset1_x", 10.0f);
larkui::ConfigValueReadOnly<float> g_shadow_offset1_y("render/@bonusfall_shadow_offset1_y", 10.0f);
larkui::ConfigValueReadOnly<float> g_shadow_speed("render/@bonusfall_shadow_speed", 10.0f);

const LogChannel& play_log() {
    // The channel for the desktop's errors and refusals.
    static const LogChannel channel("Varnok.GameDesktop", log_error);
    return channel;
}

// The game screen's channel: says when a level can be played (an ordinary
// event: information).
const LogChannel& screen_log() {
    static const LogChannel channel("Varnok.GameScreen", log_information);
    return channel;
}

// rand() of the C library's range, as a fraction of its span.
float random_between(float min, float max) {
    // Assumes rand spans 0..32767, so a rand of 0 gives min and 32767 gives max. For example, min
    // 10, max 15 and a rand of 16383 give about 12.5.
    return min + static_cast<float>(tovre::rand()) * (max - min) * (1.0f / 32767.0f);
}

}  // namespace

// Pointing at the compound light without its light part in the inventory asks for a candle.
// Pointing at an unlit light part without the key object asks for a match. An empty presentation
// name turns its check off, and an empty result means no hint.
std::string light_hint_key(const lg::LightSourceNames& names, const std::string& presentation, bool lit,
                           const lg::Inventory& inventory) {
    if (!names.compound_presentation.empty() && presentation == names.compound_presentation &&
        !inventory.has_item(names.light_part_name))
        return "menu/tips/need_candle";
    if (!names.light_part_presentation.empty() && presentation == names.light_part_presentation && !lit &&
        !inventory.has_item(names.key_obj_name))
        return "menu/tips/need_match";
    return {};
}

// ---------------------------------------------------------------------------
// The level's ambient sounds

void LevelSoundsPlayer::init(const std::string& level_file) {
    larkui::XmlAttributeDocument doc;
    // A level file that does not load leaves the player without sounds.
    if (!doc.load(level_file)) return;
    // Entries are read from sound0 upward until the first index that lacks any of the three
    // attributes, so a gap ends the list: with sound0, sound1 and sound3, only two are read. A
    // refused name is skipped without ending it.
    for (int i = 0;; ++i) {
        const std::string base = "sounds/sound" + std::to_string(i);
        const std::string fname = base + "/@fname", looped = base + "/@looped", interval = base + "/@time_interval";
        if (!doc.has(fname) || !doc.has(looped) || !doc.has(interval)) break;
        Entry e;
        e.name = doc.get_string(fname);
        e.looped = doc.get_bool(looped, false);
        // The interval is a point string whose x and y are the least and the greatest seconds
        // between plays.
        const math::Point2f range = parse_point2f(doc.get_string(interval));
        e.min = range.x;
        e.max = range.y;
        // A sound name is appended to the sound folder: one that could leave
        // it is refused.
        if (!is_safe_path_name(e.name)) {
            play_log().entry() << level_file << ": ambient sound \"" << e.name << "\" refused" << std::endl;
            continue;
        }
        entries_.push_back(e);
    }
    // Looped sounds start now and run until stop; the others wait for their first random time.
    for (Entry& e : entries_) {
        if (e.looped)
            play(e);
        else
            schedule(e);
    }
}

void LevelSoundsPlayer::play(Entry& e) {
    // The instance is kept for stop. A one-shot sound's instance is overwritten on each play, and
    // only looped instances are ever stopped.
    e.instance = larkui::play_sound("data//sound//game//amb//" + e.name, e.looped);
    // Each play of a one-shot sound schedules the next one from the current time.
    if (!e.looped) schedule(e);
}

// The result is absolute game time: an interval of 5..10 at time 100 gives a play between 105 and
// 110.
void LevelSoundsPlayer::schedule(Entry& e) { e.next = random_between(e.min, e.max) + game_.elapsed_time(); }

void LevelSoundsPlayer::update() {
    // Due times are checked against the game's elapsed time on every calculate.
    for (Entry& e : entries_)
        if (!e.looped && e.next <= game_.elapsed_time()) play(e);
}

void LevelSoundsPlayer::stop() {
    // Only looped sounds are stopped; one-shot sounds already playing run out. Clearing the list
    // ends all scheduling until the next init.
    for (Entry& e : entries_)
        if (e.looped && e.instance != 0) larkui::stop_sound(e.instance);
    entries_.clear();
}

// ---------------------------------------------------------------------------
// Set-up

GameDesktop::Impl_::Impl_(GameDesktop& control_, ScreenSystem& system_, const std::shared_ptr<LevelInfo>& info)
    : control(control_),
      system(system_),
      session(system_.session_controller()->session()),
      interface(control_),
      game(),
      creator(control_, system_.session_controller()->session().objs_data_reader()),
      lighting(control_),
      mirror_cursor(game),
      level_info(info ? *info : LevelInfo()),
      tutor(system_.session_controller()->create_tutor(&control_, nullptr)),
      level_sounds(game) {
    image_cache.set_reader(&session.objs_data_reader());
    // The darkening image is set up only for a desktop given level info.
    if (info) lighting.set_darkening_image(darkening_image_path(level_info));
}

GameDesktop::Impl_::~Impl_() { shut_down(); }

void GameDesktop::Impl_::shut_down() {
    // Runs only once, although both the GameDesktop and the Impl_ destructors call it.
    if (shut) return;
    shut = true;
    if (level_info.has_level_id()) {
        try {
            // Saving may throw; the exception is caught and logged so that shutting down goes on.
            autosave_if_running();
        } catch (const std::exception& e) {
            play_log().entry() << "The level autosave was not written: " << e.what() << std::endl;
        }
    }
    // Renderers go first: an effect that ends may still call into the game
    // (and that may add a renderer, dropped in the next round).
    while (!renderers.empty()) {
        // Swapping into a local list empties renderers before any renderer is destroyed. A
        // renderer added by a dying effect therefore lands in the fresh list and is dropped in the
        // next round, and the loop ends when a round adds none.
        RendererList dying;
        dying.swap(renderers);
        dying.clear();
    }
    // The editor and the ghost references go after the renderers, and the game is reset last.
    editor.reset();
    ghosts.clear();
    game.reset_state();
    prepared = false;
}

GameDesktop::GameDesktop(larkui::Control& parent, ScreenSystem& system, const std::shared_ptr<LevelInfo>& info)
    : larkui::Control(&parent, "") {
    impl_ = std::make_unique<Impl_>(*this, system, info);
    // Only in cheating mode does the desktop get a level editor; otherwise editor() returns null.
    if (g_cheating.value()) impl_->editor = system.session_controller()->create_level_editor(*this);
}

GameDesktop::~GameDesktop() {
    // The level is saved and the renderers dropped while the desktop is
    // whole: an effect that ends may still call into it and the game.
    impl_->shut_down();
    // The rest of Impl_ goes now, and its own call to shut_down does nothing.
    impl_.reset();
}

core::CampaignPlayer* GameDesktop::Impl_::campaign_player() const {
    const auto profile = session.profile();
    // Null when no profile is loaded, in which case callers skip progress and play time.
    return profile ? profile->campaign_player().get() : nullptr;
}

// ---------------------------------------------------------------------------
// Preparation

void GameDesktop::Impl_::prepare_game() {
    ProfileScope scope("GameDesktop::Impl_::prepare_game()");
    // Renderers and ghosts of a previous run are dropped before loading.
    renderers.clear();
    ghosts.clear();
    const core::LevelID* id = level_info.level_id.get();
    bool resumed = false;
    if (id && session.has_level_autosave(id->level())) {
        // The game is reset before the load. If the load fails, it is reset again, together with
        // any renderers, before a new game starts.
        game.reset_state();
        // The file stays: a program ended the wrong way from here resumes
        // it again. A newer save replaces it; the level's end removes it.
        resumed = load_autosave();
        if (!resumed) {
            game.reset_state();
            renderers.clear();
            creator.start_new_game();
        }
    } else {
        creator.start_new_game();
    }
    prepared = true;
    last_draw_time = game.elapsed_time();
    // A resumed level is checked as a new one; refused, it is never paused
    // (the notice alone stands over it, and its autosave stays as it was).
    if (id && refuse_unplayable_level()) return;
    // A resumed level waits under the pause dialog for the player.
    if (resumed && pause_callback) pause_callback();
    // A level with an id is covered by a loading screen while the control is disabled and the
    // buttons hidden, and the screen's completion calls on_level_loading_complete. Without an id,
    // on_level_loading_complete runs at once.
    if (id) {
        control.disable();
        interface.hide_buttons();
        auto& controller = system.session_controller();
        auto loading = std::make_shared<LevelLoadingScreen>(system, renderers);
        loading->set_complete_callback([this] { on_level_loading_complete(); });
        controller->push_modal_screen(loading);
    } else {
        on_level_loading_complete();
    }
}

bool GameDesktop::Impl_::refuse_unplayable_level() {
    // Any picture the level needs that cannot be drawn makes the level unplayable.
    const std::vector<core::UndrawablePicture> undrawable =
        core::undrawable_level_pictures(game, session.objs_data_reader());
    if (undrawable.empty()) return false;
    play_log().entry() << "The level \"" << level_info.name
                       << "\" cannot be played: " << core::describe_undrawable_pictures(undrawable) << std::endl;
    // Nothing of the level counts: no mission runs (so no autosave is
    // written when the screen goes), no clock, no renderers.
    game.reset_state();
    renderers.clear();
    control.disable();
    interface.hide_buttons();
    std::vector<UnplayableLevelScreen::Picture> pictures;
    for (const core::UndrawablePicture& p : undrawable) pictures.push_back({p.file, p.missing});
    auto notice = std::make_shared<UnplayableLevelScreen>(system, pictures);
    // Closing the notice leaves the level.
    notice->set_dialog_result_callback([this] { interface.leave_level(); });
    system.session_controller()->push_modal_screen(notice);
    return true;
}

void GameDesktop::Impl_::on_level_loading_complete() {
    ProfileScope scope("GameDesktop::Impl_::on_level_loading_complete()");
    // Undoes the disabling done while the loading screen showed.
    control.set_enabled(true);
    screen_log().entry() << "level ready: \"" << level_info.name << "\"" << std::endl;
    // Without a level id the interface buttons stay hidden; with one, the start sound plays.
    if (!level_info.has_level_id())
        interface.hide_buttons();
    else
        larkui::play_sound("data//sound//game//start_level", false);
    ProfileScope sounds("GameDesktop::Impl_::on_level_loading_complete()::level_sounds_player.init");
    // The previous level's sounds are stopped before the new level's file, named after its marking
    // plus ".xml", is read.
    level_sounds.stop();
    level_sounds.init(game.level_marking().name() + ".xml");
    if (editor) editor->on_level_ready();
}

// ---------------------------------------------------------------------------
// Per step

void GameDesktop::Impl_::calculate() {
    ProfileScope scope("GameDesktop::Impl_::calculate()");
    // While paused, the game and camera stand still, and the key scroll flags are cleared so a key
    // held into the pause does not scroll after it.
    if (game.is_paused()) {
        scroll_left_key = false;
        scroll_right_key = false;
    } else {
        // The frame time is in milliseconds: 16 ms gives dt = 0.016 s.
        const float dt = static_cast<float>(system.frame_time_ms()) * 0.001f;
        game.update(dt);
        update_camera(dt);
        const bool running = game.mission() && game.mission()->state() == lg::Mission::running;
        if (const core::LevelID* id = level_info.level_id.get()) {
            // Play time counts only while the mission runs, both in total and for this level.
            if (running) {
                if (core::CampaignPlayer* player = campaign_player()) {
                    player->progress[0].play_time += dt;
                    player->level_time(*id) += dt;
                }
            }
            // No lesson over the level editor: its overlay would take the
            // editor's keys (F4 among them).
            if ((!game.mission() || running) && game.editor_mode() == 0) tutor->update();
            ProfileScope check("check mission");
            // Called every frame once the mission is no longer running; check_mission's flags keep
            // each reaction to a single time.
            if (game.mission() && !running) check_mission(game.mission()->state());
        }
    }
    {
        // The cursor, light hint, ambient sounds and fairy timer run even while the game is
        // paused.
        ProfileScope cursor("cursor");
        update_cursor();
    }
    update_light_hint();
    level_sounds.update();
    update_fairy_timer();
}

void GameDesktop::Impl_::update_camera(float dt) {
    // A speed of 100 and a dt of 0.016 give 1.6 pixels this frame.
    const float step = g_camera_speed.value() * dt;
    if (auto_scroll) {
        // Automatic scrolling moves one step toward zero remaining, and a remainder below one step
        // is scrolled whole and ends it. For example, 5 pixels at 1.6 per frame scroll 1.6, 1.6,
        // 1.6, then 0.2.
        if (std::fabs(auto_scroll_remaining) < step) {
            game.scroll_planes(auto_scroll_remaining);
            auto_scroll = false;
            auto_scroll_remaining = 0.0f;
        } else {
            const float s = (auto_scroll_remaining > 0.0f ? 1.0f : auto_scroll_remaining < 0.0f ? -1.0f : 0.0f) * step;
            auto_scroll_remaining -= s;
            game.scroll_planes(s);
        }
        // While scrolling automatically, keys and edge zones are ignored.
        return;
    }
    const larkui::IntPoint mouse = system.mouse_position();
    const IntBox field = control.playfield_box();
    const int left = field.left, top = field.top, right = field.right, bottom = field.bottom;
    bool left_zone = false, right_zone = false;
    // The zones scroll only while the pointer is over the window: one that
    // left it is seen last at the window's edge, where it would go on
    // scrolling the room to its end.
    if (system.pointer_in_window() && left <= mouse.x && mouse.x < right && top <= mouse.y && mouse.y < bottom) {
        const int zone = static_cast<int>(g_scrolling_zone_width.value());
        // With the default width of 200 and a playfield from 0 to 800, x below 200 scrolls left
        // and x from 600 up scrolls right. A playfield narrower than twice the zone can put the
        // pointer in both zones.
        left_zone = mouse.x < left + zone;
        right_zone = right - zone <= mouse.x;
    }
    // Keys and zones both apply, so left and right together cancel out.
    if (scroll_left_key || left_zone) game.scroll_planes(-step);
    if (scroll_right_key || right_zone) game.scroll_planes(step);
}

void GameDesktop::Impl_::set_cursor(int kind) {
    // Only the cursor from before the first override is remembered, so restore always returns to
    // it, however many kinds were set since.
    if (!cursor_overridden) {
        remembered_cursor = system.get_cursor();
        cursor_overridden = true;
    }
    system.cursor_manager().set_cursor(kind);
}

void GameDesktop::Impl_::restore_cursor() {
    // With nothing overridden there is nothing to restore.
    if (!cursor_overridden) return;
    system.cursor_manager().set_cursor(CursorManager::kind_from_framework_cursor(remembered_cursor));
    cursor_overridden = false;
}

void GameDesktop::Impl_::update_cursor() {
    // The game's cursor is given up while paused or while another screen is on top.
    if (game.is_paused() || !control.is_on_top_screen()) {
        restore_cursor();
        return;
    }
    // The editor chooses the cursor while it draws.
    if (editor && game.editor_mode() == 1) return;
    // In normal mode the game picks the cursor; -1 means none, so the remembered cursor comes
    // back.
    if (normal_mode) {
        const int kind = game.cursor_kind();
        if (kind == -1)
            restore_cursor();
        else
            set_cursor(kind);
        return;
    }
    // Outside normal mode the cursor shows ghosts: the inside cursor for a short time after a
    // kick, and the outside cursor while any living ghost is clickable.
    bool big = false;
    for (const auto& weak : ghosts)
        if (const auto ghost = weak.lock(); ghost && ghost->is_clickable()) big = true;
    if (game.elapsed_time() <= last_ghost_kick + g_ghost_kick_time.value())
        set_cursor(lg::CursorKind::ghost_inside);
    else if (big)
        set_cursor(lg::CursorKind::ghost_outside);
    else
        restore_cursor();
}

void GameDesktop::Impl_::update_light_hint() {
    const larkui::IntPoint mouse = system.mouse_position();
    // With no objects, no hit test is made.
    const lg::MaterialObjPtr obj =
        game.objects().empty() ? nullptr
                               : game.object_at({static_cast<float>(mouse.x), static_cast<float>(mouse.y)});
    std::string key;
    if (obj && game.objs_data_manager())
        key = light_hint_key(lg::LightSourceNames::get(*game.objs_data_manager()), obj->presentation_name(),
                             obj->light_on(), game.inventory());
    if (!key.empty()) {
        larkui::Skin* skin = larkui::Skin::primary();
        const std::string text = skin ? skin->text(key) : key;
        // A new tooltip is built only when the text changes; otherwise the existing one is just
        // moved.
        if (!hint_tooltip || hint_tooltip->static_text() != text) {
            if (hint_tooltip) hint_tooltip->remove_from_parent();
            // The tooltip is built from the key, while the comparison above uses the skin's text
            // for that key.
            hint_tooltip = boost::shared_ptr<larkui::TextTooltip>(new larkui::TextTooltip("menu/tutor/tooltip", key));
            control.add_child(*hint_tooltip);
        }
        place_tooltip(mouse.x, mouse.y);
    } else if (hint_tooltip) {
        // Nothing under the mouse needs a light: the hint goes.
        hint_tooltip->remove_from_parent();
        hint_tooltip.reset();
    }
}

void GameDesktop::Impl_::place_tooltip(int mx, int my) {
    // Called only while a tooltip exists.
    larkui::TextTooltip& tip = *hint_tooltip;
    const int w = tip.dimensions().width, h = tip.dimensions().height;
    const int width = g_screen_lx.value(), height = g_screen_ly.value();
    for (int round = 0; round < 3; ++round) {
        const bool fh = tip.is_flipped_horizontally(), fv = tip.is_flipped_vertically();
        // A flipped tooltip is placed by its flip, relative to the pointer: both flips at (mx - w,
        // my), horizontal only at (mx - w, my - h), vertical only at (mx, my).
        if (fh || fv) {
            if (fh && fv)
                tip.set_position({mx - w, my});
            else if (fh)
                tip.set_position({mx - w, my - h});
            else
                tip.set_position({mx, my});
            return;
        }
        // Unflipped, the tooltip sits above the pointer with its left edge at the pointer. Running
        // off the right or bottom clamps it to the screen: with w = 150 and mx = 700 on an
        // 800-wide screen, x becomes 650.
        int x = mx, y = my - h;
        bool flipped = false;
        if (x + w > width || y + h > height) {
            if (x + w > width) x = width - w;
            if (y + h > height) y = height - h;
        } else {
            // Running off the left or top flips the tooltip instead and goes round again, where
            // the flipped placement is used. For example, a mouse y of 10 with h = 30 gives y =
            // -20, a vertical flip, and the tooltip below the pointer.
            if (x < 0) {
                tip.flip_horizontally();
                flipped = true;
            }
            if (y < 0) {
                tip.flip_vertically();
                flipped = true;
            }
        }
        if (!flipped) {
            tip.set_position({x, y});
            return;
        }
    }
}

void GameDesktop::Impl_::update_fairy_timer() {
    // A full tip charge stops the timer, and no fairies come.
    if (game.tip_charge() >= 1.0f) {
        fairy_next = std::numeric_limits<float>::infinity();
        return;
    }
    // Infinity means not scheduled. The next fairy is then set between the interval bounds from
    // now, 10 to 15 seconds at the defaults.
    if (std::isinf(fairy_next))
        fairy_next = random_between(g_fairy_interval_min.value(), g_fairy_interval_max.value()) + game.elapsed_time();
    if (game.elapsed_time() >= fairy_next) {
        // The timer is unscheduled before the fairy is made, so the next frame schedules the
        // following fairy, whether or not this one was made and even while she is still on screen.
        fairy_next = std::numeric_limits<float>::infinity();
        const std::shared_ptr<FairyRenderer> fairy = make_fairy_renderer(control);
        if (!fairy) return;
        control.add_renderer(fairy);
        larkui::play_sound("data//sound//game//fairy_appear", false);
        // Reported as the fairy game action, carrying a weak reference to her.
        control.on_game_action(boost::shared_ptr<lg::GameAction>(new lg::GameAction(
            lg::GameActionType::fairy, boost::shared_ptr<lg::GameActionData>(new GameActionData_Fairy(fairy)))));
    }
}

void GameDesktop::Impl_::check_mission(int state) {
    bool handled = false;
    core::CampaignPlayer* player = campaign_player();
    if (state == lg::Mission::won && !win_recorded) {
        // The win counts at once, before the last take effect ends and the
        // dialog shows: a program that ends on the dialog (a kill, a crash)
        // keeps the level won.
        if (player) {
            // Progress is copied from the game. In game mode 0, the lives and counter are also
            // kept as the saved position.
            player->progress[0].assign_from_game(game);
            if (player->game_mode == 0) {
                player->set_saved_position({static_cast<int32_t>(game.lives()), game.counter()});
                player->set_has_saved_position(true);
            }
        }
        win_recorded = true;
        handled = true;
        if (level_won_callback) level_won_callback();
    }
    // The dialog waits until no take effect is alive. Since check_mission runs every frame after
    // the win, the dialog shows on the first frame after they have all ended, and only once.
    if (state == lg::Mission::won && !complete_shown && take_effects_finished) {
        auto dialog = std::make_shared<LevelCompleteScreen>(system, [this] {
            system.queue_pop_screen();
            if (level_complete_callback) level_complete_callback();
        });
        system.session_controller()->push_modal_screen(dialog);
        play_random_sound_variant("data//sound//game//game_level_complete");
        if (GameServices* services = game_services()) services->stop_music();
        complete_shown = true;
    } else if (state == lg::Mission::lost && !failure_handled && normal_mode) {
        if (player) {
            player->set_has_saved_position(false);
            player->current_mode_record().clear_counters();
        }
        if (mission_failed_callback) mission_failed_callback();
        failure_handled = true;
        handled = true;
    }
    // handled is set only on the frame a win is recorded or a loss handled, so the autosave is
    // removed and the saves are written once per ending, not when the dialog shows.
    if (handled) {
        // The level ended: it starts anew next time.
        remove_autosave();
        // A failed save is logged and told to the player by the file's own way.
        if (core::Profiles* profiles = session.profiles()) profiles->save();
        // The statistics too: a program killed later keeps this level's.
        if (GameServices* services = game_services()) services->save_stats();
    }
}

// ---------------------------------------------------------------------------
// The desktop's operations

void GameDesktop::prepare_game() { impl_->prepare_game(); }
void GameDesktop::calculate() { impl_->calculate(); }
// Only the game and the prepared flag are reset; the renderers stay until prepare_game clears
// them.
void GameDesktop::restart() {
    impl_->game.reset_state();
    impl_->prepared = false;
}
void GameDesktop::autosave_if_running() { impl_->autosave_if_running(); }
bool GameDesktop::prepared() const { return impl_->prepared; }

void GameDesktop::set_break_callback(Callback callback) {
    // The callback is copied here and moved to the interface's menu action, so both hold it.
    impl_->break_callback = callback;
    impl_->interface.set_on_menu(std::move(callback));
}
void GameDesktop::set_pause_callback(Callback callback) { impl_->pause_callback = std::move(callback); }
void GameDesktop::set_mission_failed_callback(Callback callback) {
    impl_->mission_failed_callback = std::move(callback);
}
void GameDesktop::set_level_complete_callback(Callback callback) {
    impl_->level_complete_callback = std::move(callback);
}
void GameDesktop::set_level_won_callback(Callback callback) { impl_->level_won_callback = std::move(callback); }
void GameDesktop::set_level_end_callback(Callback callback) { impl_->interface.set_on_level_end(std::move(callback)); }

lg::Game& GameDesktop::game() { return impl_->game; }
core::SingleSession& GameDesktop::session() { return impl_->session; }
ScreenSystem& GameDesktop::screen_system() { return impl_->system; }
SessionControllerBase& GameDesktop::session_controller() { return *impl_->system.session_controller(); }
core::ImagesCache& GameDesktop::image_cache() { return impl_->image_cache; }
core::ObjsDataReader& GameDesktop::objs_data_reader() { return impl_->session.objs_data_reader(); }
core::GameActionListeners& GameDesktop::game_action_listeners() { return impl_->session.game_action_listeners(); }
IntBox GameDesktop::tip_button_box() const { return impl_->interface.tip_button_box(); }
Interface& GameDesktop::interface() { return impl_->interface; }
Lighting& GameDesktop::lighting() { return impl_->lighting; }
Tutor& GameDesktop::tutor() { return impl_->tutor->tutor(); }
EditorInterface* GameDesktop::editor() { return impl_->editor ? impl_->editor->editor() : nullptr; }
const LevelInfo& GameDesktop::level_info() const { return impl_->level_info; }
void GameDesktop::set_level_info(const LevelInfo& info) { impl_->level_info = info; }
const core::LevelID* GameDesktop::level_id() const { return impl_->level_info.level_id.get(); }
bool GameDesktop::has_level_id() const { return impl_->level_info.has_level_id(); }

void GameDesktop::pause() { impl_->game.pause(); }
void GameDesktop::resume() { impl_->game.resume(); }
bool GameDesktop::is_paused() const { return impl_->game.is_paused(); }
float GameDesktop::game_time() const { return impl_->game.elapsed_time(); }
larkui::IntPoint GameDesktop::mouse_position() { return impl_->system.mouse_position(); }
math::Point2f GameDesktop::cursor_position() {
    const larkui::IntPoint p = mouse_position();
    return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

void GameDesktop::add_renderer(const std::shared_ptr<BasicRenderer>& renderer) {
    // A null renderer is ignored. Ghost renderers are also tracked in ghosts, for the cursor and
    // for is_ghost_alive.
    if (!renderer) return;
    impl_->renderers.push_back(renderer);
    if (auto ghost = std::dynamic_pointer_cast<GhostRenderer>(renderer)) impl_->ghosts.push_back(ghost);
}

std::shared_ptr<BasicRenderer> GameDesktop::find_renderer(const BasicRenderer* renderer) const {
    // Matches by address only.
    for (const auto& r : impl_->renderers)
        if (r.get() == renderer) return r;
    return {};
}

std::shared_ptr<BasicRenderer> GameDesktop::find_object_renderer(const lg::MaterialObj* obj) const {
    if (!obj) return {};
    for (const auto& r : impl_->renderers) {
        // Returns the first renderer whose object is obj; renderers without a live object never
        // match.
        const auto o = r->object().lock();
        if (o && o.get() == obj) return r;
    }
    return {};
}

const RendererList& GameDesktop::renderers() const { return impl_->renderers; }

// Removes every renderer of obj and returns a weak reference to obj taken from one of them, or an
// empty one when none matched.
boost::weak_ptr<lg::MaterialObj> GameDesktop::drop_object_renderers(const lg::MaterialObj* obj) {
    boost::weak_ptr<lg::MaterialObj> last;
    RendererList& list = impl_->renderers;
    for (auto it = list.begin(); it != list.end();) {
        const boost::weak_ptr<lg::MaterialObj> o = (*it)->object();
        const auto locked = o.lock();
        if (locked && locked.get() == obj) {
            last = o;
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return last;
}

boost::shared_ptr<lg::Shape> GameDesktop::obj_shape_function(lg::MaterialObj* obj) {
    for (const auto& r : impl_->renderers) {
        const auto o = r->object().lock();
        if (o && o.get() == obj)
            if (auto renderer = std::dynamic_pointer_cast<ObjRenderer>(r))
                return boost::shared_ptr<lg::Shape>(new ObjShape(renderer));
    }
    // Only an ObjRenderer can give the shape; other renderers of the same object are passed over,
    // and finding no ObjRenderer raises a runtime error.
    TOVRE_THROW_RUNTIME_ERROR("Can not find Renderer for MaterialObj");
}

IntBox GameDesktop::playfield_box() const {
    // The desktop less the part of the panel (moved to the origin) that
    // spans a whole side.
    const larkui::IntPoint pos = position();
    const larkui::IntSize size = dimensions();
    int left = pos.x, top = pos.y, right = pos.x + size.width, bottom = pos.y + size.height;
    const IntBox panel = impl_->interface.panel_box();
    const int cut_w = panel.right - panel.left, cut_h = panel.bottom - panel.top;
    // Example: a desktop at (0,0) sized 800 x 600 with an 800 x 100 panel lies within the panel's
    // width and has its top within the panel's height. top therefore becomes 100, giving (0, 100,
    // 800, 600).
    if (cut_w > 0 && cut_h > 0) {
        if (0 <= left && cut_w >= right) {
            if (0 <= top && top < cut_h) top = cut_h;
            else if (0 < bottom && bottom <= cut_h) bottom = 0;
        }
        if (0 <= top && cut_h >= bottom) {
            if (0 <= left && left < cut_w) left = cut_w;
            else if (0 < right && right <= cut_w) right = 0;
        }
    }
    return {left, top, right, bottom};
}

void GameDesktop::add_level_time(float seconds) {
    const core::LevelID* id = impl_->level_info.level_id.get();
    core::CampaignPlayer* player = impl_->campaign_player();
    // Without a level id or a player, the time is not recorded.
    if (id && player) player->level_time(*id) += seconds;
}

bool GameDesktop::is_ghost_alive() const {
    for (const auto& g : impl_->ghosts)
        if (!g.expired()) return true;
    return false;
}

bool GameDesktop::has_separate_window_object() const {
    return !impl_->game.dyn_obj_in_separate_window().expired();
}
void GameDesktop::set_normal_mode(bool normal) { impl_->normal_mode = normal; }
bool GameDesktop::normal_mode() const { return impl_->normal_mode; }
void GameDesktop::set_take_effects_finished(bool finished) {
    // Each take effect clears the flag when it starts and sets it when it
    // ends; with two running, the first one's end must not let the level
    // complete, so the flag counts the effects still alive.
    int& live = impl_->live_take_effects;
    live = finished ? std::max(0, live - 1) : live + 1;
    // With two takes, the count goes 0, 1, 2; the first end brings it to 1 (still held) and the
    // second to 0 (finished). An extra end stays at 0.
    impl_->take_effects_finished = live == 0;
}
// update_cursor uses this time to show the ghost-inside cursor.
void GameDesktop::note_ghost_kick() { impl_->last_ghost_kick = impl_->game.elapsed_time(); }

void GameDesktop::on_game_action(const boost::shared_ptr<lg::GameAction>& action) {
    if (!action) return;
    // The local copy keeps the action alive while it is handled, even if the caller's pointer is
    // reset meanwhile.
    const boost::shared_ptr<lg::GameAction> keep = action;
    impl_->on_game_action(*keep);
}

void GameDesktop::show_tip(const std::vector<lg::MaterialObj*>& objects) { impl_->show_tip(objects); }
void GameDesktop::restore_cursor() { impl_->restore_cursor(); }

void GameDesktop::wants_event(larkui::EventResult& result, larkui::events::Event& event) {
    impl_->wants_event(result, event);
}
void GameDesktop::handle_event(larkui::EventResult& result, larkui::events::Event& event) {
    impl_->handle_event(result, event);
}
void GameDesktop::draw(Lark::Graphics& g) {
    // Nothing is drawn while the control is disabled, as under the loading screen or the
    // unplayable-level notice.
    if (is_enabled()) impl_->draw(g);
}

}  // namespace tovre::varnok::gui
