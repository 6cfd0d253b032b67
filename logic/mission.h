// The outcome of the running level: running, won or lost.
#pragma once

#include <boost/shared_ptr.hpp>
#include <cstdint>

#include "tovre/io/object.h"

namespace tovre::varnok::logic {

class Game;

class Mission : public io::Object {
public:
    enum State : int32_t { running = 1, won = 2, lost = 3 };

    Mission() = default;
    Mission(const Mission&) = default;

    void write(io::OStream& s) const override;
    void read(io::IStream& s) override;

    // Won when no task and no necessary action is left, then lost when no
    // life is left (both run every time; lost wins a tie). Does nothing when
    // automatic completion is switched off.
    virtual void check();

    void complete() { state_ = won; }
    void fail() { state_ = lost; }
    int32_t state() const { return state_; }

    void set_game(Game* g) { game_ = g; }
    Game* game() const { return game_; }

private:
    Game* game_ = nullptr;
    int32_t state_ = running;
};

using MissionPtr = boost::shared_ptr<Mission>;

}  // namespace tovre::varnok::logic
