/*
 * Boxes answer containment, area, centre and random points straight from their four edges. A
 * compound caches its centre, area and covering radius on every add, and draws a random point by
 * first picking a child weighted by area. Serialisation writes the base's version byte, then the
 * subclass's own version byte and fields, and read consumes them in that same order.
 */
#include "puzzle/zones.h"

#include <algorithm>
#include <cmath>

#include "tovre/factory.h"
#include "tovre/io/stream.h"
#include "tovre/random.h"
#include "tovre/shared_ref.h"

// Registers both concrete zones with the factory under these class-name strings.
TOVRE_REGISTER_FACTORY(tovre::puzzle::ZoneBox, "class tovre::puzzle::ZoneBox");
TOVRE_REGISTER_FACTORY(tovre::puzzle::ZoneCompound, "class tovre::puzzle::ZoneCompound");

namespace tovre::puzzle {

float random_unit() {
    constexpr float k = 1.0f / 32767.0f;
    // With tovre::rand() at its top value of 32767 the product is 1 up to rounding, which is why
    // box edges on the far side can be drawn.
    return float(tovre::rand()) * k;
}

// ------------------------------------------------------------------ Zone

Zone::~Zone() = default;

void Zone::write(io::OStream& out) const { io::write_byte(out, 0); }

void Zone::read(io::IStream& in) {
    std::uint8_t version = 0;
    // The version byte is read and dropped, so any value is accepted.
    io::read_byte(in, version);
}

// ------------------------------------------------------------------ ZoneBox

bool ZoneBox::contains(float x, float y) const { return left_ <= x && x < right_ && top_ <= y && y < bottom_; }

float ZoneBox::half_diagonal() const {
    // Half the height and half the width. For the box (0, 0, 800, 100), dy is 50 and dx is 400,
    // giving about 403.1.
    const float dy = (top_ + bottom_) / 2.0f - top_;
    const float dx = (left_ + right_) / 2.0f - left_;
    return std::sqrt(dy * dy + dx * dx);
}

float ZoneBox::area() const { return (bottom_ - top_) * (right_ - left_); }

Point ZoneBox::random_point() const {
    // The y draw is taken before the x draw, so a given sequence of rand() values always maps to
    // the same point.
    const float r1 = random_unit();
    const float y = top_ + (bottom_ - top_) * r1;
    const float r2 = random_unit();
    const float x = left_ + (right_ - left_) * r2;
    return {x, y};
}

Point ZoneBox::centre() const { return {(left_ + right_) / 2.0f, (top_ + bottom_) / 2.0f}; }

void ZoneBox::write(io::OStream& out) const {
    Zone::write(out);
    // ZoneBox's own version byte, written after the base's byte and before the four edges.
    io::write_byte(out, 0);
    io::write(out, left_);
    io::write(out, top_);
    io::write(out, right_);
    io::write(out, bottom_);
}

void ZoneBox::read(io::IStream& in) {
    Zone::read(in);
    std::uint8_t version = 0;
    io::read_byte(in, version);
    io::read(in, left_);
    io::read(in, top_);
    io::read(in, right_);
    io::read(in, bottom_);
}

// ------------------------------------------------------------------ ZoneCompound

void ZoneCompound::add(boost::shared_ptr<Zone> child) {
    // Every add recomputes all three cached values over the whole list, so each add costs time
    // linear in the number of children.
    children_.push_back(std::move(child));
    float sx = 0.0f, sy = 0.0f;
    for (const auto& c : children_) {
        const Point p = c->centre();
        sx += p.x;
        sy += p.y;
    }
    // children_ has just grown, so its size is at least 1 and the division is defined.
    const float inverse = 1.0f / float(children_.size());
    centre_ = {sx * inverse, sy * inverse};
    area_ = 0.0f;
    for (const auto& c : children_) area_ += c->area();
    half_diagonal_ = 0.0f;
    for (const auto& c : children_) {
        const Point p = c->centre();
        const float dx = p.x - centre_.x, dy = p.y - centre_.y;
        // The distance to a child's centre plus that child's own radius, so the circle covers
        // every child's circle. For boxes (0,0,800,100) and (0,500,800,600), the centre is
        // (400,300), each distance is 250, and 250 + 403.1 gives 653.1.
        half_diagonal_ = std::max(half_diagonal_, std::sqrt(dx * dx + dy * dy) + c->half_diagonal());
    }
}

boost::shared_ptr<Zone> ZoneCompound::random_zone() const {
    // With the two example boxes of 80000 each, area_ is 160000. A draw of 0.3 gives 48000, and
    // subtracting the first box's 80000 goes below zero, so the first box is chosen.
    float rest = random_unit() * area_;
    for (const auto& c : children_) {
        rest -= c->area();
        // The test is <= 0, so a draw of exactly 0 picks the first child even when that child has
        // zero area.
        if (rest <= 0.0f) return c;
    }
    return {};
}

bool ZoneCompound::contains(float x, float y) const {
    return std::any_of(children_.begin(), children_.end(), [&](const auto& c) { return c->contains(x, y); });
}

Point ZoneCompound::random_point() const {
    const boost::shared_ptr<Zone> chosen = random_zone();
    return chosen ? chosen->random_point() : centre_;
}

void ZoneCompound::write(io::OStream& out) const {
    Zone::write(out);
    io::write_byte(out, 0);
    // Children are written through shared-reference writing, one element per child.
    io::write_seq(out, children_, [](io::OStream& o, const boost::shared_ptr<Zone>& c) {
        return io::write_shared_ptr(o, c);
    });
    // The cached values are written out so that read restores them directly rather than
    // recomputing them from the children.
    io::write(out, centre_.x);
    io::write(out, centre_.y);
    io::write(out, half_diagonal_);
    io::write(out, area_);
}

void ZoneCompound::read(io::IStream& in) {
    Zone::read(in);
    std::uint8_t version = 0;
    io::read_byte(in, version);
    // Up to the first child that fails; then the numbers are not read.
    if (!io::read_seq(in, children_, [](io::IStream& i, boost::shared_ptr<Zone>& c) {
            if (!io::read_shared_ptr(i, c)) return false;
            if (!c) i.set_state(io::Stream::failbit);  // a compound holds no empty child
            return c != nullptr;
        }))
        return;
    // These are taken as stored, not recomputed, so they hold only what the writer had cached for
    // these children.
    io::read(in, centre_.x);
    io::read(in, centre_.y);
    io::read(in, half_diagonal_);
    io::read(in, area_);
}

}  // namespace tovre::puzzle
