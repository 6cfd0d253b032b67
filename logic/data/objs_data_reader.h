// Fills the object type catalogue from the object data files (Static.xml,
// Animated.xml, Compound.xml, shadows.xml, scalings.dat, mask_data.dat) and
// serves the pictures of objects: object and shadow images, icons, parts and
// outlines.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "logic/data/mask_data.h"
#include "logic/objs_data.h"
#include "logic/services.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace Lark {
class MemoryImage;
}

namespace tovre::varnok::core {

// How a picture that cannot be loaded stands on disk, for a message: the
// files looked for when none is there ("data/logo/a (.tga, .jpg, .gif, .png,
// .j2k or .jp2)", folders as the disk names them), else the file that is
// there but cannot be read.
struct PictureFileState {
    std::string file;
    bool missing = true;
};
PictureFileState picture_file_state(const std::string& path);

class ObjsDataReader {
public:
    using Document = larkui::XmlAttributeDocument;
    using ImagePtr = boost::shared_ptr<Lark::MemoryImage>;

    // The masks file, relative to the current folder.
    static constexpr const char* kMasksFile = "data/logic/objects/mask_data.dat";

    // images: where pictures come from (the primary skin's image loader in
    // the game); not owned; null serves no pictures.
    explicit ObjsDataReader(logic::ImageProvider* images = nullptr);
    // Writes nothing: the masks are saved explicitly (save_masks).
    ~ObjsDataReader();
    ObjsDataReader(const ObjsDataReader&) = delete;
    ObjsDataReader& operator=(const ObjsDataReader&) = delete;

    const boost::shared_ptr<logic::ObjsDataManager::Data>& data() const { return data_; }
    logic::ObjsDataManager manager() const { return logic::ObjsDataManager(data_); }
    void set_image_provider(logic::ImageProvider* images) { images_ = images; }

    // Reads every file; throws "Cannot open<path>" for a missing object or
    // shadows file, "Wrong limitation: <text>" for a bad limitation, the
    // configuration conversion error for a bad typed attribute and the
    // stream failure for a damaged .dat file.
    void read_all(bool masks);

    std::string read_static_obj(const Document& doc, const std::string& base);
    std::string read_dynamic_obj(const Document& doc, const std::string& base);
    std::string read_presentation_for(const std::string& obj_name, const Document& doc, const std::string& base);

    // An object picture by its name (a mask of that name first). A picture
    // that cannot be loaded gives an empty pointer and, the first time for
    // that name, an error entry naming the file (missing or damaged).
    ImagePtr load_object_image(const std::string& name, bool no_cache);
    // Whether the object picture of that name can be drawn: a mask of that
    // name, or a main picture file for the image provider that decodes.
    // Without an image provider every picture counts as there.
    bool has_object_image(const std::string& name);
    // The object pictures of the data's presentations that cannot be drawn
    // (see has_object_image), as paths below the data without extension, in
    // the order of the presentations; empty when all of them can.
    std::vector<std::string> undrawable_pictures(const logic::ObjData& data, const logic::ObjsDataManager& manager);
    // The catalogue as a level may choose from it: an object whose picture
    // (any of its presentations') is missing or damaged is left out (see
    // ObjsDataManager::leave_out), with an error entry naming the file the
    // first time. The files are read once per reader.
    logic::ObjsDataManager playable_manager();
    ImagePtr load_shadow_image(const std::string& name, bool no_cache);
    ImagePtr load_representation_image(const std::string& name, logic::PresentationData::Representation kind,
                                       bool no_cache);

    // Masks (level editor).
    MaskPtr find_mask(const std::string& name) const;
    void add_mask(const MaskPtr& mask);
    void remove_mask(const std::string& name);
    std::string unique_mask_name(const std::string& base) const;
    void trim_masks();
    void expand_masks();
    const std::map<std::string, MaskPtr>& masks() const { return masks_; }

    // Reads the masks file (the mask table is emptied when it is absent);
    // masks that cannot be attached any more are dropped and logged.
    void read_masks(const std::string& path = kMasksFile);
    // Whether the masks file was read (only then may the table be written
    // back over it).
    bool masks_read() const { return masks_read_; }
    // Writes the masks file through a temporary file; false (logged) when it
    // could not be written, the previous file then being intact.
    bool save_masks(const std::string& path = kMasksFile);

    void read_scalings(const std::string& path);
    const std::map<std::string, float>& scalings() const { return scalings_; }

private:
    template <class T>
    boost::shared_ptr<T> obj_data_of_kind(const std::string& name, int32_t kind);
    void read_common(logic::ObjData& data, const Document& doc, const std::string& base);
    std::string read_presentation(const Document& doc, const std::string& path);
    void read_static_objs();
    void read_animated_objs();
    void read_compound_objs();
    void read_shadows();
    ImagePtr load_image(const std::string& path, bool no_cache);
    // The first error entry about a picture that cannot be loaded: its file
    // (missing, or there but not readable), then what follows from it.
    void report_unloadable_picture(const std::string& path, const std::string& consequence);

    boost::shared_ptr<logic::ObjsDataManager::Data> data_;
    std::mutex contours_lock_;
    std::map<std::string, ImagePtr> contours_;
    std::map<std::string, MaskPtr> masks_;
    bool masks_read_ = false;
    std::map<std::string, float> scalings_;
    logic::ImageProvider* images_;
    // Object pictures looked for (name -> there), and the pictures already
    // named in an error entry.
    std::mutex pictures_lock_;
    std::map<std::string, bool> pictures_present_;
    std::set<std::string> pictures_reported_;
};

}  // namespace tovre::varnok::core
