// The object type catalogue: the type records of every object that can appear
// in a level (static, dynamic, animated, compound), the presentations (how a
// picture of an object is shown), the shadows, and the lookups and selections
// that task generation and the runtime objects make over them.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/geometry.h"
#include "logic/keys_holder.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class ObjsDataManager;

enum ObjDataKind : int32_t { kStaticData = 0, kDynamicData = 1, kAnimatedData = 2, kCompoundData = 3 };

class ObjData {
public:
    explicit ObjData(int32_t kind) : kind_(kind) {}
    virtual ~ObjData() = default;

    int32_t kind() const { return kind_; }
    const std::string& name() const { return name_; }
    void set_name(const std::string& n) { name_ = n; }

    std::string group = "Others";
    bool item = false;
    bool randomable = false;

    virtual bool contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const = 0;
    // Name of the presentation that stands for the object. Data without any
    // presentation answers an empty name.
    virtual const std::string& presentation_name() const = 0;
    virtual std::vector<std::string> presentation_names() const = 0;

protected:
    static const std::string& empty_name();

private:
    int32_t kind_;
    std::string name_;
};

class StaticObjData : public ObjData {
public:
    StaticObjData() : ObjData(kStaticData) {}
    std::string presentation;

    bool contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const override;
    const std::string& presentation_name() const override { return presentation; }
    std::vector<std::string> presentation_names() const override { return {presentation}; }
};

class DynamicObjData : public ObjData {
public:
    DynamicObjData() : ObjData(kDynamicData) {}
    // One per state, in the order in which the level reader added them.
    std::vector<std::string> presentations;
    std::string change_state_sound;

    bool contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const override;
    const std::string& presentation_name() const override;
    std::vector<std::string> presentation_names() const override { return presentations; }
};

class AnimatedObjData : public ObjData {
public:
    enum Limitation : int32_t { kNone = 0, kDisableParent = 1 };

    struct State {
        std::string presentation;
        std::string animation;
        float animation_time = 0.0f;
        std::string obj_new_name;
        math::Point2f obj_new_position_delta{0.0f, 0.0f};
        int32_t obj_new_limitation = kNone;

        void write(io::OStream& s) const;
        void read(io::IStream& s);
        bool operator==(const State&) const = default;
    };

    struct StateList {
        std::vector<State> states;
        int32_t current = -1;

        // current := current + 1, 0 after the last.
        void advance();
        // The state at `current`, or null when the index is outside the list.
        const State* current_state() const;

        void write(io::OStream& s) const;
        void read(io::IStream& s);
        bool operator==(const StateList&) const = default;
    };

    AnimatedObjData() : ObjData(kAnimatedData) {}
    StateList states;

    bool contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const override;
    const std::string& presentation_name() const override;
    std::vector<std::string> presentation_names() const override;
};

// "none" -> 0, "disable_parent" -> 1; anything else raises "Wrong limitation: ".
int32_t limitation_from_str(const std::string& text);

class CompoundObjData : public ObjData {
public:
    struct Part {
        std::string item_obj_name;
        std::string presentation;
        bool operator==(const Part&) const = default;
    };

    CompoundObjData() : ObjData(kCompoundData) {}
    std::string presentation;
    std::vector<Part> parts;

    bool contain_keys(const ObjsDataManager& manager, const KeysHolder& keys) const override;
    const std::string& presentation_name() const override;
    std::vector<std::string> presentation_names() const override;
};

class PresentationData {
public:
    enum Representation : int32_t { contour = 0, icon = 1, part = 2 };

    struct LightSource {
        std::string fire_presentation;
        math::Point2f fire_point;
        std::string lighting_image;
        std::string turn_on_obj_key;
        bool turn_off_available = false;
    };

    struct ChangedRect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        bool empty() const { return right <= left || bottom <= top; }
    };

    std::string file_name;
    std::string title_key;
    bool takeable = true;
    bool take_by_box = false;
    math::Point2f junction_point{0.0f, 0.0f};
    int32_t num_rows = 1;
    bool additive = false;
    // Absent when the data file gives none; the renderer then uses its own.
    std::optional<float> play_time;
    ChangedRect changed_rect;
    KeysHolder keys;
    boost::shared_ptr<LightSource> light_source;
    // Absent when the data file gives none.
    std::optional<math::Point2f> lighting_center;
};

struct ShadowData {
    std::string file_name;
    math::Point2f junction_point{0.0f, 0.0f};
    int32_t num_rows = 1;
};

class ObjsDataManager {
public:
    struct Data {
        std::map<std::string, boost::shared_ptr<ObjData>> objects;
        std::map<std::string, boost::shared_ptr<PresentationData>> presentations;
        std::map<std::string, boost::shared_ptr<ShadowData>> shadows;
    };
    using DataVector = std::vector<boost::shared_ptr<ObjData>>;

    ObjsDataManager();
    explicit ObjsDataManager(boost::shared_ptr<Data> data);

    const boost::shared_ptr<Data>& data() const { return data_; }

    bool has_obj_data(const std::string& name) const;
    bool has_presentation(const std::string& name) const;
    bool has_shadow(const std::string& name) const;
    boost::shared_ptr<ObjData> find_obj_data(const std::string& name) const;
    boost::shared_ptr<PresentationData> find_presentation(const std::string& name) const;
    boost::shared_ptr<ShadowData> find_shadow(const std::string& name) const;

    DataVector select_by_keys(const KeysHolder& keys, bool only_randomable, bool exclude_items) const;
    DataVector select_by_title(const std::string& title_key, bool only_randomable, bool exclude_items) const;
    DataVector select_by_presentation(const std::string& presentation, bool only_randomable,
                                      bool exclude_items) const;
    DataVector find_by_group(const std::string& group) const;
    DataVector select_by_kind(int32_t kind) const;

    std::set<std::string> group_names() const;
    std::vector<std::string> shadow_names() const;

    // Objects a level may not choose, by name: the play view and the tools
    // leave out those whose pictures cannot be loaded. The selections by
    // keys, title and presentation pass over them (and so the task
    // generators never place them at random nor give them as tasks); a place
    // that names one still gets it, never as a task. Lookups by name, by
    // group and by kind still see them. Nothing is left out at first, and
    // then every choice is the same as without this list.
    void leave_out(const std::string& obj_name) { left_out_.insert(obj_name); }
    bool is_left_out(const std::string& obj_name) const {
        return !left_out_.empty() && left_out_.count(obj_name) != 0;
    }
    const std::set<std::string>& left_out() const { return left_out_; }
    // The same catalogue with nothing left out.
    ObjsDataManager whole() const { return ObjsDataManager(data_); }

private:
    template <class Pred>
    DataVector select(bool only_randomable, bool exclude_items, Pred pred) const;

    boost::shared_ptr<Data> data_;
    std::set<std::string> left_out_;
};

}  // namespace tovre::varnok::logic
