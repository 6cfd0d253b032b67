/*
 * Implements the skin: process-wide settings and the two owning skin slots live in function-local
 * statics, and create_primary/create_secondary fill those slots by reading manifests and flattened
 * XML maps. Every node value passes through the private read template, which prefers the node's
 * live property group and otherwise converts the skin-file text, stores a normalised text back as
 * a property and returns the value. Image loading goes through image_ptr's per-skin cache to
 * load_image_file, which tries the language copy first and reports each unloadable picture once.
 * Manifests must be read before the skin files, and a failing manifest throws before the new skin
 * is placed in its slot.
 */
#include "larkui/skin.h"

#include <boost/lexical_cast.hpp>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>

#include "framework/display/dd_image.h"
#include "framework/imagefile/decode_ahead.h"
#include "framework/imagefile/image_files.h"
#include "framework/resource/resource_host.h"
#include "framework/resource/resource_manager.h"
#include "tovre/xml/xml_parser.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "larkui/path_manager.h"
#include "larkui/property_files.h"
#include "larkui/resource_manager.h"
#include "platform/fs.h"
#include "tovre/log.h"
#include "tovre/math/float_to_int.h"

namespace tovre::larkui {

namespace {

// File names and roots shared by both skins; the Skin setters write here and every create_* call
// reads here, so they must be set first.
struct Settings {
    std::string skin_file;
    std::string common_skin_file;
    std::string language;
    std::string text_table;
    std::string resources_file = "properties/resources.xml";
    std::string data_root = "data/";
    math::Dimensions2<int> screen;
};

// Built at the first call, so a setter called from another static initialiser still finds the
// object constructed.
Settings& settings() {
    static Settings s;
    return s;
}

// The skin's own errors (values, groups, pictures that cannot be loaded).
const LogChannel& skin_error_log() {
    static const LogChannel channel("LarkUi.Skin", log_error);
    return channel;
}

// Owns the primary skin; reset() runs the old skin's destructor, which drops its pending
// decode-ahead requests.
std::unique_ptr<Skin>& primary_slot() {
    static std::unique_ptr<Skin> skin;
    return skin;
}

std::unique_ptr<Skin>& secondary_slot() {
    static std::unique_ptr<Skin> skin;
    return skin;
}

// Never returns: every malformed numeric value, including an absent one (empty text), ends here.
[[noreturn]] void report_cast_error(const std::string& node, const std::string& attribute) {
    throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::larkui::report_cast_error"},
                           "Attempt to read incorrect value of parameter '" + attribute + "' on a path '" + node +
                               "'");
}

// On failure out keeps the value it had, which callers set to 0 beforehand.
bool text_to_float(const std::string& text, float& out) {
    try {
        out = boost::lexical_cast<float>(text);
        return true;
    } catch (const boost::bad_lexical_cast&) {
        return false;
    }
}

// The float written as a stream writes it by default (six significant digits).
std::string float_text(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

// Used by int_value, so "2.9" gives 2 and "-2.9" gives -2.
int truncate_to_int(float value) { return tovre::math::saturating_int<int>(value); }

// Takes the text by value because to_lower changes it; "TRUE" is true, but " true" or "1" are
// false.
bool lower_is_true(std::string text) {
    to_lower(text);
    return text == "true";
}

// A pair from skin text: at most three integers are read, exactly two count.
math::Point2<int> skin_pair(const std::string& text) {
    // A third slot is read so that "10; 20; 30" counts three and gives (0, 0), while "10; 20"
    // gives (10, 20).
    int v[3];
    return read_int_values(text, v, 3) == 2 ? math::Point2<int>(v[0], v[1]) : math::Point2<int>();
}

Lark::Color skin_color(const std::string& text) {
    // Only the first four numbers are used: "255; 0; 0" gives opaque red, "255; 0; 0; 128"
    // half-transparent red, and "255; 0" opaque black.
    int v[5];
    const int n = read_int_values(text, v, 5);
    if (n < 3) return Lark::Color(0, 0, 0, 255);
    return Lark::Color(v[0], v[1], v[2], n >= 4 ? v[3] : 255);
}

// Reads a resource manifest into the manager. A manifest that is not read
// in full (not there, refused by the XML reader, or holding a record the
// manager cannot take, after which none of its later records is defined)
// stops the start with the manager's own text (with its line and file),
// written to the log: loading a group clears the manager's error, so the
// player would otherwise learn only that a picture of the manifest is
// missing, or nothing at all. The same manifest read again by the same
// manager (a primary skin made anew) is no failure.
void read_resource_manifest(Lark::ResourceManager& resources, const std::string& file_name) {
    resources.parse_resource_file(file_name);
    // Read after parse_resource_file and before any group is loaded, since loading a group clears
    // this error.
    const std::string error = resources.manifest_error();
    if (error.empty()) return;
    log_message_string(skin_error_log(), error) << std::endl;
    throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::larkui::Skin::create_primary"},
                           error + ".\nThe game cannot run without it: please install the game again.");
}

}  // namespace

// ---------------------------------------------------------------- text variables

void set_text_variable(TextVariables& variables, const std::string& name, const std::string& value) {
    // Overwrites an earlier value for the same name.
    variables[name] = value;
}

std::string replace_text_variables(const TextVariables& variables, const std::string& text) {
    std::string out = text;
    for (const auto& [key, value] : variables) {
        // An empty key would be found at every position and, with a non-empty value, the loop
        // would never end, so it is skipped.
        if (key.empty()) continue;
        size_t at = out.find(key);
        while (at != std::string::npos) {
            // Example: "Hi %name%!" with "%name%" -> "Bob" is found at 3, becomes "Hi Bob!", and
            // the next search starts at 6, past "Bob". A later key in map order can still match
            // text inserted for an earlier key.
            out.replace(at, key.size(), value);
            at = out.find(key, at + value.size());
        }
    }
    return out;
}

void set_screen_size(int width, int height) { settings().screen = {width, height}; }
math::Dimensions2<int> screen_size() { return settings().screen; }

std::optional<math::Dimensions2<int>> skin_picture_size(const std::string& node, float width, float height) {
    // NaN fails both comparisons and is refused with the rest.
    const auto side = [](float v) { return v >= 0.0f && v < float(skin_picture_side_limit + 1); };
    // The limit test is on the untruncated float: 4096.9 passes and becomes 4096, while -0.5 is
    // refused although it would truncate to 0.
    if (side(width) && side(height)) return math::Dimensions2<int>{int(width), int(height)};
    std::ostringstream text;
    text << "Skin: the picture of " << node << " would measure " << width << " x " << height
         << " pixels (each side at most " << skin_picture_side_limit << "); it is left out";
    log_message_string(skin_error_log(), text.str()) << std::endl;
    return std::nullopt;
}

// ---------------------------------------------------------------- settings

void Skin::set_skin_file_name(const char* name) { settings().skin_file = name ? name : ""; }
const std::string& Skin::skin_file_name() { return settings().skin_file; }
void Skin::set_common_skin_file_name(const char* name) { settings().common_skin_file = name ? name : ""; }
const std::string& Skin::common_skin_file_name() { return settings().common_skin_file; }
void Skin::set_language(const char* language) { settings().language = language ? language : ""; }
const std::string& Skin::language() { return settings().language; }
void Skin::set_text_table_file_name(const char* name) { settings().text_table = name ? name : ""; }
const std::string& Skin::text_table_file_name() { return settings().text_table; }
void Skin::set_resources_file_name(const std::string& name) { settings().resources_file = name; }
const std::string& Skin::resources_file_name() { return settings().resources_file; }
void Skin::set_data_root(const std::string& root) { settings().data_root = root; }
const std::string& Skin::data_root() { return settings().data_root; }

// Example: "properties/resources.xml" with language "en" gives "properties/resources_en.xml";
// "data.v2/res" has its dot before the last separator, so it gives "data.v2/res_en".
std::string Skin::localised_resources_file_name() {
    const std::string& name = resources_file_name();
    const size_t separator = name.find_last_of("\\/");
    const size_t dot = name.rfind('.');
    const std::string insert = "_" + language();
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator)) return name + insert;
    return name.substr(0, dot) + insert + name.substr(dot);
}

// ---------------------------------------------------------------- instances

Skin::Skin(Lark::ResourceManager* resources, bool common) : common_(common), resources_(resources) {}
// Cancels decode-ahead requests made with this skin as their owner, so none outlives it.
Skin::~Skin() { ImageLib::drop_decoded_ahead(this); }

Skin* Skin::create_primary(Lark::ResourceManager* resources) {
    // The old skin is gone before the manifests are read; if a manifest throws, the new skin is
    // freed too and the slot stays empty.
    primary_slot().reset();
    std::unique_ptr<Skin> skin(new Skin(resources, false));
    if (resources) {
        read_resource_manifest(*resources, resources_file_name());
        const std::string localised = localised_resources_file_name();
        // The localised manifest is optional; only an existing file can make create_primary fail.
        if (file_exists(localised)) read_resource_manifest(*resources, localised);
    }
    skin->load_skin_files(skin_file_name(), text_table_file_name());
    primary_slot() = std::move(skin);
    return primary_slot().get();
}

Skin* Skin::create_secondary(Lark::ResourceManager* resources) {
    secondary_slot().reset();
    std::unique_ptr<Skin> skin(new Skin(resources, true));
    // The secondary skin reads no manifest, so its images and fonts come from whatever the given
    // manager already holds.
    skin->load_skin_files(common_skin_file_name(), std::string());
    secondary_slot() = std::move(skin);
    return secondary_slot().get();
}

void Skin::destroy_primary() { primary_slot().reset(); }
void Skin::destroy_secondary() { secondary_slot().reset(); }
Skin* Skin::primary() { return primary_slot().get(); }
Skin* Skin::secondary() { return secondary_slot().get(); }

void Skin::load_skin_files(const std::string& skin_file, const std::string& text_table) {
    // The result of read_xml_into is ignored: a missing skin file leaves the map empty and every
    // value falls back to its absent default.
    if (!skin_file.empty()) read_xml_into(skin_file, attributes_);
    if (!text_table.empty()) read_xml_into(text_table, texts_);
}

bool Skin::read_xml_into(const std::string& file_name, Map& map) {
    Lark::XMLParser parser;
    if (!parser.open(file_name)) return false;
    Lark::XmlElementRecord record;
    while (parser.read_element(record)) {
        if (record.kind == Lark::XmlElementKind::start) {
            for (const auto& [name, value] : record.attributes)
                map[record.section + "/" + record.value + "/@" + name] = value;
        } else if (record.kind == Lark::XmlElementKind::text && !record.section.empty()) {
            // The element's path: its parent's path (empty for a top-level
            // element), "/" and its name.
            const size_t slash = record.section.rfind('/');
            // Text records with an empty section are dropped.
            map[slash == std::string::npos ? "/" + record.section : record.section] = record.value;
        }
    }
    return true;
}

// ---------------------------------------------------------------- texts

std::string Skin::text(const std::string& key) const {
    auto it = texts_.find(key);
    // The fallback key is returned unformatted by format_text as well, so a missing text shows its
    // key with no variables replaced.
    return it == texts_.end() ? key : it->second;
}

std::string Skin::format_text(const std::string& key, const TextVariables& variables) const {
    auto it = texts_.find(key);
    return it == texts_.end() ? key : replace_text_variables(variables, it->second);
}

// ---------------------------------------------------------------- resources

Lark::Image* Skin::find_image(const std::string& id) const {
    // Without a resource manager every lookup finds nothing rather than throwing; image() and
    // font() turn that into an exception.
    return resources_ ? resources_->find_image(id).get_image() : nullptr;
}

Lark::Image* Skin::image(const std::string& id) const {
    Lark::Image* found = find_image(id);
    if (!found)
        throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::larkui::Skin::image"},
                               "Image resource not found: " + id);
    return found;
}

Lark::Font* Skin::find_font(const std::string& id) const { return resources_ ? resources_->find_font(id) : nullptr; }

Lark::Font* Skin::font(const std::string& id) const {
    Lark::Font* found = find_font(id);
    if (!found)
        throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::larkui::Skin::font"},
                               "Font resource not found: " + id);
    return found;
}

void Skin::load_resources(const std::string& group) {
    // Built once, at the first call.
    static const SourceLocation here{__FILE__, __LINE__, "tovre::larkui::Skin::load_resources"};
    if (!resources_) throw_runtime_error_at(here, "No resource manager to load the group " + group);
    // An already loaded group is skipped before load_group, so calling this at every screen visit
    // costs only the check.
    if (resources_->is_group_loaded(group)) return;
    if (resources_->load_group(group)) return;
    // The manager's own error text goes to the log; the exception carries the text
    // describe_load_failure makes from the manager.
    log_message_string(skin_error_log(), resources_->get_error_text()) << std::endl;
    throw_runtime_error_at(here, describe_load_failure(*resources_));
}

// ---------------------------------------------------------------- node values

template <class T, class FromProperty, class FromSkin>
T Skin::read(const std::string& node, const std::string& attribute, FromProperty from_property,
             FromSkin from_skin) {
    // The binding and its group may both be null (no property file for the node); then the skin
    // text is converted and nothing is stored.
    std::unique_ptr<LarkUiGroupBinding> binding = open_group_binding(node, common_);
    if (binding && binding->group()) {
        if (auto property = binding->group()->find_property(attribute)) return from_property(property->value());
    }
    std::string stored;
    T value = from_skin(xml_value(node, attribute), stored);
    // The stored text is what from_skin produced, not the raw skin text, so the property file
    // saves the normalised form.
    if (binding && binding->group()) binding->value(attribute, stored);
    return value;
}

bool Skin::bool_value(const std::string& node, const std::string& attribute) {
    return read<bool>(
        node, attribute, [](const std::string& t) { return lower_is_true(t); },
        [](const std::string& t, std::string& stored) {
            stored = t;
            return lower_is_true(t);
        });
}

std::string Skin::string_value(const std::string& node, const std::string& attribute) {
    return read<std::string>(
        node, attribute, [](const std::string& t) { return t; },
        [](const std::string& t, std::string& stored) {
            stored = t;
            return t;
        });
}

float Skin::float_value(const std::string& node, const std::string& attribute) {
    return read<float>(
        node, attribute,
        [&](const std::string& t) {
            float v = 0;
            if (!text_to_float(t, v)) report_cast_error(node, attribute);
            return v;
        },
        [&](const std::string& t, std::string& stored) {
            float v = 0;
            if (!text_to_float(t, v)) report_cast_error(node, attribute);
            // Stored with six significant digits: a skin value "1.23456789" returns 1.23456789f
            // now but is registered as "1.23457", which later reads return.
            stored = float_text(v);
            return v;
        });
}

int Skin::int_value(const std::string& node, const std::string& attribute) {
    // The text must still be a valid float, so "3.5" is accepted and gives 3, while "3px" throws
    // the cast error.
    return truncate_to_int(float_value(node, attribute));
}

math::Point2<int> Skin::read_pair(const std::string& node, const std::string& attribute) {
    return read<math::Point2<int>>(
        node, attribute, [](const std::string& t) { return parse_pair(t); },
        [](const std::string& t, std::string& stored) {
            const math::Point2<int> p = skin_pair(t);
            stored = format_pair(p);
            return p;
        });
}

math::Point2<int> Skin::position(const std::string& node) { return read_pair(node, "position"); }

math::Dimensions2<int> Skin::dimensions(const std::string& node) {
    const math::Point2<int> p = read_pair(node, "dimensions");
    // The pair's x becomes the width and its y the height.
    return {p.x, p.y};
}

math::Point2<int> Skin::offset(const std::string& node) { return read_pair(node, "offset"); }

Lark::Color Skin::color(const std::string& node) {
    return read<Lark::Color>(
        node, "color", [](const std::string& t) { return parse_color(t); },
        [](const std::string& t, std::string& stored) {
            const Lark::Color c = skin_color(t);
            stored = format_color(c);
            return c;
        });
}

Lark::Font* Skin::node_font(const std::string& node) {
    // Reading "id" registers it as a property like any other value, even when it is empty.
    const std::string id = string_value(node, "id");
    return id.empty() ? nullptr : font(id);
}

std::string Skin::file_path(const std::string& node, const TextVariables& variables) {
    // A node without "path" yields data_root() alone, which load_image_file recognises by its
    // trailing separator and does not report.
    return data_root() + replace_text_variables(variables, string_value(node, "path"));
}

boost::shared_ptr<Lark::MemoryImage> Skin::node_image_ptr(const std::string& node, bool no_cache) {
    return image_ptr(file_path(node), no_cache);
}

// ---------------------------------------------------------------- existence

bool Skin::value_exist(const std::string& full_path) {
    const size_t at = full_path.rfind('@');
    if (at == std::string::npos)
        throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::larkui::Skin::value_exist"},
                               "Invalid path at attempt to check up existence of attribute");
    // Example: "menu/main/@position" has its '@' at 10, giving node "menu/main" (the "/" before
    // '@' dropped) and attribute "position"; "@x" gives an empty node.
    const std::string node = full_path.substr(0, at == 0 ? 0 : at - 1);
    const std::string attribute = full_path.substr(at + 1);
    std::unique_ptr<LarkUiGroupBinding> binding = open_group_binding(node, common_);
    if (binding && binding->group() && binding->group()->find_property(attribute)) return true;
    auto it = attributes_.find(full_path);
    if (it == attributes_.end()) return false;
    // Unlike read(), the raw skin text is registered here, with no conversion or normalising.
    if (binding && binding->group()) binding->value(attribute, it->second);
    return true;
}

bool Skin::has_value(const std::string& node, const std::string& attribute) {
    return value_exist(node + "/@" + attribute);
}

std::string Skin::xml_value(const std::string& node, const std::string& attribute) const {
    // Only the skin file's map is consulted; a property changed at run time is not seen.
    auto it = attributes_.find(node + "/@" + attribute);
    return it == attributes_.end() ? std::string() : it->second;
}

// ---------------------------------------------------------------- images

boost::shared_ptr<Lark::MemoryImage> Skin::image_ptr(const std::string& path, bool no_cache) {
    auto cached = images_.find(path);
    // A cached entry is returned even when no_cache is set.
    if (cached != images_.end()) return cached->second;
    boost::shared_ptr<Lark::MemoryImage> image = load_image_file(path);
    // An empty pointer from a failed load is cached too, so the file is not tried again until
    // clear_image_cache.
    if (!no_cache) images_[path] = image;
    return image;
}

boost::shared_ptr<Lark::MemoryImage> Skin::load_image_file(const std::string& path) const {
    // Without a manager or host nothing is loaded and an empty pointer is returned, with no log
    // entry.
    Lark::ResourceHost* host = resources_ ? resources_->host() : nullptr;
    Lark::MemoryImage* loaded = nullptr;
    if (host) {
        const std::string localised = PathManager::localised_path(path);
        // The language copy is tried only when it differs from the path and exists; if it fails to
        // load, the plain path is tried next.
        if (localised != path && file_pattern_exists(localised)) loaded = host->load_image_file(localised, true);
        if (!loaded) loaded = host->load_image_file(path, true);
        // A node without a path gives the data root alone: no picture was
        // asked for.
        if (!loaded && !path.empty() && path.back() != '/' && path.back() != '\\') report_unloadable_picture(path);
    }
    // A picture without an id keeps the texture formats that the manifest's
    // records of its file ask for ("a8r8g8b8": never 16 bits).
    if (loaded)
        if (const int32_t hints = resources_->texture_hints_of_file(path))
            loaded->set_texture_hints(loaded->get_texture_hints() | hints);
    // loaded is set only when host, and so resources_, is non-null, which the hints lookup above
    // relies on. The shared pointer takes ownership of the loaded picture.
    return boost::shared_ptr<Lark::MemoryImage>(loaded);
}

void Skin::report_unloadable_picture(const std::string& path) {
    // Each picture once per run: a screen asks again at every visit.
    static std::mutex lock;
    // Guarded by lock because load_image_file, which calls this, may run on a worker thread.
    static std::set<std::string> reported;
    {
        std::lock_guard<std::mutex> guard(lock);
        // insert reports false for a path already present, so the second and later failures of a
        // path log nothing.
        if (!reported.insert(path).second) return;
    }
    // The files as the disk names them (the program names pictures with
    // either separator, doubled at times).
    const std::string found = ImageLib::FindImageFile(path);
    const std::string text =
        found.empty() ? "The picture " + platform::fs::resolve_path(ImageLib::ImageFileCandidates(path)) +
                            " is missing: nothing is drawn for it"
                      : "The picture " + platform::fs::resolve_path(found) + " cannot be read: nothing is drawn for it";
    log_message_string(skin_error_log(), text) << std::endl;
}

bool Skin::has_image_file(const std::string& path) const {
    const std::string localised = PathManager::localised_path(path);
    // Uses the same language-copy-first order as load_image_file, so the answer matches what it
    // would try.
    if (localised != path && !ImageLib::FindImageFile(localised).empty()) return true;
    return !ImageLib::FindImageFile(path).empty();
}

void Skin::clear_image_cache() { images_.clear(); }

void Skin::decode_ahead(const std::string& path) {
    // A cached path, even one cached as empty, is not decoded again.
    if (images_.count(path)) return;
    const std::string localised = PathManager::localised_path(path);
    // The same file choice as load_image_file, so the decoded picture is the one image_ptr will
    // ask for.
    ImageLib::decode_ahead(localised != path && file_pattern_exists(localised) ? localised : path, true, this);
}

void Skin::node_decode_ahead(const std::string& node) {
    // Takes the skin file's text directly, with no property lookup and no variables replaced, and
    // skips an empty path where node_image_ptr would ask for the data root.
    const std::string path = xml_value(node, "path");
    if (!path.empty()) decode_ahead(data_root() + path);
}

}  // namespace tovre::larkui
