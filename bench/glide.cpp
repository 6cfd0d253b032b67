// The glide board's searches on a 10 x 10 board of six kinds with runs of
// three: the no-move test that the host runs every step, the hint search
// that runs every step once the hint is due, and the match preview of a
// dragged row that runs every step of a drag.
#include <benchmark/benchmark.h>

#include <boost/make_shared.hpp>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "glide/glide.h"
#include "tovre/random.h"

namespace {

using tovre::glide::Glide;
using tovre::glide::GlideSettings;

boost::shared_ptr<Lark::MemoryImage> picture(const std::string&) {
    auto image = boost::make_shared<Lark::MemoryImage>();
    std::vector<std::uint32_t> pixels(48 * 96, 0xFF808080u);
    image->set_bits(pixels.data(), 48, 96);
    return image;
}

struct Board {
    Board() {
        tovre::srand(2024);
        auto s = boost::make_shared<GlideSettings>();
        s->board_position = {160, 60};
        s->rows = s->columns = 10;
        s->cells_images_dir = "cells";
        s->consume_number = 3;
        s->num_consume_for_complete = 100;
        s->dist_start = 24;
        s->dist_finish = 24;
        s->line_speed_max = 400.0f;
        s->line_acceleration = 900.0f;
        s->line_back_accel_path = 20.0f;
        for (int k = 0; k < 6; ++k) {
            tovre::glide::ElementDescription d;
            d.id = "k" + std::to_string(k);
            for (auto& state : d.states) state = {2, 0.5f};
            s->elements.push_back(d);
        }
        s->cursor = [this] { return mouse; };
        game.set_image_loader(picture);
        game.create(s);
    }
    tovre::math::Point2<int> mouse;
    Glide game;
};

void BM_NeedShuffle(benchmark::State& state) {
    Board b;
    for (auto _ : state) benchmark::DoNotOptimize(b.game.need_shuffle());
}
BENCHMARK(BM_NeedShuffle);

void BM_ShowHint(benchmark::State& state) {
    Board b;
    for (auto _ : state) {
        b.game.show_hint();
        benchmark::DoNotOptimize(b.game.hint_size());
        b.game.clear_hint();
    }
}
BENCHMARK(BM_ShowHint);

void BM_PreviewMatchOfADraggedRow(benchmark::State& state) {
    Board b;
    b.mouse = {160 + 24, 60 + 5 * 48 + 24};
    b.game.on_select_press();
    b.game.update(0.032f);
    b.mouse.x += 30;
    b.game.update(0.032f);
    const tovre::glide::GlideLine* line = b.game.caught_line();
    if (!line) {
        state.SkipWithError("no line was caught");
        return;
    }
    for (auto _ : state) {
        const tovre::glide::MatchPreview p = b.game.preview_match(*line, 24);
        benchmark::DoNotOptimize(p.shift);
    }
}
BENCHMARK(BM_PreviewMatchOfADraggedRow);

}  // namespace
