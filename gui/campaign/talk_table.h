// The small table layout the quest-dialog pages place their content with:
// a grid of rows and cells read from the skin file, each cell with an
// alignment and paddings; neighbouring cells that bear the same name
// ("cn") merge into one spanning cell. A page builds a table, puts its
// spots into named cells, and when the table goes out of scope it lays
// itself out and moves each spot to its place.
//
//   <talk_table position="10,20">
//     <row align="left" padding="5"><c cn="portrait"/><c cn="text"/></row>
//   </talk_table>
//
//   {
//       TalkTable table(Skin::skin_file_name(), "menu/quest_dialog/talk_table");
//       table.set_cell_spot(&text_spot, "text");
//   }   // laid out here: the spot has moved
//
// Columns share their edges: the end of column c is the start of column
// c + 1 (rows likewise), so moving one edge moves every cell touching it.
// A table whose rows are not all as long as the first is refused (logged)
// and lays out nothing, as does a missing file or node.
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovre::larkui {
class BasicSpot;
namespace xml {
class Node;
class XmlNodeReader;
}  // namespace xml
}  // namespace tovre::larkui

namespace tovre::dunmere {

struct CellFormat {
    int horizontal = 0;  // 0 left, 1 centre, 2 right
    int vertical = 0;    // 0 top, 1 centre, 2 bottom
    int padding_left = 0;
    int padding_right = 0;
    int padding_top = 0;
    int padding_bottom = 0;
};

// The format attributes of an element over `format`: "align" (one of left,
// right, hcenter, top, bottom, vcenter, center; any other word changes
// nothing), "padding_left", "padding_right", "padding_top",
// "padding_bottom", then "padding" for all four (read like atoi).
void read_cell_format(const larkui::xml::Node& node, CellFormat& format);

// The skin document of that name, loaded at the first request and shared.
boost::shared_ptr<larkui::xml::XmlNodeReader> talk_table_document(const std::string& file_name);
// Forgets the loaded documents (the next request loads the file again).
void clear_talk_table_documents();

class TalkTable {
public:
    struct Cell;

    TalkTable(const std::string& file_name, const std::string& node_path);
    // Lays the table out unless it is laid out.
    ~TalkTable();
    TalkTable(const TalkTable&) = delete;
    TalkTable& operator=(const TalkTable&) = delete;

    // The cell that starts the span of that name shows the spot (not
    // owned); a name no span bears does nothing.
    void set_cell_spot(larkui::BasicSpot* spot, const std::string& name);
    void layout();

    int rows() const { return static_cast<int>(rows_.size()); }
    int columns() const { return rows_.empty() ? 0 : static_cast<int>(rows_.front().size()); }
    int origin_x() const { return origin_x_; }
    int origin_y() const { return origin_y_; }
    bool laid_out() const { return laid_out_; }
    // Edges of a column or row (after the layout: its place).
    int column_start(int c) const;
    int column_end(int c) const;
    int row_start(int r) const;
    int row_end(int r) const;
    // The cell at (row, column) and facts about it.
    const std::string& cell_name(int r, int c) const;
    const CellFormat& cell_format(int r, int c) const;
    // Whether (r, c) starts the span it belongs to, and the span's size.
    bool starts_span(int r, int c) const;
    int span_width(int r, int c) const;
    int span_height(int r, int c) const;

private:
    void build(const larkui::xml::Node& table);
    void link();
    void make_spans();

    std::vector<std::vector<std::shared_ptr<Cell>>> rows_;
    std::map<std::string, Cell*> names_;
    int origin_x_ = 0;
    int origin_y_ = 0;
    bool laid_out_ = false;
};

}  // namespace tovre::dunmere
