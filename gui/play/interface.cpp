#include "gui/play/interface.h"

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "gui/play/game_desktop.h"
#include "larkui/skin.h"
#include "logic/game.h"
#include "logic/play_params.h"
#include "logic/tasks_list.h"

namespace tovre::varnok::gui {

namespace lg = logic;

struct Interface::Impl_ {
    explicit Impl_(GameDesktop& d) : desktop(d) {}

    // The lines of the shown tasks, in the text of the skin's text table
    // (a missing key shows itself).
    void refill() {
        lines.clear();
        lg::Game& game = desktop.game();
        const lg::TasksListPtr& list = game.tasks_list();
        if (!list || cleared) return;
        larkui::Skin* skin = larkui::Skin::primary();
        auto text = [&](const std::string& key) { return skin ? skin->text(key) : key; };
        // Found tasks leave the shown set; others take their places.
        list->mark_dirty();
        const lg::TasksList::TaskSet& shown = list->shown_tasks();
        if (const auto* t = dynamic_cast<const lg::TasksListPairs*>(list.get())) {
            lines.push_back(text("menu/game/interface/tasks_list/pairs/left") + std::to_string(t->pairs_left()));
        } else if (const auto* d = dynamic_cast<const lg::TasksListDifferences*>(list.get())) {
            lines.push_back(text("menu/game/interface/tasks_list/differences/left") +
                            std::to_string(d->differences_left()));
        } else {
            for (int32_t i : shown) {
                if (const auto* t = dynamic_cast<const lg::TasksListTitles*>(list.get())) {
                    if (static_cast<std::size_t>(i) < t->titles().size())
                        lines.push_back(text("menu/objs/" + t->titles()[static_cast<std::size_t>(i)]));
                } else if (const auto* im = dynamic_cast<const lg::TasksListImages*>(list.get())) {
                    if (static_cast<std::size_t>(i) < im->images().size())
                        lines.push_back(text("menu/objs/" + im->images()[static_cast<std::size_t>(i)].name));
                } else if (const auto* g = dynamic_cast<const lg::TasksListGroups*>(list.get())) {
                    if (const auto* group = g->group(i))
                        lines.push_back(text("menu/groups/" + group->title) + " " + std::to_string(group->count));
                }
            }
        }
        if (list->remaining_count() == 0 && list->necessary_action().is_set())
            lines.push_back(text("menu/" + list->necessary_action().title_key));
    }

    GameDesktop& desktop;
    std::function<void()> on_menu;
    std::function<void()> on_level_end;
    std::vector<std::string> lines;
    bool cleared = false;
};

Interface::Interface(GameDesktop& desktop) : impl_(std::make_unique<Impl_>(desktop)) {}
Interface::~Interface() = default;

void Interface::draw(Lark::Graphics& g, float /*game_dt*/, float /*frame_dt*/) {
    impl_->refill();
    larkui::Skin* skin = larkui::Skin::primary();
    Lark::Font* font = skin ? skin->find_font("DebugFont") : nullptr;
    if (!font) return;
    g.push_state();
    g.set_font(font);
    const int line = font->get_height() + 2;
    int y = 4 + font->get_ascent();
    for (const std::string& text : impl_->lines) {
        // A dark edge keeps the white text legible over any scene.
        g.set_color(Lark::Color(0, 0, 0, 255));
        g.draw_string(text, 9, y + 1);
        g.set_color(Lark::Color(255, 255, 255, 255));
        g.draw_string(text, 8, y);
        y += line;
    }
    g.pop_state();
}

void Interface::set_on_menu(std::function<void()> callback) { impl_->on_menu = std::move(callback); }
void Interface::set_on_level_end(std::function<void()> callback) { impl_->on_level_end = std::move(callback); }
void Interface::hide_buttons() {}
std::shared_ptr<Ghost> Interface::pop_ghost() { return {}; }
void Interface::clear_tasks_list() {
    impl_->cleared = true;
    impl_->lines.clear();
}
bool Interface::is_over_panel(const larkui::IntPoint& /*point*/) const { return false; }
IntBox Interface::panel_box() const { return {}; }
const std::vector<std::string>& Interface::task_lines() const { return impl_->lines; }

}  // namespace tovre::varnok::gui
