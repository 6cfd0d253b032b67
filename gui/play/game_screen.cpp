#include "gui/play/game_screen.h"

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "gui/app/screen_system.h"
#include "gui/app/session_controller.h"
#include "gui/play/level_loading_screen.h"
#include "larkui/skin.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace {

const char* const game_node = "menu/game";

const LogChannel& game_log() {
    static const LogChannel channel("Varnok.GameScreen", log_information);
    return channel;
}

}  // namespace

struct GameScreen::Impl_ {
    std::shared_ptr<LevelInfo> level;
    std::function<void()> level_complete;
    std::function<void()> level_end;
    std::function<void()> exit;
    // The level-loading screen's (empty) list: it must outlive that screen,
    // which the controller holds until its pop.
    std::shared_ptr<RendererList> renderers = std::make_shared<RendererList>();
    std::shared_ptr<LevelLoadingScreen> loading;
    bool started = false;
};

std::unique_ptr<GameScreen> GameScreen::create(ScreenSystem& system, std::shared_ptr<LevelInfo> level) {
    return std::make_unique<GameScreen>(system, std::move(level));
}

GameScreen::GameScreen(ScreenSystem& system, std::shared_ptr<LevelInfo> level)
    : BasicScreen(system, game_node), impl_(std::make_unique<Impl_>()) {
    impl_->level = level ? std::move(level) : std::make_shared<LevelInfo>(std::string());
    if (control().dimensions() == larkui::IntSize{0, 0}) control().set_dimensions(larkui::screen_size());
    auto entry = game_log().entry();
    entry << "game screen for the level \"" << impl_->level->name << "\"";
    if (impl_->level->level_id) entry << " (" << impl_->level->level_id->to_string() << ")";
    entry << std::endl;
}

GameScreen::~GameScreen() {
    // The loading screen's worker reads the renderer list: it stops first.
    if (impl_->loading) impl_->loading->terminate_loading_thread();
}

void GameScreen::set_level_complete_callback(std::function<void()> callback) {
    impl_->level_complete = std::move(callback);
}
void GameScreen::set_level_end_callback(std::function<void()> callback) { impl_->level_end = std::move(callback); }
void GameScreen::set_exit_callback(std::function<void()> callback) { impl_->exit = std::move(callback); }

const std::shared_ptr<LevelInfo>& GameScreen::level() const { return impl_->level; }
LevelLoadingScreen* GameScreen::level_loading_screen() const { return impl_->loading.get(); }

void GameScreen::on_calculate() {
    BasicScreen::on_calculate();
    if (impl_->started) return;
    impl_->started = true;
    if (!impl_->level->level_id) return;
    // A campaign level is prepared under the level-loading screen.
    impl_->loading = std::make_shared<LevelLoadingScreen>(screen_system(), *impl_->renderers);
    // The list goes with the last of the two owners.
    auto renderers = impl_->renderers;
    const std::string name = impl_->level->name;
    impl_->loading->set_complete_callback([renderers, name] {
        game_log().entry() << "level-loading screen closed: the level \"" << name << "\" starts" << std::endl;
    });
    session_controller()->push_modal_screen(impl_->loading);
}

void GameScreen::on_select_press() {
    if (impl_->level_complete) impl_->level_complete();
}

void GameScreen::on_cancel_key() {
    if (impl_->level_end) impl_->level_end();
}

void GameScreen::on_screen_control_draw(Lark::Graphics& g) {
    const larkui::IntSize size = this->size();
    g.push_state();
    g.set_color(Lark::Color(0, 0, 0, 255));
    g.fill_rect(0, 0, size.width, size.height);
    larkui::Skin* skin = larkui::Skin::primary();
    Lark::Font* font = skin ? skin->find_font("TextFont") : nullptr;
    if (!font && skin) font = skin->find_font("DebugFont");
    if (font) {
        const std::string& name = impl_->level->name;
        g.set_font(font);
        g.set_color(Lark::Color(230, 220, 200, 255));
        g.draw_string(name, (size.width - font->string_width(name)) / 2, size.height / 2);
    }
    g.pop_state();
}

GameScreen* SessionControllerBase::create_game_screen(std::shared_ptr<LevelInfo> level) {
    std::shared_ptr<GameScreen> screen = GameScreen::create(screen_system(), std::move(level));
    held_screens().push_back(screen);
    return screen.get();
}

}  // namespace tovre::varnok::gui
