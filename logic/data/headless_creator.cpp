/*
 * Lets a level run without a play view. LevelFileReaders parses each level file once and feeds its
 * elements to the object data reader through hooks. FileImageProvider loads pictures from image
 * files and caches them, and PictureShape builds hit shapes from an object's current picture.
 * HeadlessGameCreator joins these and forwards actions to a callback. The hooks capture this and
 * the shapes hold references, so the readers, the reader and the game must outlive the loaded
 * level.
 */
#include "logic/data/headless_creator.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "logic/mission.h"
#include "logic/objs_data.h"
#include "tovre/file.h"
#include "tovre/config/config_document.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/math/float_to_int.h"

namespace tovre::varnok::core {

namespace lg = logic;

void load_tool_configuration() {
    auto& config = larkui::app_config();
    config.clear();
    if (file_exists("config/config.cfg.xml")) config.load("config/config.cfg.xml");
    config.load_values();
}

// The map entry is created and parsed on first use. The returned reference stays valid until
// forget(), because the unique_ptr keeps the document at a fixed address as the map grows.
const ObjsDataReader::Document& LevelFileReaders::document(const std::string& file) {
    auto& slot = docs_[file];
    if (!slot) {
        slot = std::make_unique<ObjsDataReader::Document>();
        slot->load(file);
    }
    return *slot;
}

lg::ReadObjHook LevelFileReaders::dynamic_obj_hook() {
    return [this](const std::string& file, const std::string& path) {
        return reader_.read_dynamic_obj(document(file), path);
    };
}

lg::ReadObjHook LevelFileReaders::static_obj_hook() {
    return [this](const std::string& file, const std::string& path) {
        return reader_.read_static_obj(document(file), path);
    };
}

lg::ReadPresentationHook LevelFileReaders::presentation_hook() {
    return [this](const lg::DynObjRecord& record, const std::string& file, const std::string& path) {
        return reader_.read_presentation_for(record.name, document(file), path);
    };
}

bool FileImageProvider::has_image(const std::string& path) {
    // A cached null answers false without asking the files again, because it records a failed
    // load.
    if (const auto it = cache_.find(path); it != cache_.end()) return it->second != nullptr;
    return !ImageLib::FindImageFile(path).empty();
}

boost::shared_ptr<Lark::MemoryImage> FileImageProvider::image_ptr(const std::string& path, bool no_cache) {
    // A cached entry is returned even when no_cache is asked; no_cache only keeps a new result out
    // of the cache. A failed or empty image is cached as null.
    if (const auto it = cache_.find(path); it != cache_.end()) return it->second;
    boost::shared_ptr<Lark::MemoryImage> out;
    if (const ImageLib::ImagePtr img = ImageLib::ImageByName(path, true); img && img->width > 0 && img->height > 0) {
        out.reset(new Lark::MemoryImage);
        out->create(img->width, img->height);
        uint32_t* bits = out->get_bits();
        std::copy(img->pixels.begin(), img->pixels.end(), bits);
        out->bits_changed();
    }
    if (!no_cache) cache_[path] = out;
    return out;
}

PictureShape::Picture PictureShape::picture() const {
    Picture pic;
    const lg::ObjPresentation& p = obj_.presentation();
    math::Point2f pos = p.position;
    // The position goes through the plane, then the window, each only when present. Without a
    // picture, the default junction and size give a 64 x 64 square centred on the position: at
    // (200, 150) it spans 168 to 232 by 118 to 182.
    if (const lg::Plane* plane = game_.plane(p.plane_index)) pos = plane->to_screen(pos);
    if (game_.has_window(p.window_index)) pos = game_.window(p.window_index).to_screen(pos);
    math::Point2f junction(32.0f, 32.0f);
    float w = 64.0f, h = 64.0f;
    const auto& catalogue = game_.objs_data_manager();
    const std::string name = obj_.presentation_name();
    if (const auto pd = catalogue ? catalogue->find_presentation(name) : nullptr) {
        pic.image = reader_.load_object_image(pd->file_name, false);
        if (pic.image) {
            junction = pd->junction_point;
            // Only the first cel counts. A picture 256 pixels tall with 4 rows gives a cel_height
            // of 64, and a row count of 0 or below is taken as 1.
            const int32_t rows = std::max<int32_t>(1, pd->num_rows);
            w = static_cast<float>(pic.image->get_width());
            pic.cel_height = pic.image->get_height() / rows;
            h = static_cast<float>(pic.cel_height);
        }
    }
    pic.rect = {pos.x - junction.x, pos.y - junction.y, pos.x - junction.x + w, pos.y - junction.y + h};
    return pic;
}

math::RectF PictureShape::bounds(math::RectF& out) const {
    out = picture().rect;
    return out;
}

math::RectF PictureShape::trimmed_box() const { return picture().rect; }

math::Point2f PictureShape::image_to_screen(const math::Point2f& p) const {
    const Picture pic = picture();
    return {pic.rect.left + p.x, pic.rect.top + p.y};
}

bool PictureShape::contains(const math::Point2f& p) const {
    const Picture pic = picture();
    if (!(p.x >= pic.rect.left && p.x < pic.rect.right && p.y >= pic.rect.top && p.y < pic.rect.bottom)) return false;
    // Without an image the rectangle alone decides, with the right and bottom edges excluded.
    if (!pic.image) return true;
    // The picture's rectangle comes from data: a distance beyond the int
    // range is outside the picture.
    const auto x = tovre::math::saturating_int<int32_t>(std::floor(p.x - pic.rect.left));
    const auto y = tovre::math::saturating_int<int32_t>(std::floor(p.y - pic.rect.top));
    if (x < 0 || y < 0 || x >= pic.image->get_width() || y >= pic.cel_height) return false;
    const uint32_t argb = pic.image->get_bits()[static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.image->get_width()) +
                                                static_cast<std::size_t>(x)];
    // The top byte of the pixel is alpha: a value of 128 hits and 99 misses.
    return (argb >> 24) >= 100;
}

boost::shared_ptr<lg::Mission> HeadlessGameCreator::create_mission() {
    return boost::shared_ptr<lg::Mission>(new lg::Mission);
}

lg::ActionsHook HeadlessGameCreator::actions_hook() {
    return [this](const lg::GameActionPtr& a) {
        if (on_action) on_action(a);
    };
}

lg::ObjShapeHook HeadlessGameCreator::obj_shape_hook() {
    return [this](lg::MaterialObj* o) -> boost::shared_ptr<lg::Shape> {
        // No shape is made until game is set.
        if (!game || !o) return {};
        return boost::shared_ptr<lg::Shape>(new PictureShape(*game, *o, reader_));
    };
}

boost::shared_ptr<lg::ObjsDataManager> HeadlessGameCreator::objs_data_manager() {
    // Objects whose pictures are missing are left out of the level.
    return boost::shared_ptr<lg::ObjsDataManager>(new lg::ObjsDataManager(reader_.playable_manager()));
}

}  // namespace tovre::varnok::core
