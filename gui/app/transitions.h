// Transitions played when a screen is pushed (the UI layer's screen runs
// them: start, then step each step and on_draw each frame until step answers
// false). Both take a picture of the pushed screen once and animate it over
// a black veil that grows with the screen's shade.
//
//   WavePushScreenEffect   a dialog swims in: it fades in while horizontal
//                          strips sway on a dying sine wave (tuned by the
//                          common skin's "menu/wave_push_screen_effect").
//   FaderPushScreenEffect  a plain fade-in over a given time.
//
// Without 3D acceleration the wave shows the dialog at its first step.
// Main thread only.
#pragma once

#include <memory>

#include "larkui/ui_screen.h"

namespace tovre::varnok::gui {

// What a transition needs of the application: its fixed step and the
// window's size.
struct TransitionHost {
    float step_seconds = 0.0f;
    int window_width = 0;
    int window_height = 0;
};

// The running application's step and window size.
TransitionHost running_app_host();

// "screen/@acceleration_3d" of the user configuration.
bool acceleration_3d();

class WavePushScreenEffect : public larkui::PushScreenEffect {
public:
    // Reads the tuning values from the common skin; a missing one raises
    // the skin's cast error.
    explicit WavePushScreenEffect(larkui::BasicScreen& screen);
    WavePushScreenEffect(larkui::BasicScreen& screen, const TransitionHost& host);
    ~WavePushScreenEffect() override;

    void start() override;
    bool step() override;
    void on_draw(Lark::Graphics& g) override;

    float progress() const { return progress_; }
    float phase() const { return phase_; }
    float amplitude() const { return amplitude_; }
    Lark::MemoryImage* snapshot() const { return snapshot_.get(); }

private:
    TransitionHost host_;
    std::unique_ptr<Lark::MemoryImage> snapshot_;
    float progress_ = 0.0f;
    float fade_speed_ = 0.0f;
    int segment_height_ = 1;
    float phase_ = 0.0f;
    float amplitude_ = 0.0f;
    float wave_speed_ = 0.0f;
    float max_amplitude_ = 0.0f;
    float stretching_ = 0.0f;
};

}  // namespace tovre::varnok::gui

namespace tovre::dunmere {

class FaderPushScreenEffect : public larkui::PushScreenEffect {
public:
    FaderPushScreenEffect(larkui::BasicScreen& screen, float fade_seconds);
    FaderPushScreenEffect(larkui::BasicScreen& screen, const varnok::gui::TransitionHost& host, float fade_seconds);
    ~FaderPushScreenEffect() override;

    void start() override;
    bool step() override;
    void on_draw(Lark::Graphics& g) override;

    float progress() const { return progress_; }
    Lark::MemoryImage* snapshot() const { return snapshot_.get(); }

private:
    varnok::gui::TransitionHost host_;
    std::unique_ptr<Lark::MemoryImage> snapshot_;
    float progress_ = 0.0f;
    float fade_speed_ = 0.0f;
};

}  // namespace tovre::dunmere
