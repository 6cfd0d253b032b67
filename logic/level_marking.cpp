/*
 * Builds a level's marking from its XML file: play parameters, then window rectangles and plane
 * sizes read until the first missing index, then dynamic objects and plain objects. Each object
 * element gives one record per window, and drawing levels are renumbered to dense ranks. An
 * optional binary .dat then supplies the places and, from version 2, the editor's saved drawing
 * levels, which are kept only when the XML's own levels still equal those saved with them.
 * save_dat writes the same layout back at version 2. Generation hands a copy of the places to the
 * play parameters' generator and always returns a task list.
 */
#include "logic/level_marking.h"

#include <algorithm>
#include <numeric>

#include "logic/game.h"
#include "logic/generation/necessary_objects.h"
#include "logic/io_helpers.h"
#include "logic/logic_log.h"
#include "logic/objs_data.h"
#include "tovre/file.h"
#include "tovre/io/stream_file.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::logic {

namespace {

// Function name attached to each error that load raises.
constexpr const char* kLoadFunction = "tovre::varnok::logic::LevelMarking::load";

// Converts parse_point's pair of numbers to a float point; load uses it for state and object
// positions.
Point2f point_of(const std::string& text) {
    const auto [x, y] = parse_point(text);
    return {static_cast<float>(x), static_cast<float>(y)};
}

// Reads a count, then that many int32 values; false as soon as either read fails, with out holding
// the values read so far.
bool read_int_list(io::IStream& s, std::vector<int32_t>& out) {
    out.clear();
    int32_t count = 0;
    if (!io::read_count(s, count, 4)) return false;
    out.reserve(static_cast<std::size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        int32_t v = 0;
        if (!io::read(s, v)) return false;
        out.push_back(v);
    }
    return true;
}

void write_int_list(io::OStream& s, const std::vector<int32_t>& list) {
    io::write_count(s, list.size());
    for (int32_t v : list) io::write(s, v);
}

// Skips count records of `size` bytes each (the old window and plane lists).
void skip_records(io::IStream& s, std::size_t size) {
    int32_t count = 0;
    if (!io::read_count(s, count, size)) return;
    // Reads count*size/4 int32 words and stops once the stream goes bad; for example, 3 records of
    // 16 bytes take 12 reads.
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) * size / 4 && s.good(); ++i) {
        int32_t dropped = 0;
        io::read(s, dropped);
    }
}

}  // namespace

// For example, "levels/forest" and "levels\forest" both give "forest"; a name without a separator
// comes back whole.
std::string LevelMarking::base_name(const std::string& name) {
    const std::size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Leaves the name, the play parameters and the XML levels, which load sets itself.
void LevelMarking::clear() {
    m_windows.clear();
    m_planes.clear();
    m_places.clear();
    m_dyn_objs.clear();
    m_music.clear();
    m_ambience.clear();
}

void LevelMarking::load(Game& game, const std::string& level_name, bool check_places) {
    clear();
    // The name is the configured levels folder (which may be anywhere) and
    // a level's name from the campaign, which the campaign's reading keeps
    // below that folder.
    m_name = level_name;
    const std::string xml_name = m_name + ".xml";
    larkui::XmlAttributeDocument doc;
    // The XML file is required; without it load raises before the play parameters are read.
    if (!doc.load(xml_name)) raise_runtime_error(".\\logic\\LevelMarking.cpp", 66, kLoadFunction, "Could not open: " + xml_name);

    // A static empty catalogue stands in when the game has none, so the play parameters and the
    // place check still get a catalogue that outlives this call.
    static const ObjsDataManager no_catalogue;
    const ObjsDataManager& catalogue = game.objs_data_manager() ? *game.objs_data_manager() : no_catalogue;
    m_play_params.load(catalogue, doc, "level/play_params");

    // Windows are read by index until the first one missing its position or dimensions: with
    // window0 and window1 present and window2 missing, two rectangles result even if window3
    // exists.
    for (int i = 0;; ++i) {
        const std::string w = "level/window" + std::to_string(i);
        if (!doc.has(w + "/@position") || !doc.has(w + "/@dimensions")) break;
        const auto [x, y] = parse_point(doc.get_string(w + "/@position"));
        const auto [ww, hh] = parse_point(doc.get_string(w + "/@dimensions"));
        m_windows.push_back({x, y, ww, hh});
    }
    // Planes stop the same way, at the first index without dimensions.
    for (int i = 0;; ++i) {
        const std::string p = "level/plane" + std::to_string(i) + "/@dimensions";
        if (!doc.has(p)) break;
        const auto [ww, hh] = parse_point(doc.get_string(p));
        m_planes.push_back({ww, hh});
    }

    // Only counts above 1 are checked, so a one-window level may have no window rectangle at all.
    const int32_t window_count = m_play_params.window_count();
    // A level that shows two pictures needs its second window; without it
    // clicks would look into a window that is not there.
    if (window_count > 1 && static_cast<std::size_t>(window_count) > m_windows.size())
        raise_runtime_error(".\\logic\\LevelMarking.cpp", 90, kLoadFunction,
                            xml_name + ": the level needs " + std::to_string(window_count) + " windows and has " +
                                std::to_string(m_windows.size()));
    // Every dyn_obj element is read again for each window, so records come window by window: 2
    // windows and 3 elements give 6 records, window 0's first, and the game's read hooks run once
    // per element per window.
    for (int32_t w = 0; w < window_count; ++w) {
        for (int n = 0;; ++n) {
            const std::string e = "level/dyn_obj" + std::to_string(n);
            // Elements stop at the first index without an id.
            if (!doc.has(e + "/@id")) break;
            DynObj record;
            record.id = doc.get_string(e + "/@id");
            record.name = game.read_dynamic_obj(xml_name, e);
            record.locked = doc.get_bool(e + "/@locked", false);
            record.key_name = doc.get_string(e + "/@key_name");
            // The mini-game is taken only when both its type and its id are present.
            if (doc.has(e + "/mini_game/@type") && doc.has(e + "/mini_game/@id")) {
                record.mini_game_type = doc.get_string(e + "/mini_game/@type");
                record.mini_game_id = doc.get_string(e + "/mini_game/@id");
            }
            for (int m = 0;; ++m) {
                const std::string st = e + "/state" + std::to_string(m);
                // States stop at the first one missing any of the four required attributes, so a
                // record may end with no states.
                if (!doc.has(st + "/presentation/@file_name") || !doc.has(st + "/@plane_index") ||
                    !doc.has(st + "/@position") || !doc.has(st + "/@level"))
                    break;
                // Lets the game read the presentation into the record; the state's file name is
                // taken from the attribute itself just below.
                game.read_presentation(record, xml_name, st + "/presentation");
                DynamicObj::State state;
                state.file_name = doc.get_string(st + "/presentation/@file_name");
                const int32_t plane = doc.get_int(st + "/@plane_index", 0);
                const Point2f pos = point_of(doc.get_string(st + "/@position"));
                const int32_t level = doc.get_int(st + "/@level", 0);
                // The state's presentation belongs to window w.
                state.presentation = ObjPresentation(w, plane, pos, level, true);
                state.separate_window = doc.get_bool(st + "/@separate_window", false);
                record.states.push_back(state);
            }
            m_dyn_objs.push_back(record);
        }
    }
    // Plain objects end at the first element for which read_dynamic_obj gives an empty name; they
    // carry no id, lock, key or mini-game.
    for (int n = 0;; ++n) {
        const std::string e = "level/obj" + std::to_string(n);
        const std::string nm = game.read_dynamic_obj(xml_name, e);
        if (nm.empty()) break;
        // The plane index is read as unsigned and stored as int32.
        const auto plane = static_cast<int32_t>(doc.get_uint(e + "/@plane_index", 0));
        const Point2f pos = point_of(doc.get_string(e + "/@position"));
        const int32_t level = doc.get_int(e + "/@level", 0);
        DynObj record;
        record.name = nm;
        const std::string presentation = game.read_presentation(record, xml_name, e + "/presentation");
        // One record per window, each with a single state; assign replaces the previous window's
        // state before the copy is pushed.
        for (int32_t w = 0; w < window_count; ++w) {
            DynamicObj::State state;
            state.file_name = presentation;
            state.presentation = ObjPresentation(w, plane, pos, level, true);
            record.states.assign(1, state);
            m_dyn_objs.push_back(record);
        }
    }

    // The levels as written in the XML, kept before renumbering so that read_dat can tell whether
    // a saved .dat still fits this XML.
    m_xml_levels = collect_levels();
    renumber_levels();
    const std::string base = base_name(m_name);
    // For example, "levels/forest" gives "data/music/forest.txt" and
    // "data/sound/game/amb/forest.xml".
    m_music = "data/music/" + base + ".txt";
    m_ambience = "data/sound/game/amb/" + base + ".xml";

    const std::string dat_name = m_name + ".dat";
    // The .dat is optional; without it there are no places and the levels keep their renumbered
    // values.
    if (file_exists(dat_name)) {
        io::IFStream in(dat_name);
        read_dat(in);
        if (check_places) {
            for (Place& place : m_places) {
                // Only non-empty fixed names are checked; an unknown one is logged and cleared,
                // which makes the place free.
                if (!place.fixed_obj_name.empty() && !catalogue.has_obj_data(place.fixed_obj_name)) {
                    log_warning("Logic.LevelMarking", "place of unknown object \"" + place.fixed_obj_name +
                                                          "\" in " + dat_name + " becomes free");
                    place.fixed_obj_name.clear();
                }
            }
        }
        in.close();
    }
}

std::vector<int32_t> LevelMarking::collect_levels() const {
    std::vector<int32_t> out;
    for (const DynObj& r : m_dyn_objs)
        for (const auto& st : r.states) out.push_back(st.presentation.level);
    return out;
}

// Stops when the levels run out, leaving the remaining states unchanged; extra levels are ignored.
void LevelMarking::assign_levels(const std::vector<int32_t>& levels) {
    std::size_t k = 0;
    for (DynObj& r : m_dyn_objs)
        for (auto& st : r.states) {
            if (k >= levels.size()) return;
            st.presentation.level = levels[k++];
        }
}

// Replaces each level by its rank, with ties broken by record and state order: levels 5, 2, 5
// become 1, 0, 2.
void LevelMarking::renumber_levels() {
    const std::vector<int32_t> levels = collect_levels();
    std::vector<std::size_t> order(levels.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return levels[a] < levels[b]; });
    std::vector<int32_t> ranks(levels.size());
    for (std::size_t k = 0; k < order.size(); ++k) ranks[order[k]] = static_cast<int32_t>(k);
    assign_levels(ranks);
}

void LevelMarking::read_dat(io::IStream& s) {
    const uint8_t version = read_version(s);
    // Version 0 files hold an old window list (16-byte records) and plane list (8-byte records)
    // before the places; both are skipped, since load takes windows and planes from the XML.
    if (version == 0) {
        skip_records(s, 16);
        skip_records(s, 8);
    }
    read_places(s, m_places);
    // Versions below 2 end after the places; a failed read also stops here and leaves the
    // renumbered levels.
    if (!s.good() || version < 2) return;
    std::vector<int32_t> saved_xml, saved_current;
    if (!read_int_list(s, saved_xml) || !read_int_list(s, saved_current)) return;
    const std::size_t states = m_xml_levels.size();
    // Saved levels are used only when the XML's levels are exactly those saved with them and there
    // is one saved level per current state.
    if (saved_xml == m_xml_levels && saved_current.size() == states) {
        assign_levels(saved_current);
        return;
    }
    // Only a count mismatch is logged; a changed XML falls through without a message.
    if (saved_xml == m_xml_levels)
        log_warning("Logic.LevelMarking", m_name + ".dat: " + std::to_string(saved_current.size()) +
                                              " saved levels for " + std::to_string(states) + " states; ignored");
    // Written for another state of the level file: every object state goes
    // below every place.
    int32_t a = -2000000000;
    // a ends as the highest object state level and b as the lowest place presentation level.
    for (const DynObj& r : m_dyn_objs)
        for (const auto& st : r.states) a = std::max(a, st.presentation.level);
    int32_t b = 2000000000;
    for (const Place& p : m_places)
        for (const auto& pr : p.presentations) b = std::min(b, pr.level);
    if (a >= b) {
        // The shift a - b + 1 is computed in 64 bits: objects up to 5 and places from 3 give 3, so
        // the top object moves to 2, one below the lowest place.
        const int64_t shift = static_cast<int64_t>(a) - b + 1;
        for (DynObj& r : m_dyn_objs)
            for (auto& st : r.states) st.presentation.level = static_cast<int32_t>(st.presentation.level - shift);
    }
}

void LevelMarking::write_dat(io::OStream& s) const {
    // Always written at version 2, in the order read_dat expects: places, then XML levels, then
    // current levels.
    io::write_byte(s, 2);
    write_places(s, m_places.begin(), m_places.end(), m_places.size());
    write_int_list(s, m_xml_levels);
    write_int_list(s, collect_levels());
}

bool LevelMarking::save_dat() const {
    if (m_name.empty()) return false;  // no level loaded
    const std::string dat_name = m_name + ".dat";
    io::SaveStream out;
    // A failed open returns false without logging; only a failed commit is logged.
    if (!out.open(dat_name, io::Stream::badbit)) return false;
    write_dat(out);
    if (!out.commit()) {
        log_error("Logic.LevelMarking", "could not write " + dat_name);
        return false;
    }
    return true;
}

bool LevelMarking::check_auto_fill(Game& game) const {
    const auto generator = m_play_params.necessary_objects();
    if (!generator) return true;
    // The generator is given a vector copy of the place list.
    const std::vector<Place> places(m_places.begin(), m_places.end());
    return generator->prepare(game, places);
}

GenerationResult LevelMarking::generate(Game& game) const {
    const std::vector<Place> places(m_places.begin(), m_places.end());
    GenerationResult result;
    if (const auto generator = m_play_params.necessary_objects())
        result = generator->generate(game, places, m_play_params.random_filling_percentage());
    // Play mode none: nothing to find; the list is done once the necessary
    // action (if any) is.
    if (!result.list) result.list.reset(new TasksListTitles);
    // The necessary action is set on whichever list the result holds, generated or freshly made.
    result.list->set_necessary_action(m_play_params.necessary_action());
    return result;
}

}  // namespace tovre::varnok::logic
