// The pipe tests' settings and boards: the shared elements of the demo
// (end "U", straight "UD", corner "UR", tee with passages UR, RD, UD) and a
// board written as rows of cells, each a letter (E, S, C, T) and optionally
// a fixed rotation digit ("E1" an end turned to face right, "S" a straight
// turned at random).
//
//   PipeBoard board({"E1 S E3"}, {{0, 0, 2, 0}});   // connect (col 0, row 0) to (col 2, row 0)
//   board.game.element({1, 0})->set_rotation(1);
//   EXPECT_TRUE(board.game.is_complete());
//
// With pictures (with_pictures), each element has 10 x 10 resting and lit
// pictures, a 12 x 12 raised one and quarter-turn strips of 4 frames of
// 12 x 12 lasting 0.4 s, in the current folder, and a primary skin loads
// them.
#pragma once

#include <boost/make_shared.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tovre/xml/xml_attribute_document.h"
#include "pipe/pipe_connection.h"
#include "pipe/pipe_element.h"
#include "pipe/pipe_settings.h"
#include "tests/larkui/larkui_test_support.h"

namespace pipe_test {

struct Link {
    int start_column, start_row, target_column, target_row;
};

inline const char* type_id(char letter) {
    switch (letter) {
        case 'E': return "end";
        case 'S': return "straight";
        case 'C': return "corner";
        default: return "tee";
    }
}

// The whole settings file: the shared elements (with `elements_extra`
// attributes on "pipe/elements") and the node "board1".
inline std::string settings_file(const std::vector<std::string>& rows, const std::vector<Link>& links,
                                 const std::string& elements_extra = R"(time_activation="0.5")") {
    std::ostringstream xml;
    xml << R"(<mini_games><pipe><elements size="10;10" )" << elements_extra << ">"
        << R"(<element0 id="end" connection0="U"/>)"
        << R"(<element1 id="straight" rows_in_animations="4" animation_time="0.4" connection0="UD"/>)"
        << R"(<element2 id="corner" rows_in_animations="4" animation_time="0.4" connection0="UR"/>)"
        << R"(<element3 id="tee" rows_in_animations="4" animation_time="0.4" connection0="UR" connection1="RD" connection2="UD"/>)"
        << "</elements></pipe>";
    std::vector<std::vector<std::string>> cells;
    for (const std::string& row : rows) {
        std::istringstream in(row);
        cells.emplace_back();
        for (std::string cell; in >> cell;) cells.back().push_back(cell);
    }
    xml << R"(<board1 screen_skin_name="pipe_screen"><board pos="100;50" rows_cols=")" << cells.size() << ";"
        << (cells.empty() ? 0 : cells[0].size()) << R"(" cells_images_dir="p">)";
    for (std::size_t i = 0; i < links.size(); ++i)
        xml << "<need_connect" << i << " cell0=\"" << links[i].start_row << ";" << links[i].start_column
            << "\" cell1=\"" << links[i].target_row << ";" << links[i].target_column << "\"/>";
    for (std::size_t r = 0; r < cells.size(); ++r)
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            xml << "<cell_" << r << "_" << c << " element_id=\"" << type_id(cells[r][c][0]) << "\"";
            if (cells[r][c].size() > 1) xml << " situation=\"" << cells[r][c].substr(1) << "\"";
            xml << "/>";
        }
    xml << "</board></board1></mini_games>";
    return xml.str();
}

// A board over a temporary folder, with the cursor and the player's
// actions in the test's hands.
class PipeBoard : public larkui_test::UiFixture {
protected:
    // Writes the settings (and the pictures) and builds the game.
    void build(const std::vector<std::string>& rows, const std::vector<Link>& links, bool pictures = false,
               const std::string& elements_extra = R"(time_activation="0.5")") {
        if (pictures) with_pictures();
        dir.write("mini_games.xml", settings_file(rows, links, elements_extra));
        ASSERT_TRUE(document.load(dir.path("mini_games.xml")));
        settings = boost::make_shared<tovre::pipe::PipeSettings>(
            document, "board1", [this] { return cursor; }, [this] { ++actions; });
        game.create(settings);
    }

    void with_pictures() {
        using tovre::larkui::Skin;
        dir.write("data/skin_en.xml", "<menu/>");
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::create_primary(resources.get());
        for (const char* id : {"end", "straight", "corner", "tee"}) {
            const std::string stem = std::string("p/") + id;
            tga(stem + "_down.tga", 10, 10, 0xFF806040u);
            tga(stem + "_activation.tga", 10, 10, 0xFF40C0FFu);
            tga(stem + "_up.tga", 12, 12, 0xFF907050u);
            for (int i = 0; i < 4; ++i) tga(stem + "_" + std::to_string(i) + ".tga", 12, 48, 0xFF907050u + unsigned(i));
        }
    }

    // The cursor over the middle of a cell.
    void point_at(int column, int row) { cursor = {100 + 10 * column + 5, 50 + 10 * row + 5}; }
    tovre::pipe::PipeElement& at(int column, int row) { return *game.element({column, row}); }
    // Steps until every piece rests (at most `limit` steps of dt).
    int settle(float dt = 0.05f, int limit = 400) {
        int steps = 0;
        const auto resting = [this] {
            for (const auto& e : game.elements())
                if (!e->is_idle()) return false;
            return true;
        };
        while (!resting() && steps < limit) {
            game.update(dt);
            ++steps;
        }
        return steps;
    }

    tovre::larkui::XmlAttributeDocument document;
    boost::shared_ptr<tovre::pipe::PipeSettings> settings;
    tovre::pipe::PipeConnection game;
    tovre::math::Point2<int> cursor{0, 0};
    int actions = 0;
};

}  // namespace pipe_test
