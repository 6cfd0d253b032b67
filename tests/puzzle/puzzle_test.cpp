/*
 * Builds the puzzle mini-game from small TGA pictures written by the PuzzleBoard fixture, then
 * checks how the mask is cut into pieces, which piece the cursor catches, when a dropped piece
 * attaches, how attached pieces fly home, the hover and drag state codes, refused pictures,
 * scattering into strips and how settings read numbers. SetUp writes the pictures and each test
 * then calls build or build_default, which creates the game. Tests then move pieces with
 * set_position, set the cursor field and drive update, on_select_press and on_select_release in
 * the order a player would. A FixedDraw installed through ScopedGenerator makes the random scatter
 * repeatable.
 */
#include "puzzle/puzzle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "tests/puzzle/puzzle_test_support.h"

namespace {

using puzzle_test::FixedDraw;
using puzzle_test::ScopedGenerator;
using tovre::math::Point2;
using tovre::puzzle::Piece;

// A 6 x 4 mask, x across:
//   A A B B K K        A, B, C, D: colours; K: black, partly written as
//   A A B B K K        transparent black; one pixel of A is written with
//   C C B B K K        alpha 0 (the same colour).
//   C C D D D D
constexpr std::uint32_t A = 0xFF102030u, B = 0xFF405060u, C = 0xFF708090u, D = 0xFF00FF00u;
// K0 and A0 differ from K and A only in alpha, so the tests show that region colours are matched
// without alpha: A0 ends up in A's piece and K0 counts as black.
constexpr std::uint32_t K = 0xFF000000u, K0 = 0x00000000u, A0 = 0x00102030u;
// Row-major with six pixels per row, so pixel (x, y) is at index y * 6 + x.
const std::vector<std::uint32_t> mask = {
    A, A, B, B, K, K0,  //
    A, A0, B, B, K0, K,  //
    C, C, B, B, K, K,   //
    C, C, D, D, D, D,   //
};
// Every picture pixel tells its place: 0xAA00XXYY.
std::uint32_t picture_pixel(int x, int y) { return 0xFF000000u | std::uint32_t(x) << 8 | std::uint32_t(y); }

// Each test starts with the 6 x 4 picture, the mask above and a plain 6 x 4 board; a test that
// needs other pictures overwrites them before it builds.
class Puzzle : public puzzle_test::PuzzleBoard {
protected:
    void SetUp() override {
        std::vector<std::uint32_t> pic;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) pic.push_back(picture_pixel(x, y));
        // Index 2 is (2, 0), inside B; its alpha of 5 makes that pixel too faint to catch the
        // cursor and gives B's shadow its faint first pixel.
        pic[2] = 0x05000200u;  // B's pixel (2, 0): alpha 5
        picture("pic", 6, 4, pic);
        picture("mask", 6, 4, mask);
        plain("board", 6, 4, 0xFF202020u);
    }
    // Play area 40 x 30, board at (17, 13).
    void build_default(const std::string& attach = R"(distance="5" initial_speed="0.5" acceleration="1")") {
        // The shadow checks below depend on shift 2;3 and alpha 128; `attach` replaces the default
        // distance, speed and acceleration all together.
        build(R"(screen_size="40;30" image_pos="17; 13")",
              R"(<piece><shadow shift="2;3" alpha="128"/><attach )" + attach + "/></piece>");
    }
    // The cursor at a picture pixel of a loose piece.
    void point_at(const Piece& p, int x, int y) { cursor = {p.position().x + x, p.position().y + y}; }
    // A at (2, 2), the other loose pieces out of its way and off the board.
    void spread() {
        // B, C and D are kept away from A's spot so that the cursor over A finds only A; piece 4
        // (K) is attached and is left where it is.
        piece(0).set_position({2, 2});
        piece(1).set_position({30, 0});
        piece(2).set_position({30, 20});
        piece(3).set_position({0, 28});
    }
};

// Scanning column by column finds A and then C in column 0, B and then D in column 2, and K in
// column 4, which gives the expected order. Each home is the region's top-left corner and each
// size is its bounding box, so D, spanning x 2 to 5 on the last row, is 4 x 1.
TEST_F(Puzzle, TheMaskIsCutColumnByColumnIntoItsColourRegions) {
    FixedDraw draws(16383);
    ScopedGenerator use(draws);
    build_default();
    // x outer, y inner: A, C, B, D, K.
    struct Expected {
        int home_x, home_y, width, height;
        bool fixed;
    };
    const Expected expected[] = {{0, 0, 2, 2, false}, {0, 2, 2, 2, false}, {2, 0, 2, 3, false},
                                 {2, 3, 4, 1, false}, {4, 0, 2, 3, true}};
    ASSERT_EQ(game.pieces().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const Piece& p = piece(i);
        EXPECT_EQ(p.home(), Point2<int>(expected[i].home_x, expected[i].home_y)) << i;
        EXPECT_EQ(p.width(), expected[i].width) << i;
        EXPECT_EQ(p.height(), expected[i].height) << i;
        EXPECT_EQ(p.is_placed(), expected[i].fixed) << i;
        EXPECT_EQ(p.is_attached(), expected[i].fixed) << i;
    }
    EXPECT_FLOAT_EQ(piece(4).progress(), 1.0f) << "black, also where written transparent, is in place";
    // Every piece, the fixed one too, drew a zone and a point.
    EXPECT_EQ(draws.draws, 5 * 3);

    // The pictures: the region's pixels, nothing around them; the shadow
    // black at half the picture's alpha (opacity 128).
    const std::uint32_t* d = piece(3).image()->get_bits();
    // D's image is 4 x 1 and starts at picture (2, 3), so its pixels 0 and 3 are picture (2, 3)
    // and (5, 3).
    EXPECT_EQ(d[0], picture_pixel(2, 3));
    EXPECT_EQ(d[3], picture_pixel(5, 3));
    const std::uint32_t* a = piece(0).image()->get_bits();
    // A's image is 2 x 2, so index 3 is its (1, 1), the pixel the mask wrote as A0.
    EXPECT_EQ(a[3], picture_pixel(1, 1)) << "the alpha-0 mask pixel belongs to A";
    const std::uint32_t* c = piece(1).image()->get_bits();
    EXPECT_EQ(c[0], picture_pixel(0, 2));
    const std::uint32_t* b = piece(2).image()->get_bits();
    EXPECT_EQ(b[0], 0x05000200u);
    // Shadow alpha is the picture alpha times 128, shifted right by 8, with black colour bits: (5
    // * 128) >> 8 = 2 for the faint pixel and (255 * 128) >> 8 = 127 for the opaque (3, 0).
    EXPECT_EQ(piece(2).shadow()->get_bits()[0], std::uint32_t((5 * 128) >> 8) << 24);
    EXPECT_EQ(piece(2).shadow()->get_bits()[1], 127u << 24);
}

// An all-black mask yields a single piece that is already placed, so the game is complete before
// any play; after clear, the empty piece list also counts as complete.
TEST_F(Puzzle, AnAllBlackMaskIsCompleteAtOnceAndNoPiecesIsComplete) {
    picture("mask", 6, 4, std::vector<std::uint32_t>(24, K));
    build_default();
    ASSERT_EQ(game.pieces().size(), 1u);
    EXPECT_TRUE(game.is_complete());
    game.clear();
    EXPECT_TRUE(game.pieces().empty());
    EXPECT_TRUE(game.is_complete());
}

// With A and B both at (5, 5), a cursor offset from (5, 5) is the same local position in both. The
// checks show that the last piece in the list is tested first and that a low-alpha pixel lets the
// test fall through to the piece below.
TEST_F(Puzzle, PickingSkipsAttachedPiecesAndFaintPixels) {
    build_default();
    // A (0) and B (2) overlap with B over A; K (4) is in place.
    piece(0).set_position({5, 5});
    piece(2).set_position({5, 5});
    piece(1).set_position({30, 0});
    piece(3).set_position({30, 20});
    cursor = {6, 6};  // B's (3, 1) over A's (1, 1)
    EXPECT_EQ(game.piece_under_cursor(), &piece(2)) << "the later piece is on top";
    cursor = {5, 5};  // B's (2, 0) has alpha 5: A's pixel below
    EXPECT_EQ(game.piece_under_cursor(), &piece(0));
    cursor = {5, 7};  // B's (2, 2); A is 2 high
    EXPECT_EQ(game.piece_under_cursor(), &piece(2));
    cursor = piece(4).position();
    EXPECT_NE(game.piece_under_cursor(), &piece(4)) << "its scatter position is never used";
    // Over the fixed piece's home (it is drawn there): nothing to catch.
    cursor = {17 + 4, 13};
    EXPECT_EQ(game.piece_under_cursor(), nullptr);
    // C and D were moved to the right, so (0, 29) lies on no loose piece and a press there catches
    // nothing.
    cursor = {0, 29};
    EXPECT_FALSE(game.on_select_press());
}

// A piece attaches when its offset from home is no longer than the distance. (3, 4) and (0, -5)
// are exactly 5 long and attach; (4, 4), about 5.66, and (-3, 5), about 5.83, do not. A distance
// of 0 accepts only the home position itself.
TEST_F(Puzzle, ADroppedPieceAttachesAtExactlyTheDistance) {
    struct Case {
        const char* distance;
        int dx, dy;
        bool attaches;
    };
    for (const Case& c : {Case{"5", 3, 4, true}, Case{"5", 0, -5, true}, Case{"5", 4, 4, false},
                          Case{"5", -3, 5, false}, Case{"0", 0, 0, true}, Case{"0", 1, 0, false}}) {
        build_default(std::string("distance=\"") + c.distance + R"(" initial_speed="1" acceleration="0")");
        Piece& a = piece(0);
        spread();
        // The grab is at A's (1, 0), so the cursor leads the piece by one pixel in x, which is why
        // the drag target below adds 1 to x only.
        point_at(a, 1, 0);
        // The counter belongs to the fixture and outlives each rebuilt game, so it is reset for
        // every case.
        attached = 0;
        ASSERT_TRUE(game.on_select_press());
        EXPECT_TRUE(a.is_caught());
        // Dragged so that the piece lies (dx, dy) from home (17, 13).
        cursor = {17 + c.dx + 1, 13 + c.dy};
        // The update moves the caught piece to follow the cursor and sets the state code: 3 in
        // attach range, 2 outside it.
        game.update(0.01f);
        EXPECT_EQ(a.position(), Point2<int>(17 + c.dx, 13 + c.dy));
        EXPECT_EQ(game.state(), c.attaches ? 3 : 2) << c.distance << " " << c.dx << "," << c.dy;
        game.on_select_release();
        EXPECT_FALSE(a.is_caught());
        EXPECT_EQ(a.is_attached(), c.attaches) << c.distance << " " << c.dx << "," << c.dy;
        EXPECT_EQ(attached, c.attaches ? 1 : 0);
        if (!c.attaches) {
            EXPECT_EQ(a.position(), Point2<int>(17 + c.dx, 13 + c.dy)) << "it stays where dropped";
        }
    }
}

// The speed of 0.5 grows by an acceleration of 1 per second. After 0.5 s the speed is 1 and
// progress is 0.5, the new speed times the step. The next 0.5 s would carry progress past 1, and
// the exact comparison there checks that it stops at 1.
TEST_F(Puzzle, AnAttachedPieceFliesHomeAndEndsAtExactlyOne) {
    build_default(R"(distance="50" initial_speed="0.5" acceleration="1")");
    Piece& a = piece(0);
    spread();
    point_at(a, 0, 0);
    game.on_select_press();
    // The zero-length update leaves A at (2, 2), about 18.6 from home (17, 13), well inside the
    // distance of 50.
    game.update(0.0f);
    game.on_select_release();
    ASSERT_TRUE(a.is_attached());
    EXPECT_FLOAT_EQ(a.progress(), 0.0f);
    EXPECT_FALSE(game.on_select_press()) << "an attached piece cannot be caught";
    game.update(0.5f);
    EXPECT_FLOAT_EQ(a.speed(), 1.0f);
    EXPECT_FLOAT_EQ(a.progress(), 0.5f);
    EXPECT_FALSE(a.is_placed());
    game.update(0.5f);
    EXPECT_TRUE(a.is_placed());
    EXPECT_EQ(a.progress(), 1.0f);
    EXPECT_FALSE(game.is_complete()) << "B, C and D are still loose";
    // Each remaining piece is put on its home and grabbed by its bottom-left pixel; B's top-left
    // pixel is the alpha-5 one, which would not catch the cursor.
    for (std::size_t i : {1u, 2u, 3u}) {
        Piece& p = piece(i);
        p.set_position(p.home_on_screen());
        point_at(p, 0, p.height() - 1);
        ASSERT_TRUE(game.on_select_press()) << i;
        game.update(0.0f);
        game.on_select_release();
    }
    // One count per release, for A, B, C and D; K, placed at build time, never went through the
    // callback.
    EXPECT_EQ(attached, 4);
    // Attached, the last pieces still fly home: no win yet.
    EXPECT_FALSE(game.is_complete());
    // B, C and D were attached with no time passing, so all start at progress 0 and one
    // half-second step leaves each half way home.
    game.update(0.5f);
    EXPECT_FALSE(piece(3).is_placed());
    EXPECT_FALSE(game.is_complete()) << "the last piece is half way home";
    game.update(0.5f);
    EXPECT_TRUE(piece(3).is_placed());
    EXPECT_TRUE(game.is_complete()) << "every piece has landed";
}

// With the grab at A's (1, 1), A sits exactly on its home (17, 13) when the cursor reaches (18,
// 14).
TEST_F(Puzzle, TheStateCodeTellsHoverDragAndNearHome) {
    build_default(R"(distance="3" initial_speed="1" acceleration="0")");
    piece(0).set_position({0, 0});
    piece(1).set_position({30, 0});
    piece(2).set_position({30, 20});
    piece(3).set_position({0, 25});
    // D covers x 0 to 3 on row 25, so (20, 25) touches no piece.
    cursor = {20, 25};
    game.update(0.01f);
    EXPECT_EQ(game.state(), 0) << "over nothing";
    cursor = {1, 1};
    game.update(0.01f);
    EXPECT_EQ(game.state(), 1) << "over a loose piece";
    game.on_select_press();
    cursor = {10, 10};
    game.update(0.01f);
    EXPECT_EQ(game.state(), 2) << "dragging";
    cursor = {17 + 1, 13 + 1};
    game.update(0.01f);
    EXPECT_EQ(game.state(), 3) << "dragging near home";
}

TEST_F(Puzzle, PicturesThatCannotServeAreRefusedWithAClearError) {
    struct Case {
        const char* what;
        std::string attributes;
        const char* message;
    };
    // "small" is one pixel narrower than the 6 x 4 mask.
    plain("small", 5, 4, 0xFFFFFFFFu);
    const Case cases[] = {
        {"no picture", R"(image_fname="none")", "Could not load image: none"},
        {"no mask", R"(mask_fname="none")", "Could not load image: none"},
        {"no board", R"(back_fname="none")", "Could not load image: none"},
        {"picture smaller than the mask", R"(image_fname="small")", "is smaller than its mask"},
    };
    for (const Case& c : cases) {
        std::string files;
        // Each default file attribute is written unless the case's attribute has the same key
        // before '=', so the case replaces it rather than adding a second one.
        for (const char* key : {"image_fname=\"pic\"", "mask_fname=\"mask\"", "back_fname=\"board\""})
            if (c.attributes.substr(0, c.attributes.find('=')) != std::string(key).substr(0, std::string(key).find('=')))
                files += std::string(key) + " ";
        dir.write("mini_games.xml",
                  "<mini_games><p " + files + c.attributes + R"( screen_size="40;30"/></mini_games>)");
        tovre::larkui::XmlAttributeDocument d;
        ASSERT_TRUE(d.load(dir.path("mini_games.xml")));
        auto s = boost::make_shared<tovre::puzzle::PuzzleSettings>(d, "p", tovre::larkui::MiniGameCursorCallback(),
                                                                 tovre::larkui::MiniGameActionCallback());
        try {
            // create has to throw a runtime_error whose text contains the case's message.
            game.create(s);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
    }
}

TEST_F(Puzzle, ADrawPastTheLastStripPlacesThePieceInTheLastStripWithRoom) {
    // Strips whose float areas sum with rounding: the largest draw
    // (32767) then chooses none of them.
    plain("pic", 4, 4, 0xFFFF0000u);
    plain("mask", 4, 4, A);
    plain("board", 8, 8, 0xFF202020u);
    FixedDraw draws(32767);
    ScopedGenerator use(draws);
    // The board spans x 333 to 341 and y 2911 to 2919, which sets the left edge and the height of
    // 8 of the strip to its right; a draw of 32767 also puts both point coordinates on that
    // strip's far edge.
    build(R"(screen_size="5771;5000" image_pos="333;2911")");
    ASSERT_EQ(game.pieces().size(), 1u);
    // The strip right of the board, (341, 2911) to (5771, 2919), shrunk by
    // the piece's size; the draws take its far corner.
    EXPECT_EQ(piece(0).position(), Point2<int>(5771 - 4, 2919 - 4));
}

}  // namespace

namespace {

// PuzzleSettings converts while it is constructed, so a bad number throws the converter's exact
// message before any game exists. A negative alpha fails as UInt, and a comma decimal fails as
// float.
TEST_F(Puzzle, NumbersThatDoNotConvertRaiseTheConversionErrorsAndPairsReadLeniently) {
    struct Case {
        const char* inner;
        const char* message;
    };
    for (const Case& c : {Case{R"(<piece><attach distance="near"/></piece>)", "Cannot convert value to UInt"},
                          Case{R"(<piece><shadow alpha="-5"/></piece>)", "Cannot convert value to UInt"},
                          Case{R"(<piece><attach initial_speed="fast"/></piece>)", "Cannot convert value to float"},
                          Case{R"(<piece><attach acceleration="1,5"/></piece>)", "Cannot convert value to float"}}) {
        dir.write("mini_games.xml", std::string(R"(<mini_games><p image_fname="pic">)") + c.inner + "</p></mini_games>");
        tovre::larkui::XmlAttributeDocument d;
        ASSERT_TRUE(d.load(dir.path("mini_games.xml")));
        try {
            tovre::puzzle::PuzzleSettings s(d, "p", {}, {});
            ADD_FAILURE() << c.inner << " was read";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.inner;
        }
    }
    // In a pair, a part that does not read as a number becomes 0 while the other part is still
    // read; absent attributes fall back to 0 and an empty file name.
    dir.write("mini_games.xml", R"(<mini_games><p screen_size="wide; 30" image_pos=";7"/></mini_games>)");
    tovre::larkui::XmlAttributeDocument d;
    ASSERT_TRUE(d.load(dir.path("mini_games.xml")));
    const tovre::puzzle::PuzzleSettings s(d, "p", {}, {});
    EXPECT_EQ(s.play_area_size, Point2<int>(0, 30));
    EXPECT_EQ(s.board_position, Point2<int>(0, 7));
    EXPECT_EQ(s.attach_distance, 0u);
    EXPECT_EQ(s.board_file, "");
}

}  // namespace
