// The description of one level: play parameters, windows, planes, the
// objects that stand in the level from the start, the places where task
// generation may put objects, and the names of the level's music list and
// ambience file. Read from "<name>.xml" (written by the level designers)
// and the optional "<name>.dat" (written by the level editor: the places
// and the editor's drawing levels).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "logic/level_records.h"
#include "logic/play_params.h"
#include "logic/planes.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class Game;
struct GenerationResult;

class LevelMarking {
public:
    struct WindowRect {
        int32_t x = 0, y = 0, w = 0, h = 0;
        bool operator==(const WindowRect&) const = default;
    };
    struct PlaneSize {
        int32_t w = 0, h = 0;
        bool operator==(const PlaneSize&) const = default;
    };
    using DynObj = DynObjRecord;

    // Clears the marking, keeps the name and reads name + ".xml" and, when
    // it exists, name + ".dat". With check_places, fixed object names the
    // game's catalogue does not know are dropped from the places. The game
    // supplies the catalogue and the element read hooks. Raises "Could not
    // open: <file>" for a missing level file, "Wrong level name: <name>"
    // for a name that is absolute or climbs out with "..", the play
    // parameters' errors, conversion errors, and the stream failure of a
    // damaged ".dat".
    void load(Game& game, const std::string& level_name, bool check_places);
    void clear();

    // Writes name + ".dat" (through a temporary file beside it); false and
    // logged when it could not be written, the previous file then intact.
    bool save_dat() const;
    void set_places(const std::list<Place>& places) { m_places = places; }
    // Whether random filling can always satisfy the level's tasks with the
    // current places (the level editor warns on false).
    bool check_auto_fill(Game& game) const;
    // Runs the generator: placements and the new task list. Play mode none
    // has no generator and gives an empty task list and no placements.
    GenerationResult generate(Game& game) const;

    const std::string& name() const { return m_name; }
    const std::vector<WindowRect>& windows() const { return m_windows; }
    const std::vector<PlaneSize>& planes() const { return m_planes; }
    const std::list<Place>& places() const { return m_places; }
    const std::vector<DynObj>& dyn_objs() const { return m_dyn_objs; }
    std::vector<DynObj>& dyn_objs() { return m_dyn_objs; }
    const PlayParams& play_params() const { return m_play_params; }
    PlayParams& play_params() { return m_play_params; }
    const std::vector<int32_t>& xml_levels() const { return m_xml_levels; }
    const std::string& music() const { return m_music; }
    const std::string& ambience() const { return m_ambience; }

    // The part of the name after its last '/' or '\'.
    static std::string base_name(const std::string& name);

    void read_dat(io::IStream& s);
    void write_dat(io::OStream& s) const;
    // The level of every object state, record order, then state order.
    std::vector<int32_t> collect_levels() const;
    // The states, in that order, take the levels one by one.
    void assign_levels(const std::vector<int32_t>& levels);

private:
    void renumber_levels();

    std::string m_name;
    std::vector<WindowRect> m_windows;
    std::vector<PlaneSize> m_planes;
    std::list<Place> m_places;
    std::vector<DynObj> m_dyn_objs;
    PlayParams m_play_params;
    std::vector<int32_t> m_xml_levels;
    std::string m_music;
    std::string m_ambience;
};

}  // namespace tovre::varnok::logic
