/*
 * Decides what a click on the playfield does. Game::process_click picks a handler by the level's
 * play mode: the differences processor, the pairs processor or the plain object search. A click
 * that no handler takes goes to bad_click, which raises the BadClicks error unless a listener
 * clears proceed. The processors skip objects pending removal, so an object taken earlier in the
 * same step counts as gone. BadClicks and PairsClickProcessor write a version byte before their
 * state.
 */
#include "logic/clicks.h"

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/io_helpers.h"
#include "logic/logic_config.h"
#include "logic/objs_data.h"
#include "logic/tasks_list.h"
#include "tovre/config/config_value.h"
#include "tovre/shared_ref.h"

namespace tovre::varnok::logic {

namespace {

using larkui::ConfigValueReadOnly;

ConfigValueReadOnly<float>& click_error_value() {
    static ConfigValueReadOnly<float> v("bad_clicks/@click_error", 2.0f);
    return v;
}
ConfigValueReadOnly<float>& error_for_foul_value() {
    static ConfigValueReadOnly<float> v("bad_clicks/@error_for_foul", 5.0f);
    return v;
}
ConfigValueReadOnly<float>& error_fall_speed_value() {
    static ConfigValueReadOnly<float> v("bad_clicks/@error_fall_speed", 1.0f);
    return v;
}

// Calls all three accessors during static initialization, so the values are built when the program
// starts rather than at the first click or decay.
const bool registered = [] {
    click_error_value();
    error_for_foul_value();
    error_fall_speed_value();
    return true;
}();

// True only for non-null data of kind kDynamicData; the pairs rules never select or pair such
// objects.
bool is_dynamic_data(const ObjData* d) { return d && d->kind() == kDynamicData; }

}  // namespace

// --- bad clicks ---------------------------------------------------------------

bool BadClicks::add_click_error() {
    // With the defaults 2, 5 and 1, counted clicks raise the error to 2, 4 and 6, and the third is
    // a foul. Nothing lowers the error here, so while it stays at 5 or more every further counted
    // click is also a foul.
    error_ += click_error_value().value();
    return error_ >= error_for_foul_value().value();
}

void BadClicks::decay(float dt) {
    // At 1 per second an error of 4 falls to 2 in two seconds; the clamp stops a long dt at 0.
    error_ -= error_fall_speed_value().value() * dt;
    if (error_ < 0.0f) error_ = 0.0f;
}

void BadClicks::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write(s, error_);
}

void BadClicks::read(io::IStream& s) {
    read_version(s);
    io::read(s, error_);
    // A damaged value must not leave the error negative or undefined.
    if (!(error_ >= 0.0f)) error_ = 0.0f;
}

// --- the Game's click entry ---------------------------------------------------

void Game::process_click() {
    const Point2f point = cursor_position();
    bool handled = false;
    switch (m_level_marking.play_params().play_mode()) {
        case PlayMode::search_differences:
            handled = m_differences_processor.process(point);
            break;
        case PlayMode::search_pairs:
            handled = m_pairs_processor.process(point);
            break;
        default:
            handled = search_click(point);
            break;
    }
    if (!handled) bad_click();
}

bool Game::search_click(const Point2f& point) {
    // The front object's clickability is fixed before the loop, because taking objects or
    // switching the close-up below can change it; expired entries are skipped.
    const std::vector<MaterialObjWeak> list = objects_near(point);
    if (list.empty()) return false;
    const MaterialObjPtr first = list.front().lock();
    const bool first_clickable = first && can_click(first.get());
    bool handled = false;
    for (const auto& entry : list) {
        const MaterialObjPtr obj = entry.lock();
        if (!obj) continue;
        if (can_click(obj.get())) {
            bool item = false;
            // A clickable item goes into the inventory even when the task list then takes it as a
            // task. A clickable object that is neither an item nor an accepted task is passed
            // over, and the search goes on.
            if (const ObjData* data = obj->data(); data && data->item) {
                m_inventory.add_item(data->name());
                item = true;
            }
            if (m_tasks_list && m_tasks_list->accepts(*obj)) {
                m_tasks_list->take_object(*obj);
                take(obj.get());
                return true;
            }
            if (item) {
                take(obj.get());
                return true;
            }
        } else if (const auto shown = m_dyn_obj_in_separate_window.lock()) {
            // An object outside the open close-up switches the close-up (it
            // closes), and the search goes on: the objects after this one
            // may be clickable now.
            shown->switch_to_next_state();
            handled = true;
        }
    }
    // Nothing taken: a front object that was clickable from the start, and
    // still is, reacts, and its answer decides whether the click was good.
    if (first_clickable && can_click(first.get())) return first->on_click();
    // True when a close-up was switched even though nothing was taken; false makes the click bad.
    return handled;
}

void Game::bad_click() {
    const boost::shared_ptr<GameActionData_BadClick> payload(new GameActionData_BadClick);
    send_action(GameActionType::bad_click, payload);
    // The action is sent first so listeners can clear payload->proceed and keep the click from
    // counting. A life is lost only when a counted click reaches the foul threshold.
    if (payload->proceed && m_bad_clicks.add_click_error()) lose_life();
}

// --- pairs --------------------------------------------------------------------

bool PairsClickProcessor::process(const Point2f& point) {
    // A clickable item under the point goes straight into the inventory. Otherwise an object
    // completes a pair with the live selection only if it is not dynamic, its presentation is
    // takeable, both titles match and the task list accepts it; then both objects are taken.
    // Without a pair, only the front object is considered.
    Game& game = *game_;
    const std::vector<MaterialObjWeak> list = game.objects_near(point);
    const ObjsDataManager* catalogue = game.objs_data_manager().get();
    for (const auto& entry : list) {
        const MaterialObjPtr a = entry.lock();
        if (!a || !game.can_click(a.get())) continue;
        const ObjData* data = a->data();
        if (data && data->item) {
            game.inventory().add_item(data->name());
            game.take(a.get());
            return true;
        }
        const MaterialObjPtr selected = live_selected();
        if (selected && selected != a && catalogue) {
            const auto pa = catalogue->find_presentation(a->presentation_name());
            const auto ps = catalogue->find_presentation(selected->presentation_name());
            if (pa && ps && !is_dynamic_data(data) && pa->takeable && pa->title_key == ps->title_key &&
                game.tasks_list() && game.tasks_list()->accepts(*a)) {
                game.tasks_list()->take_object(*a);
                game.take(selected.get());
                game.take(a.get());
                return true;
            }
        }
    }
    if (list.empty()) return false;
    const MaterialObjPtr f = list.front().lock();
    if (!f || !game.can_click(f.get())) return false;
    bool pairable = false;
    if (catalogue && !is_dynamic_data(f->data())) {
        const auto pf = catalogue->find_presentation(f->presentation_name());
        pairable = pf && pf->takeable;
    }
    bool newly = false;
    // With nothing selected, a pairable front object A becomes the selection, and the click is
    // good even if A does not react. With A selected, a pairable front object of another title
    // replaces A, but then only its on_click decides the result.
    if (pairable) {
        const MaterialObjPtr selected = live_selected();
        if (!selected) {
            selected_ = f;
            newly = true;
        } else if (selected != f) {
            selected_ = f;
        }
    }
    const bool reacted = f->on_click();
    return reacted || newly;
}

MaterialObjPtr PairsClickProcessor::live_selected() const {
    // A selection taken in a pair this step is gone already, as it will be
    // once the removal pass drops it.
    MaterialObjPtr selected = selected_.lock();
    if (selected && game_->is_pending_removal(selected.get())) selected.reset();
    return selected;
}

void PairsClickProcessor::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write_weak_ptr(s, selected_);
}

void PairsClickProcessor::read(io::IStream& s) {
    read_version(s);
    io::read_weak_ptr(s, selected_);
}

// --- differences --------------------------------------------------------------

MaterialObjPtr DifferencesClickProcessor::twin(int32_t window, const ObjPresentation& p) const {
    // Scans every game object in order, so the first match wins. Positions are compared as exact
    // floats, so only identical coordinates make twins.
    for (const auto& o : game_->objects()) {
        auto m = boost::dynamic_pointer_cast<MaterialObj>(o);
        // An object taken this step is no longer in its picture.
        if (!m || game_->is_pending_removal(m.get())) continue;
        const ObjPresentation& q = m->presentation();
        if (q.window_index == window && q.plane_index == p.plane_index && q.position.x == p.position.x &&
            q.position.y == p.position.y)
            return m;
    }
    return {};
}

void DifferencesClickProcessor::take_if(const MaterialObjPtr& obj) const {
    if (obj) game_->take(obj.get());
}

bool DifferencesClickProcessor::process(const Point2f& point) {
    Game& game = *game_;
    // Probes a 3 x 3 grid spaced half the search box apart. With a box size of 20 and a click at
    // (100, 100), x and y each take 90, 100 and 110. The first probe that takes or wakes something
    // ends the search.
    const float size = config::objs_box_search_size();
    const float offsets[3] = {-0.5f, 0.0f, 0.5f};
    bool any_window = false;
    for (float ox : offsets) {
        for (float oy : offsets) {
            const Point2f probe(point.x + ox * size, point.y + oy * size);
            const int32_t w = game.window_at(probe);
            if (w < 0) continue;
            any_window = true;
            const int32_t other = 1 - w;
            // A level with fewer than two windows has no twin picture.
            if (!game.has_window(other)) continue;
            // The probe is converted into its own window's coordinates and then out of the other
            // window's, so f and h stand at the same picture spot in both pictures.
            const Point2f twin_point = game.window(other).to_screen(game.window(w).to_window(probe));
            const MaterialObjPtr f = game.object_at(probe);
            const MaterialObjPtr h = game.object_at(twin_point);
            bool picked = false;
            if (f && f->data() && f->data()->item) {
                game.inventory().add_item(f->data()->name());
                game.take(f.get());
                picked = true;
            }
            if (h && h->data() && h->data()->item) {
                game.inventory().add_item(h->data()->name());
                game.take(h.get());
                return true;
            }
            if (picked) return true;
            const TasksListPtr tasks = game.tasks_list();
            auto mark = [&](const MaterialObjPtr& obj) {
                if (tasks) tasks->take_object(*obj);
                game.take(obj.get());
            };
            bool taken_f = false, taken_h = false;
            // Only the other picture has an object here, so that object is the difference.
            // Whatever stands at its spot in the clicked picture is taken with it.
            if (!f && h) {
                mark(h);
                taken_h = true;
                take_if(twin(w, h->presentation()));
            } else if (f && !h) {
                mark(f);
                taken_f = true;
                take_if(twin(other, f->presentation()));
            } else if (f && h) {
                // Same spot in both pictures: different names make f the difference, and h is
                // taken too. Equal names are no difference, and both objects fall through to
                // on_click.
                const ObjPresentation& pf = f->presentation();
                const ObjPresentation& ph = h->presentation();
                if (pf.plane_index == ph.plane_index && pf.position.x == ph.position.x &&
                    pf.position.y == ph.position.y) {
                    if (f->name() != h->name()) {
                        mark(f);
                        game.take(h.get());
                        taken_f = taken_h = true;
                    }
                } else {
                    // Different spots: f is the difference when the other picture has nothing of
                    // f's name at f's spot. Failing that, h is tested the same way in the clicked
                    // picture. When both twins match, nothing is taken.
                    const MaterialObjPtr u = twin(other, pf);
                    if (!u || u->name() != f->name()) {
                        mark(f);
                        taken_f = true;
                        take_if(u);
                    } else {
                        const MaterialObjPtr v = twin(w, ph);
                        if (!v || v->name() != h->name()) {
                            mark(h);
                            taken_h = true;
                            take_if(v);
                        }
                    }
                }
            }
            // Objects not taken get on_click, and both are called even when the first reacts. If
            // nothing was taken or reacted, the next probe is tried.
            const bool reacted_f = f && !taken_f && f->on_click();
            const bool reacted_h = h && !taken_h && h->on_click();
            if (taken_f || taken_h || reacted_f || reacted_h) return true;
        }
    }
    // True when no probe fell in any window, so a click outside both pictures is never a bad
    // click. False when windows were hit but nothing was taken or reacted.
    return !any_window;
}

}  // namespace tovre::varnok::logic
