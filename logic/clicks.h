// What a click on the playfield does besides the plain object search: the
// error level of bad clicks with its decay and fouls, and the click rules of
// the pairs and differences modes.
#pragma once

#include <boost/weak_ptr.hpp>

#include "logic/geometry.h"
#include "logic/obj.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {

class Game;

// Counted bad clicks raise an error that decays with play time; a bad
// click at or above the foul threshold is a foul. A foul does not lower it.
class BadClicks {
public:
    // error += "bad_clicks/@click_error"; true when it reaches
    // "bad_clicks/@error_for_foul".
    bool add_click_error();
    // error -= "bad_clicks/@error_fall_speed" x dt, never below 0.
    void decay(float dt);
    void reset() { error_ = 0.0f; }
    float error() const { return error_; }

    void write(io::OStream& s) const;
    void read(io::IStream& s);

private:
    float error_ = 0.0f;
};

// search_pairs: the first half of a pair stays selected until a second
// object with the same title completes the pair.
class PairsClickProcessor {
public:
    explicit PairsClickProcessor(Game* game) : game_(game) {}
    bool process(const Point2f& point);

    const MaterialObjWeak& selected() const { return selected_; }
    void write(io::OStream& s) const;
    void read(io::IStream& s);

private:
    // The selected object, empty when it expired or was taken this step.
    MaterialObjPtr live_selected() const;

    Game* game_;
    MaterialObjWeak selected_;
};

// search_differences: two windows show the two pictures; a click probes
// nine points around the click in its window and the same points in the
// other one.
class DifferencesClickProcessor {
public:
    explicit DifferencesClickProcessor(Game* game) : game_(game) {}
    bool process(const Point2f& point);

private:
    // The first object of window k whose presentation stands exactly at p's
    // plane and position, leaving out objects taken this step.
    MaterialObjPtr twin(int32_t window, const ObjPresentation& p) const;
    // Takes the object when it exists.
    void take_if(const MaterialObjPtr& obj) const;

    Game* game_;
};

}  // namespace tovre::varnok::logic
