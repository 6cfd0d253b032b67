// The options dialog: music and sound volumes, full screen, 3D acceleration
// and the game's own cursors, and a button to the credits. Every change is
// applied and written to the user configuration at once; nothing is
// confirmed or undone, so "ok" and Escape both keep what was changed (the
// "cancel" button is hidden).
//
//   OptionsScreen* options = controller.options_screen();
//   options->set_close_callback([&](OptionsScreen::ButtonId) { screens.queue_pop_screen(); });
//   screens.queue_push_modal_screen(options);
//
// The dialog never pops itself: its close callback does. Main thread only.
#pragma once

#include <functional>
#include <memory>

#include "gui/app/basic_screen.h"

namespace tovre::larkui {
class ImageCheckButton;
class ImageTextPushButton;
class Slidebar;
}  // namespace tovre::larkui

namespace tovre::varnok::gui {

class OptionsScreen;

// The five settings as the user configuration holds them, and their effect
// on the application.
class OptionsSettings {
public:
    // Each missing key of the user configuration is written with its value
    // for a first run ("screen/@full_screen" false, "screen/@acceleration_3d"
    // and "screen/@custom_cursors" true, "sound/@volume" and "music/@volume"
    // 50); then the five are read.
    explicit OptionsSettings(const OptionsScreen* owner);

    const OptionsScreen* owner() const { return owner_; }
    bool full_screen() const { return full_screen_; }
    bool acceleration_3d() const { return acceleration_3d_; }
    bool custom_cursors() const { return custom_cursors_; }
    int sound_volume() const { return sound_volume_; }
    int music_volume() const { return music_volume_; }

    // Stored only (apply makes them take effect).
    void set_full_screen(bool on) { full_screen_ = on; }
    void set_acceleration_3d(bool on) { acceleration_3d_ = on; }
    void set_custom_cursors(bool on) { custom_cursors_ = on; }
    // Stored and handed to the application's effects / music volume at once.
    void set_sound_volume(int percent);
    void set_music_volume(int percent);

    // Switches the screen mode when full screen or (full screen unchanged)
    // 3D differs from the stored setting, turns the custom cursors on or
    // off, then writes the five settings into the user configuration.
    void apply();

private:
    const OptionsScreen* owner_;
    bool full_screen_ = false;
    bool acceleration_3d_ = true;
    bool custom_cursors_ = true;
    int sound_volume_ = 50;
    int music_volume_ = 50;
};

class OptionsScreen : public BasicModalScreen {
public:
    enum ButtonId { ok = 0, cancel = 1 };
    using CloseCallback = std::function<void(ButtonId)>;

    explicit OptionsScreen(ScreenSystem& system);
    ~OptionsScreen() override;

    void set_close_callback(CloseCallback callback);
    OptionsSettings& settings();

    larkui::ImageTextPushButton& ok_button() const;
    larkui::ImageTextPushButton& cancel_button() const;
    larkui::ImageTextPushButton& credits_button() const;
    larkui::Slidebar& music_slider() const;
    larkui::Slidebar& sound_slider() const;
    larkui::ImageCheckButton& full_screen_box() const;
    larkui::ImageCheckButton& acceleration_box() const;
    larkui::ImageCheckButton& custom_cursors_box() const;

    // The controls read the settings each time the dialog becomes enabled;
    // a 3D box the application cannot use is unchecked and disabled.
    void on_enabled() override;
    // Escape: the close callback with `cancel`.
    void on_cancel_key() override;
    // The slider and check box titles.
    void on_screen_control_draw(Lark::Graphics& g) override;
    larkui::PushScreenEffect* create_push_effect() override;

private:
    struct Impl_;
    std::unique_ptr<Impl_> impl_;
};

}  // namespace tovre::varnok::gui
