// One action of a campaign level (a dialog, a scenario action, a mini-game,
// a hidden-object game level or a comics page) as the campaign file
// describes it under an action element: <actionN type="game" fname="a.xml"/>.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::varnok::core {

// Type codes: the position of the type text ("/@type") in this list.
enum LevelActionType : std::int32_t {
    level_action_dialog = 0,           // "dialog"
    level_action_scenario_action = 1,  // "scenario_action"
    level_action_mini_game = 2,        // "mini_game"
    level_action_game = 3,             // "game"
    level_action_comics = 4,           // "comics"
};
inline constexpr std::int32_t level_action_type_count = 5;

// The type text of a code; empty outside 0 to 4.
const char* level_action_type_text(std::int32_t type);

// The payload of an action.
class LevelActionData {
public:
    virtual ~LevelActionData();
    // Reads the payload of the action element at `path` (below the root);
    // false when a required key is missing (the fields then stay empty).
    virtual bool load(const larkui::XmlAttributeDocument& document, const std::string& path) = 0;
};

class LevelActionData_Dialog : public LevelActionData {
public:
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path) override;
    // levels folder + "/dialogs/" + background_level.
    std::string background_level_path() const;

    std::string id;                             // "/@id" (required)
    std::string background_level;               // "/@background_level" (a name below "dialogs/")
    std::vector<std::uint32_t> need_for_open;   // "/@need_for_open_0", "_1", ...
};

class LevelActionData_ScenarioAction : public LevelActionData {
public:
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path) override;

    std::string id;     // "/@id"
    std::string image;  // "/@image"
};

class LevelActionData_MiniGame : public LevelActionData {
public:
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path) override;

    std::string mini_game_type;  // "/@mini_game_type"
    std::string id;              // "/@id"
};

class LevelActionData_Game : public LevelActionData {
public:
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path) override;
    // levels folder + "/" + fname.
    std::string level_path() const;

    // "/@fname": the level description, relative to the levels folder. A
    // name that is absolute or holds a ".." component is refused (logged)
    // and leaves the field empty.
    std::string fname;
};

class LevelActionData_Comics : public LevelActionData {
public:
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path) override;

    std::string images_folder;        // "/@images_folder"
    std::string fragments_skin_path;  // "/@fragments_skin_path"
};

class LevelActionDescriptor {
public:
    // False when the document holds no "<path>/@type" (the descriptor is
    // then unchanged). An unknown type text raises "Did not find type: <text>
    // LevelAction::path = <path>". Otherwise the descriptor is filled (even
    // when the payload misses required keys) and the answer is true.
    bool load(const larkui::XmlAttributeDocument& document, const std::string& path);

    // The payload as its class; null when it is of another class.
    template <class T>
    const T* data_as() const {
        return dynamic_cast<const T*>(data.get());
    }

    std::int32_t type = -1;
    boost::shared_ptr<LevelActionData> data;  // shared by copies of the descriptor
};

}  // namespace tovre::varnok::core
