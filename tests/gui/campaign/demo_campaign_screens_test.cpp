// The demo data as the campaign screens read it: every level button has its
// skin node and both pictures, every chapter its map, every comics story
// its pictures and panels, every quest talker a portrait; the quests carry
// every kind of action and their language texts, and every way through the
// keeper's dialog makes the choice that opens the second group.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "Core/campaign.h"
#include "Core/level_action.h"
#include "gui/campaign/campaign_screen.h"
#include "gui/campaign/level_button.h"
#include "larkui/quests.h"
#include "larkui/skin.h"
#include "tests/gui/campaign/campaign_fixture.h"

namespace {

namespace quests = tovre::larkui::quests;
using tovre::varnok::core::Campaign;

class DemoCampaignScreens : public gui_test::CampaignFixture {
protected:
    DemoCampaignScreens() : campaign(kLevels) {}

    tovre::larkui::Skin& skin() { return *tovre::larkui::Skin::primary(); }

    static inline const std::string kLevels = "data/logic/levels";
    Campaign campaign;
};

TEST_F(DemoCampaignScreens, EveryNameOfTheCampaignFindsItsPicturesAndNodes) {
    // The fixture's own campaign.xml is empty here: the demo's chapters are walked through the
    // member campaign, and the screen serves only for its skin paths and as the parent control of
    // the buttons.
    levels.write("campaign.xml", "<campaign/>");
    install_controller();
    tovre::varnok::gui::CampaignScreen screen(screens(), false, false);
    for (std::uint32_t c = 0; c < campaign.num_chapters(); ++c) {
        const Campaign::Chapter& chapter = campaign.chapter(c);
        // A chapter's map is looked up by its background name under the backgrounds folder; the
        // name goes into the failure message so a missing map can be told apart from the others.
        EXPECT_TRUE(skin().image_ptr("data//Gui/backgrounds/" + chapter.background, true)) << chapter.background;
        for (std::uint32_t g = 0; g < chapter.num_groups(); ++g)
            for (std::uint32_t l = 0; l < chapter.group(g).num_levels(); ++l) {
                const Campaign::Level& level = chapter.group(g).level(l);
                // Every failure inside the level loop carries the button id, since the chapter and
                // group counters alone don't say which level went wrong.
                SCOPED_TRACE(level.level_button_id);
                // An empty path means the chapter has no skin node for this id; the level button
                // test shows the log line that comes with it.
                EXPECT_NE(screen.level_button_skin_path(std::int32_t(c), level.level_button_id), "");
                tovre::varnok::gui::LevelButton button(&screen.control(), "", level.level_button_id);
                EXPECT_TRUE(button.normal_image());
                EXPECT_TRUE(button.active_image());
                // A text equal to its own key counts as missing, the same check the comics test
                // makes on its caption.
                EXPECT_NE(skin().text("menu/campaign/levels/" + level.level_button_id),
                          "menu/campaign/levels/" + level.level_button_id);
                for (const auto& action : level.actions) {
                    // data_as gives null for an action of another kind, so each action is checked
                    // only as the kind it is: a comics story needs its first picture image0 and a
                    // position for its first panel in the secondary skin.
                    if (const auto* comics = action.data_as<tovre::varnok::core::LevelActionData_Comics>()) {
                        EXPECT_TRUE(skin().image_ptr(comics->images_folder + "/image0", true)) << comics->images_folder;
                        EXPECT_TRUE(tovre::larkui::Skin::secondary()->has_value(comics->fragments_skin_path + "/fragment0",
                                                                                 "position"));
                    }
                    if (const auto* scene = action.data_as<tovre::varnok::core::LevelActionData_ScenarioAction>()) {
                        EXPECT_TRUE(skin().image_ptr(scene->image, true)) << scene->image;
                    }
                }
            }
    }
    // The opening story of the main menu.
    EXPECT_TRUE(skin().image_ptr("data/Gui/Comics/start/image2", true));
    for (const char* picture : {"data\\Gui\\Backgrounds\\campaign-first-plane", "data\\Gui\\Buttons\\campaign-bracket-left",
                                "data\\Gui\\Buttons\\campaign-bracket-right"})
        EXPECT_TRUE(skin().image_ptr(picture, true)) << picture;
}

TEST_F(DemoCampaignScreens, EveryWayThroughTheKeepersDialogOpensTheSecondGroup) {
    quests::Quests model;
    // The quests come from the demo's dialogs.xml, then the texts under menu/dialogs in
    // data/en.xml are laid over them; the checks below compare with those texts, so both loads
    // must succeed first.
    ASSERT_TRUE(quests::load_quests(model, kLevels + "/dialogs.xml"));
    ASSERT_TRUE(quests::load_quest_texts("data/en.xml", "menu/dialogs", model));
    std::shared_ptr<quests::Quest> q = model.find("q");
    ASSERT_TRUE(q);
    EXPECT_EQ(q->header, skin().text("menu/dialogs/quests/q/@header")) << "the language's header";
    std::shared_ptr<quests::SubQuest> keeper = q->sub_quest("q_demo_keeper");
    ASSERT_TRUE(keeper && keeper->dialog());
    ASSERT_TRUE(q->sub_quest("q_demo_scene"));
    EXPECT_EQ(keeper->dialog()->items[0].phrase->text,
              skin().text("menu/dialogs/quests/q/sub_quests/q_demo_keeper/dialog/phrase_1/@text"));

    // Every talker has a portrait; every kind of action is used.
    std::set<std::string> talkers, actions;
    // walk is a std::function so the lambda can call itself on answers' nested dialogs; it gathers
    // the talker of every item at any depth and every answer's action names. An item without a
    // phrase is taken to have a question.
    std::function<void(const quests::QuestDialog&)> walk = [&](const quests::QuestDialog& d) {
        for (const auto& item : d.items) {
            talkers.insert(item.phrase ? item.phrase->talker : item.question->talker);
            if (!item.question) continue;
            for (const auto& answer : item.question->answers) {
                for (const auto& a : answer->actions) actions.insert(a.name);
                if (answer->dialog) walk(*answer->dialog);
            }
        }
    };
    // Every sub-quest's dialog is walked, not only the keeper's, and the sub-quests' own actions
    // count as well.
    for (const auto& [name, sub] : q->sub_quests) {
        if (sub->dialog()) walk(*sub->dialog());
        for (const auto& a : sub->actions) actions.insert(a.name);
    }
    for (const std::string& talker : talkers) EXPECT_TRUE(skin().find_image("root/quests/talkers/" + talker)) << talker;
    for (const char* known : {"enable_sub_quest", "disable_sub_quest", "set_detail", "set_quest_status"})
        EXPECT_TRUE(actions.count(known)) << known;
    // The four known names are all present, so more than four means at least one further action
    // name in the data.
    EXPECT_GT(actions.size(), 4u) << "and one the game is left to handle";

    // The root question closes the dialog only through answers without a
    // nested dialog; those that can be chosen all make the same choice.
    std::set<std::string> closing;
    // Only the root items of the keeper's dialog are looked at. A closing answer is active for the
    // current quest events and has no nested dialog; its choice is the sub-quest name, a dash,
    // then the answer's index, so index 3 gives q_demo_keeper-3.
    for (const auto& item : keeper->dialog()->items) {
        if (!item.question) continue;
        for (const auto& answer : item.question->answers)
            if (answer->is_active(quests::quest_events()) && !answer->dialog)
                closing.insert(keeper->name + "-" + std::to_string(item.question->answer_index(answer.get())));
    }
    // The campaign's second group of the first chapter asks for exactly this one choice, so each
    // closing way through the dialog opens it.
    EXPECT_EQ(closing, (std::set<std::string>{"q_demo_keeper-3"}));
    EXPECT_EQ(campaign.chapter(0).group(1).choices, (std::vector<std::string>{"q_demo_keeper-3"}));
}

}  // namespace
