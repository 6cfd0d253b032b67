// The resource manager: reads resource manifests ("resources.xml") into
// records of images, sounds and fonts, each known by an id and grouped under a
// group name; loads whole groups (or one resource per call, for a progress
// screen) and hands the loaded objects out by id.
//
// Manifest:
//   <ResourceManifest>
//     <Resources id="Init">
//       <SetDefaults path="images" idprefix="IMAGE_"/>
//       <Image path="logo" alphaimage="logo_a" rows="2" anim="loop"/>
//       <Sound path="sounds/click" volume="0.5"/>
//       <Font path="!sys:DejaVu Sans" size="12" bold/>
//     </Resources>
//   </ResourceManifest>
//
// Group names compare without regard to letter case; ids compare exactly and
// are unique per kind over all groups. Errors are recorded (the first one is
// kept, with the manifest's line and file name while one is read) and
// reported by false results; only the getters throw.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "framework/graphics/image.h"
#include "framework/util/profiler.h"

namespace Lark {

class Font;
class MemoryImage;
class ResourceHost;
class XMLParser;
struct XmlElementRecord;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string text) : text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& text() const { return text_; }

private:
    std::string text_;
};

class ResourceManager {
public:
    enum Kind : int32_t { KIND_IMAGE = 0, KIND_SOUND = 1, KIND_FONT = 2 };

    struct BaseRes {
        virtual ~BaseRes() = default;
        // Releases what the record loaded; the record stays defined.
        virtual void delete_loaded() {}

        int32_t kind = KIND_IMAGE;
        std::string id;
        std::string group;
        std::string path;
        std::map<std::string, std::string> attributes;
        bool program_made = false;
    };

    struct ImageRes : BaseRes {
        ImageRes() { kind = KIND_IMAGE; }
        void delete_loaded() override { image.release(); }

        SharedImageHandle image;
        std::string alpha_image;
        std::string alpha_grid;
        std::string variant;
        bool palettize = true;
        bool a4r4g4b4 = false;
        bool a8r8g8b8 = false;
        bool dd_surface = false;
        bool no_bits = false;
        bool min_subdivide = false;
        int32_t rows = 1;
        int32_t cols = 1;
        // The colour of a picture that is only an alpha image (white unless
        // the manifest gives "alphacolor").
        uint32_t alpha_color = 0xFFFFFF;
        CelAnimation animation;
    };

    struct SoundRes : BaseRes {
        SoundRes() { kind = KIND_SOUND; }
        void delete_loaded() override;

        ResourceHost* host = nullptr;
        int32_t sound_id = -1;
        double volume = -1.0;
        int32_t pan = 0;
    };

    struct FontRes : BaseRes {
        FontRes() { kind = KIND_FONT; }
        ~FontRes() override;
        void delete_loaded() override;

        Font* font = nullptr;
        std::shared_ptr<MemoryImage> image;
        std::string image_path;
        std::string tags;
        bool sys_font = false;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int32_t size = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;

    explicit ResourceManager(ResourceHost* host);
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    bool parse_resource_file(const std::string& path);
    // Why the last manifest read was not read in full, for a caller that
    // cannot go on without it: the XML reader's own error when it refused
    // the file (one that is not well-formed), else the first failure
    // recorded while it was read (a record the manager refuses, "Resource
    // file not found: ..."), with its line and file as recorded errors have
    // them; empty when it was read in full. Kept even where an earlier
    // error is the one recorded. A manifest this manager read in full
    // before and reads again finds its records defined already: that
    // "Resource already defined." is recorded as ever, but is no failure
    // of the manifest here.
    const std::string& manifest_error() const { return manifest_error_; }
    std::string get_error_text() const { return error_text_; }
    bool had_error() const { return had_error_; }
    bool is_group_loaded(const std::string& group) const;
    int count_group_resources(const std::string& group) const;

    // Without recording an error: empty / null when the id is not defined.
    SharedImageHandle find_image(const std::string& id) const;
    Font* find_font(const std::string& id) const;

    // The texture hints (flags of MemoryImage::set_texture_hints: 1
    // "minsubdivide", 4 "a4r4g4b4", 8 "a8r8g8b8") of an image record.
    static int32_t texture_hints_of(const ImageRes& res);
    // The texture hints that the image records of every group (loaded or
    // not) naming this file ask for, together; 0 when none does. A picture
    // the program loads by its path rather than by an id takes its hints
    // from here. The names compare in the pack-file lookup form
    // (NormalizePath: letter case, '\\' or '/' and runs of them alike).
    // Only reading: a worker thread may ask while no manifest is parsed.
    int32_t texture_hints_of_file(const std::string& path) const;

    // ---- parsing ----
    virtual bool parse_common_attributes(const XmlElementRecord& element, BaseRes* res,
                                         ResMap& map);
    virtual bool parse_sound_element(const XmlElementRecord& element);
    virtual bool parse_image_element(const XmlElementRecord& element);
    virtual bool parse_font_element(const XmlElementRecord& element);
    virtual bool parse_set_defaults(const XmlElementRecord& element);
    virtual bool parse_resources_group();

    // ---- groups ----
    virtual void delete_group(const std::string& group);
    virtual void delete_map_resources(ResMap& map, const std::string& group);

    // ---- loading ----
    // Asks for the group's picture files to be decoded ahead on worker
    // threads (ImageLib::decode_ahead), in the group's order; loading them
    // then takes the decoded pixels. Starting to load a group does this;
    // what the group's end has not taken is dropped.
    void decode_group_ahead(const std::string& group);
    // The file a resource is loaded from (a layer above may choose another).
    virtual std::string load_path(const BaseRes* res) const { return res->path; }
    virtual bool load_image_resource(ImageRes* res);
    virtual bool load_font_resource(FontRes* res);
    virtual bool load_sound_resource(SoundRes* res);
    virtual bool load_next_resource();
    virtual void on_resource_loaded(BaseRes*) {}
    virtual void start_loading_group(const std::string& group);
    virtual bool load_group(const std::string& group);

    // ---- getters: throw ResourceManagerException when not loaded ----
    virtual SharedImageHandle get_image(const std::string& id);
    virtual int get_sound(const std::string& id);
    virtual Font* get_font(const std::string& id);

    // Read access for the layer above and tests.
    const ResMap& images() const { return images_; }
    const ResMap& sounds() const { return sounds_; }
    const ResMap& fonts() const { return fonts_; }
    const std::string& default_id_prefix() const { return default_id_prefix_; }
    ResourceHost* host() const { return host_; }

    // The file that the recorded error is about, for a message: "the
    // picture data/gui/logo/publisher (.tga, .jpg, .gif, .png, .j2k or .jp2)
    // is missing", "the picture data/gui/logo/publisher.png cannot be read",
    // "the sound data/sounds/click (.wav, .ogg or .au) is missing or cannot
    // be read"; empty when the error is no file's (a manifest's, a size
    // mismatch).
    const std::string& failed_file() const { return failed_file_; }

protected:
    // Records the first error and answers false.
    bool fail(const std::string& text);
    // The text with the place in the manifest being read (" on Line N in
    // File 'name'"), as recorded errors have it.
    std::string with_manifest_place(const std::string& text) const;
    // The same, for a file that cannot be loaded (see failed_file).
    bool fail_file(const std::string& text, const std::string& file_description);
    void clear_error() {
        error_text_.clear();
        failed_file_.clear();
        had_error_ = false;
    }
    // The reading of one manifest, its failures recorded.
    void read_manifest(const std::string& path);
    bool parse_manifest_groups();
    bool merge_alpha_image(ImageRes* res, MemoryImage* image);
    bool merge_alpha_grid(ImageRes* res, MemoryImage* image);
    // The name check for paths taken from a manifest: relative, no "..".
    bool check_path(const std::string& path);
    // Adds a parsed image record's texture hints to its file's.
    void note_file_hints(const ImageRes& res);

    std::set<std::string, NoCaseLess> loaded_groups_;
    ResMap images_;
    ResMap sounds_;
    ResMap fonts_;
    XMLParser* xml_ = nullptr;
    std::string error_text_;
    std::string failed_file_;
    bool had_error_ = false;
    std::string manifest_error_;
    // While a manifest is read; and whether it is one read in full before.
    bool reading_manifest_ = false;
    bool rereading_manifest_ = false;
    std::set<std::string> manifests_read_;
    ResourceHost* host_ = nullptr;
    std::string current_group_;
    std::string default_path_;
    std::string default_id_prefix_;
    std::map<std::string, ResList, NoCaseLess> groups_;
    // The texture hints of the image records by file (NormalizePath form).
    std::map<std::string, int32_t> file_hints_;
    ResList* current_list_ = nullptr;
    ResList::iterator load_position_;
};

}  // namespace Lark
