/*
 * Runs a sliding-line matching board: the grid holds one element per cell, and a drag lifts a
 * whole row or column into a line that slides and wraps around, then snaps back into the grid.
 * create validates the settings and deals a board with no ready runs but at least one move. Each
 * on_update drags the caught line, lands finished lines, marks runs of consume_number equal kinds
 * as disappearing, previews the runs the dragged line would make, and removes marked elements once
 * all have finished. Removed cells are then refilled by falling lines of the elements above plus
 * new random ones. grid_, lines_, caught_, preview_, pending_check_ and consuming_ are the state
 * shared by these steps, and every step returns early until create has set settings_ and filled
 * the grid.
 */
#include "glide/glide.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "tovre/exception.h"
#include "tovre/profiler.h"
#include "tovre/random.h"

namespace tovre::glide {

namespace {

constexpr const char* time_for_hint_key = "glide/@time_for_hint";
constexpr float time_for_hint_default = 30.0f;

larkui::ConfigValueReadOnly<float>& time_for_hint_value() {
    // A function-local static, so the value exists before its first use by any other static
    // initializer.
    static larkui::ConfigValueReadOnly<float> v(time_for_hint_key, time_for_hint_default);
    return v;
}

// Registers the value before the application document loads, so that a
// missing key is written back with its default.
const bool registered = [] {
    time_for_hint_value();
    return true;
}();

// Read from the application config on each call; the reference to registered keeps its initializer
// from being dropped.
float time_for_hint() {
    (void)registered;
    return larkui::app_config().get_float(time_for_hint_key, time_for_hint_default);
}

const char* const sound_catch = "data//sound//game//glide//user_catch_line";
const char* const sound_release = "data//sound//game//glide//user_release_line";
const char* const sound_attaching = "data//sound//game//glide//line_attaching";
const char* const sound_falled = "data//sound//game//glide//line_falled";
const char* const sound_disappearing = "data//sound//game//glide//elements_disappearing";

// horizontal gives (1, 0) and any other axis value (0, 1).
math::Point2<int> axis_step(int axis) { return axis == horizontal ? math::Point2<int>(1, 0) : math::Point2<int>(0, 1); }

// v brought into [0, n) by whole multiples of n (n > 0).
std::int32_t wrap_index(std::int32_t v, std::int32_t n) {
    // C++ % truncates towards zero, so wrap_index(-1, 5) takes r = -1 and returns 4, while
    // wrap_index(7, 5) returns 2.
    const std::int32_t r = v % n;
    return r < 0 ? r + n : r;
}

float wrap_float(float v, float lo, float hi) {
    const float length = hi - lo;
    // An empty or inverted range, or a NaN or infinite v, comes back unchanged.
    if (!(length > 0.0f) || !std::isfinite(v)) return v;
    float r = std::fmod(v - lo, length);
    if (r < 0.0f) r += length;
    // A tiny negative r plus length can round up to length itself, which is mapped back to lo.
    if (r >= length) r = 0.0f;
    return lo + r;
}

// A float coordinate truncated towards zero; far outside every board it is
// held at a bound that keeps the arithmetic after it in range.
std::int32_t truncate_coordinate(float v) {
    // Examples: 3.7 gives 3, -3.7 gives -3, and NaN gives 0.
    constexpr float bound = 1073741824.0f;  // 2^30
    if (std::isnan(v)) return 0;
    if (v >= bound) return std::int32_t(bound);
    if (v <= -bound) return -std::int32_t(bound);
    return std::int32_t(std::trunc(v));
}

[[noreturn]] void settings_error(const std::string& what) {
    // The location always names Glide::create, since every settings check runs during create.
    throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::glide::Glide::create"},
                           "Glide::create(): " + what);
}

boost::shared_ptr<Lark::MemoryImage> load_from_skin(const std::string& path) {
    larkui::Skin* skin = larkui::Skin::primary();
    // With no primary skin every load yields an empty pointer, which validate_settings reports as
    // an image that could not be loaded.
    return skin ? skin->image_ptr(path, true) : boost::shared_ptr<Lark::MemoryImage>();
}

}  // namespace

Glide::Glide() : loader_(load_from_skin) {}

Glide::~Glide() = default;

// ---------------------------------------------------------------- set-up

void Glide::create(boost::shared_ptr<larkui::MiniGameSettingsBase> settings) {
    // clear first, so a create that throws leaves no settings or grid from an earlier board
    // behind.
    clear();
    // The cast gives null for settings of another type, which is refused at once.
    settings_ = boost::dynamic_pointer_cast<GlideSettings>(settings);
    if (!settings_) settings_error("the settings are not glide settings");
    validate_settings();
    // The hint timer starts counting at creation.
    last_action_time_ = play_time();
    // Dealing comes after validation because it divides by the kind count and reads the elements'
    // pictures.
    generate_board();
}

void Glide::clear() {
    settings_.reset();
    grid_.clear();
}

void Glide::validate_settings() {
    const GlideSettings& s = *settings_;
    const std::string kinds = std::to_string(s.elements.size());
    // At least 3 kinds, because generate_board may bar 2 kinds from a cell and must still have one
    // left to pick.
    if (s.elements.size() < 3) settings_error("at least 3 element kinds are needed, " + kinds + " given");
    if (s.rows < 1 || s.rows > max_board_side || s.columns < 1 || s.columns > max_board_side)
        settings_error("the board needs 1 to " + std::to_string(max_board_side) + " rows and columns, not " +
                       std::to_string(s.rows) + " x " + std::to_string(s.columns));
    const std::uint32_t longest = std::uint32_t(std::max(s.rows, s.columns));
    if (s.consume_number < 2 || s.consume_number > longest)
        settings_error("the consume number must lie between 2 and the board's longer side (" +
                       std::to_string(longest) + "), not " + std::to_string(s.consume_number));
    for (float v : {s.line_initial_speed, s.line_acceleration, s.line_speed_max, s.line_back_accel_path})
        if (!std::isfinite(v) || v < 0.0f)
            settings_error("the line's speeds, acceleration and braking path must be numbers of 0 or more");

    for (const ElementDescription& element : s.elements) {
        for (int i = 0; i < state_count; ++i) {
            const StateAnimation& state = element.states[std::size_t(i)];
            const std::string name = "element \"" + element.id + "\", state \"" + state_names[std::size_t(i)] + "\"";
            // The frame height is the picture height divided by this row count, so 0 rows is
            // refused before that division.
            if (state.rows_in_animation < 1) settings_error(name + ": 0 rows in animation");
            if (!(state.animation_time >= 0.0f && state.animation_time <= 3600.0f))
                settings_error(name + ": the animation time must lie between 0 and 3600 seconds");
            const std::string path = s.cells_images_dir + "/" + element.id + "_" + state_names[std::size_t(i)];
            // Loaded through the cache, so these pictures are not loaded again when the elements
            // are created.
            boost::shared_ptr<Lark::MemoryImage> picture = image(path);
            if (!picture || picture->get_width() < 1 || picture->get_height() < 1)
                settings_error(name + ": could not load image: " + path);
            // More rows than pixels would give frames 0 pixels high.
            if (state.rows_in_animation > std::uint32_t(picture->get_height()))
                settings_error(name + ": more rows in animation than the picture has pixels: " + path);
        }
        // The board, with cells of this kind's frame, must fit the coordinates.
        boost::shared_ptr<Lark::MemoryImage> normal = image(s.cells_images_dir + "/" + element.id + "_normal0");
        const std::int64_t cel_w = normal->get_width();
        const std::int64_t cel_h = normal->get_height() / std::int64_t(element.states[0].rows_in_animation);
        // Example: x = 100, cell width 64 and 8 columns give a right edge of 612. Keeping every
        // edge within 2^30 in 64-bit arithmetic keeps board_rect's int sums in range.
        const std::int64_t bound = std::int64_t(1) << 30;
        const std::int64_t x = s.board_position.x, y = s.board_position.y;
        if (std::llabs(x) > bound || std::llabs(y) > bound || std::llabs(x + cel_w * s.columns) > bound ||
            std::llabs(y + cel_h * s.rows) > bound)
            settings_error("the board lies outside the drawing area");
    }
}

boost::shared_ptr<Lark::MemoryImage> Glide::image(const std::string& path) {
    auto it = images_.find(path);
    if (it != images_.end()) return it->second;
    boost::shared_ptr<Lark::MemoryImage> loaded = loader_ ? loader_(path) : boost::shared_ptr<Lark::MemoryImage>();
    // Empty results are cached too, so a missing path is asked of the loader once.
    images_[path] = loaded;
    return loaded;
}

// ---------------------------------------------------------------- geometry

BoardRect Glide::board_rect() const {
    BoardRect r;
    // Without settings the rectangle keeps BoardRect's default values; the size comes from
    // cell_size_, which generate_board sets.
    if (!settings_) return r;
    r.left = settings_->board_position.x;
    r.top = settings_->board_position.y;
    r.right = r.left + cell_size_.width * settings_->columns;
    r.bottom = r.top + cell_size_.height * settings_->rows;
    return r;
}

bool Glide::is_on_board(const math::Point2<int>& p) const {
    const BoardRect r = board_rect();
    return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

math::Point2<int> Glide::cell_at(const math::Point2<int>& p) const {
    const BoardRect r = board_rect();
    // Before a cell size is known every point maps to cell (0, 0).
    if (cell_size_.width < 1 || cell_size_.height < 1) return {};
    // Integer division, so only points on the board give meaningful cells: left 100, width 64 and
    // x = 230 give column 130 / 64 = 2.
    return {(p.x - r.left) / cell_size_.width, (p.y - r.top) / cell_size_.height};
}

math::Point2<int> Glide::cell_origin(const math::Point2<int>& cell) const {
    const BoardRect r = board_rect();
    return {r.left + cell_size_.width * cell.x, r.top + cell_size_.height * cell.y};
}

bool Glide::is_cell_on_board(const math::Point2<int>& cell) const {
    return settings_ && 0 <= cell.x && cell.x < settings_->columns && 0 <= cell.y && cell.y < settings_->rows;
}

boost::shared_ptr<GlideElement>& Glide::cell_ref(const math::Point2<int>& cell) {
    // Row-major with no bounds check: with 8 columns, cell (3, 2) is index 19, and callers must
    // pass an on-board cell.
    return grid_[std::size_t(cell.x + cell.y * settings_->columns)];
}

const boost::shared_ptr<GlideElement>& Glide::cell_ref(const math::Point2<int>& cell) const {
    return grid_[std::size_t(cell.x + cell.y * settings_->columns)];
}

GlideElement* Glide::element_at(const math::Point2<int>& cell) const {
    if (!is_cell_on_board(cell) || grid_.empty()) return nullptr;
    return cell_ref(cell).get();
}

int Glide::kind_at(const math::Point2<int>& cell) const {
    const GlideElement* e = element_at(cell);
    // -1 never equals a real kind, so empty cells end every run.
    return e ? e->kind() : -1;
}

math::Point2<int> Glide::cursor() const {
    // (0, 0) when no cursor callback is set.
    return settings_ && settings_->cursor ? settings_->cursor() : math::Point2<int>();
}

void Glide::play(const char* sound) const { larkui::play_sound(sound, false); }

// ---------------------------------------------------------------- the board

void Glide::generate_board() {
    const GlideSettings& s = *settings_;
    const int kinds = int(s.elements.size());
    const std::int32_t consume = std::int32_t(s.consume_number);
    // The board is dealt row by row, left to right, so the cells above and to the left of each
    // cell are already filled.
    for (int deal = 0; deal < max_deals; ++deal) {
        grid_.assign(std::size_t(s.rows) * std::size_t(s.columns), {});
        for (int r = 0; r < s.rows; ++r) {
            for (int c = 0; c < s.columns; ++c) {
                int forbidden[2];
                int forbidden_count = 0;
                if (r >= 1) {
                    const int g = kind_at({c, r - 1});
                    // Walks up over cells equal to the one just above; r - j is the run this cell
                    // would complete. With consume 3, r = 2 and rows 0 and 1 both kind 4, j ends
                    // at -1 and 2 - (-1) = 3 bars kind 4.
                    int j = r - 2;
                    while (j >= 0 && kind_at({c, j}) == g) --j;
                    if (r - j >= consume) forbidden[forbidden_count++] = g;
                }
                if (c >= 1) {
                    const int h = kind_at({c - 1, r});
                    int k = c - 2;
                    while (k >= 0 && kind_at({k, r}) == h) --k;
                    // Does the same leftwards and skips a kind already barred, so at most 2
                    // distinct kinds are barred.
                    if (c - k >= consume && (forbidden_count == 0 || forbidden[0] != h))
                        forbidden[forbidden_count++] = h;
                }
                // Picks the n-th kind that is not barred: with 5 kinds and {1, 3} barred, n = 2
                // skips 0, then 2, and lands on 4.
                int n = tovre::rand() % (kinds - forbidden_count);
                int kind = 0;
                for (;; ++kind) {
                    const bool barred = (forbidden_count > 0 && forbidden[0] == kind) ||
                                        (forbidden_count > 1 && forbidden[1] == kind);
                    if (barred) continue;
                    if (n == 0) break;
                    --n;
                }
                grid_[std::size_t(c + r * s.columns)] = boost::shared_ptr<GlideElement>(new GlideElement(*this, {c, r}, kind));
            }
        }
        // The cell size comes from the normal frame of the first cell's kind.
        const Lark::MemoryImage* normal = grid_[0]->image(GlideElement::normal0);
        cell_size_ = {normal->get_cel_width(), normal->get_cel_height()};
        // A deal with at least one move is kept; otherwise the board is dealt again, up to
        // max_deals times, before an error is thrown.
        if (!need_shuffle()) return;
    }
    throw_runtime_error_at(SourceLocation{__FILE__, __LINE__, "tovre::glide::Glide::generate_board"},
                           "Glide::generate_board(): no deal of " + std::to_string(max_deals) +
                               " has a move (consume number " + std::to_string(s.consume_number) + " on " +
                               std::to_string(s.rows) + " x " + std::to_string(s.columns) + ")");
}

void Glide::shuffle() { generate_board(); }

bool Glide::set_board_kinds(const std::vector<int>& kinds) {
    // Every kind is checked before any cell is written, so rejected input leaves the grid as it
    // was; no check for runs is made.
    if (!settings_ || kinds.size() != std::size_t(settings_->rows) * std::size_t(settings_->columns)) return false;
    for (int k : kinds)
        if (k < 0 || k >= int(settings_->elements.size())) return false;
    for (int r = 0; r < settings_->rows; ++r)
        for (int c = 0; c < settings_->columns; ++c)
            grid_[std::size_t(c + r * settings_->columns)] = boost::shared_ptr<GlideElement>(
                new GlideElement(*this, {c, r}, kinds[std::size_t(c + r * settings_->columns)]));
    return true;
}

// Counts the equal neighbours on both sides of the cell, without the cell itself: for A A x A A at
// x with kind A the result is 4, so callers add 1.
int Glide::run_length(const math::Point2<int>& cell, int kind, int axis) const {
    const math::Point2<int> step = axis_step(axis);
    int count = 0;
    for (math::Point2<int> p = cell - step; is_cell_on_board(p) && kind_at(p) == kind; p -= step) ++count;
    for (math::Point2<int> p = cell + step; is_cell_on_board(p) && kind_at(p) == kind; p += step) ++count;
    return count;
}

Glide::Elements Glide::find_run(const math::Point2<int>& cell, int kind, int axis) const {
    Elements run;
    // Only the neighbours are returned, never the cell itself; the list is empty when they and the
    // cell are fewer than consume_number.
    if (!settings_ || std::uint32_t(run_length(cell, kind, axis)) + 1 < settings_->consume_number) return run;
    const math::Point2<int> step = axis_step(axis);
    for (math::Point2<int> p = cell - step; is_cell_on_board(p) && kind_at(p) == kind; p -= step)
        run.push_back(cell_ref(p));
    for (math::Point2<int> p = cell + step; is_cell_on_board(p) && kind_at(p) == kind; p += step)
        run.push_back(cell_ref(p));
    return run;
}

bool Glide::would_match(const math::Point2<int>& cell, int kind, int axis) const {
    return settings_ && std::uint32_t(run_length(cell, kind, axis)) + 1 >= settings_->consume_number;
}

bool Glide::need_shuffle() const {
    // While lines move the board is not judged.
    if (!lines_.empty() || !settings_ || grid_.empty()) return false;
    const GlideSettings& s = *settings_;
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.columns; ++c) {
            const int k = kind_at({c, r});
            // Sliding row r can bring kind k to any cell (j, r) of its row, whose column
            // neighbours do not move, so a vertical run there is a move; sliding column c likewise
            // gives horizontal runs at (c, j).
            for (int j = 0; j < s.columns; ++j)
                if (would_match({j, r}, k, vertical)) return false;
            for (int j = 0; j < s.rows; ++j)
                if (would_match({c, j}, k, horizontal)) return false;
        }
    }
    return true;
}

void Glide::show_hint() {
    // Uses the search of need_shuffle but stops at the first move found, and hints the element to
    // move together with the run it would join.
    if (!lines_.empty() || !settings_ || grid_.empty()) return;
    const GlideSettings& s = *settings_;
    Elements found;
    for (int r = 0; r < s.rows && found.empty(); ++r) {
        for (int c = 0; c < s.columns && found.empty(); ++c) {
            const boost::shared_ptr<GlideElement>& e = cell_ref({c, r});
            if (!e) continue;
            const int k = e->kind();
            for (int j = 0; j < s.columns && found.empty(); ++j) found = find_run({j, r}, k, vertical);
            for (int j = 0; j < s.rows && found.empty(); ++j) found = find_run({c, j}, k, horizontal);
            if (!found.empty()) found.push_back(e);
        }
    }
    for (const boost::shared_ptr<GlideElement>& e : found) {
        e->set_hinted(true);
        // Only weak references are kept, so hinting does not keep removed elements alive.
        hint_.push_back(e);
    }
}

void Glide::clear_hint() {
    for (const boost::weak_ptr<GlideElement>& w : hint_)
        if (boost::shared_ptr<GlideElement> e = w.lock()) e->set_hinted(false);
    hint_.clear();
}

bool Glide::board_has_run() const {
    const GlideSettings& s = *settings_;
    for (int c = 0; c < s.columns; ++c)
        for (int r = s.rows - 1; r >= 0; --r) {
            const int k = kind_at({c, r});
            // Any cell that already belongs to a run of consume_number equal kinds counts.
            if (would_match({c, r}, k, horizontal) || would_match({c, r}, k, vertical)) return true;
        }
    return false;
}

// ---------------------------------------------------------------- lines

void Glide::lift_line(GlideLine& line) {
    // The line takes its cells in order, k from 0 up, and each grid cell is emptied, so the grid
    // never holds a lifted element.
    const int count = line.is_vertical() ? settings_->rows : settings_->columns;
    const math::Point2<int> base = line.cross_step() * line.index();
    for (int k = 0; k < count; ++k) {
        boost::shared_ptr<GlideElement>& cell = cell_ref(base + line.step() * k);
        cell->place_in_line(&line, k);
        line.elements().push_back(cell);
        cell.reset();
    }
}

void Glide::put_line_back(GlideLine& line) {
    const math::Point2<int> start = line.start_cell();
    for (std::size_t i = 0; i < line.elements().size(); ++i) {
        // Element i goes to start cell plus i steps, wrapped on both axes: with 8 columns, start x
        // = 6 and i = 3 give 9, which wraps to column 1.
        const math::Point2<int> raw = start + line.step() * int(i);
        const math::Point2<int> cell(wrap_index(raw.x, settings_->columns), wrap_index(raw.y, settings_->rows));
        cell_ref(cell) = line.elements()[i];
        line.elements()[i]->place_in_grid(cell);
    }
    line.elements().clear();
}

MatchPreview Glide::preview_match(const GlideLine& line, std::uint32_t threshold) const {
    MatchPreview preview;
    const BoardRect board = board_rect();
    const bool vertical_line = line.is_vertical();
    const std::int32_t lo = vertical_line ? board.top : board.left;
    const std::int32_t hi = vertical_line ? board.bottom : board.right;
    const std::int32_t length = vertical_line ? cell_size_.height : cell_size_.width;
    if (hi <= lo || length < 1) return preview;

    // The offset is wrapped onto the board. f is its distance into a cell and distance its
    // distance to the nearest cell edge: lo 100, length 64 and offset 290 give f = 62 and distance
    // 2.
    const std::int32_t p = lo + wrap_index(truncate_coordinate(line.offset()) - lo, hi - lo);
    const std::int32_t f = (p - lo) % length;
    const std::int32_t distance = std::min(f, length - f);
    // Far from a cell edge there is no preview at all.
    if (std::uint32_t(distance) > threshold) return preview;

    const std::int32_t board_w = board.right - board.left, board_h = board.bottom - board.top;
    const math::Point2<int> cross = line.cross_step();
    for (std::size_t v = 0; v < line.elements().size(); ++v) {
        const math::Point2f position = line.element_position(int(v));
        const std::int32_t qx = truncate_coordinate(position.x), qy = truncate_coordinate(position.y);
        // Each element's centre is wrapped onto the board to find the cell it would land in;
        // element 0's cell along the line gives the snap shift.
        const std::int32_t cx = board.left + wrap_index(qx + cell_size_.width / 2 - board.left, board_w);
        const std::int32_t cy = board.top + wrap_index(qy + cell_size_.height / 2 - board.top, board_h);
        const math::Point2<int> cell = cell_at({cx, cy});
        if (v == 0) preview.shift = vertical_line ? cell.y : cell.x;

        const int kind = line.elements()[v]->kind();
        math::Point2<int> back = cell, forward = cell;
        while (is_cell_on_board(back - cross) && kind_at(back - cross) == kind) back -= cross;
        while (is_cell_on_board(forward + cross) && kind_at(forward + cross) == kind) forward += cross;
        const int run = vertical_line ? forward.x - back.x + 1 : forward.y - back.y + 1;
        if (std::uint32_t(run) >= settings_->consume_number) {
            for (math::Point2<int> q = back; q != forward + cross; q += cross)
                if (q != cell) preview.cells.push_back(q);
            // A long enough run records its grid cells, without the landing cell, and the index of
            // the line element that completes it.
            preview.line_indices.push_back(std::int32_t(v));
        }
    }
    return preview;
}

// ---------------------------------------------------------------- input

bool Glide::on_select_press() {
    if (!settings_ || grid_.empty()) return false;
    const math::Point2<int> at = cursor();
    // No press starts while a line moves or elements disappear.
    if (!is_on_board(at) || !lines_.empty() || consuming_) return false;
    pressed_ = true;
    press_point_ = at;
    // The drag direction is chosen afresh on the next move.
    direction_ = {0, 0};
    play(sound_catch);
    return true;
}

void Glide::on_select_release() {
    pressed_ = false;
    if (!caught_) return;
    GlideLine& line = *caught_;
    if (preview_.empty()) {
        // With no run previewed the line snaps to 0 without a check.
        line.snap_to(0);
    } else {
        // A run was previewed, so check_runs must look once the line has landed.
        pending_check_ = true;
        const BoardRect board = board_rect();
        const math::Point2f first = line.element_position(0);
        // The offset restarts from element 0's position wrapped onto the board, so the snap starts
        // from an on-board coordinate.
        line.set_offset(line.is_vertical() ? wrap_float(first.y, float(board.top), float(board.bottom))
                                           : wrap_float(first.x, float(board.left), float(board.right)));
        line.snap_to(preview_.shift);
    }
    preview_.clear();
    caught_.reset();
    play(sound_release);
}

bool Glide::is_complete() {
    // removed_count_ counts each element removed by remove_and_refill.
    return settings_ && std::uint32_t(removed_count_) >= settings_->num_consume_for_complete;
}

// ---------------------------------------------------------------- the step

void Glide::drag() {
    const math::Point2<int> at = cursor();
    // The direction is fixed at the first move away from the press point, along the axis that
    // moved more; a tie such as (5, 5) goes horizontal.
    if (direction_ == math::Point2<int>(0, 0) && at != press_point_) {
        if (std::abs(at.x - press_point_.x) < std::abs(at.y - press_point_.y)) direction_ = {0, 1};
        else direction_ = {1, 0};
    }
    // A line is lifted only when none is moving; its index is the row or column under the press
    // point.
    if (direction_ != math::Point2<int>(0, 0) && lines_.empty()) {
        auto line = boost::shared_ptr<GlideLine>(new GlideLine(*this, true));
        line->set_vertical(direction_.y != 0);
        const math::Point2<int> cell = cell_at(press_point_);
        line->set_index(line->is_vertical() ? cell.x : cell.y);
        lift_line(*line);
        lines_.push_back(line);
        caught_ = line;
    }
    if (caught_) {
        const BoardRect board = board_rect();
        const math::Point2<int> step = caught_->step();
        const math::Point2<int> moved = at - press_point_;
        // The offset is the board's left or top edge, chosen by the line's step, plus the movement
        // along the chosen direction: left 100 and a move of 37 give 137.
        caught_->set_offset(float(board.left * step.x + board.top * step.y) +
                            float(direction_.x * moved.x + direction_.y * moved.y));
    }
}

void Glide::advance_lines(float dt) {
    for (auto it = lines_.begin(); it != lines_.end();) {
        GlideLine& line = **it;
        // A line stays while advance returns false; once it returns true its elements go back to
        // the grid and the line is dropped.
        if (!line.advance(dt)) {
            ++it;
            continue;
        }
        // Refill lines are built without wrapping, so a non-wrapping line is a falling one.
        const bool falling = !line.is_wrapping();
        put_line_back(line);
        it = lines_.erase(it);
        // When this landing is about to produce a run, the landing sound is skipped and check_runs
        // plays the disappearing sound.
        if (pending_check_ && lines_.empty() && board_has_run()) continue;
        play(falling ? sound_falled : sound_attaching);
    }
}

void Glide::check_runs() {
    // Runs once per pending check, after every line has landed.
    if (!pending_check_ || !lines_.empty()) return;
    const GlideSettings& s = *settings_;
    for (int c = 0; c < s.columns; ++c)
        for (int r = s.rows - 1; r >= 0; --r) {
            GlideElement* e = element_at({c, r});
            if (!e) continue;
            if (would_match({c, r}, e->kind(), horizontal) || would_match({c, r}, e->kind(), vertical)) {
                // Every element in a horizontal or vertical run is marked, and consuming_ blocks
                // presses until removal.
                if (e->state() != GlideElement::disappear) e->set_state(GlideElement::disappear);
                consuming_ = true;
            }
        }
    pending_check_ = false;
    if (consuming_) play(sound_disappearing);
}

void Glide::update_preview() {
    if (!caught_) {
        preview_.clear();
        return;
    }
    // dist_start starts a preview and dist_finish keeps one already shown, so the preview can be
    // held over a different distance than the one that started it.
    preview_ = preview_match(*caught_, preview_.empty() ? settings_->dist_start : settings_->dist_finish);
    for (const math::Point2<int>& cell : preview_.cells)
        if (GlideElement* e = element_at(cell)) e->set_active(true);
    for (std::int32_t i : preview_.line_indices) caught_->elements()[std::size_t(i)]->set_active(true);
}

// Runs each frame while consuming_ is set; the consumption ends only when the removal below takes
// place.
void Glide::remove_and_refill() {
    const GlideSettings& s = *settings_;
    // Removal waits until every disappearing element has finished (kinds
    // may have disappear animations of different lengths). Removing the
    // finished ones alone would end the consumption and refill their
    // columns while the others still play: one of those above a removed
    // element falls with its column, away from its run, and stays in a
    // cell with its disappearance played out, never removed.
    std::vector<char> marked(grid_.size(), 0);
    bool any = false;
    for (std::size_t i = 0; i < grid_.size(); ++i) {
        const GlideElement* e = grid_[i].get();
        if (!e || e->state() != GlideElement::disappear) continue;
        if (!e->is_gone()) return;
        marked[i] = 1;
        any = true;
    }
    if (!any) return;
    consuming_ = false;
    // player_action is called once per removal wave, not once per element.
    if (s.player_action) s.player_action();

    const auto is_marked = [&](int c, int r) { return marked[std::size_t(c + r * s.columns)] != 0; };
    const int kinds = int(s.elements.size());
    for (int c = 0; c < s.columns; ++c) {
        // lowest_empty is the lowest empty cell of the column and removed the count of elements
        // taken from it so far.
        int lowest_empty = -1;
        int removed = 0;
        int u = s.rows - 1;
        while (u >= 0) {
            boost::shared_ptr<GlideElement>& cell = cell_ref({c, u});
            if (is_marked(c, u) && cell) {
                cell.reset();
                ++removed_count_;
                ++removed;
                last_action_time_ = play_time();
                clear_hint();
            }
            if (lowest_empty < 0 && !cell) lowest_empty = u;
            // A filled cell, or a gap whose cell above is also marked, moves u up; otherwise a
            // falling line is built for the gap.
            if (cell || (u - 1 >= 0 && is_marked(c, u - 1))) {
                --u;
                continue;
            }
            auto line = boost::shared_ptr<GlideLine>(new GlideLine(*this, false));
            line->set_vertical(true);
            line->set_index(c);
            int v = u - 1;
            bool met_marked = false;
            // Gathers the elements above the gap until the next marked cell, emptying their cells.
            for (; v >= 0; --v) {
                if (is_marked(c, v)) {
                    met_marked = true;
                    break;
                }
                boost::shared_ptr<GlideElement>& above = cell_ref({c, v});
                if (!above) continue;
                line->elements().push_back(above);
                above.reset();
            }
            // Only the line that reaches the top gets new random elements, one for each element
            // removed from this column.
            if (!met_marked)
                for (int n = 0; n < removed; ++n)
                    line->elements().push_back(boost::shared_ptr<GlideElement>(
                        new GlideElement(*this, line.get(), 0, tovre::rand() % kinds)));
            Elements& elements = line->elements();
            // Gathered bottom-up with the new ones last; reversing puts the new elements first and
            // the old ones top to bottom.
            std::reverse(elements.begin(), elements.end());
            const int count = int(elements.size());
            for (int i = 0; i < count; ++i) elements[std::size_t(i)]->place_in_line(line.get(), i);
            if (count > 0) {
                // Example: 8 rows with row 7 removed gives 7 old plus 1 new, count 8; the line
                // starts one cell above the board and snaps to 7 - 8 + 1 = 0.
                line->set_offset(float(s.board_position.y + cell_size_.height * u - cell_size_.height * count));
                line->snap_to(lowest_empty - count + 1);
                lowest_empty -= count;
                lines_.push_back(line);
            }
            // A met marked cell becomes the next u, so it is removed on the next pass.
            u = v;
        }
    }
    // Falling lines must be checked for new runs once they land.
    pending_check_ = !lines_.empty();
}

void Glide::on_update(float dt) {
    ProfileScope scope("Glide::on_update()");
    if (!settings_ || grid_.empty()) return;

    // Order matters: lines land before check_runs, and every active flag is cleared just before
    // the preview sets them again.
    if (pressed_) drag();
    advance_lines(dt);
    check_runs();

    for (const boost::shared_ptr<GlideElement>& e : grid_)
        if (e) e->set_active(false);
    for (const boost::shared_ptr<GlideLine>& line : lines_)
        for (const boost::shared_ptr<GlideElement>& e : line->elements()) e->set_active(false);

    update_preview();

    for (const boost::shared_ptr<GlideElement>& e : grid_)
        if (e) e->update(dt);
    for (const boost::shared_ptr<GlideLine>& line : lines_)
        for (const boost::shared_ptr<GlideElement>& e : line->elements()) e->update(dt);

    // Runs after the elements' updates, so is_gone reflects this frame's animation.
    if (consuming_) remove_and_refill();

    // State 2 while pressed, 1 while the cursor is over a board that would accept a press;
    // otherwise the state is left as it was.
    if (pressed_) set_state(2);
    else if (is_on_board(cursor()) && lines_.empty() && !consuming_) set_state(1);

    // A hint appears time_for_hint seconds after the last removal or creation, unless one is
    // already shown.
    if (play_time() - last_action_time_ >= time_for_hint() && hint_.empty()) show_hint();
}

// ---------------------------------------------------------------- drawing

void Glide::draw(Lark::Graphics& g) {
    if (!settings_) return;
    const BoardRect board = board_rect();
    g.push_state();
    // The clip cuts lines that slide past the board's edges or fall from above it; lines are drawn
    // over the grid.
    g.set_clip_rect(board.left, board.top, board.right - board.left, board.bottom - board.top);
    for (const boost::shared_ptr<GlideElement>& e : grid_)
        if (e) e->draw(g);
    for (const boost::shared_ptr<GlideLine>& line : lines_) line->draw(g);
    g.pop_state();
}

}  // namespace tovre::glide
