// The level editor's document: the list of places being edited, with the
// undo history of its snapshots. A snapshot is the version byte 0 followed
// by the places as the level's ".dat" file stores them (write_places).
// Main thread only.
#pragma once

#include <list>

#include "gui/editor/doc_with_undo.h"
#include "logic/planes.h"

namespace tovre::varnok {

class PlacesWithUndo : public DocWithUndo {
public:
    std::list<logic::Place>& places() { return places_; }
    const std::list<logic::Place>& places() const { return places_; }
    // Replaces the list with a copy of `places`; takes no snapshot.
    void set_places(const std::list<logic::Place>& places);

    void save(io::OStream& out) override;
    // Ignores the version byte; always true (a damaged snapshot keeps the
    // places read before the damage).
    bool load(io::IStream& in) override;

private:
    std::list<logic::Place> places_;
};

}  // namespace tovre::varnok
