/*
 * Builds the in-memory quest model from an XML quest file, then overwrites its display texts from
 * a language table. load_quests clears the model and walks the "quests" element through Reader.
 * Reader turns each child into a Quest, each "sub_quests" child into a SubQuest, and dialogs,
 * questions and answers into linked objects whose owner pointers lead back up to the SubQuest,
 * Quest and Quests. load_quest_texts must run after load_quests, because TextReplacer only walks
 * objects that already exist, finding table nodes by their names and item positions. During play,
 * answers check conditions and run actions through their owning sub-quest, and tags the model does
 * not know go to the QuestsEvents listener.
 */
#include "larkui/quests.h"

#include <algorithm>
#include <utility>

#include "tovre/xml/xml_node_reader.h"
#include "tovre/log.h"
#include "platform/fs.h"

namespace tovre::larkui::quests {

namespace {

using xml::Node;
using NodePtr = boost::shared_ptr<Node>;

// Dialogs nested deeper than this inside answers are left out (with an
// error in the log) so that a hostile file cannot exhaust the stack.
constexpr int max_dialog_depth = 64;

// Created on the first call and shared by every later call, so all quest errors go to one channel.
const LogChannel& quest_log() {
    static LogChannel channel("LarkUi.Quests", log_error);
    return channel;
}

// Yields an empty string when the attribute is absent, so callers cannot tell a missing attribute
// from an empty one.
std::string attribute_of(const Node& node, const std::string& name) {
    auto it = node.attributes.find(xml::Attribute{name, std::string()});
    return it == node.attributes.end() ? std::string() : it->value;
}

// Copies only the tag name and attributes, not the element's children. If a name appears twice,
// the map keeps the last value.
QuestNode copy_node(const Node& node) {
    QuestNode out;
    out.name = node.name;
    for (const auto& a : node.attributes) out.attributes[a.name] = a.value;
    return out;
}

// Null children are skipped. Each copied child is appended in document order, after anything
// already in the list.
void append_children(const Node& node, std::list<QuestNode>& out) {
    for (const auto& child : node.children)
        if (child) out.push_back(copy_node(*child));
}

// Holds a reference to the caller's path, which is used only in log text, so the path must outlive
// the Reader. deep_logged makes the depth error appear at most once per file.
struct Reader {
    const std::string& path;
    bool deep_logged = false;

    // depth counts only dialogs nested inside answers. A sub-quest's own dialog is 0, and each
    // answer's "dialog" adds 1. Questions stay at their dialog's depth.
    std::shared_ptr<QuestDialog> dialog(const Node& node, SubQuest& sub, int depth) {
        // With the limit at 64, a dialog reached at depth 65 is dropped, and the answer that holds
        // it keeps an empty dialog.
        if (depth > max_dialog_depth) {
            if (!deep_logged)
                quest_log().entry() << "Quest file " << platform::fs::normalize_separators(path)
                                    << ": dialogs nested deeper than " << max_dialog_depth
                                    << " are left out (sub-quest '" << sub.name << "')" << std::endl;
            // Set even when the message was already written, so every later too-deep dialog in
            // this file is dropped silently.
            deep_logged = true;
            return nullptr;
        }
        auto out = std::make_shared<QuestDialog>();
        for (const auto& child : node.children) {
            if (!child) continue;
            if (child->name == "phrase") {
                auto phrase = std::make_shared<QuestDialogPhrase>();
                phrase->talker = attribute_of(*child, "talker");
                phrase->text = attribute_of(*child, "text");
                out->items.push_back({std::move(phrase), nullptr});
            } else if (child->name == "question") {
                // Each item gets exactly one of phrase or question. Children with other tags add
                // no item, so item positions count only phrases and questions.
                out->items.push_back({nullptr, question(*child, sub, depth)});
            }
        }
        return out;
    }

    // Every question, including those in nested dialogs, gets the same SubQuest as owner, so
    // nested answers act on the sub-quest that holds the top dialog.
    std::shared_ptr<QuestDialogQuestion> question(const Node& node, SubQuest& sub, int depth) {
        auto out = std::make_shared<QuestDialogQuestion>(&sub);
        out->talker = attribute_of(node, "talker");
        out->text = attribute_of(node, "text");
        for (const auto& child : node.children) {
            if (!child || child->name != "answer") continue;
            // The answer points at its question through a raw pointer. This stays valid while the
            // dialog item holds the question's shared_ptr.
            auto answer = std::make_shared<QuestDialogAnswer>(out.get());
            answer->text = attribute_of(*child, "text");
            for (const auto& part : child->children) {
                if (!part) continue;
                if (part->name == "active_if") append_children(*part, answer->conditions);
                else if (part->name == "actions") append_children(*part, answer->actions);
                else if (part->name == "dialog") answer->dialog = dialog(*part, sub, depth + 1);
            }
            out->answers.push_back(std::move(answer));
        }
        return out;
    }

    // Several "actions" children all append to one list. If there are several "dialog" children,
    // set_dialog keeps only the last.
    std::shared_ptr<SubQuest> sub_quest(const Node& node, Quest& quest) {
        auto out = std::make_shared<SubQuest>(quest);
        out->name = node.name;
        out->holder = attribute_of(node, "holder");
        out->header = attribute_of(node, "header");
        for (const auto& child : node.children) {
            if (!child) continue;
            // Starts nesting at depth 0.
            if (child->name == "dialog") out->set_dialog(dialog(*child, *out, 0));
            else if (child->name == "actions") append_children(*child, out->actions);
        }
        return out;
    }

    // The quest is named after its element's tag. enabled_sub_quests comes from one
    // semicolon-separated attribute.
    std::shared_ptr<Quest> quest(const Node& node, Quests& model) {
        auto out = std::make_shared<Quest>(model);
        out->name = node.name;
        out->header = attribute_of(node, "header");
        // For example, "a; b ;a" yields "a", "b " (the trailing blank is kept), then "a" again,
        // which moves to the end: the list becomes b , a.
        add_enabled_names(*out, attribute_of(node, "enabled_sub_quests"));
        for (const auto& child : node.children) {
            if (!child) continue;
            if (child->name == "enable_condition") {
                append_children(*child, out->enable_conditions);
            } else if (child->name == "sub_quests") {
                // Sub-quests are keyed by tag name. A repeated tag replaces the earlier sub-quest.
                for (const auto& s : child->children)
                    if (s) out->sub_quests[s->name] = sub_quest(*s, *out);
            }
        }
        return out;
    }

    // Pieces run up to the next ';'; after a ';' blanks and control
    // characters are skipped; the piece after the last ';' counts only when
    // it is not empty. Pieces keep what stands at their end.
    static void add_enabled_names(Quest& quest, const std::string& text) {
        // For "x;" the piece "x" is added; start then equals the size, so no empty piece follows.
        // For ";x", the empty piece before the ';' is added.
        std::size_t start = 0;
        for (;;) {
            const std::size_t semicolon = text.find(';', start);
            if (semicolon == std::string::npos) {
                if (start < text.size()) quest.add_enabled_sub_quest(text.substr(start));
                return;
            }
            quest.add_enabled_sub_quest(text.substr(start, semicolon - start));
            // Only characters after a ';' are skipped, so leading blanks at the very start of the
            // text stay in the first piece.
            start = semicolon + 1;
            while (start < text.size() && static_cast<unsigned char>(text[start]) <= 32) ++start;
        }
    }
};

// Borrows the loaded table by reference, so it must not outlive the table in load_quest_texts.
struct TextReplacer {
    const xml::XmlNodeReader& table;

    // The text is overwritten only when the table node has a "text" attribute; otherwise the
    // file's text stays.
    void replace(const std::string& node, std::string& text) const {
        std::string value;
        if (table.get_attribute(node, "text", value)) text = value;
    }

    void dialog(const std::string& d, QuestDialog& dialog_texts) const {
        // n advances for every item, phrase or question. For items [phrase, question, phrase], the
        // phrases read "phrase_1" and "phrase_3".
        std::size_t n = 1;
        for (auto& item : dialog_texts.items) {
            if (item.phrase) {
                replace(d + "/phrase_" + std::to_string(n), item.phrase->text);
            } else if (item.question) {
                // The question node carries no index, so all questions of one dialog read the same
                // table node.
                const std::string question = d + "/question";
                replace(question, item.question->text);
                std::size_t k = 1;
                for (auto& answer : item.question->answers) {
                    // Answers are numbered from 1 within each question. A nested dialog is looked
                    // up below its answer, e.g. ".../dialog/question/answer_2/phrase_1".
                    const std::string node = question + "/answer_" + std::to_string(k++);
                    replace(node, answer->text);
                    if (answer->dialog) dialog(node, *answer->dialog);
                }
            }
            ++n;
        }
    }
};

}  // namespace

// ---------------------------------------------------------------- nodes

bool QuestNode::attribute(const std::string& key, std::string& out) const {
    // out is left unchanged when the key is absent.
    auto it = attributes.find(key);
    if (it == attributes.end()) return false;
    out = it->second;
    return true;
}

// Created on first use. The base class listener does nothing and answers every query false.
QuestsEvents& quest_events() {
    static QuestsEvents events;
    return events;
}

// Created on first use and lives for the rest of the process.
Quests& model() {
    static Quests quests;
    return quests;
}

// ---------------------------------------------------------------- dialogs

bool QuestDialogAnswer::is_active(QuestsEvents& events) const {
    // Climbs answer → question → sub-quest → quest. A missing link leaves quest null, and then
    // every condition goes to the listener.
    const Quest* quest = owner && owner->owner ? &owner->owner->owner : nullptr;
    for (const QuestNode& condition : conditions) {
        bool holds = false;
        // The quest evaluates "quest_status" itself; any other tag is answered by events.query.
        // With the base listener those answers are false, so the answer is inactive.
        if (!quest || !quest->evaluate_condition(condition, holds)) holds = events.query(condition);
        if (!holds) return false;
    }
    return true;
}

void QuestDialogAnswer::run_actions(QuestsEvents& events) const {
    // Without a sub-quest, every action, including the known ones, goes to on_other_action.
    SubQuest* sub = owner ? owner->owner : nullptr;
    for (const QuestNode& action : actions) {
        if (sub) sub->execute_action(events, action);
        else events.on_other_action(action);
    }
}

int QuestDialogQuestion::answer_index(const QuestDialogAnswer* answer) const {
    // Counts down from the size so that i never wraps below zero. A pointer stored twice reports
    // its later position.
    for (std::size_t i = answers.size(); i-- > 0;)
        if (answers[i].get() == answer) return static_cast<int>(i);
    return -1;
}

void QuestDialog::show_item(QuestDialogEvents& events, std::size_t index) const {
    // Out-of-range indices are ignored so callers can step past the last item without checking
    // size.
    if (index >= items.size()) return;
    const Item& item = items[index];
    if (item.phrase) events.fill_phrase(*item.phrase);
    else if (item.question) events.fill_question(*item.question);
}

// ---------------------------------------------------------------- quests

void SubQuest::run_actions(QuestsEvents& events) {
    for (const QuestNode& action : actions) execute_action(events, action);
}

void SubQuest::execute_action(QuestsEvents& events, const QuestNode& action) {
    std::string value;
    if (action.name == "enable_sub_quest" || action.name == "disable_sub_quest") {
        if (!action.attribute("name", value)) return;
        // The target is looked up among the owning quest's sub-quests only. A missing name or
        // unknown sub-quest ignores the action without telling the listener.
        auto target = owner.sub_quest(value);
        if (!target) return;
        if (action.name == "enable_sub_quest") events.on_sub_quest_enabled(*target);
        else events.on_sub_quest_disabled(*target);
    } else if (action.name == "set_detail") {
        if (action.attribute("text", value)) owner.detail = value;
    } else if (action.name == "set_quest_status") {
        // Only "done" changes the status, to 1, which is what done() tests. Other status values,
        // or no status, are ignored.
        if (action.attribute("status", value) && value == "done") owner.set_status(1);
    } else {
        events.on_other_action(action);
    }
}

std::shared_ptr<SubQuest> Quest::sub_quest(const std::string& sub_name) const {
    auto it = sub_quests.find(sub_name);
    return it == sub_quests.end() ? nullptr : it->second;
}

void Quest::add_enabled_sub_quest(const std::string& sub_name) {
    auto it = std::find(enabled_sub_quests.begin(), enabled_sub_quests.end(), sub_name);
    if (it != enabled_sub_quests.end()) enabled_sub_quests.erase(it);
    enabled_sub_quests.push_back(sub_name);
}

bool Quest::evaluate_condition(const QuestNode& condition, bool& result) const {
    if (condition.name != "quest_status") return false;
    std::string quest_name, status;
    // Set before the checks, so a malformed "quest_status" still reports handled, with a result of
    // false.
    result = false;
    // Any status other than "done" makes the condition false, even when the named quest exists.
    if (condition.attribute("name", quest_name) && condition.attribute("status", status) && status == "done") {
        auto quest = owner.find(quest_name);
        result = quest && quest->done();
    }
    return true;
}

std::shared_ptr<Quest> Quests::find(const std::string& quest_name) const {
    auto it = quests.find(quest_name);
    return it == quests.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- files

bool load_quests(Quests& quests, const std::string& path) {
    // Cleared before loading, so the model is empty whenever either check below returns false.
    quests.clear();
    xml::XmlNodeReader reader;
    if (!reader.load(path)) {
        quest_log().entry() << "Cannot read the quest file " << platform::fs::normalize_separators(path) << std::endl;
        return false;
    }
    NodePtr root = reader.find("quests");
    if (!root) {
        quest_log().entry() << "The quest file " << platform::fs::normalize_separators(path)
                            << " has no 'quests' element" << std::endl;
        return false;
    }
    // Bound to this call's path.
    Reader read{path};
    // Quests are keyed by tag name; a repeated tag replaces the earlier quest.
    for (const auto& child : root->children)
        if (child) quests.quests[child->name] = read.quest(*child, quests);
    return true;
}

bool load_quest_texts(const std::string& text_table, const std::string& root, Quests& quests) {
    xml::XmlNodeReader table;
    if (!table.load(text_table)) {
        quest_log().entry() << "Cannot read the quest texts from " << text_table << std::endl;
        return false;
    }
    const TextReplacer replacer{table};
    // With root "menu/dialogs", quest q is looked up at "menu/dialogs/quests/q"; an empty root
    // gives "quests/q".
    const std::string base = (root.empty() ? std::string() : root + "/") + "quests/";
    std::string value;
    for (auto& [name, quest] : quests.quests) {
        const std::string q = base + name;
        if (table.get_attribute(q, "header", value)) quest->header = value;
        for (auto& [sub_name, sub] : quest->sub_quests) {
            // Only quest headers, sub-quest headers and dialog texts are replaced. Talkers,
            // holders and details keep the file's values.
            const std::string s = q + "/sub_quests/" + sub_name;
            if (table.get_attribute(s, "header", value)) sub->header = value;
            if (auto d = sub->dialog()) replacer.dialog(s + "/dialog", *d);
        }
    }
    return true;
}

}  // namespace tovre::larkui::quests
