// The logo fader screen.
#include "larkui/logo_fader.h"

#include "framework/app/lark_app.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "larkui/skin.h"

namespace tovre::larkui {

LogoFaderObject::~LogoFaderObject() = default;

// Tints the image white with an alpha rounded from the factor: factor 0.5 gives 0.5 × 255 + 0.5 =
// 128. push_state and pop_state keep the tint and colour from reaching later drawing. With no
// image nothing is drawn.
void ImageLogoFaderObject::draw(Lark::Graphics& g, float factor) {
    if (!image_) return;
    g.push_state();
    g.set_tint_images(true);
    g.set_color(Lark::Color(255, 255, 255, int(factor * 255.0f + 0.5f)));
    g.draw_image(image_.get(), 0, 0);
    g.pop_state();
}

namespace {

// Wants clicks and key presses; calls its callback and leaves the event to
// the others.
class CancelControl : public Control {
public:
    CancelControl(Control& parent, boost::function<void()> callback)
        : Control(&parent, ""), callback_(std::move(callback)) {}
    // Only select presses and key presses are claimed, so other events, such as pointer moves,
    // never reach handle_event.
    void wants_event(EventResult& result, events::Event& event) override {
        result.set(dynamic_cast<SelectPressEvent*>(&event) != nullptr ||
                   dynamic_cast<KeyPressEvent*>(&event) != nullptr);
    }
    void handle_event(EventResult& result, events::Event&) override {
        if (callback_) callback_();
        result.set(false);
    }

private:
    boost::function<void()> callback_;
};

// The running app's size when there is one, else the screen size; the constructor sizes the
// control and the background to it.
IntSize application_size() {
    if (Lark::LarkAppBase* app = Lark::the_app()) return IntSize(app->width, app->height);
    return screen_size();
}

}  // namespace

struct LogoFaderScreen::Impl {
    std::list<boost::shared_ptr<LogoFaderObject>> objects;
    Lark::MemoryImage background;
    bool background_written = false;
    float hold_time = 2.0f;
    float fade_time = 2.0f;
    float timer = 0.0f;
    // Starts true so that the first on_calculate can advance; after that, each step waits for a
    // draw to set it again.
    bool drawn = true;
    Phase phase = idle;
    float step_seconds = 0.032f;
    Callback on_finished;
    std::unique_ptr<CancelControl> cancel;
};

LogoFaderScreen::LogoFaderScreen(ScreenSystem& system) : BasicScreen(system, ""), impl_(std::make_unique<Impl>()) {
    const IntSize size = application_size();
    control().set_position(IntPoint(0, 0));
    control().set_dimensions(size);
    // The black background is written when it is first drawn.
    impl_->background.create(size.width, size.height);
    // The lambda captures this, so the control must not outlive the screen; the destructor
    // releases it before anything else.
    impl_->cancel = std::make_unique<CancelControl>(control(), [this] { skip(); });
}

LogoFaderScreen::~LogoFaderScreen() {
    impl_->cancel.reset();
    impl_->on_finished.clear();
    impl_->objects.clear();
}

void LogoFaderScreen::add_image(boost::shared_ptr<Lark::MemoryImage> image) {
    impl_->objects.push_back(boost::shared_ptr<LogoFaderObject>(new ImageLogoFaderObject(std::move(image))));
}

void LogoFaderScreen::add_object(boost::shared_ptr<LogoFaderObject> object) {
    impl_->objects.push_back(std::move(object));
}

void LogoFaderScreen::set_step_seconds(float seconds) { impl_->step_seconds = seconds; }
void LogoFaderScreen::set_on_finished(Callback callback) { impl_->on_finished = std::move(callback); }

void LogoFaderScreen::set_times(float hold_seconds, float fade_seconds) {
    impl_->hold_time = hold_seconds;
    impl_->fade_time = fade_seconds;
}

void LogoFaderScreen::skip() {
    impl_->objects.clear();
    if (impl_->on_finished) impl_->on_finished();
}

LogoFaderScreen::Phase LogoFaderScreen::phase() const { return impl_->phase; }
float LogoFaderScreen::timer() const { return impl_->timer; }
std::size_t LogoFaderScreen::remaining() const { return impl_->objects.size(); }

// Advances at most once per drawn frame: drawn is cleared here and set again in
// on_screen_control_draw. Leaving idle starts the first fade-in with the timer at fade_time. For
// example, a 2 s fade at 0.032 s per step needs about 63 drawn steps to reach 0 or below (2 − 63 ×
// 0.032 = −0.016). With nothing left, on_finished runs on every call.
void LogoFaderScreen::on_calculate() {
    BasicScreen::on_calculate();
    Impl& m = *impl_;
    if (m.objects.empty()) {
        if (m.on_finished) m.on_finished();
        return;
    }
    if (!m.drawn) return;
    m.drawn = false;
    if (m.phase == idle) {
        m.phase = fading_in;
        m.timer = m.fade_time;
    }
    m.timer -= m.step_seconds;
    control().request_redraw();
}

void LogoFaderScreen::on_screen_control_draw(Lark::Graphics& g) {
    Impl& m = *impl_;
    m.drawn = true;
    // Filled only on the first draw; bits_changed follows the pixel write, and it is called even
    // when no bits were returned.
    if (!m.background_written) {
        m.background_written = true;
        if (std::uint32_t* bits = m.background.get_bits())
            std::fill(bits, bits + m.background.pixel_count(), 0xFF000000u);
        m.background.bits_changed();
    }
    g.draw_image(&m.background, 0, 0);
    if (m.phase == idle || m.objects.empty()) return;
    float factor = 1.0f;
    // The fade-in factor rises from 0 to 1 as the timer falls from fade_time to 0, and fade-out
    // mirrors it; in holding it stays 1. The timer can dip below 0 before the phase changes,
    // giving a factor above 1, which is clamped. A factor at or below 0 draws nothing.
    if (m.phase == fading_in) factor = (m.fade_time - m.timer) / m.fade_time;
    if (m.phase == fading_out) factor = 1.0f - (m.fade_time - m.timer) / m.fade_time;
    if (factor > 1.0f) {
        m.objects.front()->draw(g, 1.0f);
    } else if (factor > 0.0f) {
        m.objects.front()->draw(g, factor);
    }
    // Phases change only here, after a draw with the timer at or below 0: fade-in goes to hold
    // (hold_time), hold goes to fade-out (fade_time), and fade-out goes to the next picture's
    // fade-in, or to idle and on_finished when the list is empty.
    if (m.timer > 0.0f) return;
    if (m.phase == fading_in) {
        m.phase = holding;
        m.timer = m.hold_time;
    } else if (m.phase == holding) {
        m.phase = fading_out;
        m.timer = m.fade_time;
    } else if (m.phase == fading_out) {
        m.objects.pop_front();
        if (m.objects.empty()) {
            m.phase = idle;
            if (m.on_finished) m.on_finished();
        } else {
            m.phase = fading_in;
            m.timer = m.fade_time;
        }
    }
}

}  // namespace tovre::larkui
