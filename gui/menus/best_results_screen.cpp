/*
 * Builds the best-times screen from the session's table each time it is activated. When the table
 * is empty, it installs a skin-backed value source if none is set and loads the default times. It
 * then lays out one name spot and one time spot per row, at skin positions that advance by skin
 * offsets. The clear button goes through a confirmation dialog that empties the results, and
 * cancel pops the screen. Drawing paints the spots in order.
 */
#include "gui/menus/best_results_screen.h"

#include "Core/session.h"
#include "Core/skin_values.h"
#include "gui/dialogs/dialogs.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "larkui/buttons.h"
#include "larkui/skin.h"
#include "larkui/spots.h"

namespace tovre::varnok::gui {

namespace {

const std::string node = "menu/best-results";

// At most this many rows are shown.
constexpr std::uint32_t shown_rows = 10;

// Pads only numbers below ten, so 5 gives "05" and 123 stays "123".
std::string two_digits(std::uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// The session's view of the primary skin (the default best times), for when
// the application has installed none: it reads whatever primary skin exists
// at the time of the call.
class PrimarySkinValues : public core::SkinValues {
public:
    // Answers without throwing: with no primary skin the attribute counts as absent, while the
    // other getters throw logic_error.
    bool has_attribute(const std::string& path, const std::string& attribute) const override {
        larkui::Skin* skin = larkui::Skin::primary();
        return skin && skin->has_value(path, attribute);
    }
    std::int32_t get_int(const std::string& path, const std::string& attribute) const override {
        return primary().int_value(path, attribute);
    }
    std::string text(const std::string& key) const override { return primary().text(key); }

private:
    static larkui::Skin& primary() {
        larkui::Skin* skin = larkui::Skin::primary();
        if (!skin) throw std::logic_error("No primary skin");
        return *skin;
    }
};

void load_default_best_times(core::SingleSession& session) {
    // The static object lives for the whole program, so the pointer handed to the session stays
    // valid. A source the application has already installed is never replaced.
    static PrimarySkinValues skin_values;
    if (!core::primary_skin_values()) core::set_primary_skin_values(&skin_values);
    session.load_default_best_times();
}

}  // namespace

std::string format_play_time(std::uint32_t seconds) {
    // For example, 3725 seconds gives 3725 / 3600 = 1 hour, 3725 / 60 % 60 = 2 minutes and 3725 %
    // 60 = 5 seconds, so "01:02:05".
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

struct BestResultsScreen::Impl_ {
    explicit Impl_(BestResultsScreen& s) : screen(s), cancel(&s.control(), node + "/cancel"), clear(&s.control(), node + "/clear") {}

    // The results are cleared only when the user accepts; the dialog closes
    // itself either way, and this screen is activated again.
    void ask_to_clear() {
        SessionControllerBase* controller = screen.session_controller().get();
        ConfirmRemoveResultsScreen* dialog = controller->confirm_remove_results_screen();
        // The lambda captures the controller pointer, not the screen, and it is set before the
        // dialog is pushed.
        dialog->set_dialog_result_callback([controller] { controller->session().clear_results(); });
        screen.screen_system().queue_push_modal_screen(dialog);
    }

    BestResultsScreen& screen;
    larkui::ImageTextPushButton cancel;
    larkui::ImageTextPushButton clear;
    std::vector<std::shared_ptr<larkui::StringSpot>> spots;
};

BestResultsScreen::BestResultsScreen(ScreenSystem& system)
    : BasicScreen(system, node), impl_(std::make_unique<Impl_>(*this)) {
    // The cancel button does exactly what Escape does.
    impl_->cancel.set_on_click([this] { on_cancel_key(); });
    impl_->clear.set_on_click([this] { impl_->ask_to_clear(); });
}

BestResultsScreen::~BestResultsScreen() = default;

std::shared_ptr<larkui::StringSpot> BestResultsScreen::add_spot() {
    impl_->spots.push_back(std::make_shared<larkui::StringSpot>());
    return impl_->spots.back();
}

const std::vector<std::shared_ptr<larkui::StringSpot>>& BestResultsScreen::spots() const { return impl_->spots; }
larkui::ImageTextPushButton& BestResultsScreen::cancel_button() const { return impl_->cancel; }
larkui::ImageTextPushButton& BestResultsScreen::clear_button() const { return impl_->clear; }

void BestResultsScreen::on_activated() {
    BasicScreen::on_activated();
    core::SingleSession& session = session_controller()->session();
    // At most shown_rows (ten) entries are asked for.
    std::vector<core::ResultEntry> entries = session.best_times(shown_rows);
    // An empty table gets the skin's default times and is read once more. If it is still empty,
    // clear is disabled and no rows are shown.
    if (entries.empty()) {
        load_default_best_times(session);
        entries = session.best_times(shown_rows);
    }
    // Spots from an earlier activation are dropped, so rows are never doubled.
    impl_->spots.clear();
    // The old rows go from the screen too, also where nothing covered them.
    control().request_redraw();
    impl_->clear.set_enabled(!entries.empty());
    if (entries.empty()) return;

    // A primary skin must exist here, because the pointer is used without a check.
    larkui::Skin& skin = *larkui::Skin::primary();
    const std::string name_node = node + "/name", time_node = node + "/time";
    math::Point2<int> name_at = skin.position(name_node);
    math::Point2<int> time_at = skin.position(time_node);
    // Each row sits at the previous row's position plus this offset. A name at (100, 200) with
    // offset (0, 30) puts the third row at (100, 260).
    const math::Point2<int> name_step = skin.offset(name_node);
    const math::Point2<int> time_step = skin.offset(time_node);
    Lark::Font* name_font = skin.font(name_node + "/font");
    Lark::Font* time_font = skin.font(time_node + "/font");
    const Lark::Color name_color = skin.color(name_node);
    const Lark::Color time_color = skin.color(time_node);

    auto place = [this](Lark::Font* font, const Lark::Color& color, const std::string& text,
                        const math::Point2<int>& at) {
        std::shared_ptr<larkui::StringSpot> spot = add_spot();
        spot->set_font(font);
        spot->set_color(color);
        spot->set_text(text);
        spot->set_position(at);
        // Each spot is sized to its own text.
        spot->set_size(spot->text_size());
    };
    for (const core::ResultEntry& entry : entries) {
        // A result that is not a PlayResult shows as "00:00:00".
        const auto* time = dynamic_cast<const core::PlayResult*>(entry.result.get());
        place(name_font, name_color, entry.name, name_at);
        place(time_font, time_color, format_play_time(time ? std::uint32_t(time->value()) : 0u), time_at);
        name_at = {name_at.x + name_step.x, name_at.y + name_step.y};
        time_at = {time_at.x + time_step.x, time_at.y + time_step.y};
    }
}

void BestResultsScreen::on_cancel_key() { screen_system().queue_pop_screen(); }

void BestResultsScreen::on_screen_control_draw(Lark::Graphics& g) {
    // Spots draw in the order they were added: name, then time, for each row.
    for (const std::shared_ptr<larkui::StringSpot>& spot : impl_->spots) spot->draw(g);
}

}  // namespace tovre::varnok::gui
