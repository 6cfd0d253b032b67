/*
 * Generates search_differences levels. generate lets random filling write pool objects into free
 * places until the occupied share reaches the percentage. It then walks the occupied places in
 * order and uses selection sampling to pick up to num takeable, non-item objects as differences. A
 * difference gets one placement and every other object gets two. prepare only checks that enough
 * places can end up occupied for num differences.
 */
#include "logic/generation/necessary_objects_differences.h"

#include "logic/generation/generation_util.h"
#include "logic/io_helpers.h"
#include "tovre/factory.h"
#include "tovre/io/stream.h"

TOVRE_REGISTER_FACTORY(tovre::varnok::logic::NecessaryObjectsDifferences,
                       "class tovre::varnok::logic::NecessaryObjectsDifferences");

namespace tovre::varnok::logic {

using namespace generation_detail;

namespace {

// Writes a random pool object that fits one randomly drawn free place into
// that place; free places that nothing fits are dropped on the way.
bool fill_one_place(const ObjsDataManager& manager, NecessaryObjects::Pool& pool,
                    NecessaryObjects::Places& places, std::vector<std::size_t>& free_list) {
    if (pool.empty()) return false;
    while (!pool.empty()) {
        if (free_list.empty()) return false;
        // The drawn index leaves the free list before the fit test. A place that no pool object
        // fits is therefore given up for good, and the next pass draws another. The loop ends
        // false once the free places run out.
        const std::size_t k = draw(free_list.size());
        const std::size_t q = free_list[k];
        swap_remove(free_list, k);
        NecessaryObjects::PoolList fitting;
        for (const auto& [name, data] : pool)
            if (NecessaryObjects::fits(manager, *data, places[q])) fitting.push_back(data);
        if (!fitting.empty()) {
            const auto x = fitting[draw(fitting.size())];
            places[q].fixed_obj_name = x->name();
            // Erasing by name keeps this object from being written into a second place.
            pool.erase(x->name());
            return true;
        }
    }
    return false;
}

}  // namespace

void NecessaryObjectsDifferences::write(io::OStream& out) const {
    NecessaryObjects::write(out);
    // The subclass body is one byte 0, which read consumes again through read_version.
    io::write_byte(out, 0);
}

void NecessaryObjectsDifferences::read(io::IStream& in) {
    NecessaryObjects::read(in);
    read_version(in);
}

GenerationResult NecessaryObjectsDifferences::generate(const ObjsDataManager& manager, Places places,
                                                       float random_filling_percentage) const {
    GenerationResult result;
    Pool pool = random_pool(manager);
    std::vector<std::size_t> free_list;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!places[i].fixed_obj_name.empty()) pool.erase(places[i].fixed_obj_name);
        else free_list.push_back(i);
    }
    const float total = static_cast<float>(places.size());
    uint32_t used = static_cast<uint32_t>(places.size() - free_list.size());
    const float target = random_filling_percentage * 0.01f;
    // Filling stops at the first failure, so the target can be missed. Example: 10 places, 2
    // fixed, 50 %: places are filled at shares 0.2, 0.3 and 0.4, then 5/10 is not below 0.5, so
    // three objects are added.
    while (static_cast<float>(used) / total < target) {
        if (!fill_one_place(manager, pool, places, free_list)) break;
        ++used;
    }

    uint32_t needed = num;
    // n starts at the number of occupied places and drops at each one visited, so needed / n is
    // the share still to be chosen.
    uint32_t n = used;
    for (const Place& place : places) {
        if (place.fixed_obj_name.empty()) continue;
        const auto data = manager.find_obj_data(place.fixed_obj_name);
        if (!data) continue;
        const auto presentation = manager.find_presentation(data->presentation_name());
        const int32_t r = tovre::rand();
        // Selection sampling: chosen with probability needed / (occupied places
        // not yet visited). Nothing is chosen once no difference is needed.
        const bool chosen = needed > 0 &&
                            static_cast<float>(r) * 3.0518509e-05f <=
                                static_cast<float>(needed) / static_cast<float>(n) &&
                            !data->item && presentation && presentation->takeable &&
                            !manager.is_left_out(place.fixed_obj_name);
        // 3.0518509e-05 is about 1/32767, so r becomes a fraction from 0 to 1. With needed 2 and n
        // 5, a place is chosen when r is at most about 13107. A chosen object gets one placement
        // with a random 0 or 1; any other object gets both 0 and 1.
        if (chosen) {
            result.placements.emplace_back(place.fixed_obj_name, place, static_cast<int32_t>(draw(2)));
            --needed;
        } else {
            result.placements.emplace_back(place.fixed_obj_name, place, 0);
            result.placements.emplace_back(place.fixed_obj_name, place, 1);
        }
        // Places with unknown data yield no placement and leave n unchanged; the guard keeps n
        // from wrapping.
        if (n > 0) --n;
    }
    // The list asks for num - needed, the differences actually chosen. This is fewer than num when
    // too few places qualified.
    auto list = boost::shared_ptr<TasksListDifferences>(new TasksListDifferences(static_cast<int32_t>(num - needed)));
    list->set_output_group(output_group);
    result.list = list;
    return result;
}

bool NecessaryObjectsDifferences::prepare(const ObjsDataManager& manager, const Places& places) const {
    Pool pool = random_pool(manager);
    Places free_places;
    for (const Place& place : places) {
        if (!place.fixed_obj_name.empty()) pool.erase(place.fixed_obj_name);
        else free_places.push_back(place);
    }
    const std::size_t fixed = places.size() - free_places.size();
    // Differences come only from occupied places. When the fixed ones are fewer than num, the
    // random filling must be able to place the rest whatever its draws.
    if (fixed < num)
        return can_always_fill(manager, {}, pool_objects(pool), static_cast<uint32_t>(num - fixed), free_places);
    return true;
}

}  // namespace tovre::varnok::logic
