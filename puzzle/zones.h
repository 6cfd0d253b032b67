// Plane areas from which the puzzle draws random places for its loose
// pieces: Zone is the interface, ZoneBox an axis-aligned rectangle and
// ZoneCompound a union of zones that picks one of its members at random,
// weighted by area. Zones can be written to and read from object streams
// (ZoneBox: version bytes and four floats; ZoneCompound: its children as
// shared references, then centre, half-diagonal and area).
//
//   ZoneCompound free;
//   free.add(boost::make_shared<ZoneBox>(0, 0, 800, 100));
//   free.add(boost::make_shared<ZoneBox>(0, 500, 800, 600));
//   Point p = free.random_point();        // rand() draws, 0..32767 each
//
// Coordinates are float pixels; a box holds left <= x < right and
// top <= y < bottom.
#pragma once

#include <boost/shared_ptr.hpp>
#include <vector>

#include "tovre/io/object.h"
#include "tovre/math/point2.h"

namespace tovre::puzzle {

using Point = math::Point2f;

// A uniform number in [0, 1]: rand() times the float nearest 1 / 32767.
float random_unit();

class Zone : public io::Object {
public:
    ~Zone() override;
    virtual bool contains(float x, float y) const = 0;
    // The radius of a circle about the centre that covers the zone.
    virtual float half_diagonal() const = 0;
    virtual float area() const = 0;
    virtual Point random_point() const = 0;
    virtual Point centre() const = 0;
    // The base's part: one version byte.
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;
};

class ZoneBox : public Zone {
public:
    ZoneBox() = default;
    ZoneBox(float left, float top, float right, float bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}

    bool contains(float x, float y) const override;
    float half_diagonal() const override;
    float area() const override;
    // y from the first draw, x from the second; both edges reachable.
    Point random_point() const override;
    Point centre() const override;
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    float left() const { return left_; }
    float top() const { return top_; }
    float right() const { return right_; }
    float bottom() const { return bottom_; }

private:
    float left_ = 0.0f, top_ = 0.0f, right_ = 0.0f, bottom_ = 0.0f;
};

class ZoneCompound : public Zone {
public:
    ZoneCompound() = default;

    // Appends the child and brings the centre (mean of the children's
    // centres), the area (their sum) and the half-diagonal up to date.
    void add(boost::shared_ptr<Zone> child);
    // One draw: the first child at which the running rest of draw x area
    // minus the children's areas reaches 0; empty when none does (rounding,
    // or no child).
    boost::shared_ptr<Zone> random_zone() const;

    bool contains(float x, float y) const override;
    float half_diagonal() const override { return half_diagonal_; }
    float area() const override { return area_; }
    // The chosen child's random point; the centre when none was chosen.
    Point random_point() const override;
    Point centre() const override { return centre_; }
    void write(io::OStream& out) const override;
    void read(io::IStream& in) override;

    const std::vector<boost::shared_ptr<Zone>>& children() const { return children_; }

private:
    std::vector<boost::shared_ptr<Zone>> children_;
    float area_ = 0.0f;
    Point centre_{0.0f, 0.0f};
    float half_diagonal_ = 0.0f;
};

}  // namespace tovre::puzzle
