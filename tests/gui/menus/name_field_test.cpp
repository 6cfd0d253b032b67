// The new player's name field with the shipped limit on names: a letter
// that does not fit any more is refused with a short sound, and the field
// shows the name from its first letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/menus/player_screens.h"
#include "tests/gui/menus/menu_screen_fixture.h"
#include "tovre/config/config_document.h"
#include "larkui/skin.h"
#include "larkui/widget_wrappers.h"

namespace {

namespace gui = tovre::varnok::gui;

class NameField : public gui_test::MenuScreenFixture {
protected:
    // How often the sound manager was asked for the sound.
    int asked_for(const std::string& name) const {
        return int(std::count(sounds->asked.begin(), sounds->asked.end(), name));
    }
};

TEST_F(NameField, ALetterPastTheLimitSoundsAndTheNameShowsFromItsFirstLetter) {
    tovre::larkui::ConfigDocument shipped;
    ASSERT_TRUE(shipped.load(std::string(VARNOK_SOURCE_DIR) + "/config/config.cfg.xml"));
    const int widest = shipped.get_int("new_player_screen/@name_max_width", 0);
    ASSERT_GT(widest, 0);
    set_app_config("new_player_screen/@name_max_width", std::to_string(widest));
    open_main_menu();
    gui::NewPlayerScreen* dialog = controller().new_player_screen(true);
    screens().queue_push_modal_screen(dialog);
    step_until_shown(dialog);
    tovre::larkui::EditBox& edit = dialog->edit();
    // A name at the limit fits the field (the text shows from 4 pixels in
    // to 4 pixels before the right edge).
    ASSERT_LT(widest, edit.width - 8);

    std::string sound = tovre::larkui::Skin::primary()->file_path("menu/new-player/edit/refused-sound");
    std::replace(sound.begin(), sound.end(), '/', '\\');
    const std::string name = "Maximiliana Ottoline";
    int refused = 0;
    for (char c : name) {
        const std::string before = edit.text();
        const int sounded = asked_for(sound);
        widgets.dispatch_char(static_cast<unsigned char>(c));
        const bool kept = edit.text().size() > before.size();
        refused += !kept;
        EXPECT_EQ(asked_for(sound) - sounded, kept ? 0 : 1) << "after \"" << before << "\" came '" << c << "'";
        EXPECT_EQ(edit.left_pos, 0) << "the first letter went out of view with '" << c << "'";
    }
    ASSERT_GT(refused, 0) << "the whole name fitted: " << edit.text();
    EXPECT_EQ(edit.text(), name.substr(0, edit.text().size()));
}

}  // namespace
