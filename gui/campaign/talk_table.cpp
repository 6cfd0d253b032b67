/*
 * Lays controls out in a grid read from an XML node of a skin file; each file is parsed once and
 * then cached. Building reads rows of cells, each with a name and a format that starts from its
 * row's format. Linking then makes neighbouring cells share edge objects, so that moving one
 * column or row edge moves every cell on it. Runs of equal names become spans owned by their
 * top-left cell. set_cell_spot attaches a spot to a span, and layout sizes rows and columns to
 * content plus padding, widens spans that are too small and positions each spot by its alignment.
 * The destructor lays out whatever was attached since the last layout, so a table made in a block
 * places its spots when the block ends.
 */
#include "gui/campaign/talk_table.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "larkui/property_files.h"
#include "larkui/spots.h"
#include "tovre/xml/xml_node_reader.h"
#include "tovre/log.h"

namespace tovre::dunmere {

namespace xml = larkui::xml;

namespace {

// Numbers beyond this are taken as this: the layout adds paddings and sizes
// of many cells and must not overflow.
constexpr long kNumberBound = 1000000;
// A table with more cells is refused.
constexpr std::size_t kMaxCells = 10000;

const LogChannel& table_log() {
    static const LogChannel channel("Dunmere.TalkTable", log_error);
    return channel;
}

// The leading number of the text as atoi reads it (0 when there is none),
// held within the bound.
int read_int(const std::string& text) {
    // Like atoi it stops at the first non-digit: "12px" gives 12, "abc" gives 0, and "99999999" is
    // held at 1000000.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp(value, -kNumberBound, kNumberBound));
}

bool attribute_of(const xml::Node& node, const char* name, std::string& out) {
    // The attribute is found by a key carrying only the name.
    auto it = node.attributes.find(xml::Attribute{name, std::string()});
    if (it == node.attributes.end()) return false;
    out = it->value;
    return true;
}

// Readers stay loaded for the whole process, or until clear_talk_table_documents.
std::map<std::string, boost::shared_ptr<xml::XmlNodeReader>>& documents() {
    static std::map<std::string, boost::shared_ptr<xml::XmlNodeReader>> map;
    return map;
}

}  // namespace

void read_cell_format(const xml::Node& node, CellFormat& format) {
    std::string value;
    // Each align value sets one axis, except "center", which sets both; an unknown value leaves
    // the format unchanged.
    if (attribute_of(node, "align", value)) {
        if (value == "left") format.horizontal = 0;
        else if (value == "right") format.horizontal = 2;
        else if (value == "hcenter") format.horizontal = 1;
        else if (value == "top") format.vertical = 0;
        else if (value == "bottom") format.vertical = 2;
        else if (value == "vcenter") format.vertical = 1;
        else if (value == "center") format.horizontal = format.vertical = 1;
    }
    if (attribute_of(node, "padding_left", value)) format.padding_left = read_int(value);
    if (attribute_of(node, "padding_right", value)) format.padding_right = read_int(value);
    if (attribute_of(node, "padding_top", value)) format.padding_top = read_int(value);
    if (attribute_of(node, "padding_bottom", value)) format.padding_bottom = read_int(value);
    // "padding" is read after the sides, so on the same node it wins: padding_left="4" padding="2"
    // sets all four sides to 2.
    if (attribute_of(node, "padding", value))
        format.padding_left = format.padding_right = format.padding_top = format.padding_bottom = read_int(value);
}

boost::shared_ptr<xml::XmlNodeReader> talk_table_document(const std::string& file_name) {
    auto& map = documents();
    auto it = map.find(file_name);
    // Later requests for the same name get the reader parsed first, and the file is not read again
    // until the cache is cleared.
    if (it != map.end()) return it->second;
    auto document = boost::shared_ptr<xml::XmlNodeReader>(new xml::XmlNodeReader(file_name));
    map[file_name] = document;
    return document;
}

void clear_talk_table_documents() { documents().clear(); }

// ------------------------------------------------------------ TalkTable

using Edge = std::shared_ptr<long long>;

struct TalkTable::Cell {
    std::string name;
    CellFormat format;
    int row = 0, column = 0;
    Edge x0, x1, y0, y1;  // column start and end, row start and end
    larkui::BasicSpot* content = nullptr;
    Cell* left = nullptr;
    Cell* right = nullptr;
    Cell* above = nullptr;
    Cell* below = nullptr;
    Cell* right_end = this;
    Cell* bottom_end = this;
    Cell* owner = this;
    int span_width = 1;
    int span_height = 1;
};

TalkTable::TalkTable(const std::string& file_name, const std::string& node_path) {
    boost::shared_ptr<xml::XmlNodeReader> document = talk_table_document(file_name);
    boost::shared_ptr<xml::Node> table = document ? document->find(node_path) : nullptr;
    // A missing node leaves the table without rows; every later set_cell_spot is then ignored and
    // layout does nothing.
    if (!table) return;
    build(*table);
    // A refused table has its rows cleared, so linking and spans are skipped.
    if (rows_.empty()) return;
    link();
    make_spans();
}

TalkTable::~TalkTable() {
    // Lays out the spots attached since the last layout, which is how a table used in a block
    // places its spots.
    if (!laid_out_) layout();
}

void TalkTable::build(const xml::Node& table) {
    std::string position;
    if (attribute_of(table, "position", position)) {
        std::vector<int> values;
        larkui::parse_int_list(position, values);
        // The origin is taken only from exactly two numbers; otherwise it keeps its default.
        if (values.size() == 2) {
            origin_x_ = static_cast<int>(std::clamp<long>(values[0], -kNumberBound, kNumberBound));
            origin_y_ = static_cast<int>(std::clamp<long>(values[1], -kNumberBound, kNumberBound));
        }
    }
    // The count runs over the whole table, not per row.
    std::size_t cells = 0;
    for (const auto& row_node : table.children) {
        if (!row_node) continue;
        CellFormat row_format;
        // The row node's own attributes give the default format for its cells, which each cell
        // node may then override.
        read_cell_format(*row_node, row_format);
        std::vector<std::shared_ptr<Cell>> row;
        for (const auto& cell_node : row_node->children) {
            if (!cell_node) continue;
            // Going over the limit discards every row parsed so far, not just the rest of the
            // table.
            if (++cells > kMaxCells) {
                table_log().entry() << "A talk table of more than " << kMaxCells << " cells is refused" << std::endl;
                rows_.clear();
                return;
            }
            auto cell = std::make_shared<Cell>();
            cell->format = row_format;
            read_cell_format(*cell_node, cell->format);
            // A cell without "cn" keeps an empty name.
            attribute_of(*cell_node, "cn", cell->name);
            row.push_back(std::move(cell));
        }
        rows_.push_back(std::move(row));
    }
    if (rows_.empty()) return;
    const std::size_t width = rows_.front().size();
    for (const auto& row : rows_) {
        // Every row must be as long as the first one, and a first row without cells also refuses
        // the table.
        if (row.size() != width || width == 0) {
            table_log().entry() << "A talk table whose rows are not all " << width
                                << " cells long (as its first) is refused" << std::endl;
            rows_.clear();
            return;
        }
    }
}

// The cells of one column share the same x0 and x1 objects, and the cells of one row share y0 and
// y1. Each cell's start edge is the same object as the end edge of the cell before it, so changing
// rows_[0][c]->x1 moves column c's end and column c+1's start at once.
void TalkTable::link() {
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        for (std::size_t c = 0; c < rows_[r].size(); ++c) {
            Cell& cell = *rows_[r][c];
            cell.row = static_cast<int>(r);
            cell.column = static_cast<int>(c);
            Cell* left = c > 0 ? rows_[r][c - 1].get() : nullptr;
            Cell* above = r > 0 ? rows_[r - 1][c].get() : nullptr;
            cell.left = left;
            cell.above = above;
            if (left) left->right = &cell;
            if (above) above->below = &cell;
            // The first cell gets four new edges, all at the origin; later end edges also start at
            // the origin and are set by layout.
            if (!left && !above) {
                cell.x0 = std::make_shared<long long>(origin_x_);
                cell.x1 = std::make_shared<long long>(origin_x_);
                cell.y0 = std::make_shared<long long>(origin_y_);
                cell.y1 = std::make_shared<long long>(origin_y_);
            } else if (!left) {  // (r, 0)
                cell.x0 = above->x0;
                cell.x1 = above->x1;
                cell.y0 = above->y1;
                cell.y1 = std::make_shared<long long>(origin_y_);
            } else if (!above) {  // (0, c)
                cell.y0 = left->y0;
                cell.y1 = left->y1;
                cell.x0 = left->x1;
                cell.x1 = std::make_shared<long long>(origin_x_);
            } else {
                cell.x0 = left->x1;
                cell.y0 = above->y1;
                cell.x1 = above->x1;
                cell.y1 = left->y1;
            }
        }
    }
}

// A span grows from the first cell of a name that has not yet been seen, rightward along its row
// and downward along its column; every cell inside that rectangle gets it as owner and gets its
// size. A row of names "A A B" gives A a span two wide, while B stays one cell.
void TalkTable::make_spans() {
    const std::size_t row_count = rows_.size();
    const std::size_t column_count = rows_.front().size();
    for (std::size_t r = 0; r < row_count; ++r) {
        for (std::size_t c = 0; c < column_count; ++c) {
            Cell& start = *rows_[r][c];
            // A name that is already registered starts no new span; such a cell keeps whatever
            // owner and size it already has.
            if (names_.count(start.name)) continue;
            std::size_t last_column = c;
            while (last_column + 1 < column_count && rows_[r][last_column + 1]->name == start.name) ++last_column;
            std::size_t last_row = r;
            while (last_row + 1 < row_count && rows_[last_row + 1][c]->name == start.name) ++last_row;
            const int width = static_cast<int>(last_column - c + 1);
            const int height = static_cast<int>(last_row - r + 1);
            for (std::size_t rr = r; rr <= last_row; ++rr) {
                for (std::size_t cc = c; cc <= last_column; ++cc) {
                    Cell& cell = *rows_[rr][cc];
                    cell.owner = &start;
                    cell.span_width = width;
                    cell.span_height = height;
                }
            }
            // Only the start cell gets its far cells; for the other cells these stay themselves.
            start.right_end = rows_[r][last_column].get();
            start.bottom_end = rows_[last_row][c].get();
            names_[start.name] = &start;
        }
    }
}

void TalkTable::set_cell_spot(larkui::BasicSpot* spot, const std::string& name) {
    auto it = names_.find(name);
    // An unknown name is ignored, and the spot is always attached to the span's start cell.
    if (it == names_.end()) return;
    it->second->content = spot;
    // Marking the layout stale makes the destructor run layout.
    laid_out_ = false;
}

void TalkTable::layout() {
    laid_out_ = true;
    if (rows_.empty()) return;
    const std::size_t row_count = rows_.size();
    const std::size_t column_count = rows_.front().size();
    auto content_width = [](const Cell& cell) -> long long { return cell.content ? cell.content->width() : 0; };
    auto content_height = [](const Cell& cell) -> long long { return cell.content ? cell.content->height() : 0; };

    for (std::size_t r = 0; r < row_count; ++r) {
        long long height = 0;
        for (const auto& cell : rows_[r]) {
            if (cell->span_height != 1) continue;
            // Only cells one row high size the row: content 20 high with paddings 2 and 3 makes
            // the row 25 high.
            height = std::max(height, content_height(*cell) + cell->format.padding_top + cell->format.padding_bottom);
        }
        Cell& first = *rows_[r][0];
        *first.y1 = *first.y0 + height;
    }
    for (std::size_t c = 0; c < column_count; ++c) {
        long long width = 0;
        for (std::size_t r = 0; r < row_count; ++r) {
            const Cell& cell = *rows_[r][c];
            if (cell.span_width != 1) continue;
            // Only cells one column wide set the column's width, as with the rows.
            width = std::max(width, content_width(cell) + cell.format.padding_left + cell.format.padding_right);
        }
        Cell& first = *rows_[0][c];
        *first.x1 = *first.x0 + width;
    }
    // Spans narrower or lower than their content grow over their columns
    // (rows); the edges after the span stay.
    for (std::size_t r = 0; r < row_count; ++r) {
        for (std::size_t c = 0; c < column_count; ++c) {
            Cell& cell = *rows_[r][c];
            const Cell& owner = *cell.owner;
            const long long available_width = *owner.right_end->x1 - *owner.x0;
            const long long deficit_x = content_width(owner) - available_width;
            // The owner is visited before the other cells of its span, so once it has grown, they
            // find no deficit left.
            if (deficit_x > 0) {
                const long long n = cell.span_width;
                // The deficit is spread evenly, rounded up: a three-column span with content 100
                // and 91 available gives a step of 3. Column ends move by 3, 6 and 9, so each
                // column grows by 3 and the span by 9.
                const long long step = (deficit_x + n - 1) / n;
                long long k = 1;
                for (int cc = cell.column; cc <= cell.right_end->column; ++cc, ++k) *rows_[0][cc]->x1 += k * step;
            }
            const long long available_height = *owner.bottom_end->y1 - *owner.y0;
            const long long deficit_y = content_height(owner) - available_height;
            if (deficit_y > 0) {
                const long long n = cell.span_height;
                const long long step = (deficit_y + n - 1) / n;
                long long k = 1;
                // Rows grow the same way: each row end in the span moves by one more step than the
                // one before.
                for (int rr = cell.row; rr <= cell.bottom_end->row; ++rr, ++k) *rows_[rr][0]->y1 += k * step;
            }
        }
    }
    for (const auto& row : rows_) {
        for (const auto& cell_ptr : row) {
            const Cell& cell = *cell_ptr;
            if (!cell.content) continue;
            const CellFormat& f = cell.format;
            const long long left = *cell.x0 + f.padding_left;
            // The area a spot gets reaches to the far edges of its span, minus the paddings.
            const long long right = *cell.right_end->x1 - f.padding_right;
            const long long top = *cell.y0 + f.padding_top;
            const long long bottom = *cell.bottom_end->y1 - f.padding_bottom;
            const long long w = content_width(cell), h = content_height(cell);
            auto place = [](int align, long long from, long long to, long long size) {
                switch (align) {
                // Centred, a spot 40 wide between 10 and 110 lands at 100 / 2 + 10 - 20 = 40;
                // right or bottom alignment gives to - size, here 70.
                case 1: return (to - from) / 2 + from - size / 2;
                case 2: return to - size;
                default: return from;
                }
            };
            // Edges are kept as 64-bit values, so the position is clamped into int range before it
            // is set.
            auto to_int = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
            cell.content->set_position(
                {to_int(place(f.horizontal, left, right, w)), to_int(place(f.vertical, top, bottom, h))});
        }
    }
}

// The edges of row 0 stand for the whole column, because every cell in a column shares them; an
// index out of range throws std::out_of_range.
int TalkTable::column_start(int c) const { return static_cast<int>(*rows_.at(0).at(std::size_t(c))->x0); }
int TalkTable::column_end(int c) const { return static_cast<int>(*rows_.at(0).at(std::size_t(c))->x1); }
int TalkTable::row_start(int r) const { return static_cast<int>(*rows_.at(std::size_t(r)).at(0)->y0); }
int TalkTable::row_end(int r) const { return static_cast<int>(*rows_.at(std::size_t(r)).at(0)->y1); }
const std::string& TalkTable::cell_name(int r, int c) const { return rows_.at(std::size_t(r)).at(std::size_t(c))->name; }
const CellFormat& TalkTable::cell_format(int r, int c) const {
    return rows_.at(std::size_t(r)).at(std::size_t(c))->format;
}
// A cell that belongs to no wider span is its own owner, so it counts as starting a 1 x 1 span.
bool TalkTable::starts_span(int r, int c) const {
    const Cell& cell = *rows_.at(std::size_t(r)).at(std::size_t(c));
    return cell.owner == &cell;
}
int TalkTable::span_width(int r, int c) const { return rows_.at(std::size_t(r)).at(std::size_t(c))->span_width; }
int TalkTable::span_height(int r, int c) const { return rows_.at(std::size_t(r)).at(std::size_t(c))->span_height; }

}  // namespace tovre::dunmere
