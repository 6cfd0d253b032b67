// The cursors over an arbitrary skin file: every kind's picture is loaded
// with the hot spot its "offset" gives, and each kind is drawn at the
// screen's corners. Nothing crashes or overflows, whatever the offsets.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/cursors.h"
#include "tests/fuzz/skin_world.h"

namespace {

std::vector<varnok_fuzz::SkinPicture> cursor_pictures() {
    std::vector<varnok_fuzz::SkinPicture> pictures;
    static std::vector<std::string> files;
    for (int kind = 0; kind <= 12; ++kind)
        files.push_back("data/gui/cursors/" + tovre::varnok::CursorManager::kind_name(kind) + ".tga");
    for (const std::string& file : files) pictures.push_back({file.c_str(), 8, 6, 0xFF80FF80u});
    return pictures;
}

}  // namespace

// Every input reads its pictures again: fewer mutations in the smoke run.
extern "C" const int varnok_fuzz_smoke_mutations = 1000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_fuzz::SkinWorld world(cursor_pictures());
    const varnok_fuzz::SkinWorld::Input input(world, data, size);
    tovre::varnok::CursorManager cursors;
    cursors.set_enabled(true);
    cursors.reload();
    Lark::MemoryImage frame;
    frame.create(40, 30);
    Lark::Graphics g(&frame);
    for (int kind = -1; kind <= 12; ++kind) {
        cursors.set_cursor(kind);
        cursors.hot_spot();
        for (const tovre::varnok::CursorManager::Point at : {tovre::varnok::CursorManager::Point{0, 0}, {39, 29}}) {
            cursors.set_position(at);
            cursors.draw(g);
        }
    }
    return 0;
}
