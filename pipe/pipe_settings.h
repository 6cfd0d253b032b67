// The settings of the pipe game: the board of one pipe node of the
// mini-game settings file, with the element types, the cell size and the
// timing that every pipe node shares (the keys under "pipe/elements").
//
//   <pipe><elements size="80;80" time_up="0.1" time_down="0.1" time_activation="0.4">
//       <element0 id="straight" rows_in_animations="8" animation_time="0.5" connection0="UD"/>
//       <element1 id="end" connection0="U"/> ...
//   <demo_pipe_1><board pos="200;140" rows_cols="4;5" cells_images_dir="data/gui/minigames/pipe">
//       <need_connect0 cell0="0;0" cell1="3;4"/>          (row;column)
//       <cell_0_0 element_id="end" situation="1"/> ...    (situation absent: turned at random)
//
// A connection letter text of one letter is an opening (an end where the
// flow may start or stop), of two letters a passage between two sides; the
// letters are U, R, D, L for the sides 0 up, 1 right, 2 down, 3 left.
//
// Everything is read at construction. Besides the conversion errors of the
// document, a board the game cannot run raises a runtime error: a cell size
// that is not positive (or beyond max_cell_size), a board position beyond
// max_board_offset, more than max_rows_or_columns rows or columns, cells
// without any element type, a connection cell off the board, a connection
// text with another letter, and an element id or images folder that is not
// a safe relative name.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "larkui/minigame.h"
#include "larkui/minigame_settings.h"
#include "tovre/math/point2.h"

namespace tovre::larkui {
class XmlAttributeDocument;
}

namespace tovre::pipe {

class PipeSettings : public larkui::MiniGameSettingsBase {
public:
    struct Connection {
        int start_column = 0;
        int start_row = 0;
        int target_column = 0;
        int target_row = 0;
        bool operator==(const Connection&) const = default;
    };
    struct Cell {
        int element_type = 0;
        // 0 or more: a fixed piece (values above 3 act modulo 4); below 0:
        // a rotatable piece turned at random.
        int rotation = -1;
        bool operator==(const Cell&) const = default;
    };
    struct ElementType {
        std::string id;
        unsigned int frame_rows = 0;   // of the turning animations
        float animation_time = 0.0f;   // seconds of one quarter turn
        std::vector<std::pair<int, int>> pairs;  // passages between two sides
        std::vector<int> openings;               // ends of the piece
    };

    // The board's bounds: rows and columns, a cell's side and the board
    // position's distance from the origin on either axis, in pixels.
    static constexpr unsigned int max_rows_or_columns = 64;
    static constexpr int max_cell_size = 10000;
    static constexpr int max_board_offset = 1000000;

    PipeSettings(const larkui::XmlAttributeDocument& document, const std::string& node,
                 larkui::MiniGameCursorCallback cursor_position, larkui::MiniGameActionCallback player_action);
    ~PipeSettings() override;

    const Cell& cell(int column, int row) const { return cells[std::size_t(column) + std::size_t(row) * columns]; }

    math::Point2<int> board_position;
    unsigned int rows = 0;
    unsigned int columns = 0;
    std::string cells_images_folder;
    math::Dimensions2<int> cell_size;
    std::vector<Connection> connections;
    std::vector<ElementType> element_types;
    std::vector<Cell> cells;  // index = column + row x columns
    larkui::MiniGameCursorCallback cursor_position;
    larkui::MiniGameActionCallback player_action;  // reports the pipe's player action
    float rise_time = 0.0f;        // "pipe/elements/@time_up"
    float settle_time = 0.0f;      // "pipe/elements/@time_down"
    float activation_time = 0.0f;  // "pipe/elements/@time_activation"
};

// The side of a connection letter ('U' 0, 'R' 1, 'D' 2, 'L' 3), -1 for
// any other character.
int side_of_letter(char letter);

}  // namespace tovre::pipe
