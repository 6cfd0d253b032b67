// Helpers of the mini-game screen's tests: what wins the demo games. The
// pipe solver finds rotations that join every connection and turns them
// into clicks (left: a quarter turn clockwise, right: counter-clockwise);
// the puzzle helper finds the next piece to drag home and a pixel of it to
// take it by; the gears helper finds a chain of loose gears that joins the
// start to the finish. MiniGameFixture opens a mini-game screen over a base screen
// (the demo skins and data) and plays clicks and drags through the screen
// system's input.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "tests/gui/over_base_screen.h"

namespace tovre::varnok::gui {
class MiniGameScreen;
}

namespace tovre::pipe {
class PipeConnection;
}
namespace tovre::puzzle {
class Puzzle;
}
namespace tovre::gears {
class Gears;
}

namespace minigame_test {

struct Click {
    int x, y;
    int button;  // 1 left, 3 right
    bool operator==(const Click&) const = default;
};

// The clicks (at the cells' middles, in screen pixels) that turn the
// rotatable pieces into a solution; the board is left as it was. Empty
// when the board has no solution.
std::vector<Click> pipe_solution(tovre::pipe::PipeConnection& game);

struct Drag {
    int from_x, from_y, to_x, to_y;
};

// The first loose piece (in list order) that can be taken at a pixel of
// the screen outside `avoid`, and where the cursor must go for the piece to
// lie at its home; none when every piece is attached.
std::optional<Drag> next_puzzle_drag(const tovre::puzzle::Puzzle& game, const Lark::IntRect& avoid);

// The drags that win a gears board as it was laid out: a chain of loose
// gears from the start gear to the finish gear (tests/gears/demo_plan.h),
// each taken by its middle (the first loose gear of its type) and let go
// over its point. Empty when the board has no such chain.
std::vector<Drag> gears_solution(tovre::gears::Gears& game);

// "x y button" per click / "x0 y0 x1 y1" per drag, separated by blanks.
std::string script_words(const std::vector<Click>& clicks);
std::string script_words(const std::vector<Drag>& drags);

class MiniGameFixture : public gui_test::OverBaseScreen {
protected:
    MiniGameFixture();
    ~MiniGameFixture() override;

    // Seeds the random numbers, makes the screen, pushes it over the base
    // with the session controller and steps until it is on top.
    void open(const std::string& type, const std::string& node, std::uint32_t seed = 7);
    tovre::pipe::PipeConnection& pipe();
    tovre::puzzle::Puzzle& puzzle();
    tovre::gears::Gears& gears();

    // A press and a release at the point (the mouse moved there first).
    void press(std::uint32_t down, std::uint32_t up, int x, int y);
    // The click, then steps until every pipe piece rests again.
    void play_click(const Click& click);
    // A press at the drag's start, a step, the move, a step, the release and
    // a step.
    void play_drag(const Drag& drag);
    // Drags the puzzle's pieces home one by one, each worked out on the
    // board as the drags before left it (never on the close button), and
    // returns them.
    std::vector<Drag> play_puzzle_drags();

    std::shared_ptr<tovre::varnok::gui::MiniGameScreen> screen;
};

}  // namespace minigame_test
