// The demo mini-games: the mini-game settings file "mini_games.xml" in the
// levels folder with the shared pipe elements, one pipe board
// ("demo_pipe_1", solvable, with fixed end pieces) and one puzzle
// ("demo_puzzle_1", cut by a mask with a black region that starts in
// place); the pipe pieces' pictures (resting, raised, lit and the four
// quarter-turn strips per element), the puzzle's picture, mask and board,
// the two screens' backgrounds, the frame drawn around a mini-game screen
// and the mini-game sounds. The glide node and its pictures come from
// glide.cpp.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/gen_demo_data/art_style.h"
#include "tools/gen_demo_data/demo_data.h"
#include "tools/gen_demo_data/paint_text.h"

namespace demo {

namespace {

constexpr float pi = 3.14159265f;

// ------------------------------------------------------------------ pipe

constexpr int kCell = 80;         // resting piece and board cell
constexpr int kRaised = 92;       // raised piece and the turning frames
constexpr int kTurnFrames = 8;    // frames of one quarter turn
constexpr int kRows = 4, kColumns = 5;
constexpr int kBoardX = 200, kBoardY = 150;
const char* const kPipeFolder = "gui/minigames/pipe";

// An element: its connection texts (one letter an opening, two a passage).
struct PipeType {
    const char* id;
    std::vector<std::string> connections;
    bool turns;  // used by rotatable cells: gets the raised and turning pictures
};

const std::vector<PipeType>& pipe_types() {
    static const std::vector<PipeType> types = {
        {"end", {"U"}, false},
        {"straight", {"UD"}, true},
        {"corner", {"UR"}, true},
        {"tee", {"UR", "RD", "UD"}, true},
    };
    return types;
}

int side_of(char letter) {
    switch (letter) {
        case 'U': return 0;
        case 'R': return 1;
        case 'D': return 2;
        default: return 3;
    }
}

// The sides a type's pipes reach.
std::vector<int> sides_of(const PipeType& type) {
    std::vector<int> sides;
    for (const std::string& c : type.connections)
        for (char letter : c)
            if (std::find(sides.begin(), sides.end(), side_of(letter)) == sides.end()) sides.push_back(side_of(letter));
    return sides;
}

// A point turned by `angle` radians clockwise (on the screen) about c.
Pt turned(Pt p, Pt c, float angle) {
    const float dx = p.x - c.x, dy = p.y - c.y;
    const float cs = std::cos(angle), sn = std::sin(angle);
    return {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
}

// The middle of a side of a square of half-size h about c, turned.
Pt side_point(int side, Pt c, float h, float angle) {
    const Pt ends[4] = {{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}};
    return turned(ends[side], c, angle);
}

// A rounded square of half-size h about c, turned.
std::vector<Pt> tile_outline(Pt c, float h, float radius, float angle) {
    std::vector<Pt> pts;
    const Pt corners[4] = {{h - radius, -h + radius}, {h - radius, h - radius}, {-h + radius, h - radius},
                           {-h + radius, -h + radius}};
    for (int k = 0; k < 4; ++k) {
        for (int s = 0; s <= 6; ++s) {
            const float a = (float(k) - 1.0f + float(s) / 6.0f) * pi / 2.0f;
            pts.push_back(turned({c.x + corners[k].x + radius * std::cos(a), c.y + corners[k].y + radius * std::sin(a)},
                                 c, angle));
        }
    }
    return pts;
}

// One piece about c at the scale (1 for the resting size), turned by
// `angle`: a stone tile with copper pipes from the middle to its sides
// (and a round tank for an end piece). `lit` paints only the water inside
// the pipes, on nothing.
void paint_piece(Canvas& canvas, const PipeType& type, Pt c, float scale, float angle, bool lit) {
    const float h = 38.0f * scale;
    const std::vector<int> sides = sides_of(type);
    const bool end = type.connections.size() == 1 && type.connections[0].size() == 1;
    if (!lit) {
        canvas.polygon(tile_outline({c.x + 3 * scale, c.y + 4 * scale}, h, 9 * scale, angle), solid(rgb(0, 0, 0, 110)));
        canvas.polygon(tile_outline(c, h, 9 * scale, angle),
                       linear({c.x - h, c.y - h}, rgb(96, 104, 132), {c.x + h, c.y + h}, rgb(52, 58, 84)));
        canvas.polygon(tile_outline(c, h - 5 * scale, 6 * scale, angle),
                       linear({c.x - h, c.y - h}, rgb(70, 76, 104), {c.x + h, c.y + h}, rgb(60, 66, 94)));
        for (int side : sides) {
            const Pt e = side_point(side, c, h + 2 * scale, angle);
            canvas.line(c.x, c.y, e.x, e.y, 26 * scale, solid(rgb(78, 44, 22)));
        }
        for (int side : sides) {
            const Pt e = side_point(side, c, h + 2 * scale, angle);
            canvas.line(c.x, c.y, e.x, e.y, 20 * scale, solid(rgb(184, 112, 58)));
            canvas.line(c.x, c.y, e.x, e.y, 8 * scale, solid(rgb(40, 26, 20)));
        }
        if (end) {
            canvas.circle(c.x, c.y, 20 * scale, solid(rgb(78, 44, 22)));
            canvas.circle(c.x, c.y, 17 * scale, radial({c.x - 5 * scale, c.y - 5 * scale}, 17 * scale,
                                                       rgb(226, 166, 96), rgb(150, 86, 40)));
            canvas.circle(c.x, c.y, 8 * scale, solid(rgb(40, 26, 20)));
        } else {
            canvas.circle(c.x, c.y, 13 * scale, solid(rgb(184, 112, 58)));
            canvas.circle(c.x, c.y, 4 * scale, solid(rgb(40, 26, 20)));
        }
        return;
    }
    // The water: bright inside the pipes, with a soft glow.
    for (int side : sides) {
        const Pt e = side_point(side, c, h + 2 * scale, angle);
        canvas.line(c.x, c.y, e.x, e.y, 14 * scale, solid(rgb(90, 200, 255, 120)));
    }
    for (int side : sides) {
        const Pt e = side_point(side, c, h + 2 * scale, angle);
        canvas.line(c.x, c.y, e.x, e.y, 8 * scale, solid(rgb(150, 236, 255)));
    }
    canvas.circle(c.x, c.y, (end ? 9.0f : 5.0f) * scale, solid(rgb(190, 245, 255)));
}

void pipe_pictures(Output& out) {
    for (const PipeType& type : pipe_types()) {
        const std::string stem = std::string(kPipeFolder) + "/" + type.id;
        const Pt middle{kCell / 2.0f, kCell / 2.0f};
        Canvas down(kCell, kCell);
        paint_piece(down, type, middle, 1.0f, 0.0f, false);
        out.png(down, stem + "_down.png");
        Canvas lit(kCell, kCell);
        paint_piece(lit, type, middle, 1.0f, 0.0f, true);
        out.png(lit, stem + "_activation.png");
        if (!type.turns) continue;
        const float raised_scale = float(kRaised) / float(kCell);
        const Pt raised_middle{kRaised / 2.0f, kRaised / 2.0f};
        Canvas up(kRaised, kRaised);
        paint_piece(up, type, raised_middle, raised_scale * 0.96f, 0.0f, false);
        out.png(up, stem + "_up.png");
        // Strip i: from rotation i to rotation i + 1, one frame under another.
        for (int i = 0; i < 4; ++i) {
            Canvas strip(kRaised, kRaised * kTurnFrames);
            for (int f = 0; f < kTurnFrames; ++f) {
                const float angle = (float(i) + float(f) / float(kTurnFrames - 1)) * pi / 2.0f;
                paint_piece(strip, type, {raised_middle.x, raised_middle.y + float(f * kRaised)}, raised_scale * 0.96f,
                            angle, false);
            }
            out.png(strip, stem + "_" + std::to_string(i) + ".png");
        }
    }
}

// The board: the path from the start (top left, pointing right) to the
// target (bottom right, pointing left), every other cell a random piece.
struct PipeCell {
    const char* id;
    int situation;  // -1: rotatable, turned at random
};

std::vector<std::vector<PipeCell>> pipe_board() {
    return {
        {{"end", 1}, {"straight", -1}, {"corner", -1}, {"tee", -1}, {"straight", -1}},
        {{"corner", -1}, {"tee", -1}, {"straight", -1}, {"corner", -1}, {"corner", -1}},
        {{"straight", -1}, {"corner", -1}, {"corner", -1}, {"corner", -1}, {"tee", -1}},
        {{"tee", -1}, {"straight", -1}, {"corner", -1}, {"corner", -1}, {"end", 3}},
    };
}

void pipe_settings(XmlNode& root) {
    XmlNode& elements = root.child("pipe").child("elements");
    elements.attr("size", std::to_string(kCell) + ";" + std::to_string(kCell))
        .attr("time_up", "0.12")
        .attr("time_down", "0.12")
        .attr("time_activation", "0.4");
    const std::vector<PipeType>& types = pipe_types();
    for (std::size_t i = 0; i < types.size(); ++i) {
        XmlNode& e = elements.child("element" + std::to_string(i));
        e.attr("id", types[i].id);
        if (types[i].turns) e.attr("rows_in_animations", std::to_string(kTurnFrames)).attr("animation_time", "0.4");
        for (std::size_t k = 0; k < types[i].connections.size(); ++k)
            e.attr("connection" + std::to_string(k), types[i].connections[k]);
    }

    XmlNode& node = root.child("demo_pipe_1");
    node.attr("screen_skin_name", "minigame_pipe");
    XmlNode& board = node.child("board");
    board.attr("pos", std::to_string(kBoardX) + ";" + std::to_string(kBoardY))
        .attr("rows_cols", std::to_string(kRows) + ";" + std::to_string(kColumns))
        .attr("cells_images_dir", std::string("data/") + kPipeFolder);
    board.child("need_connect0").attr("cell0", "0;0").attr("cell1", std::to_string(kRows - 1) + ";" +
                                                                       std::to_string(kColumns - 1));
    const auto cells = pipe_board();
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            XmlNode& cell = board.child("cell_" + std::to_string(r) + "_" + std::to_string(c));
            cell.attr("element_id", cells[std::size_t(r)][std::size_t(c)].id);
            if (cells[std::size_t(r)][std::size_t(c)].situation >= 0)
                cell.attr("situation", std::to_string(cells[std::size_t(r)][std::size_t(c)].situation));
        }
    }
}

// ------------------------------------------------------------------ puzzle

constexpr int kPictureW = 320, kPictureH = 240;
constexpr int kPuzzleX = 240, kPuzzleY = 170;
// Where the pieces are dealt: the screen above the hint line and left of
// the close button (which stands at x 744 to 780), so that every piece
// starts in full view (a piece dealt at the left or top edge lies on the
// screen's border, which the background carries under the game).
constexpr int kPuzzlePlayW = 740, kPuzzlePlayH = 546;
constexpr int kPieceColumns = 4, kPieceRows = 3;
const char* const kPuzzleFolder = "gui/minigames/puzzle";

// The piece (column, row) of a picture pixel: the grid of 80-pixel cells
// with wavy borders, so that the pieces interlock a little.
std::pair<int, int> piece_of(int x, int y) {
    int column = 0, row = 0;
    for (int k = 1; k < kPieceColumns; ++k)
        if (float(x) >= float(k * 80) + 9.0f * std::sin(float(y) * 2.0f * pi / 60.0f + float(k))) column = k;
    for (int k = 1; k < kPieceRows; ++k)
        if (float(y) >= float(k * 80) + 9.0f * std::sin(float(x) * 2.0f * pi / 64.0f + 2.0f * float(k))) row = k;
    return {column, row};
}

// The mask colour of a piece; the piece (1, 1) is black: in place from the
// start.
Rgba mask_colour(int column, int row) {
    if (column == 1 && row == 1) return rgb(0, 0, 0);
    return rgb(40 + column * 60, 40 + row * 80, 200 - column * 30 - row * 20);
}

// A sunny valley: sky, sun, mountains, a lake, a cottage and trees.
Canvas puzzle_picture() {
    Canvas c(kPictureW, kPictureH);
    c.rect(0, 0, kPictureW, kPictureH, linear({0, 0}, rgb(86, 150, 226), {0, 150}, rgb(196, 226, 246)));
    c.circle(250, 52, 26, radial({250, 52}, 26, rgb(255, 250, 200), rgb(255, 214, 90)));
    // Something in each piece of sky, so that no two look alike: a cloud in
    // the first, three birds in the second (the third has the snowy peak,
    // the fourth the sun).
    for (const auto& [x, y, rx, ry] : {std::array<float, 4>{24, 30, 16, 9}, {40, 24, 18, 12}, {56, 31, 15, 8}})
        c.ellipse(x, y, rx, ry, linear({0, y - ry}, rgb(255, 255, 255), {0, y + ry}, rgb(214, 226, 240)));
    for (const auto& [x, y, span] : {std::array<float, 3>{104, 26, 9}, {126, 18, 7}, {136, 36, 6}}) {
        c.line(x - span, y - span * 0.45f, x, y, 2.0f, solid(rgb(40, 44, 70)));
        c.line(x, y, x + span, y - span * 0.45f, 2.0f, solid(rgb(40, 44, 70)));
    }
    c.polygon({{0, 150}, {60, 70}, {110, 130}, {170, 56}, {240, 140}, {290, 96}, {320, 130}, {320, 170}, {0, 170}},
              linear({0, 56}, rgb(120, 110, 150), {0, 170}, rgb(70, 86, 110)));
    c.polygon({{146, 82}, {170, 56}, {192, 82}, {180, 78}, {170, 88}, {158, 78}}, solid(rgb(246, 248, 255)));
    c.rect(0, 150, kPictureW, kPictureH, linear({0, 150}, rgb(110, 176, 80), {0, 240}, rgb(52, 118, 50)));
    c.ellipse(90, 200, 70, 20, linear({0, 180}, rgb(90, 160, 220), {0, 220}, rgb(40, 96, 170)));
    c.rect(210, 150, 266, 196, solid(rgb(226, 198, 150)));
    c.polygon({{202, 152}, {238, 122}, {274, 152}}, solid(rgb(170, 58, 46)));
    c.rect(230, 170, 246, 196, solid(rgb(110, 70, 40)));
    c.rect(252, 160, 262, 170, solid(rgb(140, 200, 240)));
    for (int i = 0; i < 4; ++i) {
        const float x = 20.0f + float(i) * 36.0f + (i % 2 ? 8.0f : 0.0f);
        c.rect(x - 3, 150, x + 3, 172, solid(rgb(96, 64, 36)));
        c.circle(x, 142, 16, radial({x - 4, 136}, 16, rgb(80, 160, 70), rgb(36, 96, 44)));
    }
    c.circle(300, 210, 12, radial({296, 206}, 12, rgb(250, 120, 140), rgb(200, 50, 80)));
    return c;
}

Canvas puzzle_mask() {
    Canvas c(kPictureW, kPictureH);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) {
            const auto [column, row] = piece_of(x, y);
            c.blend(x, y, mask_colour(column, row), 1.0f);
        }
    return c;
}

// The board: the picture faded under a dark veil, with the pieces' borders.
Canvas puzzle_board(const Canvas& picture) {
    Canvas c(kPictureW, kPictureH);
    c.rect(0, 0, kPictureW, kPictureH, solid(rgb(30, 26, 52)));
    Canvas faded = picture;
    faded.fade(0.3f);
    c.draw(faded, 0, 0);
    for (int y = 0; y < kPictureH; ++y)
        for (int x = 0; x < kPictureW; ++x) {
            const auto here = piece_of(x, y);
            const bool border = (x + 1 < kPictureW && piece_of(x + 1, y) != here) ||
                                (y + 1 < kPictureH && piece_of(x, y + 1) != here);
            if (border) c.blend(x, y, style::kGold, 0.7f);
        }
    return c;
}

void puzzle_pictures(Output& out) {
    const Canvas picture = puzzle_picture();
    out.png(picture, std::string(kPuzzleFolder) + "/valley.png");
    out.png(puzzle_mask(), std::string(kPuzzleFolder) + "/valley_mask.png");
    out.png(puzzle_board(picture), std::string(kPuzzleFolder) + "/valley_board.png");
}

void puzzle_settings(XmlNode& root) {
    XmlNode& node = root.child("demo_puzzle_1");
    const std::string folder = std::string("data/") + kPuzzleFolder;
    node.attr("screen_skin_name", "minigame_puzzle")
        .attr("image_fname", folder + "/valley")
        .attr("mask_fname", folder + "/valley_mask")
        .attr("back_fname", folder + "/valley_board")
        .attr("screen_size", std::to_string(kPuzzlePlayW) + "; " + std::to_string(kPuzzlePlayH))
        .attr("image_pos", std::to_string(kPuzzleX) + "; " + std::to_string(kPuzzleY));
    XmlNode& piece = node.child("piece");
    piece.child("shadow").attr("shift", "5; 6").attr("alpha", "110");
    piece.child("attach").attr("distance", "36").attr("initial_speed", "1.5").attr("acceleration", "6");
}

// ------------------------------------------------------------------ screens

// A background: the night garden's sky and hills, a framed panel (left,
// top, right, bottom), the hint line at the bottom and the screen's border.
Canvas background_with_panel(int left, int top, int right, int bottom, const std::string& hint) {
    Canvas c(800, 600);
    style::night_sky(c, 420, 44);
    style::hills(c, 470, 30, 140, 45, style::kHillFar, style::kHillNear);
    style::panel(c, float(left), float(top), float(right), float(bottom), 14);
    TextPainter(TextPainter::Face::serif_bold, 18)
        .draw_shadowed(c, 400, 572, hint, solid(style::kInk), rgb(0, 0, 0, 255));
    style::screen_border(c);
    return c;
}

// A background with the framed panel just round the board.
Canvas background(int board_x, int board_y, int board_w, int board_h, const std::string& hint) {
    return background_with_panel(board_x - 16, board_y - 16, board_x + board_w + 16, board_y + board_h + 16, hint);
}

// The frame of a dynamic object's separate window (drawn fitted round the
// object's box): the gold border, transparent inside. It is a little
// narrower and lower than the screen, so that the mini-game screens, which
// fit it to the whole screen, draw none over their games: their
// backgrounds carry the same border under the game instead (a puzzle piece
// dealt at the screen's edge would otherwise start under it).
Canvas frame() {
    Canvas c(798, 598);
    style::screen_border(c);
    return c;
}

// The close button: a round gold stud with a cross, per state.
void close_button(Output& out) {
    const struct {
        const char* state;
        Rgba body;
    } states[] = {{"normal", rgb(150, 70, 60)}, {"active", rgb(200, 90, 70)}, {"selected", rgb(120, 50, 40)},
                  {"disabled", rgb(100, 100, 100)}};
    for (const auto& s : states) {
        Canvas c(36, 36);
        c.circle(18, 18, 17.5f, solid(style::kGoldDark));
        c.circle(18, 18, 15, radial({14, 13}, 15, mix(s.body, rgb(255, 255, 255), 0.3f), s.body));
        c.line(12, 12, 24, 24, 4, solid(style::kInk));
        c.line(24, 12, 12, 24, 4, solid(style::kInk));
        out.png(c, std::string("gui/buttons/close_dyn_obj_") + s.state + ".png");
    }
}

void screen_pictures(Output& out) {
    out.png(background(kBoardX, kBoardY, kColumns * kCell, kRows * kCell,
                       "Left click turns a pipe clockwise, right click back. Join the two ends."),
            "gui/minigames/pipe_background.png");
    // The pieces are dealt over the whole play area round the board: the
    // panel holds all of it, the hint line stays below.
    out.png(background_with_panel(0, 0, kPuzzlePlayW + 2, kPuzzlePlayH + 4,
                                  "Drag the pieces onto the picture; near their place they fly home."),
            "gui/minigames/puzzle_background.png");
    out.png(frame(), "gui/backgrounds/dyn_obj_frame.png");
    close_button(out);
}

// The mini-game sounds, copies of the demo sounds.
void sounds(Output& out) {
    const std::pair<const char*, const char*> copies[] = {
        {"sounds/tick.wav", "sound/game/pipe/rotation.wav"},
        {"sounds/click.wav", "sound/game/puzzle/element_catch.wav"},
        {"sounds/chime.ogg", "sound/game/puzzle/element_release_correct.ogg"},
        {"sounds/knock.au", "sound/game/puzzle/element_release_wrong.au"},
        {"sounds/chime.ogg", "sound/game/mini_game_complete.ogg"},
    };
    for (const auto& [from, to] : copies) out.copy(from, to);
}

}  // namespace

void write_minigames(Output& out) {
    pipe_pictures(out);
    puzzle_pictures(out);
    screen_pictures(out);
    sounds(out);
    XmlNode root("mini_games");
    pipe_settings(root);
    puzzle_settings(root);
    add_gears_minigame_node(root);
    add_glide_minigame(out, root);
    out.text("logic/levels/mini_games.xml", xml_text(root));
    write_gears_minigame(out);
}

}  // namespace demo
