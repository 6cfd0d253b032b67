/*
 * Reads the object descriptions of the game from XML files into shared data: static, animated and
 * compound objects, shadows and presentations, with junction points scaled by factors from a
 * binary file. read_all runs the readers in a fixed order and can also load the editor's masks,
 * which register themselves as objects. Later lookups of object pictures check the masks first and
 * then the image provider. Results about pictures that are present or unreadable, and built
 * contour images, are cached per reader under mutexes. Objects with pictures that cannot be drawn
 * are left out of the manager that playable_manager returns.
 */
#include "logic/data/objs_data_reader.h"

#include <sstream>

#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "logic/geometry.h"
#include "logic/logic_config.h"
#include "logic/logic_log.h"
#include "platform/fs.h"
#include "tovre/atomic_save.h"
#include "tovre/file.h"
#include "tovre/io/stream_file.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/shared_ref.h"

namespace tovre::varnok::core {

using logic::AnimatedObjData;
using logic::CompoundObjData;
using logic::DynamicObjData;
using logic::ObjData;
using logic::PresentationData;
using logic::ShadowData;
using logic::StaticObjData;
using math::Point2f;

namespace {

Point2f point_of(const std::string& text) {
    const auto [x, y] = parse_point(text);
    return {static_cast<float>(x), static_cast<float>(y)};
}

[[noreturn]] void cannot_open(const std::string& path, int line, const char* function) {
    logic::raise_runtime_error(".\\Core\\ObjsDataReader", line, function, "Cannot open" + path);
}

}  // namespace

ObjsDataReader::ObjsDataReader(logic::ImageProvider* images)
    : data_(new logic::ObjsDataManager::Data), images_(images) {}

ObjsDataReader::~ObjsDataReader() = default;

template <class T>
boost::shared_ptr<T> ObjsDataReader::obj_data_of_kind(const std::string& name, int32_t kind) {
    auto& slot = data_->objects[name];
    if (!slot) {
        boost::shared_ptr<T> created(new T);
        created->set_name(name);
        slot = created;
        return created;
    }
    // An existing entry of another kind is kept, and the caller gets null and skips that
    // description.
    if (slot->kind() != kind) {
        logic::log_error("Core.ObjsDataReader", "object \"" + name + "\" of kind " + std::to_string(slot->kind()) +
                                                    " is described again as kind " + std::to_string(kind) +
                                                    "; the first description is kept");
        return {};
    }
    return boost::static_pointer_cast<T>(slot);
}

void ObjsDataReader::read_all(bool masks) {
    {
        std::lock_guard<std::mutex> guard(contours_lock_);
        // Contours are built from object pictures and the contour settings, so they are dropped
        // whenever the data is read again.
        contours_.clear();
    }
    const std::string scalings_path = logic::config::objects_folder() + "/" + "scalings.dat";
    // The scalings are read before any presentation, because read_presentation multiplies junction
    // points by them. Without the file, no junction point is scaled.
    if (tovre::file_exists(scalings_path))
        read_scalings(scalings_path);
    else
        scalings_.clear();
    read_static_objs();
    read_animated_objs();
    read_compound_objs();
    read_shadows();
    if (masks) read_masks();
}

void ObjsDataReader::read_common(ObjData& data, const Document& doc, const std::string& base) {
    data.group = doc.get_string_or(base + "/group/@value", "Others");
    data.item = doc.get_bool(base + "/item/@value", false);
    data.randomable = doc.get_bool(base + "/randomable/@value", false);
}

std::string ObjsDataReader::read_presentation(const Document& doc, const std::string& p) {
    const std::string file_name = doc.get_string(p + "/@file_name");
    // Presentations are shared by file name. A later description of the same file overwrites the
    // always-read fields, and leaves the optional ones as they were when they are absent.
    auto& slot = data_->presentations[file_name];
    if (!slot) slot.reset(new PresentationData);
    PresentationData& d = *slot;
    d.file_name = file_name;
    d.title_key = doc.get_string(p + "/@title_key");
    d.takeable = doc.get_bool(p + "/@takeable", true);
    d.take_by_box = doc.get_bool(p + "/@take_by_box", false);
    d.junction_point = point_of(doc.get_string(p + "/@junction_point"));
    // Example: junction point (10,20) with a scaling of 0.5 for that file becomes (5,10).
    if (const auto it = scalings_.find(file_name); it != scalings_.end()) d.junction_point = d.junction_point * it->second;
    if (doc.has(p + "/@num_rows")) d.num_rows = static_cast<int32_t>(doc.get_uint(p + "/@num_rows", 1));
    if (doc.has(p + "/@additive")) d.additive = doc.get_bool(p + "/@additive", false);
    if (doc.has(p + "/@play_time")) d.play_time = doc.get_float(p + "/@play_time", 0.0f);
    const std::string ls = p + "/light_source/@";
    // A light source is made only when at least one of its attributes is present; the missing ones
    // take the getters' defaults.
    if (doc.has(ls + "fire_presentation") || doc.has(ls + "fire_point") || doc.has(ls + "lighting_image") ||
        doc.has(ls + "turn_on_obj_key") || doc.has(ls + "turn_off_available")) {
        boost::shared_ptr<PresentationData::LightSource> light(new PresentationData::LightSource);
        light->fire_presentation = doc.get_string(ls + "fire_presentation");
        light->fire_point = point_of(doc.get_string(ls + "fire_point"));
        light->lighting_image = doc.get_string(ls + "lighting_image");
        light->turn_on_obj_key = doc.get_string(ls + "turn_on_obj_key");
        light->turn_off_available = doc.get_bool(ls + "turn_off_available", false);
        d.light_source = light;
    }
    if (doc.has(p + "/@lighting_center")) d.lighting_center = point_of(doc.get_string(p + "/@lighting_center"));
    d.keys.clear();
    // Keys are read as key0, key1 and so on, and the first gap in the numbering ends the list.
    for (int i = 0;; ++i) {
        const std::string key = p + "/@key" + std::to_string(i);
        if (!doc.has(key)) break;
        d.keys.add(doc.get_string(key));
    }
    return file_name;
}

std::string ObjsDataReader::read_static_obj(const Document& doc, const std::string& b) {
    // An empty result ends read_static_objs' loop, so a missing or empty name ends the static
    // list.
    if (!doc.has(b + "/name/@value")) return {};
    const std::string name = doc.get_string(b + "/name/@value");
    if (name.empty()) return {};
    const auto data = obj_data_of_kind<StaticObjData>(name, logic::kStaticData);
    // On a kind clash the name is still returned, so the loop goes on with the next object.
    if (!data) return name;
    read_common(*data, doc, b);
    data->presentation = doc.get_string(b + "/presentation/@file_name");
    read_presentation(doc, b + "/presentation");
    return name;
}

std::string ObjsDataReader::read_dynamic_obj(const Document& doc, const std::string& b) {
    if (!doc.has(b + "/name/@value")) return {};
    const std::string name = doc.get_string(b + "/name/@value");
    const auto data = obj_data_of_kind<DynamicObjData>(name, logic::kDynamicData);
    if (!data) return name;
    read_common(*data, doc, b);
    data->change_state_sound = doc.get_string(b + "/@change_state_sound");
    // Each reading of the object describes all its states anew: the list is
    // rebuilt, so loading a level again does not grow it.
    data->presentations.clear();
    return name;
}

// Reads the presentation and, when obj_name is a dynamic object, appends the file to its state
// list. Otherwise the presentation stays registered and an error is logged.
std::string ObjsDataReader::read_presentation_for(const std::string& obj_name, const Document& doc,
                                                  const std::string& base) {
    const std::string file_name = read_presentation(doc, base);
    const auto it = data_->objects.find(obj_name);
    if (it == data_->objects.end() || !it->second || it->second->kind() != logic::kDynamicData) {
        logic::log_error("Core.ObjsDataReader",
                         "presentation \"" + file_name + "\" for \"" + obj_name + "\", which is no dynamic object");
        return file_name;
    }
    static_cast<DynamicObjData&>(*it->second).presentations.push_back(file_name);
    return file_name;
}

void ObjsDataReader::read_static_objs() {
    const std::string path = logic::config::objects_folder() + "/Static.xml";
    Document doc;
    if (!doc.load(path)) cannot_open(path, 135, "tovre::varnok::core::ObjsDataReader::read_static_objs");
    // Objects are numbered obj0, obj1 and so on, and reading stops at the first one that is
    // missing or has no name.
    for (int n = 0;; ++n)
        if (read_static_obj(doc, "obj" + std::to_string(n)).empty()) break;
}

void ObjsDataReader::read_animated_objs() {
    const std::string path = logic::config::objects_folder() + "/Animated.xml";
    Document doc;
    if (!doc.load(path)) cannot_open(path, 190, "tovre::varnok::core::ObjsDataReader::read_animated_objs");
    for (int n = 0;; ++n) {
        const std::string b = "obj" + std::to_string(n);
        if (!doc.has(b + "/name/@value")) break;
        const auto data = obj_data_of_kind<AnimatedObjData>(doc.get_string(b + "/name/@value"), logic::kAnimatedData);
        // An object whose name clashes with another kind is skipped, but later objects are still
        // read.
        if (!data) continue;
        read_common(*data, doc, b);
        AnimatedObjData::StateList& list = data->states;
        // States are rebuilt each time, and current goes back to the first state.
        list.states.clear();
        list.current = 0;
        std::vector<std::string> paths;
        for (int i = 0;; ++i) {
            const std::string s = b + "/AnimatedObj/state" + std::to_string(i);
            if (!doc.has(s + "/presentation/@file_name")) break;
            AnimatedObjData::State st;
            st.presentation = doc.get_string(s + "/presentation/@file_name");
            if (doc.has(s + "/animation/@file_name")) st.animation = doc.get_string(s + "/animation/@file_name");
            if (doc.has(s + "/@animation_time")) st.animation_time = doc.get_float(s + "/@animation_time", 0.0f);
            if (doc.has(s + "/@obj_new_name")) st.obj_new_name = doc.get_string(s + "/@obj_new_name");
            if (doc.has(s + "/@obj_new_position_delta"))
                st.obj_new_position_delta = point_of(doc.get_string(s + "/@obj_new_position_delta"));
            if (doc.has(s + "/@obj_new_limitation"))
                st.obj_new_limitation = logic::limitation_from_str(doc.get_string(s + "/@obj_new_limitation"));
            list.states.push_back(std::move(st));
            paths.push_back(s);
        }
        // Each state's presentation, and its animation if it has one, are registered after the
        // whole state list has been built.
        for (const std::string& s : paths) {
            read_presentation(doc, s + "/presentation");
            if (doc.has(s + "/animation/@file_name")) read_presentation(doc, s + "/animation");
        }
    }
}

void ObjsDataReader::read_compound_objs() {
    const std::string path = logic::config::objects_folder() + "/Compound.xml";
    Document doc;
    if (!doc.load(path)) cannot_open(path, 241, "tovre::varnok::core::ObjsDataReader::read_compound_objs");
    for (int n = 0;; ++n) {
        const std::string b = "obj" + std::to_string(n);
        if (!doc.has(b + "/name/@value")) break;
        const auto data = obj_data_of_kind<CompoundObjData>(doc.get_string(b + "/name/@value"), logic::kCompoundData);
        if (!data) continue;
        read_common(*data, doc, b);
        data->presentation = doc.get_string(b + "/CompoundObj/presentation/@file_name");
        read_presentation(doc, b + "/CompoundObj/presentation");
        data->parts.clear();
        for (int i = 0;; ++i) {
            const std::string s = b + "/CompoundObj/state" + std::to_string(i);
            // A part needs both the item name and the presentation, and the first state without
            // them ends the list.
            if (!doc.has(s + "/@item_obj_name") || !doc.has(s + "/presentation/@file_name")) break;
            data->parts.push_back({doc.get_string(s + "/@item_obj_name"), doc.get_string(s + "/presentation/@file_name")});
            read_presentation(doc, s + "/presentation");
        }
    }
}

void ObjsDataReader::read_shadows() {
    const std::string path = logic::config::objects_images_folder() + "/shadows/shadows.xml";
    Document doc;
    if (!doc.load(path)) cannot_open(path, 366, "tovre::varnok::core::ObjsDataReader::read_shadows");
    for (int n = 0;; ++n) {
        const std::string b = "obj" + std::to_string(n);
        if (!doc.has(b + "/@file_name")) break;
        const std::string file_name = doc.get_string(b + "/@file_name");
        auto& slot = data_->shadows[file_name];
        if (!slot) slot.reset(new ShadowData);
        slot->file_name = file_name;
        slot->junction_point = point_of(doc.get_string(b + "/@junction_point"));
        if (doc.has(b + "/@num_rows")) slot->num_rows = static_cast<int32_t>(doc.get_uint(b + "/@num_rows", 1));
    }
}

void ObjsDataReader::read_scalings(const std::string& path) {
    io::IFStream in(path, io::Stream::mode_in, io::Stream::default_mask);
    std::uint8_t version = 0;
    io::read(in, version);
    std::int32_t count = 0;
    // Built in a local map and then moved, so scalings_ is replaced as a whole. If the same name
    // appears twice, the last factor wins.
    std::map<std::string, float> read;
    if (io::read_count(in, count, 8)) {
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name;
            float factor = 1.0f;
            io::read(in, name);
            io::read(in, factor);
            read[name] = factor;
        }
    }
    scalings_ = std::move(read);
}

ObjsDataReader::ImagePtr ObjsDataReader::load_image(const std::string& path, bool no_cache) {
    return images_ ? images_->image_ptr(path, no_cache) : ImagePtr();
}

ObjsDataReader::ImagePtr ObjsDataReader::load_object_image(const std::string& name, bool no_cache) {
    // Masks hide files of the same name, so an attached mask is drawn from its own image.
    if (const auto it = masks_.find(name); it != masks_.end() && it->second) return it->second->image();
    const std::string path = logic::config::objects_images_folder() + "/" + name;
    ImagePtr image = load_image(path, no_cache);
    // A failure is reported only when a provider exists, and report_unloadable_picture logs each
    // path at most once.
    if (!image && images_) report_unloadable_picture(path, "nothing is drawn for it");
    return image;
}

PictureFileState picture_file_state(const std::string& path) {
    const std::string found = ImageLib::FindImageFile(path);
    // When no file is found, the candidate path is shown and the picture counts as missing;
    // otherwise it counts as present but unreadable.
    if (found.empty()) return {platform::fs::resolve_path(ImageLib::ImageFileCandidates(path)), true};
    return {platform::fs::resolve_path(found), false};
}

void ObjsDataReader::report_unloadable_picture(const std::string& path, const std::string& consequence) {
    {
        std::lock_guard<std::mutex> guard(pictures_lock_);
        // insert fails for a path that has already been reported. The logging happens after the
        // lock is released.
        if (!pictures_reported_.insert(path).second) return;
    }
    const PictureFileState state = picture_file_state(path);
    logic::log_error("Core.ObjsDataReader", "The picture " + state.file +
                                                (state.missing ? " is missing: " : " cannot be read: ") + consequence);
}

bool ObjsDataReader::has_object_image(const std::string& name) {
    if (const auto it = masks_.find(name); it != masks_.end() && it->second) return true;
    // Without an image provider, every picture counts as present.
    if (!images_) return true;
    {
        std::lock_guard<std::mutex> guard(pictures_lock_);
        if (const auto known = pictures_present_.find(name); known != pictures_present_.end()) return known->second;
    }
    // A file that is there but cannot be decoded counts as missing: drawn as
    // nothing, its object could never be clicked. The picture is read once
    // per reader, without keeping it.
    const std::string path = logic::config::objects_images_folder() + "/" + name;
    // The lock is not held while the picture is read, so two threads may both read it, but they
    // store the same answer.
    const bool present = images_->has_image(path) && images_->image_ptr(path, true) != nullptr;
    std::lock_guard<std::mutex> guard(pictures_lock_);
    pictures_present_[name] = present;
    return present;
}

std::vector<std::string> ObjsDataReader::undrawable_pictures(const logic::ObjData& data,
                                                             const logic::ObjsDataManager& manager) {
    std::vector<std::string> paths;
    // Each presentation that is found and whose picture is not there adds the full path;
    // presentations that are not found are not checked.
    for (const std::string& presentation : data.presentation_names()) {
        const auto p = manager.find_presentation(presentation);
        if (p && !has_object_image(p->file_name))
            paths.push_back(logic::config::objects_images_folder() + "/" + p->file_name);
    }
    return paths;
}

logic::ObjsDataManager ObjsDataReader::playable_manager() {
    logic::ObjsDataManager manager(data_);
    for (const auto& [name, data] : data_->objects) {
        if (!data) continue;
        const std::vector<std::string> undrawable = undrawable_pictures(*data, manager);
        if (undrawable.empty()) continue;
        // The object stays in the shared data but is left out of this manager only. The log names
        // the first picture that cannot be drawn.
        manager.leave_out(name);
        report_unloadable_picture(undrawable.front(), "the object \"" + name + "\" is left out of the levels");
    }
    return manager;
}

ObjsDataReader::ImagePtr ObjsDataReader::load_shadow_image(const std::string& name, bool no_cache) {
    return load_image(logic::config::objects_images_folder() + "/shadows/" + name, no_cache);
}

ObjsDataReader::ImagePtr ObjsDataReader::load_representation_image(const std::string& name,
                                                                   PresentationData::Representation kind,
                                                                   bool no_cache) {
    const std::string folder = logic::config::objects_images_folder() + "/";
    if (kind == PresentationData::icon) return load_image(folder + "Representations/Icons/" + name, no_cache);
    if (kind == PresentationData::part) return load_image(folder + "Representations/Parts/" + name, no_cache);
    {
        std::lock_guard<std::mutex> guard(contours_lock_);
        // Contours are cached by picture name, so each one is built once until read_all clears the
        // cache.
        if (const auto it = contours_.find(name); it != contours_.end()) return it->second;
    }
    const ImagePtr image = load_object_image(name, false);
    if (!image) return {};
    const auto colour = parse_rgb(logic::config::contour_color());
    const uint32_t width = logic::config::contour_width();
    // The configured width is capped at 65536 before the cast to int32_t so that it stays
    // positive; create_contour narrows it further.
    ImagePtr contour = create_contour(*image, 0.0f, colour, static_cast<int32_t>(std::min<uint32_t>(width, 1u << 16)));
    // A contour made with no_cache is returned without being stored.
    if (!no_cache) {
        std::lock_guard<std::mutex> guard(contours_lock_);
        contours_[name] = contour;
    }
    return contour;
}

MaskPtr ObjsDataReader::find_mask(const std::string& name) const {
    const auto it = masks_.find(name);
    return it == masks_.end() ? MaskPtr() : it->second;
}

void ObjsDataReader::add_mask(const MaskPtr& mask) {
    if (mask) masks_[mask->name()] = mask;
}

void ObjsDataReader::remove_mask(const std::string& name) { masks_.erase(name); }

std::string ObjsDataReader::unique_mask_name(const std::string& base) const {
    for (uint64_t n = 0;; ++n) {
        // Tries mask_<base>_0, then _1 and so on, and returns the first name that is neither an
        // object nor a presentation.
        std::string name = "mask_" + base + "_" + std::to_string(n);
        if (!data_->objects.count(name) && !data_->presentations.count(name)) return name;
    }
}

void ObjsDataReader::trim_masks() {
    for (auto& [name, mask] : masks_)
        if (mask) mask->trim();
}

void ObjsDataReader::expand_masks() {
    for (auto& [name, mask] : masks_)
        if (mask) mask->expand();
}

void ObjsDataReader::read_masks(const std::string& path) {
    if (!tovre::file_exists(path)) {
        // With no file there are no masks, and the masks still count as read.
        masks_.clear();
        masks_read_ = true;
        return;
    }
    io::IFStream in(path, io::Stream::mode_in, io::Stream::default_mask);
    std::uint8_t version = 0;
    io::read(in, version);
    std::map<std::string, MaskPtr> read;
    std::int32_t count = 0;
    // Masks are first collected into a local map, so masks_ is left unchanged until the whole file
    // has been read.
    if (io::read_count(in, count, 12)) {
        for (std::int32_t i = 0; i < count; ++i) {
            std::string name;
            MaskPtr mask;
            io::read(in, name);
            io::read_shared_ptr(in, mask);
            if (mask) read[name] = mask;
        }
    }
    masks_.clear();
    for (auto& [name, mask] : read) {
        // Attached in name order: a mask cut from another mask finds that
        // one's picture only when it was stored before it.
        if (mask->attach(this)) masks_[mask->name()] = mask;
    }
    // A damaged file raised above and is never written over.
    masks_read_ = true;
}

bool ObjsDataReader::save_masks(const std::string& path) {
    // The whole file is built in memory and written in one step, so a failure anywhere leaves the
    // old file in place.
    try {
        std::stringbuf buf;
        io::OStream out(&buf);
        out.write_header();
        io::write_byte(out, 0);
        // A version byte and then a count of name and mask pairs, matching what read_masks reads
        // after the header.
        io::write_count(out, masks_.size());
        for (const auto& [name, mask] : masks_) {
            io::write(out, name);
            io::write_shared_ptr(out, mask);
        }
        out.flush();
        if (!out.good()) return false;
        return tovre::save_file_atomically(path, buf.str());
    } catch (const std::exception& e) {
        logic::log_error("Core.ObjsDataReader", std::string("cannot save the masks: ") + e.what());
        return false;
    }
}

}  // namespace tovre::varnok::core
