// The base of every kind of per-player data kept in a profile's property
// map (the player's campaign progress is the only kind).
#pragma once

#include "tovre/io/object.h"

namespace tovre::varnok::core {

class ProfileProperty : public io::Object {
public:
    ProfileProperty() = default;
    ProfileProperty(const ProfileProperty&) = default;
    ProfileProperty& operator=(const ProfileProperty&) = default;
    ~ProfileProperty() override = default;
};

}  // namespace tovre::varnok::core
