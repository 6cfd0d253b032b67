// The main loop: steps, frame decisions on the time bank, updates, drawing,
// the safe-delete list and the start of the cursor and loading threads.
#include <cmath>
#include <cstdio>
#include <exception>

#include "framework/app/lark_app.h"
#include "framework/crash/crash_report.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/demo/demo_link.h"
#include "framework/demo/developer_tools.h"
#include "framework/sound/music.h"
#include "framework/util/framework_util.h"
#include "framework/util/profiler.h"
#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "tovre/log.h"
#include "tovre/profiler.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

const tovre::LogChannel loop_errors("Lark.Loop", tovre::log_error);

const char update_section[] = "Update";
const char draw_section[] = "Draw";

}  // namespace

// Zero or negative durations do nothing, so a computed wait that came out non-positive can be
// passed without a check.
void LarkAppBase::sleep_ms(int ms) {
    if (ms > 0) platform::sleep_ms(static_cast<std::uint32_t>(ms));
}

void LarkAppBase::sleep_us(int us) {
    if (us > 0) platform::sleep_us(static_cast<std::uint32_t>(us));
}

// run raises the priority before the cursor thread starts, and start_loading_thread raises it
// again; complete_loading drops it back to normal.
void LarkAppBase::raise_main_priority(bool above_normal) {
    platform::set_current_thread_priority(above_normal ? platform::ThreadPriority::above_normal
                                                       : platform::ThreadPriority::normal);
}

// Returns at once if shutdown has begun. After the loop, the queued deletes run while in_run_loop_
// still holds. The loading thread is then waited for before the statistics, on_loop_done and the
// settings are written.
void LarkAppBase::run() {
    if (shutting_down_.load()) return;
    // The crash switch: the crash-report path, as after a real fault (the
    // report's folder is known by now).
    if (crash_switch_) CrashOnPurpose();
    // The cursor thread is started only once, after the main thread's priority is raised.
    if (!cursor_.running()) {
        raise_main_priority(true);
        cursor_.start();
    }
    if (start_loading_thread_wanted) start_loading_thread();
    if (window_ && window_->is_open()) {
        window_->show();
        window_->raise();
    }
    // One start time serves as the statistics' origin, the first timer tick and the saver's first
    // input time.
    std::uint32_t start = platform::ticks_ms();
    in_run_loop_ = true;
    last_timer_tick_ = start;
    saver_.note_input(start);
    {
        static const char loop_scope[] = "LarkAppBase::run_loop()";
        tovre::ProfileScope scope(loop_scope);
        run_loop();
    }
    process_safe_deletes();
    in_run_loop_ = false;
    wait_for_loading_thread();
    write_run_statistics(start);
    on_loop_done();
    write_settings();
}

// The average is skipped when no draw or blit time was counted: 300 draws over 5000 ms give 60.
void LarkAppBase::write_run_statistics(std::uint32_t start) {
    int seconds_ms = static_cast<int>(platform::ticks_elapsed(start, platform::ticks_ms()));
    debug_print("Seconds       = %g\r\n", seconds_ms * 0.001);
    debug_print("Sleep Count   = %d\r\n", sleep_count);
    debug_print("Update Count  = %d\r\n", update_count);
    debug_print("Draw Count    = %d\r\n", draw_count);
    debug_print("Draw Time     = %d\r\n", draw_time);
    debug_print("Screen Blt    = %d\r\n", last_blit_time);
    if (draw_time + last_blit_time > 0)
        debug_print("Avg FPS       = %d\r\n", draw_count * 1000 / (draw_time + last_blit_time));
}

// leave_loop_ is cleared on each pass, so a request to leave ends only the current
// run_until_update. The loop itself ends only on shutdown.
void LarkAppBase::run_loop() {
    while (!shutting_down_.load()) {
        leave_loop_.store(false);
        run_until_update();
    }
}

// True once a step ran an update, false when a step was refused because leave_loop_ was set.
bool LarkAppBase::run_until_update() {
    for (;;) {
        bool updated = false;
        if (!step(updated)) return false;
        if (updated) return true;
    }
}

// Each frame moves through frame_state: 0 handles messages, 1 and 2 are handled by process_frame,
// and 3 ends the frame, so the next step handles messages again. step_depth counts nested steps
// for the safe-delete list.
bool LarkAppBase::step(bool& updated) {
    updated = false;
    if (leave_loop_.load()) return false;
    if (frame_state == 3) frame_state = 0;
    ++step_depth;
    if (frame_state == 0) {
        // Termination signals and the other instance's notice arrive as the
        // desktop's messages would.
        if (platform::take_close_request()) {
            platform::WindowMessage close;
            close.message = platform::msg::close;
            // Not the window's own close (wparam 0): the run ends whatever
            // the application would answer a player's close.
            close.wparam = 1;
            close.time = platform::ticks_ms();
            window_procedure(close);
        }
        if (platform::take_instance_notice()) on_other_instance_notify(0, 0);
        platform::WindowMessage message;
        while (messages_ && !shutting_down_.load() && messages_->next_message(message)) window_procedure(message);
        demo_play_input();
        // Only a false answer moves the frame on to state 1; otherwise the next step handles
        // messages again.
        if (!process_queued_messages(true)) frame_state = 1;
    } else if (frame_mode == 0) {
        int before = update_count;
        process_frame(true);
        updated = update_count != before;
    } else if (frame_mode == 2) {
        sleep_ms(frame_period);
        frame_state = 3;
    } else {
        // Any other mode runs one update, one partial update and one draw, then switches to mode
        // 2. After that, each step only sleeps a frame period and ends the frame.
        frame_mode = 2;
        run_update();
        run_update_fraction(1.0f);
        draw_frame();
    }
    --step_depth;
    return true;
}

// Groups updates into windows of ceil(1000 / frame_period) updates, which is 100 for a period of
// 10 ms. A window that took 800 ms or less is too fast, and three such windows in a row set
// vblank_timing_dropped. A slower window resets the run.
void LarkAppBase::too_fast_check(std::uint32_t start) {
    if (++fast_window_updates < (frame_period + 999) / frame_period) return;
    if (platform::ticks_elapsed(fast_window_start, start) <= 800) {
        if (++fast_windows >= 3) vblank_timing_dropped = true;
    } else {
        fast_windows = 0;
    }
    fast_window_start = start;
    fast_window_updates = 0;
}

// period is the milliseconds per frame, and fraction_step is the updates owed per refresh. With
// frame_period 10, 60 Hz and speed 1, period is 16.67 ms and fraction_step is 1.667. Without
// vblank timing they are frame_period / speed and 1. False only when may_sleep is false and a
// sleep would be needed.
bool LarkAppBase::process_frame(bool may_sleep) {
    if (shutdown_requested_.exchange(false)) shutdown();
    // Vblank pacing needs full screen, no demo playing, timing enabled and not dropped, and a last
    // draw that was not skipped.
    const bool vblank = !playing() && vblank_timing_enabled && !draw_skipped && !vblank_timing_dropped && !windowed_;
    double period;
    double fraction_step;
    if (vblank_timing_enabled) {
        // A rate of 0 (unknown, or so in a replayed demo) counts as 100 Hz,
        // as the cursor thread takes it.
        const int rate = refresh_rate > 0 ? refresh_rate.load() : 100;
        period = 1000.0 / rate / speed_multiplier;
        fraction_step = 1000.0 / (frame_period * rate);
    } else {
        period = frame_period / speed_multiplier;
        fraction_step = 1.0;
    }
    if (playing() && demo_->jump(fraction_step)) return true;
    // Paused, or at a speed of zero or below, nothing updates or draws and frame_state is left as
    // it is; only queued deletes run.
    if (paused || speed_multiplier <= 0.0) {
        process_safe_deletes();
        return true;
    }
    const bool demo_paced = demo_active();
    const bool demo_draw_due = demo_paced && demo_->frame_due(demo_draw_updates);
    const std::uint32_t start = platform::ticks_ms();
    int slept = 0;
    // Under vblank pacing, the bank is filled only after a present, in draw_frame.
    if (!vblank) update_time_bank();

    bool decide_draw = true;
    if (frame_state == 1) {
        ++updates_in_a_row;
        // The viewer's speed keys multiply the speed without a bound. While a
        // demo records or plays, a frame is drawn after each update that
        // reaches a new multiple of demo_draw_updates, and only then: what
        // animates as it is drawn then shows the same pictures at the same
        // update counts in the recorded and the replayed run.
        int limit = tovre::math::saturating_int<int>(std::ceil(speed_multiplier * 10.0));
        bool may_update = (demo_paced ? !demo_draw_due : (updates_in_a_row < limit || !loading_.complete())) &&
                          (vblank ? (!updated_since_draw || time_bank >= tovre::math::saturating_int<int>(period * 0.75))
                                  : time_bank >= period);
        if (may_update) {
            if (!playing() && speed_multiplier == 1.0) too_fast_check(start);
            // Only an update that ran moves on to state 2, but updated_since_draw is set either
            // way.
            if (run_update()) frame_state = 2;
            updated_since_draw = true;
            decide_draw = false;
        }
    } else if (frame_state == 2) {
        frame_state = 3;
        // Each frame adds fraction_step - 1 to the fraction, and each whole unit runs an extra
        // update. At 1.667 two frames give 1.333: one extra update, with 0.333 left over.
        update_fraction += fraction_step - 1.0;
        process_safe_deletes();
        while (update_fraction >= 1.0) {
            demo_play_input();
            ++updates_in_a_row;
            if (!run_update()) break;
            process_safe_deletes();
            update_fraction -= 1.0;
        }
        run_update_fraction(static_cast<float>(fraction_step));
        process_safe_deletes();
        // One period is charged per frame. Only under vblank pacing are 0.2 ms more taken and the
        // bank held at zero or above.
        time_bank -= period;
        if (vblank) {
            time_bank -= 0.2;
            if (time_bank < 0.0) time_bank = 0.0;
        }
        decide_draw = false;
        // A demo's frame is drawn right after its update, before any further
        // input: the input of that update count then comes after the frame
        // in the recorded and the replayed run alike.
        if (demo_paced && demo_->frame_due(demo_draw_updates)) {
            demo_->note_frame_drawn(demo_draw_updates);
            updates_in_a_row = 0;
            draw_frame();
        }
    }
    // A frame draws when something updated since the last draw (for a demo, only when its frame is
    // due). Otherwise it waits until the bank reaches a period. If a wait is needed but sleeping
    // is not allowed, it returns false with frame_state already 3.
    if (decide_draw) {
        frame_state = 3;
        updates_in_a_row = 0;
        if (updated_since_draw && (!demo_paced || demo_draw_due)) {
            if (demo_paced) demo_->note_frame_drawn(demo_draw_updates);
            draw_frame();
        } else {
            const double wait = period - time_bank;
            int ms = tovre::math::saturating_int<int>(wait);
            if (ms > 0) {
                if (!may_sleep) return false;
                ++sleep_count;
                sleep_ms(ms);
                slept = ms;
            } else if (wait > 0.0 && may_sleep) {
                // Less than a millisecond to wait (a period of a fraction of
                // milliseconds, as 1000 / 60): the millisecond clock would not
                // move while the loop spun round it, so the wait is slept.
                sleep_us(static_cast<int>(std::ceil(wait * 1000.0)));
            }
        }
    }
    // While the loading thread works, the main thread leaves it time.
    if (loading_.running()) {
        // The main thread sleeps twice its busy time, counting sleep already taken. With 20 ms
        // used and 5 slept, 15 are busy, so 30 - 5 = 25 ms are yielded, up to 250 ms.
        int used = static_cast<int>(platform::ticks_elapsed(start, platform::ticks_ms()));
        int yield = (used - slept) * 2 - slept;
        if (yield > 250) yield = 250;
        if (yield > 0) {
            if (!may_sleep) return false;
            sleep_ms(yield);
        }
    }
    process_safe_deletes();
    return true;
}

// Adds the milliseconds since the last call, with nothing added on the first. At most 200 ms are
// banked, so after a stall the loop catches up no more than that.
void LarkAppBase::update_time_bank() {
    std::uint32_t now = platform::ticks_ms();
    if (last_time != 0) {
        time_bank += platform::ticks_elapsed(last_time, now);
        if (time_bank > 200.0) time_bank = 200.0;
    }
    last_time = now;
}

void LarkAppBase::complete_loading() {
    raise_main_priority(false);
    loading_.finish();
    update_desktop_saver();
    on_loading_done();
}

// False when the saver has the program standing still or a played demo refuses the update. Loading
// is completed on the main thread before the update, and a recording notes it at that point.
bool LarkAppBase::run_update() {
    if (saver_.idle()) return false;
    if (playing()) {
        if (!demo_update_allowed()) return false;
    } else if (loading_.done() && !loading_.complete()) {
        complete_loading();
        if (recording()) demo().record_loading_done();
    }
    do_update();
    return true;
}

void LarkAppBase::do_update() {
    ++update_count;
    SectionProfiler& sections = section_profiler();
    sections.begin_section(update_section);
    // dirty_update_count counts updates in which the widget tree reported a change; none are
    // counted while minimised.
    if (!minimised_ && widgets_ && widgets_->update_tree()) ++dirty_update_count;
    if (music_) music_->update();
    release_free_shared_images();
    sections.end_section(update_section);
}

// Partial updates run only under vblank timing, with a widget tree and while not minimised; the
// result is the tree's answer.
bool LarkAppBase::run_update_fraction(float fraction) {
    if (vblank_timing_enabled && !minimised_ && widgets_) return widgets_->update_tree_partial(fraction);
    return false;
}

bool LarkAppBase::draw_frame() {
    // While presentation has failed nothing is painted, and present_frame retries. draw_skipped
    // turns vblank pacing off for the next frame.
    if (main_display_.presentation_failed()) {
        present_frame();
        updated_since_draw = false;
        draw_skipped = true;
        return false;
    }
    std::uint32_t now = platform::ticks_ms();
    // idle_check_due lets the saver's idle check run at most once a second.
    if (saver_.idle_check_due(now)) check_screen_saver_idle(now);
    if (!saver_.idle()) {
        SectionProfiler& sections = section_profiler();
        sections.begin_section(draw_section);
        drawing = true;
        bool changed = widgets_ && widgets_->paint_widgets();
        // The developer overlay is drawn over every frame while it is on.
        if (developer_->overlay_on) {
            developer_->draw_overlay();
            changed = true;
        }
        drawing = false;
        sections.end_section(draw_section);
        std::uint32_t painted = platform::ticks_ms();
        bool cursor_moved = cursor_.take_present_request();
        // Due when painting changed, when 1 s has passed since the last present, or when the
        // cursor changed or moved. The signed difference below keeps the next_draw_time test right
        // across clock wraparound.
        bool due = changed || platform::ticks_elapsed(last_present_time, now) >= 1000 || cursor_changed ||
                   cursor_moved;
        if (due && static_cast<std::int32_t>(now - next_draw_time.load()) >= 0) {
            draw_skipped = false;
            ++draw_count;
            draw_time += static_cast<int>(platform::ticks_elapsed(now, painted));
            // Windowed with vsync wanted, the rest of a refresh period since the last present is
            // slept: at 60 Hz the period is 16 ms, so 10 ms since gives a 6 ms sleep.
            if (wait_for_vsync_ && windowed_ && refresh_rate > 0) {
                int refresh_period = 1000 / refresh_rate;
                int since = static_cast<int>(platform::ticks_elapsed(last_present_time, platform::ticks_ms()));
                if (since < refresh_period) sleep_ms(refresh_period - since);
            }
            std::uint32_t before = platform::ticks_ms();
            // Nothing but the mouse moved: the last frame is shown again
            // with the cursor at its new place.
            present_cursor_only_ = cursor_moved && !changed && !cursor_changed &&
                                   platform::ticks_elapsed(last_present_time, now) < 1000;
            last_present_time = before;
            present_frame();
            present_cursor_only_ = false;
            update_time_bank();
            std::uint32_t after = platform::ticks_ms();
            last_blit_time = static_cast<int>(platform::ticks_elapsed(before, after));
            std::uint32_t next = after;
            // While loading runs, the next draw is put at the last slot plus the draw's time (at
            // least 15 ms) plus 35 ms, so draws come 50 ms or more apart. It is never set earlier
            // than now.
            if (loading_.started() && !loading_.done()) {
                int duration = static_cast<int>(platform::ticks_elapsed(now, after));
                if (duration < 15) duration = 15;
                next = next_draw_time.load() + static_cast<std::uint32_t>(duration) + 35;
                if (static_cast<std::int32_t>(next - after) < 0) next = after;
            }
            next_draw_time.store(next);
            updated_since_draw = false;
            cursor_changed = false;
            return true;
        }
    }
    // Reached when the program is idle, nothing is due, or next_draw_time has not come.
    draw_skipped = true;
    updated_since_draw = false;
    return false;
}

// A cursor-only present is tried first, and a full present follows if it showed nothing. After a
// failure, presentation_lost decides whether to recover now; a successful recovery marks every
// widget dirty for a full repaint. present_count counts every call past the first checks, failed
// or not.
void LarkAppBase::present_frame() {
    if (drawing || shutting_down_.load() || saver_.idle()) return;
    if (output_) {
        bool shown = present_cursor_only_ && output_->present_cursor_moved();
        if (!shown && !output_->present()) {
            // The question at exit asks about render targets that failed
            // while the display worked.
            D3DInterface::set_render_target_failed(false);
            if (main_display_.presentation_lost(platform::ticks_ms(), window_active_, windowed_,
                                                minimised_ || last_size_minimised_)) {
                if (output_->recover()) {
                    if (widgets_) widgets_->mark_all_dirty();
                }
            }
        } else {
            main_display_.presentation_back();
        }
    }
    ++present_count;
}

// Each entry is tagged with the step depth at which it was queued; a null object is ignored.
void LarkAppBase::add_safe_delete(SafeDeletable* object) {
    if (object) safe_deletes_.emplace_back(step_depth, object);
}

// Deletes entries tagged at the current depth or deeper and keeps shallower ones. A nested step
// therefore never frees an object queued by a step that is still running further up. Each entry
// leaves the list before its object is deleted.
void LarkAppBase::process_safe_deletes() {
    for (auto it = safe_deletes_.begin(); it != safe_deletes_.end();) {
        if (it->first >= step_depth) {
            SafeDeletable* object = it->second;
            it = safe_deletes_.erase(it);
            delete object;
        } else {
            ++it;
        }
    }
}

double LarkAppBase::get_loading_progress() { return loading_.progress(); }

// Starts only once, with the main thread's priority raised. An exception from load_resources is
// logged and not let out of the thread, and the load time is printed either way.
void LarkAppBase::start_loading_thread() {
    if (loading_.started()) return;
    raise_main_priority(true);
    loading_.start([this] {
        try {
            load_resources();
        } catch (const std::exception& failure) {
            loop_errors.entry() << "Resource loading failed: " << failure.what() << std::endl;
        }
        debug_print("Resource Loading Time: %d\r\n",
                    static_cast<int>(platform::ticks_elapsed(load_tick_, platform::ticks_ms())));
    });
}

void LarkAppBase::wait_for_loading_thread() { loading_.wait(); }

}  // namespace Lark
