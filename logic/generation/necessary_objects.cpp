/*
 * Chooses catalogue objects for task places and checks whether the objects still required can all
 * be placed. Pools hold randomable, non-item objects that the manager does not leave out, keyed by
 * name. They are flattened into lists so that random draws can index them and drop entries with
 * swap_remove. pick_place and place_random_object choose uniformly at random, fill_to_percentage
 * repeats placing until a share of the places is used, and can_always_fill runs a bipartite
 * matching over tasks, pool objects and free places.
 */
#include "logic/generation/necessary_objects.h"

#include <algorithm>
#include <functional>

#include "logic/game.h"
#include "logic/generation/generation_util.h"
#include "logic/io_helpers.h"
#include "tovre/io/stream.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::logic {

using namespace generation_detail;

namespace {

const ObjsDataManager& manager_of(const Game& game) {
    // One shared empty manager is used when the game has none, so the forwarding overloads always
    // pass a reference.
    static const ObjsDataManager empty;
    return game.objs_data_manager() ? *game.objs_data_manager() : empty;
}

}  // namespace

void NecessaryObjects::write(io::OStream& out) const {
    io::write_byte(out, 0);
    io::write(out, num);
    io::write(out, output_group);
}

void NecessaryObjects::read(io::IStream& in) {
    read_version(in);
    uint32_t n = 0, g = 0;
    io::read(in, n);
    io::read(in, g);
    num = n;
    output_group = g;
}

bool NecessaryObjects::prepare(Game& game, const Places& places) const { return prepare(manager_of(game), places); }

GenerationResult NecessaryObjects::generate(Game& game, Places places, float random_filling_percentage) const {
    return generate(manager_of(game), std::move(places), random_filling_percentage);
}

void NecessaryObjects::load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    num = doc.get_uint(path + "/@num", 0);
    output_group = doc.get_uint(path + "/@output_group", 0);
}

bool NecessaryObjects::fits(const ObjsDataManager& manager, const ObjData& obj, const Place& place) {
    return obj.contain_keys(manager, place.keys);
}

NecessaryObjects::Pool NecessaryObjects::random_pool(const ObjsDataManager& manager) {
    return keys_pool(manager, KeysHolder());
}

NecessaryObjects::Pool NecessaryObjects::keys_pool(const ObjsDataManager& manager, const KeysHolder& keys) {
    Pool pool;
    for (const auto& [name, data] : manager.data()->objects)
        if (data && data->randomable && !data->item && !manager.is_left_out(name) && data->contain_keys(manager, keys))
            pool.emplace(name, data);
    return pool;
}

NecessaryObjects::PoolList NecessaryObjects::pool_objects(const Pool& pool) {
    PoolList list;
    list.reserve(pool.size());
    for (const auto& [name, data] : pool) list.push_back(data);
    return list;
}

int32_t NecessaryObjects::count_free_places(const Places& places) {
    int32_t n = 0;
    // A place is free when it has no fixed object name; the bool adds 0 or 1.
    for (const auto& p : places) n += p.fixed_obj_name.empty();
    return n;
}

boost::shared_ptr<PresentationData> NecessaryObjects::presentation_of(const ObjsDataManager& manager,
                                                                      const std::string& obj_name) {
    const auto data = manager.find_obj_data(obj_name);
    if (!data) return {};
    return manager.find_presentation(data->presentation_name());
}

std::string NecessaryObjects::title_key_of(const ObjsDataManager& manager, const std::string& obj_name) {
    const auto p = presentation_of(manager, obj_name);
    return p ? p->title_key : std::string();
}

void NecessaryObjects::remove_by_presentation(const ObjsDataManager&, PoolList& list,
                                              const std::string& presentation_name) {
    // Walking from the back means swap_remove only moves an already checked element into slot i,
    // so each element is tested once. For [A, B, C] with A removed at i = 0, C moves in after it
    // was tested at i = 2.
    for (std::size_t i = list.size(); i-- > 0;)
        if (list[i]->presentation_name() == presentation_name) swap_remove(list, i);
}

void NecessaryObjects::remove_by_title_key(const ObjsDataManager& manager, PoolList& list,
                                           const std::string& title_key) {
    for (std::size_t i = list.size(); i-- > 0;)
        if (title_key_of(manager, list[i]->name()) == title_key) swap_remove(list, i);
}

void NecessaryObjects::erase_by_title_key(const ObjsDataManager& manager, Pool& pool, const std::string& title_key) {
    for (const auto& data : manager.select_by_title(title_key, false, false)) pool.erase(data->name());
}

NecessaryObjects::PickResult NecessaryObjects::pick_place(const ObjsDataManager& manager, const PoolList& candidates,
                                                          const Places& places) {
    struct Option {
        int32_t place_index;
        PoolList fitting;
    };
    std::vector<Option> options;
    // Options are the free places that have at least one fitting candidate. A place is drawn
    // uniformly among them, then a candidate among those that fit it, so a place with many
    // candidates is not favoured.
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i].fixed_obj_name.empty()) continue;
        Option o{static_cast<int32_t>(i), {}};
        for (const auto& c : candidates)
            if (c && fits(manager, *c, places[i])) o.fitting.push_back(c);
        if (!o.fitting.empty()) options.push_back(std::move(o));
    }
    if (options.empty()) return {};
    const Option& o = options[draw(options.size())];
    const ObjDataPtr& c = o.fitting[draw(o.fitting.size())];
    return {true, o.place_index, c->name()};
}

NecessaryObjects::PickResult NecessaryObjects::pick_place_by_title_key(const ObjsDataManager& manager,
                                                                       const Places& places,
                                                                       const std::string& title_key) {
    return pick_place(manager, manager.select_by_title(title_key, false, true), places);
}

NecessaryObjects::PickResult NecessaryObjects::pick_place_by_presentation(const ObjsDataManager& manager,
                                                                          const Places& places,
                                                                          const std::string& presentation_name) {
    return pick_place(manager, manager.select_by_presentation(presentation_name, false, true), places);
}

NecessaryObjects::PlaceResult NecessaryObjects::place_random_object(const ObjsDataManager& manager,
                                                                    std::vector<ObjPlacement>& placements,
                                                                    PoolList& list, Places& places,
                                                                    int32_t window_count) {
    if (list.empty()) return {};
    // A drawn object that fits no place is dropped from the list and another one is drawn, so the
    // list can shrink even when nothing is placed.
    while (!places.empty()) {
        const std::size_t xi = draw(list.size());
        const ObjDataPtr x = list[xi];
        std::vector<std::size_t> fitting;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (x && fits(manager, *x, places[i])) fitting.push_back(i);
        if (!fitting.empty()) {
            const std::size_t q = fitting[draw(fitting.size())];
            // The object goes to the same place once per window, for windows 0 to window_count -
            // 1.
            for (int32_t w = 0; w < window_count; ++w) placements.emplace_back(x->name(), places[q], w);
            // The result is copied before swap_remove moves the last place into slot q.
            PlaceResult result{x, places[q]};
            swap_remove(places, q);
            swap_remove(list, xi);
            return result;
        }
        swap_remove(list, xi);
        if (list.empty()) break;
    }
    return {};
}

void NecessaryObjects::fill_to_percentage(const ObjsDataManager& manager, std::vector<ObjPlacement>& placements,
                                          PoolList& list, Places& places, std::size_t total, float percentage) {
    const float target = percentage * 0.01f;
    while (!list.empty() && !places.empty()) {
        // percentage is in percent. Take total 4 and percentage 25, which gives a target of 0.25:
        // one object is placed at used 0, and the loop stops at used 1 because 0.25 > 0.25 fails.
        // used is 0 if places ever exceeds total.
        const std::size_t used = total > places.size() ? total - places.size() : 0;
        // With no places at all the quotient is not a number and the test fails.
        if (!(target > static_cast<float>(used) / static_cast<float>(total))) break;
        place_random_object(manager, placements, list, places, 1);
    }
}

bool NecessaryObjects::can_always_fill(const ObjsDataManager& manager, const std::vector<PoolList>& tasks,
                                       const PoolList& list, uint32_t needed, const Places& free_places) {
    const std::size_t t = tasks.size();
    const std::size_t p = list.size();
    const std::size_t f = free_places.size();
    if (p < needed) return false;

    // Vertices 0 to t - 1 are tasks, each joined once to every free place that any of its
    // candidates fits. Vertices t to t + p - 1 are pool objects, joined to the places they fit.
    std::vector<std::vector<int32_t>> adjacency(t + p);
    for (std::size_t i = 0; i < t; ++i)
        for (std::size_t q = 0; q < f; ++q)
            for (const auto& c : tasks[i])
                if (c && fits(manager, *c, free_places[q])) {
                    adjacency[i].push_back(static_cast<int32_t>(q));
                    break;
                }
    for (std::size_t j = 0; j < p; ++j)
        for (std::size_t q = 0; q < f; ++q)
            if (list[j] && fits(manager, *list[j], free_places[q])) adjacency[t + j].push_back(static_cast<int32_t>(q));

    // holder[q] is the vertex matched to place q, -1 while the place is open, and -2 when it is
    // closed for the current test.
    std::vector<int32_t> holder(f, -1);
    std::vector<char> visited(t + p, 0);
    // Augmenting-path step of a bipartite matching: the vertex takes an open place, or moves that
    // place's holder to another place, visiting each vertex at most once per attempt. Matches stay
    // in place across try_vertex calls until restrict_to resets them.
    std::function<bool(std::size_t)> augment = [&](std::size_t v) -> bool {
        visited[v] = 1;
        for (const int32_t q : adjacency[v]) {
            const int32_t h = holder[q];
            if (h == -1) {
                holder[q] = static_cast<int32_t>(v);
                return true;
            }
            if (h == -2) continue;
            if (!visited[h] && augment(static_cast<std::size_t>(h))) {
                holder[q] = static_cast<int32_t>(v);
                return true;
            }
        }
        return false;
    };
    // Opens only the places of v and clears every match, so the following tries count how many
    // other vertices can fill v's places.
    const auto restrict_to = [&](std::size_t v) {
        std::fill(holder.begin(), holder.end(), -2);
        for (const int32_t q : adjacency[v]) holder[q] = -1;
    };
    const auto try_vertex = [&](std::size_t v) {
        std::fill(visited.begin(), visited.end(), 0);
        return augment(v);
    };

    // A task with more places than there are tasks before it is skipped, since those tasks cannot
    // use them all. Otherwise the earlier tasks are matched into its places. If they fill every
    // one, false is returned; for example, two earlier tasks that both fit a task's only two
    // places.
    for (std::size_t i = 0; i < t; ++i) {
        const std::size_t s = adjacency[i].size();
        if (i < s) continue;
        restrict_to(i);
        std::size_t count = 0;
        for (std::size_t k = 0; k < i; ++k) count += try_vertex(k);
        if (!(count < s)) return false;
    }
    for (std::size_t j = 0; j < p; ++j) {
        const std::size_t s = adjacency[t + j].size();
        // A pool object is tested only when it fits fewer than needed + t places. First the tasks
        // are matched into its places, and it passes if at least needed places stay free.
        // Otherwise the other pool objects are matched too, and if they fill all its places the
        // result is false.
        if (s >= needed + t) continue;
        restrict_to(t + j);
        std::size_t n = 0;
        for (std::size_t k = 0; k < t; ++k) n += try_vertex(k);
        if (s >= needed + n) continue;
        for (std::size_t j2 = 0; j2 < p; ++j2)
            if (j2 != j) n += try_vertex(t + j2);
        if (!(n < s)) return false;
    }
    return true;
}

}  // namespace tovre::varnok::logic
