/*
 * Shows the best play times as a list of name and time texts, with a back button and a clear
 * button. Each activation asks the session for at most ten entries, loading the default table when
 * the session has none. It rebuilds the text spots from the skin's positions, offsets, fonts and
 * colours. Drawing only paints those spots. The controller's slot getter builds a fresh screen
 * each time it is asked.
 */
#include "gui/best_results_screen.h"

#include "Core/session.h"
#include "gui/screen_system.h"
#include "gui/session_controller.h"
#include "tovre/larkui/buttons.h"
#include "tovre/larkui/skin.h"
#include "tovre/larkui/spots.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace {

const std::string node = "menu/best-results";

// At most this many rows are shown.
constexpr std::uint32_t shown_rows = 10;

// Only warnings and above reach this channel.
const LogChannel results_screen_log("Varnok.BestResults", log_warning);

// Pads only below 10, so 100 hours or more print as three digits.
std::string two_digits(std::uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

// 3725 seconds gives 3725/3600 = 1, 3725/60 % 60 = 2 and 3725 % 60 = 5, so the text is "01:02:05".
std::string format_play_time(std::uint32_t seconds) {
    return two_digits(seconds / 3600) + ":" + two_digits(seconds / 60 % 60) + ":" + two_digits(seconds % 60);
}

struct BestResultsScreen::Impl_ {
    // The buttons are built on the screen's root control with the skin nodes under the screen's
    // node, so the screen's control must exist before Impl_.
    explicit Impl_(BestResultsScreen& s) : screen(s), cancel(&s.control(), node + "/cancel"), clear(&s.control(), node + "/clear") {}

    // The clear button is wired to this, and it only writes a warning entry.
    void ask_to_clear() {
        results_screen_log.entry() << "Clearing the best results needs its confirmation dialog" << std::endl;
    }

    BestResultsScreen& screen;
    larkui::ImageTextPushButton cancel;
    larkui::ImageTextPushButton clear;
    // Shared with the callers of add_spot; the list itself is emptied at each activation.
    std::vector<std::shared_ptr<larkui::StringSpot>> spots;
};

BestResultsScreen::BestResultsScreen(ScreenSystem& system)
    : BasicScreen(system, node), impl_(std::make_unique<Impl_>(*this)) {
    impl_->cancel.set_on_click([this] { on_cancel_key(); });
    impl_->clear.set_on_click([this] { impl_->ask_to_clear(); });
}

BestResultsScreen::~BestResultsScreen() = default;

// The returned spot stays in the list and is drawn with the rest until the next activation.
std::shared_ptr<larkui::StringSpot> BestResultsScreen::add_spot() {
    impl_->spots.push_back(std::make_shared<larkui::StringSpot>());
    return impl_->spots.back();
}

const std::vector<std::shared_ptr<larkui::StringSpot>>& BestResultsScreen::spots() const { return impl_->spots; }

void BestResultsScreen::on_activated() {
    BasicScreen::on_activated();
    core::SingleSession& session = session_controller()->session();
    // When the session has no entries, the default table is loaded and asked once more. If that is
    // also empty, the screen shows no rows and the clear button is disabled.
    std::vector<core::ResultEntry> entries = session.best_times(shown_rows);
    if (entries.empty()) {
        session.load_default_best_times();
        entries = session.best_times(shown_rows);
    }
    // Cleared before refilling, so repeated activations do not pile up spots.
    impl_->spots.clear();
    impl_->clear.set_enabled(!entries.empty());
    if (entries.empty()) return;

    // The primary skin is dereferenced without a check, so it must be loaded once there are rows
    // to show.
    larkui::Skin& skin = *larkui::Skin::primary();
    const std::string name_node = node + "/name", time_node = node + "/time";
    math::Point2<int> name_at = skin.position(name_node);
    math::Point2<int> time_at = skin.position(time_node);
    // Per-row offsets: each entry moves both columns by these steps, so with a time offset of (0,
    // 30) the third time sits 60 pixels below the first.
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
        // The spot's box is fitted to its text, so later text changes do not resize it.
        spot->set_size(spot->text_size());
    };
    for (const core::ResultEntry& entry : entries) {
        // An entry whose result is not a PlayResult still gets its row, shown as 00:00:00.
        const auto* time = dynamic_cast<const core::PlayResult*>(entry.result.get());
        place(name_font, name_color, entry.name, name_at);
        place(time_font, time_color, format_play_time(time ? std::uint32_t(time->value()) : 0u), time_at);
        name_at = {name_at.x + name_step.x, name_at.y + name_step.y};
        time_at = {time_at.x + time_step.x, time_at.y + time_step.y};
    }
}

// Cancel only queues a pop; the screen stays alive in its slot.
void BestResultsScreen::on_cancel_key() { screen_system().queue_pop_screen(); }

void BestResultsScreen::on_screen_control_draw(Lark::Graphics& g) {
    for (const std::shared_ptr<larkui::StringSpot>& spot : impl_->spots) spot->draw(g);
}

// Each call builds a fresh screen and deletes the one the slot held before, so an earlier pointer
// from this getter must not be kept.
BestResultsScreen* SessionControllerBase::best_results_screen() {
    return replace_slot<BestResultsScreen>(ScreenSlot::best_results);
}

}  // namespace tovre::varnok::gui
