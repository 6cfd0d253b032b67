// The search_differences task generator: the level shows two pictures with
// the same places; a difference object stands in one of them only.
#pragma once

#include "logic/generation/necessary_objects.h"

namespace tovre::varnok::logic {

class NecessaryObjectsDifferences : public NecessaryObjects {
public:
    NecessaryObjectsDifferences() = default;
    NecessaryObjectsDifferences(const NecessaryObjectsDifferences&) = default;

    // Base body, then one byte 0.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    using NecessaryObjects::generate;
    using NecessaryObjects::prepare;
    bool prepare(const ObjsDataManager& manager, const Places& places) const override;
    GenerationResult generate(const ObjsDataManager& manager, Places places,
                              float random_filling_percentage) const override;
    bool check(const ObjsDataManager&) const override { return true; }
};

}  // namespace tovre::varnok::logic
