// The by_keys task generator: the tasks are groups, each asking for a number
// of objects that carry all of the group's keys.
#pragma once

#include "logic/generation/necessary_objects.h"

namespace tovre::varnok::logic {

class NecessaryObjectsKeys : public NecessaryObjects {
public:
    struct Group {
        std::string title;  // text key; the task list counts objects per title
        KeysHolder keys;    // an object of the group carries all of them
        uint32_t num = 0;   // how many objects of the group the level asks for
        bool operator==(const Group&) const = default;
    };

    // A group that the editor's check must cover: its candidates (the keys
    // pool in name order), how many fixed places each already holds, and how
    // many objects are still missing.
    struct Record {
        PoolList candidates;
        std::vector<int32_t> counts;
        uint32_t remaining = 0;
    };
    // Which candidates a group will surely place (repeats allowed), which
    // ones the leftover is drawn from, and how many that leftover is.
    struct Levelling {
        std::vector<int32_t> sure;   // candidate indices
        std::vector<int32_t> maybe;  // candidate indices
        uint32_t leftover = 0;
        bool over = false;  // sure would hold more than the limit: the levelling stopped
    };

    NecessaryObjectsKeys() = default;
    NecessaryObjectsKeys(const NecessaryObjectsKeys&) = default;

    // Base body, then u8 0, int32 count and per group: u8 0, title, int32
    // num, the keys.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    using NecessaryObjects::generate;
    using NecessaryObjects::prepare;
    bool prepare(const ObjsDataManager& manager, const Places& places) const override;
    GenerationResult generate(const ObjsDataManager& manager, Places places,
                              float random_filling_percentage) const override;
    bool check(const ObjsDataManager& manager) const override;
    // Base fields, then path/group0, group1, ... (@title ends the list,
    // @num, @key0, @key1, ...).
    void load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) override;

    std::vector<Group> groups;

    // Stops (with `over` set) as soon as sure would hold more than
    // `sure_limit` entries.
    static Levelling level_record(const std::vector<int32_t>& counts, uint32_t remaining,
                                  std::size_t sure_limit = static_cast<std::size_t>(-1));
    // The worst-case matching of the records against the free places.
    static bool check_groups(const ObjsDataManager& manager, const std::vector<Record>& records,
                             const Places& free_places);
};

}  // namespace tovre::varnok::logic
