// The demo's soft gradients keep every level under 3D: the pictures the
// program loads by path (logos, the scenario picture, comics, mini-game
// backgrounds, the rooms), read through the skin as the screens read them,
// become 32-bit textures whose pixels hold as many red, green and blue
// levels as the picture files. A 16-bit (5-6-5) texture keeps at most
// 32 / 64 / 32 and shows them in bands.
#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <string>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "platform/surface.h"
#include "tests/larkui/larkui_test_support.h"

namespace {

using tovre::larkui::Skin;

struct Levels {
    size_t red = 0, green = 0, blue = 0;
};

Levels count_levels(const uint32_t* pixels, size_t count) {
    std::bitset<256> red, green, blue;
    for (size_t i = 0; i < count; ++i) {
        red.set((pixels[i] >> 16) & 0xFF);
        green.set((pixels[i] >> 8) & 0xFF);
        blue.set(pixels[i] & 0xFF);
    }
    return {red.count(), green.count(), blue.count()};
}

// The services over the repository's folder, with the game's manifest.
class DemoFullColour : public larkui_test::UiServices {
protected:
    DemoFullColour() : UiServices(VARNOK_SOURCE_DIR) {
        Skin::set_language("en");
        Skin::set_resources_file_name("data/resources.xml");
    }
};

TEST_F(DemoFullColour, PicturesLoadedByPathBecomeTexturesWithAllTheirLevels) {
    Skin& skin = *Skin::create_primary(resources.get());
    std::shared_ptr<platform::Surface> target;
    ASSERT_EQ(platform::Surface::create(64, 64, platform::PixelFormat::xrgb8888(), platform::SurfaceMemory::system,
                                        target),
              platform::SURFACE_OK);
    Lark::D3DInterface d3d;
    ASSERT_TRUE(d3d.init_on_surface(target));
    ASSERT_NE(Lark::D3DInterface::texture_formats() & Lark::TEXTURE_FORMAT_RGB565, 0)
        << "the device offers 16-bit textures, which opaque pictures take unless asked not to";

    // Each as its screen asks for it.
    const struct {
        const char* path;
        const char* file;
    } pictures[] = {
        {"data//logo//publisher", "data/logo/publisher.png"},         // the logo screen
        {"data//logo//developer", "data/logo/developer.png"},
        {"data/gui/scenario/demo_scene_1", "data/gui/scenario/demo_scene_1.png"},  // a scenario action
        {"data/gui/comics/demo_intro/image0", "data/gui/comics/demo_intro/image0.png"},  // the comics
        {"data/gui/minigames/pipe_background", "data/gui/minigames/pipe_background.png"},
        {"data/gui/minigames/gears_background", "data/gui/minigames/gears_background.png"},
        {"data\\Gui\\Objects/room_study", "data/gui/objects/room_study.png"},  // a level's room
        {"data//Gui/backgrounds/demo_ch0_bg", "data/gui/backgrounds/demo_ch0_bg.png"},  // the campaign map
    };
    for (const auto& p : pictures) {
        SCOPED_TRACE(p.path);
        const ImageLib::ImagePtr file = ImageLib::ReadPngFile(p.file);
        ASSERT_TRUE(file);
        const Levels painted = count_levels(file->pixels.data(), file->pixels.size());
        // A soft gradient: more levels than 16 bits keep.
        EXPECT_TRUE(painted.red > 32 || painted.green > 64 || painted.blue > 32);

        const boost::shared_ptr<Lark::MemoryImage> image = skin.image_ptr(p.path, true);
        ASSERT_TRUE(image);
        ASSERT_TRUE(d3d.ensure_image_texture(image.get()));
        EXPECT_EQ(Lark::D3DInterface::record_of(image.get())->format, Lark::TEXTURE_FORMAT_ARGB8888);
        std::vector<uint32_t> shown(file->pixels.size());
        ASSERT_EQ(image->get_width() * image->get_height(), int(shown.size()));
        ASSERT_TRUE(d3d.read_texture_into_bits(image.get(), shown.data()));
        const Levels on_screen = count_levels(shown.data(), shown.size());
        EXPECT_EQ(on_screen.red, painted.red);
        EXPECT_EQ(on_screen.green, painted.green);
        EXPECT_EQ(on_screen.blue, painted.blue);
        d3d.remove_image_texture(image.get());
    }
}

}  // namespace
