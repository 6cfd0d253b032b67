/*
 * Maps each mini-game type name to a maker and its lesson data. Each maker builds a fresh game
 * object and its settings record from the given node and the two callbacks. mini_game_kinds holds
 * the four entries in a table built on its first call, and find_mini_game_kind looks a type up in
 * that table.
 */
#include "gui/minigames/minigame_kinds.h"

#include "gui/minigames/minigame_screen.h"

#include <boost/make_shared.hpp>

#include "gears/gears.h"
#include "gears/gears_settings.h"
#include "glide/glide.h"
#include "glide/glide_settings.h"
#include "larkui/minigame.h"
#include "logic/game_action.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_settings.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_settings.h"
#include "tovre/xml/xml_attribute_document.h"

namespace tovre::varnok::gui {

namespace {

using Made = MiniGameKind::Made;

Made make_gears(const larkui::XmlAttributeDocument&, const std::string& node, const larkui::MiniGameCursorCallback& cursor,
                const larkui::MiniGameActionCallback& action) {
    Made made;
    made.game = std::make_unique<gears::Gears>();
    // Its record reads the settings file itself.
    made.settings = boost::make_shared<gears::GearsSettings>(minigame_settings_path(), node, cursor, action);
    return made;
}

Made make_glide(const larkui::XmlAttributeDocument& document, const std::string& node,
                const larkui::MiniGameCursorCallback& cursor, const larkui::MiniGameActionCallback& action) {
    Made made;
    made.settings = boost::make_shared<glide::GlideSettings>(document, node, cursor, action);
    made.game = std::make_unique<glide::Glide>();
    return made;
}

Made make_puzzle(const larkui::XmlAttributeDocument& document, const std::string& node,
                 const larkui::MiniGameCursorCallback& cursor, const larkui::MiniGameActionCallback& action) {
    Made made;
    made.game = std::make_unique<puzzle::Puzzle>();
    made.settings = boost::make_shared<puzzle::PuzzleSettings>(document, node, cursor, action);
    return made;
}

Made make_pipe(const larkui::XmlAttributeDocument& document, const std::string& node,
               const larkui::MiniGameCursorCallback& cursor, const larkui::MiniGameActionCallback& action) {
    Made made;
    made.settings = boost::make_shared<pipe::PipeSettings>(document, node, cursor, action);
    made.game = std::make_unique<pipe::PipeConnection>();
    return made;
}

// The puzzle's state code for a piece dragged near its home, and the cursor
// kind shown for it.
constexpr int puzzle_near_home_state = 3;
// Used only by the puzzle entry below; the other three entries leave these two fields out.
constexpr int puzzle_near_home_cursor = 6;

}  // namespace

const std::vector<MiniGameKind>& mini_game_kinds() {
    using Action = logic::GameActionType;
    // type, maker, action code, lesson id, an action ends the lesson,
    // completion texts, own cursor state and kind
    static const std::vector<MiniGameKind> kinds = {
        {"gears", make_gears, Action::gears_action, 6, false, "menu/LockOpen"},
        {"glide", make_glide, Action::glide_action, 7, true, "menu/GlideComplete"},
        {"puzzle", make_puzzle, Action::puzzle_action, 8, true, "menu/ObjectComplete", puzzle_near_home_state,
         puzzle_near_home_cursor},
        {"pipe", make_pipe, Action::pipe_action, 9, false, "menu/LockOpen"},
    };
    return kinds;
}

const MiniGameKind* find_mini_game_kind(const std::string& type) {
    // Linear search by exact type text; an unknown type gives nullptr, which the caller has to
    // check.
    for (const MiniGameKind& kind : mini_game_kinds())
        if (kind.type == type) return &kind;
    return nullptr;
}

}  // namespace tovre::varnok::gui
