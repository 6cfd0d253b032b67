// Reads arbitrary bytes as the game body of a level autosave, through the
// game's own load path (the one a resumed autosave takes). A small fixture
// level (the pairs search of the logic fixture tree) is started once; every
// input then goes to a fresh Game with that level's creator hooks and level
// description. A body that loads is played on briefly (one update, one
// click, the tip) and saved again, as a resumed game would be. Every input
// is read with the default exception mask and with mask 0.
//
// The level's files are read relative to the current folder, so the harness
// makes a copy of the fixture tree the current folder while it builds the
// fixture and while it handles an input, and gives the previous one back
// before returning: libFuzzer's relative corpus and artifact paths keep
// their meaning.
//
// With VARNOK_FUZZ_WRITE_SEEDS=<folder> set, the first run writes seed files
// there: the bodies that Game::save writes for the running fixture level.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <list>
#include <memory>
#include <sstream>
#include <string>

#include "logic/data/headless_creator.h"
#include "logic/data/places_text.h"
#include "logic/game.h"
#include "tests/common/temp_dir.h"
#include "tovre/config/config_document.h"
#include "tovre/exception.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/random.h"

namespace {

namespace fs = std::filesystem;
namespace io = tovre::io;
namespace lg = tovre::varnok::logic;
namespace core = tovre::varnok::core;

const std::string kTree = std::string(VARNOK_FIXTURES_DIR) + "/logic/levels";
const std::string kLevel = "data/levels/search_pairs";

std::string save_body(lg::Game& game) {
    std::stringbuf buf;
    io::OStream out(&buf);
    out.write_header();
    game.save(out);
    return buf.str();
}

// The fixture tree copied into a temporary folder, its catalogue read, the
// level's places written to its ".dat" and the level started once.
struct Fixture {
    Fixture() {
        // Named before the current folder changes: a relative name means
        // the caller's folder.
        const char* seeds = std::getenv("VARNOK_FUZZ_WRITE_SEEDS");
        const std::string seed_folder = seeds ? fs::absolute(seeds).string() : std::string();
        // The application configuration at its defaults.
        tovre::larkui::app_config().clear();
        tovre::larkui::app_config().load_values();
        dir.copy_tree(kTree);
        varnok_test::ScopedCurrentFolder here(dir.path());
        reader.read_all(false);
        {
            std::list<lg::Place> places;
            std::ifstream in(kLevel + ".places");
            std::string error;
            if (!core::parse_places(in, places, error)) std::abort();
            core::HeadlessGameCreator c(reader, kLevel);
            lg::Game g;
            c.game = &g;
            g.take_creator(c, false);
            g.level_marking().load(g, kLevel, false);
            g.level_marking().set_places(places);
            if (!g.level_marking().save_dat()) std::abort();
        }
        creator = std::make_unique<core::HeadlessGameCreator>(reader, kLevel);
        creator->game = &game;
        tovre::srand(7);
        game.reset_state();
        game.start(*creator);
        game.update(0.032f);
        if (!seed_folder.empty()) write_seeds(seed_folder);
        creator->game = nullptr;
    }

    void write_seeds(const std::string& folder) {
        fs::create_directories(folder);
        const auto put = [&](const std::string& name, const std::string& bytes) {
            std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
        };
        put("started.sav", save_body(game));
        // One half of a pair selected, a bad click, the tip used and
        // partly recharged, the game paused.
        for (const auto& o : game.objects()) {
            auto m = boost::dynamic_pointer_cast<lg::MaterialObj>(o);
            if (!m || !m->shape()) continue;
            tovre::math::RectF r{};
            m->shape()->bounds(r);
            creator->cursor = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            game.process_click();
            break;
        }
        creator->cursor = {790, 590};
        game.process_click();
        game.use_tip();
        game.add_tip_charge(0.25f);
        game.update(0.032f);
        game.pause();
        put("played.sav", save_body(game));
        // One item named twice with counts whose sum passes the int32 limit
        // (written under two names, then one renamed in the bytes).
        const auto items = game.inventory().items();
        game.inventory().set_items({{"item_a", 2147483647}, {"item_b", 5}});
        std::string twice = save_body(game);
        const std::size_t at = twice.find("item_b");
        if (at == std::string::npos) std::abort();
        twice.replace(at, 6, "item_a");
        put("inventory_overflow.sav", twice);
        game.inventory().set_items(items);
    }

    varnok_test::TempDir dir;
    core::ObjsDataReader reader;
    std::unique_ptr<core::HeadlessGameCreator> creator;
    lg::Game game;
};

bool load_one(Fixture& f, const uint8_t* data, size_t size, std::uint32_t mask);

Fixture& fixture() {
    static Fixture f;
    static const bool checked = [] {
        // The harness is only worth running when a real body loads.
        const std::string body = save_body(f.game);
        if (!load_one(f, reinterpret_cast<const uint8_t*>(body.data()), body.size(), io::Stream::default_mask))
            std::abort();
        return true;
    }();
    (void)checked;
    return f;
}

// Whether the body loaded (and was played on and saved again).
bool load_one(Fixture& f, const uint8_t* data, size_t size, std::uint32_t mask) {
    varnok_test::ScopedCurrentFolder here(f.dir.path());
    io::MemBuf buf;
    buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    io::IStream in(&buf);
    in.set_mask(mask);
    bool loaded = false;
    lg::Game game;
    f.creator->game = &game;
    f.creator->cursor = {400, 300};
    game.take_creator(*f.creator, false);
    game.level_marking() = f.game.level_marking();
    try {
        in.read_header();
        if (in.good()) game.load(in);
        if (in.good()) {
            game.set_running(true);
            game.update(0.032f);
            game.process_click();
            game.use_tip();
            game.update(0.032f);
            io::MemBuf out_buf;
            io::OStream out(&out_buf);
            out.write_header();
            game.save(out);
            loaded = out.good();
        }
    } catch (const std::exception&) {
        // Refused: a stream failure or an error of a loaded value.
    }
    f.creator->game = nullptr;
    return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fixture& f = fixture();
    for (std::uint32_t mask : {io::Stream::default_mask, 0u}) load_one(f, data, size, mask);
    return 0;
}
