// The campaign's quest file "dialogs.xml" in the levels folder: quest "q"
// with the sub-quests of the demo campaign's dialog and scenario actions.
//
// q_demo_keeper: two phrases, then a question whose answers are
//   0 "Tell me more." with a nested dialog (a phrase and a question whose
//     two answers return to the first question),
//   1 guarded by "quest_status" (quest "q" done, which it is not yet),
//   2 guarded by a condition the game does not know (never active),
//   3 "I will help you.", which closes the dialog.
// Every way through the dialog therefore makes the choice
// "q_demo_keeper-3", which the second group of the campaign requires.
// q_demo_scene: two phrases (a scenario action shows the first).
// Between them the actions use every kind the model knows and one it
// leaves to the game.
#include "tools/gen_demo_data/demo_data.h"

namespace demo {

namespace {

XmlNode& phrase(XmlNode& dialog, const char* talker, const char* text) {
    return dialog.child("phrase").attr("talker", talker).attr("text", text);
}

XmlNode quests() {
    XmlNode root("quests");
    XmlNode& q = root.child("q").attr("header", "Errand").attr("enabled_sub_quests", "q_demo_keeper; q_demo_scene;");
    q.child("enable_condition").child("quest_status").attr("name", "q").attr("status", "open");
    XmlNode& subs = q.child("sub_quests");

    XmlNode& keeper = subs.child("q_demo_keeper").attr("holder", "keeper").attr("header", "The keeper");
    XmlNode& dialog = keeper.child("dialog");
    phrase(dialog, "keeper", "Welcome, traveller.");
    phrase(dialog, "hero", "Your lamps have all gone dark. What happened here?");
    XmlNode& question = dialog.child("question").attr("talker", "keeper").attr("text", "Will you help me?");
    XmlNode& more = question.child("answer").attr("text", "Tell me more.");
    more.child("actions").child("set_detail").attr("text", "The keeper told the story of the lamps");
    XmlNode& nested = more.child("dialog");
    phrase(nested, "keeper", "The lamps went dark.");
    XmlNode& nested_question =
        nested.child("question").attr("talker", "keeper").attr("text", "Does the story frighten you?");
    nested_question.child("answer").attr("text", "Not at all.");
    nested_question.child("answer").attr("text", "A little. Go on.");
    XmlNode& before = question.child("answer").attr("text", "I have helped you before.");
    before.child("active_if").child("quest_status").attr("name", "q").attr("status", "done");
    XmlNode& secret = question.child("answer").attr("text", "Show me the hidden lamp.");
    secret.child("active_if").child("has_hidden_lamp");
    XmlNode& help = question.child("answer").attr("text", "I will help.");
    help.child("actions").child("enable_sub_quest").attr("name", "q_demo_scene");
    XmlNode& keeper_actions = keeper.child("actions");
    keeper_actions.child("disable_sub_quest").attr("name", "q_demo_keeper");
    keeper_actions.child("play_music").attr("name", "keeper_theme");

    XmlNode& scene = subs.child("q_demo_scene").attr("holder", "keeper").attr("header", "The hall");
    XmlNode& scene_dialog = scene.child("dialog");
    phrase(scene_dialog, "keeper", "The hall is lit again.");
    phrase(scene_dialog, "hero", "This phrase is never shown by a scenario action.");
    scene.child("actions").child("set_quest_status").attr("status", "done");
    return root;
}

}  // namespace

void write_quest_file(Output& out) { out.text("logic/levels/dialogs.xml", xml_text(quests())); }

}  // namespace demo
