/*
 * Implements the by_keys generator, where each group asks for a number of objects carrying all its
 * keys. generate first counts the fixed places whose object carries a group's keys and places the
 * rest of the group on free places. It then drops every random-pool object with those keys, keeps
 * the remaining fixed objects and fills to the percentage. prepare turns the groups into records
 * and spreads each record's missing count over its candidates with level_record. GroupMatcher then
 * uses augmenting-path matching over the free places to check, in the worst case, that every
 * object keeps a place.
 */
#include "logic/generation/necessary_objects_keys.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <set>

#include "logic/generation/generation_util.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/xml/xml_attribute_document.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::logic::NecessaryObjectsKeys, "class tovre::varnok::logic::NecessaryObjectsKeys");

namespace tovre::varnok::logic {

using namespace generation_detail;

namespace {

using Places = NecessaryObjects::Places;
using Pool = NecessaryObjects::Pool;
using PoolList = NecessaryObjects::PoolList;

// Places up to n random objects of a group on free places; objects of the
// spare pool first, then (once those are used up) any of the group pool
// again, so one object may stand on several places.
void place_group_objects(const ObjsDataManager& manager, const NecessaryObjectsKeys::Group& group,
                         const Pool& group_pool, const Pool& spare_pool, Places& places,
                         std::vector<ObjPlacement>& placements, TasksListGroups& list, uint32_t n) {
    // For each group object, this maps to the indices of the still empty places it fits. Objects
    // that fit none are left out, so an empty map means nothing more can be placed.
    std::map<std::string, std::vector<std::size_t>> fits;
    for (const auto& [name, data] : group_pool) {
        std::vector<std::size_t> indices;
        for (std::size_t i = 0; i < places.size(); ++i)
            if (places[i].fixed_obj_name.empty() && NecessaryObjects::fits(manager, *data, places[i]))
                indices.push_back(i);
        if (!indices.empty()) fits.emplace(name, std::move(indices));
    }
    // Chosen places are only marked in used during the loop, so the indices held in fits stay
    // valid until places shrinks at the end.
    std::set<std::size_t> used;
    const std::size_t free = static_cast<std::size_t>(NecessaryObjects::count_free_places(places));
    PoolList candidates;
    // Objects not already counted on a fixed place of this group are drawn first.
    for (const auto& [name, data] : spare_pool)
        if (fits.count(name)) candidates.push_back(data);

    while (n > 0 && !fits.empty()) {
        if (used.size() == free) break;
        if (candidates.empty())
            for (const auto& [name, data] : group_pool)
                if (fits.count(name)) candidates.push_back(data);
        if (candidates.empty()) break;
        const std::size_t xi = draw(candidates.size());
        const auto x = candidates[xi];
        std::vector<std::size_t> options;
        const auto it = fits.find(x->name());
        if (it != fits.end())
            for (const std::size_t q : it->second)
                if (!used.count(q)) options.push_back(q);
        // An object whose places are all taken leaves fits. Later refills skip it, and the loop
        // ends once no object has a place left.
        if (options.empty()) {
            if (it != fits.end()) fits.erase(it);
        } else {
            const std::size_t q = options[draw(options.size())];
            placements.emplace_back(x->name(), places[q], 0);
            list.add(group.title, group.keys);
            used.insert(q);
            --n;
        }
        // The drawn candidate leaves the list whether or not it was placed, so each refill cycle
        // tries each object once.
        swap_remove(candidates, xi);
    }
    // Removing from the highest index down keeps the smaller indices still to be removed pointing
    // at the same places.
    for (auto it = used.rbegin(); it != used.rend(); ++it) swap_remove(places, *it);
}

// The matching state of the group check.
class GroupMatcher {
public:
    // One object a record must place: its record and the indices of the free places it fits. A
    // candidate listed several times in sure or maybe gets one vertex per listing.
    struct Vertex {
        std::size_t record;
        std::vector<int32_t> adjacency;
        int32_t last = -1;  // the place the vertex took last; -1 none
    };

    GroupMatcher(const ObjsDataManager& manager, const std::vector<NecessaryObjectsKeys::Record>& records,
                 const std::vector<NecessaryObjectsKeys::Levelling>& levellings, const Places& free_places)
        : holder_(free_places.size(), -1) {
        for (std::size_t r = 0; r < records.size(); ++r) {
            const auto& rec = records[r];
            const auto& lv = levellings[r];
            leftover_.push_back(lv.leftover);
            sure_.emplace_back();
            maybe_.emplace_back();
            const auto add = [&](int32_t candidate, std::vector<std::size_t>& into) {
                Vertex v{r, {}, -1};
                const auto& data = rec.candidates[static_cast<std::size_t>(candidate)];
                for (std::size_t q = 0; q < free_places.size(); ++q)
                    if (data && NecessaryObjects::fits(manager, *data, free_places[q]))
                        v.adjacency.push_back(static_cast<int32_t>(q));
                into.push_back(vertices_.size());
                vertices_.push_back(std::move(v));
            };
            for (const int32_t c : lv.sure) add(c, sure_.back());
            for (const int32_t c : lv.maybe) add(c, maybe_.back());
        }
        visited_.assign(vertices_.size(), 0);
    }

    // Each sure object of each record is tested by shutting every place except its own. The sure
    // objects before it in its record, all sure objects of earlier records and their leftover are
    // then matched into those places. If they can fill them all, some draw could leave this object
    // no place, so the check fails. A maybe object is tested the same way against all sure objects
    // up to its record and one fewer of its own record's leftover.
    bool run() {
        for (std::size_t e = 0; e < sure_.size(); ++e) {
            for (std::size_t j = 0; j < sure_[e].size(); ++j) {
                restrict_to(sure_[e][j]);
                match_first(e, j);
                for (std::size_t k = 0; k < e; ++k) match_first(k, sure_[k].size());
                for (std::size_t k = 0; k < e; ++k) leftover_match(k, leftover_[k]);
                // A vertex that fits no free place has every place shut, so it fails here at once.
                if (!any_free()) return false;
            }
            if (leftover_[e] > 0) {
                for (const std::size_t i : maybe_[e]) {
                    restrict_to(i);
                    for (std::size_t k = 0; k <= e; ++k) match_first(k, sure_[k].size());
                    for (std::size_t k = 0; k < e; ++k) leftover_match(k, leftover_[k]);
                    leftover_match(e, leftover_[e] - 1);
                    if (!any_free()) return false;
                }
            }
        }
        return true;
    }

private:
    // Kuhn's augmenting path: the vertex takes a free place, or the place's holder recursively
    // moves elsewhere. visited_ limits each vertex to one visit per attempt.
    bool augment(std::size_t v) {
        visited_[v] = 1;
        for (const int32_t q : vertices_[v].adjacency) {
            const int32_t h = holder_[q];
            if (h == -2) continue;
            if (h == -1 || (!visited_[h] && augment(static_cast<std::size_t>(h)))) {
                take(v, q);
                return true;
            }
        }
        return false;
    }
    void take(std::size_t v, int32_t q) {
        holder_[q] = static_cast<int32_t>(v);
        vertices_[v].last = q;
    }
    bool try_vertex(std::size_t v) {
        std::fill(visited_.begin(), visited_.end(), 0);
        return augment(v);
    }
    // Each test starts from an empty matching, so places taken in earlier tests are forgotten.
    void restrict_to(std::size_t v) {
        std::fill(holder_.begin(), holder_.end(), -2);
        for (const int32_t q : vertices_[v].adjacency) holder_[q] = -1;
    }
    bool any_free() const { return std::find(holder_.begin(), holder_.end(), -1) != holder_.end(); }
    void match_first(std::size_t record, std::size_t k) {
        for (std::size_t i = 0; i < k && i < sure_[record].size(); ++i) try_vertex(sure_[record][i]);
    }
    // Matches up to a of the record's maybe vertices, in list order. When no augmenting path
    // exists it falls back to substitute; vertices that match neither way are skipped.
    void leftover_match(std::size_t record, uint32_t a) {
        uint32_t matched = 0;
        for (const std::size_t q : maybe_[record]) {
            if (matched >= a) break;
            if (try_vertex(q)) {
                ++matched;
                continue;
            }
            if (substitute(q)) ++matched;
        }
    }
    // q takes a place held by X when a maybe vertex W of X's record that
    // holds nothing can move to a free place instead.
    bool substitute(std::size_t q) {
        for (const int32_t e : vertices_[q].adjacency) {
            const int32_t x = holder_[e];
            if (x < 0) continue;
            for (const std::size_t w : maybe_[vertices_[static_cast<std::size_t>(x)].record]) {
                if (vertices_[w].last != -1) continue;
                for (const int32_t f : vertices_[w].adjacency) {
                    if (holder_[f] != -1) continue;
                    take(w, f);
                    vertices_[static_cast<std::size_t>(x)].last = -1;
                    take(q, e);
                    return true;
                }
            }
        }
        return false;
    }

    std::vector<Vertex> vertices_;
    std::vector<std::vector<std::size_t>> sure_, maybe_;  // vertex ids per record
    std::vector<uint32_t> leftover_;
    // One entry per free place: -1 free, -2 shut by restrict_to, otherwise the vertex holding it.
    std::vector<int32_t> holder_;
    std::vector<char> visited_;
};

}  // namespace

void NecessaryObjectsKeys::write(io::OStream& out) const {
    NecessaryObjects::write(out);
    io::write_byte(out, 0);
    io::write_count(out, groups.size());
    for (const Group& g : groups) {
        io::write_byte(out, 0);
        io::write(out, g.title);
        io::write(out, g.num);
        g.keys.write(out);
    }
}

void NecessaryObjectsKeys::read(io::IStream& in) {
    NecessaryObjects::read(in);
    groups.clear();
    read_version(in);
    int32_t count = 0;
    // A group takes at least a version byte, a title length, num and a key count.
    if (!io::read_count(in, count, 13)) return;
    for (int32_t i = 0; i < count && !in.fail(); ++i) {
        Group g;
        read_version(in);
        io::read(in, g.title);
        io::read(in, g.num);
        g.keys.read(in);
        // A group cut short by a failed read is dropped rather than kept half filled.
        if (in.fail()) break;
        groups.push_back(std::move(g));
    }
}

void NecessaryObjectsKeys::load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) {
    NecessaryObjects::load_xml(doc, path);
    groups.clear();
    // Groups are numbered from 0 and end at the first one without @title. Keys likewise end at the
    // first missing @keyN, so a gap hides everything after it.
    for (int n = 0;; ++n) {
        const std::string base = path + "/group" + std::to_string(n);
        if (!doc.has(base + "/@title")) break;
        Group g;
        g.title = doc.get_string(base + "/@title");
        g.num = doc.get_uint(base + "/@num", 0);
        for (int m = 0;; ++m) {
            const std::string key = base + "/@key" + std::to_string(m);
            if (!doc.has(key)) break;
            g.keys.add(doc.get_string(key));
        }
        groups.push_back(std::move(g));
    }
}

bool NecessaryObjectsKeys::check(const ObjsDataManager& manager) const {
    for (const Group& g : groups) {
        // A group whose keys select no object refuses the level; the keys are dumped after the
        // message.
        if (manager.select_by_keys(g.keys, false, true).empty()) {
            log_info("", std::string(not_found_prefix) + "keys = ");
            g.keys.dump();
            return false;
        }
    }
    return true;
}

GenerationResult NecessaryObjectsKeys::generate(const ObjsDataManager& manager, Places places,
                                                float random_filling_percentage) const {
    GenerationResult result;
    auto list = boost::shared_ptr<TasksListGroups>(new TasksListGroups);
    list->set_output_group(output_group);
    result.list = list;
    // total is taken before any place is removed, so the percentage is measured against all of the
    // level's places.
    const std::size_t total = places.size();
    Pool pool = random_pool(manager);

    for (const Group& g : groups) {
        const Pool group_pool = keys_pool(manager, g.keys);
        Pool spare_pool = group_pool;
        uint32_t remaining = g.num;
        // A fixed object carrying the group's keys counts toward the group; left-out or unknown
        // ones do not. A counted place leaves places, so i is not advanced after a removal, and
        // later groups never see it.
        for (std::size_t i = 0; remaining > 0 && i < places.size();) {
            const std::string& fixed = places[i].fixed_obj_name;
            const auto data = fixed.empty() || manager.is_left_out(fixed) ? ObjDataPtr() : manager.find_obj_data(fixed);
            if (!data || !data->contain_keys(manager, g.keys)) {
                ++i;
                continue;
            }
            const std::string name = fixed;
            result.placements.emplace_back(name, places[i], 0);
            list->add(g.title, g.keys);
            // Erasing the object from the random pool stops filling from placing it again. Erasing
            // it from the spare pool makes new group objects prefer other objects.
            pool.erase(name);
            spare_pool.erase(name);
            swap_remove(places, i);
            --remaining;
        }
        place_group_objects(manager, g, group_pool, spare_pool, places, result.placements, *list, remaining);
        // Every random object carrying the group's keys leaves the pool, so the random filling
        // adds none of them.
        for (auto it = pool.begin(); it != pool.end();) {
            if (it->second->contain_keys(manager, g.keys)) it = pool.erase(it);
            else ++it;
        }
    }
    // Fixed objects that belong to no group are kept as they stand and removed from the pool, so
    // the filling that follows sees only empty places.
    for (std::size_t i = 0; i < places.size();) {
        if (places[i].fixed_obj_name.empty()) {
            ++i;
            continue;
        }
        result.placements.emplace_back(places[i].fixed_obj_name, places[i], 0);
        pool.erase(places[i].fixed_obj_name);
        swap_remove(places, i);
    }
    PoolList pool_list = pool_objects(pool);
    fill_to_percentage(manager, result.placements, pool_list, places, total, random_filling_percentage);
    return result;
}

bool NecessaryObjectsKeys::prepare(const ObjsDataManager& manager, const Places& places) const {
    // A fixed place counts only for the first group whose candidates name its object; claimed
    // keeps later groups from counting it again.
    std::vector<char> claimed(places.size(), 0);
    std::vector<Record> records;
    for (const Group& g : groups) {
        Record rec;
        rec.candidates = pool_objects(keys_pool(manager, g.keys));
        rec.counts.assign(rec.candidates.size(), 0);
        rec.remaining = g.num;
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (claimed[i] || places[i].fixed_obj_name.empty()) continue;
            for (std::size_t c = rec.candidates.size(); c-- > 0;) {
                if (rec.candidates[c]->name() != places[i].fixed_obj_name) continue;
                claimed[i] = 1;
                ++rec.counts[c];
                // Fixed objects beyond num still raise their candidate's count, while remaining
                // stays at 0.
                if (rec.remaining > 0) --rec.remaining;
                break;
            }
        }
        if (rec.remaining > 0) records.push_back(std::move(rec));
    }
    Places free_places;
    for (const Place& p : places)
        if (p.fixed_obj_name.empty()) free_places.push_back(p);
    return check_groups(manager, records, free_places);
}

// Sorts candidates by how many fixed places they hold and raises the lowest together. Each round
// appends every candidate of the current lowest tier to sure until that tier reaches the next
// count and merges with it. When a full round no longer fits in remaining, the rest becomes
// leftover, drawn from that tier, which is listed in maybe. Example: counts {2,0,0}, remaining 3
// gives order 1,2,0. Round one adds 1,2 to sure (used 2); round two would need 4 > 3, so leftover
// is 1 with maybe 1,2.
NecessaryObjectsKeys::Levelling NecessaryObjectsKeys::level_record(const std::vector<int32_t>& counts,
                                                                   uint32_t remaining, std::size_t sure_limit) {
    Levelling out;
    if (counts.empty() || remaining == 0) return out;
    std::vector<int32_t> order(counts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return counts[a] < counts[b]; });
    const uint64_t r = remaining;
    uint64_t used = 0;
    std::size_t low = 0;
    while (true) {
        const int32_t tier = counts[order[low]];
        while (low < order.size() && counts[order[low]] == tier) ++low;
        // Once every candidate is in one tier there is no next count, and rounds continue until
        // remaining or the limit stops them. Each round adds at least one, so the loop ends.
        const bool unbounded = low == order.size();
        const int64_t rounds = unbounded ? 0 : int64_t(counts[order[low]]) - tier;
        for (int64_t round = 0; unbounded || round < rounds; ++round) {
            if (used + low > r) {
                out.leftover = static_cast<uint32_t>(r - used);
                out.maybe.assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(low));
                return out;
            }
            // The leftover test comes first, so a levelling that ends within the limit is never
            // marked over.
            if (used + low > sure_limit) {
                out.over = true;
                return out;
            }
            used += low;
            out.sure.insert(out.sure.end(), order.begin(), order.begin() + static_cast<std::ptrdiff_t>(low));
        }
    }
}

bool NecessaryObjectsKeys::check_groups(const ObjsDataManager& manager, const std::vector<Record>& records,
                                        const Places& free_places) {
    // Every sure object of every record is checked against all the sure
    // objects before it: more of them than free places always leaves some
    // object's places all taken, so the check fails. The levelling stops
    // there, which also bounds its lists by the places (a count from the
    // level file may be huge). A record without candidates levels to nothing.
    std::vector<Levelling> levellings;
    std::size_t room = free_places.size();
    for (const Record& rec : records) {
        Levelling lv = level_record(rec.counts, rec.remaining, room);
        if (lv.over) return false;
        // lv.sure never exceeds room, so room cannot wrap below zero.
        room -= lv.sure.size();
        levellings.push_back(std::move(lv));
    }
    GroupMatcher matcher(manager, records, levellings, free_places);
    return matcher.run();
}

}  // namespace tovre::varnok::logic
