/*
 * Reads the pipe mini-game's settings from an XML attribute document: the board's position, size
 * and cell layout under the node's board, and the element types and timing under a fixed elements
 * node shared by every board. Indexed attribute families (need_connectN, elementN, connectionK)
 * are read from 0 upward and stop at the first missing index, so a gap ends the list. Element ids
 * are mapped to type indices so that each cell can name its type. Once everything is read, the
 * constructor refuses values the game cannot run with by throwing a runtime error that names the
 * node.
 */
#include "pipe/pipe_settings.h"

#include <cstdlib>
#include <map>

#include "tovre/xml/xml_attribute_document.h"
#include "tovre/exception.h"
#include "tovre/file.h"

namespace tovre::pipe {

namespace {

const std::string elements_stem = "pipe/elements";

[[noreturn]] void refuse(const std::string& node, const std::string& what) {
    TOVRE_THROW_RUNTIME_ERROR("Incorrect pipe settings of " + node + ": " + what);
}

// A row or column count: 0 to the bound.
unsigned int board_count(int value, const std::string& node) {
    // The value is compared as unsigned only after the negative check, so a negative count cannot
    // wrap past the bound.
    if (value < 0 || unsigned(value) > PipeSettings::max_rows_or_columns)
        refuse(node, "rows and columns must lie in 0.." + std::to_string(PipeSettings::max_rows_or_columns));
    return unsigned(value);
}

int checked_side(char letter, const std::string& key) {
    const int side = side_of_letter(letter);
    if (side < 0) TOVRE_THROW_RUNTIME_ERROR("Incorrect pipe connection (letters U, R, D, L): " + key);
    return side;
}

}  // namespace

// The letters follow the game's side numbering; lowercase letters and any other character give -1.
int side_of_letter(char letter) {
    switch (letter) {
        case 'U': return 0;
        case 'R': return 1;
        case 'D': return 2;
        case 'L': return 3;
        default: return -1;
    }
}

PipeSettings::PipeSettings(const larkui::XmlAttributeDocument& document, const std::string& node,
                           larkui::MiniGameCursorCallback cursor, larkui::MiniGameActionCallback action)
    : cursor_position(std::move(cursor)), player_action(std::move(action)) {
    const std::string board = node + "/board";
    board_position = larkui::settings_int_pair(document, board + "/@pos");
    const math::Point2<int> rows_cols = larkui::settings_int_pair(document, board + "/@rows_cols");
    // The first number of rows_cols is the row count, the second the column count.
    rows = board_count(rows_cols.x, node);
    columns = board_count(rows_cols.y, node);
    cells_images_folder = larkui::settings_file_name(document, board + "/@cells_images_dir");
    // The cell size and the three times come from the shared elements node, not from this board.
    const math::Point2<int> size = larkui::settings_int_pair(document, elements_stem + "/@size");
    cell_size = {size.x, size.y};
    // A missing time is 0, which the pieces take as instant.
    rise_time = document.get_float(elements_stem + "/@time_up", 0.0f);
    settle_time = document.get_float(elements_stem + "/@time_down", 0.0f);
    activation_time = document.get_float(elements_stem + "/@time_activation", 0.0f);

    for (int i = 0;; ++i) {
        const std::string stem = board + "/need_connect" + std::to_string(i);
        // Both ends must be present; the first connection missing either one ends the list.
        if (!document.has(stem + "/@cell0") || !document.has(stem + "/@cell1")) break;
        const math::Point2<int> start = larkui::settings_int_pair(document, stem + "/@cell0");
        const math::Point2<int> target = larkui::settings_int_pair(document, stem + "/@cell1");
        // Each pair is written as (row, column), so its y becomes the column and its x the row.
        connections.push_back({start.y, start.x, target.y, target.x});
    }

    std::map<std::string, int> index_of;
    for (int i = 0;; ++i) {
        const std::string stem = elements_stem + "/element" + std::to_string(i);
        if (!document.has(stem + "/@id")) break;
        ElementType type;
        type.id = document.get_string(stem + "/@id");
        if (!is_safe_path_name(type.id, {.allow_empty = true, .allow_rooted = false}))
            TOVRE_THROW_RUNTIME_ERROR("Unsafe file name in the mini-game settings: " + stem + "/@id");
        type.frame_rows = document.get_uint(stem + "/@rows_in_animations", 0);
        type.animation_time = document.get_float(stem + "/@animation_time", 0.0f);
        for (int k = 0;; ++k) {
            const std::string key = stem + "/@connection" + std::to_string(k);
            if (!document.has(key)) break;
            const std::string text = document.get_string(key);
            // One letter makes an opening and two or more a passage between the first two letters,
            // the rest unread; an empty value throws through the check of '\0'.
            if (text.size() == 1)
                type.openings.push_back(checked_side(text[0], key));
            else if (text.size() >= 2)
                type.pairs.emplace_back(checked_side(text[0], key), checked_side(text[1], key));
            else
                checked_side('\0', key);
        }
        index_of[type.id] = i;  // a later element of the same id takes the id
        element_types.push_back(std::move(type));
    }

    cells.resize(std::size_t(rows) * columns);
    for (unsigned int row = 0; row < rows; ++row) {
        for (unsigned int column = 0; column < columns; ++column) {
            const std::string stem = board + "/cell_" + std::to_string(row) + "_" + std::to_string(column);
            // The attribute names put the row first, while storage is column + row × columns, the
            // same order as the game's pieces.
            Cell& cell = cells[column + std::size_t(row) * columns];
            // An id no element type has selects the first type.
            cell.element_type = index_of.emplace(document.get_string(stem + "/@element_id"), 0).first->second;
            // A missing situation gives -1, which makes the cell rotatable with a random start; a
            // non-negative value fixes the piece, which reduces it modulo 4.
            cell.rotation = document.has(stem + "/@situation") ? document.get_int(stem + "/@situation", -1) : -1;
        }
    }

    // What the game cannot run with.
    if (cell_size.width <= 0 || cell_size.height <= 0) refuse(node, "the cell size must be positive");
    // Far beyond any screen, and small enough that the board's pixel sums
    // never overflow.
    if (cell_size.width > max_cell_size || cell_size.height > max_cell_size)
        refuse(node, "the cell size may be at most " + std::to_string(max_cell_size));
    if (std::abs(board_position.x) > max_board_offset || std::abs(board_position.y) > max_board_offset)
        refuse(node, "the board position may be at most " + std::to_string(max_board_offset) + " pixels away");
    // Cells index element_types, so a board with cells needs at least one type; a board without
    // rows or columns needs none.
    if (!cells.empty() && element_types.empty()) refuse(node, "the board has cells but no element type");
    const auto on_board = [this](int column, int row) {
        return column >= 0 && row >= 0 && unsigned(column) < columns && unsigned(row) < rows;
    };
    // Both ends are checked so that every connection names cells that hold pieces.
    for (const Connection& c : connections)
        if (!on_board(c.start_column, c.start_row) || !on_board(c.target_column, c.target_row))
            refuse(node, "a connection cell lies off the board");
}

PipeSettings::~PipeSettings() = default;

}  // namespace tovre::pipe
