/*
 * Builds the by_title, by_image and search_pairs task generators on top of NecessaryObjects, each
 * registered with the factory under a fixed class-name string. All three serialize as the base
 * body, a zero version byte, their own int32 field where they have one, then a key list, and they
 * load that list from XML attributes obj0, obj1 and onward. check confirms every wanted key has
 * object data, prepare tells the editor whether generation can always meet num, and generate
 * places objects for wanted keys first, then random objects until num tasks exist, then fills
 * places to the requested percentage. Titles and Images share one generation and one prepare
 * routine and differ only in the lambdas that map an object to its key; Pairs places two objects
 * per title through place_pair.
 */
#include "logic/generation/necessary_objects_titles.h"

#include "logic/generation/generation_util.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/xml/xml_attribute_document.h"

// The factory matches on these literal strings rather than on the C++ type, so each string must
// stay exactly as written for objects created by name.
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::NecessaryObjectsTitles,
                       "class tovre::varnok::logic::NecessaryObjectsTitles");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::NecessaryObjectsImages,
                       "class tovre::varnok::logic::NecessaryObjectsImages");
TOVRE_REGISTER_FACTORY(tovre::varnok::logic::NecessaryObjectsPairs,
                       "class tovre::varnok::logic::NecessaryObjectsPairs");

namespace tovre::varnok::logic {

using namespace generation_detail;

namespace {

using Places = NecessaryObjects::Places;
using Pool = NecessaryObjects::Pool;
using PoolList = NecessaryObjects::PoolList;

// Indices are read in order and stop at the first missing attribute, so obj0, obj1 and obj3 load
// only the first two keys.
void read_obj_list(const larkui::XmlAttributeDocument& doc, const std::string& path, std::vector<std::string>& out) {
    out.clear();
    for (int n = 0;; ++n) {
        const std::string key = path + "/@obj" + std::to_string(n);
        if (!doc.has(key)) break;
        out.push_back(doc.get_string(key));
    }
}

// Every wanted key must have at least one non-item object data.
template <class Select>
bool check_keys(const std::vector<std::string>& keys, const char* what, Select select) {
    // Reports only the first key without data and returns at once, so later keys go unchecked.
    for (const auto& key : keys) {
        if (select(key).empty()) {
            log_info("", std::string(not_found_prefix) + what + " = " + key);
            return false;
        }
    }
    return true;
}

// The presentation name of an object (the key of by_image tasks).
std::string presentation_key_of(const ObjsDataManager& manager, const std::string& obj_name) {
    // An object without a presentation gets the empty key, which can match only an empty wanted
    // name.
    const auto p = NecessaryObjects::presentation_of(manager, obj_name);
    return p ? p->file_name : std::string();
}

// Walks the places and turns every fixed place into a plain placement.
void place_fixed_left(Places& places, Pool& pool, std::vector<ObjPlacement>& placements) {
    // i is not advanced after a removal, so whatever swap_remove leaves at index i is checked on
    // the next pass. Each fixed object also leaves the pool so random filling cannot place it a
    // second time.
    for (std::size_t i = 0; i < places.size();) {
        if (places[i].fixed_obj_name.empty()) {
            ++i;
            continue;
        }
        placements.emplace_back(places[i].fixed_obj_name, places[i], 0);
        pool.erase(places[i].fixed_obj_name);
        swap_remove(places, i);
    }
}

// Orientation comes from the first presentation of the place; a place with none keeps ImageTask's
// default angle and mirroring.
ImageTask image_task(const std::string& name, const Place& place) {
    ImageTask t;
    t.name = name;
    if (!place.presentations.empty()) {
        const ObjDrawingParams& d = place.presentations.front().drawing_params;
        t.angle = d.angle;
        t.mirror_horizontal = d.reflection_hor;
        t.mirror_vertical = d.reflection_ver;
    }
    return t;
}

// The shared road of by_title and by_image: key_of gives an object's key,
// pick chooses a place for a key, erase drops a key from the pool, add adds
// a task (with the place the object got), remove drops a key from a pool list.
template <class KeyOf, class Pick, class Erase, class Add, class Remove>
void generate_wanted(const ObjsDataManager& manager, const std::vector<std::string>& wanted, uint32_t num,
                     const TasksList& list, Places& places, float percentage, GenerationResult& result,
                     KeyOf key_of, Pick pick, Erase erase, Add add, Remove remove) {
    // The starting count is kept because places shrinks below, and fill_to_percentage measures
    // against the original number of places.
    const std::size_t total = places.size();
    Pool pool = NecessaryObjects::random_pool(manager);
    for (const auto& key : wanted) {
        // Once every place is used, the remaining wanted keys get no task.
        if (places.empty()) break;
        int32_t found = -1;
        std::string obj;
        // A place already fixed to an object with this key is preferred, so the task reuses that
        // object instead of putting a second object with the same key on the level.
        for (std::size_t i = 0; i < places.size(); ++i) {
            // A placed object without its picture is never a task.
            if (!places[i].fixed_obj_name.empty() && !manager.is_left_out(places[i].fixed_obj_name) &&
                key_of(places[i].fixed_obj_name) == key) {
                found = static_cast<int32_t>(i);
                obj = places[i].fixed_obj_name;
                break;
            }
        }
        if (found < 0) {
            const auto pick_result = pick(places, key);
            // A key that pick cannot place is skipped with no task, so the list can end up shorter
            // than wanted.
            if (!pick_result.found) continue;
            found = pick_result.place_index;
            obj = pick_result.obj_name;
        }
        // add and emplace_back read places[found] before swap_remove, because after the removal
        // that index holds a different place.
        add(key, places[found]);
        result.placements.emplace_back(obj, places[found], 0);
        // Every pool entry with this key goes, so the random phase below cannot add a second task
        // with the same key.
        erase(pool, key);
        swap_remove(places, static_cast<std::size_t>(found));
    }
    // Fixed places left over after the wanted keys are still placed, but they add no tasks.
    place_fixed_left(places, pool, result.placements);
    PoolList pool_list = NecessaryObjects::pool_objects(pool);
    // Random tasks are added until the task list reaches num; after each one remove drops every
    // entry with that key from pool_list, which keeps task keys distinct.
    while (!pool_list.empty() && !places.empty() && static_cast<uint32_t>(list.task_count()) < num) {
        const auto placed =
            NecessaryObjects::place_random_object(manager, result.placements, pool_list, places, 1);
        if (!placed.obj) continue;
        const std::string key = key_of(placed.obj->name());
        add(key, placed.place);
        remove(pool_list, key);
    }
    // What remains is filled without tasks up to percentage of the starting total.
    NecessaryObjects::fill_to_percentage(manager, result.placements, pool_list, places, total, percentage);
}

// The editor check of by_title and by_image.
template <class KeyOf, class Erase, class Select>
bool prepare_wanted(const ObjsDataManager& manager, const std::vector<std::string>& list, uint32_t num,
                    const Places& places, KeyOf key_of, Erase erase, Select select) {
    // A level asking for fewer tasks than it names is inconsistent.
    if (num < list.size()) return false;
    // A working copy is used because fixed places that match a key take that key off the list, one
    // occurrence per place.
    std::vector<std::string> wanted = list;
    Pool pool = NecessaryObjects::random_pool(manager);
    Places free_places;
    for (const Place& place : places) {
        if (place.fixed_obj_name.empty()) {
            free_places.push_back(place);
            continue;
        }
        const std::string key = key_of(place.fixed_obj_name);
        auto it = std::find(wanted.begin(), wanted.end(), key);
        if (it != wanted.end()) {
            wanted.erase(it);
            erase(pool, key);
        } else {
            // A fixed object whose key is not wanted leaves only under its own name, so other
            // objects sharing its key stay in the pool.
            pool.erase(place.fixed_obj_name);
        }
    }
    std::vector<PoolList> tasks;
    // Each key not met by a fixed place becomes a list of candidates that can_always_fill has to
    // place.
    for (const auto& key : wanted) tasks.push_back(select(key));
    // The random count is num minus the named keys. With num 5 and 3 titles, one of them met by a
    // fixed place, there are 2 candidate lists and 2 random tasks.
    return NecessaryObjects::can_always_fill(manager, tasks, NecessaryObjects::pool_objects(pool),
                                             static_cast<uint32_t>(num - list.size()), free_places);
}

void write_list(io::OStream& out, const std::vector<std::string>& list) { io::write(out, list); }

void read_list(io::IStream& in, std::vector<std::string>& list) {
    list.clear();
    // A failed read leaves an empty list rather than a partial one.
    if (!io::read(in, list)) list.clear();
}

}  // namespace

// ---- Titles ------------------------------------------------------------------

void NecessaryObjectsTitles::write(io::OStream& out) const {
    NecessaryObjects::write(out);
    // The zero byte is the version that read consumes through read_version before the list.
    io::write_byte(out, 0);
    write_list(out, titles);
}

void NecessaryObjectsTitles::read(io::IStream& in) {
    NecessaryObjects::read(in);
    read_version(in);
    read_list(in, titles);
}

void NecessaryObjectsTitles::load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    NecessaryObjects::load_xml(doc, path);
    read_obj_list(doc, path, titles);
}

bool NecessaryObjectsTitles::check(const ObjsDataManager& manager) const {
    // Each title needs a non-empty result from select_by_title with the flags false, true; prepare
    // uses true, true.
    return check_keys(titles, "title", [&](const std::string& k) { return manager.select_by_title(k, false, true); });
}

bool NecessaryObjectsTitles::prepare(const ObjsDataManager& manager, const Places& places) const {
    return prepare_wanted(
        manager, titles, num, places, [&](const std::string& n) { return title_key_of(manager, n); },
        [&](Pool& pool, const std::string& k) { erase_by_title_key(manager, pool, k); },
        [&](const std::string& k) { return manager.select_by_title(k, true, true); });
}

GenerationResult NecessaryObjectsTitles::generate(const ObjsDataManager& manager, Places places,
                                                  float random_filling_percentage) const {
    GenerationResult result;
    auto list = boost::shared_ptr<TasksListTitles>(new TasksListTitles);
    list->set_output_group(output_group);
    result.list = list;
    generate_wanted(
        manager, titles, num, *list, places, random_filling_percentage, result,
        [&](const std::string& n) { return title_key_of(manager, n); },
        [&](const Places& ps, const std::string& k) {
            // Title picking is refused when no place is free, while image picking below has no
            // such guard.
            if (count_free_places(ps) == 0) return PickResult{};
            return pick_place_by_title_key(manager, ps, k);
        },
        [&](Pool& pool, const std::string& k) { erase_by_title_key(manager, pool, k); },
        [&](const std::string& k, const Place&) { list->add_title(k); },
        [&](PoolList& pl, const std::string& k) { remove_by_title_key(manager, pl, k); });
    return result;
}

// ---- Images ------------------------------------------------------------------

void NecessaryObjectsImages::write(io::OStream& out) const {
    NecessaryObjects::write(out);
    io::write_byte(out, 0);
    io::write(out, image_type);
    write_list(out, presentation_names);
}

void NecessaryObjectsImages::read(io::IStream& in) {
    NecessaryObjects::read(in);
    read_version(in);
    int32_t type = 0;
    // The value is read into an int32 local, so the stored width stays 32 bits whatever type
    // image_type has.
    io::read(in, type);
    image_type = type;
    read_list(in, presentation_names);
}

void NecessaryObjectsImages::load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    NecessaryObjects::load_xml(doc, path);
    read_obj_list(doc, path, presentation_names);
}

void NecessaryObjectsImages::erase_by_presentation(const ObjsDataManager& manager, Pool& pool,
                                                   const std::string& presentation_name) {
    // Every data item found for the presentation name is removed from the pool by its own name.
    for (const auto& data : manager.select_by_presentation(presentation_name, false, false)) pool.erase(data->name());
}

bool NecessaryObjectsImages::check(const ObjsDataManager& manager) const {
    return check_keys(presentation_names, "presentation_name",
                      [&](const std::string& k) { return manager.select_by_presentation(k, false, true); });
}

bool NecessaryObjectsImages::prepare(const ObjsDataManager& manager, const Places& places) const {
    return prepare_wanted(
        manager, presentation_names, num, places,
        [&](const std::string& n) { return presentation_key_of(manager, n); },
        [&](Pool& pool, const std::string& k) { erase_by_presentation(manager, pool, k); },
        [&](const std::string& k) { return manager.select_by_presentation(k, true, true); });
}

GenerationResult NecessaryObjectsImages::generate(const ObjsDataManager& manager, Places places,
                                                  float random_filling_percentage) const {
    GenerationResult result;
    auto list = boost::shared_ptr<TasksListImages>(new TasksListImages);
    list->set_output_group(output_group);
    result.list = list;
    generate_wanted(
        manager, presentation_names, num, *list, places, random_filling_percentage, result,
        [&](const std::string& n) { return presentation_key_of(manager, n); },
        [&](const Places& ps, const std::string& k) { return pick_place_by_presentation(manager, ps, k); },
        [&](Pool& pool, const std::string& k) { erase_by_presentation(manager, pool, k); },
        [&](const std::string& k, const Place& place) { list->add_image(image_task(k, place)); },
        [&](PoolList& pl, const std::string& k) { remove_by_presentation(manager, pl, k); });
    return result;
}

// ---- Pairs -------------------------------------------------------------------

void NecessaryObjectsPairs::write(io::OStream& out) const {
    NecessaryObjects::write(out);
    io::write_byte(out, 0);
    io::write(out, task_mode);
    write_list(out, titles);
}

void NecessaryObjectsPairs::read(io::IStream& in) {
    NecessaryObjects::read(in);
    read_version(in);
    int32_t mode = 0;
    io::read(in, mode);
    task_mode = mode;
    read_list(in, titles);
}

void NecessaryObjectsPairs::load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    NecessaryObjects::load_xml(doc, path);
    read_obj_list(doc, path, titles);
}

bool NecessaryObjectsPairs::check(const ObjsDataManager& manager) const {
    return check_keys(titles, "title", [&](const std::string& k) { return manager.select_by_title(k, false, true); });
}

bool NecessaryObjectsPairs::prepare(const ObjsDataManager& manager, const Places& places) const {
    // Generation is random, so prepare runs it 20 times without filling and fails if any run
    // yields a pair count other than num. Passing only shows that those 20 runs succeeded.
    for (int run = 0; run < 20; ++run) {
        const GenerationResult r = generate(manager, places, 0.0f);
        const auto* list = dynamic_cast<const TasksListPairs*>(r.list.get());
        if (!list || list->titles().size() != num) return false;
    }
    return true;
}

GenerationResult NecessaryObjectsPairs::generate(const ObjsDataManager& manager, Places places,
                                                 float random_filling_percentage) const {
    GenerationResult result;
    auto list = boost::shared_ptr<TasksListPairs>(new TasksListPairs(task_mode));
    list->set_output_group(output_group);
    result.list = list;
    // Recorded before places shrink so fill_to_percentage uses the original count.
    const std::size_t total = places.size();
    Pool pool = random_pool(manager);
    for (const auto& title : titles) {
        if (places.empty()) break;
        const PairResult r = place_pair_of_title(manager, title, places, result.placements, *list);
        // After a wanted title gets its pair, all pool objects with that title leave the pool.
        if (r.placed) erase_by_title_key(manager, pool, r.title);
    }
    // A pair needs two places; the loop also stops at the first pool pair that cannot be placed.
    while (places.size() >= 2 && list->titles().size() < num) {
        const PairResult r = place_pair_from_pool(manager, pool, places, result.placements, *list);
        if (!r.placed) break;
        // In task_mode 0 a random title is used at most once; in mode 1 it stays in the pool and
        // may form more pairs.
        if (task_mode == 0) erase_by_title_key(manager, pool, r.title);
    }
    place_fixed_left(places, pool, result.placements);
    PoolList pool_list = pool_objects(pool);
    fill_to_percentage(manager, result.placements, pool_list, places, total, random_filling_percentage);
    return result;
}

NecessaryObjectsPairs::PairResult NecessaryObjectsPairs::place_pair(const ObjsDataManager& manager,
                                                                    const Groups& groups, Places& places,
                                                                    std::vector<ObjPlacement>& placements,
                                                                    TasksListPairs& list) {
    // One place together with the objects that may go there: a single object for a fixed place, or
    // every group candidate that fits a free place.
    struct Entry {
        std::size_t place_index;
        PoolList candidates;
    };
    // All usable places for one group; fixed_entry indexes the entry of a fixed place, and when a
    // group has several fixed places it is the last one found.
    struct Option {
        std::vector<Entry> entries;
        int32_t fixed_entry = -1;
    };
    // Returns the candidate with exactly this name; an empty name, used for free places, never
    // matches.
    const auto candidate_named = [](const PoolList& candidates, const std::string& name) -> ObjDataPtr {
        if (name.empty()) return {};
        for (const auto& c : candidates)
            if (c && c->name() == name) return c;
        return {};
    };

    std::vector<Option> options;
    // Ready pairs: at least two places already holding objects of one group.
    for (const auto& [title, candidates] : groups) {
        Option o;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (const auto c = candidate_named(candidates, places[i].fixed_obj_name)) o.entries.push_back({i, {c}});
        if (o.entries.size() >= 2) options.push_back(std::move(o));
    }
    if (options.empty()) {
        // Only when no ready pair exists do free places that some candidate fits join the entries,
        // together with at most one fixed place per group.
        for (const auto& [title, candidates] : groups) {
            Option o;
            for (std::size_t i = 0; i < places.size(); ++i) {
                if (places[i].fixed_obj_name.empty()) {
                    Entry e{i, {}};
                    for (const auto& c : candidates)
                        if (c && fits(manager, *c, places[i])) e.candidates.push_back(c);
                    if (!e.candidates.empty()) o.entries.push_back(std::move(e));
                } else if (const auto c = candidate_named(candidates, places[i].fixed_obj_name)) {
                    o.fixed_entry = static_cast<int32_t>(o.entries.size());
                    o.entries.push_back({i, {c}});
                }
            }
            if (o.entries.size() >= 2) options.push_back(std::move(o));
        }
    }
    if (options.empty()) return {};

    const Option& o = options[draw(options.size())];
    // When the group has a fixed object, it is always the first member, so it gets paired instead
    // of staying alone.
    const std::size_t first =
        o.fixed_entry >= 0 ? static_cast<std::size_t>(o.fixed_entry) : draw(o.entries.size());
    // The second index is drawn from one fewer entry and moved past first, so the two differ. With
    // 3 entries and first 1, a draw of 0 stays 0 and a draw of 1 becomes 2.
    std::size_t second = draw(o.entries.size() - 1);
    if (second >= first) ++second;

    const Entry& e1 = o.entries[first];
    const Entry& e2 = o.entries[second];
    const ObjDataPtr c1 = e1.candidates[draw(e1.candidates.size())];
    placements.emplace_back(c1->name(), places[e1.place_index], 0);
    const ObjDataPtr c2 = e2.candidates[draw(e2.candidates.size())];
    placements.emplace_back(c2->name(), places[e2.place_index], 0);

    // The pair's title is the title key of the first object.
    PairResult result{true, title_key_of(manager, c1->name())};
    list.add_pair_title(result.title);
    // The higher index is removed first, so swap_remove cannot move the last place into the slot
    // of the lower one before that one is removed.
    const std::size_t hi = std::max(e1.place_index, e2.place_index);
    const std::size_t lo = std::min(e1.place_index, e2.place_index);
    swap_remove(places, hi);
    swap_remove(places, lo);
    return result;
}

NecessaryObjectsPairs::PairResult NecessaryObjectsPairs::place_pair_of_title(
    const ObjsDataManager& manager, const std::string& title_key, Places& places,
    std::vector<ObjPlacement>& placements, TasksListPairs& list) {
    Groups groups;
    // A single group made of every object for that title.
    groups[title_key] = manager.select_by_title(title_key, true, true);
    return place_pair(manager, groups, places, placements, list);
}

NecessaryObjectsPairs::PairResult NecessaryObjectsPairs::place_pair_from_pool(const ObjsDataManager& manager,
                                                                              const Pool& pool, Places& places,
                                                                              std::vector<ObjPlacement>& placements,
                                                                              TasksListPairs& list) {
    Groups groups;
    // Pool objects are grouped by title key, and the map keeps the groups in key order.
    for (const auto& [name, data] : pool) groups[title_key_of(manager, name)].push_back(data);
    return place_pair(manager, groups, places, placements, list);
}

}  // namespace tovre::varnok::logic
