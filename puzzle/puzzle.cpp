/*
 * Cuts a picture into pieces by flood-filling the mask's colour regions, gives each piece an image
 * and a shadow, and scatters the loose pieces around the board at random. Each frame, update moves
 * a caught piece with the cursor and advances an attached piece's fly-in with growing speed, and
 * draw blends the piece from where it was dropped to its home. Pieces keep a reference to the
 * Puzzle and read the cursor, the board position and the settings through it. create must
 * therefore run before any other call, and the pieces must be destroyed before the game.
 */
#include "puzzle/puzzle.h"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <cmath>
#include <cstdint>
#include <limits>

#include "framework/graphics/color.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "puzzle/puzzle_settings.h"
#include "puzzle/zones.h"
#include "tovre/exception.h"
#include "tovre/math/float_to_int.h"
#include "tovre/profiler.h"

namespace tovre::puzzle {

namespace {

const char* const catch_sound = "data//sound//game//puzzle//element_catch";
const char* const release_correct_sound = "data//sound//game//puzzle//element_release_correct";
const char* const release_wrong_sound = "data//sound//game//puzzle//element_release_wrong";

// Sums of positions read from the file wrap as 32-bit numbers do.
int wrap_add(int a, int b) { return int(std::uint32_t(a) + std::uint32_t(b)); }

// Copies width × height row-major pixels into a new image; pixels must hold at least that many
// entries.
boost::shared_ptr<Lark::MemoryImage> make_image(int width, int height, const std::vector<std::uint32_t>& pixels) {
    auto image = boost::make_shared<Lark::MemoryImage>();
    image->create(width, height);
    image->set_bits(pixels.data(), width, height);
    return image;
}

}  // namespace

boost::shared_ptr<Lark::MemoryImage> load_puzzle_image(const std::string& path) {
    boost::shared_ptr<Lark::MemoryImage> image;
    // With no primary skin the pointer stays null, and the check below throws.
    if (larkui::Skin* skin = larkui::Skin::primary()) image = skin->image_ptr(path, true);
    if (!image || image->get_width() <= 0 || image->get_height() <= 0)
        TOVRE_THROW_RUNTIME_ERROR("Could not load image: " + path);
    return image;
}

// ------------------------------------------------------------------ Piece

Piece::Piece(Puzzle& puzzle, const IntPoint& home, boost::shared_ptr<Lark::MemoryImage> image,
             boost::shared_ptr<Lark::MemoryImage> shadow)
    : puzzle_(puzzle), home_(home), image_(std::move(image)), shadow_(std::move(shadow)) {}

Piece::~Piece() = default;

int Piece::width() const { return image_->get_width(); }
int Piece::height() const { return image_->get_height(); }

// Example: board at (100,50) and home (30,20) give (130,70).
IntPoint Piece::home_on_screen() const {
    const IntPoint board = puzzle_.board_position();
    return {wrap_add(board.x, home_.x), wrap_add(board.y, home_.y)};
}

// The offset keeps the grab point under the cursor: position (200,100) and cursor (210,115) give
// (-10,-15), which update adds back to the cursor.
void Piece::take() {
    if (attached_) return;
    caught_ = true;
    const IntPoint cursor = puzzle_.cursor_position();
    grab_offset_ = {wrap_add(position_.x, -cursor.x), wrap_add(position_.y, -cursor.y)};
    larkui::play_sound(catch_sound, false);
}

// on_select_release calls this on every piece, so the guard turns every piece that is not caught
// into a no-op. Resetting progress and speed starts the fly-in that update advances. The attach
// callback is optional.
void Piece::release() {
    if (!caught_ || attached_) return;
    caught_ = false;
    if (is_near_home()) {
        attached_ = true;
        progress_ = 0.0f;
        speed_ = puzzle_.settings().initial_speed;
        if (puzzle_.settings().attach) puzzle_.settings().attach();
    }
    larkui::play_sound(attached_ ? release_correct_sound : release_wrong_sound, false);
}

// The unsigned differences wrap, but the squares mod 2^32 match the signed squares. Example: home
// (130,70) and position (127,74) give dx 3 and dy 2^32-4, whose square wraps to 16; 9+16 = 25 is
// within a distance of 5.
bool Piece::is_near_home() const {
    const IntPoint home = home_on_screen();
    const std::uint32_t dx = std::uint32_t(home.x) - std::uint32_t(position_.x);
    const std::uint32_t dy = std::uint32_t(home.y) - std::uint32_t(position_.y);
    const std::uint32_t distance = puzzle_.settings().attach_distance;
    return dx * dx + dy * dy <= distance * distance;
}

// Skips the fly-in: the piece counts for is_complete at once and draws at home.
void Piece::fix_in_place() {
    attached_ = true;
    placed_ = true;
    progress_ = 1.0f;
}

bool Piece::contains(const IntPoint& point) const {
    // 64-bit differences cannot overflow for any pair of int positions.
    const std::int64_t x = std::int64_t(point.x) - position_.x;
    const std::int64_t y = std::int64_t(point.y) - position_.y;
    if (x < 0 || y < 0 || x >= width() || y >= height()) return false;
    const std::uint32_t pixel = image_->get_bits()[std::size_t(y) * std::size_t(width()) + std::size_t(x)];
    // The top byte of the pixel is its alpha.
    return (pixel >> 24) >= 10;
}

// The caught piece moves first, so is_near_home below sees this frame's position.
void Piece::update(float seconds) {
    if (caught_) {
        const IntPoint cursor = puzzle_.cursor_position();
        position_ = {wrap_add(cursor.x, grab_offset_.x), wrap_add(cursor.y, grab_offset_.y)};
    }
    if (attached_ && !placed_) {
        // Example: initial_speed 2, acceleration 4 and 0.1 s give speed 2.4 and progress 0.24.
        // Progress is clamped at 1, which ends the flight.
        speed_ += seconds * puzzle_.settings().acceleration;
        progress_ += seconds * speed_;
        if (progress_ >= 1.0f) {
            placed_ = true;
            progress_ = 1.0f;
        }
    }
    // Every piece may set the code in the same update, so a later piece in the list overwrites an
    // earlier one's.
    if (caught_)
        puzzle_.set_state(is_near_home() ? 3 : 2);
    else if (!attached_ && puzzle_.piece_under_cursor() == this)
        puzzle_.set_state(1);
}

void Piece::draw(Lark::Graphics& g) {
    const IntPoint shift = puzzle_.settings().shadow_offset;
    // A loose piece casts its shadow at the full shadow offset beneath it.
    if (!attached_) {
        g.draw_image(shadow_.get(), wrap_add(position_.x, shift.x), wrap_add(position_.y, shift.y));
        g.draw_image(image_.get(), position_.x, position_.y);
        return;
    }
    const IntPoint home = home_on_screen();
    // Example: position (200,100), home (130,70) and progress 0.5 give (165,85). The shadow offset
    // shrinks with 1 - progress, so with a shift of (4,4) the shadow lands at (167,87) and meets
    // the piece at home.
    const float x = float(position_.x) + (float(home.x) - float(position_.x)) * progress_;
    const float y = float(position_.y) + (float(home.y) - float(position_.y)) * progress_;
    const float rest = 1.0f - progress_;
    g.draw_image_at_float(shadow_.get(), x + rest * float(shift.x), y + rest * float(shift.y));
    g.draw_image_at_float(image_.get(), x, y);
}

// ------------------------------------------------------------------ Puzzle

Puzzle::Puzzle() = default;

Puzzle::~Puzzle() {
    // The pieces hold a reference to the game: they go first.
    pieces_.clear();
}

void Puzzle::create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) {
    clear();
    // If the cast fails, the game has already been cleared and stays empty.
    settings_ = boost::dynamic_pointer_cast<PuzzleSettings>(settings);
    if (!settings_) TOVRE_THROW_LOGIC_ERROR("Puzzle::create: the settings are not the puzzle's");
    lay_out();
}

void Puzzle::clear() {
    pieces_.clear();
    board_.reset();
    settings_.reset();
}

IntPoint Puzzle::cursor_position() const {
    // The cursor callback is optional; without it, or before create, the cursor is at (0,0).
    return settings_ && settings_->cursor_position ? settings_->cursor_position() : IntPoint(0, 0);
}

IntPoint Puzzle::board_position() const { return settings_ ? settings_->board_position : IntPoint(0, 0); }

// Needs settings_ to be set. The strips do not overlap: the strips above and below span the whole
// width, while the left and right ones lie only between the board's top and bottom. Example: an
// 800×600 area with a 400×300 board at (200,100) gives strips of 80000, 160000, 60000 and 60000.
void Puzzle::lay_out() {
    const PuzzleSettings& s = *settings_;
    board_ = load_puzzle_image(s.board_file);

    const float w = float(s.play_area_size.x), h = float(s.play_area_size.y);
    const float x = float(s.board_position.x), y = float(s.board_position.y);
    const float r = x + float(board_->get_width()), b = y + float(board_->get_height());
    ZoneCompound free_space;
    free_space.add(boost::make_shared<ZoneBox>(0.0f, 0.0f, w, y));  // above the board
    free_space.add(boost::make_shared<ZoneBox>(0.0f, b, w, h));     // below
    free_space.add(boost::make_shared<ZoneBox>(0.0f, y, x, b));     // left
    free_space.add(boost::make_shared<ZoneBox>(r, y, w, b));        // right

    std::vector<boost::shared_ptr<Piece>> cut = PieceCutter(*this, s).cut();
    pieces_.reserve(cut.size());
    for (auto& piece : cut) {
        boost::shared_ptr<Zone> zone = free_space.random_zone();
        if (!zone) {
            // Rounding left the draw beyond the last strip: the last strip
            // with room (the last strip when none has room).
            for (const auto& child : free_space.children())
                if (child->area() > 0.0f) zone = child;
            if (!zone) zone = free_space.children().back();
        }
        // Every child is a ZoneBox, because only ZoneBoxes were added above.
        const auto& box = static_cast<const ZoneBox&>(*zone);
        const float pw = float(piece->width()), ph = float(piece->height());
        // The strip shrinks by the piece's size so that the whole piece fits inside. Example: a
        // strip from 0 to 200 with a piece 50 wide lets x run over 0..150. A piece 250 wide
        // collapses the range to the left edge.
        const float right = box.left() < box.right() - pw ? box.right() - pw : box.left();
        const float bottom = box.top() < box.bottom() - ph ? box.bottom() - ph : box.top();
        const Point at = ZoneBox(box.left(), box.top(), right, bottom).random_point();
        // Saturates instead of overflowing for coordinates beyond int.
        piece->set_position({tovre::math::saturating_int<int>(at.x), tovre::math::saturating_int<int>(at.y)});
        pieces_.push_back(std::move(piece));
    }
}

Piece* Puzzle::piece_under_cursor() const {
    const IntPoint cursor = cursor_position();
    // The walk goes backwards because later pieces are drawn on top, so the visible one is picked.
    for (auto it = pieces_.rbegin(); it != pieces_.rend(); ++it)
        if (!(*it)->is_attached() && (*it)->contains(cursor)) return it->get();
    return nullptr;
}

void Puzzle::draw(Lark::Graphics& g) {
    if (board_) g.draw_image(board_.get(), board_position().x, board_position().y);
    // Attached pieces are drawn first, so loose ones stay on top of them.
    for (const auto& piece : pieces_)
        if (piece->is_attached()) piece->draw(g);
    for (const auto& piece : pieces_)
        if (!piece->is_attached()) piece->draw(g);
}

bool Puzzle::on_select_press() {
    Piece* piece = piece_under_cursor();
    if (!piece) return false;
    piece->take();
    return true;
}

void Puzzle::on_select_release() {
    for (const auto& piece : pieces_) piece->release();
}

bool Puzzle::is_complete() {
    for (const auto& piece : pieces_)
        if (!piece->is_placed()) return false;
    return true;
}

void Puzzle::on_update(float seconds) {
    ProfileScope scope("Puzzle::on_update()");
    for (const auto& piece : pieces_) piece->update(seconds);
}

// ------------------------------------------------------------------ PieceCutter

PieceCutter::PieceCutter(Puzzle& puzzle, const PuzzleSettings& settings) : puzzle_(puzzle), settings_(settings) {}

std::vector<boost::shared_ptr<Piece>> PieceCutter::cut() {
    boost::shared_ptr<Lark::MemoryImage> picture = load_puzzle_image(settings_.picture_file);
    boost::shared_ptr<Lark::MemoryImage> mask = load_puzzle_image(settings_.mask_file);
    const int mw = mask->get_width(), mh = mask->get_height();
    const int pw = picture->get_width();
    // Pixels are taken from the picture at mask coordinates with the picture's own stride, so the
    // picture must cover the mask.
    if (pw < mw || picture->get_height() < mh)
        TOVRE_THROW_RUNTIME_ERROR("The puzzle picture " + settings_.picture_file + " is smaller than its mask " +
                                  settings_.mask_file);
    const std::uint32_t* mask_bits = mask->get_bits();
    const std::uint32_t* picture_bits = picture->get_bits();
    const std::uint64_t opacity = settings_.shadow_opacity;

    // The region each pixel was taken by (0: none yet), so that one pass
    // over the mask serves as both the taken and the per-region visited set.
    std::vector<std::uint32_t> region_of(std::size_t(mw) * std::size_t(mh), 0);
    std::vector<boost::shared_ptr<Piece>> pieces;
    std::vector<IntPoint> stack;
    std::vector<IntPoint> visited;
    // Region numbers start at 1, so 0 in region_of can mean untaken.
    std::uint32_t region = 0;
    const auto at = [mw](int x, int y) { return std::size_t(y) * std::size_t(mw) + std::size_t(x); };

    for (int sx = 0; sx < mw; ++sx) {
        for (int sy = 0; sy < mh; ++sy) {
            if (region_of[at(sx, sy)] != 0) continue;
            ++region;
            const Lark::Color colour(mask_bits[at(sx, sy)]);
            region_of[at(sx, sy)] = region;
            stack.assign(1, {sx, sy});
            visited.assign(1, {sx, sy});
            int min_x = sx, max_x = sx, min_y = sy, max_y = sy;
            // A depth-first fill. Each pixel is marked before it is pushed, so it enters the stack
            // and visited only once.
            while (!stack.empty()) {
                const IntPoint p = stack.back();
                stack.pop_back();
                const IntPoint next[4] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
                for (const IntPoint& n : next) {
                    if (n.x < 0 || n.y < 0 || n.x >= mw || n.y >= mh || region_of[at(n.x, n.y)] != 0) continue;
                    if (Lark::Color(mask_bits[at(n.x, n.y)]) != colour) continue;
                    region_of[at(n.x, n.y)] = region;
                    stack.push_back(n);
                    visited.push_back(n);
                    min_x = std::min(min_x, n.x);
                    max_x = std::max(max_x, n.x);
                    min_y = std::min(min_y, n.y);
                    max_y = std::max(max_y, n.y);
                }
            }
            // The piece's box is the bounding box of its region.
            const int w = max_x - min_x + 1, h = max_y - min_y + 1;
            std::vector<std::uint32_t> image(std::size_t(w) * std::size_t(h), 0);
            std::vector<std::uint32_t> shadow(image.size(), 0);
            for (const IntPoint& p : visited) {
                const std::uint32_t pixel = picture_bits[std::size_t(p.y) * std::size_t(pw) + std::size_t(p.x)];
                const std::size_t i = std::size_t(p.y - min_y) * std::size_t(w) + std::size_t(p.x - min_x);
                image[i] = pixel;
                // The shadow alpha is the picture alpha × opacity / 256, capped at 255. Example:
                // alpha 255 with opacity 128 gives 127, and with 400 gives 398, capped to 255. The
                // RGB channels stay 0, so the shadow is black.
                const std::uint64_t alpha = std::min<std::uint64_t>(((pixel >> 24) * opacity) >> 8, 255);
                shadow[i] = std::uint32_t(alpha) << 24;
            }
            auto piece = boost::make_shared<Piece>(puzzle_, IntPoint(min_x, min_y), make_image(w, h, image),
                                                   make_image(w, h, shadow));
            // Only opaque black regions start in place.
            if (colour == Lark::Color(0, 0, 0, 255)) piece->fix_in_place();
            pieces.push_back(std::move(piece));
        }
    }
    return pieces;
}

}  // namespace tovre::puzzle
