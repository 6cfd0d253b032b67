/*
 * Implements the fixture's private helpers and its left-button input. copy_level copies a demo
 * level's .xml and .dat under a new name in the tests' levels folder. enter_work_folder fills a
 * working folder with symbolic links to the source tree's entries plus a "levels" link, then makes
 * that folder current; the constructor calls it before any copy_level. number rewrites the markup
 * that write_campaign is given, so that each chapter, group, level and action element carries its
 * index among its siblings.
 */
#include "tests/gui/campaign/campaign_fixture.h"

#include <filesystem>
#include <vector>

#include "platform/messages.h"

namespace gui_test {

// Both files are copied with overwrite_existing, so copying a name twice does not throw. For
// example, copy_level("dialogs/demo_hall", "dialogs/hall") yields levels/dialogs/hall.xml and
// levels/dialogs/hall.dat.
void CampaignFixture::copy_level(const std::string& demo, const std::string& name) {
    const std::filesystem::path to = std::filesystem::path(levels.path()) / name;
    // Needed for names with a folder part such as "dialogs/hall"; for a plain name the parent
    // already exists.
    std::filesystem::create_directories(to.parent_path());
    for (const char* extension : {".xml", ".dat"})
        std::filesystem::copy_file(std::string(VARNOK_SOURCE_DIR) + "/data/logic/levels/" + demo + extension,
                                   to.string() + extension, std::filesystem::copy_options::overwrite_existing);
}

void CampaignFixture::enter_work_folder() {
    namespace fs = std::filesystem;
    // Each entry of the source tree becomes a link of the same name, so relative paths such as
    // "data/..." resolve from the work folder as from the source root.
    for (const fs::directory_entry& e : fs::directory_iterator(VARNOK_SOURCE_DIR))
        fs::create_directory_symlink(e.path(), fs::path(work_.path()) / e.path().filename());
    // This is the "levels" that the constructor's set_app_config("levels/@dir", "levels") names.
    // The source tree must have no entry of that name, or this link collides with one made above.
    fs::create_directory_symlink(levels.path(), fs::path(work_.path()) / "levels");
    // current_ is declared after work_, so it is destroyed before the work folder is.
    current_.emplace(work_.path());
}

void CampaignFixture::press(int x, int y) {
    // The pointer is moved to the point before the button goes down, as a real pointer reaches a
    // place before pressing it.
    move(x, y);
    screens().process_message(platform::msg::left_button_down, 0, platform::make_point_param(x, y));
}

void CampaignFixture::release(int x, int y) {
    screens().process_message(platform::msg::left_button_up, 0, platform::make_point_param(x, y));
}

// Works on the text, not on parsed XML. An element is recognised only by the name up to the first
// space, '>' or '/'.
std::string CampaignFixture::number(const std::string& xml) {
    // The element names in nesting order and what each becomes.
    const char* const names[] = {"chapter", "group", "level", "a"};
    const char* const numbered[] = {"chapter", "group", "level", "action"};
    // One counter per depth: chapter, group, level, action.
    int counters[4] = {0, 0, 0, 0};
    std::vector<std::string> open;  // numbered names of the open elements
    std::string out;
    std::size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] != '<') {
            out += xml[i++];
            continue;
        }
        const bool closing = i + 1 < xml.size() && xml[i + 1] == '/';
        const std::size_t name_start = i + (closing ? 2 : 1);
        std::size_t name_end = name_start;
        while (name_end < xml.size() && xml[name_end] != ' ' && xml[name_end] != '>' && xml[name_end] != '/') ++name_end;
        const std::string name = xml.substr(name_start, name_end - name_start);
        int depth = -1;
        for (int d = 0; d < 4; ++d)
            if (name == names[d]) depth = d;
        // Any other tag, such as the campaign root, has only its '<' copied here; the rest is
        // copied by the plain-text branch.
        if (depth < 0) {
            out += xml[i++];
            continue;
        }
        // A closing tag takes the name of the innermost open numbered element. For well-nested
        // input, "</level>" becomes "</level0>".
        if (closing) {
            out += "</" + open.back();
            open.pop_back();
        } else {
            // Opening an element resets every deeper counter. For example, the levels of group1
            // start again at level0, and an "a" becomes action0.
            const std::string full = numbered[depth] + std::to_string(counters[depth]++);
            for (int d = depth + 1; d < 4; ++d) counters[d] = 0;
            out += "<" + full;
            // A self-closed element does not stay open.
            const std::size_t end = xml.find('>', name_end);
            // xml[end - 1] is the character before '>'. A self-closed "<a .../>" is kept off the
            // open stack, so the next "</level>" closes the level.
            if (end == std::string::npos || xml[end - 1] != '/') open.push_back(full);
        }
        // Resumes at the name's end, so attributes and '>' are copied unchanged.
        i = name_end;
    }
    return out;
}

}  // namespace gui_test
