// The pipe game's settings (the shared elements and a board node of the
// mini-game settings file) over arbitrary bytes, then the game on what was
// read: clicks over the board, a few steps, the flow searches. Reading
// raises nothing but std::exception and never crashes; an accepted board is
// one the game can run (cell size positive, at most 64 rows and columns,
// element types for its cells, connections on the board), and the game
// never crashes on it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <boost/make_shared.hpp>

#include "tovre/xml/xml_attribute_document.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "pipe/pipe_settings.h"
#include "tests/common/fuzz_workdir.h"

namespace {

using tovre::pipe::PipeSettings;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_pipe_settings: %s\n", what);
    std::abort();
}

void check(const PipeSettings& s) {
    if (s.cell_size.width <= 0 || s.cell_size.height <= 0) fail("a cell size that is not positive");
    if (s.rows > PipeSettings::max_rows_or_columns || s.columns > PipeSettings::max_rows_or_columns)
        fail("a board beyond the bound");
    if (s.cells.size() != std::size_t(s.rows) * s.columns) fail("the cells do not fill the board");
    for (const PipeSettings::Cell& c : s.cells)
        if (c.element_type < 0 || std::size_t(c.element_type) >= s.element_types.size())
            fail("a cell of an unknown element type");
    for (const PipeSettings::Connection& c : s.connections)
        if (c.start_column < 0 || c.start_row < 0 || c.target_column < 0 || c.target_row < 0 ||
            unsigned(c.start_column) >= s.columns || unsigned(c.target_column) >= s.columns ||
            unsigned(c.start_row) >= s.rows || unsigned(c.target_row) >= s.rows)
            fail("a connection off the board");
    for (const auto& type : s.element_types) {
        for (int side : type.openings)
            if (side < 0 || side > 3) fail("an opening on no side");
        for (const auto& [a, b] : type.pairs)
            if (a < 0 || a > 3 || b < 0 || b > 3) fail("a passage between no sides");
    }
}

void play(const boost::shared_ptr<PipeSettings>& settings, tovre::math::Point2<int>& cursor) {
    tovre::pipe::PipeConnection game;
    game.create(settings);
    const PipeSettings& s = *settings;
    for (unsigned row = 0; row < s.rows && row < 4; ++row)
        for (unsigned column = 0; column < s.columns && column < 4; ++column) {
            cursor = {s.board_position.x + int(column) * s.cell_size.width,
                      s.board_position.y + int(row) * s.cell_size.height};
            if ((row + column) % 2) game.on_select_press();
            else game.on_context_press();
            game.update(0.05f);
        }
    for (int i = 0; i < 8; ++i) game.update(0.5f);
    (void)game.is_complete();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const std::string file = dir.put_input("mini_games.xml", std::string(reinterpret_cast<const char*>(data), size));
    tovre::larkui::XmlAttributeDocument document;
    if (!document.load(file)) return 0;
    for (const char* node : {"demo_pipe_1", "b"}) {
        tovre::math::Point2<int> cursor{0, 0};
        boost::shared_ptr<PipeSettings> settings;
        try {
            settings = boost::make_shared<PipeSettings>(document, node, [&cursor] { return cursor; }, [] {});
        } catch (const std::exception&) {
            continue;  // refused: a conversion error or a board the game cannot run
        }
        check(*settings);
        play(settings, cursor);
    }
    return 0;
}
