/*
 * Builds the options dialog and keeps its five settings in step with the user configuration.
 * OptionsSettings reads each setting once when it is constructed, filling in first-run values.
 * Every control change then calls a setter followed by apply, which acts on the application and
 * writes all five values back at once. The screen's Impl_ owns the settings and the widgets, and
 * the constructor wires each widget's callback to it; on_enabled copies the settings back into the
 * controls. Closing saves the user configuration and hands the button id to the close callback,
 * which does the popping.
 */
#include "gui/menus/options_screen.h"

#include <exception>
#include <type_traits>

#include "framework/font/font.h"
#include "framework/graphics/graphics.h"
#include "gui/menus/credits_screen.h"
#include "gui/app/screen_system.h"
#include "gui/app/game_services.h"
#include "gui/app/session_controller.h"
#include "gui/app/transitions.h"
#include "larkui/app.h"
#include "larkui/buttons.h"
#include "tovre/config/config_document.h"
#include "tovre/config/config_value.h"
#include "larkui/skin.h"
#include "larkui/sound_helpers.h"
#include "larkui/widget_wrappers.h"
#include "tovre/log.h"

namespace tovre::varnok::gui {

namespace {

// Root of every skin and widget node the dialog uses; each widget, text, font and sound name below
// is this string plus a suffix, such as "menu/options-screen/ok".
const std::string options_node = "menu/options-screen";

// Keys of the five settings in the user configuration; the constructor's reads, apply's
// comparisons and apply's writes all use these same constants.
const char* const full_screen_key = "screen/@full_screen";
const char* const acceleration_3d_key = "screen/@acceleration_3d";
const char* const custom_cursors_key = "screen/@custom_cursors";
const char* const sound_volume_key = "sound/@volume";
const char* const music_volume_key = "music/@volume";

// A user setting, written with its first-run value when missing. A text of
// the user's file that does not convert (the file may have been edited by
// hand) is logged and replaced by the first-run value.
template <class T>
T read_user_setting(const char* key, T first_run) {
    larkui::ConfigDocument& user = larkui::user_config();
    const auto write_first_run = [&] {
        if constexpr (std::is_same_v<T, bool>) user.set_bool(key, first_run);
        else user.set_int(key, first_run);
    };
    // Example: on a first run "sound/@volume" is absent, so 50 is written and read back as 50. If
    // the file holds a text that does not convert, the get throws, the key is rewritten with 50
    // and 50 is returned.
    if (!user.has(key)) write_first_run();
    try {
        // if constexpr picks the bool or the int accessor at compile time, so any T other than
        // bool goes through the int calls.
        if constexpr (std::is_same_v<T, bool>) return user.get_bool(key, first_run);
        else return user.get_int(key, first_run);
    } catch (const std::exception& e) {
        larkui::detail::log_bad_user_value(key, e.what());
        write_first_run();
        return first_run;
    }
}

bool read_bool(const char* key, bool first_run) { return read_user_setting(key, first_run); }
int read_int(const char* key, int first_run) { return read_user_setting(key, first_run); }

larkui::Skin& primary_skin() {
    larkui::Skin* skin = larkui::Skin::primary();
    if (!skin) throw std::logic_error("The options screen needs the primary skin");
    return *skin;
}

}  // namespace

// ---------------------------------------------------------------- settings

OptionsSettings::OptionsSettings(const OptionsScreen* owner)
    : owner_(owner),
      full_screen_(read_bool(full_screen_key, false)),
      acceleration_3d_(read_bool(acceleration_3d_key, true)),
      custom_cursors_(read_bool(custom_cursors_key, true)),
      sound_volume_(read_int(sound_volume_key, 50)),
      music_volume_(read_int(music_volume_key, 50)) {}

void OptionsSettings::set_sound_volume(int percent) {
    sound_volume_ = percent;
    larkui::set_sfx_volume(percent);
}

void OptionsSettings::set_music_volume(int percent) {
    music_volume_ = percent;
    larkui::set_music_volume(percent);
}

void OptionsSettings::apply() {
    larkui::ConfigDocument& user = larkui::user_config();
    // The comparison reads the values that apply is about to overwrite, so it must run before the
    // set_bool calls below; after them both sides would match and the mode would never switch.
    const bool full_screen_changed = full_screen_ != user.get_bool(full_screen_key, false);
    const bool acceleration_changed = acceleration_3d_ != user.get_bool(acceleration_3d_key, true);
    // The mode switch receives the negation of full_screen_ as its first argument and runs only on
    // a change, while the cursors below are set on every apply.
    if (full_screen_changed || acceleration_changed) larkui::switch_screen_mode(!full_screen_, acceleration_3d_);
    larkui::enable_custom_cursors(custom_cursors_);
    user.set_bool(full_screen_key, full_screen_);
    user.set_bool(acceleration_3d_key, acceleration_3d_);
    user.set_bool(custom_cursors_key, custom_cursors_);
    user.set_int(sound_volume_key, sound_volume_);
    user.set_int(music_volume_key, music_volume_);
}

// ---------------------------------------------------------------- screen

struct OptionsScreen::Impl_ {
    explicit Impl_(OptionsScreen& s)
        : screen(s),
          settings(&s),
          ok(&s.control(), options_node + "/ok"),
          cancel(&s.control(), options_node + "/cancel"),
          credits(&s.control(), options_node + "/credits"),
          music(s.control().widget(), options_node + "/music"),
          sound(s.control().widget(), options_node + "/sound"),
          full_screen(&s.control(), options_node + "/full-screen"),
          acceleration(&s.control(), options_node + "/acceleration"),
          custom_cursors(&s.control(), options_node + "/custom-cursors") {}

    // The settings are written when the dialog closes (and again at the
    // program's end).
    void close(ButtonId id) {
        // Saving comes first and is skipped when game_services() returns null; the callback runs
        // only if one was set.
        if (GameServices* services = game_services()) services->save_user_config();
        if (close_callback) close_callback(id);
    }

    // The credits cover the whole screen: a plain push, held by the
    // controller until they are popped.
    void show_credits() {
        screen.session_controller()->push_screen(std::make_shared<CreditsScreen>(screen.screen_system()));
    }

    void on_music(int percent) {
        settings.set_music_volume(percent);
        // Each slider step applies, which also rewrites all five settings into the user
        // configuration.
        settings.apply();
    }

    void on_sound(int percent) {
        settings.set_sound_volume(percent);
        // Let the user hear the new volume once the thumb is let go.
        if (!sound.dragging) larkui::play_sound(primary_skin().file_path(options_node + "/measuring-sound"), false);
        settings.apply();
    }

    OptionsScreen& screen;
    // Declared before the widgets, so the settings are read from the user configuration before any
    // control is built.
    OptionsSettings settings;
    CloseCallback close_callback;
    larkui::ImageTextPushButton ok;
    larkui::ImageTextPushButton cancel;
    larkui::ImageTextPushButton credits;
    larkui::Slidebar music;
    larkui::Slidebar sound;
    larkui::ImageCheckButton full_screen;
    larkui::ImageCheckButton acceleration;
    larkui::ImageCheckButton custom_cursors;
    // Created on the first create_push_effect call and kept for the screen's lifetime.
    std::unique_ptr<WavePushScreenEffect> effect;
};

OptionsScreen::OptionsScreen(ScreenSystem& system)
    : BasicModalScreen(system, options_node), impl_(std::make_unique<Impl_>(*this)) {
    // The lambdas capture the Impl_ by reference. It is owned by impl_, so it lives as long as the
    // screen and the widgets that hold the lambdas.
    Impl_& d = *impl_;
    d.ok.set_on_click([&d] { d.close(ok); });
    d.cancel.set_on_click([&d] { d.close(cancel); });
    // Every change is kept: there is nothing to cancel.
    d.cancel.hide();
    d.credits.set_on_click([&d] { d.show_credits(); });
    d.music.set_on_change([&d](int percent) { d.on_music(percent); });
    d.sound.set_on_change([&d](int percent) { d.on_sound(percent); });
    // A toggle only stores the value; the apply that follows switches the mode and the cursors and
    // writes the configuration.
    d.full_screen.set_on_toggle([&d](bool on) {
        d.settings.set_full_screen(on);
        d.settings.apply();
    });
    d.acceleration.set_on_toggle([&d](bool on) {
        d.settings.set_acceleration_3d(on);
        d.settings.apply();
    });
    d.custom_cursors.set_on_toggle([&d](bool on) {
        d.settings.set_custom_cursors(on);
        d.settings.apply();
    });
}

OptionsScreen::~OptionsScreen() = default;

void OptionsScreen::set_close_callback(CloseCallback callback) { impl_->close_callback = std::move(callback); }

OptionsSettings& OptionsScreen::settings() { return impl_->settings; }
larkui::ImageTextPushButton& OptionsScreen::ok_button() const { return impl_->ok; }
larkui::ImageTextPushButton& OptionsScreen::cancel_button() const { return impl_->cancel; }
larkui::ImageTextPushButton& OptionsScreen::credits_button() const { return impl_->credits; }
larkui::Slidebar& OptionsScreen::music_slider() const { return impl_->music; }
larkui::Slidebar& OptionsScreen::sound_slider() const { return impl_->sound; }
larkui::ImageCheckButton& OptionsScreen::full_screen_box() const { return impl_->full_screen; }
larkui::ImageCheckButton& OptionsScreen::acceleration_box() const { return impl_->acceleration; }
larkui::ImageCheckButton& OptionsScreen::custom_cursors_box() const { return impl_->custom_cursors; }

void OptionsScreen::on_enabled() {
    BasicModalScreen::on_enabled();
    Impl_& d = *impl_;
    // A box whose state changes reports it as a click does, so the
    // settings are applied again.
    d.full_screen.set_checked(d.settings.full_screen());
    d.custom_cursors.set_checked(d.settings.custom_cursors());
    // Without 3D support the box is unchecked before it is disabled, so it shows off and cannot be
    // turned back on. If the uncheck is reported like a click, the stored 3D setting becomes false
    // too.
    if (larkui::is_3d_supported()) {
        d.acceleration.set_enabled(true);
        d.acceleration.set_checked(d.settings.acceleration_3d());
    } else {
        d.acceleration.set_checked(false);
        d.acceleration.disable();
    }
    d.music.set_percent(d.settings.music_volume());
    d.sound.set_percent(d.settings.sound_volume());
}

// Escape closes with cancel, yet every change has already been applied and written.
void OptionsScreen::on_cancel_key() { impl_->close(cancel); }

void OptionsScreen::on_screen_control_draw(Lark::Graphics& g) {
    larkui::Skin& skin = primary_skin();
    Lark::Graphics titles(g);
    // Both volume titles share one font; each has its own position and color under its title node,
    // for example "menu/options-screen/sound/title".
    titles.set_font(skin.font(options_node + "/volumes_titles/font"));
    for (const char* name : {"/sound", "/music"}) {
        const std::string title = options_node + name + "/title";
        const math::Point2<int> at = skin.position(title);
        titles.set_color(skin.color(title));
        titles.draw_string(skin.text(options_node + name), at.x, at.y);
    }
    Lark::Font* font = skin.font(options_node + "/check_boxes_titles/font");
    titles.set_font(font);
    titles.set_color(skin.color(options_node + "/check_boxes_titles"));
    // The check box titles share one x from the skin, and each y is its box's top plus the font
    // height. For example, a box at y 200 with a 16 pixel font puts its title at 216.
    const int x = skin.int_value(options_node + "/check_boxes_titles", "x");
    const std::pair<const char*, larkui::ImageCheckButton*> boxes[] = {
        {"/full-screen", &impl_->full_screen},
        {"/acceleration_3d", &impl_->acceleration},
        {"/custom_cursors", &impl_->custom_cursors},
    };
    for (const auto& [text, box] : boxes)
        titles.draw_string(skin.text(options_node + text), x, box->position().y + font->get_height());
}

larkui::PushScreenEffect* OptionsScreen::create_push_effect() {
    // Built once on the first request and reused, so every push of this screen gets the same
    // effect object, owned by impl_.
    if (!impl_->effect) impl_->effect = std::make_unique<WavePushScreenEffect>(*this);
    return impl_->effect.get();
}

}  // namespace tovre::varnok::gui
