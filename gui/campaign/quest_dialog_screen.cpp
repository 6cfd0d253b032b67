/*
 * Two screens that fill their pages from the quest model's dialog callbacks: show_item calls
 * fill_phrase or fill_question back on a page. QuestDialogScreen keeps a chain of DialogPage
 * objects from root_ down through each child_. Each page walks one dialog's items with index_ and
 * rebuilds its portrait, text and buttons per item. An answer opens a child page for its nested
 * dialog or hands control back to the parent, and shown_ follows the active page while drawing
 * walks the whole chain. ScenarioActionScreen has a single page filled from item 0 at
 * construction. Both screens close by running the sub-quest's actions, queuing their pop and
 * calling the closing callback.
 */
#include "gui/campaign/quest_dialog_screen.h"

#include "framework/graphics/memory_image.h"
#include "gui/app/screen_system.h"
#include "gui/app/transitions.h"
#include "gui/campaign/talk_table.h"
#include "larkui/skin.h"
#include "tovre/exception.h"
#include "tovre/file.h"

namespace tovre::dunmere {

namespace quests = larkui::quests;

namespace {

const std::string kDialogNode = "menu/quest_dialog";
const std::string kScenarioNode = "menu/scenario-action";
const std::string kTalkers = "root/quests/talkers/";
constexpr float kFadeSeconds = 0.25f;

// Every layout lookup goes through the primary skin; without one, building or filling a page
// throws instead of dereferencing null.
larkui::Skin& skin() {
    larkui::Skin* s = larkui::Skin::primary();
    if (!s) TOVRE_THROW_RUNTIME_ERROR("The quest dialogs need a skin");
    return *s;
}

// The text spot at the skin node's place, sized to the text.
void set_text_spot(larkui::TextSpot& spot, Lark::Font* font, const std::string& node, const std::string& text,
                   const Lark::Color& color) {
    larkui::Skin& s = skin();
    spot.set_font(font);
    spot.set_color(color);
    spot.set_size(s.dimensions(node));
    spot.set_text(text);
    // The box is fitted only after the text is set, because fitting measures the current text; the
    // position comes last, from the node.
    spot.fit_box_to_text();
    spot.set_position(s.position(node));
}

// A sub-quest without a dialog gets a fresh empty one, so a page always has a dialog to refer to.
// The screen's dialog_ keeps that dialog alive for the pages' references.
std::shared_ptr<quests::QuestDialog> dialog_of(quests::SubQuest& sub_quest) {
    std::shared_ptr<quests::QuestDialog> dialog = sub_quest.dialog();
    return dialog ? dialog : std::make_shared<quests::QuestDialog>();
}

}  // namespace

// ------------------------------------------------------------ QuestDialogScreen::DialogPage

QuestDialogScreen::DialogPage::DialogPage(QuestDialogScreen& screen, const quests::QuestDialog& dialog,
                                          DialogPage* parent)
    : screen_(screen),
      dialog_(dialog),
      parent_(parent),
      next_(&screen.control(), kDialogNode + "/next"),
      previous_(&screen.control(), kDialogNode + "/prev") {
    // The lambdas capture this; the buttons are members of the page and go with it.
    next_.set_on_click([this] { show_next(); });
    previous_.set_on_click([this] { show_previous(); });
}

QuestDialogScreen::DialogPage::~DialogPage() = default;

void QuestDialogScreen::DialogPage::remove_buttons() {
    // ok_ points into buttons_, so both are cleared together, and dropping the shared pointers
    // removes the previous item's buttons.
    ok_ = nullptr;
    buttons_.clear();
}

void QuestDialogScreen::DialogPage::add_ok_button(bool shown) {
    auto ok = std::make_shared<larkui::ImageTextPushButton>(&screen_.control(), kDialogNode + "/ok");
    larkui::Skin& s = skin();
    ok->set_text(s.text("menu/buttons/ok"));
    ok->set_on_click([this] { screen_.close(); });
    const math::Point2<int> line = s.position(kDialogNode + "/buttons_down_line");
    // The button is centred on the line point with its bottom edge on it: a line at (400, 500) and
    // a 120 x 40 button give (340, 460).
    ok->set_position({line.x - ok->dimensions().width / 2, line.y - ok->dimensions().height});
    ok->set_shown(shown);
    ok_ = ok.get();
    buttons_.push_back(std::move(ok));
}

void QuestDialogScreen::DialogPage::place_text(const std::string& text) {
    larkui::Skin& s = skin();
    set_text_spot(text_, s.font("root/quests/font"), kDialogNode + "/text", text, s.color(kDialogNode + "/text"));
}

void QuestDialogScreen::DialogPage::fill_phrase(quests::QuestDialogPhrase& phrase) {
    larkui::Skin& s = skin();
    Lark::Image* picture = s.find_image(kTalkers + phrase.talker);
    // A talker without a portrait throws, and the message carries the full skin path.
    if (!picture) TOVRE_THROW_RUNTIME_ERROR("Can not get resource: " + kTalkers + phrase.talker);
    portrait_.set_image(picture);
    portrait_.set_size({picture->get_width(), picture->get_height()});
    portrait_.set_position(s.position(kDialogNode + "/talker"));
    place_text(phrase.text);
    remove_buttons();
    {
        // Built as for a question; nothing is put into it.
        TalkTable table(larkui::Skin::skin_file_name(), kDialogNode + "/talk_table");
    }
    // The OK button is shown only on the last item: with three items, index 2 gives 3 == 3, so it
    // is shown; earlier items get it hidden.
    add_ok_button(std::size_t(index_) + 1 == dialog_.size());
}

void QuestDialogScreen::DialogPage::fill_question(quests::QuestDialogQuestion& question) {
    larkui::Skin& s = skin();
    Lark::Image* picture = s.image(kTalkers + question.talker);
    portrait_.set_image(picture);
    portrait_.set_size({picture->get_width(), picture->get_height()});
    portrait_.set_position(s.position(kDialogNode + "/talker"));
    place_text(question.text);
    {
        TalkTable table(larkui::Skin::skin_file_name(), kDialogNode + "/talk_table");
        // If the table has a cell named "text", this marks the layout stale, and the table's
        // destructor at the end of the block positions text_ in that cell.
        table.set_cell_spot(&text_, "text");
    }
    remove_buttons();
    const std::string answers_node = kDialogNode + "/answers";
    math::Point2<int> at = s.position(answers_node);
    const math::Point2<int> step = s.offset(answers_node);
    for (const auto& answer : question.answers) {
        // Null and inactive answers get no button and do not advance the position.
        if (!answer || !answer->is_active(screen_.listener_)) continue;
        auto button = std::make_shared<larkui::ImageTextPushButton>(&screen_.control(), kDialogNode + "/answer");
        button->set_text(answer->text);
        quests::QuestDialogAnswer* chosen = answer.get();
        // The lambda keeps a raw pointer to the answer inside the question, which belongs to the
        // dialog held for the screen.
        button->set_on_click([this, chosen] { on_answer_chosen(*chosen); });
        button->set_position(at);
        // Each answer button sits one offset further: a start of (100, 300) with an offset of (0,
        // 40) gives 300, 340, 380 down the column.
        at = {at.x + step.x, at.y + step.y};
        buttons_.push_back(std::move(button));
    }
    // A last question that no answer can close gets the OK button, so that
    // the dialog can always be left.
    if (buttons_.empty() && std::size_t(index_) + 1 == dialog_.size()) add_ok_button(true);
}

void QuestDialogScreen::DialogPage::show() {
    if (dialog_.size() == 0) {
        // An empty dialog: nothing to show but the way out.
        remove_buttons();
        add_ok_button(true);
    } else {
        // show_item calls back fill_phrase or fill_question on this page for the item at index_.
        dialog_.show_item(*this, std::size_t(index_));
    }
    update_navigation();
}

void QuestDialogScreen::DialogPage::show_next() {
    // No bounds check here: the buttons that call this are enabled only while a next item exists,
    // and previous only while a former one exists.
    ++index_;
    show();
}

void QuestDialogScreen::DialogPage::show_previous() {
    --index_;
    show();
}

void QuestDialogScreen::DialogPage::update_navigation() {
    const std::size_t count = dialog_.size();
    // With exactly one item both arrows are hidden. With three items, index 0 disables previous
    // and index 2 disables next.
    const bool shown = count != 1;
    next_.set_shown(shown);
    previous_.set_shown(shown);
    previous_.set_enabled(index_ > 0);
    next_.set_enabled(std::size_t(index_) + 1 < count);
}

void QuestDialogScreen::DialogPage::hide_page() {
    next_.hide();
    previous_.hide();
    portrait_.hide();
    text_.hide();
    for (const auto& button : buttons_) button->hide();
}

void QuestDialogScreen::DialogPage::show_page() {
    update_navigation();
    portrait_.set_visible(true);
    text_.set_visible(true);
    for (const auto& button : buttons_) button->set_shown(true);
}

void QuestDialogScreen::DialogPage::on_answer_chosen(quests::QuestDialogAnswer& answer) {
    quests::QuestDialogQuestion* question = answer.owner;
    if (screen_.choice_callback_ && question && question->owner)
        screen_.choice_callback_(question->owner->name + "-" + std::to_string(question->answer_index(&answer)));
    // The answer's actions run before any page switch, and even when the screen then closes.
    answer.run_actions(screen_.listener_);
    DialogPage* shown = nullptr;
    if (answer.dialog) {
        hide_page();
        // A new child replaces any earlier one, which is destroyed together with its buttons.
        child_ = std::make_shared<DialogPage>(screen_, *answer.dialog, this);
        shown = child_.get();
    } else if (!parent_) {
        // The root page with no nested dialog to open ends the whole screen.
        screen_.close();
        return;
    } else {
        // This page stays owned by the parent's child_, so the click handler that is running is
        // not destroyed under it.
        hide_page();
        parent_->show_page();
        shown = parent_;
    }
    // shown_ is updated before the page fills, so it already names the page that show() rebuilds.
    screen_.shown_ = shown;
    shown->show();
}

void QuestDialogScreen::DialogPage::draw(Lark::Graphics& g) {
    portrait_.draw(g);
    text_.draw(g);
}

// ------------------------------------------------------------ QuestDialogScreen

QuestDialogScreen::QuestDialogScreen(varnok::gui::ScreenSystem& system, quests::SubQuest& sub_quest,
                                     quests::QuestsEvents& listener, ChoiceCallback choice_callback)
    : BasicScreen(system, kDialogNode),
      listener_(listener),
      sub_quest_(sub_quest),
      dialog_(dialog_of(sub_quest)),
      effect_(std::make_unique<FaderPushScreenEffect>(*this, kFadeSeconds)),
      choice_callback_(std::move(choice_callback)) {
    // A skin node without a size gets the whole screen.
    if (control().dimensions() == larkui::IntSize{0, 0}) control().set_dimensions(larkui::screen_size());
    // The root page is built and its first item is filled during construction, before the screen
    // is pushed.
    root_ = std::make_shared<DialogPage>(*this, *dialog_, nullptr);
    shown_ = root_.get();
    root_->show();
}

QuestDialogScreen::~QuestDialogScreen() {
    // The pages' controls go before the root control they sit on.
    root_.reset();
}

void QuestDialogScreen::set_close_callback(std::function<void()> callback) { close_callback_ = std::move(callback); }

void QuestDialogScreen::close() {
    // The sub-quest's actions run first, then the pop is queued, and the callback runs last.
    sub_quest_.run_actions(listener_);
    system().queue_pop_screen();
    if (close_callback_) close_callback_();
}

void QuestDialogScreen::on_screen_control_draw(Lark::Graphics& g) {
    // Draws the root first and then each opened nested page, so the deepest page is drawn on top.
    for (DialogPage* page = root_.get(); page; page = page->child()) page->draw(g);
}

// The returned effect stays owned by the screen through effect_.
larkui::PushScreenEffect* QuestDialogScreen::create_push_effect() { return effect_.get(); }

// ------------------------------------------------------------ ScenarioActionScreen

ScenarioActionScreen::DialogPage::DialogPage(ScenarioActionScreen& screen, const quests::QuestDialog& dialog,
                                             const std::string& image_name)
    : image_name_(image_name), next_(&screen.control(), kScenarioNode + "/next") {
    // This single button ends the screen; the page has no navigation.
    next_.set_on_click([&screen] { screen.close(); });
    next_.set_shown(true);
    // Only item 0 is filled, and a question there fills nothing because fill_question is empty
    // here.
    dialog.show_item(*this, 0);
}

ScenarioActionScreen::DialogPage::~DialogPage() = default;

void ScenarioActionScreen::DialogPage::fill_phrase(quests::QuestDialogPhrase& phrase) {
    boost::shared_ptr<Lark::MemoryImage> picture;
    // The name comes from the campaign file: one that could leave the data
    // tree is not opened.
    if (tovre::is_safe_path_name(image_name_) && image_name_.find(':') == std::string::npos) {
        try {
            picture = images_.skin_image(image_name_);
        } catch (const std::exception&) {
            picture.reset();
        }
    }
    if (!picture) TOVRE_THROW_RUNTIME_ERROR("Can not load image: " + image_name_);
    image_.set_image(picture.get());
    // The picture sits at the top-left corner at its own size, under the caption.
    image_.set_position({0, 0});
    image_.set_size({picture->get_width(), picture->get_height()});
    larkui::Skin& s = skin();
    // The caption is always black in "DebugFont", placed and fitted by the scenario node's "text".
    set_text_spot(text_, s.font("DebugFont"), kScenarioNode + "/text", phrase.text, Lark::Color(0, 0, 0, 255));
}

void ScenarioActionScreen::DialogPage::draw(Lark::Graphics& g) {
    image_.draw(g);
    text_.draw(g);
}

ScenarioActionScreen::ScenarioActionScreen(varnok::gui::ScreenSystem& system, quests::SubQuest& sub_quest,
                                           quests::QuestsEvents& listener, const std::string& image_name)
    : BasicScreen(system, kScenarioNode),
      listener_(listener),
      sub_quest_(sub_quest),
      dialog_(dialog_of(sub_quest)),
      effect_(std::make_unique<FaderPushScreenEffect>(*this, kFadeSeconds)) {
    if (control().dimensions() == larkui::IntSize{0, 0}) control().set_dimensions(larkui::screen_size());
    page_ = std::make_unique<DialogPage>(*this, *dialog_, image_name);
}

// The page and its button go before the base screen's control they sit on.
ScenarioActionScreen::~ScenarioActionScreen() { page_.reset(); }

void ScenarioActionScreen::set_close_callback(std::function<void()> callback) {
    close_callback_ = std::move(callback);
}

void ScenarioActionScreen::close() {
    sub_quest_.run_actions(listener_);
    system().queue_pop_screen();
    if (close_callback_) close_callback_();
}

// Only the page draws; the button is drawn by its control.
void ScenarioActionScreen::on_screen_control_draw(Lark::Graphics& g) { page_->draw(g); }

larkui::PushScreenEffect* ScenarioActionScreen::create_push_effect() { return effect_.get(); }

}  // namespace tovre::dunmere
