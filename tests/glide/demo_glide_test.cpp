// The demo glide node as the game reads it: the settings from the demo
// mini-game settings file, the pictures through the primary skin, a fresh
// deal, one move found and played to its removal, and the screen's bar and
// background values in the two skins.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagefile/image_files.h"
#include "tovre/xml/xml_attribute_document.h"
#include "tests/glide/glide_test_support.h"
#include "tests/larkui/larkui_test_support.h"

namespace {

using namespace glide_test;
using tovre::larkui::Skin;

class DemoGlide : public larkui_test::UiServices {
protected:
    DemoGlide() : UiServices(VARNOK_SOURCE_DIR) {
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::set_text_table_file_name("data/en.xml");
        Skin::set_common_skin_file_name("data/common_skin.xml");
        Skin::set_resources_file_name("data/resources.xml");
    }
    ~DemoGlide() override {
        common.set_dirty(false);  // the committed files stay as they are
        language.set_dirty(false);
    }
};

TEST_F(DemoGlide, TheDemoNodeDealsABoardThatAMoveScoresOn) {
    Skin& skin = *Skin::create_primary(resources.get());
    Skin& shared = *Skin::create_secondary(resources.get());
    tovre::larkui::XmlAttributeDocument document;
    ASSERT_TRUE(document.load("data/logic/levels/mini_games.xml"));
    ASSERT_EQ(document.get_string("demo_glide_1/@screen_skin_name"), "minigame_glide");
    Point mouse;
    int actions = 0;
    auto settings = boost::make_shared<GlideSettings>(document, "demo_glide_1", [&mouse] { return mouse; },
                                                      [&actions] { ++actions; });
    EXPECT_EQ(settings->rows, 7);
    EXPECT_EQ(settings->columns, 7);
    EXPECT_EQ(settings->elements.size(), 5u);
    EXPECT_EQ(settings->consume_number, 3u);
    EXPECT_LE(settings->num_consume_for_complete, 12u) << "won in a few moves";

    ScriptedRandom random(5);
    Glide game;  // pictures through the primary skin
    game.create(settings);
    EXPECT_EQ(game.cell_size(), tovre::math::Dimensions2<int>(56, 56));
    const tovre::glide::BoardRect board = game.board_rect();
    EXPECT_TRUE(board.left >= 0 && board.right <= 800 && board.top >= 0 && board.bottom <= 600);

    Move move;
    ASSERT_TRUE(find_move(game, move));
    Point press, release;
    move_points(game, move, press, release);
    mouse = press;
    ASSERT_TRUE(game.on_select_press());
    game.update(0.032f);
    mouse = release;
    game.update(0.032f);
    game.on_select_release();
    for (int i = 0; i < 1000 && (!game.lines().empty() || game.is_consuming() || game.is_check_pending()); ++i)
        game.update(0.032f);
    EXPECT_GE(game.consumed_count(), 3);
    EXPECT_GE(actions, 1);

    // Drawn on the screen's background: the board holds no hole.
    const std::string background = skin.string_value("menu/minigame_glide", "background");
    boost::shared_ptr<Lark::MemoryImage> back = skin.image_ptr(background);
    ASSERT_TRUE(back);
    ASSERT_TRUE(game.lines().empty() && !game.is_consuming() && !game.is_check_pending()) << "settled";
    Lark::MemoryImage frame(*back);
    Lark::Graphics g(&frame);
    game.draw(g);
    // Every cell holds an element, drawn over the background: the middle
    // of each cell no longer shows the background's pixel.
    const tovre::math::Dimensions2<int> cell = game.cell_size();
    for (int r = 0; r < settings->rows; ++r)
        for (int c = 0; c < settings->columns; ++c) {
            EXPECT_NE(game.element_at({c, r}), nullptr) << c << "," << r;
            const Point middle = game.cell_origin({c, r}) + Point(cell.width / 2, cell.height / 2);
            ASSERT_TRUE(middle.x >= 0 && middle.y >= 0 && middle.x < frame.get_width() && middle.y < frame.get_height());
            const std::size_t at = std::size_t(middle.y * frame.get_width() + middle.x);
            EXPECT_NE(frame.get_bits()[at], back->get_bits()[at]) << "a hole at " << c << "," << r;
        }
    if (const char* out = std::getenv("VARNOK_GLIDE_DEMO_PNG")) {
        ImageLib::Image image;
        image.width = frame.get_width();
        image.height = frame.get_height();
        image.pixels.assign(frame.get_bits(), frame.get_bits() + std::size_t(image.width * image.height));
        ImageLib::WritePngFile(out, image);
    }

    // The progress bar: its place in the common skin, its motion in the language skin.
    EXPECT_EQ(shared.position("menu/minigame_glide/progress"), Point(200, 524));
    EXPECT_GT(skin.float_value("menu/minigame_glide/progress", "speed_max"), 0.0f);
    EXPECT_GT(skin.float_value("menu/minigame_glide/progress", "accel"), 0.0f);
    EXPECT_GT(skin.float_value("menu/minigame_glide/progress", "back_accel_path"), 0.0f);
    boost::shared_ptr<Lark::MemoryImage> bar = skin.image_ptr("data\\Gui\\MiniGames\\progress");
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->get_width(), 400);
    EXPECT_TRUE(skin.image_ptr("data\\Gui\\MiniGames\\progress_patch"));
}

}  // namespace
