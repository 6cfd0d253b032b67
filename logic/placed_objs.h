// The placed objects that task generation creates: plain static objects,
// animated objects that may spawn new objects, and compound objects that are
// assembled from inventory parts.
#pragma once

#include <string>
#include <vector>

#include "logic/obj.h"
#include "logic/objs_data.h"

namespace tovre::varnok::logic {

// A material object whose picture name comes from its object data, or is "" when it has none.
class StaticObj : public MaterialObj {
public:
    StaticObj() = default;
    StaticObj(const StaticObj&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    const std::string& presentation_name() const override;
    std::vector<ObjPresentation> presentations() const override { return own_presentations(); }
};

// Steps through a list of states on click; when a state's animation ends it may spawn one new
// placed object.
class AnimatedObj : public MaterialObj {
public:
    // What one state has spawned. A weak pointer lets the object see when the spawned object is
    // gone, and count stops update from spawning a second one.
    struct Spawned {
        boost::weak_ptr<MaterialObj> object;
        int32_t count = 0;
    };

    AnimatedObj() = default;
    AnimatedObj(const AnimatedObj&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    bool on_click() override;
    void update(float dt) override;
    void refresh_shape() override;
    const std::string& presentation_name() const override { return presentation_file_; }
    std::vector<ObjPresentation> presentations() const override { return own_presentations(); }

    void set_states(const AnimatedObjData::StateList& states);
    bool can_animate() const;

    const AnimatedObjData::StateList& states() const { return states_; }
    const std::vector<Spawned>& spawned() const { return spawned_; }
    bool animating() const { return animating_; }
    float animation_end() const { return animation_end_; }
    int32_t limitation() const { return limitation_; }

private:
    // The picture file shown now; empty while an animation is running.
    std::string presentation_file_;
    AnimatedObjData::StateList states_;
    // Indexed like states_.states.
    std::vector<Spawned> spawned_;
    bool animating_ = false;
    // The game elapsed time at which the running animation counts as finished.
    float animation_end_ = 0.0f;
    // Set by the last state that spawned; kDisableParent blocks animating while the previous
    // state's spawned object exists.
    int32_t limitation_ = AnimatedObjData::kNone;
};

// Built step by step by clicking with inventory items in a fixed order, each step changing its
// picture.
class CompoundObj : public MaterialObj {
public:
    struct Part {
        std::string item_obj_name;
        std::string file_name;
        bool operator==(const Part&) const = default;
    };

    CompoundObj() = default;
    CompoundObj(const CompoundObj&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    bool on_click() override;
    void update(float dt) override;
    const std::string& presentation_name() const override { return presentation_file_; }
    std::vector<ObjPresentation> presentations() const override { return own_presentations(); }

    void set_data(const CompoundObjData& data);
    const std::vector<Part>& parts() const { return parts_; }

private:
    std::string presentation_file_;
    // Parts still missing, next one first; empty once the object is complete.
    std::vector<Part> parts_;
};

}  // namespace tovre::varnok::logic
