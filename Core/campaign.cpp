/*
 * Builds a read-only tree of chapters, groups, levels and actions by probing campaign.xml
 * attribute paths such as "chapter0/group1/level2/@level_button_id", then answers lookups by
 * chapter, group and level number. Each constructor runs Impl::scan once. Nothing else in the file
 * changes the chapters vector, so references returned by chapter and level stay valid for the
 * Campaign's lifetime.
 */
#include "Core/campaign.h"

#include <stdexcept>

#include "Core/core_config.h"
#include "tovre/exception.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::core {

struct Campaign::Impl {
    std::vector<Chapter> chapters;

    void scan(const std::string& dir);
};

// Every list is probed by index until the key that marks an element is missing, so a gap ends the
// list: chapter0, chapter1 and chapter3 give two chapters, and chapter3 is never read.
void Campaign::Impl::scan(const std::string& dir) {
    larkui::XmlAttributeDocument doc;
    if (!doc.load(dir + "/campaign.xml")) {
        static const SourceLocation where{"Core\\Campaign", 44, "tovre::varnok::core::Campaign::Impl::scan"};
        throw_runtime_error_at(where, "Cannot open campaign file");
    }
    for (int n = 0;; ++n) {
        const std::string chapter_prefix = "chapter" + std::to_string(n);
        // A chapter exists only when its background attribute is present.
        if (!doc.has(chapter_prefix + "/@background")) break;
        Chapter chapter;
        chapter.background = doc.get_string(chapter_prefix + "/@background");
        for (int m = 0;; ++m) {
            const std::string group_prefix = chapter_prefix + "/group" + std::to_string(m);
            // A group needs both num_tips and num_fouls; if either is missing, the group list ends
            // there.
            if (!doc.has(group_prefix + "/@num_tips") || !doc.has(group_prefix + "/@num_fouls")) break;
            Group group;
            group.num_tips = doc.get_uint(group_prefix + "/@num_tips", 0);
            group.num_fouls = doc.get_uint(group_prefix + "/@num_fouls", 0);
            for (int l = 0;; ++l) {
                const std::string level_prefix = group_prefix + "/level" + std::to_string(l);
                if (!doc.has(level_prefix + "/@level_button_id")) break;
                Level level;
                level.level_button_id = doc.get_string(level_prefix + "/@level_button_id");
                // No key is required up front here: LevelActionDescriptor::load decides, and its
                // false return ends the list. A level without action0 gets an empty action list.
                for (int a = 0;; ++a) {
                    LevelActionDescriptor action;
                    if (!action.load(doc, level_prefix + "/action" + std::to_string(a))) break;
                    level.actions.push_back(action);
                }
                group.levels.push_back(std::move(level));
            }
            // Choices are numbered attributes of the group element itself, read after its levels.
            for (int k = 0;; ++k) {
                const std::string key = group_prefix + "/@choice" + std::to_string(k);
                if (!doc.has(key)) break;
                group.choices.push_back(doc.get_string(key));
            }
            chapter.groups.push_back(std::move(group));
        }
        chapters.push_back(std::move(chapter));
    }
}

// Linear scan for the first action of type level_action_game: actions [dialog, comics, game, game]
// give 2.
std::uint32_t Campaign::Level::first_game_action() const {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i].type == level_action_game) return static_cast<std::uint32_t>(i);
    return 0xFFFFFFFFu;
}

// Delegates to the folder constructor, so both constructors share the one scan.
Campaign::Campaign() : Campaign(levels_folder()) {}

// If scan throws, construction fails and impl_ is destroyed with it, so no Campaign holding a
// half-read tree is left behind.
Campaign::Campaign(const std::string& folder) : impl_(std::make_unique<Impl>()) { impl_->scan(folder); }

Campaign::~Campaign() = default;

std::uint32_t Campaign::num_chapters() const { return static_cast<std::uint32_t>(impl_->chapters.size()); }

// at() throws std::out_of_range for i at or beyond num_chapters().
const Campaign::Chapter& Campaign::chapter(std::uint32_t i) const { return impl_->chapters.at(i); }

bool Campaign::contains(const LevelID& id) const {
    // Negative parts are rejected before the casts, because a negative int32 cast to size_t
    // becomes a huge index.
    if (id.chapter() < 0 || id.group() < 0 || id.level() < 0) return false;
    const auto c = static_cast<std::size_t>(id.chapter());
    const auto g = static_cast<std::size_t>(id.group());
    const auto l = static_cast<std::size_t>(id.level());
    // The && order matters: each index is checked before it is used to reach the next level down.
    return c < impl_->chapters.size() && g < impl_->chapters[c].groups.size() &&
           l < impl_->chapters[c].groups[g].levels.size();
}

const Campaign::Level& Campaign::level(const LevelID& id) const {
    // Checking through contains makes a bad id throw with its text instead of reading past a
    // vector.
    if (!contains(id)) throw std::out_of_range("no campaign level " + id.to_string());
    return impl_->chapters[static_cast<std::size_t>(id.chapter())]
        .groups[static_cast<std::size_t>(id.group())]
        .levels[static_cast<std::size_t>(id.level())];
}

}  // namespace tovre::varnok::core
