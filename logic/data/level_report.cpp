/*
 * Turns a running game into text for the level tools: action names and descriptions, the task
 * list, placed objects and a one-line state summary. Action names come from a table that is built
 * and checked at compile time. Each describer finds the concrete type with dynamic_cast and prints
 * the fields of the first type that matches.
 */
#include "logic/data/level_report.h"

#include <cstddef>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "logic/dynamic_obj.h"
#include "logic/game_action.h"
#include "logic/placed_objs.h"

namespace tovre::varnok::core {

namespace lg = logic;

namespace {

// Uses the shortest %g form: 0.5 prints as 0.5, and 1000000 prints as 1e+06.
std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string obj_label(const lg::MaterialObj* m) {
    if (!m) return "(none)";
    // Dynamic objects carry their id: an object with id 12 named lamp prints as "#12 lamp".
    if (const auto* d = dynamic_cast<const lg::DynamicObj*>(m)) return "#" + d->id() + " " + d->name();
    return m->name();
}

const char* kind_of(const lg::Obj* o) {
    // The first match in this order wins, so an object of several of these types is reported under
    // the earliest.
    if (dynamic_cast<const lg::DynamicObj*>(o)) return "dynamic";
    if (dynamic_cast<const lg::AnimatedObj*>(o)) return "animated";
    if (dynamic_cast<const lg::CompoundObj*>(o)) return "compound";
    if (dynamic_cast<const lg::StaticObj*>(o)) return "static";
    return "object";
}

// Every action code with its name. The table below is built from this list
// at compile time: a code of logic/game_action.h (below kGameActionCodes)
// without a name here, or a name of a code beyond them, fails the build.
struct CodeName {
    int32_t code;
    const char* name;
};
// Codes 0 and 2 get placeholder names, because the checks below require a name for every code.
constexpr CodeName kCodeNames[] = {
    {0, "action0"},
    {lg::GameActionType::load_finished, "load_finished"},
    {2, "action2"},
    {lg::GameActionType::animation, "animation"},
    {lg::GameActionType::light_source_changed, "light_source_changed"},
    {lg::GameActionType::level_ready, "level_ready"},
    {lg::GameActionType::life_lost, "life_lost"},
    {lg::GameActionType::run_mini_game, "run_mini_game"},
    {lg::GameActionType::taken, "taken"},
    {lg::GameActionType::unlock, "unlock"},
    {lg::GameActionType::dyn_obj_switched, "dyn_obj_switched"},
    {lg::GameActionType::ghost, "ghost"},
    {lg::GameActionType::dyn_obj_activated, "dyn_obj_activated"},
    {lg::GameActionType::compound_obj_changed, "compound_obj_changed"},
    {lg::GameActionType::tip_used, "tip_used"},
    {lg::GameActionType::mini_game_complete, "mini_game_complete"},
    {lg::GameActionType::gears_action, "gears_action"},
    {lg::GameActionType::puzzle_action, "puzzle_action"},
    {lg::GameActionType::pipe_action, "pipe_action"},
    {lg::GameActionType::glide_action, "glide_action"},
    {lg::GameActionType::bad_click, "bad_click"},
    {lg::GameActionType::click, "click"},
    {lg::GameActionType::fairy, "fairy"},
};

struct ActionNames {
    const char* at[lg::kGameActionCodes] = {};
};

constexpr ActionNames action_names() {
    ActionNames names;
    // A code outside 0 .. kGameActionCodes - 1 indexes past the array: not a
    // constant expression, so a compile error.
    for (const CodeName& entry : kCodeNames) names.at[entry.code] = entry.name;
    return names;
}

constexpr ActionNames kActionNames = action_names();

// Both checks run on the finished table at compile time. Without the second one, a code named
// twice would simply have its first name overwritten in action_names.
constexpr bool every_code_named() {
    for (const char* name : kActionNames.at)
        if (name == nullptr) return false;
    return true;
}

constexpr bool every_code_named_once() {
    for (std::size_t i = 0; i < std::size(kCodeNames); ++i)
        for (std::size_t j = i + 1; j < std::size(kCodeNames); ++j)
            if (kCodeNames[i].code == kCodeNames[j].code) return false;
    return true;
}

static_assert(every_code_named(), "an action code of logic/game_action.h has no name in kCodeNames");
static_assert(every_code_named_once(), "a code is named twice in kCodeNames");

}  // namespace

std::string action_name(int32_t code) {
    // Codes outside the table fall back to "action" and the number: 57 gives action57, and -1
    // gives action-1.
    if (code >= 0 && code < lg::kGameActionCodes) return kActionNames.at[code];
    return "action" + std::to_string(code);
}

std::string describe_action(const lg::GameAction& action) {
    std::ostringstream out;
    out << "action " << action.type << " " << action_name(action.type);
    const lg::GameActionData* d = action.data.get();
    // Data types are tried in this order, and only the first match adds its fields. Data of any
    // other type, or no data, leaves just "action", the code and the name.
    if (const auto* t = dynamic_cast<const lg::GameActionTakeObj*>(d)) {
        out << " " << obj_label(t->object) << (t->item ? " item" : "");
    } else if (const auto* u = dynamic_cast<const lg::GameActionDynObjUnlock*>(d)) {
        out << " " << obj_label(u->object);
    } else if (const auto* r = dynamic_cast<const lg::GameActionRunMiniGame*>(d)) {
        out << " " << r->mini_game_type << " " << r->mini_game_id;
    } else if (const auto* o = dynamic_cast<const lg::GameActionData_DynObj*>(d)) {
        out << " " << obj_label(o->object.lock().get());
    } else if (const auto* a = dynamic_cast<const lg::GameActionAnimation*>(d)) {
        out << " " << a->name << " time " << num(a->time);
    } else if (const auto* l = dynamic_cast<const lg::GameActionLightSourceChange*>(d)) {
        const auto m = l->object.lock();
        // An expired light source prints as "(none) off".
        out << " " << obj_label(m.get()) << (m && m->light_on() ? " on" : " off");
    } else if (const auto* c = dynamic_cast<const lg::GameActionCompoundObjChanged*>(d)) {
        out << " " << obj_label(c->object);
    }
    return out.str();
}

std::string describe_tasks(lg::TasksList* list) {
    if (!list) return "tasks: none\n";
    std::ostringstream out;
    const lg::TasksList::TaskSet shown = list->shown_tasks();
    // Each task is marked x when done, * when among the shown tasks, and a space otherwise; done
    // takes precedence over shown.
    auto mark = [&](int32_t i) { return std::string(list->is_done(i) ? "x" : shown.count(i) ? "*" : " "); };
    out << "tasks: " << list->task_count() << " task(s), " << list->remaining_count() << " left, showing up to "
        << list->output_group() << "\n";
    if (const auto* t = dynamic_cast<const lg::TasksListTitles*>(list)) {
        for (std::size_t i = 0; i < t->titles().size(); ++i)
            out << "  " << mark(static_cast<int32_t>(i)) << " [" << i << "] title " << t->titles()[i] << "\n";
    } else if (const auto* im = dynamic_cast<const lg::TasksListImages*>(list)) {
        for (std::size_t i = 0; i < im->images().size(); ++i) {
            const auto& task = im->images()[i];
            out << "  " << mark(static_cast<int32_t>(i)) << " [" << i << "] image " << task.name << " angle "
                << num(task.angle) << (task.mirror_horizontal ? " mirror_h" : "")
                << (task.mirror_vertical ? " mirror_v" : "") << "\n";
        }
    } else if (const auto* g = dynamic_cast<const lg::TasksListGroups*>(list)) {
        for (int32_t i = 0; i < g->task_count(); ++i) {
            const auto* group = g->group(i);
            // Group indices that have no group are left out of the listing.
            if (!group) continue;
            out << "  " << mark(i) << " [" << i << "] group " << group->title << " count " << group->count << " keys";
            for (const auto& k : group->keys.keys()) out << " " << k;
            out << "\n";
        }
    } else if (const auto* p = dynamic_cast<const lg::TasksListPairs*>(list)) {
        // A true task_mode prints as num, and false prints as titles.
        out << "  pairs left " << p->pairs_left() << " (" << (p->task_mode() ? "num" : "titles") << ")\n";
        for (std::size_t i = 0; i < p->titles().size(); ++i)
            out << "  " << mark(static_cast<int32_t>(i)) << " [" << i << "] pair " << p->titles()[i] << "\n";
    } else if (const auto* df = dynamic_cast<const lg::TasksListDifferences*>(list)) {
        out << "  differences left " << df->differences_left() << "\n";
    }
    const lg::NecessaryAction& a = list->necessary_action();
    if (a.is_set()) out << "  necessary action " << a.title_key << " on #" << a.dyn_obj_id << "\n";
    return out.str();
}

std::string describe_objects(const lg::Game& game) {
    std::ostringstream out;
    for (const auto& o : game.objects()) {
        const auto* m = dynamic_cast<const lg::MaterialObj*>(o.get());
        if (!m) continue;
        const lg::ObjPresentation& p = m->presentation();
        // One line per material object, giving its kind, label, window, plane, position and level;
        // hidden objects are marked.
        out << "  " << kind_of(m) << " " << obj_label(m) << " window " << p.window_index << " plane " << p.plane_index
            << " at " << num(p.position.x) << ";" << num(p.position.y) << " level " << p.level
            << (p.visible ? "" : " hidden") << "\n";
    }
    return out.str();
}

std::string describe_state(const lg::Game& game) {
    std::ostringstream out;
    // Without a mission the state is taken as 0 and compared with the won and lost values like any
    // other state.
    const int32_t state = game.mission() ? game.mission()->state() : 0;
    // Produces a line such as "mission running  lives 3  tasks left 5  tip 0.5  error 2  time
    // 12.5", where the tasks part appears only when a task list exists.
    out << "mission " << (state == lg::Mission::won ? "won" : state == lg::Mission::lost ? "lost" : "running")
        << "  lives " << game.lives();
    if (game.tasks_list()) out << "  tasks left " << game.tasks_list()->remaining_count();
    out << "  tip " << num(game.tip_charge()) << "  error " << num(game.bad_clicks().error()) << "  time "
        << num(game.elapsed_time());
    return out.str();
}

}  // namespace tovre::varnok::core
