/*
 * Implements the object type catalogue. Each type record names the presentation that stands for it
 * and tests key sets against presentations looked up in the manager. The manager wraps a shared
 * Data of three maps keyed by name; lookups answer null for unknown names. Selections walk the
 * objects in name order, filter them by the randomable and item flags, then apply a per-selection
 * test; most of these tests also skip left-out names. The animated state lists are streamed with a
 * version byte and a count.
 */
#include "logic/objs_data.h"

#include <sstream>

#include "logic/io_helpers.h"
#include "logic/logic_log.h"

namespace tovre::varnok::logic {

namespace {

bool presentation_has_keys(const ObjsDataManager& manager, const std::string& presentation,
                           const KeysHolder& keys) {
    const auto data = manager.find_presentation(presentation);
    // An object whose presentation is missing from the catalogue matches only an empty key set;
    // otherwise the presentation's keys must contain every key asked for.
    if (!data) return keys.empty();
    return data->keys.contains_all(keys);
}

}  // namespace

const std::string& ObjData::empty_name() {
    // A function-local static gives every presentation_name override a reference that stays valid
    // for the empty answer.
    static const std::string empty;
    return empty;
}

bool StaticObjData::contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const {
    return presentation_has_keys(manager, presentation, keys);
}

bool DynamicObjData::contain_keys(const ObjsDataManager&, const KeysHolder& keys) const {
    // Dynamic objects write their fields to the log and answer false, so select_by_keys never
    // returns them.
    log_info("Logic.ObjsData", "DynamicObjData::contain_keys");
    log_info("Logic.ObjsData", name());
    log_info("Logic.ObjsData", group);
    log_info("Logic.ObjsData", item ? "1" : "0");
    log_info("Logic.ObjsData", randomable ? "1" : "0");
    keys.dump();
    return false;
}

const std::string& DynamicObjData::presentation_name() const {
    // The last presentation stands for the object; for example, {"closed", "open"} gives "open".
    return presentations.empty() ? empty_name() : presentations.back();
}

void AnimatedObjData::StateList::advance() {
    ++current;
    // The index wraps to 0 after the last state and resets a negative value. Example: with 3
    // states, 2 becomes 0 and -1 becomes 0. With an empty list it stays 0, which current_state
    // then rejects.
    if (current >= static_cast<int32_t>(states.size()) || current < 0) current = 0;
}

const AnimatedObjData::State* AnimatedObjData::StateList::current_state() const {
    if (current < 0 || current >= static_cast<int32_t>(states.size())) return nullptr;
    return &states[static_cast<std::size_t>(current)];
}

bool AnimatedObjData::contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const {
    for (const auto& st : states.states)
        if (presentation_has_keys(manager, st.presentation, keys)) return true;
    return false;
}

const std::string& AnimatedObjData::presentation_name() const {
    const State* st = states.current_state();
    // The name is empty while current lies outside the list, as it does at its starting value of
    // -1.
    return st ? st->presentation : empty_name();
}

std::vector<std::string> AnimatedObjData::presentation_names() const {
    std::vector<std::string> out;
    out.reserve(states.states.size());
    for (const auto& st : states.states) out.push_back(st.presentation);
    return out;
}

bool CompoundObjData::contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const {
    // The object's own presentation is tried first, then each part's.
    if (presentation_has_keys(manager, presentation, keys)) return true;
    for (const auto& part : parts)
        if (presentation_has_keys(manager, part.presentation, keys)) return true;
    return false;
}

const std::string& CompoundObjData::presentation_name() const {
    // The last part's presentation stands for the object, not its own presentation field, so an
    // object without parts answers an empty name.
    return parts.empty() ? empty_name() : parts.back().presentation;
}

std::vector<std::string> CompoundObjData::presentation_names() const {
    // The object's own presentation comes first, followed by the parts in order.
    std::vector<std::string> out{presentation};
    for (const auto& part : parts) out.push_back(part.presentation);
    return out;
}

ObjsDataManager::ObjsDataManager() : data_(new Data) {}

ObjsDataManager::ObjsDataManager(boost::shared_ptr<Data> data) : data_(std::move(data)) {
    // A null Data is replaced with an empty one, because every lookup dereferences data_ without
    // checking it.
    if (!data_) data_.reset(new Data);
}

bool ObjsDataManager::has_obj_data(const std::string& name) const { return data_->objects.count(name) != 0; }

bool ObjsDataManager::has_presentation(const std::string& name) const {
    return data_->presentations.count(name) != 0;
}

bool ObjsDataManager::has_shadow(const std::string& name) const { return data_->shadows.count(name) != 0; }

boost::shared_ptr<ObjData> ObjsDataManager::find_obj_data(const std::string& name) const {
    const auto it = data_->objects.find(name);
    // An unknown name gives a null pointer rather than an error; find_presentation and find_shadow
    // answer the same way.
    return it == data_->objects.end() ? boost::shared_ptr<ObjData>() : it->second;
}

boost::shared_ptr<PresentationData> ObjsDataManager::find_presentation(const std::string& name) const {
    const auto it = data_->presentations.find(name);
    return it == data_->presentations.end() ? boost::shared_ptr<PresentationData>() : it->second;
}

boost::shared_ptr<ShadowData> ObjsDataManager::find_shadow(const std::string& name) const {
    const auto it = data_->shadows.find(name);
    return it == data_->shadows.end() ? boost::shared_ptr<ShadowData>() : it->second;
}

template <class Pred>
ObjsDataManager::DataVector ObjsDataManager::select(bool only_randomable, bool exclude_items, Pred pred) const {
    DataVector out;
    for (const auto& [name, data] : data_->objects) {
        // Null entries are skipped, then the two flags filter, then the predicate decides. The map
        // is ordered, so results come out in name order.
        if (!data) continue;
        if (only_randomable && !data->randomable) continue;
        if (exclude_items && data->item) continue;
        if (pred(*data)) out.push_back(data);
    }
    return out;
}

ObjsDataManager::DataVector ObjsDataManager::select_by_keys(const KeysHolder& keys, bool only_randomable,
                                                            bool exclude_items) const {
    return select(only_randomable, exclude_items,
                  [&](const ObjData& d) { return !is_left_out(d.name()) && d.contain_keys(*this, keys); });
}

ObjsDataManager::DataVector ObjsDataManager::select_by_title(const std::string& title_key, bool only_randomable,
                                                             bool exclude_items) const {
    return select(only_randomable, exclude_items, [&](const ObjData& d) {
        if (is_left_out(d.name())) return false;
        // Only the object's representative presentation is compared, so an object whose
        // presentation is missing from the catalogue is never selected by title.
        const auto p = find_presentation(d.presentation_name());
        return p && p->title_key == title_key;
    });
}

ObjsDataManager::DataVector ObjsDataManager::select_by_presentation(const std::string& presentation,
                                                                    bool only_randomable,
                                                                    bool exclude_items) const {
    return select(only_randomable, exclude_items,
                  [&](const ObjData& d) { return !is_left_out(d.name()) && d.presentation_name() == presentation; });
}

ObjsDataManager::DataVector ObjsDataManager::find_by_group(const std::string& group) const {
    // Group and kind selections ignore the left-out list and both flags.
    return select(false, false, [&](const ObjData& d) { return d.group == group; });
}

ObjsDataManager::DataVector ObjsDataManager::select_by_kind(int32_t kind) const {
    return select(false, false, [&](const ObjData& d) { return d.kind() == kind; });
}

std::set<std::string> ObjsDataManager::group_names() const {
    std::set<std::string> out;
    for (const auto& [name, data] : data_->objects)
        if (data) out.insert(data->group);
    return out;
}

std::vector<std::string> ObjsDataManager::shadow_names() const {
    std::vector<std::string> out;
    for (const auto& [name, data] : data_->shadows)
        if (data) out.push_back(data->file_name);
    return out;
}

int32_t limitation_from_str(const std::string& text) {
    if (text == "none") return AnimatedObjData::kNone;
    if (text == "disable_parent") return AnimatedObjData::kDisableParent;
    raise_runtime_error(".\\logic\\AnimatedObjData", 30,
                        "tovre::varnok::logic::`anonymous-namespace'::limitation_from_str",
                        "Wrong limitation: " + text);
}

void AnimatedObjData::State::write(io::OStream& s) const {
    // The field order here must match State::read exactly, since neither side stores field names.
    io::write_byte(s, 0);
    io::write(s, presentation);
    io::write(s, animation);
    io::write(s, animation_time);
    io::write(s, obj_new_name);
    write_point(s, obj_new_position_delta);
    io::write(s, obj_new_limitation);
}

void AnimatedObjData::State::read(io::IStream& s) {
    read_version(s);
    io::read(s, presentation);
    io::read(s, animation);
    io::read(s, animation_time);
    io::read(s, obj_new_name);
    read_point(s, obj_new_position_delta);
    io::read(s, obj_new_limitation);
}

void AnimatedObjData::StateList::write(io::OStream& s) const {
    io::write_byte(s, 0);
    io::write_count(s, states.size());
    for (const auto& st : states) st.write(s);
    io::write(s, current);
}

void AnimatedObjData::StateList::read(io::IStream& s) {
    // Clearing first keeps states from before out of the result, and a state read only in part is
    // not added.
    states.clear();
    read_version(s);
    int32_t count = 0;
    if (io::read_count(s, count, 1 + 4 + 4 + 4 + 4 + 8 + 4)) {
        for (int32_t i = 0; i < count && s.good(); ++i) {
            State st;
            st.read(s);
            if (s.good()) states.push_back(std::move(st));
        }
    }
    // current is read even after a failed list; the stream state then tells the caller that the
    // data is unusable.
    io::read(s, current);
}

}  // namespace tovre::varnok::logic
