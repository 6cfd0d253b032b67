// The settings of the puzzle game, from one puzzle node of the mini-game
// settings file:
//
//   <demo_puzzle_1 image_fname="data/gui/minigames/puzzle/picture" mask_fname="..."
//                  back_fname="..." screen_size="800;600" image_pos="240;150">
//     <piece><shadow shift="4;5" alpha="110"/>
//            <attach distance="24" initial_speed="0.5" acceleration="6"/></piece>
//
// The picture is cut along the colour regions of the mask (of the same
// size; black regions are in place from the start), the board is drawn at
// the image position inside the play area, and a piece dropped within the
// attach distance of its home flies there (progress per second, and per
// second squared). Missing keys read as empty texts and zeros; a number
// that does not convert raises the document's conversion error, a file name
// that is not a safe relative name or a pair beyond int a runtime error.
#pragma once

#include <string>

#include "larkui/minigame.h"
#include "larkui/minigame_settings.h"
#include "tovre/math/point2.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::puzzle {

class PuzzleSettings : public larkui::MiniGameSettingsBase {
public:
    PuzzleSettings(const larkui::XmlAttributeDocument& document, const std::string& node,
                   larkui::MiniGameCursorCallback cursor_position, larkui::MiniGameActionCallback attach);
    ~PuzzleSettings() override;

    std::string picture_file;  // "/@image_fname"
    std::string mask_file;     // "/@mask_fname"
    std::string board_file;    // "/@back_fname"
    math::Point2<int> play_area_size;  // "/@screen_size": width, height
    math::Point2<int> board_position;  // "/@image_pos"
    larkui::MiniGameCursorCallback cursor_position;
    larkui::MiniGameActionCallback attach;  // run when a dropped piece starts flying home
    math::Point2<int> shadow_offset;  // "/piece/shadow/@shift"
    unsigned int shadow_opacity = 0;  // "/piece/shadow/@alpha" (256 keeps the picture's alpha)
    unsigned int attach_distance = 0;  // "/piece/attach/@distance", pixels
    float initial_speed = 0.0f;        // "/piece/attach/@initial_speed"
    float acceleration = 0.0f;         // "/piece/attach/@acceleration"
};

}  // namespace tovre::puzzle
