// The glide mini-game: a board of rows x columns elements of several kinds.
// The player presses on the board and drags: the row or the column under the
// press, whichever way the cursor first moves (a row on an exact diagonal),
// is lifted out as a line that follows the cursor and wraps round the board.
// Released near an aligned position where it completes runs of at least the
// consume number across the line, it snaps there; every run on the board is
// then consumed (the elements disappear, those above fall, new ones drop in
// from above, which can complete further runs). Released anywhere else it
// slides back. The game is complete when the removed elements reach the
// completion count. A board without a move asks the host for a shuffle
// (need_shuffle / shuffle); a while without removal shows a move as a hint.
//
//     auto settings = boost::make_shared<tovre::glide::GlideSettings>(document, node, cursor, action);
//     tovre::glide::Glide game;
//     game.create(settings);     // a fresh board: no run, at least one move
//     game.update(dt);           // each step; on_select_press/release on clicks
//
// Bad settings (fewer than 3 kinds, rows or columns outside 1..64, a consume
// number outside 2..max(rows, columns), a state of 0 animation rows, a
// picture that does not load) make create fail with a clear error, and so
// does a board on which no move turns up in a bounded number of deals.
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "glide/glide_element.h"
#include "glide/glide_line.h"
#include "glide/glide_settings.h"
#include "larkui/minigame.h"
#include "tovre/math/point2.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace tovre::glide {

// The board's largest side.
constexpr std::int32_t max_board_side = 64;
// Deals tried before a board without a move is given up.
constexpr int max_deals = 100;

struct BoardRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class Glide : public larkui::MiniGameBase {
public:
    using ImageLoader = std::function<boost::shared_ptr<Lark::MemoryImage>(const std::string& path)>;
    using Elements = std::vector<boost::shared_ptr<GlideElement>>;

    Glide();
    ~Glide() override;

    void create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) override;
    // Drops the settings and empties the grid.
    void clear() override;
    void draw(Lark::Graphics& g) override;
    bool on_select_press() override;
    void on_select_release() override;
    void on_context_press() override {}
    void on_context_release() override {}
    bool is_complete() override;
    void on_update(float dt) override;

    // No slide can complete a run (false while a line moves).
    bool need_shuffle() const;
    // A new deal until a move exists; counters, hint and timers stay.
    void shuffle();
    std::int32_t consumed_count() const { return removed_count_; }
    const GlideSettings& settings() const { return *settings_; }

    // ---- geometry ----
    BoardRect board_rect() const;
    bool is_on_board(const math::Point2<int>& point) const;
    math::Point2<int> cell_at(const math::Point2<int>& point) const;
    math::Point2<int> cell_origin(const math::Point2<int>& cell) const;
    bool is_cell_on_board(const math::Point2<int>& cell) const;
    math::Dimensions2<int> cell_size() const { return cell_size_; }

    // The picture of a path, loaded once per game and shared.
    boost::shared_ptr<Lark::MemoryImage> image(const std::string& path);
    // How pictures are loaded: by default the primary skin's image_ptr with
    // its own cache off (tests and tools can put another source in).
    void set_image_loader(ImageLoader loader) { loader_ = std::move(loader); }

    // ---- runs, lines and the board ----
    // A new random board (repeated until a move exists).
    void generate_board();
    // Marks the first move found as the hint (nothing while a line moves).
    void show_hint();
    void clear_hint();
    // The neighbours of the cell along the axis with the kind, backwards
    // ones first, when they and the cell make a run of the consume number;
    // else empty. The cell's own element is not looked at; no wrapping.
    Elements find_run(const math::Point2<int>& cell, int kind, int axis) const;
    bool would_match(const math::Point2<int>& cell, int kind, int axis) const;
    MatchPreview preview_match(const GlideLine& line, std::uint32_t threshold) const;
    void put_line_back(GlideLine& line);

    // ---- what the board holds ----
    GlideElement* element_at(const math::Point2<int>& cell) const;
    // The kind at the cell, -1 for an empty cell.
    int kind_at(const math::Point2<int>& cell) const;
    // Replaces the board by new elements of these kinds, row by row (a
    // prepared position for tests and tools); false when the count or a
    // kind does not fit the settings.
    bool set_board_kinds(const std::vector<int>& kinds);
    const std::list<boost::shared_ptr<GlideLine>>& lines() const { return lines_; }
    const GlideLine* caught_line() const { return caught_.get(); }
    const MatchPreview& match_preview() const { return preview_; }
    bool is_pressed() const { return pressed_; }
    bool is_consuming() const { return consuming_; }
    bool is_check_pending() const { return pending_check_; }
    const math::Point2<int>& drag_direction() const { return direction_; }
    float last_action_time() const { return last_action_time_; }
    std::size_t hint_size() const { return hint_.size(); }

private:
    math::Point2<int> cursor() const;
    void validate_settings();
    int run_length(const math::Point2<int>& cell, int kind, int axis) const;
    boost::shared_ptr<GlideElement>& cell_ref(const math::Point2<int>& cell);
    const boost::shared_ptr<GlideElement>& cell_ref(const math::Point2<int>& cell) const;
    bool board_has_run() const;
    void lift_line(GlideLine& line);
    void drag();
    void advance_lines(float dt);
    void check_runs();
    void update_preview();
    void remove_and_refill();
    void play(const char* sound) const;

    boost::shared_ptr<GlideSettings> settings_;
    std::int32_t removed_count_ = 0;
    bool pressed_ = false;
    math::Point2<int> press_point_;
    math::Point2<int> direction_;
    std::list<boost::shared_ptr<GlideLine>> lines_;
    boost::shared_ptr<GlideLine> caught_;
    math::Dimensions2<int> cell_size_;
    bool pending_check_ = false;
    MatchPreview preview_;
    bool consuming_ = false;
    std::vector<boost::weak_ptr<GlideElement>> hint_;
    float last_action_time_ = 0.0f;
    std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> images_;
    Elements grid_;
    ImageLoader loader_;
};

}  // namespace tovre::glide
