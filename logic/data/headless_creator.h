// Running a level without the play view: the level element readers that go
// straight to the level files through the object data reader, pictures from
// image files, hit shapes made from the objects' pictures, and a game
// creator built from them. Used by the level tools and by tests that load
// whole levels.
#pragma once

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>

#include "logic/data/objs_data_reader.h"
#include "logic/game.h"
#include "logic/game_creator.h"
#include "logic/services.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::core {

// The application configuration of a tool run from a data tree's folder:
// "config/config.cfg.xml" when it exists (nothing is written back), every
// other value at its default.
void load_tool_configuration();

// The read hooks of a level load: the object data reader reads each element
// of the level file (documents are parsed once per file and kept).
class LevelFileReaders {
public:
    explicit LevelFileReaders(ObjsDataReader& reader) : reader_(reader) {}

    logic::ReadObjHook dynamic_obj_hook();
    logic::ReadObjHook static_obj_hook();
    logic::ReadPresentationHook presentation_hook();
    // Forgets the parsed documents (after a level file changed).
    void forget() { docs_.clear(); }

private:
    const ObjsDataReader::Document& document(const std::string& file);

    ObjsDataReader& reader_;
    std::map<std::string, std::unique_ptr<ObjsDataReader::Document>> docs_;
};

// Pictures from image files (PNG, JPEG, TGA, GIF, JPEG 2000), kept once
// loaded unless no_cache is asked for.
class FileImageProvider : public logic::ImageProvider {
public:
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& path, bool no_cache) override;
    bool has_image(const std::string& path) override;

private:
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> cache_;
};

// The hit shape of a placed object from its current picture: the picture's
// first cel with the presentation's junction point at the object's
// position; a point hits where the picture's alpha is 100 or more. Without
// a picture the object is a 64 x 64 square around its position.
class PictureShape : public logic::Shape {
public:
    PictureShape(const logic::Game& game, const logic::MaterialObj& obj, ObjsDataReader& reader)
        : game_(game), obj_(obj), reader_(reader) {}

    bool is_valid() const override { return picture().image != nullptr; }
    math::RectF bounds(math::RectF& out) const override;
    math::RectF trimmed_box() const override;
    bool contains(const math::Point2f& p) const override;
    // The first cel's pixel at the picture's corner.
    math::Point2f image_to_screen(const math::Point2f& p) const override;
    void reset() override {}

    struct Picture {
        boost::shared_ptr<Lark::MemoryImage> image;  // empty when the object has none
        math::RectF rect;                            // screen rectangle of the first cel
        int32_t cel_height = 0;
    };
    // The object's current picture and where its first cel stands.
    Picture picture() const;

private:
    const logic::Game& game_;
    const logic::MaterialObj& obj_;
    ObjsDataReader& reader_;
};

// A game creator without a play view. Actions go to `on_action` (after the
// listener lists, if any); the cursor is wherever `cursor` says; shapes are
// PictureShapes; lives and items come from `start`.
class HeadlessGameCreator : public logic::GameCreator {
public:
    HeadlessGameCreator(ObjsDataReader& reader, std::string level_name)
        : reader_(reader), readers_(reader), level_(std::move(level_name)) {}

    boost::shared_ptr<logic::Mission> create_mission() override;
    logic::ObjectAddedHook object_added_hook() override { return [](const boost::weak_ptr<logic::MaterialObj>&) {}; }
    logic::ObjectRefreshHook object_refresh_hook() override { return [](logic::MaterialObj*) {}; }
    logic::ObjectRemovedHook object_removed_hook() override { return [](const boost::weak_ptr<logic::Obj>&) {}; }
    logic::ActionsHook actions_hook() override;
    logic::CursorPositionHook cursor_position_hook() override {
        return [this] { return cursor; };
    }
    logic::ObjShapeHook obj_shape_hook() override;
    logic::ReadPresentationHook read_presentation_hook() override { return readers_.presentation_hook(); }
    logic::ReadObjHook read_dynamic_obj_hook() override { return readers_.dynamic_obj_hook(); }
    logic::ReadObjHook read_static_obj_hook() override { return readers_.static_obj_hook(); }
    boost::shared_ptr<logic::ObjsDataManager> objs_data_manager() override;
    logic::GameStartState start_state() override { return start; }
    std::string level_name() override { return level_; }

    // The Game that shapes are made for (set before start).
    logic::Game* game = nullptr;
    math::Point2f cursor{-1000.0f, -1000.0f};
    logic::GameStartState start{0, 3, {}};
    boost::function<void(const logic::GameActionPtr&)> on_action;

private:
    ObjsDataReader& reader_;
    LevelFileReaders readers_;
    std::string level_;
};

}  // namespace tovre::varnok::core
