// A puzzle over a temporary folder: its picture, mask and board written as
// TGA pictures from pixel lists, its settings node "p" in a settings file,
// a primary skin to load the pictures, and the cursor and the attach count
// in the test's hands.
//
//   PuzzleBoard: write_pictures(picture, mask, w, h, board_w, board_h);
//                build(R"(screen_size="100;80" image_pos="40;30")", "<piece>...</piece>");
#pragma once

#include <boost/make_shared.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "larkui/skin.h"
#include "tovre/xml/xml_attribute_document.h"
#include "puzzle/puzzle.h"
#include "puzzle/puzzle_settings.h"
#include "tests/framework/imagefile_fixtures.h"
#include "tests/larkui/larkui_test_support.h"
#include "tovre/random.h"

namespace puzzle_test {

class PuzzleBoard : public larkui_test::UiFixture {
protected:
    PuzzleBoard() {
        using tovre::larkui::Skin;
        dir.write("data/skin_en.xml", "<menu/>");
        Skin::set_language("en");
        Skin::set_skin_file_name("data/skin_en.xml");
        Skin::create_primary(resources.get());
    }

    void picture(const std::string& name, int w, int h, const std::vector<std::uint32_t>& pixels) {
        const auto bytes = imagefile_fixtures::make_tga(w, h, pixels);
        dir.write(name + ".tga", std::string(bytes.begin(), bytes.end()));
    }
    void plain(const std::string& name, int w, int h, std::uint32_t argb) {
        picture(name, w, h, std::vector<std::uint32_t>(std::size_t(w) * std::size_t(h), argb));
    }

    // The node "p" with the pictures "pic", "mask" and "board" and the
    // attributes given; `inner` goes inside it.
    void build(const std::string& attributes, const std::string& inner = "") {
        dir.write("mini_games.xml", R"(<mini_games><p image_fname="pic" mask_fname="mask" back_fname="board" )" +
                                        attributes + ">" + inner + "</p></mini_games>");
        ASSERT_TRUE(document.load(dir.path("mini_games.xml")));
        settings = boost::make_shared<tovre::puzzle::PuzzleSettings>(
            document, "p", [this] { return cursor; }, [this] { ++attached; });
        game.create(settings);
    }

    tovre::puzzle::Piece& piece(std::size_t i) { return *game.pieces().at(i); }

    tovre::larkui::XmlAttributeDocument document;
    boost::shared_ptr<tovre::puzzle::PuzzleSettings> settings;
    tovre::puzzle::Puzzle game;
    tovre::math::Point2<int> cursor{0, 0};
    int attached = 0;
};

// A generator that always answers the same draw.
struct FixedDraw : tovre::RandomGenerator {
    explicit FixedDraw(std::int32_t v) : value(v) {}
    std::int32_t next() override {
        ++draws;
        return value;
    }
    std::int32_t value;
    int draws = 0;
};

// Installs a generator while it lives.
class ScopedGenerator {
public:
    explicit ScopedGenerator(tovre::RandomGenerator& g) : previous_(tovre::set_random_generator(&g)) {}
    ~ScopedGenerator() { tovre::set_random_generator(previous_); }

private:
    tovre::RandomGenerator* previous_;
};

}  // namespace puzzle_test
