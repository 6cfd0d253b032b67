// The puzzle's settings (a puzzle node of the mini-game settings file) over
// arbitrary bytes. Reading raises nothing but std::exception and never
// crashes; the file names kept are relative names that stay in the data
// tree. Making the game from them (without pictures here) is refused with
// an error, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <boost/make_shared.hpp>

#include "tovre/xml/xml_attribute_document.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_settings.h"
#include "tests/common/fuzz_workdir.h"
#include "tovre/file.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_puzzle_settings: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const std::string file = dir.put_input("mini_games.xml", std::string(reinterpret_cast<const char*>(data), size));
    tovre::larkui::XmlAttributeDocument document;
    if (!document.load(file)) return 0;
    for (const char* node : {"demo_puzzle_1", "p"}) {
        boost::shared_ptr<tovre::puzzle::PuzzleSettings> settings;
        try {
            settings = boost::make_shared<tovre::puzzle::PuzzleSettings>(
                document, node, [] { return tovre::math::Point2<int>(0, 0); }, [] {});
        } catch (const std::exception&) {
            continue;
        }
        for (const std::string* name : {&settings->picture_file, &settings->mask_file, &settings->board_file})
            if (!tovre::is_safe_path_name(*name, {.allow_empty = true, .allow_rooted = false}))
                fail("a file name that leaves the data tree was kept");
        tovre::puzzle::Puzzle game;
        try {
            game.create(settings);
        } catch (const std::exception&) {
            // No pictures: refused.
        }
    }
    return 0;
}
