// A level's description file ("<level>.xml": play parameters, windows,
// planes, the level's objects and their states) over arbitrary bytes, read
// through LevelMarking::load the way a started level reads it, with the
// catalogue of the logic fixture tree. Reading never crashes and raises
// nothing but std::exception; a level that loads is started (its objects
// made, its tasks generated) and played for a moment, and its editor data
// is written and read back to the same drawing levels. The play view's
// ambient-sound list is read from the same file.
//
// The level's files are read relative to the current folder: the fixture
// tree is the current folder while the fixture is built and while an input
// is handled, and the previous one is given back before returning, so that
// libFuzzer's relative paths keep their meaning.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "gui/play/game_desktop_impl.h"
#include "logic/data/headless_creator.h"
#include "logic/game.h"
#include "tests/common/temp_dir.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/config/config_document.h"
#include "tovre/file.h"
#include "tovre/random.h"

namespace {

namespace fs = std::filesystem;
namespace io = tovre::io;
namespace lg = tovre::varnok::logic;
namespace core = tovre::varnok::core;

const std::string kTree = std::string(VARNOK_FIXTURES_DIR) + "/logic/levels";
const std::string kLevel = "data/levels/fuzz_input";

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_level_xml: %s\n", what);
    std::abort();
}

struct Fixture {
    Fixture() {
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        dir.copy_tree(kTree);
        varnok_test::ScopedCurrentFolder here(dir.path());
        reader.read_all(false);
    }
    varnok_test::TempDir dir;
    core::ObjsDataReader reader;
};

// The level's ambient sounds: any list reads, refusing names that leave the
// sound folder, and its timed items are scheduled within their interval.
void ambient_sounds() {
    lg::Game game;
    tovre::varnok::gui::LevelSoundsPlayer sounds(game);
    sounds.init(kLevel + ".xml");
    for (const auto& e : sounds.entries()) {
        if (!tovre::is_safe_path_name(e.name)) fail("an unsafe sound name was kept");
        const bool plain = e.min >= 0.0f && e.min <= e.max && e.max < 1e30f;
        if (!e.looped && plain && !(e.next >= e.min && e.next <= e.max)) fail("a sound is due outside its interval");
    }
    sounds.update();
    sounds.stop();
    if (!sounds.entries().empty()) fail("the stopped list kept entries");
}

void play(Fixture& f) {
    ambient_sounds();
    lg::Game game;
    core::HeadlessGameCreator creator(f.reader, kLevel);
    creator.game = &game;
    creator.cursor = {400, 300};
    tovre::srand(7);
    try {
        game.start(creator);
    } catch (const std::exception&) {
        return;  // refused: a bad value, unknown mode or a missing object
    }
    const lg::LevelMarking& marking = game.level_marking();
    if (marking.name() != kLevel) fail("the marking lost its name");
    game.update(0.032f);
    game.process_click();
    game.update(0.032f);

    // The editor's data round trip.
    io::MemBuf buf;
    {
        io::OStream out(&buf);
        out.write_header();
        marking.write_dat(out);
        if (!out.good()) fail("the marking cannot be written");
    }
    io::IStream in(&buf);
    in.read_header();
    lg::LevelMarking back = marking;
    back.read_dat(in);
    if (!in.good()) fail("the written marking does not read back");
    if (back.collect_levels() != marking.collect_levels()) fail("the drawing levels do not come back the same");
    if (back.places().size() != marking.places().size()) fail("the places do not come back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture f;
    varnok_test::ScopedCurrentFolder here(f.dir.path());
    f.dir.write(kLevel + ".xml", std::string(reinterpret_cast<const char*>(data), size));
    play(f);
    return 0;
}
