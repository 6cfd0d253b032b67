// The pipe mini-game: a board of pipe pieces that the player turns a
// quarter turn per click (left button clockwise, right button
// counter-clockwise) until every connection of the settings, a pair of
// cells, is joined by one continuous run of pipe.
//
//   PipeConnection game;
//   game.create(boost::make_shared<PipeSettings>(document, node, cursor, action));
//   game.on_select_press();        // turns the piece under the cursor
//   game.update(dt);               // the pieces animate; the flow lights them
//   game.is_complete();
//
// Sides are 0 up, 1 right, 2 down, 3 left; cells are (column, row) with
// rows growing downward. A flow search starts at the openings of a
// connection's start piece and follows the passages of the idle pieces (a
// turning piece blocks every path through it); a connection is joined when
// the search enters its target piece at one of its openings. The pieces ask
// the same search, more leniently (any side of a passage also counts), to
// learn whether the flow reaches them.
//
// Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "larkui/minigame.h"
#include "tovre/math/point2.h"

namespace Lark {
class MemoryImage;
}

namespace tovre::pipe {

class PipeElement;
class PipeSettings;

using Cell = math::Point2<int>;  // (column, row)

// s + r when that lies in 0..3, else its two lowest bits (the sum modulo 4,
// also for negative sums).
int rotate_side(int side, int turns);
// 2 for 0, 3 for 1, 0 for 2, 1 for 3.
inline int opposite_side(int side) { return rotate_side(side, 2); }
// The neighbour of a cell across the side.
Cell neighbour(const Cell& cell, int side);

class PipeConnection : public larkui::MiniGameBase {
public:
    // At most this many passes re-roll a board that starts solved.
    static constexpr int max_rerolls = 10;

    PipeConnection();
    ~PipeConnection() override;

    // clear(), keeps the settings (a PipeSettings) and builds the board:
    // fixed pieces keep their rotation, rotatable ones are turned at random
    // (rand() % 4) and turned again, at most max_rerolls times, while the
    // board is solved.
    void create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) override;
    // Drops the settings and the pieces (the image cache stays).
    void clear() override;
    // Idle pieces first, turning ones on top.
    void draw(Lark::Graphics& g) override;
    // The piece under the cursor turns clockwise (left) or
    // counter-clockwise (right); true when it took the request.
    bool on_select_press() override;
    void on_select_release() override {}
    void on_context_press() override;
    void on_context_release() override {}
    // Every connection joined (true without connections).
    bool is_complete() override;
    // Every piece's update, in board order.
    void on_update(float seconds) override;

    // The piece under the cursor, or null (left of or above the board, or
    // beyond its last row or column).
    PipeElement* element_at_cursor() const;
    // The search from `start` reaches `target` and enters it at an opening.
    bool is_joined(const Cell& start, const Cell& target) const;
    // The search from some connection's start reaches the cell and enters it
    // at an opening or a side of a passage.
    bool is_fed(const Cell& cell) const;

    // The picture of the path, loaded once (through the primary skin, not
    // kept there) and remembered, also when it could not be loaded (empty).
    boost::shared_ptr<Lark::MemoryImage> image(const std::string& path);

    // Valid between create and clear.
    const PipeSettings& settings() const { return *settings_; }
    // In board order: index = column + row x columns.
    const std::vector<boost::shared_ptr<PipeElement>>& elements() const { return elements_; }
    // Null off the board.
    PipeElement* element(const Cell& cell) const;

private:
    enum class Rule { complete, fed };
    bool search(const Cell& start, const Cell& target, Rule rule) const;
    void build_board();

    boost::shared_ptr<PipeSettings> settings_;
    std::vector<boost::shared_ptr<PipeElement>> elements_;
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> images_;
};

}  // namespace tovre::pipe
