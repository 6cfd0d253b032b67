/*
 * Reads one campaign action element. The descriptor maps the "/@type" text to a code by its place
 * in type_texts, creates the payload class of that code and lets it read its own keys. Level names
 * that become paths below the levels folder are checked first; refused ones are logged on the
 * Core.Campaign channel.
 */
#include "Core/level_action.h"

#include <cstring>

#include "Core/core_config.h"
#include "tovre/exception.h"
#include "tovre/file.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tovre/log.h"

namespace tovre::varnok::core {

namespace {

// The order must match the LevelActionType codes, because a type's code is its index here.
const char* const type_texts[level_action_type_count] = {"dialog", "scenario_action", "mini_game", "game", "comics"};

// Both keys present: takes their texts.
bool load_pair(const larkui::XmlAttributeDocument& document, const std::string& path, const char* first_key,
               std::string& first, const char* second_key, std::string& second) {
    const std::string a = path + first_key;
    const std::string b = path + second_key;
    // When either key is missing, neither field is written.
    if (!document.has(a) || !document.has(b)) return false;
    first = document.get_string(a);
    second = document.get_string(b);
    return true;
}

const LogChannel& campaign_log() {
    static LogChannel channel("Core.Campaign", log_error);
    return channel;
}

// A level name from the campaign file becomes part of a path below the
// levels folder: no absolute path, no drive, no ".." component. Empty means
// "no level"; a ':' is refused anywhere.
bool is_safe_level_name(const std::string& name) {
    return name.find(':') == std::string::npos && tovre::is_safe_path_name(name, {.allow_empty = true});
}

// Takes the level name at key; an unsafe one is refused (logged) and leaves
// the field empty.
bool take_level_name(const larkui::XmlAttributeDocument& document, const std::string& key, std::string& field) {
    std::string name = document.get_string(key);
    if (!is_safe_level_name(name)) {
        // After the refusal is logged, field keeps whatever it held before.
        campaign_log().entry() << "Refused the level name \"" << name << "\" at " << key << std::endl;
        return false;
    }
    field = std::move(name);
    return true;
}

}  // namespace

const char* level_action_type_text(std::int32_t type) {
    return type >= 0 && type < level_action_type_count ? type_texts[type] : "";
}

LevelActionData::~LevelActionData() = default;

bool LevelActionData_Dialog::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    if (!document.has(path + "/@id")) return false;
    id = document.get_string(path + "/@id");
    // The attribute is optional. A refused name does not fail the dialog: load still answers true,
    // with background_level left as it was.
    if (document.has(path + "/@background_level")) take_level_name(document, path + "/@background_level", background_level);
    // Reads consecutive indices from 0 and stops at the first one missing, so keys _0, _1 and _3
    // give two entries.
    for (int k = 0;; ++k) {
        const std::string key = path + "/@need_for_open_" + std::to_string(k);
        if (!document.has(key)) break;
        need_for_open.push_back(document.get_uint(key, 0));
    }
    return true;
}

std::string LevelActionData_Dialog::background_level_path() const {
    // With the default folder and background_level "x.xml", this gives
    // "data/logic/levels/dialogs/x.xml". The folder is taken from the configuration at each call.
    return levels_folder() + "/dialogs/" + background_level;
}

bool LevelActionData_ScenarioAction::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    return load_pair(document, path, "/@id", id, "/@image", image);
}

bool LevelActionData_MiniGame::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    return load_pair(document, path, "/@mini_game_type", mini_game_type, "/@id", id);
}

bool LevelActionData_Game::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    // This answers false both when the key is missing and when take_level_name refuses the name.
    if (!document.has(path + "/@fname")) return false;
    return take_level_name(document, path + "/@fname", fname);
}

// With fname "a.xml" and the default folder, this gives "data/logic/levels/a.xml".
std::string LevelActionData_Game::level_path() const { return levels_folder() + "/" + fname; }

bool LevelActionData_Comics::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    return load_pair(document, path, "/@images_folder", images_folder, "/@fragments_skin_path", fragments_skin_path);
}

bool LevelActionDescriptor::load(const larkui::XmlAttributeDocument& document, const std::string& path) {
    const std::string key = path + "/@type";
    if (!document.has(key)) return false;
    const std::string text = document.get_string(key);
    std::int32_t code = -1;
    // The index found is the code, so "mini_game" gives 2.
    for (std::int32_t i = 0; i < level_action_type_count; ++i)
        if (text == type_texts[i]) {
            code = i;
            break;
        }
    if (code < 0) {
        static const SourceLocation where{"Core\\LevelActionDescriptor", 50,
                                          "tovre::varnok::core::LevelActionDescriptor::load"};
        throw_runtime_error_at(where, "Did not find type: " + text + " LevelAction::path = " + path);
    }
    boost::shared_ptr<LevelActionData> payload;
    // code is 0 to 4 here, so the default branch serves only comics.
    switch (code) {
        case level_action_dialog: payload.reset(new LevelActionData_Dialog); break;
        case level_action_scenario_action: payload.reset(new LevelActionData_ScenarioAction); break;
        case level_action_mini_game: payload.reset(new LevelActionData_MiniGame); break;
        case level_action_game: payload.reset(new LevelActionData_Game); break;
        default: payload.reset(new LevelActionData_Comics); break;
    }
    // type and data are replaced only once the type text is known, so a throw above leaves the
    // descriptor unchanged. The payload's own answer is not passed on.
    type = code;
    data = payload;
    payload->load(document, path);  // missing payload keys leave empty fields
    return true;
}

}  // namespace tovre::varnok::core
