/*
 * Tracks a level's goal as sets of task indexes: shown (on screen now) and done. When dirty,
 * shown_tasks tops the shown set up at random to output_group among tasks not done. take_object
 * asks the subclass's take which task an object completes and moves that index from shown to done.
 * The five subclasses decide what a task is: a title, a presentation name, a keyed group with a
 * count, a pair of same-titled objects, or a countdown of differences. Each subclass writes its
 * own version byte, the base body, then its fields. read mirrors this, and validate_sets then
 * fails the stream when a set names an index outside task_count.
 */
#include "logic/tasks_list.h"

#include <utility>

#include "logic/dynamic_obj.h"
#include "logic/game.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "logic/objs_data.h"
#include "tovre/factory.h"
#include "tovre/random.h"

// Each subclass is registered with the factory under its full class-name string.
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::TasksListTitles, "class tovre::varnok::logic::TasksListTitles");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::TasksListImages, "class tovre::varnok::logic::TasksListImages");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::TasksListGroups, "class tovre::varnok::logic::TasksListGroups");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::TasksListPairs, "class tovre::varnok::logic::TasksListPairs");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::TasksListDifferences,
                       "class tovre::varnok::logic::TasksListDifferences");

namespace tovre::varnok::logic {

namespace {

// Picks one of n candidates with the level's generator; n must be above 0.
std::size_t pick(std::size_t n) { return static_cast<std::size_t>(tovre::rand()) % n; }

// Keeps list order and drops every object that is not a MaterialObj.
std::vector<MaterialObj*> material_objects(const TasksList::ObjList& objects) {
    std::vector<MaterialObj*> out;
    for (const auto& o : objects)
        if (auto* m = dynamic_cast<MaterialObj*>(o.get())) out.push_back(m);
    return out;
}

// The tip of the lists whose tasks are single objects: one object, drawn at
// random, among those the list would accept now.
std::vector<MaterialObj*>& pick_accepted(TasksList& list, std::vector<MaterialObj*>& out,
                                         const TasksList::ObjList& objects) {
    // out is cleared first, so the tip holds at most one object.
    out.clear();
    std::vector<MaterialObj*> found;
    for (MaterialObj* m : material_objects(objects))
        if (list.accepts(*m)) found.push_back(m);
    if (!found.empty()) out.push_back(found[pick(found.size())]);
    return out;
}

}  // namespace

// --- base -------------------------------------------------------------------

const TasksList::TaskSet& TasksList::shown_tasks() {
    // A clean list returns the cached set without drawing again.
    if (!dirty_) return shown_;
    dirty_ = false;
    const int32_t count = task_count();
    // want = min(remaining, output_group). With 10 tasks, 3 done and output_group 4, want is 4;
    // with 8 done, want is 2.
    const int32_t remaining = count - static_cast<int32_t>(done_.size());
    const uint32_t want =
        static_cast<uint32_t>(remaining) < output_group_ ? static_cast<uint32_t>(remaining) : output_group_;
    // The set only grows here; tasks already shown stay shown.
    if (shown_.size() < want) {
        std::vector<int32_t> candidates;
        for (int32_t i = 0; i < count; ++i)
            if (!done_.count(i) && !shown_.count(i)) candidates.push_back(i);
        const std::size_t needed = want - shown_.size();
        // Swap-removal keeps each candidate from being drawn twice, and the loop ends early when
        // candidates run out.
        for (std::size_t k = 0; k < needed && !candidates.empty(); ++k) {
            const std::size_t r = pick(candidates.size());
            shown_.insert(candidates[r]);
            candidates[r] = candidates.back();
            candidates.pop_back();
        }
    }
    return shown_;
}

// Returns 1 when i was shown, else 0; the list is not marked dirty.
int32_t TasksList::hide(int32_t i) { return shown_.erase(i) ? 1 : 0; }

int32_t TasksList::remaining_count() const { return task_count() - static_cast<int32_t>(done_.size()); }

void TasksList::take_object(MaterialObj& obj) {
    // A negative index means the object completed no task, for example a group with count left. A
    // completed task frees its shown slot, but the slot is refilled only after mark_dirty and
    // shown_tasks.
    const int32_t i = take(obj);
    if (i >= 0) {
        done_.insert(i);
        shown_.erase(i);
    }
}

void TasksList::on_dyn_obj_switched(DynamicObj& obj) {
    // The pending action is cleared only when the switched object's id matches.
    if (obj.id() == necessary_action_.dyn_obj_id) necessary_action_ = NecessaryAction{};
}

std::optional<std::string> TasksList::title_of(const MaterialObj& obj) {
    const auto pd = obj.presentation_data();
    if (!pd) return std::nullopt;
    return pd->title_key;
}

bool TasksList::is_dynamic(const MaterialObj& obj) {
    const ObjData* d = obj.data();
    return d && d->kind() == kDynamicData;
}

void TasksList::write(io::OStream& s) const { write_base(s); }

void TasksList::read(io::IStream& s) { read_base(s); }

void TasksList::write_base(io::OStream& s) const {
    // read_base must read in the same order: version byte, output group, shown, done, dirty flag,
    // a second version byte, necessary action, reserved string.
    io::write_byte(s, 0);
    io::write(s, output_group_);
    io::write_count(s, shown_.size());
    for (int32_t i : shown_) io::write(s, i);
    io::write_count(s, done_.size());
    for (int32_t i : done_) io::write(s, i);
    io::write(s, dirty_);
    io::write_byte(s, 0);
    io::write(s, necessary_action_.title_key);
    io::write(s, necessary_action_.dyn_obj_id);
    io::write(s, reserved_);
}

void TasksList::read_base(io::IStream& s) {
    read_version(s);
    io::read(s, output_group_);
    // shown is read before done, matching write_base.
    for (TaskSet* set : {&shown_, &done_}) {
        set->clear();
        int32_t count = 0;
        // On a failed count or index read, the function returns at once, leaving dirty_, the
        // necessary action and reserved_ as they were.
        if (!io::read_count(s, count, 4)) return;
        for (int32_t k = 0; k < count; ++k) {
            int32_t i = 0;
            if (!io::read(s, i)) return;
            set->insert(i);
        }
    }
    io::read(s, dirty_);
    read_version(s);
    io::read(s, necessary_action_.title_key);
    io::read(s, necessary_action_.dyn_obj_id);
    io::read(s, reserved_);
}

void TasksList::validate_sets(io::IStream& s) const {
    // A stream that is already bad is left alone; only the first bad index is logged.
    if (!s.good()) return;
    const int32_t count = task_count();
    for (const TaskSet* set : {&shown_, &done_}) {
        for (int32_t i : *set) {
            // An index equal to the count is outside too: with 5 tasks, index 5 fails the stream.
            if (i < 0 || i >= count) {
                log_error("Logic.TasksList", "task index " + std::to_string(i) + " outside the list of " +
                                                 std::to_string(count) + " tasks");
                s.set_state(io::Stream::failbit);
                return;
            }
        }
    }
}

// --- titles -----------------------------------------------------------------

bool TasksListTitles::accepts(MaterialObj& obj) {
    const std::optional<std::string> title = title_of(obj);
    if (!title) return false;
    // Only shown titles count, so an object whose task is not on screen is refused.
    for (int32_t i : shown_)
        if (titles_[static_cast<std::size_t>(i)] == *title) return true;
    return false;
}

int32_t TasksListTitles::take(MaterialObj& obj) {
    const std::optional<std::string> title = title_of(obj);
    if (!title) return -1;
    // The set iterates in ascending order, so with duplicate titles the lowest shown index wins:
    // titles ["cup", "cup"], both shown, give 0.
    for (int32_t i : shown_)
        if (titles_[static_cast<std::size_t>(i)] == *title) return i;
    return -1;
}

std::vector<MaterialObj*>& TasksListTitles::find_tip_objects(std::vector<MaterialObj*>& out,
                                                             const ObjList& objects) {
    return pick_accepted(*this, out, objects);
}

void TasksListTitles::write(io::OStream& s) const {
    io::write_byte(s, 0);
    write_base(s);
    io::write(s, titles_);
}

void TasksListTitles::read(io::IStream& s) {
    read_version(s);
    read_base(s);
    io::read(s, titles_);
    validate_sets(s);
}

// --- images -----------------------------------------------------------------

bool TasksListImages::accepts(MaterialObj& obj) { return take(obj) >= 0; }

int32_t TasksListImages::take(MaterialObj& obj) {
    // Only the presentation name is compared; angle and mirroring play no part in matching.
    const std::string name = obj.presentation_name();
    for (int32_t i : shown_)
        if (images_[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

std::vector<MaterialObj*>& TasksListImages::find_tip_objects(std::vector<MaterialObj*>& out,
                                                             const ObjList& objects) {
    return pick_accepted(*this, out, objects);
}

void TasksListImages::write(io::OStream& s) const {
    io::write_byte(s, 0);
    write_base(s);
    io::write_count(s, images_.size());
    for (const auto& t : images_) {
        io::write_byte(s, 0);
        io::write(s, t.name);
        io::write(s, t.angle);
        io::write(s, t.mirror_horizontal);
        io::write(s, t.mirror_vertical);
    }
}

void TasksListImages::read(io::IStream& s) {
    read_version(s);
    read_base(s);
    images_.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 1 + 4 + 4 + 1 + 1)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            ImageTask t;
            read_version(s);
            io::read(s, t.name);
            io::read(s, t.angle);
            io::read(s, t.mirror_horizontal);
            io::read(s, t.mirror_vertical);
            if (s.good()) images_.push_back(std::move(t));
        }
    }
    validate_sets(s);
}

// --- groups -----------------------------------------------------------------

void TasksListGroups::add(const std::string& title, const KeysHolder& keys) {
    auto it = groups_.find(title);
    // A repeated title only raises the count and keeps the keys of the first add: add("x", k1)
    // twice gives count 2 with keys k1.
    if (it == groups_.end()) it = groups_.emplace(title, Group{title, keys, 0}).first;
    ++it->second.count;
}

const TasksListGroups::Group* TasksListGroups::group(int32_t n) const {
    // std::map keeps groups in title order, and that order is the task numbering used by accepts
    // and take.
    if (n < 0 || static_cast<std::size_t>(n) >= groups_.size()) return nullptr;
    auto it = groups_.begin();
    std::advance(it, n);
    return &it->second;
}

bool TasksListGroups::carries(const MaterialObj& obj, const Group& g) const {
    const ObjData* d = obj.data();
    const Game* game = obj.game();
    // Without data, a game or a data manager, no object carries any group.
    if (!d || !game || !game->objs_data_manager()) return false;
    return d->contain_keys(*game->objs_data_manager(), g.keys);
}

bool TasksListGroups::accepts(MaterialObj& obj) {
    const TaskSet& shown = shown_;
    int32_t i = 0;
    for (const auto& [title, g] : groups_) {
        // i counts groups in title order, matching the task index. Groups whose count is used up
        // are refused.
        if (shown.count(i) && g.count != 0 && carries(obj, g)) return true;
        ++i;
    }
    return false;
}

int32_t TasksListGroups::take(MaterialObj& obj) {
    const TaskSet& shown = shown_;
    int32_t i = 0;
    for (auto& [title, g] : groups_) {
        // The first shown group carrying the object is counted down, and the task completes only
        // at zero: a count of 3 gives -1, -1, then the index.
        if (shown.count(i) && carries(obj, g)) {
            --g.count;
            return g.count == 0 ? i : -1;
        }
        ++i;
    }
    return -1;
}

std::vector<MaterialObj*>& TasksListGroups::find_tip_objects(std::vector<MaterialObj*>& out,
                                                             const ObjList& objects) {
    return pick_accepted(*this, out, objects);
}

void TasksListGroups::write(io::OStream& s) const {
    io::write_byte(s, 0);
    write_base(s);
    io::write_count(s, groups_.size());
    for (const auto& [key, g] : groups_) {
        // The map key is written apart from the title; read files the group under the key, so a
        // repeated key keeps the last group.
        io::write(s, key);
        io::write_byte(s, 0);
        io::write(s, g.title);
        g.keys.write(s);
        io::write(s, g.count);
    }
}

void TasksListGroups::read(io::IStream& s) {
    read_version(s);
    read_base(s);
    groups_.clear();
    int32_t count = 0;
    if (io::read_count(s, count, 4 + 1 + 4 + 5 + 4)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            std::string key;
            Group g;
            io::read(s, key);
            read_version(s);
            io::read(s, g.title);
            g.keys.read(s);
            io::read(s, g.count);
            if (s.good()) groups_[key] = std::move(g);
        }
    }
    validate_sets(s);
}

// --- pairs ------------------------------------------------------------------

int32_t TasksListPairs::task_count() const {
    // In mode 0 each title is a task. Any other mode is a single task, index 0, finished when the
    // pair countdown reaches zero.
    return task_mode_ == 0 ? static_cast<int32_t>(titles_.size()) : 1;
}

int32_t TasksListPairs::matching_title(const MaterialObj& obj) const {
    const std::optional<std::string> title = title_of(obj);
    if (!title) return -1;
    for (int32_t i : shown_)
        if (static_cast<std::size_t>(i) < titles_.size() && titles_[static_cast<std::size_t>(i)] == *title) return i;
    return -1;
}

bool TasksListPairs::accepts(MaterialObj& obj) {
    // Outside mode 0, any object is accepted while pairs remain.
    if (task_mode_ != 0) return pairs_left_ != 0;
    return matching_title(obj) >= 0;
}

int32_t TasksListPairs::take(MaterialObj& obj) {
    if (task_mode_ != 0) {
        // With pairs_left 2, the first take returns -1 and the second returns 0.
        --pairs_left_;
        return pairs_left_ == 0 ? 0 : -1;
    }
    const int32_t i = matching_title(obj);
    if (i < 0) return -1;
    // In mode 0 a matched take finishes that title's task at once, and the shared countdown drops
    // too.
    --pairs_left_;
    return i;
}

std::vector<MaterialObj*>& TasksListPairs::find_tip_objects(std::vector<MaterialObj*>& out,
                                                            const ObjList& objects) {
    out.clear();
    const std::vector<MaterialObj*> all = material_objects(objects);
    // Outside mode 0, every unordered pair of non-dynamic objects with the same title key is a
    // candidate, and one pair is drawn at random.
    if (task_mode_ != 0) {
        std::vector<std::pair<MaterialObj*, MaterialObj*>> pairs;
        for (std::size_t a = 0; a < all.size(); ++a) {
            if (is_dynamic(*all[a])) continue;
            const auto pa = all[a]->presentation_data();
            if (!pa) continue;
            for (std::size_t b = a + 1; b < all.size(); ++b) {
                if (is_dynamic(*all[b])) continue;
                const auto pb = all[b]->presentation_data();
                if (pb && pa->title_key == pb->title_key) pairs.emplace_back(all[a], all[b]);
            }
        }
        if (!pairs.empty()) {
            const auto& p = pairs[pick(pairs.size())];
            out = {p.first, p.second};
        }
        return out;
    }
    // In mode 0, titles with at least two accepted, non-dynamic objects are kept, and the tip is
    // the first two objects of a random kept title.
    std::vector<std::vector<MaterialObj*>> kept;
    for (const std::string& t : titles_) {
        std::vector<MaterialObj*> group;
        for (MaterialObj* m : all) {
            if (!accepts(*m) || is_dynamic(*m)) continue;
            const auto pd = m->presentation_data();
            if (pd && pd->title_key == t) group.push_back(m);
        }
        if (group.size() >= 2) kept.push_back(std::move(group));
    }
    if (!kept.empty()) {
        const auto& g = kept[pick(kept.size())];
        out = {g[0], g[1]};
    }
    return out;
}

void TasksListPairs::write(io::OStream& s) const {
    io::write_byte(s, 0);
    write_base(s);
    io::write(s, task_mode_);
    io::write(s, titles_);
    io::write(s, pairs_left_);
}

void TasksListPairs::read(io::IStream& s) {
    read_version(s);
    read_base(s);
    // validate_sets calls task_count, which depends on task_mode_ and titles_, so it must run
    // after both are read.
    io::read(s, task_mode_);
    io::read(s, titles_);
    io::read(s, pairs_left_);
    validate_sets(s);
}

// --- differences ------------------------------------------------------------

int32_t TasksListDifferences::take(MaterialObj&) {
    // Any taken object counts down, and task 0 completes only when the count reaches zero.
    --differences_left_;
    return differences_left_ == 0 ? 0 : -1;
}

std::vector<MaterialObj*>& TasksListDifferences::find_tip_objects(std::vector<MaterialObj*>& out,
                                                                  const ObjList& objects) {
    out.clear();
    std::vector<MaterialObj*> all;
    for (const auto& o : objects) {
        auto* m = dynamic_cast<MaterialObj*>(o.get());
        // Dynamic objects are left out of difference tips.
        if (m && !dynamic_cast<DynamicObj*>(m)) all.push_back(m);
    }
    std::vector<std::vector<MaterialObj*>> candidates;
    for (MaterialObj* c : all) {
        const ObjPresentation& pc = c->presentation();
        MaterialObj* twin = nullptr;
        // The twin is the first object on another window with the same plane and exactly the same
        // position.
        for (MaterialObj* g : all) {
            const ObjPresentation& pg = g->presentation();
            if (pg.window_index != pc.window_index && pg.plane_index == pc.plane_index &&
                pg.position.x == pc.position.x && pg.position.y == pc.position.y) {
                twin = g;
                break;
            }
        }
        // An object without a twin is a lone candidate, and a twin with a different name makes a
        // pair. Same-named twins are no candidate. A differing pair is listed once from each side.
        if (!twin)
            candidates.push_back({c});
        else if (twin->name() != c->name())
            candidates.push_back({c, twin});
    }
    if (!candidates.empty()) out = candidates[pick(candidates.size())];
    return out;
}

void TasksListDifferences::write(io::OStream& s) const {
    io::write_byte(s, 0);
    write_base(s);
    io::write(s, differences_left_);
}

void TasksListDifferences::read(io::IStream& s) {
    read_version(s);
    read_base(s);
    io::read(s, differences_left_);
    // validate_sets runs last, once every field of the list has been read.
    validate_sets(s);
}

}  // namespace tovre::varnok::logic
