// The campaign's conversations: quests made of sub-quests, each sub-quest
// with a dialog (phrases, and questions with answers guarded by conditions)
// and actions. Read once per run from the levels folder's "dialogs.xml",
// with texts replaced from the language text table; statuses and details
// that actions change live in memory only.
//
//     load_quests(model(), levels + "/dialogs.xml");
//     load_quest_texts(text_table, "menu/dialogs", model());
//     auto q = model().find("q");
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tovre::larkui::quests {

class Quests;
class Quest;
class SubQuest;
class QuestDialog;
class QuestDialogQuestion;

// A condition or action element: its tag name and attributes.
struct QuestNode {
    std::string name;
    std::map<std::string, std::string> attributes;

    // True and the value when the attribute is present.
    bool attribute(const std::string& key, std::string& out) const;
};

// What the game does with actions and conditions the model leaves to it.
// The base class does nothing and answers false.
class QuestsEvents {
public:
    virtual ~QuestsEvents() = default;
    virtual void on_hook1() {}
    virtual void on_sub_quest_enabled(SubQuest&) {}
    virtual void on_sub_quest_disabled(SubQuest&) {}
    virtual void on_other_action(const QuestNode&) {}
    virtual bool query(const QuestNode&) { return false; }
};

// The process-wide listener of the base class that the campaign hands to
// the dialog screens.
QuestsEvents& quest_events();

struct QuestDialogPhrase {
    std::string talker;
    std::string text;
};

class QuestDialogAnswer {
public:
    explicit QuestDialogAnswer(QuestDialogQuestion* owner) : owner(owner) {}

    // All conditions hold (in order; the first that does not hold ends the
    // check); an answer without conditions is active.
    bool is_active(QuestsEvents& events) const;
    // Each action, in order, through the sub-quest that owns the question.
    void run_actions(QuestsEvents& events) const;

    QuestDialogQuestion* owner;
    std::string text;
    std::shared_ptr<QuestDialog> dialog;  // nested dialog, may be empty
    std::list<QuestNode> actions;
    std::list<QuestNode> conditions;  // children of "active_if"
};

class QuestDialogQuestion {
public:
    explicit QuestDialogQuestion(SubQuest* owner) : owner(owner) {}

    // The answer's position, searched from the last answer; -1 when absent.
    int answer_index(const QuestDialogAnswer* answer) const;

    SubQuest* owner;  // also for questions inside nested dialogs
    std::string talker;
    std::string text;
    std::vector<std::shared_ptr<QuestDialogAnswer>> answers;
};

class QuestDialogEvents {
public:
    virtual ~QuestDialogEvents() = default;
    virtual void fill_phrase(QuestDialogPhrase& phrase) = 0;
    virtual void fill_question(QuestDialogQuestion& question) = 0;
};

class QuestDialog {
public:
    // Exactly one of the two is set.
    struct Item {
        std::shared_ptr<QuestDialogPhrase> phrase;
        std::shared_ptr<QuestDialogQuestion> question;
    };

    std::size_t size() const { return items.size(); }
    // Hands the item to fill_phrase or fill_question; an index at or beyond
    // the end does nothing.
    void show_item(QuestDialogEvents& events, std::size_t index) const;

    std::vector<Item> items;
};

class SubQuest {
public:
    explicit SubQuest(Quest& owner) : owner(owner) {}

    std::shared_ptr<QuestDialog> dialog() const { return dialog_; }
    void set_dialog(std::shared_ptr<QuestDialog> d) { dialog_ = std::move(d); }

    void run_actions(QuestsEvents& events);
    // Known actions: "enable_sub_quest", "disable_sub_quest" (name),
    // "set_detail" (text), "set_quest_status" (status "done"); any other tag
    // goes to events.on_other_action.
    void execute_action(QuestsEvents& events, const QuestNode& action);

    Quest& owner;
    std::string name;
    std::string header;
    std::string holder;
    std::list<QuestNode> actions;

private:
    std::shared_ptr<QuestDialog> dialog_;
};

class Quest {
public:
    explicit Quest(Quests& owner) : owner(owner) {}

    std::shared_ptr<SubQuest> sub_quest(const std::string& sub_name) const;
    int32_t status() const { return status_; }
    void set_status(int32_t status) { status_ = status; }
    bool done() const { return status_ == 1; }

    // Adds a name at the end of the enabled list; a name already there
    // moves to the end.
    void add_enabled_sub_quest(const std::string& sub_name);

    // True when the condition's tag is one the model knows ("quest_status"),
    // with `result` set; false (result untouched) for any other tag.
    // A "quest_status" holds only when its "status" is "done" and the quest
    // it names exists and is done; every other form does not hold.
    bool evaluate_condition(const QuestNode& condition, bool& result) const;

    Quests& owner;
    std::string name;
    std::string header;
    std::string detail;
    std::list<QuestNode> enable_conditions;  // kept, not evaluated here
    std::map<std::string, std::shared_ptr<SubQuest>> sub_quests;
    std::vector<std::string> enabled_sub_quests;  // ordered, no repeats

private:
    int32_t status_ = 0;
};

class Quests {
public:
    Quests() = default;
    Quests(const Quests&) = delete;
    Quests& operator=(const Quests&) = delete;

    std::shared_ptr<Quest> find(const std::string& quest_name) const;
    void clear() { quests.clear(); }

    std::map<std::string, std::shared_ptr<Quest>> quests;  // by name
};

// The process-wide model, empty until the campaign fills it.
Quests& model();

// Reads a quest file into the model (emptied first). False, with an error
// in the log, when the file does not load or has no "quests" element; the
// model is then empty.
bool load_quests(Quests& quests, const std::string& path);

// Replaces the model's texts from the text table below `root` (e.g.
// "menu/dialogs"). False when the table does not load; nothing changes then.
bool load_quest_texts(const std::string& text_table, const std::string& root, Quests& quests);

}  // namespace tovre::larkui::quests
