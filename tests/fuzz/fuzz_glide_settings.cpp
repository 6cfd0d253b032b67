// The glide settings reader over arbitrary bytes, and the board built from
// what it reads: the input is a mini-game settings file whose node "glide"
// is read. Reading raises only the settings' conversion, range and unsafe
// name errors;
// creating the game either fails with the game's own clear error or gives a
// board without a run and with a move. A built board is then played a
// little (a drag, a release, steps, a hint, a shuffle, a drawing), which
// never crashes.
#include <boost/make_shared.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "glide/glide.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/random.h"

namespace {

using tovre::glide::Glide;
using tovre::glide::GlideSettings;

void fail(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "fuzz_glide_settings: %s %s\n", what, detail.c_str());
    std::abort();
}

bool starts_with(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Every picture loads, except those whose name holds "missing": 8 pixels
// wide, 64 high, so at most 64 rows of animation fit.
boost::shared_ptr<Lark::MemoryImage> picture(const std::string& path) {
    if (path.find("missing") != std::string::npos) return {};
    auto image = boost::make_shared<Lark::MemoryImage>();
    std::vector<std::uint32_t> pixels(8 * 64, 0xFF336699u);
    image->set_bits(pixels.data(), 8, 64);
    return image;
}

bool has_run(const Glide& game) {
    const GlideSettings& s = game.settings();
    for (int r = 0; r < s.rows; ++r)
        for (int c = 0; c < s.columns; ++c) {
            const int k = game.kind_at({c, r});
            if (game.would_match({c, r}, k, tovre::glide::horizontal) ||
                game.would_match({c, r}, k, tovre::glide::vertical))
                return true;
        }
    return false;
}

void play(Glide& game, tovre::math::Point2<int>& mouse) {
    const GlideSettings& s = game.settings();
    const tovre::glide::BoardRect board = game.board_rect();
    mouse = {board.left + (board.right - board.left) / 2, board.top + (board.bottom - board.top) / 2};
    if (!game.on_select_press()) fail("a press in the middle of an idle board was refused");
    game.update(0.032f);
    mouse.x += 3 + int(s.dist_start % 7);
    game.update(0.032f);
    mouse.x += game.cell_size().width;
    game.update(0.032f);
    game.on_select_release();
    for (int i = 0; i < 300 && (!game.lines().empty() || game.is_consuming() || game.is_check_pending()); ++i)
        game.update(0.05f);
    game.update(40.0f);  // past the hint delay
    game.show_hint();
    Lark::MemoryImage canvas;
    std::vector<std::uint32_t> pixels(64 * 48, 0xFF000000u);
    canvas.set_bits(pixels.data(), 64, 48);
    Lark::Graphics g(&canvas);
    game.draw(g);
    if (game.lines().empty() && !game.is_consuming()) {
        try {
            game.shuffle();
        } catch (const std::runtime_error& e) {
            if (!starts_with(e.what(), "Glide::generate_board(): ")) fail("unexpected shuffle error:", e.what());
            return;
        }
        if (has_run(game) || game.need_shuffle()) fail("a shuffle dealt a board with a run or without a move");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const std::string file = dir.put_input("mini_games.xml", std::string(reinterpret_cast<const char*>(data), size));
    tovre::larkui::XmlAttributeDocument document;
    if (!document.load(file)) return 0;
    tovre::math::Point2<int> mouse;
    boost::shared_ptr<GlideSettings> settings;
    try {
        settings = boost::make_shared<GlideSettings>(document, "glide", [&mouse] { return mouse; }, [] {});
    } catch (const std::exception& e) {
        if (!starts_with(e.what(), "Cannot convert value to") &&
            !starts_with(e.what(), "Number out of range in the mini-game settings: ") &&
            !starts_with(e.what(), "Unsafe file name in the mini-game settings: "))
            fail("unexpected reader error:", e.what());
        return 0;
    }
    tovre::srand(std::uint32_t(size));
    Glide game;
    game.set_image_loader(picture);
    try {
        game.create(settings);
    } catch (const std::runtime_error& e) {
        if (!starts_with(e.what(), "Glide::create(): ") && !starts_with(e.what(), "Glide::generate_board(): "))
            fail("unexpected create error:", e.what());
        return 0;
    }
    if (has_run(game)) fail("a fresh board has a run");
    if (game.need_shuffle()) fail("a fresh board has no move");
    play(game, mouse);
    return 0;
}
