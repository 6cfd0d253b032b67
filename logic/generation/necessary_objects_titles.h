// The task generators of by_title (objects named by a title), by_image
// (objects shown by a picture) and search_pairs (two objects with one title).
#pragma once

#include "logic/generation/necessary_objects.h"

namespace tovre::varnok::logic {

class NecessaryObjectsTitles : public NecessaryObjects {
public:
    NecessaryObjectsTitles() = default;
    NecessaryObjectsTitles(const NecessaryObjectsTitles&) = default;

    // Base body, u8 0, then the titles (int32 count, strings).
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    using NecessaryObjects::generate;
    using NecessaryObjects::prepare;
    bool prepare(const ObjsDataManager& manager, const Places& places) const override;
    GenerationResult generate(const ObjsDataManager& manager, Places places,
                              float random_filling_percentage) const override;
    bool check(const ObjsDataManager& manager) const override;
    // Base fields, then path/@obj0, @obj1, ... up to the first missing one.
    void load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) override;

    std::vector<std::string> titles;
};

class NecessaryObjectsImages : public NecessaryObjects {
public:
    explicit NecessaryObjectsImages(int32_t image_type_ = PresentationData::contour) : image_type(image_type_) {}
    NecessaryObjectsImages(const NecessaryObjectsImages&) = default;

    // Base body, u8 0, int32 image_type, then the presentation names.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    using NecessaryObjects::generate;
    using NecessaryObjects::prepare;
    bool prepare(const ObjsDataManager& manager, const Places& places) const override;
    GenerationResult generate(const ObjsDataManager& manager, Places places,
                              float random_filling_percentage) const override;
    bool check(const ObjsDataManager& manager) const override;
    void load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) override;

    // Erases from the pool every data (items and non-randomable ones
    // included in the search) with that presentation name.
    static void erase_by_presentation(const ObjsDataManager& manager, Pool& pool,
                                      const std::string& presentation_name);

    int32_t image_type;  // PresentationData::Representation shown by the task list
    std::vector<std::string> presentation_names;
};

class NecessaryObjectsPairs : public NecessaryObjects {
public:
    // Candidates per title key, ordered by title key.
    using Groups = std::map<std::string, PoolList>;
    struct PairResult {
        bool placed = false;
        std::string title;
    };

    explicit NecessaryObjectsPairs(int32_t task_mode_ = 0) : task_mode(task_mode_) {}
    NecessaryObjectsPairs(const NecessaryObjectsPairs&) = default;

    // Base body, u8 0, int32 task_mode, then the titles.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    using NecessaryObjects::generate;
    using NecessaryObjects::prepare;
    bool prepare(const ObjsDataManager& manager, const Places& places) const override;
    GenerationResult generate(const ObjsDataManager& manager, Places places,
                              float random_filling_percentage) const override;
    bool check(const ObjsDataManager& manager) const override;
    void load_xml(const larkui::XmlAttributeDocument& doc, const std::string& path) override;

    static PairResult place_pair(const ObjsDataManager& manager, const Groups& groups, Places& places,
                                 std::vector<ObjPlacement>& placements, TasksListPairs& list);
    static PairResult place_pair_of_title(const ObjsDataManager& manager, const std::string& title_key,
                                          Places& places, std::vector<ObjPlacement>& placements,
                                          TasksListPairs& list);
    static PairResult place_pair_from_pool(const ObjsDataManager& manager, const Pool& pool, Places& places,
                                           std::vector<ObjPlacement>& placements, TasksListPairs& list);

    int32_t task_mode;  // titles 0, num 1
    std::vector<std::string> titles;
};

}  // namespace tovre::varnok::logic
