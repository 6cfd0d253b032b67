// Loading resource groups: images with alpha companions and grids, shared
// images, sounds, fonts, one-at-a-time loading, the errors and deleting a
// group.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "framework/display/dd_image.h"
#include "framework/font/image_font.h"
#include "framework/font/sys_font.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tests/framework/resource/resource_test_support.h"

namespace {

using Lark::MemoryImage;
using Lark::ResourceManager;
using resource_test::ResourceFixture;

using ResourceLoading = ResourceFixture;

// dynamic_cast gives null when the handle holds no picture or a picture of another kind, so
// ASSERT_NE below catches either case.
MemoryImage* memory_image(const Lark::SharedImageHandle& h) {
    return dynamic_cast<MemoryImage*>(h.get_image());
}

TEST_F(ResourceLoading, ImageWithAlphaImageOptionsAndAnimation) {
    // The colour value x*16+y is at most 3*16+1 = 49. It stays in the low byte and cannot reach
    // the alpha byte checked below.
    tga("pics/ship.tga", 4, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 16 + y); });
    // The alpha image's low (blue) byte is x*50+y*7, at most 3*50+7 = 157. It fits in one byte and
    // becomes the ship's alpha.
    tga("pics/ship_a.tga", 4, 2, [](int x, int y) { return 0xFF000000u | uint32_t(x * 50 + y * 7); });
    // The group id is written "Init", loaded as "init" and checked as "INIT", so loading and the
    // loaded mark both fold case. The idprefix makes the record's id IMG_ship.
    parse("<Resources id=\"Init\"><SetDefaults path=\"pics\" idprefix=\"IMG_\"/>\n"
          "<Image path=\"ship\" alphaimage=\"ship_a\" nopal=\"1\" a4r4g4b4=\"1\" minsubdivide=\"1\" cols=\"2\" anim=\"pingpong\"/>\n"
          "</Resources>");
    ASSERT_TRUE(manager->load_group("init")) << manager->get_error_text();
    EXPECT_TRUE(manager->is_group_loaded("INIT"));
    MemoryImage* ship = memory_image(manager->get_image("IMG_ship"));
    ASSERT_NE(ship, nullptr);
    ASSERT_EQ(ship->get_width(), 4);
    const uint32_t* bits = ship->get_bits();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(bits[y * 4 + x], uint32_t(x * 50 + y * 7) << 24 | uint32_t(x * 16 + y)) << x << "," << y;
    // As in the manifest test, a4r4g4b4 gives 4 and minsubdivide gives 1. nopal adds no bit.
    EXPECT_EQ(ship->get_texture_hints(), 4 | 1);
    // cols="2" with no rows gives 2 x 1 cels over the 4 x 2 picture.
    EXPECT_EQ(ship->get_cel_columns(), 2);
    EXPECT_EQ(ship->get_cel_rows(), 1);
    ASSERT_NE(ship->get_cel_animation(), nullptr);
    // anim="pingpong" reads as 2, between "once" (1) and "loop" (3) in the manifest test.
    EXPECT_EQ(ship->get_cel_animation()->anim_type, 2);
    EXPECT_EQ(ship->get_color_table(), nullptr);  // "nopal"
}

TEST_F(ResourceLoading, PalettizedAndNoBitsImages) {
    tga("few.tga", 3, 3, [](int x, int) { return x ? 0xFFFF0000u : 0xFF00FF00u; });
    tga("gone.tga", 3, 3, [](int, int) { return 0xFF123456u; });
    parse("<Resources id=\"G\"><Image path=\"few\"/><Image path=\"gone\" nopal=\"1\" nobits=\"1\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    MemoryImage* few = memory_image(manager->get_image("few"));
    // Without nopal, the two-colour picture gets a colour table.
    EXPECT_NE(few->get_color_table(), nullptr);
    MemoryImage* gone = memory_image(manager->get_image("gone"));
    // nobits drops the pixels once loaded: a purge is requested and no pixels are held.
    EXPECT_TRUE(gone->is_purge_requested());
    EXPECT_EQ(gone->peek_bits(), nullptr);
}

TEST_F(ResourceLoading, TheLastRecordOfASharedPictureDecidesWhetherItsPixelsGo) {
    tga("pic.tga", 3, 3, [](int, int) { return 0xFF123456u; });
    // One picture for both records: the first drops its pixels, the second
    // keeps them from then on.
    parse("<Resources id=\"G\"><Image path=\"pic\" nopal=\"1\" nobits=\"1\"/>"
          "<Image path=\"pic\" id=\"kept\" nopal=\"1\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    MemoryImage* pic = memory_image(manager->get_image("kept"));
    // Both records name pic.tga, so both ids reach one shared MemoryImage.
    ASSERT_EQ(pic, memory_image(manager->get_image("pic")));
    EXPECT_FALSE(pic->is_purge_requested());
    ASSERT_NE(pic->get_bits(), nullptr);
    // Purging every picture leaves these pixels in place, because the second record, loaded last,
    // cleared the purge request the first one set.
    host.images.purge_all_images();
    EXPECT_NE(pic->peek_bits(), nullptr);
    // Index 4 is the centre pixel (1,1) of the 3 x 3 picture, and it still holds the loaded colour
    // after the purge.
    EXPECT_EQ(pic->get_bits()[4], 0xFF123456u);
}

TEST_F(ResourceLoading, AlphaGridCoversEveryCel) {
    // 2 columns x 4 rows of 32 x 32 cels.
    tga("sheet.tga", 64, 128, [](int, int) { return 0xFF808080u; });
    // One 32 x 32 alpha cel, with alpha (x+y)&0xFF (at most 62), is laid over each of the 8 cels
    // of the 64 x 128 sheet.
    tga("cel_a.tga", 32, 32, [](int x, int y) { return 0xFF000000u | uint32_t((x + y) & 0xFF); });
    parse("<Resources id=\"G\"><Image path=\"sheet\" alphagrid=\"cel_a\" rows=\"4\" cols=\"2\" nopal=\"1\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    MemoryImage* sheet = memory_image(manager->get_image("sheet"));
    const uint32_t* bits = sheet->get_bits();
    // Samples cel rows 0 and 3, both cel columns, and three points in each cel. For example, cel
    // (1,3) at point (31,5) is row 3*32+5 = 101 and column 32+31 = 63, so bits[101*64+63] =
    // bits[6527] must have alpha 36.
    for (int cel_y : {0, 3})
        for (int cel_x : {0, 1})
            for (auto [x, y] : {std::pair{0, 0}, std::pair{31, 5}, std::pair{7, 31}})
                EXPECT_EQ(bits[(cel_y * 32 + y) * 64 + cel_x * 32 + x] >> 24, uint32_t(x + y))
                    << cel_x << "," << cel_y;
    EXPECT_EQ(sheet->get_cel_rows(), 4);
    EXPECT_EQ(sheet->get_cel_columns(), 2);
}

// A picture whose main file is not there but whose alpha image ("_name")
// is: the alpha image's blue byte is the alpha, the record's alpha colour
// (white unless the manifest gives one) the colour, and the loader's colour
// is white again after the load.
TEST_F(ResourceLoading, APictureThatIsOnlyItsAlphaImageTakesTheRecordsAlphaColour) {
    // The alpha byte x*60+y*7 peaks at 2*60+7 = 127 in the 3 x 2 pictures. Both records share it,
    // so only the colour differs between the two cases.
    const auto alpha = [](int x, int y) { return 0xFF000000u | uint32_t(x * 60 + y * 7); };
    // Only the underscore-named files are written. pics/glow.tga and pics/tint.tga never exist.
    tga("pics/_glow.tga", 3, 2, alpha);
    tga("pics/_tint.tga", 3, 2, alpha);
    parse("<Resources id=\"G\"><SetDefaults path=\"pics\"/>"
          "<Image path=\"glow\" nopal=\"1\"/><Image path=\"tint\" alphacolor=\"ff8000\" nopal=\"1\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    // The expected colour for each id: white for glow, which gives no alphacolor, and 0xFF8000 for
    // tint.
    struct Case {
        const char* id;
        uint32_t colour;
    } cases[] = {{"glow", 0xFFFFFFu}, {"tint", 0xFF8000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        MemoryImage* image = memory_image(manager->get_image(c.id));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->get_width(), 3);
        ASSERT_EQ(image->get_height(), 2);
        // For example, glow at x=2, y=1 expects alpha 127 (0x7F) over white, which is 0x7FFFFFFF.
        const uint32_t* bits = image->get_bits();
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(bits[y * 3 + x], uint32_t(x * 60 + y * 7) << 24 | c.colour) << x << "," << y;
    }
    EXPECT_EQ(ImageLib::alpha_color(), 0xFFFFFFu);
}

// One failing-load case: the record placed before the trailing "after" image, and the exact error
// text load_group must leave.
struct LoadError {
    const char* name;
    std::string element;
    std::string error;
};

TEST_F(ResourceLoading, BadResourcesGiveTheirError) {
    // pic is 8 x 8 and small is 4 x 8. So small fits neither as an alpha image nor as a 2 x 2 grid
    // of 4 x 4 cels.
    tga("pic.tga", 8, 8, [](int, int) { return 0xFFFFFFFFu; });
    tga("small.tga", 4, 8, [](int, int) { return 0xFFFFFFFFu; });
    // The .tga file exists but holds text, so it cannot be read as a picture.
    dir.write("broken.tga", "not an image at all");
    // This font script has a line the font loader rejects.
    dir.write("bad.txt", "CreateLayer A;\nMakeItBold A;\n");
    const LoadError cases[] = {
        {"missing image", "<Image path=\"nothere\"/>", "Failed to load image: nothere"},
        {"damaged image", "<Image path=\"broken.tga\"/>", "Failed to load image: broken.tga"},
        {"missing alpha image", "<Image path=\"pic\" alphaimage=\"noalpha\"/>", "Failed to load image: noalpha"},
        {"alpha image of another size", "<Image path=\"pic\" alphaimage=\"small\"/>",
         "AlphaImage size mismatch between pic and small"},
        {"grid of the wrong size", "<Image path=\"pic\" alphagrid=\"small\" rows=\"2\" cols=\"2\"/>",
         "GridAlphaImage size mismatch between pic and small"},
        {"missing sound", "<Sound path=\"sounds/missing\"/>", "Failed to load sound: sounds/missing"},
        {"missing font script", "<Font path=\"fonts/none.txt\"/>", "Failed to load font: fonts/none.txt"},
        {"failing font script", "<Font path=\"bad.txt\"/>", "Failed to load font: bad.txt"},
        {"missing font image", "<Font path=\"f.txt\" image=\"noimage\"/>", "Failed to load image: noimage"},
        {"reference to an unknown font", "<Font path=\"!ref:Nobody\"/>", "Ref font not found: Nobody"},
    };
    for (const LoadError& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh manager, so no error or record carries over. It shares host,
        // whose shared pictures outlive the manager.
        ResourceManager m(&host);
        // Each case rewrites case.xml with the bad record first and the good "after" image second.
        manifest("<Resources id=\"G\">" + c.element + "<Image path=\"pic\" id=\"after\"/></Resources>", "case.xml");
        ASSERT_TRUE(m.parse_resource_file("case.xml")) << m.get_error_text();
        EXPECT_FALSE(m.load_group("G"));
        EXPECT_EQ(m.get_error_text(), c.error);
        EXPECT_FALSE(m.is_group_loaded("G"));
        // The load stopped at the failure: the next record was not loaded.
        EXPECT_EQ(m.find_image("after").get_image(), nullptr);
        // After a failed load_group, there is nothing left to load one record at a time.
        EXPECT_FALSE(m.load_next_resource());
        // Shared images left without handles go, so that each case loads afresh.
        host.images.release_free_shared_images();
    }
}

TEST_F(ResourceLoading, OutOfSoundIds) {
    // With no sound ids to hand out, the first Sound record fails.
    host.sounds.max_ids = 0;
    parse("<Resources id=\"G\"><Sound path=\"s\"/></Resources>");
    EXPECT_FALSE(manager->load_group("G"));
    EXPECT_EQ(manager->get_error_text(), "Out of free sound ids");
}

TEST_F(ResourceLoading, SoundsVolumePanAndRelease) {
    parse("<Resources id=\"Snd\"><Sound path=\"a\"/><Sound path=\"b\" volume=\"0\" pan=\"250\"/>"
          "<Sound path=\"c\" volume=\"0.5\"/></Resources>");
    ASSERT_TRUE(manager->load_group("Snd")) << manager->get_error_text();
    // get_sound returns the host's sound id, which keys the host maps checked below.
    const int a = manager->get_sound("a");
    const int b = manager->get_sound("b");
    const int c = manager->get_sound("c");
    EXPECT_EQ(host.sounds.loaded.at(a), "a");
    EXPECT_EQ(host.sounds.loaded.at(b), "b");
    EXPECT_EQ(host.sounds.base_volume.count(a), 0u);  // untouched without "volume"
    // volume="0" is still applied. Leaving out volume, not setting it to zero, is what leaves the
    // base volume unset.
    EXPECT_EQ(host.sounds.base_volume.at(b), 0.0);
    EXPECT_EQ(host.sounds.base_volume.at(c), 0.5);
    // A record without pan sets no base pan.
    EXPECT_EQ(host.sounds.base_pan.count(a), 0u);
    EXPECT_EQ(host.sounds.base_pan.at(b), 250);

    // Records match the group name exactly; the loaded mark folds case.
    manager->delete_group("snd");
    EXPECT_FALSE(manager->is_group_loaded("Snd"));
    // The lower-case name matched no record, so all three sounds stay loaded.
    EXPECT_EQ(host.sounds.loaded.size(), 3u);
    manager->delete_group("Snd");
    EXPECT_FALSE(manager->is_group_loaded("Snd"));
    EXPECT_TRUE(host.sounds.loaded.empty());
    // The delete with the exact case releases all three sound ids.
    EXPECT_EQ(host.sounds.released.size(), 3u);
    // Once released, the sound reads as not loaded. get_sound then throws the same not-found text
    // it uses for unknown ids.
    EXPECT_THAT([&] { manager->get_sound("a"); },
                testing::ThrowsMessage<Lark::ResourceManagerException>(testing::StrEq("Sound resource not found: a")));
}

TEST_F(ResourceLoading, OneResourceAtATimeAndSecondLoadSkipsEverything) {
    tga("a.tga", 2, 2, [](int, int) { return 0xFF000001u; });
    tga("b.tga", 2, 2, [](int, int) { return 0xFF000002u; });
    // There are four records, in order: image a, program-made P, sound s and image b.
    parse("<Resources id=\"G\"><Image path=\"a\"/><Image path=\"!program\" id=\"P\"/><Sound path=\"s\"/>"
          "<Image path=\"b\"/></Resources>");
    manager->start_loading_group("G");
    // The first step loads image a only; b is still unloaded.
    EXPECT_TRUE(manager->load_next_resource());
    EXPECT_NE(manager->find_image("a").get_image(), nullptr);
    EXPECT_EQ(manager->find_image("b").get_image(), nullptr);
    EXPECT_TRUE(manager->load_next_resource());  // skips the program-made record, loads the sound
    // The third step loads image b, and the fourth finds nothing left.
    EXPECT_TRUE(manager->load_next_resource());
    EXPECT_FALSE(manager->load_next_resource());
    EXPECT_FALSE(manager->is_group_loaded("G"));  // only load_group marks a group
    // Only the two file images go through the host's shared-picture requests.
    EXPECT_EQ(host.shared_requests, 2);
    // A program-made record gets no picture from loading, so it reads as not found.
    EXPECT_THAT([&] { manager->get_image("P"); },
                testing::ThrowsMessage<Lark::ResourceManagerException>(testing::StrEq("Image resource not found: P")));

    // Restarting walks the same list but skips records that are already loaded.
    manager->start_loading_group("G");
    EXPECT_FALSE(manager->load_next_resource());  // everything loaded
    ASSERT_TRUE(manager->load_group("G"));
    // load_group over records that are already loaded asks the host for nothing new. It still
    // marks the group, which is found here as "g".
    EXPECT_EQ(host.shared_requests, 2);
    EXPECT_TRUE(manager->is_group_loaded("g"));
}

TEST_F(ResourceLoading, UnknownGroupLoadsEmpty) {
    EXPECT_FALSE(manager->load_next_resource());  // no list yet
    // A group with no records loads successfully and is marked, under a case-folded name.
    EXPECT_TRUE(manager->load_group("Nowhere"));
    EXPECT_TRUE(manager->is_group_loaded("nowhere"));
}

TEST_F(ResourceLoading, SharedImagesMergeAlphaOnlyOnce) {
    tga("pic.tga", 2, 1, [](int, int) { return 0xFF0000FFu; });
    // pic_a's blue byte is 0x80 at x=0 and 0x40 at x=1.
    tga("pic_a.tga", 2, 1, [](int x, int) { return 0xFF000000u | uint32_t(x ? 0x40 : 0x80); });
    // The second record names the same file in upper case with an alpha file that does not exist.
    // The third asks for a variant.
    parse("<Resources id=\"G\"><Image path=\"pic\" alphaimage=\"pic_a\" nopal=\"1\"/>"
          "<Image path=\"PIC\" id=\"again\" alphaimage=\"missing_alpha\"/>"
          "<Image path=\"pic\" id=\"other\" variant=\"v\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    Lark::Image* first = manager->get_image("pic").get_image();
    // The second record reuses the shared picture whose alpha is already merged, so its missing
    // alpha file is never read.
    EXPECT_EQ(manager->get_image("again").get_image(), first);  // no second merge, no error
    EXPECT_NE(manager->get_image("other").get_image(), first);  // another variant
    // This is the alpha merged from pic_a by the first record: 0x40 at x=1.
    EXPECT_EQ(memory_image(manager->get_image("again"))->get_bits()[1] >> 24, 0x40u);
    // pic and its variant are two shared pictures; "PIC" added none.
    EXPECT_EQ(host.images.shared_image_count(), 2u);
}

TEST_F(ResourceLoading, DeletingAGroupReleasesItsImagesForReload) {
    tga("a.tga", 2, 2, [](int, int) { return 0xFF000001u; });
    tga("c.tga", 2, 2, [](int, int) { return 0xFF000003u; });
    parse("<Resources id=\"One\"><Image path=\"a\"/></Resources><Resources id=\"Two\"><Image path=\"c\"/></Resources>");
    ASSERT_TRUE(manager->load_group("One"));
    ASSERT_TRUE(manager->load_group("Two"));
    // There is one shared picture for each group.
    EXPECT_EQ(host.images.shared_image_count(), 2u);

    manager->delete_group("One");
    EXPECT_FALSE(manager->is_group_loaded("One"));
    EXPECT_TRUE(manager->is_group_loaded("Two"));
    EXPECT_EQ(manager->find_image("a").get_image(), nullptr);
    EXPECT_NE(manager->find_image("c").get_image(), nullptr);
    // Deleting the group drops only its handles and flags the host for cleanup. The picture goes
    // when release_free_shared_images runs.
    EXPECT_TRUE(host.images.is_cleanup_wanted());
    host.images.release_free_shared_images();
    EXPECT_EQ(host.images.shared_image_count(), 1u);

    // The records stay: the group loads again.
    ASSERT_TRUE(manager->load_group("One"));
    EXPECT_NE(manager->find_image("a").get_image(), nullptr);
    EXPECT_EQ(manager->count_group_resources("One"), 1);
}

// A font script over a 16 x 8 strip of two glyphs.
const char kFontScript[] =
    "CreateLayer Main;\n"
    "LayerSetImage Main 'strip.tga';\n"
    "LayerSetAscent Main 6;\n"
    "LayerSetImageMap Main ('A','B') ((0,0,8,8),(8,0,8,8));\n"
    "LayerSetCharWidths Main ('A','B') (8,9);\n";

TEST_F(ResourceLoading, FontsFromScriptsSystemFacesAndReferences) {
    // A 16 x 8 strip holding two 8 x 8 glyph cells.
    tga("fonts/strip.tga", 16, 8, [](int, int) { return 0xFFFFFFFFu; });
    dir.write("fonts/f.txt", kFontScript);
    parse("<Resources id=\"Fonts\">\n"
          "<Font path=\"!ref:Main\" id=\"Early\"/>\n"
          "</Resources>\n"
          "<Resources id=\"Fonts2\">\n"
          "<Font path=\"fonts/f.txt\" id=\"Main\" tags=\"big, glow\"/>\n"
          "<Font path=\"!sys:DejaVu Sans\" id=\"Sys\" size=\"12\" bold=\"1\"/>\n"
          "<Font path=\"!ref:Main\" id=\"Copy\"/>\n"
          "</Resources>\n");
    // A reference to a font not loaded yet fails.
    EXPECT_FALSE(manager->load_group("Fonts"));
    // The Fonts group's only record refers to Main, which is defined in Fonts2 and not loaded yet.
    EXPECT_EQ(manager->get_error_text(), "Ref font not found: Main");

    ASSERT_TRUE(manager->load_group("Fonts2")) << manager->get_error_text();
    auto* main = dynamic_cast<Lark::ImageFont*>(manager->get_font("Main"));
    ASSERT_NE(main, nullptr);
    // The width is the sum of the char widths: A is 8 and B is 9, so 17.
    EXPECT_EQ(main->string_width("AB"), 17);
    // The tags "big, glow" split at the comma and space into two tags.
    EXPECT_TRUE(main->has_tag("big"));
    EXPECT_TRUE(main->has_tag("glow"));
    auto* copy = dynamic_cast<Lark::ImageFont*>(manager->get_font("Copy"));
    ASSERT_NE(copy, nullptr);
    // The reference makes a separate font object with the same metrics.
    EXPECT_NE(copy, main);
    EXPECT_EQ(copy->string_width("AB"), 17);
    auto* sys = dynamic_cast<Lark::SysFont*>(manager->get_font("Sys"));
    ASSERT_NE(sys, nullptr);
    // The system face asked for at size 12 reports a positive height.
    EXPECT_GT(sys->get_height(), 0);

    // Now the early reference resolves.
    ASSERT_TRUE(manager->load_group("Fonts"));
    EXPECT_NE(manager->find_font("Early"), nullptr);

    // Deleting Fonts2 drops Main. Early, loaded with Fonts, is a separate object.
    manager->delete_group("Fonts2");
    EXPECT_EQ(manager->find_font("Main"), nullptr);
    EXPECT_NE(manager->find_font("Early"), nullptr);  // its own copy
}

// A font whose layer is drawn at twice its size owns its scaled glyph
// picture; a reference to it is a copy, whose own glyph picture the
// application copies (copy_image): another picture with the same pixels, as
// far as drawing them into it keeps them (the blend may round a channel
// down by one).
TEST_F(ResourceLoading, AReferenceCopiesTheScaledGlyphPictureThroughTheApplication) {
    // Pixels where (x+y)%3 is 0 get 0xFF204060. Its channels below 0xFF let the check below see
    // any rounding.
    tga("fonts/strip.tga", 16, 8, [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFFFu : 0xFF204060u; });
    // SetDefaultPointSize 12 with LayerSetPointSize 6 is the twice-size case: the glyph picture is
    // 32 wide, not 16.
    dir.write("fonts/big.txt", std::string("SetDefaultPointSize 12;\n") + kFontScript + "LayerSetPointSize Main 6;\n");
    parse("<Resources id=\"G\"><Font path=\"fonts/big.txt\" id=\"Big\"/><Font path=\"!ref:Big\" id=\"Copy\"/>"
          "</Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    auto* big = dynamic_cast<Lark::ImageFont*>(manager->get_font("Big"));
    auto* copy = dynamic_cast<Lark::ImageFont*>(manager->get_font("Copy"));
    ASSERT_NE(big, nullptr);
    ASSERT_NE(copy, nullptr);
    // Each font has one layer, so index 0 is the scaled layer.
    ASSERT_EQ(big->active_layers().size(), 1u);
    ASSERT_EQ(copy->active_layers().size(), 1u);
    const Lark::ActiveFontLayer& original = *big->active_layers()[0];
    const Lark::ActiveFontLayer& copied = *copy->active_layers()[0];
    ASSERT_TRUE(original.owns_image);
    ASSERT_TRUE(copied.owns_image);
    // The application's copy_image was called once, for the reference.
    EXPECT_EQ(host.copies, 1);
    ASSERT_NE(copied.image, original.image);
    // The application's copy is a DDImage.
    EXPECT_NE(dynamic_cast<Lark::DDImage*>(copied.image.get()), nullptr);
    ASSERT_EQ(copied.image->get_width(), original.image->get_width());
    ASSERT_EQ(copied.image->get_height(), original.image->get_height());
    EXPECT_EQ(original.image->get_width(), 32);  // two glyphs 8 wide, doubled
    const uint32_t* a = original.image->get_bits();
    const uint32_t* b = copied.image->get_bits();
    // Alpha must match exactly, and each colour channel may equal the source or be one below it.
    // For example, source 0x60 accepts 0x60 or 0x5F and rejects 0x5E and 0x61.
    const auto drawn_from = [](uint32_t got, uint32_t want) {
        if (got >> 24 != want >> 24) return false;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t g = (got >> shift) & 0xFF, w = (want >> shift) & 0xFF;
            if (g > w || w - g > 1) return false;
        }
        return true;
    };
    // Counts the fully opaque source pixels, so the comparison cannot pass over an empty picture.
    int glyph_pixels = 0;
    for (size_t i = 0; i < original.image->pixel_count(); ++i) {
        ASSERT_PRED2(drawn_from, b[i], a[i]) << i;
        glyph_pixels += a[i] >> 24 == 0xFF;
    }
    EXPECT_GT(glyph_pixels, 0);
    // The copy keeps the metrics too.
    EXPECT_EQ(copy->string_width("AB"), big->string_width("AB"));
}

TEST_F(ResourceLoading, FontDrawnFromAnImageFile) {
    // The record's image attribute names this picture. The script itself names strip.tga, which
    // this test does not write.
    tga("fonts/pic.tga", 16, 8, [](int, int) { return 0xFFFFFFFFu; });
    dir.write("fonts/metrics.txt", kFontScript);
    parse("<Resources id=\"G\"><Font path=\"fonts/metrics.txt\" image=\"fonts/pic\" id=\"F\"/></Resources>");
    ASSERT_TRUE(manager->load_group("G")) << manager->get_error_text();
    // FontRes holds the picture that the record's image attribute loaded, 16 wide like pic.
    auto* res = static_cast<ResourceManager::FontRes*>(manager->fonts().at("F"));
    ASSERT_NE(res->image, nullptr);
    EXPECT_EQ(res->image->get_width(), 16);
    EXPECT_NE(manager->get_font("F"), nullptr);
}

}  // namespace
