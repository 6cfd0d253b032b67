// Reading resource manifests: defaults and ids, the attributes of each kind,
// group and id rules, the exact error texts and the getters.
#include <gtest/gtest.h>

#include "tests/framework/resource/resource_test_support.h"

namespace {

using Lark::ResourceManager;
using resource_test::ResourceFixture;

using ResourceManifest = ResourceFixture;

// The SetDefaults path "data\" (one backslash in the manifest) comes out as "data/", and the
// idprefix "IMAGE_/" is kept as "IMAGE_".
TEST_F(ResourceManifest, DefaultsPrefixPathsAndIds) {
    parse("<Resources id=\"Init\">\n"
          "<SetDefaults path=\"data\\\" idprefix=\"IMAGE_/\"/>\n"
          "<Image path=\"images/Button.png\"/>\n"
          "<Image path=\"logo\" id=\"Logo\"/>\n"
          "<SetDefaults path=\"gfx/\"/>\n"
          "<Image path=\"back.jpg\"/>\n"
          "<Image path=\"!program\" id=\"Screen\"/>\n"
          "</Resources>\n"
          "<Resources id=\"Later\"><Sound path=\"click\"/></Resources>\n");
    struct Case {
        const char* id;
        const char* path;
    } cases[] = {
        {"IMAGE_Button", "data/images/Button.png"},
        {"IMAGE_Logo", "data/logo"},
        {"IMAGE_back", "gfx/back.jpg"},
        {"IMAGE_Screen", "!program"},
    };
    // Ids come from the file name without its extension (Button from images/Button.png) or from
    // the id attribute, and here each is prefixed. Paths get the default path joined with one
    // slash.
    for (const Case& c : cases) {
        auto* res = image_res(c.id);
        ASSERT_NE(res, nullptr) << c.id;
        EXPECT_EQ(res->path, c.path);
        EXPECT_EQ(res->group, "Init");
    }
    // !program is kept as the path and marks the record program-made. The default path is not
    // joined to it.
    EXPECT_TRUE(image_res("IMAGE_Screen")->program_made);
    EXPECT_FALSE(image_res("IMAGE_back")->program_made);
    // The defaults stay for later groups.
    ASSERT_EQ(manager->sounds().count("IMAGE_click"), 1u);
    // The second default path, gfx/, and the prefix still apply in the Later group.
    EXPECT_EQ(manager->sounds().at("IMAGE_click")->path, "gfx/click");
    EXPECT_EQ(manager->default_id_prefix(), "IMAGE_");
}

TEST_F(ResourceManifest, ImageAttributes) {
    // three_d is read while parsing, and it decides how nobits3d and nobits2d apply below.
    host.three_d = true;
    parse("<Resources id=\"G\">\n"
          "<Image path=\"plain\"/>\n"
          "<Image path=\"full\" nopal=\"1\" a4r4g4b4=\"1\" a8r8g8b8=\"1\" ddsurface=\"1\" minsubdivide=\"1\"\n"
          "  alphaimage=\"full_a\" alphagrid=\"grid\" alphacolor=\"ff8000\" variant=\"v2\" rows=\"4\" cols=\"2\"\n"
          "  unknown=\"kept\"/>\n"
          "<Image path=\"walk\" cols=\"3\" anim=\"Loop\" framedelay=\"5\" begindelay=\"20\" enddelay=\"30\"/>\n"
          "<Image path=\"mapped\" rows=\"2\" anim=\"once\" framemap=\"1,0,1\" perframedelay=\"2,,4\"/>\n"
          "<Image path=\"n3\" nobits3d=\"1\"/>\n"
          "<Image path=\"n2\" nobits2d=\"1\"/>\n"
          "<Image path=\"nb\" nobits=\"1\"/>\n"
          "<Image path=\"zero\" rows=\"0\" cols=\"-3\"/>\n"
          "</Resources>\n");
    auto* plain = image_res("plain");
    ASSERT_NE(plain, nullptr);
    // Without nopal an image is palettized. The alpha colour defaults to white, and rows and cols
    // default to 1.
    EXPECT_TRUE(plain->palettize);
    EXPECT_FALSE(plain->a4r4g4b4 || plain->a8r8g8b8 || plain->dd_surface || plain->min_subdivide);
    EXPECT_EQ(plain->alpha_color, 0xFFFFFFu);
    EXPECT_EQ(plain->rows, 1);
    EXPECT_EQ(plain->cols, 1);
    EXPECT_EQ(plain->animation.anim_type, 0);

    auto* full = image_res("full");
    EXPECT_FALSE(full->palettize);
    EXPECT_TRUE(full->a4r4g4b4 && full->a8r8g8b8 && full->dd_surface && full->min_subdivide);
    EXPECT_EQ(full->alpha_image, "full_a");
    EXPECT_EQ(full->alpha_grid, "grid");
    EXPECT_EQ(full->alpha_color, 0xFF8000u);
    EXPECT_EQ(full->variant, "v2");
    EXPECT_EQ(full->rows, 4);
    EXPECT_EQ(full->cols, 2);
    // Attributes the parser does not know are kept by name.
    EXPECT_EQ(full->attributes.at("unknown"), "kept");

    const Lark::CelAnimation& walk = image_res("walk")->animation;
    // anim="Loop" reads as 3 despite its capital letter.
    EXPECT_EQ(walk.anim_type, 3);
    EXPECT_EQ(walk.cel_count, 3);
    // There is one delay per cel: begindelay 20 for the first, framedelay 5 for the middle and
    // enddelay 30 for the last. cycle_time is their sum, 20+5+30 = 55.
    EXPECT_EQ(walk.frame_delays, (std::vector<int32_t>{20, 5, 30}));
    EXPECT_EQ(walk.cycle_time, 55);

    const Lark::CelAnimation& mapped = image_res("mapped")->animation;
    EXPECT_EQ(mapped.anim_type, 1);
    // framemap lists cels by index over the two cels that rows="2" gives.
    EXPECT_EQ(mapped.frame_map, (std::vector<int32_t>{1, 0, 1}));
    // The empty piece reads as 0 and then takes the frame delay (1).
    EXPECT_EQ(mapped.frame_delays, (std::vector<int32_t>{2, 1, 4}));

    // The 3D state at parse time picks the "nobits" variant.
    EXPECT_TRUE(image_res("n3")->no_bits);
    // nobits2d does not apply while three_d is on.
    EXPECT_FALSE(image_res("n2")->no_bits);
    EXPECT_TRUE(image_res("nb")->no_bits);
    // full sets none of the nobits attributes.
    EXPECT_FALSE(full->no_bits);
    // Rows and columns below one are taken as one (they divide the cels).
    EXPECT_EQ(image_res("zero")->rows, 1);
    EXPECT_EQ(image_res("zero")->cols, 1);
}

TEST_F(ResourceManifest, NoBitsFollowsTheThreeDStateWhenParsed) {
    host.three_d = false;
    parse("<Resources id=\"G\"><Image path=\"n3\" nobits3d=\"1\"/><Image path=\"n2\" nobits2d=\"1\"/></Resources>");
    // With three_d off, the 2D variant applies and the 3D one does not.
    EXPECT_FALSE(image_res("n3")->no_bits);
    EXPECT_TRUE(image_res("n2")->no_bits);
}

TEST_F(ResourceManifest, SoundAndFontAttributes) {
    parse("<Resources id=\"G\">\n"
          "<Sound path=\"a\"/>\n"
          "<Sound path=\"b\" volume=\"0\" pan=\"-300\"/>\n"
          "<Font path=\"!sys:DejaVu Sans\" id=\"Sys\" size=\"14\" bold=\"1\" underline=\"1\"/>\n"
          "<Font path=\"fonts/f.txt\" image=\"fonts/strip\" tags=\"glow, big\tsmall\"/>\n"
          "<Font path=\"!ref:Sys\" id=\"Copy\"/>\n"
          "</Resources>\n");
    auto* a = static_cast<ResourceManager::SoundRes*>(manager->sounds().at("a"));
    auto* b = static_cast<ResourceManager::SoundRes*>(manager->sounds().at("b"));
    // Without volume the record keeps -1.0, which loading leaves unapplied. sound_id stays -1
    // until the sound is loaded.
    EXPECT_EQ(a->volume, -1.0);
    EXPECT_EQ(a->pan, 0);
    EXPECT_EQ(a->sound_id, -1);
    EXPECT_EQ(b->volume, 0.0);
    // pan is kept as written, including a negative value.
    EXPECT_EQ(b->pan, -300);

    auto* sys = static_cast<ResourceManager::FontRes*>(manager->fonts().at("Sys"));
    // A "!sys:" path marks a system font, and the whole path string is kept.
    EXPECT_TRUE(sys->sys_font);
    EXPECT_EQ(sys->path, "!sys:DejaVu Sans");
    EXPECT_EQ(sys->size, 14);
    EXPECT_TRUE(sys->bold && sys->underline);
    EXPECT_FALSE(sys->italic);
    // The id f comes from fonts/f.txt without its directory or extension.
    auto* f = static_cast<ResourceManager::FontRes*>(manager->fonts().at("f"));
    EXPECT_FALSE(f->sys_font);
    EXPECT_EQ(f->image_path, "fonts/strip");
    // tags are stored raw here; the loading test shows them split when the font loads.
    EXPECT_EQ(f->tags, "glow, big\tsmall");
    // A "!ref:" path is stored as is, and its target is looked up only at load time.
    EXPECT_EQ(manager->fonts().at("Copy")->path, "!ref:Sys");
}

TEST_F(ResourceManifest, GroupNamesFoldCaseIdsDoNot) {
    // Ids match case-sensitively, so IMAGE_A and image_a are two image records. The Sound IMAGE_A
    // does not clash with the image IMAGE_A.
    parse("<Resources id=\"common\"><Image path=\"a\" id=\"IMAGE_A\"/><Sound path=\"s\" id=\"IMAGE_A\"/></Resources>\n"
          "<Resources id=\"Common\"><Image path=\"b\" id=\"image_a\"/><Image path=\"!program\" id=\"P\"/></Resources>\n");
    EXPECT_EQ(manager->images().size(), 3u);
    EXPECT_EQ(manager->sounds().size(), 1u);
    // One list for both spellings: loading 'COMMON' takes all three images.
    manager->start_loading_group("COMMON");
    tga("a.tga", 2, 2, [](int, int) { return 0xFF102030u; });
    tga("b.tga", 2, 2, [](int, int) { return 0xFF405060u; });
    // Each true step loads one record; program-made P is skipped.
    EXPECT_TRUE(manager->load_next_resource());
    EXPECT_TRUE(manager->load_next_resource());
    EXPECT_TRUE(manager->load_next_resource());  // the sound
    EXPECT_FALSE(manager->load_next_resource());
    EXPECT_FALSE(manager->had_error()) << manager->get_error_text();
    // Records keep the group name as written: counting matches exactly.
    EXPECT_EQ(manager->count_group_resources("common"), 2);
    EXPECT_EQ(manager->count_group_resources("Common"), 1);  // without the program-made one
    // An empty group name counts every record: a, s, b and P.
    EXPECT_EQ(manager->count_group_resources(""), 4);        // all, program-made too
}

struct ErrorCase {
    const char* name;
    std::string body;  // inside <ResourceManifest>, which is line 1
    std::string error;
};

TEST_F(ResourceManifest, ErrorsCarryTheTextLineAndFile) {
    // Each error text ends with " on Line N" and then the file name.
    const std::string in = " in File 'bad.xml'";
    const ErrorCase cases[] = {
        {"group without id", "<Resources>\n</Resources>\n", "No id specified. on Line 2" + in},
        {"empty group id", "<Resources id=\"\"/>\n", "No id specified. on Line 2" + in},
        {"unknown section", "<Stuff/>\n", "Invalid Section 'Stuff' on Line 2" + in},
        {"text in the manifest", "loose\n<Resources id=\"a\"/>", "Element Not Expected 'loose' on Line 3" + in},
        {"unknown element in a group", "<Resources id=\"a\">\n<Picture path=\"x\"/>\n</Resources>",
         "Invalid Section 'Picture' on Line 3" + in},
        {"text in a group", "<Resources id=\"a\">\nwords\n<Image path=\"x\"/></Resources>",
         "Element Not Expected 'words' on Line 4" + in},
        {"element with content", "<Resources id=\"a\">\n<Image path=\"x\"><Image path=\"y\"/></Image>\n</Resources>",
         "Unexpected element found. on Line 3" + in},
        {"no path", "<Resources id=\"a\">\n<Sound id=\"s\"/>\n</Resources>", "No path specified. on Line 3" + in},
        {"empty path", "<Resources id=\"a\">\n<Font path=\"\"/>\n</Resources>", "No path specified. on Line 3" + in},
        {"duplicate id in another group",
         "<Resources id=\"a\"><Image path=\"x/pic\"/></Resources>\n<Resources id=\"b\">\n<Image path=\"y/pic.png\"/>\n</Resources>",
         "Resource already defined. on Line 4" + in},
        {"bad animation", "<Resources id=\"a\">\n<Image path=\"x\" anim=\"bounce\"/>\n</Resources>",
         "Invalid animation type. on Line 3" + in},
        {"system font without size", "<Resources id=\"a\">\n<Font path=\"!sys:Arial\"/>\n</Resources>",
         "SysFont needs point size on Line 3" + in},
        {"system font of size 0", "<Resources id=\"a\">\n<Font path=\"!sys:Arial\" size=\"0\"/>\n</Resources>",
         "SysFont needs point size on Line 3" + in},
        {"path climbing out", "<Resources id=\"a\">\n<Image path=\"../../etc/passwd\"/>\n</Resources>",
         "Invalid resource path: ../../etc/passwd on Line 3" + in},
        {"absolute path", "<Resources id=\"a\">\n<Sound path=\"/etc/passwd\"/>\n</Resources>",
         "Invalid resource path: /etc/passwd on Line 3" + in},
        {"alpha image climbing out", "<Resources id=\"a\">\n<Image path=\"x\" alphaimage=\"a/../../y\"/>\n</Resources>",
         "Invalid resource path: a/../../y on Line 3" + in},
        {"default path made absolute", "<Resources id=\"a\">\n<SetDefaults path=\"/tmp\"/><Image path=\"x\"/>\n</Resources>",
         "Invalid resource path: /tmp/x on Line 3" + in},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes bad.xml and parses it with a fresh manager, since an error once set is
        // kept.
        manifest(c.body, "bad.xml");
        ResourceManager m(&host);
        EXPECT_FALSE(m.parse_resource_file("bad.xml"));
        EXPECT_TRUE(m.had_error());
        EXPECT_EQ(m.get_error_text(), c.error);
    }
}

TEST_F(ResourceManifest, TheRootMustBeTheManifest) {
    dir.write("r.xml", "<?xml version=\"1.0\"?>\n<Resources id=\"Init\"><Image path=\"x\"/></Resources>\n");
    // A root other than ResourceManifest fails at its line and records nothing.
    EXPECT_FALSE(manager->parse_resource_file("r.xml"));
    EXPECT_EQ(manager->get_error_text(), "Expecting ResourceManifest tag on Line 2 in File 'r.xml'");
    EXPECT_TRUE(manager->images().empty());

    ResourceManager empty(&host);
    dir.write("e.xml", "");
    EXPECT_FALSE(empty.parse_resource_file("e.xml"));
    // rfind at 0 only checks that the text starts with the prefix; the line and file suffix are
    // left open for an empty file.
    EXPECT_EQ(empty.get_error_text().rfind("Expecting ResourceManifest tag", 0), 0u);

    // A reader that fails before the first element gives its own error.
    const struct {
        const char* text;
        const char* error;
    } broken[] = {
        {"<?xml version=\"1.0\"?>\n<<ResourceManifest>", "Unexpected '<' on Line 2 in File 'b.xml'"},
        {"<ResourceMani", "Unexpected End of File on Line 1 in File 'b.xml'"},
    };
    // Errors from the XML reader carry the same " on Line N in File" suffix.
    for (const auto& c : broken) {
        SCOPED_TRACE(c.text);
        dir.write("b.xml", c.text);
        ResourceManager m(&host);
        EXPECT_FALSE(m.parse_resource_file("b.xml"));
        EXPECT_EQ(m.get_error_text(), c.error);
    }
}

TEST_F(ResourceManifest, MissingFileAndFirstErrorKept) {
    EXPECT_FALSE(manager->parse_resource_file("nothere.xml"));
    EXPECT_EQ(manager->get_error_text(), "Resource file not found: nothere.xml");
    // Parsing never clears the error: a good manifest now still answers false.
    manifest("<Resources id=\"a\"><Image path=\"x\"/></Resources>");
    EXPECT_FALSE(manager->parse_resource_file("resources.xml"));
    EXPECT_EQ(manager->get_error_text(), "Resource file not found: nothere.xml");
    // Records are still read in, so the good manifest's image is there despite the false answer.
    EXPECT_EQ(manager->images().size(), 1u);
}

TEST_F(ResourceManifest, DuplicateKeepsTheFirstRecord) {
    // Both paths give the id pic within one group.
    manifest("<Resources id=\"a\"><Image path=\"one/pic\" rows=\"2\"/>\n<Image path=\"two/pic\"/></Resources>");
    // The duplicate makes parsing fail, but the first record, with its rows="2", is kept and the
    // second is dropped.
    EXPECT_FALSE(manager->parse_resource_file("resources.xml"));
    ASSERT_NE(image_res("pic"), nullptr);
    EXPECT_EQ(image_res("pic")->path, "one/pic");
    EXPECT_EQ(manager->count_group_resources("a"), 1);
}

TEST_F(ResourceManifest, GettersThrowWithTheRecordedText) {
    parse("<Resources id=\"G\"><Image path=\"!program\" id=\"P\"/><Sound path=\"s\"/><Font path=\"f.txt\"/></Resources>");
    try {
        manager->get_image("Nope");
        FAIL() << "no exception";
    } catch (const Lark::ResourceManagerException& e) {
        EXPECT_STREQ(e.what(), "Image resource not found: Nope");
    }
    // The first error stays: later getters carry it.
    EXPECT_THROW(
        {
            try {
                manager->get_sound("s");  // defined, not loaded
            } catch (const Lark::ResourceManagerException& e) {
                // The thrown text is the first error kept, not one about s.
                EXPECT_EQ(e.text(), "Image resource not found: Nope");
                throw;
            }
        },
        Lark::ResourceManagerException);

    ResourceManager fresh(&host);
    manifest("<Resources id=\"G\"><Font path=\"f.txt\"/><Image path=\"!program\" id=\"P\"/></Resources>", "r2.xml");
    ASSERT_TRUE(fresh.parse_resource_file("r2.xml"));
    // P is program-made and never loaded, so get_image throws and this fresh manager records the
    // text.
    EXPECT_THROW(fresh.get_image("P"), Lark::ResourceManagerException);  // never loaded
    EXPECT_EQ(fresh.get_error_text(), "Image resource not found: P");
    ResourceManager other(&host);
    // This manager has no manifest. get_font throws and sets the error, while find_font and
    // find_image just return null.
    EXPECT_THROW(other.get_font("f"), Lark::ResourceManagerException);
    EXPECT_EQ(other.get_error_text(), "Font resource not found: f");
    EXPECT_EQ(other.find_font("f"), nullptr);
    EXPECT_EQ(other.find_image("x").get_image(), nullptr);
}

}  // namespace

// A picture loaded by its path takes the texture hints of the records that
// name its file, in any group and whether loaded or not.
TEST_F(ResourceManifest, TextureHintsOfAFileComeFromEveryRecordNamingIt) {
    // The hall file is named by two records: "hall" in Common with a8r8g8b8 (8), and "hall too" in
    // NeverLoaded, whose path Gui\Rooms\Hall under data folds to the same file, with minsubdivide
    // (1).
    parse("<Resources id=\"Common\"><SetDefaults path=\"data/gui\"/>\n"
          "<Image id=\"hall\" path=\"rooms/hall\" a8r8g8b8=\"1\"/>\n"
          "<Image id=\"star\" path=\"icons/star\"/>\n"
          "<Image id=\"screen\" path=\"!program\" a8r8g8b8=\"1\"/>\n"
          "</Resources>\n"
          "<Resources id=\"NeverLoaded\"><SetDefaults path=\"data\"/>\n"
          "<Image id=\"hall too\" path=\"Gui\\Rooms\\Hall\" minsubdivide=\"1\"/>\n"
          "<Image id=\"developer\" path=\"logo/developer\" a4r4g4b4=\"1\"/>\n"
          "</Resources>\n");
    // Expected hints for each path queried. A file matches only on its whole joined path: a
    // shorter name, an added extension or a missing leading directory gives 0, as do !program and
    // the empty path.
    struct Case {
        const char* path;
        int32_t hints;
    } cases[] = {
        {"data/gui/rooms/hall", 8 | 1},
        {"DATA\\gui//Rooms\\\\hall", 8 | 1},
        {"data//gui//rooms//hall", 8 | 1},
        {"data/logo/developer", 4},
        {"data/gui/icons/star", 0},  // named, without hints
        {"data/gui/rooms/hal", 0},
        {"data/gui/rooms/hall.png", 0},
        {"gui/rooms/hall", 0},
        {"!program", 0},
        {"", 0},
    };
    // Paths are compared after folding case, turning backslashes into slashes and collapsing
    // repeated slashes. The hints of every matching record are ORed, so hall gives 8|1 = 9.
    for (const Case& c : cases) EXPECT_EQ(manager->texture_hints_of_file(c.path), c.hints) << c.path;
    // texture_hints_of reads a single record, so each of hall's two records gives only its own
    // bit.
    EXPECT_EQ(ResourceManager::texture_hints_of(*image_res("hall")), 8);
    EXPECT_EQ(ResourceManager::texture_hints_of(*image_res("hall too")), 1);
}
