// The level a game screen plays: its campaign address (empty for levels the
// editor opens) and its name, the path of its description without ".xml".
// Also the small coordinate and naming helpers the play view shares: where
// an object presentation stands on the screen, the mirrored cursor of the
// differences mode, the darkening picture of a dark level and the picture
// name of an object's data.
//
//   LevelInfo info(core::LevelID(0, 0, 1), "Data/logic/levels/demo_by_title");
//   tovre::io::write_optional_record(out, info);   // u8 0, u8 1, 12 id bytes, int32 n, name
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Core/level_id.h"
#include "logic/geometry.h"

namespace tovre::io {
class IStream;
class OStream;
}  // namespace tovre::io

namespace tovre::varnok::logic {
class Game;
class ObjData;
class ObjPresentation;
}  // namespace tovre::varnok::logic

namespace tovre::varnok::gui {

struct LevelInfo {
    LevelInfo() = default;
    LevelInfo(const core::LevelID& id, std::string name_)
        : level_id(std::make_shared<core::LevelID>(id)), name(std::move(name_)) {}
    explicit LevelInfo(std::string name_) : name(std::move(name_)) {}

    bool has_level_id() const { return level_id != nullptr; }
    bool same_name(const std::string& other) const { return other == name; }

    std::shared_ptr<core::LevelID> level_id;  // may be empty
    std::string name;                         // without ".xml"
};

// A level action's file name as the campaign gives it may end in ".xml";
// the level info keeps the name without it.
std::string level_name_without_extension(const std::string& file_name);

// "data/gui/images/" + "level/darkening/@file_name" of the level's file, or
// "" when the file does not load or names none. A name that could leave the
// data folder (absolute, or with "..") is refused with a logged error.
std::string darkening_image_path(const LevelInfo& info);

// The presentation's position taken through its plane and then its level
// window to the screen. A plane or window the game does not have is
// skipped.
math::Point2f presentation_screen_position(const logic::Game& game, const logic::ObjPresentation& p);

// The differences mode's second cursor: the cursor's point in the other
// level window.
class MirrorCursor {
public:
    explicit MirrorCursor(const logic::Game& game) : game_(game) {}
    // Play mode 2 (differences) and the point lies in a level window.
    bool in_window(const math::Point2f& cursor) const;
    // The point in window i's coordinates taken out through window 1 - i;
    // (0, 0) outside both windows.
    math::Point2f mirrored_point(const math::Point2f& cursor) const;

private:
    const logic::Game& game_;
};

// The picture name of an object's data: the presentation of static and
// compound data, the current state's presentation of animated data. Dynamic
// data has one picture per state and answers "" (nothing is drawn).
const std::string& object_data_image_name(const logic::ObjData& data);

}  // namespace tovre::varnok::gui

namespace tovre::io {

// The level info record of the level autosave: u8 version 0, u8 has level
// id, the 12 id bytes when set, int32 name length, the name bytes.
bool write_optional_record(OStream& out, const varnok::gui::LevelInfo& info);
// Reads the record (the version is not checked); the name length is
// bounded by the bytes left. False, with the stream failed, on damage.
bool read_optional_record(IStream& in, varnok::gui::LevelInfo& info);

}  // namespace tovre::io
