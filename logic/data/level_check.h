// Whether a started level can be drawn, asked alike by the play view (which
// refuses a level that cannot) and by the level tools: every object the
// level placed needs the pictures of all its states. An object given as a
// task or placed at random never lacks one (the catalogue a level chooses
// from leaves such objects out, see ObjsDataReader::playable_manager), so
// what this finds are the objects the level's places name.
#pragma once

#include <string>
#include <vector>

namespace tovre::varnok::logic {
class Game;
}

namespace tovre::varnok::core {

class ObjsDataReader;

struct UndrawablePicture {
    std::string object;  // the object's name in the catalogue
    std::string file;    // the files looked for, or the file that cannot be read
    bool missing = true; // false: the file is there but cannot be read
};

// The pictures of the level's placed objects that cannot be drawn, each
// file once, in the order of the level's objects; empty when the level can
// be played.
std::vector<UndrawablePicture> undrawable_level_pictures(const logic::Game& game, ObjsDataReader& reader);

// "The picture F is missing." or "The picture F cannot be read.", one
// sentence per picture, joined by `separator`.
std::string describe_undrawable_pictures(const std::vector<UndrawablePicture>& pictures,
                                         const std::string& separator = " ");

}  // namespace tovre::varnok::core
