// The jigsaw mini-game. A picture is cut into pieces along the colour
// regions of a mask of the same size (4-connected areas of one colour; a
// mask pixel of alpha 0 counts as opaque); the pieces are scattered over the
// free space of the play area around the board picture; the player drags
// them onto the board, and a piece dropped within the attach distance of its
// home flies into place and stays there. Black mask regions are in place
// from the start. The game is complete when every piece is in place.
//
//   Puzzle game;
//   game.create(boost::make_shared<PuzzleSettings>(document, node, cursor, attach));
//   game.on_select_press();   // catches the piece under the cursor
//   game.update(dt);          // a caught piece follows the cursor
//   game.on_select_release(); // drops it (near home: it flies there)
//
// The piece list is in cutting order (x outer, y inner over the mask); it is
// the drawing order and, walked backwards, the picking order. The state code
// tells the screen the pointer: 1 over a loose piece, 2 dragging, 3 dragging
// within the attach distance of the piece's home.
//
// A picture, mask or board that cannot be loaded, or a picture smaller than
// the mask, makes create raise a runtime error. Main thread only.
#pragma once

#include <boost/shared_ptr.hpp>
#include <string>
#include <vector>

#include "larkui/minigame.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::puzzle {

class Puzzle;
class PuzzleSettings;

using IntPoint = math::Point2<int>;

class Piece {
public:
    // home: the top-left corner of the region's box in picture coordinates;
    // image and shadow: the box's size.
    Piece(Puzzle& puzzle, const IntPoint& home, boost::shared_ptr<Lark::MemoryImage> image,
          boost::shared_ptr<Lark::MemoryImage> shadow);
    ~Piece();

    // A loose piece becomes caught (with the catch sound).
    void take();
    // A caught, loose piece is dropped: near home it starts flying there
    // (the attach callback runs); either way a sound tells which.
    void release();
    void update(float seconds);
    void draw(Lark::Graphics& g);
    // The point lies on the loose piece's box at a pixel of alpha 10 or more.
    bool contains(const IntPoint& point) const;
    // The squared distance from home (on screen) to the position is at most
    // the attach distance squared (32-bit products, compared unsigned).
    bool is_near_home() const;
    // In place from the start (black mask regions).
    void fix_in_place();
    void set_position(const IntPoint& position) { position_ = position; }

    bool is_caught() const { return caught_; }
    bool is_attached() const { return attached_; }
    bool is_placed() const { return placed_; }
    float progress() const { return progress_; }
    float speed() const { return speed_; }
    const IntPoint& home() const { return home_; }
    // The board position plus home.
    IntPoint home_on_screen() const;
    const IntPoint& position() const { return position_; }
    int width() const;
    int height() const;
    Lark::MemoryImage* image() const { return image_.get(); }
    Lark::MemoryImage* shadow() const { return shadow_.get(); }

private:
    Puzzle& puzzle_;
    IntPoint home_;
    IntPoint position_;
    boost::shared_ptr<Lark::MemoryImage> image_;
    boost::shared_ptr<Lark::MemoryImage> shadow_;
    bool caught_ = false;
    IntPoint grab_offset_;
    bool attached_ = false;
    bool placed_ = false;
    float progress_ = 0.0f;
    float speed_ = 0.0f;
};

class Puzzle : public larkui::MiniGameBase {
public:
    Puzzle();
    ~Puzzle() override;

    // clear(), keeps the settings (a PuzzleSettings), then lay_out().
    void create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) override;
    // Drops the settings, the board picture and every piece.
    void clear() override;
    // The board, the attached pieces, then the loose ones.
    void draw(Lark::Graphics& g) override;
    // Catches the piece under the cursor; true when there was one.
    bool on_select_press() override;
    // Every piece is released.
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    // Every piece placed (true without pieces).
    bool is_complete() override;
    void on_update(float seconds) override;

    // Loads the board, cuts the pieces and scatters the loose ones over the
    // four strips around the board (a strip chosen by area).
    void lay_out();
    // The last loose piece in the list that contains the cursor, or null.
    Piece* piece_under_cursor() const;
    IntPoint cursor_position() const;
    IntPoint board_position() const;

    const PuzzleSettings& settings() const { return *settings_; }
    const std::vector<boost::shared_ptr<Piece>>& pieces() const { return pieces_; }
    Lark::MemoryImage* board() const { return board_.get(); }

private:
    boost::shared_ptr<PuzzleSettings> settings_;
    boost::shared_ptr<Lark::MemoryImage> board_;
    std::vector<boost::shared_ptr<Piece>> pieces_;
};

// Cuts the picture into pieces along the mask's colour regions (a
// short-lived helper of Puzzle::lay_out).
class PieceCutter {
public:
    PieceCutter(Puzzle& puzzle, const PuzzleSettings& settings);
    // The pieces in cutting order (x outer, y inner); raises when the
    // picture or the mask cannot be loaded or the picture is smaller than
    // the mask.
    std::vector<boost::shared_ptr<Piece>> cut();

private:
    Puzzle& puzzle_;
    const PuzzleSettings& settings_;
};

// The image of a path through the primary skin, not cached; raises
// "Could not load image: " + path when there is none.
boost::shared_ptr<Lark::MemoryImage> load_puzzle_image(const std::string& path);

}  // namespace tovre::puzzle
