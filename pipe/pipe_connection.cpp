/*
 * Runs the board of the pipe mini-game. create stores the parsed PipeSettings and then builds one
 * PipeElement per cell in row-major order; each piece keeps a reference to this game for its
 * settings, pictures and flow queries, so the settings must be set before any piece is made.
 * Connectivity comes from one depth-first flow search over (cell, side) states that skips every
 * piece that is not idle. is_complete runs it with the strict rule for each connection, and each
 * piece runs it with the lenient rule on every update to decide whether it lights. Clicks turn the
 * piece under the cursor.
 */
#include "pipe/pipe_connection.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"
#include "pipe/pipe_element.h"
#include "pipe/pipe_settings.h"
#include "tovre/exception.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::pipe {

// Outside 0..3 only the two lowest bits are kept, which in two's complement is the sum modulo 4
// for negative sums too: side 0 turned by -1 gives -1, and -1 & 3 is 3 (left); side 3 turned by 2
// gives 5, and 5 & 3 is 1.
int rotate_side(int side, int turns) {
    const int sum = side + turns;
    return sum >= 0 && sum <= 3 ? sum : (sum & 3);
}

Cell neighbour(const Cell& cell, int side) {
    // Indexed by side, so up moves one row toward row 0 and right one column toward higher
    // columns; the side is masked so any int stays inside the tables.
    static constexpr int dx[4] = {0, 1, 0, -1};
    static constexpr int dy[4] = {-1, 0, 1, 0};
    return {cell.x + dx[side & 3], cell.y + dy[side & 3]};
}

PipeConnection::PipeConnection() = default;

PipeConnection::~PipeConnection() {
    // The pieces hold a reference to the game: they go first.
    elements_.clear();
}

void PipeConnection::create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) {
    // Clearing first drops the old pieces, which refer to the old settings, before the new
    // settings replace them.
    clear();
    settings_ = boost::dynamic_pointer_cast<PipeSettings>(settings);
    if (!settings_) TOVRE_THROW_LOGIC_ERROR("PipeConnection::create: the settings are not the pipe's");
    build_board();
}

void PipeConnection::clear() {
    elements_.clear();
    settings_.reset();
}

void PipeConnection::build_board() {
    const PipeSettings& s = *settings_;
    elements_.reserve(s.cells.size());
    for (unsigned int row = 0; row < s.rows; ++row) {
        for (unsigned int column = 0; column < s.columns; ++column) {
            const PipeSettings::Cell& cell = s.cell(int(column), int(row));
            // A negative rotation in the settings marks a piece the player may turn, and it starts
            // at a random quarter turn; a fixed piece keeps the stored value, which the piece
            // reduces modulo 4.
            const bool rotatable = cell.rotation < 0;
            const int rotation = rotatable ? int(tovre::rand() % 4) : cell.rotation;
            // Pushed row by row, so the vector index equals column + row × columns, which is the
            // index element() computes.
            elements_.push_back(boost::make_shared<PipeElement>(
                *this, Cell(int(column), int(row)), s.element_types[std::size_t(cell.element_type)], rotation,
                rotatable));
        }
    }
    // A board that starts solved is turned again (a few times at most).
    for (int pass = 0; pass < max_rerolls && is_complete(); ++pass) {
        // Only rotatable pieces are re-rolled; after max_rerolls passes the board is kept as it
        // stands.
        for (const auto& element : elements_)
            if (element->is_rotatable()) element->set_rotation(int(tovre::rand() % 4));
    }
}

PipeElement* PipeConnection::element(const Cell& cell) const {
    // The negative checks come before the unsigned casts, so negative coordinates cannot wrap to
    // large values and pass the bound.
    if (!settings_ || cell.x < 0 || cell.y < 0 || unsigned(cell.x) >= settings_->columns ||
        unsigned(cell.y) >= settings_->rows)
        return nullptr;
    return elements_[std::size_t(cell.x) + std::size_t(cell.y) * settings_->columns].get();
}

PipeElement* PipeConnection::element_at_cursor() const {
    if (!settings_ || !settings_->cursor_position) return nullptr;
    const math::Point2<int> mouse = settings_->cursor_position();
    const int x = mouse.x - settings_->board_position.x;
    const int y = mouse.y - settings_->board_position.y;
    // Needed because integer division truncates toward zero: 30 pixels left of the board would
    // give -30 / 40 = 0 and pick column 0. With the board at x 100 and 40-pixel cells, a cursor at
    // x 130 gives column 0 and one at x 181 gives column 2.
    if (x < 0 || y < 0) return nullptr;
    return element({x / settings_->cell_size.width, y / settings_->cell_size.height});
}

bool PipeConnection::search(const Cell& start, const Cell& target, Rule rule) const {
    const PipeElement* first = element(start);
    if (!first) return false;
    const PipeSettings& s = *settings_;
    const std::size_t cells = s.cells.size();
    // One flag per cell and side: index = cell index + side x cells.
    std::vector<bool> visited(cells * 4, false);
    const auto index = [&](const Cell& c) { return std::size_t(c.x) + std::size_t(c.y) * s.columns; };
    struct Entry {
        Cell cell;
        int side;
    };
    std::vector<Entry> stack;
    // The search starts from the openings of the start piece only, each turned by its rotation
    // into a board side; the start piece's passages are not followed, and its state is not
    // checked.
    for (int opening : first->type().openings) {
        const int side = rotate_side(opening, first->rotation());
        visited[index(start) + std::size_t(side) * cells] = true;
        stack.push_back({start, side});
    }
    while (!stack.empty()) {
        const Entry entry = stack.back();
        stack.pop_back();
        // Each stack entry is a side that a piece lets the flow out by; the piece across that side
        // is entered at the opposite side, so leaving by right (1) enters the neighbour at left
        // (3).
        const Cell next = neighbour(entry.cell, entry.side);
        const int entry_side = opposite_side(entry.side);
        const PipeElement* piece = element(next);
        // Off the board, or a piece that turns: the flow stops.
        if (!piece || !piece->is_idle()) continue;
        // The target counts only when it is entered, under the complete rule at an opening and
        // under the fed rule also at either end of a passage; otherwise the search goes on through
        // its passages.
        if (next == target &&
            (rule == Rule::complete ? piece->has_opening(entry_side) : piece->accepts_flow(entry_side)))
            return true;
        piece->for_each_exit(entry_side, [&](int exit) {
            // Marking each (cell, exit side) once limits the work to four entries per cell and
            // keeps closed loops of pipe from cycling forever.
            const std::size_t flag = index(next) + std::size_t(exit) * cells;
            if (!visited[flag]) {
                visited[flag] = true;
                stack.push_back({next, exit});
            }
        });
    }
    return false;
}

bool PipeConnection::is_joined(const Cell& start, const Cell& target) const {
    // search dereferences the settings, so they are checked first.
    return settings_ && search(start, target, Rule::complete);
}

bool PipeConnection::is_fed(const Cell& cell) const {
    if (!settings_) return false;
    for (const PipeSettings::Connection& c : settings_->connections)
        if (search({c.start_column, c.start_row}, cell, Rule::fed)) return true;
    return false;
}

bool PipeConnection::is_complete() {
    if (!settings_) return true;
    for (const PipeSettings::Connection& c : settings_->connections)
        if (!is_joined({c.start_column, c.start_row}, {c.target_column, c.target_row})) return false;
    return true;
}

void PipeConnection::on_update(float seconds) {
    ProfileScope scope("PipeConnection::update()");
    for (const auto& element : elements_) element->update(seconds);
}

void PipeConnection::draw(Lark::Graphics& g) {
    // Two passes, so pieces in motion, whose raised or turning pictures may be larger than a cell,
    // are drawn over their idle neighbours.
    for (const auto& element : elements_)
        if (element->is_idle()) element->draw(g);
    for (const auto& element : elements_)
        if (!element->is_idle()) element->draw(g);
}

bool PipeConnection::on_select_press() {
    PipeElement* piece = element_at_cursor();
    // False when no piece is under the cursor or when the piece refuses the turn because it is
    // fixed, rising or settling.
    return piece && piece->rotate(PipeElement::clockwise);
}

void PipeConnection::on_context_press() {
    if (PipeElement* piece = element_at_cursor()) piece->rotate(PipeElement::counter_clockwise);
}

boost::shared_ptr<Lark::MemoryImage> PipeConnection::image(const std::string& path) {
    auto found = images_.find(path);
    if (found != images_.end()) return found->second;
    boost::shared_ptr<Lark::MemoryImage> loaded;
    if (larkui::Skin* skin = larkui::Skin::primary()) loaded = skin->image_ptr(path, true);
    // Without a primary skin the empty result is cached as well, so that path is not looked up
    // again later.
    images_.emplace(path, loaded);
    return loaded;
}

}  // namespace tovre::pipe
