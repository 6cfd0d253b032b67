/*
 * Holds the editor's places and turns them into undo snapshots and back: save writes a zero
 * version byte and then the places, and load reads both back into the list.
 */
#include "gui/editor/places_with_undo.h"

#include "tovre/io/stream.h"

namespace tovre::varnok {

void PlacesWithUndo::set_places(const std::list<logic::Place>& places) {
    // Element-wise over the existing elements, so that places kept keep
    // their addresses.
    auto to = places_.begin();
    auto from = places.begin();
    for (; to != places_.end() && from != places.end(); ++to, ++from) *to = *from;
    // When the new list is shorter, the old tail goes here; when it is longer, the insert below
    // appends what is left of it.
    places_.erase(to, places_.end());
    places_.insert(places_.end(), from, places.end());
}

void PlacesWithUndo::save(io::OStream& out) {
    io::write_byte(out, 0);
    logic::write_places(out, places_.begin(), places_.end(), places_.size());
}

bool PlacesWithUndo::load(io::IStream& in) {
    std::uint8_t version = 0;
    io::read(in, version);
    logic::read_places(in, places_);
    return true;
}

}  // namespace tovre::varnok
