// The skin: the user interface's description, read from XML skin files and
// an XML text table and backed by the resource manager for images, fonts and
// sounds. Every screen and control asks it for values by node path
// ("menu/main") and attribute name ("position"):
//
//   tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
//   tovre::math::Point2<int> at = skin.position("menu/main/play");
//   std::string title = skin.text("menu/window_name");
//
// A value comes from the live property group of the node first (see
// property_files.h) and from the skin file second; a value read from the
// skin file is registered as a property at once, so that it can be tuned
// while the program runs and is saved with the property file.
//
// Skin files have no root element of their own: their top-level elements are
// the first steps of the node paths, and an attribute of element b inside a
// top-level element a has the key "a/b/@attribute" (an attribute of a
// top-level element gets a key beginning with "/", which no node path
// reaches). The text table is flattened the same way: the text of element b
// inside a is the text "a/b", and text directly inside a top-level element a
// is "/a".
//
// Two skins exist: the primary one (language skin file and text table,
// overrides in the language property file) and the secondary one (common
// skin file, overrides in the common property file). Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <optional>
#include <string>

#include "framework/graphics/color.h"
#include "tovre/math/point2.h"

namespace Lark {
class Font;
class Image;
class MemoryImage;
class ResourceManager;
}  // namespace Lark

namespace tovre::larkui {

// Placeholders ("%name%") and their values, replaced in map order.
using TextVariables = std::map<std::string, std::string>;

void set_text_variable(TextVariables& variables, const std::string& name, const std::string& value);
// Every occurrence of each key is replaced by its value; the search goes on
// after the inserted value, so a value holding its own key is not expanded
// again.
std::string replace_text_variables(const TextVariables& variables, const std::string& text);

// The user interface's logical screen size (the configuration's
// "screen/@lx" and "screen/@ly").
void set_screen_size(int width, int height);
math::Dimensions2<int> screen_size();

// The largest side of a picture the program makes at a size computed from
// skin numbers (a lamp's glow scaled by its "scale"): beyond any screen the
// interface is laid out for.
constexpr int skin_picture_side_limit = 4096;

// The size of such a picture, each side truncated toward zero: both sides in
// 0..skin_picture_side_limit, or else the error log gets a line naming the
// node and nothing is returned (the caller makes no picture).
std::optional<math::Dimensions2<int>> skin_picture_size(const std::string& node, float width, float height);

class Skin {
public:
    using Map = std::map<std::string, std::string>;

    ~Skin();
    Skin(const Skin&) = delete;
    Skin& operator=(const Skin&) = delete;

    // ---- process-wide settings (set before the skins are created) ----
    static void set_skin_file_name(const char* name);
    static const std::string& skin_file_name();
    static void set_common_skin_file_name(const char* name);
    static const std::string& common_skin_file_name();
    // The language id: names the localised resources file and the language
    // folder of localised paths.
    static void set_language(const char* language);
    static const std::string& language();
    static void set_text_table_file_name(const char* name);
    static const std::string& text_table_file_name();
    // Default "properties/resources.xml".
    static void set_resources_file_name(const std::string& name);
    static const std::string& resources_file_name();
    // Put in front of every "path" value; default "data/".
    static void set_data_root(const std::string& root);
    static const std::string& data_root();
    // The resources file name with "_" + language before its extension.
    static std::string localised_resources_file_name();

    // ---- the two instances ----
    // The primary skin: the resource manager reads the resources file and
    // its localised form, then the skin file and the text table are read.
    // A previous primary skin is deleted.
    static Skin* create_primary(Lark::ResourceManager* resources);
    // The secondary skin: the common skin file, no text table; its values
    // live in the common property manager.
    static Skin* create_secondary(Lark::ResourceManager* resources);
    static void destroy_primary();
    static void destroy_secondary();
    static Skin* primary();
    static Skin* secondary();

    // Flattens an XML file into the map (see above). False when the file
    // cannot be opened; a malformed file keeps the keys read before the fault.
    static bool read_xml_into(const std::string& file_name, Map& map);

    // ---- texts ----
    // The text of the key; the key itself when the table lacks it.
    std::string text(const std::string& key) const;
    std::string format_text(const std::string& key, const TextVariables& variables) const;

    // ---- resources ----
    Lark::Image* find_image(const std::string& id) const;
    // Throws "Image resource not found: <id>".
    Lark::Image* image(const std::string& id) const;
    Lark::Font* find_font(const std::string& id) const;
    // Throws "Font resource not found: <id>".
    Lark::Font* font(const std::string& id) const;
    // Loads a resource group unless loaded; a failure is logged and thrown
    // with the resource manager's error text.
    void load_resources(const std::string& group);

    // ---- node values (live property first, then the skin file) ----
    // The lower-cased text equals "true"; absent: false.
    bool bool_value(const std::string& node, const std::string& attribute);
    // Absent: empty.
    std::string string_value(const std::string& node, const std::string& attribute);
    // The whole text must be a number, else the cast error is thrown
    // ("Attempt to read incorrect value of parameter ..."), also when absent.
    float float_value(const std::string& node, const std::string& attribute);
    // float_value truncated toward zero.
    int int_value(const std::string& node, const std::string& attribute);
    // "position", "dimensions", "offset": "x; y"; anything else (0, 0).
    math::Point2<int> position(const std::string& node);
    math::Dimensions2<int> dimensions(const std::string& node);
    math::Point2<int> offset(const std::string& node);
    // "color": "r; g; b[; a]"; absent or short (0, 0, 0, 255).
    Lark::Color color(const std::string& node);
    // The font named by "id"; null for an empty id; an unknown id throws.
    Lark::Font* node_font(const std::string& node);
    // Data root + the "path" value with the variables replaced.
    std::string file_path(const std::string& node, const TextVariables& variables = {});
    // The image of file_path(node) (see image_ptr).
    boost::shared_ptr<Lark::MemoryImage> node_image_ptr(const std::string& node, bool no_cache = false);

    // ---- existence ----
    // full path: node + "/@" + attribute. True when the node's group has the
    // property, or the skin file has the value (then registered as one).
    // Throws "Invalid path at attempt to check up existence of attribute"
    // without an "@".
    bool value_exist(const std::string& full_path);
    bool has_value(const std::string& node, const std::string& attribute);
    // The skin file's text only (no property involved); empty when absent.
    std::string xml_value(const std::string& node, const std::string& attribute) const;

    // ---- images by file path ----
    // The image file (its language folder copy first); an empty pointer when
    // there is none. Cached by path unless no_cache.
    boost::shared_ptr<Lark::MemoryImage> image_ptr(const std::string& file_path, bool no_cache = false);
    // The same file loaded afresh, without looking at or filling the cache:
    // a worker thread may call it (one at a time) while the main thread uses
    // the skin.
    boost::shared_ptr<Lark::MemoryImage> load_image_file(const std::string& file_path) const;
    // Whether load_image_file would find a main picture file (its language
    // folder copy or the file itself); nothing is read.
    bool has_image_file(const std::string& file_path) const;
    void clear_image_cache();
    // Asks for the picture image_ptr(file_path) would read to be decoded
    // ahead on worker threads (ImageLib::decode_ahead); node_decode_ahead
    // does so for node_image_ptr(node), with the node's path as the skin
    // file gives it. Nothing for a picture the cache holds.
    void decode_ahead(const std::string& file_path);
    void node_decode_ahead(const std::string& node);

    bool is_common() const { return common_; }
    const Map& attributes() const { return attributes_; }
    const Map& texts() const { return texts_; }
    Lark::ResourceManager* resource_manager() const { return resources_; }

    // Reads the skin file and the text table (empty names are skipped).
    void load_skin_files(const std::string& skin_file, const std::string& text_table);

private:
    Skin(Lark::ResourceManager* resources, bool common);
    // The error entry (once per path and run) of a picture that cannot be
    // loaded: the files looked for, or the one that cannot be read.
    static void report_unloadable_picture(const std::string& path);

    // The read rule: the property's text when the group has it, else the
    // skin text, which convert() turns into the value and the text to store.
    template <class T, class FromProperty, class FromSkin>
    T read(const std::string& node, const std::string& attribute, FromProperty from_property, FromSkin from_skin);
    // An integer pair by the read rule (stored as "x; y").
    math::Point2<int> read_pair(const std::string& node, const std::string& attribute);

    bool common_;
    Map attributes_;
    Map texts_;
    Lark::ResourceManager* resources_;
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> images_;
};

}  // namespace tovre::larkui
