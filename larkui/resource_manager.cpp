/*
 * Extends the framework's resource manager so each image, font and sound loads from its language
 * folder copy when that file exists. It also loads a group one resource at a time, counting loaded
 * resources. On failure, describe_load_failure builds the player's message.
 */
#include "larkui/resource_manager.h"

#include <cctype>

#include "tovre/exception.h"
#include "larkui/path_manager.h"

namespace tovre::larkui {

ResourceManager::ResourceManager(Lark::ResourceHost* host) : Lark::ResourceManager(host) {}
ResourceManager::~ResourceManager() = default;

std::string ResourceManager::load_path(const BaseRes* res) const {
    // The candidate is used only when it differs from the original path and a matching file
    // exists; otherwise the original path is kept.
    const std::string candidate = PathManager::localised_path(res->path);
    return candidate != res->path && file_pattern_exists(candidate) ? candidate : res->path;
}

// Overwrites the stored path, so later reads of res->path see the localised file.
void ResourceManager::localise(BaseRes* res) const { res->path = load_path(res); }

bool ResourceManager::load_image_resource(ImageRes* res) {
    localise(res);
    return Lark::ResourceManager::load_image_resource(res);
}

bool ResourceManager::load_font_resource(FontRes* res) {
    localise(res);
    return Lark::ResourceManager::load_font_resource(res);
}

bool ResourceManager::load_sound_resource(SoundRes* res) {
    localise(res);
    return Lark::ResourceManager::load_sound_resource(res);
}

unsigned ResourceManager::start_group(const std::string& group) {
    clear_error();
    start_loading_group(group);
    loaded_count_ = 0;
    const int count = count_group_resources(group);
    // A negative count from the framework becomes 0.
    group_size_ = count > 0 ? unsigned(count) : 0u;
    return group_size_;
}

bool ResourceManager::load_next() {
    if (load_next_resource()) {
        ++loaded_count_;
        return true;
    }
    // Stopping without an error means the group finished, so it is recorded in loaded_groups_ as
    // current_group_.
    if (!had_error()) {
        loaded_groups_.insert(current_group_);
        return false;
    }
    throw_runtime_error_at(SourceLocation{"larkui\\ResourceManager", 45, "tovre::larkui::ResourceManager::load_next"},
                           "Can't load resources");
}

std::string describe_load_failure(const Lark::ResourceManager& resources) {
    std::string file = resources.failed_file();
    if (file.empty()) return resources.get_error_text();
    // The cast to unsigned char keeps toupper defined for characters above 127. The capital starts
    // the sentence shown to the player.
    file[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(file[0])));
    return file + ".\nThe game cannot run without it: please install the game again.";
}

}  // namespace tovre::larkui
