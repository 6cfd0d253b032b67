// The two screens that show the dialog of a sub-quest of the quest model
// (larkui/quests.h) for the campaign; both fade in over a quarter second,
// ignore Escape, and when they end run the sub-quest's actions, pop
// themselves and call the closing callback.
//
// QuestDialogScreen ("menu/quest_dialog") plays a whole dialog on pages: a
// phrase or question with its talker's portrait ("root/quests/talkers/" +
// talker) and text, next and previous buttons between the items, an OK
// button under a last phrase, and one button per active answer of a
// question. Choosing an answer reports "<sub-quest>-<answer index>" to the
// choice callback, runs the answer's actions and opens its nested dialog on
// a page of its own, or returns to the page above (the root page closes the
// screen). A dialog without items, or a last question without an active
// answer, offers the OK button too.
//
// ScenarioActionScreen ("menu/scenario-action") shows the first phrase of
// the dialog as a caption over a full picture, with one button that ends it.
//
//   auto dialog = std::make_shared<QuestDialogScreen>(system, *sub_quest, quest_events(),
//                                                     [this](const std::string& c) { on_choice_made(c); });
//   dialog->set_close_callback([this] { on_action_screen_closed(true); });
//   controller.push_modal_screen(dialog);
//
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/app/basic_screen.h"
#include "gui/app/images_cache.h"
#include "larkui/buttons.h"
#include "larkui/quests.h"
#include "larkui/spots.h"

namespace tovre::dunmere {

class FaderPushScreenEffect;

class QuestDialogScreen : public varnok::gui::BasicScreen {
public:
    using ChoiceCallback = std::function<void(const std::string&)>;

    class DialogPage : public larkui::quests::QuestDialogEvents {
    public:
        DialogPage(QuestDialogScreen& screen, const larkui::quests::QuestDialog& dialog, DialogPage* parent);
        ~DialogPage() override;

        void fill_phrase(larkui::quests::QuestDialogPhrase& phrase) override;
        void fill_question(larkui::quests::QuestDialogQuestion& question) override;

        // The current item, then the navigation.
        void show();
        void show_next();
        void show_previous();
        void update_navigation();
        void on_answer_chosen(larkui::quests::QuestDialogAnswer& answer);
        void hide_page();
        void show_page();
        void draw(Lark::Graphics& g);

        int index() const { return index_; }
        DialogPage* parent() const { return parent_; }
        DialogPage* child() const { return child_.get(); }
        larkui::ImageSpot& portrait() { return portrait_; }
        larkui::TextSpot& text() { return text_; }
        larkui::ImagePushButton& next_button() { return next_; }
        larkui::ImagePushButton& previous_button() { return previous_; }
        // The answer buttons, or the OK button.
        const std::vector<std::shared_ptr<larkui::ImageTextPushButton>>& buttons() const { return buttons_; }
        // The OK button when the page has one (null otherwise).
        larkui::ImageTextPushButton* ok_button() const { return ok_; }

    private:
        void remove_buttons();
        void add_ok_button(bool shown);
        void place_text(const std::string& text);

        QuestDialogScreen& screen_;
        const larkui::quests::QuestDialog& dialog_;
        DialogPage* parent_;
        std::shared_ptr<DialogPage> child_;
        int index_ = 0;
        larkui::ImageSpot portrait_;
        larkui::TextSpot text_;
        std::vector<std::shared_ptr<larkui::ImageTextPushButton>> buttons_;
        larkui::ImageTextPushButton* ok_ = nullptr;
        larkui::ImagePushButton next_;
        larkui::ImagePushButton previous_;
    };

    QuestDialogScreen(varnok::gui::ScreenSystem& system, larkui::quests::SubQuest& sub_quest,
                      larkui::quests::QuestsEvents& listener, ChoiceCallback choice_callback);
    ~QuestDialogScreen() override;

    void set_close_callback(std::function<void()> callback);
    // The sub-quest's actions, the screen's pop, the closing callback.
    void close();

    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::PushScreenEffect* create_push_effect() override;

    DialogPage& root_page() const { return *root_; }
    // The page shown now (the deepest open one).
    DialogPage& shown_page() const { return *shown_; }
    larkui::quests::SubQuest& sub_quest() const { return sub_quest_; }

private:
    friend class DialogPage;

    larkui::quests::QuestsEvents& listener_;
    larkui::quests::SubQuest& sub_quest_;
    // The sub-quest's dialog, or an empty one when it has none.
    std::shared_ptr<larkui::quests::QuestDialog> dialog_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::function<void()> close_callback_;
    ChoiceCallback choice_callback_;
    std::shared_ptr<DialogPage> root_;
    DialogPage* shown_ = nullptr;
};

class ScenarioActionScreen : public varnok::gui::BasicScreen {
public:
    class DialogPage : public larkui::quests::QuestDialogEvents {
    public:
        DialogPage(ScenarioActionScreen& screen, const larkui::quests::QuestDialog& dialog,
                   const std::string& image_name);
        ~DialogPage() override;

        // The picture and the caption; "Can not load image: <name>" is
        // raised when the picture cannot be had.
        void fill_phrase(larkui::quests::QuestDialogPhrase& phrase) override;
        void fill_question(larkui::quests::QuestDialogQuestion&) override {}
        void draw(Lark::Graphics& g);

        larkui::ImageSpot& image() { return image_; }
        larkui::TextSpot& text() { return text_; }
        larkui::ImagePushButton& next_button() { return next_; }

    private:
        std::string image_name_;
        larkui::ImageSpot image_;
        larkui::TextSpot text_;
        larkui::ImagePushButton next_;
        varnok::core::ImagesCache images_;
    };

    ScenarioActionScreen(varnok::gui::ScreenSystem& system, larkui::quests::SubQuest& sub_quest,
                         larkui::quests::QuestsEvents& listener, const std::string& image_name);
    ~ScenarioActionScreen() override;

    void set_close_callback(std::function<void()> callback);
    void close();

    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::PushScreenEffect* create_push_effect() override;

    DialogPage& page() const { return *page_; }

private:
    larkui::quests::QuestsEvents& listener_;
    larkui::quests::SubQuest& sub_quest_;
    std::shared_ptr<larkui::quests::QuestDialog> dialog_;
    std::unique_ptr<FaderPushScreenEffect> effect_;
    std::function<void()> close_callback_;
    std::unique_ptr<DialogPage> page_;
};

}  // namespace tovre::dunmere
