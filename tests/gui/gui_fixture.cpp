/*
 * Sets up and tears down the process-wide state that the screen tests share. The constructor saves
 * the installed game services and the logical screen size, installs the fake services, sets 800 x
 * 600 and resets both configuration documents; the destructor undoes this in reverse order. The
 * screen system is made lazily on the first screens() call, and its hooks read the fixture's own
 * fields. step, key, move and click all reach it through screens(). The demo and temporary
 * variants point the skin loader at their own files; the skins should exist before screens() first
 * runs.
 */
#include "tests/gui/gui_fixture.h"

#include <boost/make_shared.hpp>

#include "Core/campaign_player.h"

#include "framework/graphics/graphics.h"
#include "gui/app/cursors.h"
#include "gui/session/game_screen_factory.h"
#include "platform/messages.h"
#include "tests/framework/imagefile_fixtures.h"
#include "tests/gui/menu_test_data.h"
#include "tovre/config/config_document.h"
#include "larkui/skin.h"

namespace gui_test {

using tovre::larkui::Skin;
using tovre::varnok::gui::ScreenSystem;

namespace {

// Both documents back to their values' defaults.
void reset_configuration() {
    tovre::larkui::app_config().clear();
    tovre::larkui::app_config().load_values();
    tovre::larkui::user_config().clear();
}

}  // namespace

GuiFixture::GuiFixture(const std::string& folder) : UiServices(folder) {
    // install_game_services answers the services it replaces; the destructor installs them again.
    previous_services_ = tovre::varnok::gui::install_game_services(&services);
    // Saved before the size is forced to 800 x 600 so the destructor can put it back.
    previous_screen_size_ = tovre::larkui::screen_size();
    tovre::larkui::set_screen_size(800, 600);
    widgets.width = 800;
    widgets.height = 600;
    frame.create(800, 600);
    // Settings left by an earlier test would otherwise reach this test's screens.
    reset_configuration();
}

GuiFixture::~GuiFixture() {
    // The screens go first, while the fake services and this test's configuration are still in
    // place.
    destroy_screens();
    reset_configuration();
    tovre::larkui::set_screen_size(previous_screen_size_.width, previous_screen_size_.height);
    tovre::varnok::gui::install_game_services(previous_services_);
}

ScreenSystem& GuiFixture::screens() {
    // Made once and reused until destroy_screens, so later calls see the same stack.
    if (!screens_) {
        screens_ = std::make_unique<ScreenSystem>(&widgets, resources.get(), &profiles, nullptr,
                                                  tovre::varnok::gui::game_screen_factory());
        // Both hooks capture this fixture, and pointer is read at each query, so a test can change
        // it between steps.
        screens_->set_system_cursor_visible = [this](bool visible) { system_cursor_calls.push_back(visible); };
        screens_->system_pointer = [this] { return pointer; };
        // Matches the 800 x 600 logical size set in the constructor.
        screens_->client_rect = [] { return Lark::IntRect(0, 0, 800, 600); };
    }
    return *screens_;
}

void GuiFixture::destroy_screens() { screens_.reset(); }

void GuiFixture::step(int count) {
    // A count of zero or less does nothing.
    for (int i = 0; i < count; ++i) {
        screens().calculate();
        paint();
    }
}

void GuiFixture::paint() {
    // The frame is the widgets' target only while painting.
    widgets.target_image = &frame;
    widgets.paint_widgets();
    widgets.target_image = nullptr;
}

void GuiFixture::key(int code) {
    // A key press is sent as down then up, with the code as the first parameter.
    screens().process_message(platform::msg::key_down, uint64_t(code), 0);
    screens().process_message(platform::msg::key_up, uint64_t(code), 0);
}

void GuiFixture::move(int x, int y) {
    screens().process_message(platform::msg::mouse_move, 0, platform::make_point_param(x, y));
}

void GuiFixture::click(int x, int y) {
    // The pointer is moved first, so the screens see it over (x, y) before the button goes down.
    move(x, y);
    screens().process_message(platform::msg::left_button_down, 0, platform::make_point_param(x, y));
    screens().process_message(platform::msg::left_button_up, 0, platform::make_point_param(x, y));
}

void GuiFixture::set_app_config(const std::string& key, const std::string& value) {
    tovre::larkui::app_config().set_string(key, value);
    tovre::larkui::app_config().load_values();
}

void GuiFixture::set_user_config(const std::string& key, bool value) {
    tovre::larkui::user_config().set_bool(key, value);
}

void GuiFixture::remember_player(const std::string& name) {
    auto profile = boost::make_shared<tovre::varnok::core::Profile>(name);
    auto player = boost::make_shared<tovre::varnok::core::CampaignPlayer>();
    // The player knows the tutorial: no lesson covers the screens under test
    // (the tutor's own tests open the lessons they teach).
    for (std::uint32_t id = 0; id <= 20; ++id) player->set_lesson_done(id);
    profile->set_campaign_player(player);
    profiles.add(profile);
    // The name stored as last logged is the one that was just added, so the menu finds it in the
    // list.
    tovre::larkui::user_config().set_string("profiles/@last_logged", name);
}

// Never creates the screen system; before the first screens() call it answers null.
tovre::screens::Screen* GuiFixture::top() const { return screens_ ? screens_->top_screen() : nullptr; }

// ------------------------------------------------------------ DemoGuiFixture

DemoGuiFixture::DemoGuiFixture() : DemoGuiFixture(VARNOK_SOURCE_DIR) {}

DemoGuiFixture::DemoGuiFixture(const std::string& folder) : GuiFixture(folder) {
    // Only names the files; the skins are made later, in load_demo_skins.
    Skin::set_language("en");
    Skin::set_skin_file_name("data/skin_en.xml");
    Skin::set_text_table_file_name("data/en.xml");
    Skin::set_common_skin_file_name("data/common_skin.xml");
    Skin::set_resources_file_name("data/resources.xml");
}

DemoGuiFixture::~DemoGuiFixture() {
    destroy_screens();
    // The committed property files stay as they are.
    common.set_dirty(false);
    language.set_dirty(false);
}

void DemoGuiFixture::load_demo_skins() {
    // The primary skin is made before the secondary, and only the primary loads the "Init" group.
    Skin* skin = Skin::create_primary(resources.get());
    Skin::create_secondary(resources.get());
    skin->load_resources("Init");
}

// ------------------------------------------------------------ TempGuiFixture

void TempGuiFixture::make_skins(const std::string& skin, const std::string& texts, const std::string& common,
                                const std::string& manifest) {
    // Each fragment is wrapped in its file's root element; the names are relative to the current
    // folder.
    dir.write("skin.xml", "<menu>" + skin + "</menu>");
    dir.write("texts.xml", "<menu>" + texts + "</menu>");
    dir.write("common.xml", "<menu>" + common + "</menu>");
    dir.write("resources.xml", "<ResourceManifest>" + manifest + "</ResourceManifest>");
    Skin::set_skin_file_name("skin.xml");
    Skin::set_text_table_file_name("texts.xml");
    Skin::set_common_skin_file_name("common.xml");
    Skin::set_resources_file_name("resources.xml");
    Skin::create_primary(resources.get());
    Skin::create_secondary(resources.get());
}

void TempGuiFixture::make_skins_with_menu(const std::string& skin, const std::string& texts,
                                          const std::string& common, const std::string& manifest) {
    // The pictures are written before the skins are made and before the "Menu" group loads them.
    menu_test::write_pictures([this](const menu_test::Picture& p) { picture(p.file, p.width, p.height, p.argb); });
    make_skins(skin + menu_test::skin(), texts + menu_test::texts(), common,
               manifest + "<Resources id=\"Menu\">" + menu_test::resources() + "</Resources>");
    Skin::primary()->load_resources("Menu");
    remember_player("Ann");
}

void TempGuiFixture::tga(const std::string& name, int w, int h, uint32_t argb) {
    // One colour for all w * h pixels; for a 2 x 3 picture that gives six equal values.
    const std::vector<uint32_t> px(size_t(w * h), argb);
    const auto bytes = imagefile_fixtures::make_tga(w, h, px);
    dir.write(name, std::string(bytes.begin(), bytes.end()));
}

}  // namespace gui_test
