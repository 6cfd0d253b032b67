/*
 * Works out the input that wins each demo game by reading the boards, and plays that input through
 * the screen system for MiniGameFixture. The pipe solver searches with `reach`, turning pieces in
 * place while it searches. It then turns the change in each piece's rotation into clicks and puts
 * every rotation back. The puzzle and gears helpers only read the game's state. The fixture's
 * methods send raw mouse messages and step the system between the press, the move and the release.
 */
#include "tests/gui/minigames/minigame_support.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "gears/gears.h"
#include "gears/gears_board.h"
#include "gui/minigames/minigame_screen.h"
#include "larkui/buttons.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "pipe/pipe_settings.h"
#include "platform/messages.h"
#include "puzzle/puzzle.h"
#include "tests/gears/demo_plan.h"
#include "tovre/random.h"

namespace minigame_test {

namespace {

using tovre::pipe::Cell;
using tovre::pipe::PipeConnection;
using tovre::pipe::PipeElement;

// Depth-first: the path may not cross itself; rotatable pieces on it take
// the rotations tried, the others keep theirs.
bool reach(PipeConnection& game, const Cell& cell, int entry, const Cell& target, std::set<std::pair<int, int>>& path,
           std::map<std::pair<int, int>, int>& chosen) {
    PipeElement* piece = game.element(cell);
    // A null piece (a cell off the board) or a cell already on the path ends this branch, so the
    // path never crosses itself.
    if (!piece || path.count({cell.x, cell.y})) return false;
    const auto key = std::make_pair(cell.x, cell.y);
    // The target only has to be open on the side the path enters by; it is never turned.
    if (cell == target) return piece->has_opening(entry);
    const int first = piece->rotation();
    // A piece is tried in other rotations only if it can be turned and no earlier connection has
    // fixed its rotation. That way connections that share a cell agree on it.
    const bool free = piece->is_rotatable() && !chosen.count(key);
    // Four rotations for a free piece; a fixed one is tried only as it stands.
    for (int turn = 0; turn < (free ? 4 : 1); ++turn) {
        piece->set_rotation(first + turn);
        path.insert(key);
        // Stores the rotation now being tried, so deeper calls and later connections that pass
        // through this cell keep it.
        if (free) chosen[key] = piece->rotation();
        bool found = false;
        // Once one exit reaches the target, the remaining exits are skipped.
        for (int exit : piece->exits(entry))
            if (!found && reach(game, tovre::pipe::neighbour(cell, exit), tovre::pipe::opposite_side(exit), target,
                                path, chosen))
                found = true;
        if (found) return true;
        // Backtracks by taking the cell off the path and out of `chosen` before the next rotation
        // is tried.
        path.erase(key);
        if (free) chosen.erase(key);
    }
    // On failure the piece gets back the rotation it had on entry.
    piece->set_rotation(first);
    return false;
}

}  // namespace

std::vector<Click> pipe_solution(PipeConnection& game) {
    const tovre::pipe::PipeSettings& s = game.settings();
    std::vector<int> before;
    // Rotations before the search, one per element in list order, for the clicks and for the
    // restore below.
    for (const auto& e : game.elements()) before.push_back(e->rotation());
    std::map<std::pair<int, int>, int> chosen;
    bool solved = true;
    // Connections are searched in order and share `chosen`, so each search works on the rotations
    // fixed by the ones before it.
    for (const auto& c : s.connections) {
        const Cell start{c.start_column, c.start_row}, target{c.target_column, c.target_row};
        PipeElement* first = game.element(start);
        bool found = false;
        // The start piece keeps its rotation. Each of its openings, turned by that rotation, is
        // tried as the first step, with the start cell already on the path.
        for (int opening : first->type().openings) {
            const int side = tovre::pipe::rotate_side(opening, first->rotation());
            std::set<std::pair<int, int>> path{{start.x, start.y}};
            if (reach(game, tovre::pipe::neighbour(start, side), tovre::pipe::opposite_side(side), target, path,
                      chosen)) {
                found = true;
                break;
            }
        }
        solved = solved && found;
    }
    // Each path being found is not enough; the board as turned must also report itself complete.
    solved = solved && game.is_complete();
    std::vector<Click> clicks;
    for (std::size_t i = 0; i < game.elements().size(); ++i) {
        PipeElement& e = *game.elements()[i];
        // The quarter turns each piece needs, modulo 4. For example, a piece that went from 3 to 1
        // needs (1 - 3 + 4) % 4 = 2 turns, so two left clicks; 3 turns become a single right
        // click, one quarter back.
        const int turns = (e.rotation() - before[i] + 4) % 4;
        // The middle of the cell, from the board position and the cell size.
        const int x = s.board_position.x + e.cell().x * s.cell_size.width + s.cell_size.width / 2;
        const int y = s.board_position.y + e.cell().y * s.cell_size.height + s.cell_size.height / 2;
        if (turns == 3)
            clicks.push_back({x, y, 3});
        else
            for (int t = 0; t < turns; ++t) clicks.push_back({x, y, 1});
        // Puts the board back as it was before the search.
        e.set_rotation(before[i]);
    }
    // Without a full solution, no partial clicks are returned.
    if (!solved) clicks.clear();
    return clicks;
}

std::optional<Drag> next_puzzle_drag(const tovre::puzzle::Puzzle& game, const Lark::IntRect& avoid) {
    const auto& pieces = game.pieces();
    // The piece a press at p takes: the last loose one that holds p.
    const auto taken_at = [&](const tovre::puzzle::IntPoint& p) -> const tovre::puzzle::Piece* {
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
            if (!(*it)->is_attached() && (*it)->contains(p)) return it->get();
        return nullptr;
    };
    const auto avoided = [&](int x, int y) {
        return x >= avoid.x && y >= avoid.y && x < avoid.x + avoid.width && y < avoid.y + avoid.height;
    };
    for (const auto& piece : pieces) {
        if (piece->is_attached()) continue;
        // From the middle outward, so that the pointer takes the piece well
        // inside its outline.
        const int w = piece->width(), h = piece->height();
        // Rings grow outward from the middle. Ring r is the border of the square of pixels whose
        // larger offset is r; ring 1, for example, is the 8 pixels around the centre.
        for (int ring = 0; ring < std::max(w, h); ++ring)
            for (int dy = -ring; dy <= ring; ++dy)
                for (int dx = -ring; dx <= ring; ++dx) {
                    if (std::max(std::abs(dx), std::abs(dy)) != ring) continue;
                    const int x = piece->position().x + w / 2 + dx, y = piece->position().y + h / 2 + dy;
                    // Pixels off the 800 x 600 screen or inside `avoid` are skipped.
                    if (x < 0 || y < 0 || x >= 800 || y >= 600 || avoided(x, y)) continue;
                    // The pixel must take this very piece, and not a loose piece drawn over it.
                    if (taken_at({x, y}) != piece.get()) continue;
                    const tovre::puzzle::IntPoint home = piece->home_on_screen();
                    // The release point keeps the offset of the grab inside the piece: it is the
                    // press point moved by (home - position).
                    return Drag{x, y, x + home.x - piece->position().x, y + home.y - piece->position().y};
                }
    }
    return std::nullopt;
}

std::vector<Drag> gears_solution(tovre::gears::Gears& game) {
    const tovre::gears::Gears::Impl_& board = game.impl();
    std::vector<Drag> drags;
    std::set<const tovre::gears::Gear*> taken;
    // For each drop of the plan, takes the first free gear of the drop's type not used yet. A drop
    // with no such gear adds no drag.
    for (const gears_test::Drop& drop : gears_test::plan_chain(board))
        for (const auto& gear : board.gears) {
            if (gear->state != tovre::gears::Gear::State::free || gear->type != drop.type || taken.count(gear.get()))
                continue;
            taken.insert(gear.get());
            const tovre::math::Point2f to = board.points[drop.point].position;
            // The press is at the gear's centre and the release at the point's position, both
            // truncated to whole pixels.
            drags.push_back({int(gear->position.x), int(gear->position.y), int(to.x), int(to.y)});
            break;
        }
    return drags;
}

std::string script_words(const std::vector<Click>& clicks) {
    std::string words;
    for (const Click& c : clicks)
        words += std::to_string(c.x) + " " + std::to_string(c.y) + " " + std::to_string(c.button) + " ";
    return words;
}

std::string script_words(const std::vector<Drag>& drags) {
    std::string words;
    for (const Drag& d : drags)
        words += std::to_string(d.from_x) + " " + std::to_string(d.from_y) + " " + std::to_string(d.to_x) + " " +
                 std::to_string(d.to_y) + " ";
    return words;
}

// ------------------------------------------------------------------ MiniGameFixture

MiniGameFixture::MiniGameFixture() = default;
MiniGameFixture::~MiniGameFixture() = default;

void MiniGameFixture::open(const std::string& type, const std::string& node, std::uint32_t seed) {
    // Seeded before the screen is made, so the layout is the same in every run; the default seed
    // is 7.
    tovre::srand(seed);
    screen.reset(tovre::varnok::gui::create_minigame_screen(system(), type, node));
    controller().push_modal_screen(screen);
    // Waits up to 50 steps for the push to finish, then fails the test if the screen is not on
    // top.
    for (int i = 0; i < 50 && top() != screen.get(); ++i) step();
    ASSERT_EQ(top(), screen.get());
}

tovre::pipe::PipeConnection& MiniGameFixture::pipe() {
    // Meant only for a screen whose game is a pipe board; puzzle and gears below work the same way
    // for their games.
    return *dynamic_cast<tovre::pipe::PipeConnection*>(screen->game());
}

tovre::puzzle::Puzzle& MiniGameFixture::puzzle() { return *dynamic_cast<tovre::puzzle::Puzzle*>(screen->game()); }

tovre::gears::Gears& MiniGameFixture::gears() { return *dynamic_cast<tovre::gears::Gears*>(screen->game()); }

void MiniGameFixture::play_drag(const Drag& drag) {
    move(drag.from_x, drag.from_y);
    // Sends the press straight to the system, with a step before the move and another before the
    // release, so the game sees a press, then a drag, then a drop.
    system().process_message(platform::msg::left_button_down, 0, platform::make_point_param(drag.from_x, drag.from_y));
    step();
    move(drag.to_x, drag.to_y);
    step();
    system().process_message(platform::msg::left_button_up, 0, platform::make_point_param(drag.to_x, drag.to_y));
    step();
}

void MiniGameFixture::press(std::uint32_t down, std::uint32_t up, int x, int y) {
    move(x, y);
    // The press and the release are sent with no step between them.
    system().process_message(down, 0, platform::make_point_param(x, y));
    system().process_message(up, 0, platform::make_point_param(x, y));
}

void MiniGameFixture::play_click(const Click& click) {
    if (click.button == 1)
        press(platform::msg::left_button_down, platform::msg::left_button_up, click.x, click.y);
    else
        press(platform::msg::right_button_down, platform::msg::right_button_up, click.x, click.y);
    // Steps up to 300 times until every pipe piece is idle. This reads pipe(), so it serves only
    // the pipe game.
    for (int i = 0; i < 300; ++i) {
        step();
        bool idle = true;
        for (const auto& e : pipe().elements()) idle = idle && e->is_idle();
        if (idle) return;
    }
    ADD_FAILURE() << "the board did not come to rest";
}

std::vector<Drag> MiniGameFixture::play_puzzle_drags() {
    const tovre::larkui::Control& close = screen->close_button();
    // The close button's rectangle, so no drag starts on it and closes the screen.
    const Lark::IntRect avoid(close.position().x, close.position().y, close.dimensions().width,
                              close.dimensions().height);
    std::vector<Drag> drags;
    while (auto drag = next_puzzle_drag(puzzle(), avoid)) {
        // Stops after 40 drags and fails, so a piece that never attaches cannot make the loop run
        // forever.
        if (drags.size() >= 40) {
            ADD_FAILURE() << "more drags than pieces";
            break;
        }
        drags.push_back(*drag);
        play_drag(*drag);
    }
    return drags;
}

}  // namespace minigame_test
