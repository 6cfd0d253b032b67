// Task generators: at level start they decide which objects stand on the
// level's places and which of them the player has to find. One subclass per
// play mode (by_title, by_image, search_pairs, search_differences, by_keys).
//
// This header holds the base class, the records a generation produces, and
// the operations every generator shares: the pools of objects that may be
// placed at random, the fit test between an object and a place, random
// placement, filling to a percentage of the places and the feasibility check
// that the level editor asks for.
//
// All random draws come from tovre::rand() (0..32767); a choice among n
// things is rand() % n and the order of the draws is fixed, so a seeded
// generator gives the same level every time.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "logic/keys_holder.h"
#include "logic/level_records.h"
#include "logic/objs_data.h"
#include "logic/planes.h"
#include "logic/tasks_list.h"
#include "tovre/io/object.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::varnok::logic {

class Game;

// What generate() hands back: the objects to create, in creation order, and
// the new task list (its maximum shown count is the generator's output_group).
struct GenerationResult {
    std::vector<ObjPlacement> placements;
    TasksListPtr list;
};

class NecessaryObjects : public io::Object {
public:
    using ObjDataPtr = boost::shared_ptr<ObjData>;
    // Object data by name, in byte order of the names.
    using Pool = std::map<std::string, ObjDataPtr>;
    using PoolList = std::vector<ObjDataPtr>;
    using Places = std::vector<Place>;

    struct PickResult {
        bool found = false;
        int32_t place_index = 0;
        std::string obj_name;
    };
    struct PlaceResult {
        ObjDataPtr obj;  // null when nothing was placed
        Place place;     // a copy of the place the object got
    };

    NecessaryObjects() = default;
    NecessaryObjects(const NecessaryObjects&) = default;
    NecessaryObjects& operator=(const NecessaryObjects&) = default;
    ~NecessaryObjects() override = default;

    // Body: u8 0, int32 num, int32 output_group; subclasses append theirs.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    // Editor question: can random filling always satisfy the level's task
    // with these places? Works on the Game's objects-data manager.
    bool prepare(Game& game, const Places& places) const;
    // Chooses the objects for the places and builds the task list.
    GenerationResult generate(Game& game, Places places, float random_filling_percentage) const;

    // The same, on a given objects-data manager.
    virtual bool prepare(const ObjsDataManager& manager, const Places& places) const = 0;
    virtual GenerationResult generate(const ObjsDataManager& manager, Places places,
                                      float random_filling_percentage) const = 0;
    // Are the level's wanted objects in the catalogue? A false answer refuses
    // the level (the reason is logged).
    virtual bool check(const ObjsDataManager& manager) const = 0;
    // Reads path + "/@num" and path + "/@output_group" (0 when absent).
    virtual void load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path);

    uint32_t num = 0;           // how many tasks the level asks for
    uint32_t output_group = 0;  // how many tasks the list shows at once

    // ---- Shared operations -------------------------------------------------

    // Does the object fit the place (its presentation carries the place's keys)?
    static bool fits(const ObjsDataManager& manager, const ObjData& obj, const Place& place);
    // Randomable, non-item data that fit an empty key set. Here and below,
    // data the manager leaves out are never candidates.
    static Pool random_pool(const ObjsDataManager& manager);
    // Randomable, non-item data whose presentation carries all the keys.
    static Pool keys_pool(const ObjsDataManager& manager, const KeysHolder& keys);
    static PoolList pool_objects(const Pool& pool);
    static int32_t count_free_places(const Places& places);
    // Presentation of the named object's data; null when either is unknown.
    static boost::shared_ptr<PresentationData> presentation_of(const ObjsDataManager& manager,
                                                               const std::string& obj_name);
    // Title key of that presentation ("" when unknown).
    static std::string title_key_of(const ObjsDataManager& manager, const std::string& obj_name);
    // Remove every element with that presentation name / title key; walks
    // from the last element to the first, the last element filling each gap.
    static void remove_by_presentation(const ObjsDataManager& manager, PoolList& list,
                                       const std::string& presentation_name);
    static void remove_by_title_key(const ObjsDataManager& manager, PoolList& list, const std::string& title_key);
    // Erase from the pool every data (items and non-randomable ones included
    // in the search) whose presentation has that title key.
    static void erase_by_title_key(const ObjsDataManager& manager, Pool& pool, const std::string& title_key);

    // Chooses a free place and a fitting candidate (two draws).
    static PickResult pick_place(const ObjsDataManager& manager, const PoolList& candidates, const Places& places);
    // Candidates: every non-item data with that title key / presentation name.
    static PickResult pick_place_by_title_key(const ObjsDataManager& manager, const Places& places,
                                              const std::string& title_key);
    static PickResult pick_place_by_presentation(const ObjsDataManager& manager, const Places& places,
                                                 const std::string& presentation_name);
    // Places one object of the pool list on one place it fits, once per
    // window 0..window_count-1; the place and the object leave their lists.
    static PlaceResult place_random_object(const ObjsDataManager& manager, std::vector<ObjPlacement>& placements,
                                           PoolList& list, Places& places, int32_t window_count);
    // Places random objects while the share of used places stays below the
    // percentage (total is the number of places the generation started with).
    static void fill_to_percentage(const ObjsDataManager& manager, std::vector<ObjPlacement>& placements,
                                   PoolList& list, Places& places, std::size_t total, float percentage);
    // Feasibility: whatever the random choices, can every task (a list of
    // candidate objects, any of which will do) get a free place, and the
    // filling still place `needed` pool objects?
    static bool can_always_fill(const ObjsDataManager& manager, const std::vector<PoolList>& tasks,
                                const PoolList& list, uint32_t needed, const Places& free_places);
};

using NecessaryObjectsPtr = boost::shared_ptr<NecessaryObjects>;

}  // namespace tovre::varnok::logic
