// A fixture for the campaign screens: the demo skins and resources, a
// levels folder of the test's own (its campaign.xml and dialogs.xml are
// written by the test; the game finds it as "levels"), a remembered player, a controller without the
// opening sequence, and a bare application whose sounds the tests watch.
//
//   class MyCampaignTest : public gui_test::CampaignFixture {};
//   TEST_F(MyCampaignTest, ...) {
//       write_campaign(chapter(group(3, 3, level("b0", game("a")))));
//       CampaignScreen& c = open_campaign();
//       c.choose_level(0);
//       step(2);
//   }
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Core/campaign_player.h"
#include "Core/profiles.h"
#include "Core/session.h"
#include "gui/app/game_files.h"
#include "gui/campaign/campaign_screen.h"
#include "gui/campaign/talk_table.h"
#include "gui/menus/options_screen.h"
#include "gui/app/session_controller.h"
#include "larkui/skin.h"
#include "logic/data/objs_data_reader.h"
#include "tests/common/temp_dir.h"
#include "tests/gui/menus/menu_screen_fixture.h"

namespace gui_test {

// The game's controller without the opening sequence: the tests push what
// they need.
class QuietController : public tovre::varnok::gui::SingleSessionController {
public:
    using SingleSessionController::SingleSessionController;
    void start() override {}
};

class CampaignFixture : public MenuScreenFixture {
protected:
    CampaignFixture() {
        enter_work_folder();
        set_app_config("levels/@dir", "levels");
        // The game levels the tests' campaigns name are copies of a demo
        // level; the dialogs' scenery is the demo's hall.
        for (const char* name : {"a", "b", "c", "d", "e", "first", "second", "after"}) copy_level("demo_by_title", name);
        copy_level("dialogs/demo_hall", "dialogs/hall");
        tovre::varnok::set_resource_root("data/");
        tovre::varnok::gui::CampaignScreen::forget_quests();
        tovre::varnok::gui::CampaignScreen::set_profile_report_pending(false);
        tovre::dunmere::clear_talk_table_documents();
        remember_player("Tester");
        load_demo_skins();
        tovre::larkui::Skin::primary()->load_resources("Common");
    }
    ~CampaignFixture() override {
        destroy_screens();
        tovre::varnok::gui::CampaignScreen::forget_quests();
        tovre::dunmere::clear_talk_table_documents();
        tovre::varnok::set_resource_root("");
    }

    // Actions of a campaign file.
    static std::string game(const std::string& level) { return "<a type=\"game\" fname=\"" + level + ".xml\"/>"; }
    static std::string comics(const std::string& folder, const std::string& node = "menu/comics/start") {
        return "<a type=\"comics\" images_folder=\"" + folder + "\" fragments_skin_path=\"" + node + "\"/>";
    }
    static std::string dialog(const std::string& id, const std::string& need = "") {
        return "<a type=\"dialog\" id=\"" + id + "\" background_level=\"hall\"" +
               (need.empty() ? std::string() : " need_for_open_0=\"" + need + "\"") + "/>";
    }
    static std::string scenario(const std::string& id, const std::string& image = "data/gui/scenario/demo_scene_1") {
        return "<a type=\"scenario_action\" id=\"" + id + "\" image=\"" + image + "\"/>";
    }
    static std::string mini_game(const std::string& type = "pipe") {
        return "<a type=\"mini_game\" mini_game_type=\"" + type + "\" id=\"demo_pipe_1\"/>";
    }

    // The chapters are numbered in order: chapter("...") + chapter("...").
    static std::string level(const std::string& id, const std::string& actions) {
        return "<level level_button_id=\"" + id + "\">" + actions + "</level>";
    }
    static std::string group(int tips, int fouls, const std::string& levels, const std::string& choice = "") {
        return "<group num_tips=\"" + std::to_string(tips) + "\" num_fouls=\"" + std::to_string(fouls) + "\"" +
               (choice.empty() ? std::string() : " choice0=\"" + choice + "\"") + ">" + levels + "</group>";
    }
    static std::string chapter(const std::string& groups, const std::string& background = "demo_ch0_bg") {
        return "<chapter background=\"" + background + "\">" + groups + "</chapter>";
    }

    // Writes campaign.xml, numbering the chapter, group, level and action
    // elements (each list is dense from 0).
    void write_campaign(const std::string& chapters) { levels.write("campaign.xml", "<campaign>" + number(chapters) + "</campaign>"); }
    // Writes dialogs.xml with the inside of its "quests" element.
    void write_quests(const std::string& quests) { levels.write("dialogs.xml", "<quests>" + quests + "</quests>"); }

    // The session (made now when not yet), the player and a campaign screen
    // pushed over an empty stack and stepped until it is shown.
    tovre::varnok::gui::CampaignScreen& open_campaign(bool resume = false) {
        install_controller();
        tovre::varnok::gui::CampaignScreen* campaign = controller().campaign_screen(resume, false);
        screens().queue_push_screen(campaign);
        step(2);
        return *campaign;
    }

    // The screen system (made now when not yet) gets a controller without
    // the opening sequence, whose session plays the remembered player. The
    // campaign file must be written first.
    void install_controller() {
        if (controller_installed_) return;
        screens().session_controller() = std::make_shared<QuietController>(screens(), &profiles);
        controller_installed_ = true;
        session().set_profile(profiles.find("Tester"));
        // The object catalogue, as the application reads it at start-up.
        session().objs_data_reader().read_all(false);
    }

    // Drops the screens and the session: the next open_campaign reads the
    // campaign and quest files again.
    void restart_session() {
        destroy_screens();
        controller_installed_ = false;
        tovre::varnok::gui::CampaignScreen::forget_quests();
    }

    // A left press or release at a point, as the window sends it to the
    // screens' controls.
    void press(int x, int y);
    void release(int x, int y);

    tovre::varnok::core::SingleSession& session() { return controller().session(); }
    // The remembered player's progress (the session's current one once the
    // campaign is open).
    tovre::varnok::core::CampaignPlayer& player() { return *profiles.find("Tester")->campaign_player(); }

    template <class S>
    S* top_as() {
        return dynamic_cast<S*>(top());
    }

    varnok_test::TempDir levels;

private:
    // Makes a folder of the test's own current: it links to the
    // repository's folders and, as "levels", to the tests' levels folder.
    void enter_work_folder();

    // A demo level's description and places under another name of the
    // tests' levels folder.
    void copy_level(const std::string& demo, const std::string& name);

    // "<chapter" -> "<chapter0", "</chapter>" -> "</chapter0>" and so on,
    // counting per parent.
    static std::string number(const std::string& xml);

    bool controller_installed_ = false;
    varnok_test::TempDir work_;
    std::optional<varnok_test::ScopedCurrentFolder> current_;
};

}  // namespace gui_test
