/*
 * Tests the quest model loaded from an XML file. Quests and sub-quests are keyed by element name
 * and hold conditions, actions and dialogs of phrases and of questions with answers. Sub-quest
 * actions, condition checks and answer activity work through a listener, and a text table can
 * later overwrite headers and dialog texts by path. Unusable, truncated and too deeply nested
 * files are handled with logged errors. Recorder stands in for the game's listener and records
 * each call as a string.
 */
#include "larkui/quests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/log_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using namespace tovre::larkui::quests;

// Two quests; "q" has two sub-quests, the first with a dialog of a phrase,
// two questions and a nested dialog behind an answer.
const char* const quest_file = R"(<?xml version="1.0" encoding="windows-1251"?>
<quests>
  <q header="Main" enabled_sub_quests="intro; well ;end;" junk="x">
    <enable_condition><quest_status name="side" status="done"/></enable_condition>
    <sub_quests>
      <intro holder="elder" header="Meet">
        <dialog><phrase talker="old" text="first try"/></dialog>
        <dialog>
          <phrase talker="elder" text="Hello"/>
          <question talker="hero" text="Ask?">
            <answer text="Yes">
              <active_if><quest_status name="side" status="done"/></active_if>
              <actions><set_detail text="said yes"/><open_door id="3"/></actions>
              <dialog><phrase talker="elder" text="Good"/></dialog>
            </answer>
            <answer text="No"/>
          </question>
          <unknown text="ignored"/>
          <question talker="hero" text="Again?"><answer text="Fine"/></question>
        </dialog>
        <actions><enable_sub_quest name="well"/></actions>
        <actions><set_quest_status status="done"/></actions>
      </intro>
    </sub_quests>
    <enable_condition><custom flag="1"/></enable_condition>
    <sub_quests><well holder="pump"/></sub_quests>
  </q>
  <side header="old side"/>
  <side header="Side"/>
</quests>
)";

struct QuestsTest : ::testing::Test {
    varnok_test::TempDir dir;
    Quests quests;

    std::string write(const std::string& name, const std::string& text) {
        dir.write(name, text);
        return dir.path(name);
    }
    // An ASSERT inside a helper only returns from the helper, so a test continues after a failed
    // load.
    void load_fixture() { ASSERT_TRUE(load_quests(quests, write("dialogs.xml", quest_file))); }
    std::shared_ptr<SubQuest> intro() { return quests.find("q")->sub_quest("intro"); }
};

// Records what the model hands to the game.
struct Recorder : QuestsEvents, QuestDialogEvents {
    std::vector<std::string> calls;
    bool answer = false;
    void on_sub_quest_enabled(SubQuest& s) override { calls.push_back("enabled " + s.name); }
    void on_sub_quest_disabled(SubQuest& s) override { calls.push_back("disabled " + s.name); }
    void on_other_action(const QuestNode& n) override { calls.push_back("other " + n.name); }
    // Returns the preset answer, which lets a test decide how unknown conditions come out.
    bool query(const QuestNode& n) override {
        calls.push_back("query " + n.name);
        return answer;
    }
    void fill_phrase(QuestDialogPhrase& p) override { calls.push_back("phrase " + p.text); }
    void fill_question(QuestDialogQuestion& q) override { calls.push_back("question " + q.text); }
};

QuestNode node(const std::string& name, std::map<std::string, std::string> attributes = {}) {
    return QuestNode{name, std::move(attributes)};
}

TEST_F(QuestsTest, LoadsQuestsSubQuestsAndDialogsInDocumentOrder) {
    load_fixture();
    ASSERT_EQ(quests.quests.size(), 2u);
    auto q = quests.find("q");
    ASSERT_TRUE(q);
    // Each quest points back at the Quests that owns it, and each sub-quest at its quest.
    EXPECT_EQ(&q->owner, &quests);
    EXPECT_EQ(q->name, "q");
    EXPECT_EQ(q->header, "Main");
    EXPECT_EQ(q->status(), 0);
    EXPECT_EQ(q->detail, "");
    EXPECT_EQ(quests.find("side")->header, "Side");  // the later quest replaced the earlier one
    EXPECT_FALSE(quests.find("nobody"));

    // Both "enable_condition" and both "sub_quests" elements count.
    ASSERT_EQ(q->enable_conditions.size(), 2u);
    EXPECT_EQ(q->enable_conditions.front().name, "quest_status");
    EXPECT_EQ(q->enable_conditions.front().attributes.at("name"), "side");
    EXPECT_EQ(q->enable_conditions.back().name, "custom");
    ASSERT_EQ(q->sub_quests.size(), 2u);
    EXPECT_EQ(q->sub_quest("well")->holder, "pump");
    EXPECT_FALSE(q->sub_quest("nowhere"));

    auto s = intro();
    EXPECT_EQ(&s->owner, q.get());
    EXPECT_EQ(s->holder, "elder");
    EXPECT_EQ(s->header, "Meet");
    ASSERT_EQ(s->actions.size(), 2u);
    EXPECT_EQ(s->actions.front().name, "enable_sub_quest");
    EXPECT_EQ(s->actions.back().name, "set_quest_status");

    // The second dialog replaced the first; the unknown element is skipped.
    auto d = s->dialog();
    ASSERT_TRUE(d);
    ASSERT_EQ(d->size(), 3u);
    // Each dialog item holds either a phrase or a question, never both.
    EXPECT_EQ(d->items[0].phrase->talker, "elder");
    EXPECT_EQ(d->items[0].phrase->text, "Hello");
    EXPECT_FALSE(d->items[0].question);
    auto question = d->items[1].question;
    ASSERT_TRUE(question);
    EXPECT_FALSE(d->items[1].phrase);
    // A question's owner is its sub-quest, and an answer's owner is its question.
    EXPECT_EQ(question->owner, s.get());
    EXPECT_EQ(question->talker, "hero");
    EXPECT_EQ(question->text, "Ask?");
    ASSERT_EQ(question->answers.size(), 2u);
    auto yes = question->answers[0];
    EXPECT_EQ(yes->owner, question.get());
    EXPECT_EQ(yes->text, "Yes");
    ASSERT_EQ(yes->conditions.size(), 1u);
    EXPECT_EQ(yes->conditions.front().attributes.at("status"), "done");
    ASSERT_EQ(yes->actions.size(), 2u);
    EXPECT_EQ(yes->actions.back().name, "open_door");
    EXPECT_EQ(yes->actions.back().attributes.at("id"), "3");
    ASSERT_TRUE(yes->dialog);
    EXPECT_EQ(yes->dialog->items.at(0).phrase->text, "Good");
    EXPECT_FALSE(question->answers[1]->dialog);
    EXPECT_EQ(d->items[2].question->text, "Again?");
}

// Even a question inside an answer's nested dialog has the sub-quest as its owner, so its answers'
// actions reach the right quest.
TEST_F(QuestsTest, QuestionsInsideNestedDialogsBelongToTheSubQuest) {
    write("dialogs.xml", R"(<quests><q><sub_quests><s><dialog><question><answer><dialog>
        <question text="inner"><answer text="a"><actions><set_detail text="deep"/></actions></answer></question>
        </dialog></answer></question></dialog></s></sub_quests></q></quests>)");
    ASSERT_TRUE(load_quests(quests, dir.path("dialogs.xml")));
    auto s = quests.find("q")->sub_quest("s");
    auto inner = s->dialog()->items.at(0).question->answers.at(0)->dialog->items.at(0).question;
    EXPECT_EQ(inner->text, "inner");
    EXPECT_EQ(inner->owner, s.get());
    // The process-wide listener is enough here, because set_detail is handled by the model itself.
    inner->answers.at(0)->run_actions(quest_events());
    EXPECT_EQ(quests.find("q")->detail, "deep");
}

TEST_F(QuestsTest, EnabledSubQuestsAreSplitAtSemicolons) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a; b;c", {"a", "b", "c"}},
        {"a ;b", {"a ", "b"}},          // a blank before ';' stays
        {"a;b;", {"a", "b"}},           // a trailing ';' adds nothing
        {"a;\t\n b", {"a", "b"}},       // control characters are skipped too
        {" a", {" a"}},                 // only blanks after a ';' are skipped
        {"a;;b", {"a", "", "b"}},       // an inner empty piece is a name
        {"a;b;a", {"b", "a"}},          // a repeat moves to the end
        {"", {}},
        {";", {""}},
    };
    for (const Case& c : cases) {
        write("dialogs.xml", std::string("<quests><q enabled_sub_quests=\"") + c.text + "\"/></quests>");
        ASSERT_TRUE(load_quests(quests, dir.path("dialogs.xml")));
        EXPECT_EQ(quests.find("q")->enabled_sub_quests, c.names) << "'" << c.text << "'";
    }
    // A repeated name is moved to the end rather than added twice.
    Quest q(quests);
    q.add_enabled_sub_quest("x");
    q.add_enabled_sub_quest("y");
    q.add_enabled_sub_quest("x");
    EXPECT_EQ(q.enabled_sub_quests, (std::vector<std::string>{"y", "x"}));
}

TEST_F(QuestsTest, SubQuestActionsChangeTheQuestAndReachTheListener) {
    load_fixture();
    auto q = quests.find("q");
    auto s = intro();
    Recorder events;
    // Enabling or disabling needs a name of an existing sub-quest. A missing or unknown name does
    // nothing and calls nothing, while an unknown action goes to on_other_action.
    s->execute_action(events, node("enable_sub_quest", {{"name", "well"}}));
    s->execute_action(events, node("disable_sub_quest", {{"name", "intro"}}));
    s->execute_action(events, node("enable_sub_quest", {{"name", "absent"}}));
    s->execute_action(events, node("disable_sub_quest"));
    s->execute_action(events, node("play_sound", {{"name", "well"}}));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"enabled well", "disabled intro", "other play_sound"}));

    s->execute_action(events, node("set_detail", {{"text", "found the key"}}));
    EXPECT_EQ(q->detail, "found the key");
    // set_detail without text keeps the old detail.
    s->execute_action(events, node("set_detail"));
    EXPECT_EQ(q->detail, "found the key");

    // Only the status "done" changes anything, so "open" and a missing status leave 0.
    s->execute_action(events, node("set_quest_status", {{"status", "open"}}));
    s->execute_action(events, node("set_quest_status"));
    EXPECT_EQ(q->status(), 0);
    EXPECT_FALSE(q->done());

    // The file's own actions: enable "well", then mark the quest done.
    events.calls.clear();
    // run_actions goes through both action lists in file order: it enables well, then marks the
    // quest done, which gives status 1.
    s->run_actions(events);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"enabled well"}));
    EXPECT_EQ(q->status(), 1);
    EXPECT_TRUE(q->done());
    // The status change applies only to the sub-quest's own quest.
    EXPECT_EQ(quests.find("side")->status(), 0);
}

TEST_F(QuestsTest, QuestStatusConditionHoldsOnlyForADoneQuestNamedWithDone) {
    load_fixture();
    auto q = quests.find("q");
    quests.find("side")->set_status(1);
    struct Case {
        std::map<std::string, std::string> attributes;
        bool holds;
    };
    const Case cases[] = {
        {{{"name", "side"}, {"status", "done"}}, true},
        {{{"name", "q"}, {"status", "done"}}, false},  // not done yet
        {{{"name", "side"}, {"status", "open"}}, false},
        {{{"name", "side"}, {"status", "Done"}}, false},
        {{{"status", "done"}}, false},
        {{{"name", "side"}}, false},
        {{{"name", "nobody"}, {"status", "done"}}, false},
    };
    for (const Case& c : cases) {
        // result starts opposite to the expected value, so each case proves that
        // evaluate_condition wrote it.
        bool result = !c.holds;
        EXPECT_TRUE(q->evaluate_condition(node("quest_status", c.attributes), result));
        EXPECT_EQ(result, c.holds);
    }
    bool untouched = true;
    // An unknown condition type returns false and leaves result as it was.
    EXPECT_FALSE(q->evaluate_condition(node("has_item", {{"name", "side"}, {"status", "done"}}), untouched));
    EXPECT_TRUE(untouched);
    // Only status 1 counts as done.
    quests.find("side")->set_status(2);
    bool result = true;
    q->evaluate_condition(node("quest_status", {{"name", "side"}, {"status", "done"}}), result);
    EXPECT_FALSE(result);
}

TEST_F(QuestsTest, SetQuestStatusDoneMakesAQuestStatusConditionHold) {
    write("dialogs.xml", R"(<quests><q><sub_quests><s><dialog><question>
        <answer text="finish"><actions><set_quest_status status="open"/></actions></answer>
        <answer text="later"><active_if><quest_status name="q" status="done"/></active_if></answer>
        </question></dialog></s></sub_quests></q></quests>)");
    ASSERT_TRUE(load_quests(quests, dir.path("dialogs.xml")));
    auto question = quests.find("q")->sub_quest("s")->dialog()->items.at(0).question;
    auto finish = question->answers.at(0), later = question->answers.at(1);
    EXPECT_FALSE(later->is_active(quest_events()));
    finish->run_actions(quest_events());
    // The answer's "open" action leaves the quest open, so later stays inactive until the action
    // is switched to "done" and run again.
    EXPECT_FALSE(later->is_active(quest_events()));
    finish->actions.front().attributes["status"] = "done";
    finish->run_actions(quest_events());
    EXPECT_EQ(quests.find("q")->status(), 1);
    EXPECT_TRUE(later->is_active(quest_events()));
}

TEST_F(QuestsTest, AnswerActivityAsksTheListenerForUnknownConditions) {
    load_fixture();
    auto yes = intro()->dialog()->items.at(1).question->answers.at(0);
    auto no = intro()->dialog()->items.at(1).question->answers.at(1);
    EXPECT_TRUE(no->is_active(quest_events()));  // no conditions
    EXPECT_FALSE(yes->is_active(quest_events()));
    quests.find("side")->set_status(1);
    EXPECT_TRUE(yes->is_active(quest_events()));

    // An unknown condition never holds under the process-wide listener.
    yes->conditions.push_back(node("has_item", {{"item", "key"}}));
    // The base listener answers false for has_item, so the answer turns inactive.
    EXPECT_FALSE(yes->is_active(quest_events()));
    Recorder events;
    events.answer = true;
    EXPECT_TRUE(yes->is_active(events));
    EXPECT_EQ(events.calls, (std::vector<std::string>{"query has_item"}));

    // The first condition that fails ends the check.
    quests.find("side")->set_status(0);
    events.calls.clear();
    // quest_status now fails first, so the listener is never asked about has_item.
    EXPECT_FALSE(yes->is_active(events));
    EXPECT_TRUE(events.calls.empty());
}

TEST_F(QuestsTest, AnswerActionsRunThroughTheQuestionsSubQuest) {
    load_fixture();
    auto yes = intro()->dialog()->items.at(1).question->answers.at(0);
    Recorder events;
    // set_detail applies to the owning quest, and open_door goes to the listener.
    yes->run_actions(events);
    EXPECT_EQ(quests.find("q")->detail, "said yes");
    EXPECT_EQ(events.calls, (std::vector<std::string>{"other open_door"}));
    yes->run_actions(quest_events());  // the base listener ignores other actions
    EXPECT_EQ(quests.find("q")->detail, "said yes");
}

TEST_F(QuestsTest, ShowItemAndAnswerIndex) {
    load_fixture();
    auto d = intro()->dialog();
    Recorder events;
    // Indexes 0 to size and 1000 are passed, but only the three items show. Phrases go to
    // fill_phrase and questions to fill_question.
    for (std::size_t i = 0; i <= d->size(); ++i) d->show_item(events, i);
    d->show_item(events, 1000);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"phrase Hello", "question Ask?", "question Again?"}));

    auto question = d->items.at(1).question;
    EXPECT_EQ(question->answer_index(question->answers[0].get()), 0);
    EXPECT_EQ(question->answer_index(question->answers[1].get()), 1);
    // An answer of another question and a null pointer both give −1.
    EXPECT_EQ(question->answer_index(d->items.at(2).question->answers[0].get()), -1);
    EXPECT_EQ(question->answer_index(nullptr), -1);
}

// Under menu/dialogs the table follows the quest tree. Dialog items are read as phrase_N by their
// position, a question reads the single question node, and its answers read answer_N.
const char* const text_table = R"(<?xml version="1.0" encoding="windows-1251"?>
<menu><dialogs><quests>
  <q header="Main quest">
    <sub_quests><intro header="The meeting">
      <dialog>
        <phrase_1 text="Greetings"/>
        <phrase_2 text="never used: item 2 is a question"/>
        <question text="Shared question">
          <answer_1 text="Aye"><phrase_1 text="Very good"/></answer_1>
          <answer_2 other="no text"/>
        </question>
      </dialog>
    </intro></sub_quests>
  </q>
  <side other="no header"/>
</quests></dialogs></menu>
)";

TEST_F(QuestsTest, TextTableReplacesHeadersAndDialogTexts) {
    load_fixture();
    ASSERT_TRUE(load_quest_texts(write("texts.xml", text_table), "menu/dialogs", quests));
    auto q = quests.find("q");
    EXPECT_EQ(q->header, "Main quest");
    EXPECT_EQ(quests.find("side")->header, "Side");  // no attribute: kept
    auto s = intro();
    EXPECT_EQ(s->header, "The meeting");
    // well has no header in either file, so it stays empty.
    EXPECT_EQ(q->sub_quest("well")->header, "");
    auto d = s->dialog();
    EXPECT_EQ(d->items[0].phrase->text, "Greetings");
    // Both questions read the same node.
    EXPECT_EQ(d->items[1].question->text, "Shared question");
    EXPECT_EQ(d->items[2].question->text, "Shared question");
    auto yes = d->items[1].question->answers;
    EXPECT_EQ(yes[0]->text, "Aye");
    // answer_2 has no text attribute, so "No" stays.
    EXPECT_EQ(yes[1]->text, "No");
    EXPECT_EQ(d->items[2].question->answers[0]->text, "Aye");
    EXPECT_EQ(yes[0]->dialog->items[0].phrase->text, "Very good");
    // Only texts are replaced, so the talker keeps its value.
    EXPECT_EQ(d->items[1].question->talker, "hero");
}

TEST_F(QuestsTest, TextTableWithAnEmptyRootStartsAtQuests) {
    load_fixture();
    // An empty root path makes the lookup start at the top-level quests element.
    ASSERT_TRUE(load_quest_texts(write("texts.xml", R"(<quests><q header="From the top"/></quests>)"), "", quests));
    EXPECT_EQ(quests.find("q")->header, "From the top");
}

TEST_F(QuestsTest, MissingTextTableChangesNothing) {
    load_fixture();
    varnok_test::LogCapture log;
    // A missing table returns false, logs its path and changes nothing.
    EXPECT_FALSE(load_quest_texts(dir.path("absent.xml"), "menu/dialogs", quests));
    EXPECT_NE(log.text().find("absent.xml"), std::string::npos);
    EXPECT_EQ(quests.find("q")->header, "Main");
    EXPECT_EQ(intro()->dialog()->items[0].phrase->text, "Hello");
}

TEST_F(QuestsTest, UnusableQuestFilesLeaveTheModelEmptyWithALoggedError) {
    struct Case {
        const char* name;
        const char* content;  // null: no file at all
        const char* logged;
    };
    const Case cases[] = {
        {"absent.xml", nullptr, "Cannot read the quest file"},
        {"empty.xml", "", "has no 'quests' element"},
        {"other.xml", "<campaign><q/></campaign>", "has no 'quests' element"},
        {"binary.xml", "\x01\xff<<>>\"\0", "has no 'quests' element"},
    };
    for (const Case& c : cases) {
        // The fixture is reloaded in each round, so each case shows a failed load emptying a
        // filled model.
        load_fixture();
        ASSERT_FALSE(quests.quests.empty());
        if (c.content) write(c.name, c.content);
        varnok_test::LogCapture log;
        EXPECT_FALSE(load_quests(quests, dir.path(c.name))) << c.name;
        EXPECT_TRUE(quests.quests.empty()) << c.name;
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << c.name << ": " << log.text();
    }
}

TEST_F(QuestsTest, TruncatedFileKeepsWhatWasRead) {
    const std::string whole = quest_file;
    // The file is cut right before the "No" answer. Everything read before the cut is kept, so Yes
    // remains while side, which comes later in the file, is absent.
    write("dialogs.xml", whole.substr(0, whole.find("<answer text=\"No\"/>")));
    ASSERT_TRUE(load_quests(quests, dir.path("dialogs.xml")));
    auto question = quests.find("q")->sub_quest("intro")->dialog()->items.at(1).question;
    ASSERT_EQ(question->answers.size(), 1u);
    EXPECT_EQ(question->answers[0]->text, "Yes");
    EXPECT_FALSE(quests.find("side"));
}

TEST_F(QuestsTest, DeeplyNestedDialogsAreCutWithALoggedError) {
    std::string text = "<quests><q><sub_quests><s>";
    // 200 levels of dialog, question and answer go past the loader's depth limit. The loader cuts
    // the rest, logs "nested deeper" and still succeeds.
    const int depth = 200;
    for (int i = 0; i < depth; ++i) text += "<dialog><question><answer>";
    for (int i = 0; i < depth; ++i) text += "</answer></question></dialog>";
    text += "</s></sub_quests></q></quests>";
    varnok_test::LogCapture log;
    ASSERT_TRUE(load_quests(quests, write("dialogs.xml", text)));
    EXPECT_NE(log.text().find("nested deeper"), std::string::npos);
    int levels = 0;
    // Follows the first answer's dialog down until it ends, counting the levels that were kept.
    for (auto d = quests.find("q")->sub_quest("s")->dialog(); d; d = d->items.at(0).question->answers.at(0)->dialog)
        ++levels;
    EXPECT_GT(levels, 1);
    EXPECT_LT(levels, depth);
    // Applying a text table to the same deep file also succeeds.
    EXPECT_TRUE(load_quest_texts(dir.path("dialogs.xml"), "", quests));
}

TEST(QuestsModel, ProcessWideModelStartsEmptyAndBaseListenerAnswersFalse) {
    // This holds only while nothing has loaded quests into the process-wide model.
    EXPECT_TRUE(model().quests.empty());
    EXPECT_FALSE(quest_events().query(node("anything")));
}

}  // namespace
