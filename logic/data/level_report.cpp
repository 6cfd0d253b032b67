#include "logic/data/level_report.h"

#include <cstdio>
#include <sstream>

#include "logic/dynamic_obj.h"
#include "logic/placed_objs.h"

namespace tovre::varnok::core {

namespace lg = logic;

namespace {

std::string num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

std::string obj_label(const lg::MaterialObj* m) {
    if (!m) return "(none)";
    if (const auto* d = dynamic_cast<const lg::DynamicObj*>(m)) return "#" + d->id() + " " + d->name();
    return m->name();
}

const char* kind_of(const lg::Obj* o) {
    if (dynamic_cast<const lg::DynamicObj*>(o)) return "dynamic";
    if (dynamic_cast<const lg::AnimatedObj*>(o)) return "animated";
    if (dynamic_cast<const lg::CompoundObj*>(o)) return "compound";
    if (dynamic_cast<const lg::StaticObj*>(o)) return "static";
    return "object";
}

}  // namespace

std::string action_name(int32_t code) {
    static const char* const names[] = {"action0",       "load_finished",  "action2",      "animation",
                                        "light_source_changed", "level_ready", "life_lost", "run_mini_game",
                                        "taken",         "unlock",         "dyn_obj_switched", "ghost",
                                        "dyn_obj_activated", "compound_obj_changed", "tip_used",
                                        "mini_game_complete", "gears_action", "puzzle_action", "pipe_action",
                                        "glide_action",  "bad_click",      "click",        "fairy"};
    if (code >= 0 && code < lg::kGameActionCodes) return names[code];
    return "action" + std::to_string(code);
}

std::string describe_action(const lg::GameAction& action) {
    std::ostringstream out;
    out << "action " << action.type << " " << action_name(action.type);
    const lg::GameActionData* d = action.data.get();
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
            if (!group) continue;
            out << "  " << mark(i) << " [" << i << "] group " << group->title << " count " << group->count << " keys";
            for (const auto& k : group->keys.keys()) out << " " << k;
            out << "\n";
        }
    } else if (const auto* p = dynamic_cast<const lg::TasksListPairs*>(list)) {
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
        out << "  " << kind_of(m) << " " << obj_label(m) << " window " << p.window_index << " plane " << p.plane_index
            << " at " << num(p.position.x) << ";" << num(p.position.y) << " level " << p.level
            << (p.visible ? "" : " hidden") << "\n";
    }
    return out.str();
}

std::string describe_state(const lg::Game& game) {
    std::ostringstream out;
    const int32_t state = game.mission() ? game.mission()->state() : 0;
    out << "mission " << (state == lg::Mission::won ? "won" : state == lg::Mission::lost ? "lost" : "running")
        << "  lives " << game.lives();
    if (game.tasks_list()) out << "  tasks left " << game.tasks_list()->remaining_count();
    out << "  tip " << num(game.tip_charge()) << "  error " << num(game.bad_clicks().error()) << "  time "
        << num(game.elapsed_time());
    return out.str();
}

}  // namespace tovre::varnok::core
