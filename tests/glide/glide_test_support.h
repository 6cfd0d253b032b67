// A glide board for tests: settings made in code, pictures made in memory
// (one colour per kind and state, frames of 10 x 10 pixels, two frames per
// strip), a cursor the test moves, and the process-wide random generator
// replaced by a recording one that can also be told what to answer. And a
// search for a move on any board, as a player would make it.
#pragma once

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <cmath>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "glide/glide.h"
#include "tovre/random.h"

namespace glide_test {

using tovre::glide::Glide;
using tovre::glide::GlideElement;
using tovre::glide::GlideLine;
using tovre::glide::GlideSettings;
using Point = tovre::math::Point2<int>;

// Records every draw; answers from the script while it lasts.
class ScriptedRandom : public tovre::RandomGenerator {
public:
    explicit ScriptedRandom(std::uint32_t seed) : tovre::RandomGenerator(seed) {
        previous_ = tovre::set_random_generator(this);
    }
    ~ScriptedRandom() override { tovre::set_random_generator(previous_); }
    std::int32_t next() override {
        std::int32_t v = tovre::RandomGenerator::next();
        if (!script.empty()) {
            v = script.front();
            script.pop_front();
        }
        draws.push_back(v);
        return v;
    }
    std::deque<std::int32_t> script;
    std::vector<std::int32_t> draws;

private:
    tovre::RandomGenerator* previous_;
};

// The colour of a kind's picture of a state: red by kind, green by state.
inline std::uint32_t picture_colour(int kind, int state) {
    return 0xFF000000u | std::uint32_t(8 + 20 * kind) << 16 | std::uint32_t(10 + 40 * state) << 8;
}

struct Pictures {
    int cel = 10;
    std::map<std::string, int> loads;       // path -> times loaded
    std::set<std::string> missing;          // paths that do not load
    std::map<int, int> wider;               // kind -> extra width of its normal0 picture

    Glide::ImageLoader loader() {
        return [this](const std::string& path) -> boost::shared_ptr<Lark::MemoryImage> {
            if (missing.count(path)) return {};
            ++loads[path];
            // "cells/k<kind>_<state>"
            const std::size_t k = path.find("/k"), u = path.rfind('_');
            const int kind = std::stoi(path.substr(k + 2, u - k - 2));
            int state = 0;
            for (int s = 0; s < tovre::glide::state_count; ++s)
                if (path.substr(u + 1) == tovre::glide::state_names[std::size_t(s)]) state = s;
            const int w = cel + (state == 0 && wider.count(kind) ? wider[kind] : 0);
            auto image = boost::make_shared<Lark::MemoryImage>();
            std::vector<std::uint32_t> pixels(std::size_t(w * cel * 2), picture_colour(kind, state));
            image->set_bits(pixels.data(), w, cel * 2);
            return image;
        };
    }
};

// A slide of a whole row (or column) by `cells` cells to the right (or down).
struct Move {
    bool column = false;
    int index = 0;
    int cells = 0;
};

// The first slide that completes a run: rows first, each by 1, 2, ... cells,
// then columns. False when the board has none.
inline bool find_move(const Glide& game, Move& move) {
    const GlideSettings& s = game.settings();
    const int consume = int(s.consume_number);
    std::vector<int> kinds(std::size_t(s.rows * s.columns));
    const auto at = [&](int c, int r) { return kinds[std::size_t(c + r * s.columns)]; };
    const auto has_run = [&] {
        for (int r = 0; r < s.rows; ++r)
            for (int c = 0; c < s.columns; ++c) {
                int h = 1, v = 1;
                while (c + h < s.columns && at(c + h, r) == at(c, r)) ++h;
                while (r + v < s.rows && at(c, r + v) == at(c, r)) ++v;
                if (h >= consume || v >= consume) return true;
            }
        return false;
    };
    for (int column = 0; column < 2; ++column) {
        const int lines = column ? s.columns : s.rows, length = column ? s.rows : s.columns;
        for (int index = 0; index < lines; ++index)
            for (int cells = 1; cells < length; ++cells) {
                for (int r = 0; r < s.rows; ++r)
                    for (int c = 0; c < s.columns; ++c) {
                        const bool moved = column ? c == index : r == index;
                        const int from_c = moved && !column ? ((c - cells) % length + length) % length : c;
                        const int from_r = moved && column ? ((r - cells) % length + length) % length : r;
                        kinds[std::size_t(c + r * s.columns)] = game.kind_at({from_c, from_r});
                    }
                if (has_run()) {
                    move = {column != 0, index, cells};
                    return true;
                }
            }
    }
    return false;
}

// Where the cursor goes for the move: pressed at the centre of the line's
// first cell and dragged by the whole cells.
inline void move_points(const Glide& game, const Move& move, Point& press, Point& release) {
    const tovre::math::Dimensions2<int> cell = game.cell_size();
    const Point first = move.column ? Point(move.index, 0) : Point(0, move.index);
    press = game.cell_origin(first) + Point(cell.width / 2, cell.height / 2);
    release = press + (move.column ? Point(0, move.cells * cell.height) : Point(move.cells * cell.width, 0));
}

inline boost::shared_ptr<GlideSettings> make_settings(int rows, int columns, int kinds, unsigned consume) {
    auto s = boost::make_shared<GlideSettings>();
    s->board_position = {30, 20};
    s->rows = rows;
    s->columns = columns;
    s->cells_images_dir = "cells";
    s->consume_number = consume;
    s->num_consume_for_complete = 1000;
    s->dist_start = 4;
    s->dist_finish = 8;
    s->line_initial_speed = 20.0f;
    s->line_acceleration = 400.0f;
    s->line_speed_max = 200.0f;
    s->line_back_accel_path = 10.0f;
    s->normal1_pause_min = 2.0f;
    s->normal1_pause_max = 4.0f;
    const float times[tovre::glide::state_count] = {0.5f, 0.3f, 0.4f, 0.2f, 0.6f};
    for (int k = 0; k < kinds; ++k) {
        tovre::glide::ElementDescription d;
        d.id = "k" + std::to_string(k);
        for (int i = 0; i < tovre::glide::state_count; ++i) d.states[std::size_t(i)] = {2, times[i]};
        s->elements.push_back(d);
    }
    return s;
}

// A board of 10-pixel cells at (30, 20) driven like the screen drives it.
struct Board {
    Board(int rows, int columns, int kinds, unsigned consume, std::uint32_t seed = 7)
        : random(seed), settings(make_settings(rows, columns, kinds, consume)) {
        settings->cursor = [this] { return mouse; };
        settings->player_action = [this] { ++actions; };
        game.set_image_loader(pictures.loader());
    }

    void create() { game.create(settings); }
    // Creates the game and puts the kinds (rows of letters 'a', 'b', ...) in.
    void create_with(const std::vector<std::string>& rows) {
        create();
        std::vector<int> kinds;
        for (const std::string& row : rows)
            for (char c : row) kinds.push_back(c - 'a');
        ASSERT_TRUE(game.set_board_kinds(kinds));
    }
    // Like create_with, and each element carries a tag, its number in
    // reading order from 1, in its idle timer: the idle pause runs from
    // 1000 s on (no idle animation starts in a test) and the board's idle
    // draws are scripted to 100 s per tag. Elements drawn later carry tag 0
    // when their idle draws are scripted to 0.
    void create_tagged(const std::vector<std::string>& rows) {
        settings->normal1_pause_min = tag_base;
        settings->normal1_pause_max = tag_base + float(tovre::random_max);
        create();
        std::vector<int> kinds;
        for (const std::string& row : rows)
            for (char c : row) kinds.push_back(c - 'a');
        for (std::size_t i = 0; i < kinds.size(); ++i) random.script.push_back(std::int32_t(100 * (i + 1)));
        ASSERT_TRUE(game.set_board_kinds(kinds));
        ASSERT_TRUE(random.script.empty());
    }
    // The tag an element carries (see create_tagged); -1 for none. Every
    // element loses the same idle time while it plays, far less than 50 s.
    static int tag(const GlideElement* e) {
        return e ? int(std::lround((e->idle_timer() - tag_base) / 100.0f)) : -1;
    }
    // The tag of the element at the cell, -1 for an empty cell.
    int tag_at(int column, int row) const { return tag(game.element_at({column, row})); }
    // Steps while the condition holds, at most `limit` times; true when it
    // stopped holding.
    template <class Condition>
    bool step_while(Condition holds, int limit = 2000) {
        for (int n = 0; n < limit; ++n) {
            if (!holds()) return true;
            step();
        }
        return !holds();
    }
    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (int r = 0; r < settings->rows; ++r) {
            std::string row;
            for (int c = 0; c < settings->columns; ++c) {
                const int k = game.kind_at({c, r});
                row += k < 0 ? '.' : char('a' + k);
            }
            out.push_back(row);
        }
        return out;
    }
    // The centre of a cell in screen coordinates.
    Point centre(int column, int row) const {
        return {settings->board_position.x + 10 * column + 5, settings->board_position.y + 10 * row + 5};
    }
    void step(float dt = 0.032f) { game.update(dt); }
    // Steps until nothing moves or disappears (bounded).
    int settle(int limit = 2000) {
        int n = 0;
        while ((!game.lines().empty() || game.is_consuming() || game.is_check_pending()) && n < limit) {
            step();
            ++n;
        }
        return n;
    }
    // Press at a cell's centre, move by (dx, dy) in two steps, release, settle.
    void slide(int column, int row, int dx, int dy) {
        mouse = centre(column, row);
        ASSERT_TRUE(game.on_select_press());
        step();
        mouse = {mouse.x + dx, mouse.y + dy};
        step();
        step();
        game.on_select_release();
    }
    // Some cell completes a run on one of the axes.
    bool has_run() const {
        for (int r = 0; r < settings->rows; ++r)
            for (int c = 0; c < settings->columns; ++c) {
                const int k = game.kind_at({c, r});
                if (game.would_match({c, r}, k, tovre::glide::horizontal) ||
                    game.would_match({c, r}, k, tovre::glide::vertical))
                    return true;
            }
        return false;
    }

    static constexpr float tag_base = 1000.0f;
    ScriptedRandom random;
    Pictures pictures;
    boost::shared_ptr<GlideSettings> settings;
    Glide game;
    Point mouse;
    int actions = 0;
};

}  // namespace glide_test
