// The table of mini-games: for each type of mini-game what the mini-game
// screen and the tutorial know of it. A new mini-game is its own folder
// (its settings and game, a library of its own) and one row here.
//
//   const MiniGameKind* kind = find_mini_game_kind("pipe");
//   MiniGameKind::Made made = kind->make(document, node, cursor, action);
//   made.game->create(made.settings);
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "larkui/minigame_settings.h"

namespace tovre::larkui {
class MiniGameBase;
class MiniGameSettingsBase;
class XmlAttributeDocument;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

struct MiniGameKind {
    // A game, not created yet, and the settings read for it.
    struct Made {
        std::unique_ptr<larkui::MiniGameBase> game;
        boost::shared_ptr<larkui::MiniGameSettingsBase> settings;
    };
    using Maker = Made (*)(const larkui::XmlAttributeDocument& document, const std::string& node,
                           const larkui::MiniGameCursorCallback& cursor, const larkui::MiniGameActionCallback& action);

    // The type text of the level actions and the screen ("pipe").
    std::string type;
    // Reads the settings of the node of the mini-game settings file
    // (`document` is that file, loaded) and makes the game; `action` reports
    // the player's action (action_code) to the session.
    Maker make;
    // The player's action the game reports (logic::GameActionType).
    int action_code;
    // The tutorial's lesson of this game (its id; its text is the type's);
    // an action of the game ends the lesson, or only puts its reminder off.
    int lesson_id;
    bool action_ends_lesson;
    // The completion notice's texts.
    std::string completion_node;
    // A game state with a cursor kind of its own (-1: none).
    int own_cursor_state = -1;
    int own_cursor_kind = 0;
};

// Every mini-game, in the order of their lessons.
const std::vector<MiniGameKind>& mini_game_kinds();
// The row of a type; null for an unknown type.
const MiniGameKind* find_mini_game_kind(const std::string& type);

}  // namespace tovre::varnok::gui
