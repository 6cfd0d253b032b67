// Every file the demo's skins and resource manifests name is in the data
// tree: the pictures (with their alpha images and grids), the sounds (the
// buttons' state sounds for each state word), the bitmap fonts, the
// backgrounds and the playlists. The game looks a picture or a sound up by
// its name without the extension, so any of the extensions it reads will do.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tovre/xml/xml_node_reader.h"

namespace {

namespace xml = tovre::larkui::xml;

// The repository root: the program's folder, which holds data/.
const std::string kRoot = std::string(VARNOK_SOURCE_DIR) + "/";

const char* const kPictureExtensions[] = {".png", ".jpg", ".tga", ".gif", ".j2k", ".jp2"};
const char* const kSoundExtensions[] = {".wav", ".ogg", ".au"};
const char* const kButtonStateWords[] = {"activated", "deactivated", "selected", "deselected"};

std::string named_slashes(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

std::string without_extension(const std::string& path) {
    const size_t dot = path.rfind('.');
    const size_t sep = path.rfind('/');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
    return path.substr(0, dot);
}

// True when the name (relative to the root, with or without an extension)
// has a file of one of the extensions.
template <size_t N>
bool has_file_of(const std::string& name, const char* const (&extensions)[N]) {
    const std::string base = kRoot + without_extension(named_slashes(name));
    for (const char* e : extensions)
        if (std::filesystem::is_regular_file(base + e)) return true;
    return false;
}

bool has_picture(const std::string& name) { return has_file_of(name, kPictureExtensions); }
bool has_sound(const std::string& name) { return has_file_of(name, kSoundExtensions); }
bool has_exact_file(const std::string& name) { return std::filesystem::is_regular_file(kRoot + named_slashes(name)); }

std::string attribute_of(const xml::Node& node, const std::string& name) {
    for (const xml::Attribute& a : node.attributes)
        if (a.name == name) return a.value;
    return "";
}

void for_each_node(const xml::Node& node, const std::function<void(const xml::Node&)>& visit) {
    visit(node);
    for (const auto& child : node.children) for_each_node(*child, visit);
}

// The files a manifest names that are missing, as "Kind path" lines.
std::vector<std::string> missing_in_manifest(const std::string& file) {
    xml::XmlNodeReader reader(kRoot + file);
    const auto manifest = reader.find("ResourceManifest");
    EXPECT_TRUE(manifest) << file;
    std::vector<std::string> missing;
    if (!manifest) return missing;
    int named = 0;
    // The defaults hold on into the next group until another SetDefaults.
    std::string folder;
    for (const auto& group : manifest->children) {
        for (const auto& entry : group->children) {
            const std::string path = attribute_of(*entry, "path");
            if (entry->name == "SetDefaults") {
                folder = path.empty() ? "" : path + "/";
                continue;
            }
            // "!sys:" a system font, "!ref:" another resource, "!program" a
            // picture the program makes: no file.
            if (!path.empty() && path[0] == '!') continue;
            ++named;
            bool found = false;
            if (entry->name == "Image") {
                found = has_picture(folder + path);
                for (const char* extra : {"alphaimage", "alphagrid"}) {
                    const std::string other = attribute_of(*entry, extra);
                    if (!other.empty() && !has_picture(folder + other))
                        missing.push_back(std::string("Image ") + extra + " " + folder + other);
                }
            } else if (entry->name == "Sound") {
                found = has_sound(folder + path);
            } else if (entry->name == "Font") {
                found = has_exact_file(folder + path);
            } else {
                ADD_FAILURE() << file << ": unknown entry <" << entry->name << ">";
                continue;
            }
            if (!found) missing.push_back(entry->name + " " + folder + path);
        }
    }
    EXPECT_GT(named, 0) << file << " names no file";
    return missing;
}

// The files a skin names that are missing: the backgrounds, the pictures and
// sounds of "path" (under data/), the buttons' state sounds and playlists.
std::vector<std::string> missing_in_skin(const std::string& file, int& named) {
    xml::XmlNodeReader reader(kRoot + file);
    EXPECT_FALSE(reader.nodes().empty()) << file;
    std::vector<std::string> missing;
    for (const auto& top : reader.nodes())
        for_each_node(*top, [&](const xml::Node& node) {
            for (const xml::Attribute& a : node.attributes) {
                if (a.name == "background") {
                    ++named;
                    if (!has_picture(a.value)) missing.push_back(node.name + " background " + a.value);
                } else if (a.name == "path") {
                    ++named;
                    if (!has_picture("data/" + a.value) && !has_sound("data/" + a.value))
                        missing.push_back(node.name + " path data/" + a.value);
                } else if (a.name == "sound_path") {
                    for (const char* word : kButtonStateWords) {
                        std::string sound = a.value;
                        const size_t at = sound.find("%state%");
                        if (at != std::string::npos) sound.replace(at, 7, word);
                        ++named;
                        if (!has_sound(sound)) missing.push_back(node.name + " sound " + sound);
                    }
                } else if (a.name == "playlist") {
                    ++named;
                    if (!has_exact_file(a.value)) missing.push_back(node.name + " playlist " + a.value);
                }
            }
        });
    return missing;
}

TEST(DemoDataFiles, EveryFileTheManifestsNameExists) {
    for (const char* file : {"data/resources.xml", "data/resources_en.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(missing_in_manifest(file), std::vector<std::string>{});
    }
}

TEST(DemoDataFiles, EveryFileTheSkinsNameExists) {
    int named = 0;
    for (const char* file : {"data/skin_en.xml", "data/common_skin.xml"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(missing_in_skin(file, named), std::vector<std::string>{});
    }
    // The backgrounds, the button styles' sounds, the menu's playlist.
    EXPECT_GT(named, 40);
}

}  // namespace
