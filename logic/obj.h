// Runtime objects of a running level: the root of the family and the placed,
// visible object with its presentation, hit shape, light switch and binding
// to a dynamic object.
#pragma once

#include <boost/enable_shared_from_this.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <string>
#include <vector>

#include "logic/geometry.h"
#include "logic/planes.h"
#include "logic/services.h"
#include "tovre/io/object.h"

namespace tovre::varnok::logic {

class Game;
class DynamicObj;
class ObjData;
class PresentationData;

class Obj : public io::Object, public boost::enable_shared_from_this<Obj> {
public:
    Obj() = default;
    Obj(const Obj& other) : io::Object(other), boost::enable_shared_from_this<Obj>(), game_(other.game_) {}
    Obj& operator=(const Obj&) = delete;
    ~Obj() override = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    virtual bool on_click() { return false; }
    virtual void update(float /*dt*/) {}
    virtual void refresh_shape() {}
    virtual void on_detach() {}
    virtual void on_restored() {}

    // game := g, then refresh_shape.
    void attach(Game* g);
    // on_detach, then game := null.
    void detach();

    Game* game() const { return game_; }

protected:
    Game* game_ = nullptr;
};

using ObjPtr = boost::shared_ptr<Obj>;
using ObjWeak = boost::weak_ptr<Obj>;

// A catalogue entry found once by name: looked up again only when the name or
// the catalogue changes, or the entry is gone from it.
template <class T>
struct ResolvedCatalogueEntry {
    const void* catalogue = nullptr;
    boost::weak_ptr<T> entry;
    T* found = nullptr;  // entry's object while it lives
};
// One whose name is not the object's own (which forgets its entry itself
// when it changes).
template <class T>
struct ResolvedNamedEntry : ResolvedCatalogueEntry<T> {
    std::string name;
};

class MaterialObj : public Obj {
public:
    MaterialObj() = default;
    MaterialObj(const MaterialObj&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    bool on_click() override;
    void update(float dt) override;
    void refresh_shape() override;

    // The name of the object's current presentation in the catalogue; empty
    // when it has none. Valid until the object or its catalogue entry changes.
    virtual const std::string& presentation_name() const = 0;
    virtual std::vector<ObjPresentation> presentations() const = 0;

    void set_name(const std::string& n) {
        name_ = n;
        resolved_data_ = {};
    }
    const std::string& name() const { return name_; }
    void set_shadow(const std::string& shadow_name, const Point2f& offset) {
        shadow_name_ = shadow_name;
        shadow_offset_ = offset;
    }
    const std::string& shadow_name() const { return shadow_name_; }
    const Point2f& shadow_offset() const { return shadow_offset_; }
    void set_presentation(const ObjPresentation& p) { presentation_ = p; }
    const ObjPresentation& presentation() const { return presentation_; }
    void set_light_on(bool on) { light_on_ = on; }
    bool light_on() const { return light_on_; }
    void bind(const boost::weak_ptr<DynamicObj>& obj, const std::vector<ObjPresentation>& presentations);
    const boost::weak_ptr<DynamicObj>& bound_dyn_obj() const { return bound_dyn_obj_; }
    const std::vector<ObjPresentation>& bound_presentations() const { return bound_presentations_; }
    const boost::shared_ptr<Shape>& shape() const { return shape_; }

    // Type data of the object in its Game's catalogue; null when unknown or
    // not attached.
    ObjData* data() const;
    // Presentation data of presentation_name(); null when unknown.
    boost::shared_ptr<PresentationData> presentation_data() const;

    // Picture rectangle in the coordinates of the object's plane; all zero
    // without a shape.
    math::RectF plane_rect() const;

    // True when the first live entry of the list is this object.
    bool is_first_near(const std::vector<boost::weak_ptr<MaterialObj>>& list) const;

protected:
    // The light switch of on_click; true when the light changed.
    bool switch_light();
    // Whether the object is the first live object near the cursor.
    bool is_first_near_cursor() const;
    // One presentation: bound_presentations when bound, else the current one.
    std::vector<ObjPresentation> own_presentations() const;

    std::string name_;
    std::string shadow_name_;
    Point2f shadow_offset_{0.0f, 0.0f};
    ObjPresentation presentation_;
    bool light_on_ = false;
    boost::weak_ptr<DynamicObj> bound_dyn_obj_;
    std::vector<ObjPresentation> bound_presentations_;
    boost::shared_ptr<Shape> shape_;

private:
    // presentation_data() without sharing it: null when unknown.
    const PresentationData* presentation_entry() const;

    mutable ResolvedCatalogueEntry<ObjData> resolved_data_;
    mutable ResolvedNamedEntry<PresentationData> resolved_presentation_;
};

using MaterialObjPtr = boost::shared_ptr<MaterialObj>;
using MaterialObjWeak = boost::weak_ptr<MaterialObj>;

}  // namespace tovre::varnok::logic
