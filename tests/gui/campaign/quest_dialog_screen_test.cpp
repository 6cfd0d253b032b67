// The quest-dialog and scenario-action screens over the demo skins and
// quests of the tests' own: navigation between items, the OK button and its
// place, answers with their choice names, actions and nested pages, the
// scenario's single phrase, the errors for missing portraits, and the ways
// out that always exist.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui/campaign/quest_dialog_screen.h"
#include "gui/campaign/talk_table.h"
#include "larkui/quests.h"
#include "larkui/skin.h"
#include "tests/gui/campaign/campaign_fixture.h"

namespace {

namespace quests = tovre::larkui::quests;
using tovre::dunmere::QuestDialogScreen;
using tovre::dunmere::ScenarioActionScreen;

// Records the choices and the actions the model leaves to the game, in order.
struct Recorder : quests::QuestsEvents {
    // Choices pushed by the choice callback in open_dialog and actions handed over to
    // on_other_action land here in the order they happen.
    std::vector<std::string> calls;
    // Actions the model handles itself, such as set_detail, don't arrive here; the one-phrase test
    // sees that one only through the owner's detail.
    void on_other_action(const quests::QuestNode& action) override { calls.push_back("action " + action.name); }
};

class QuestScreensTest : public gui_test::CampaignFixture {
protected:
    QuestScreensTest() {
        // A campaign and an installed controller are needed before any dialog screen can be pushed
        // as modal.
        write_campaign(chapter(group(1, 1, level("lvl_demo_0_0_0", game("a")))));
        install_controller();
    }

    // Reads a quest "q" of the given sub-quests into the test's own model.
    quests::SubQuest& sub_quest(const std::string& sub_quests, const std::string& name) {
        // Each call rewrites quests.xml with one quest q around the given sub-quests and loads it
        // into the same model.
        levels.write("quests.xml", "<quests><q><sub_quests>" + sub_quests + "</sub_quests></q></quests>");
        EXPECT_TRUE(quests::load_quests(model, levels.path("quests.xml")));
        std::shared_ptr<quests::SubQuest> sub = model.find("q")->sub_quest(name);
        EXPECT_TRUE(sub);
        return *sub;
    }

    std::shared_ptr<QuestDialogScreen> open_dialog(quests::SubQuest& sub, bool with_choice_callback = true) {
        // The screen is pushed as modal with its closes counted; the choice callback may be left
        // empty to show that the screen does without one.
        auto screen = std::make_shared<QuestDialogScreen>(
            screens(), sub, recorder,
            with_choice_callback ? QuestDialogScreen::ChoiceCallback([this](const std::string& c) {
                recorder.calls.push_back("choice " + c);
            })
                                 : QuestDialogScreen::ChoiceCallback());
        screen->set_close_callback([this] { ++closed; });
        screens().session_controller()->push_modal_screen(screen);
        step(30);  // in, with its fade
        return screen;
    }

    quests::Quests model;
    Recorder recorder;
    int closed = 0;
};

// Three phrases and one action, done_talking, which the model leaves to the game.
const char* const kThree = R"(<s><dialog>
    <phrase talker="keeper" text="One."/>
    <phrase talker="hero" text="Two."/>
    <phrase talker="keeper" text="Three."/>
  </dialog><actions><done_talking/></actions></s>)";

TEST_F(QuestScreensTest, TheNavigationFollowsTheItemsAndOkWaitsForTheLastPhrase) {
    auto screen = open_dialog(sub_quest(kThree, "s"));
    QuestDialogScreen::DialogPage& page = screen->root_page();
    struct Case {
        int index;
        bool previous, next, ok;
        const char* text;
    };
    // Previous is disabled on the first item, next on the last, and OK shows only on the last;
    // both arrows stay shown because there is more than one item.
    const Case cases[] = {{0, false, true, false, "One."}, {1, true, true, false, "Two."}, {2, true, false, true, "Three."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        if (c.index > 0) page.show_next();
        EXPECT_EQ(page.index(), c.index);
        EXPECT_TRUE(page.next_button().is_shown());
        EXPECT_TRUE(page.previous_button().is_shown());
        EXPECT_EQ(page.previous_button().is_enabled(), c.previous);
        EXPECT_EQ(page.next_button().is_enabled(), c.next);
        ASSERT_NE(page.ok_button(), nullptr);
        EXPECT_EQ(page.ok_button()->is_shown(), c.ok);
        EXPECT_EQ(page.text().text(), c.text);
    }
    // Going back from the last phrase hides OK again, so it is tied to the shown item, not to
    // having once reached the end.
    page.show_previous();
    EXPECT_EQ(page.text().text(), "Two.");
    EXPECT_FALSE(page.ok_button()->is_shown());
}

TEST_F(QuestScreensTest, AOnePhraseDialogHasNoNavigationAndItsOkClosesEverything) {
    quests::SubQuest& sub = sub_quest(R"(<s><dialog><phrase talker="keeper" text="Only this."/></dialog>
        <actions><set_detail text="spoken"/><done_talking/></actions></s>)", "s");
    auto screen = open_dialog(sub);
    QuestDialogScreen::DialogPage& page = screen->root_page();
    EXPECT_FALSE(page.next_button().is_shown());
    EXPECT_FALSE(page.previous_button().is_shown());
    ASSERT_NE(page.ok_button(), nullptr);
    EXPECT_TRUE(page.ok_button()->is_shown());
    tovre::larkui::Skin& skin = *tovre::larkui::Skin::primary();
    const auto line = skin.position("menu/quest_dialog/buttons_down_line");
    const tovre::larkui::IntSize size = page.ok_button()->dimensions();
    EXPECT_GT(size.width, 0);
    // OK is centred on the buttons_down_line point and sits on it from above: a line at (400, 560)
    // and a 100 x 40 button give (350, 520).
    EXPECT_EQ(page.ok_button()->position(), (tovre::larkui::IntPoint{line.x - size.width / 2, line.y - size.height}));
    // The portrait and the text take their places.
    EXPECT_EQ(page.portrait().position(), skin.position("menu/quest_dialog/talker"));
    EXPECT_EQ(page.portrait().size(), page.portrait().image_size());
    EXPECT_EQ(page.text().position(), skin.position("menu/quest_dialog/text"));

    // OK runs the sub-quest's actions: set_detail is done by the model and done_talking reaches
    // the recorder; the screen is gone only after the next step.
    click_at(centre_of(*page.ok_button()));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(sub.owner.detail, "spoken") << "the sub-quest's actions ran";
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"action done_talking"}));
    step();
    EXPECT_FALSE(screens().contains(screen.get()));
}

// Four answers: the third opens a nested dialog, and the fourth is active only with lantern_lit,
// which is never set here.
const char* const kQuestion = R"(<s><dialog>
    <question talker="keeper" text="Which way?">
      <answer text="Left."><actions><went_left/></actions></answer>
      <answer text="Right."><actions><went_right/></actions></answer>
      <answer text="Deeper.">
        <dialog>
          <phrase talker="hero" text="Down we go."/>
          <question talker="keeper" text="And now?">
            <answer text="Back up."><actions><climbed/></actions></answer>
          </question>
        </dialog>
      </answer>
      <answer text="Hidden."><active_if><lantern_lit/></active_if></answer>
    </question>
  </dialog></s>)";

TEST_F(QuestScreensTest, TheQuestionsTextIsPlacedByTheTalkTableAndAPhrasesByItsSkinNode) {
    // A table of the test's own that moves the text away from the skin's
    // text node (the demo table puts it exactly there).
    levels.write("moved_table.xml", R"(<menu><quest_dialog><talk_table position="100,300">
        <row><cell cn="text" align="left" padding_left="7" padding_top="5"/></row>
      </talk_table></quest_dialog></menu>)");
    // The skin file name is put back when the test leaves, also on an early return from a failed
    // assertion, so later tests read their usual skin.
    struct RestoreSkinFile {
        std::string name = tovre::larkui::Skin::skin_file_name();
        ~RestoreSkinFile() { tovre::larkui::Skin::set_skin_file_name(name.c_str()); }
    } restore;
    tovre::larkui::Skin::set_skin_file_name(levels.path("moved_table.xml").c_str());
    // Cleared so that table documents read before don't stand in for the moved table.
    tovre::dunmere::clear_talk_table_documents();
    const tovre::larkui::IntPoint text_node = tovre::larkui::Skin::primary()->position("menu/quest_dialog/text");
    // (107, 305) is the table's position (100, 300) plus padding_left 7 and padding_top 5; if the
    // text node were already there the test could not tell the two placements apart.
    ASSERT_NE(text_node, (tovre::larkui::IntPoint{107, 305}));

    auto question = open_dialog(sub_quest(kQuestion, "s"));
    EXPECT_EQ(question->root_page().text().text(), "Which way?");
    EXPECT_EQ(question->root_page().text().position(), (tovre::larkui::IntPoint{107, 305}));
    // The question dialog is closed and faded out before the phrase dialog is opened, so the
    // second dialog stands on its own.
    question->close();
    step(30);
    auto phrase = open_dialog(sub_quest(kThree, "s"));
    EXPECT_EQ(phrase->root_page().text().text(), "One.");
    EXPECT_EQ(phrase->root_page().text().position(), text_node) << "a phrase puts nothing into the table";
}

TEST_F(QuestScreensTest, AnAnswerReportsItsChoiceBeforeItsActionsAndTheLastCloses) {
    auto screen = open_dialog(sub_quest(kQuestion, "s"));
    QuestDialogScreen::DialogPage& page = screen->root_page();
    // Only three buttons: the answer guarded by lantern_lit is left out.
    ASSERT_EQ(page.buttons().size(), 3u) << "the guarded answer is not offered";
    EXPECT_EQ(page.buttons()[1]->text(), "Right.");
    // A question page has no OK; its answers are the way out.
    EXPECT_EQ(page.ok_button(), nullptr);
    const tovre::larkui::IntPoint first = page.buttons()[0]->position();
    const auto offset = tovre::larkui::Skin::primary()->offset("menu/quest_dialog/answers");
    EXPECT_EQ(first, tovre::larkui::Skin::primary()->position("menu/quest_dialog/answers"));
    // The second answer sits one skin offset from the first, which stands at the answers node.
    EXPECT_EQ(page.buttons()[1]->position(), (tovre::larkui::IntPoint{first.x + offset.x, first.y + offset.y}));
    click_at(centre_of(*page.buttons()[1]));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"choice s-1", "action went_right"}));
    EXPECT_EQ(closed, 1) << "an answer of the root page closes the dialog";
}

TEST_F(QuestScreensTest, ANestedDialogHasItsOwnPageAndReturnsToTheQuestion) {
    auto screen = open_dialog(sub_quest(kQuestion, "s"));
    QuestDialogScreen::DialogPage& root = screen->root_page();
    // Deeper reports its choice but has no actions, and instead of closing it opens a child page
    // and hides the root's text and answers.
    click_at(centre_of(*root.buttons()[2]));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"choice s-2"}));
    QuestDialogScreen::DialogPage* nested = root.child();
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(&screen->shown_page(), nested);
    EXPECT_EQ(nested->parent(), &root);
    EXPECT_EQ(nested->text().text(), "Down we go.");
    EXPECT_FALSE(root.text().is_visible());
    EXPECT_FALSE(root.buttons()[0]->is_shown());
    EXPECT_EQ(closed, 0);

    // The nested page steps from its phrase to its question, whose one answer is choice s-0, its
    // index within the nested question.
    nested->show_next();
    ASSERT_EQ(nested->buttons().size(), 1u);
    click_at(centre_of(*nested->buttons()[0]));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"choice s-2", "choice s-0", "action climbed"}))
        << "a nested question's choice is named after the sub-quest too";
    // The nested answer returns to the root page with the question and its answers shown again;
    // the dialog stays open.
    EXPECT_EQ(&screen->shown_page(), &root);
    EXPECT_EQ(root.text().text(), "Which way?") << "the question again";
    EXPECT_TRUE(root.text().is_visible());
    EXPECT_TRUE(root.buttons()[0]->is_shown());
    EXPECT_FALSE(nested->text().is_visible());
    EXPECT_EQ(closed, 0);
}

TEST_F(QuestScreensTest, ADialogCanAlwaysBeLeftAndNeedsNoChoiceCallback) {
    struct Case {
        const char* name;
        std::string sub_quest;
    };
    // Each case leaves nothing to choose, an empty dialog, no dialog or no active answer, and each
    // still offers a shown OK that closes.
    const Case cases[] = {
        {"no items", "<s><dialog/></s>"},
        {"no dialog at all", "<s/>"},
        {"a last question without an active answer",
         R"(<s><dialog><question talker="keeper" text="?"><answer text="x"><active_if><never/></active_if></answer>
            </question></dialog></s>)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        closed = 0;
        auto screen = open_dialog(sub_quest(c.sub_quest, "s"));
        ASSERT_NE(screen->root_page().ok_button(), nullptr);
        EXPECT_TRUE(screen->root_page().ok_button()->is_shown());
        click_at(centre_of(*screen->root_page().ok_button()));
        EXPECT_EQ(closed, 1);
        step();
    }
    // Without a choice callback an answer is still taken.
    recorder.calls.clear();
    closed = 0;
    // Without a choice callback no choice is recorded, but the answer's action runs and the dialog
    // closes.
    auto screen = open_dialog(sub_quest(kQuestion, "s"), false);
    click_at(centre_of(*screen->root_page().buttons()[0]));
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"action went_left"}));
    EXPECT_EQ(closed, 1);
}

TEST_F(QuestScreensTest, MissingPortraitsRaiseTheirErrors) {
    struct Case {
        const char* item;
        const char* message;
    };
    // A phrase and a question report the same missing portrait with different messages; the
    // screen's constructor throws.
    const Case cases[] = {
        {R"(<phrase talker="nobody" text="x"/>)", "Can not get resource: root/quests/talkers/nobody"},
        {R"(<question talker="nobody" text="x"><answer text="y"/></question>)",
         "Image resource not found: root/quests/talkers/nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        quests::SubQuest& sub = sub_quest(std::string("<s><dialog>") + c.item + "</dialog></s>", "s");
        try {
            // The empty braces give the screen no choice callback.
            QuestDialogScreen screen(screens(), sub, recorder, {});
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(QuestScreensTest, AScenarioActionShowsTheFirstPhraseOverItsPicture) {
    quests::SubQuest& sub = sub_quest(R"(<s><dialog><phrase talker="keeper" text="First."/>
        <phrase talker="hero" text="Second."/></dialog><actions><done_looking/></actions></s>)", "s");
    auto screen = std::make_shared<ScenarioActionScreen>(screens(), sub, recorder, "data/gui/scenario/demo_scene_1");
    screen->set_close_callback([this] { ++closed; });
    screens().session_controller()->push_modal_screen(screen);
    step(30);
    ScenarioActionScreen::DialogPage& page = screen->page();
    EXPECT_EQ(page.text().text(), "First.");
    // The scenario picture fills the whole 800 x 600 frame from the origin, and the text goes to
    // the scenario-action node.
    EXPECT_EQ(page.image().position(), (tovre::larkui::IntPoint{0, 0}));
    EXPECT_EQ(page.image().size(), (tovre::larkui::IntSize{800, 600}));
    EXPECT_EQ(page.text().position(), tovre::larkui::Skin::primary()->position("menu/scenario-action/text"));
    // 27 is the Escape key code; the screen must stay on top after it.
    key(27);
    step();
    EXPECT_EQ(top(), screen.get()) << "Escape does nothing";
    // Only the next button leaves: it closes and runs done_looking, although the second phrase was
    // never shown.
    click_at(centre_of(page.next_button()));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"action done_looking"}));

    try {
        // A picture folder that can't be loaded makes the constructor throw with the folder in the
        // message.
        ScenarioActionScreen missing(screens(), sub, recorder, "data/gui/scenario/none");
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("Can not load image: data/gui/scenario/none"), std::string::npos)
            << e.what();
    }
}

}  // namespace
