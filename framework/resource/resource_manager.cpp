// The resource manager's records, manifest reading, group bookkeeping and
// getters. Loading is in resource_loading.cpp.
#include "framework/resource/resource_manager.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/font/font.h"
#include "framework/imagefile/decode_ahead.h"
#include "tovre/paths.h"
#include "framework/resource/resource_host.h"
#include "framework/sound/sound_files.h"
#include "framework/sound/sound_manager.h"
#include "tovre/text/text_utils.h"
#include "tovre/xml/xml_parser.h"
#include "tovre/file.h"

namespace Lark {

namespace {

using K = XmlElementKind;

// Texture hint bits, ORed together by texture_hints_of.
constexpr int32_t k_hint_min_subdivide = 1;
constexpr int32_t k_hint_4444 = 4;
constexpr int32_t k_hint_8888 = 8;

// Also compared in fail to ignore duplicate definitions while a manifest is read a second time.
const char* const already_defined = "Resource already defined.";

bool has_attribute(const XmlElementRecord& e, const char* name) {
    return e.attributes.count(name) != 0;
}

const std::string* attribute(const XmlElementRecord& e, const char* name) {
    auto it = e.attributes.find(name);
    return it == e.attributes.end() ? nullptr : &it->second;
}

// A comma-separated list of integers; never empty (an empty text gives 0).
std::vector<int32_t> parse_int_list(const std::string& text) {
    std::vector<int32_t> out;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos
                                                                                 : comma - start);
        out.push_back(int32_t(std::atoi(piece.c_str())));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- records

void ResourceManager::SoundRes::delete_loaded() {
    // Resets to -1 so the record reads as unloaded and the sound is not released twice; the
    // release is skipped when there is no sound manager.
    if (sound_id >= 0) {
        if (SoundManager* sounds = host ? host->get_sound_manager() : nullptr)
            sounds->release_sound(sound_id);
        sound_id = -1;
    }
}

ResourceManager::FontRes::~FontRes() { delete font; }

void ResourceManager::FontRes::delete_loaded() {
    delete font;
    // Nulled so the destructor that later deletes the record does not free the font a second time.
    font = nullptr;
    image.reset();
}

// ---------------------------------------------------------------- manager

ResourceManager::ResourceManager(ResourceHost* host) : host_(host) {}

ResourceManager::~ResourceManager() {
    // No picture asked for by a group is read any more once this is gone.
    for (const auto& [name, list] : groups_)
        ImageLib::drop_decoded_ahead(&list);
    // Each record first frees its loaded data, then the record itself is deleted.
    for (ResMap* map : {&images_, &sounds_, &fonts_}) {
        for (auto& [id, res] : *map) {
            res->delete_loaded();
            delete res;
        }
        map->clear();
    }
    delete xml_;
}

bool ResourceManager::fail_file(const std::string& text, const std::string& file_description) {
    // Only the first failure's file description is kept, matching error_text_.
    if (!had_error_)
        failed_file_ = file_description;
    return fail(text);
}

// Always returns false, so callers can write "return fail(...)". error_text_ keeps only the first
// error until clear_error. manifest_error_ keeps the first error seen while reading a manifest,
// except duplicate definitions during a reread.
bool ResourceManager::fail(const std::string& text) {
    if (reading_manifest_ && manifest_error_.empty() && !(rereading_manifest_ && text == already_defined))
        manifest_error_ = with_manifest_place(text);
    if (had_error_)
        return false;
    had_error_ = true;
    error_text_ = with_manifest_place(text);
    return false;
}

std::string ResourceManager::with_manifest_place(const std::string& text) const {
    std::string out = text;
    if (xml_) {
        if (xml_->line_number() > 0)
            out += " on Line " + std::to_string(xml_->line_number());
        if (!xml_->file_name().empty())
            out += " in File '" + xml_->file_name() + "'";
    }
    return out;
}

bool ResourceManager::check_path(const std::string& path) {
    // A path from a manifest stays relative to the program's folder.
    if (!tovre::is_safe_path_name(path)) return fail("Invalid resource path: " + path);
    return true;
}

bool ResourceManager::parse_resource_file(const std::string& path) {
    manifest_error_.clear();
    reading_manifest_ = true;
    // A manifest counts as read once it has completed without a manifest error; reading it again
    // marks duplicate definitions as expected.
    rereading_manifest_ = manifests_read_.count(path) != 0;
    read_manifest(path);
    reading_manifest_ = false;
    if (manifest_error_.empty()) manifests_read_.insert(path);
    // Reports had_error_, which this call does not clear, so an error recorded earlier also makes
    // it return false.
    return !had_error_;
}

void ResourceManager::read_manifest(const std::string& path) {
    // A fresh reader per manifest; while xml_ is set, errors carry its line and file.
    delete xml_;
    xml_ = new XMLParser;
    if (!xml_->open(path)) {
        delete xml_;
        xml_ = nullptr;
        fail("Resource file not found: " + path);
        return;
    }

    XmlElementRecord e;
    bool found = false;
    // Text and other non-start elements before the first start element are skipped.
    while (xml_->read_element(e)) {
        if (e.kind == K::start) {
            found = true;
            break;
        }
    }
    // A reader that fails before the first element tells why (its error is
    // the first one recorded).
    if (!found && xml_->has_error())
        fail(xml_->error_text());
    // Recording a failure here after the reader's error is harmless, since fail keeps only the
    // first text.
    if (!found || e.value != "ResourceManifest")
        fail("Expecting ResourceManifest tag");
    else
        parse_manifest_groups();

    // The reader's own error explains the failures it caused.
    if (xml_->has_error()) {
        // Overwrites any manifest error recorded so far with the reader's own message.
        manifest_error_ = with_manifest_place(xml_->error_text());
        fail(xml_->error_text());
    }
    // Cleared so errors raised after reading carry no manifest place.
    delete xml_;
    xml_ = nullptr;
}

// Reads top-level sections until the document ends; end elements are ignored. Reusing a group id
// appends to that group's existing list.
bool ResourceManager::parse_manifest_groups() {
    XmlElementRecord e;
    while (xml_->read_element(e)) {
        if (e.kind == K::start) {
            if (e.value != "Resources")
                return fail("Invalid Section '" + e.value + "'");
            const std::string* id = attribute(e, "id");
            if (!id || id->empty())
                return fail("No id specified.");
            current_group_ = *id;
            current_list_ = &groups_[*id];
            if (!parse_resources_group())
                return false;
        } else if (e.kind == K::text) {
            return fail("Element Not Expected '" + e.value + "'");
        }
    }
    return true;
}

// Each child must be Image, Sound, Font or SetDefaults, and must be followed directly by its end
// element, so children carry no content. The group's end element finishes the group.
bool ResourceManager::parse_resources_group() {
    XmlElementRecord e;
    while (xml_->read_element(e)) {
        if (e.kind == K::start) {
            bool ok;
            if (e.value == "Image")
                ok = parse_image_element(e);
            else if (e.value == "Sound")
                ok = parse_sound_element(e);
            else if (e.value == "Font")
                ok = parse_font_element(e);
            else if (e.value == "SetDefaults")
                ok = parse_set_defaults(e);
            else
                return fail("Invalid Section '" + e.value + "'");
            if (!ok)
                return false;
            if (!xml_->read_element(e) || e.kind != K::end)
                return fail("Unexpected element found.");
        } else if (e.kind == K::end) {
            return true;
        } else if (e.kind == K::text) {
            return fail("Element Not Expected '" + e.value + "'");
        }
    }
    return true;
}

bool ResourceManager::parse_common_attributes(const XmlElementRecord& e, BaseRes* res,
                                              ResMap& map) {
    const std::string* path = attribute(e, "path");
    if (!path || path->empty())
        return fail("No path specified.");
    res->attributes = e.attributes;
    res->program_made = *path == "!program";
    // Indexing is valid because empty paths were rejected above. '!' paths are kept verbatim, with
    // no default prefix and no path check.
    if ((*path)[0] == '!') {
        res->path = *path;
    } else {
        res->path = default_path_ + *path;
        if (!check_path(res->path))
            return false;
    }
    const std::string* id = attribute(e, "id");
    // Without an id, the id comes from the path's file name; the prefix applies either way.
    res->id = default_id_prefix_ + (id ? *id : get_file_name(res->path, true));
    res->group = current_group_;
    // Inserted into the map before being listed, so a duplicate id is rejected without entering
    // the group list.
    if (!map.emplace(res->id, res).second)
        return fail(already_defined);
    if (current_list_)
        current_list_->push_back(res);
    return true;
}

bool ResourceManager::parse_image_element(const XmlElementRecord& e) {
    auto* res = new ImageRes;
    if (!parse_common_attributes(e, res, images_)) {
        delete res;
        return false;
    }
    // From here the record is held by images_ and the group list, so later failures return without
    // deleting it. Palettizing is on unless nopal is given.
    res->palettize = !has_attribute(e, "nopal");
    res->a4r4g4b4 = has_attribute(e, "a4r4g4b4");
    res->a8r8g8b8 = has_attribute(e, "a8r8g8b8");
    res->dd_surface = has_attribute(e, "ddsurface");
    res->min_subdivide = has_attribute(e, "minsubdivide");
    note_file_hints(*res);
    const bool active_3d = host_ && host_->is_3d_active();
    // Example: nobits3d counts only while 3D is active, and nobits2d only while it is not; nobits
    // always counts.
    res->no_bits = has_attribute(e, "nobits") || (has_attribute(e, "nobits3d") && active_3d) ||
                   (has_attribute(e, "nobits2d") && !active_3d);

    if (const std::string* v = attribute(e, "alphaimage")) {
        // Alpha files get the default path prefix and must pass the path check.
        res->alpha_image = default_path_ + *v;
        if (!check_path(res->alpha_image))
            return false;
    }
    if (const std::string* v = attribute(e, "alphacolor")) {
        unsigned int color = 0xFFFFFF;
        // Read as hex: "FF0000" gives 0xFF0000; text that does not parse leaves white.
        std::sscanf(v->c_str(), "%x", &color);
        res->alpha_color = color;
    }
    if (const std::string* v = attribute(e, "variant"))
        res->variant = *v;
    if (const std::string* v = attribute(e, "alphagrid")) {
        res->alpha_grid = default_path_ + *v;
        if (!check_path(res->alpha_grid))
            return false;
    }
    // Fewer than one row or column would divide cels by zero: one is the least.
    if (const std::string* v = attribute(e, "rows"))
        res->rows = std::max(1, std::atoi(v->c_str()));
    if (const std::string* v = attribute(e, "cols"))
        res->cols = std::max(1, std::atoi(v->c_str()));

    CelAnimation& anim = res->animation;
    if (const std::string* v = attribute(e, "anim")) {
        // Matched case-insensitively to types 0 through 3; any other text fails.
        if (strcasecmp(v->c_str(), "none") == 0)
            anim.anim_type = 0;
        else if (strcasecmp(v->c_str(), "once") == 0)
            anim.anim_type = 1;
        else if (strcasecmp(v->c_str(), "pingpong") == 0)
            anim.anim_type = 2;
        else if (strcasecmp(v->c_str(), "loop") == 0)
            anim.anim_type = 3;
        else
            return fail("Invalid animation type.");
    }
    int32_t begin_delay = 0;
    int32_t end_delay = 0;
    if (const std::string* v = attribute(e, "framedelay"))
        anim.frame_delay = std::atoi(v->c_str());
    if (const std::string* v = attribute(e, "begindelay"))
        begin_delay = std::atoi(v->c_str());
    if (const std::string* v = attribute(e, "enddelay"))
        end_delay = std::atoi(v->c_str());
    if (const std::string* v = attribute(e, "perframedelay"))
        anim.frame_delays = parse_int_list(*v);
    if (const std::string* v = attribute(e, "framemap"))
        anim.frame_map = parse_int_list(*v);
    if (anim.anim_type != 0)
        anim.setup(std::max(res->rows, res->cols), begin_delay, end_delay);
    return true;
}

int32_t ResourceManager::texture_hints_of(const ImageRes& res) {
    // Example: a4r4g4b4 with minsubdivide gives 4|1 = 5.
    int32_t hints = 0;
    if (res.a4r4g4b4)
        hints |= k_hint_4444;
    if (res.a8r8g8b8)
        hints |= k_hint_8888;
    if (res.min_subdivide)
        hints |= k_hint_min_subdivide;
    return hints;
}

// Hints are ORed per normalized file name, so every record naming a file contributes. Records
// without hints and program-made records are skipped.
void ResourceManager::note_file_hints(const ImageRes& res) {
    char file[260];
    const int32_t hints = texture_hints_of(res);
    if (hints != 0 && !res.program_made && NormalizePath(res.path.c_str(), file))
        file_hints_[file] |= hints;
}

int32_t ResourceManager::texture_hints_of_file(const std::string& path) const {
    char file[260];
    // 0 when the path cannot be normalized or no record gave the file hints.
    if (!NormalizePath(path.c_str(), file))
        return 0;
    const auto found = file_hints_.find(file);
    return found == file_hints_.end() ? 0 : found->second;
}

bool ResourceManager::parse_sound_element(const XmlElementRecord& e) {
    auto* res = new SoundRes;
    // Kept so delete_loaded can release the sound later.
    res->host = host_;
    if (!parse_common_attributes(e, res, sounds_)) {
        delete res;
        return false;
    }
    if (const std::string* v = attribute(e, "volume")) {
        // An unparseable volume stays -1.0, which the loader treats as unset; an unparseable pan
        // stays 0.
        double volume = -1.0;
        std::sscanf(v->c_str(), "%lf", &volume);
        res->volume = volume;
    }
    if (const std::string* v = attribute(e, "pan")) {
        int pan = 0;
        std::sscanf(v->c_str(), "%d", &pan);
        res->pan = pan;
    }
    return true;
}

bool ResourceManager::parse_font_element(const XmlElementRecord& e) {
    auto* res = new FontRes;
    if (!parse_common_attributes(e, res, fonts_)) {
        delete res;
        return false;
    }
    if (const std::string* v = attribute(e, "image")) {
        // The font picture path gets no default prefix, but it is checked.
        res->image_path = *v;
        if (!check_path(res->image_path))
            return false;
    }
    if (const std::string* v = attribute(e, "tags"))
        res->tags = *v;
    if (res->path.rfind("!sys:", 0) == 0) {
        res->sys_font = true;
        const std::string* size = attribute(e, "size");
        // A missing or non-numeric size gives 0 and fails the check below.
        res->size = size ? std::atoi(size->c_str()) : 0;
        if (res->size < 1)
            return fail("SysFont needs point size");
        res->bold = has_attribute(e, "bold");
        res->italic = has_attribute(e, "italic");
        res->underline = has_attribute(e, "underline");
    }
    return true;
}

bool ResourceManager::parse_set_defaults(const XmlElementRecord& e) {
    if (const std::string* v = attribute(e, "path"))
        default_path_ = remove_trailing_separator(*v) + '/';
    if (const std::string* v = attribute(e, "idprefix"))
        default_id_prefix_ = remove_trailing_separator(*v);
    return true;
}

// ---------------------------------------------------------------- groups

void ResourceManager::delete_map_resources(ResMap& map, const std::string& group) {
    // An empty group name frees loaded data for every record.
    for (auto& [id, res] : map)
        if (group.empty() || res->group == group)
            res->delete_loaded();
}

// Frees loaded data only: the records stay, so the group can be loaded again.
void ResourceManager::delete_group(const std::string& group) {
    auto found = groups_.find(group);
    if (found != groups_.end())
        ImageLib::drop_decoded_ahead(&found->second);
    delete_map_resources(images_, group);
    delete_map_resources(sounds_, group);
    delete_map_resources(fonts_, group);
    loaded_groups_.erase(group);
}

bool ResourceManager::is_group_loaded(const std::string& group) const {
    return loaded_groups_.count(group) != 0;
}

int ResourceManager::count_group_resources(const std::string& group) const {
    int count = 0;
    for (const ResMap* map : {&images_, &sounds_, &fonts_}) {
        for (const auto& [id, res] : *map) {
            // An empty group name counts every record, program-made ones too; a named group
            // excludes program-made records.
            if (group.empty())
                ++count;
            else if (res->group == group && !res->program_made)
                ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------- getters

SharedImageHandle ResourceManager::find_image(const std::string& id) const {
    auto it = images_.find(id);
    // An unknown id gives an empty handle and records no error, unlike get_image.
    if (it == images_.end())
        return {};
    return static_cast<ImageRes*>(it->second)->image;
}

Font* ResourceManager::find_font(const std::string& id) const {
    auto it = fonts_.find(id);
    return it == fonts_.end() ? nullptr : static_cast<FontRes*>(it->second)->font;
}

SharedImageHandle ResourceManager::get_image(const std::string& id) {
    auto it = images_.find(id);
    if (it != images_.end()) {
        auto* res = static_cast<ImageRes*>(it->second);
        if (res->image.get_image())
            return res->image;
    }
    // The exception carries error_text_, which holds the first recorded error. With an error
    // already pending, it shows that earlier text instead of this one.
    fail(format_text("Image resource not found: %s", id.c_str()));
    throw ResourceManagerException(error_text_);
}

int ResourceManager::get_sound(const std::string& id) {
    auto it = sounds_.find(id);
    if (it != sounds_.end()) {
        auto* res = static_cast<SoundRes*>(it->second);
        if (res->sound_id != -1)
            return res->sound_id;
    }
    fail(format_text("Sound resource not found: %s", id.c_str()));
    throw ResourceManagerException(error_text_);
}

Font* ResourceManager::get_font(const std::string& id) {
    auto it = fonts_.find(id);
    if (it != fonts_.end()) {
        auto* res = static_cast<FontRes*>(it->second);
        if (res->font)
            return res->font;
    }
    fail(format_text("Font resource not found: %s", id.c_str()));
    throw ResourceManagerException(error_text_);
}

}  // namespace Lark
