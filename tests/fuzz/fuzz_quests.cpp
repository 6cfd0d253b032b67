// The quest reader over arbitrary bytes: the input is read as a quest file
// and as its own text table. Reading never crashes; every quest and
// sub-quest sits under its own name with its owner set; enabled lists have
// no repeats; every question belongs to its sub-quest and finds each of its
// answers at its position; showing, checking and running every dialog item
// works under the process-wide listener and a recording one.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/common/fuzz_workdir.h"
#include "larkui/quests.h"

namespace {

using namespace tovre::larkui::quests;

void fail(const char* what) {
    std::fprintf(stderr, "fuzz_quests: %s\n", what);
    std::abort();
}

struct Counter : QuestsEvents, QuestDialogEvents {
    std::size_t shown = 0;
    bool answer = false;
    void on_sub_quest_enabled(SubQuest& s) override {
        if (!s.owner.sub_quest(s.name)) fail("an enabled sub-quest is not in its quest");
    }
    void on_sub_quest_disabled(SubQuest& s) override {
        if (!s.owner.sub_quest(s.name)) fail("a disabled sub-quest is not in its quest");
    }
    bool query(const QuestNode&) override { return answer = !answer; }
    void fill_phrase(QuestDialogPhrase&) override { ++shown; }
    void fill_question(QuestDialogQuestion&) override { ++shown; }
};

void walk(QuestDialog& dialog, SubQuest& sub, Counter& events, int depth) {
    if (depth > 1000) fail("dialogs nested without bound");
    events.shown = 0;
    for (std::size_t i = 0; i <= dialog.size(); ++i) dialog.show_item(events, i);
    if (events.shown != dialog.size()) fail("show_item did not show each item once");
    for (auto& item : dialog.items) {
        if (!item.phrase == !item.question) fail("an item is not exactly one of phrase and question");
        if (!item.question) continue;
        if (item.question->owner != &sub) fail("a question's owner is not its sub-quest");
        for (std::size_t k = 0; k < item.question->answers.size(); ++k) {
            auto& answer = item.question->answers[k];
            if (answer->owner != item.question.get()) fail("an answer's owner is not its question");
            if (item.question->answer_index(answer.get()) != static_cast<int>(k)) fail("answer_index is wrong");
            answer->is_active(quest_events());
            answer->is_active(events);
            answer->run_actions(quest_events());
            answer->run_actions(events);
            if (answer->dialog) walk(*answer->dialog, sub, events, depth + 1);
        }
    }
}

void check(Quests& quests) {
    Counter events;
    for (auto& [name, quest] : quests.quests) {
        if (!quest || quest->name != name || &quest->owner != &quests) fail("a quest is not under its name");
        std::set<std::string> seen(quest->enabled_sub_quests.begin(), quest->enabled_sub_quests.end());
        if (seen.size() != quest->enabled_sub_quests.size()) fail("the enabled list repeats a name");
        for (const QuestNode& condition : quest->enable_conditions) {
            bool result = false;
            quest->evaluate_condition(condition, result);
        }
        for (auto& [sub_name, sub] : quest->sub_quests) {
            if (!sub || sub->name != sub_name || &sub->owner != quest.get()) fail("a sub-quest is not under its name");
            if (auto d = sub->dialog()) walk(*d, *sub, events, 0);
            sub->run_actions(quest_events());
            sub->run_actions(events);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    const std::string file = dir.put_input("dialogs.xml", std::string(reinterpret_cast<const char*>(data), size));
    Quests quests;
    const bool loaded = load_quests(quests, file);
    if (!loaded && !quests.quests.empty()) fail("a failed load left quests in the model");
    check(quests);
    load_quest_texts(file, "menu/dialogs", quests);
    load_quest_texts(file, "", quests);
    check(quests);
    return 0;
}
