/*
 * Runs the UI screens on top of the widget manager. ScreenSystem attaches each pushed
 * BasicScreen's shade and root ScreenControl to the manager, delivers events to the controls and
 * keeps the single tooltip that is shown. A BasicScreen owns its root control, a full-screen shade
 * image that is shown behind modal screens, and an effect control that covers the screen while a
 * push effect runs. start_push_effect hides the screen's controls and attaches the effect control.
 * on_calculate then steps the effect at most once per drawn frame; when the effect ends, it
 * detaches the control, shows the screen again and calls on_push_effect_finished. Event delivery
 * first collects the receivers in order and then calls their handlers, recording the first that
 * consumes the event as its consumer.
 */
#include "larkui/ui_screen.h"

#include <vector>

#include "framework/app/lark_app.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/resource/resource_manager.h"
#include "framework/widgets/widget_manager.h"
#include "tovre/exception.h"
#include "tovre/log.h"
#include "larkui/skin.h"
#include "larkui/statics.h"
#include "larkui/tooltip.h"
#include "tovre/profiler.h"
#include "tovre/math/float_to_int.h"

namespace tovre::larkui {

namespace {

constexpr int key_enter = 13;
constexpr int key_escape = 27;
constexpr int cursor_wait = 11;
constexpr int32_t all_widget_flags = 0x3F;

// Says when a screen's transition has ended and the screen takes input
// (until then the transition takes every key and click): the window tests
// wait for it.
const LogChannel& screens_log() {
    // The channel is a function-local static, created on first use.
    static const LogChannel channel("LarkUi.Screens", log_information);
    return channel;
}

// Called when control() finds no root control, which is the case once the BasicScreen destructor
// has reset it; it throws and never returns.
[[noreturn]] void no_control_installed() {
    throw_logic_error_at(SourceLocation{"larkui\\gui\\BasicScreen", 127,
                                        "tovre::larkui::BasicScreen::control"},
                         "There is no control installed.");
}

}  // namespace

// ------------------------------------------------------------ push effects

PushScreenEffect::~PushScreenEffect() = default;
// The base effect does nothing, and its step returns false, so a base effect ends on its first
// step.
void PushScreenEffect::start() {}
bool PushScreenEffect::step() { return false; }
void PushScreenEffect::on_draw(Lark::Graphics&) {}

PushScreenEffectControl::PushScreenEffectControl() = default;
PushScreenEffectControl::~PushScreenEffectControl() = default;

void PushScreenEffectControl::draw(Lark::Graphics& g) {
    // Marks the frame as drawn; on_calculate uses this to step the effect at most once per drawn
    // frame.
    drawn_ = true;
    if (effect_) effect_->on_draw(g);
}

// Every event is wanted and consumed. Because this control is attached after the screen's
// controls, it is collected first and becomes the consumer, and ScreenControl ignores events that
// already have a consumer.
void PushScreenEffectControl::accept_event(EventResult& result, events::Event&) { result.set(true); }
void PushScreenEffectControl::wants_event(EventResult& result, events::Event& event) {
    accept_event(result, event);
}
void PushScreenEffectControl::handle_event(EventResult& result, events::Event& event) {
    accept_event(result, event);
}

void PushScreenEffectControl::set_effect(PushScreenEffect* effect) {
    effect_ = effect;
    // Clearing drawn_ makes the first step of a new effect wait for a draw.
    drawn_ = false;
}

// ------------------------------------------------------------ root control

ScreenControl::ScreenControl(const std::string& skin_path, BasicScreen& screen)
    : Control(skin_path), screen_(screen) {
    // With an empty skin path no background is looked up.
    if (!skin_path.empty()) {
        Skin* skin = Skin::primary();
        const std::string image_node = skin_path + "/background-image";
        // A background node with a path value comes first, and its shared image is kept alive
        // here. Otherwise the resource manager is asked for skin_path plus /background, and that
        // image is not held by this control.
        if (skin && skin->has_value(image_node, "path")) {
            kept_background_ = skin->node_image_ptr(image_node);
            background_ = kept_background_.get();
        } else if (Lark::ResourceManager* resources = screen.screen_system().resource_manager()) {
            background_ = resources->find_image(skin_path + "/background").get_image();
        }
    }
    // Only a control that the skin left at 0x0 takes the background's size.
    if (dimensions() == IntSize{0, 0} && background_)
        set_dimensions({background_->get_width(), background_->get_height()});
}

ScreenControl::~ScreenControl() {
    // The widget is detached only while it is still a child of the manager.
    if (widget()->parent == &screen_.screen_system().widget_manager())
        screen_.screen_system().widget_manager().detach_child(widget());
}

// Every event is wanted, so an enabled, shown root is always collected as a receiver.
void ScreenControl::wants_event(EventResult& result, events::Event&) { result.set(true); }

void ScreenControl::handle_event(EventResult& result, events::Event& event) {
    // A screen that is not on top marks the event consumed only when it is modal. The top screen
    // always consumes, but it reacts only to events that no earlier receiver, such as its own
    // children, already consumed.
    result.set(screen_.is_modal());
    if (!screen_.is_top()) return;
    result.set(true);
    if (event.consumer()) return;
    if (dynamic_cast<SelectPressEvent*>(&event)) {
        screen_.on_select_press();
    } else if (auto* key = dynamic_cast<KeyPressEvent*>(&event)) {
        if (key->key() == key_enter) screen_.on_accept_key();
        else if (key->key() == key_escape) screen_.on_cancel_key();
    }
}

void ScreenControl::draw(Lark::Graphics& g) {
    // The background is drawn at its own size when that matches the control and stretched to the
    // control otherwise; the screen then draws on top of it.
    if (background_) {
        const IntSize size = dimensions();
        const int w = background_->get_width(), h = background_->get_height();
        if (w == size.width && h == size.height)
            g.draw_image(background_, 0, 0);
        else
            g.draw_image_stretched(background_, Lark::IntRect(0, 0, size.width, size.height),
                                   Lark::IntRect(0, 0, w, h));
    }
    screen_.on_screen_control_draw(g);
}

void ScreenControl::on_mouse_move(int x, int y) { screen_.on_mouse_move(x, y); }

void ScreenControl::set_background_image(Lark::Image* image) {
    background_ = image;
    // Dropping kept_background_ releases a held skin image, so the caller must keep the new image
    // alive.
    kept_background_.reset();
    request_redraw();
}

void ScreenControl::set_centered(bool centered) {
    centered_ = centered;
    // Turning centring off leaves the position where it is. Centring uses the current size: a
    // 400x300 control on an 800x600 screen is placed at (200, 150).
    if (!centered) return;
    const math::Dimensions2<int> screen = screen_size();
    const IntSize size = dimensions();
    set_position({screen.width / 2 - size.width / 2, screen.height / 2 - size.height / 2});
}

// ------------------------------------------------------------ screens

struct BasicScreen::Impl_ {
    ScreenSystem& system;
    std::string skin_path;
    std::unique_ptr<Lark::MemoryImage> shade_image;
    std::unique_ptr<StaticImage> shade_control;
    std::unique_ptr<ScreenControl> root;
    // The shade as a fraction of 255, kept beside the integer alpha.
    float shade = 0.0f;
    // The shade's pixels are written when it is first shown or looked at
    // (most screens never show theirs).
    int shade_alpha = 0;
    bool shade_written = false;

    // Fills every pixel with the shade alpha in the top byte and zero in the rest; only the low 8
    // bits of the alpha are used. For example, alpha 64 gives 0x40000000, and alpha 0 leaves the
    // image cleared.
    void write_shade() {
        if (shade_written) return;
        shade_written = true;
        Lark::MemoryImage& image = *shade_image;
        image.clear();
        if (shade_alpha > 0) {
            uint32_t* pixels = image.get_bits();
            const uint32_t value = uint32_t(shade_alpha & 0xFF) << 24;
            for (size_t i = 0, n = image.pixel_count(); i < n; ++i) pixels[i] = value;
            image.bits_changed();
        }
    }
    PushScreenEffect* effect = nullptr;
    std::unique_ptr<PushScreenEffectControl> effect_control;

    explicit Impl_(ScreenSystem& s) : system(s) {}
};

BasicScreen::BasicScreen(ScreenSystem& system, const std::string& skin_path)
    : screens::Screen(system), impl_(std::make_unique<Impl_>(system)) {
    impl_->skin_path = skin_path;
    const math::Dimensions2<int> screen = screen_size();
    impl_->shade_image = std::make_unique<Lark::MemoryImage>();
    impl_->shade_image->create(screen.width, screen.height);
    // Each modal screen already open lowers the default shade: 128 with none, 64 with one and 42
    // with two. The count does not yet include this screen, which is attached later.
    set_shade_alpha(128 / (system.modal_count() + 1));
    // An empty node makes the shade control load nothing from the skin. set_image then sizes it to
    // the full-screen shade image, and it stays hidden until it is needed.
    impl_->shade_control = std::make_unique<StaticImage>(std::string());
    impl_->shade_control->set_image(impl_->shade_image.get());
    impl_->shade_control->hide();
    impl_->root = std::make_unique<ScreenControl>(skin_path, *this);
    impl_->effect_control = std::make_unique<PushScreenEffectControl>();
    // The effect control covers the whole screen, so it sits in front of everything while it is
    // attached.
    impl_->effect_control->set_position({0, 0});
    impl_->effect_control->set_dimensions({screen.width, screen.height});
}

BasicScreen::~BasicScreen() {
    Lark::WidgetManager& manager = impl_->system.widget_manager();
    // The effect and shade widgets are detached before their controls are freed. Resetting root
    // runs ScreenControl's destructor, which detaches the root widget.
    manager.detach_child(impl_->effect_control->widget());
    if (manager.has_child(impl_->shade_control->widget()))
        manager.detach_child(impl_->shade_control->widget());
    impl_->skin_path.clear();
    impl_->root.reset();
    impl_->effect_control.reset();
    impl_->shade_control.reset();
    impl_->shade_image.reset();
}

ScreenControl& BasicScreen::control() const {
    if (!impl_->root) no_control_installed();
    return *impl_->root;
}

void BasicScreen::show_control(bool shown) {
    // For a modal screen the shade is shown and hidden together with the root control; its pixels
    // are written just before it is shown.
    if (is_modal()) {
        if (shown) impl_->write_shade();
        impl_->shade_control->set_shown(shown);
    }
    control().set_shown(shown);
}

void BasicScreen::set_shade_alpha(int alpha) {
    impl_->shade_alpha = alpha;
    // The shade is marked stale and written again at once only when it is visible; otherwise the
    // write waits until the shade is shown or asked for.
    impl_->shade_written = false;
    // shade_control is still null when the constructor sets the first alpha, which is why it is
    // checked here and below.
    if (impl_->shade_control && impl_->shade_control->is_shown()) impl_->write_shade();
    impl_->shade = float(alpha) / 255.0f;
    if (impl_->shade_control) impl_->shade_control->request_redraw();
}

// Rounds to the nearest alpha: 0.5 gives 127.5 + 0.5 = 128.
void BasicScreen::set_shade(float shade) { set_shade_alpha(tovre::math::saturating_int<int>(shade * 255.0f + 0.5f)); }
float BasicScreen::shade() const { return impl_->shade; }
IntSize BasicScreen::size() const { return control().dimensions(); }
ScreenSystem& BasicScreen::screen_system() const { return impl_->system; }
const std::string& BasicScreen::skin_path() const { return impl_->skin_path; }
StaticImage& BasicScreen::shade_control() const {
    // The accessors write pending pixels first, so callers always see the current shade.
    impl_->write_shade();
    return *impl_->shade_control;
}
Lark::MemoryImage& BasicScreen::shade_image() const {
    impl_->write_shade();
    return *impl_->shade_image;
}
PushScreenEffectControl& BasicScreen::effect_control() const { return *impl_->effect_control; }
PushScreenEffect* BasicScreen::running_effect() const { return impl_->effect; }

void BasicScreen::on_enabled() {
    ScreenControl& root = control();
    // While an effect runs, the shade is not shown here; stop_effect later shows it through
    // show_control.
    if (is_modal() && !impl_->effect) {
        impl_->write_shade();
        impl_->shade_control->set_shown(true);
    }
    root.widget()->flags_mod = {all_widget_flags, 0};
    root.request_redraw();
}

void BasicScreen::on_disabled() {
    ScreenControl& root = control();
    // A running effect is stopped first, which shows the controls again through show_control,
    // before the shade is hidden.
    if (impl_->effect) stop_effect();
    if (is_modal()) impl_->shade_control->hide();
    root.widget()->flags_mod = {0, all_widget_flags};
    root.request_redraw();
}

void BasicScreen::on_activated() {
    impl_->system.set_cursor(0);
    // Only a modal screen is centred; set_centered(false) leaves the position of the others as it
    // is.
    control().set_centered(is_modal());
}

// Needs a running effect, because it uses the pointer directly. running is cleared before the
// pointer is dropped, and the effect object is not deleted here.
void BasicScreen::stop_effect() {
    impl_->system.widget_manager().detach_child(impl_->effect_control->widget());
    impl_->effect->running = false;
    impl_->effect = nullptr;
    show_control(true);
}

void BasicScreen::on_calculate() {
    if (!impl_->effect) return;
    PushScreenEffectControl& shown = *impl_->effect_control;
    shown.request_redraw();
    if (!shown.was_drawn()) return;  // at most one step per drawn frame
    shown.clear_drawn();
    // A true result keeps the effect going; false ends it, and the screen starts taking input.
    if (impl_->effect->step()) return;
    stop_effect();
    screens_log().entry() << "\"" << skin_path() << "\" takes input" << std::endl;
    on_push_effect_finished();
}

void BasicScreen::attach_shade() {
    impl_->system.widget_manager().attach_child(impl_->shade_control->widget());
}

void BasicScreen::detach_shade() {
    impl_->system.widget_manager().detach_child(impl_->shade_control->widget());
}

void BasicScreen::start_push_effect() {
    // A null effect leaves the screen shown and taking input at once. Otherwise the effect control
    // is attached after the screen's widgets, the controls and shade are hidden, and running is
    // set only after start.
    PushScreenEffect* effect = create_push_effect();
    if (!effect) return;
    impl_->system.widget_manager().attach_child(impl_->effect_control->widget());
    impl_->effect_control->set_effect(effect);
    impl_->effect = effect;
    show_control(false);
    effect->start();
    effect->running = true;
}

Lark::MemoryImage* create_screen_image(BasicScreen& screen) {
    // Draws the root control into a new image of the screen's size. The root is shown for the draw
    // so that a hidden screen renders too, and its shown state is restored after the Graphics
    // scope closes. The caller owns the returned image.
    ProfileScope scope("create_screen_image");
    const IntSize size = screen.size();
    auto image = std::make_unique<Lark::MemoryImage>();
    image->create(size.width, size.height);
    image->clear();
    ScreenControl& root = screen.control();
    const bool was_shown = root.is_shown();
    root.set_shown(true);
    {
        Lark::Graphics g(image.get());
        root.draw_to(g, 0, 0);
    }
    root.set_shown(was_shown);
    return image.release();
}

// ------------------------------------------------------------ screen system

struct ScreenSystem::Impl_ {
    Lark::WidgetManager* widget_manager;
    Lark::ResourceManager* resource_manager;
    Input input;
    int saved_cursor = 0;
    int modal_count = 0;
    // The event being delivered; nested deliveries save and restore it.
    events::Event* current_event = nullptr;
    boost::shared_ptr<Tooltip> shown_tooltip;
};

ScreenSystem::ScreenSystem(Lark::WidgetManager* widget_manager, Lark::ResourceManager* resource_manager)
    : impl_(std::make_unique<Impl_>()) {
    impl_->widget_manager = widget_manager;
    impl_->resource_manager = resource_manager;
}

// The shown tooltip is released before the rest of the state.
ScreenSystem::~ScreenSystem() { impl_->shown_tooltip.reset(); }

Input& ScreenSystem::input() { return impl_->input; }
Lark::WidgetManager& ScreenSystem::widget_manager() const { return *impl_->widget_manager; }
Lark::ResourceManager* ScreenSystem::resource_manager() const { return impl_->resource_manager; }
int ScreenSystem::modal_count() const { return impl_->modal_count; }

int ScreenSystem::get_cursor() const {
    const Lark::WidgetManager& manager = *impl_->widget_manager;
    // The application's cursor is used when there is one, otherwise the manager's.
    return manager.app ? manager.app->get_cursor() : manager.cursor_kind();
}

void ScreenSystem::set_cursor(int kind) {
    // A cursor kind that is already set is not set again.
    if (kind != get_cursor()) impl_->widget_manager->set_cursor(kind);
}

void ScreenSystem::set_wait_cursor(bool restore) {
    if (restore) {
        // Restoring goes back to the kind saved by the last non-restore call, or to 0 if none was
        // saved.
        set_cursor(impl_->saved_cursor);
    } else {
        impl_->saved_cursor = get_cursor();
        set_cursor(cursor_wait);
    }
}

void ScreenSystem::process_message(uint32_t message, uint64_t wparam, int64_t lparam) {
    translate_message(impl_->input, *this, message, wparam, lparam);
}

void ScreenSystem::window_to_app_point(int& x, int& y) const {
    impl_->widget_manager->window_to_app_point(x, y);
}

void ScreenSystem::attach_pushed(BasicScreen& screen, bool modal) {
    // The shade is attached first and then the root, so the root lies above its shade among the
    // manager's children. The modal count rises before the effect starts.
    screen.attach_shade();
    impl_->widget_manager->attach_child(screen.control().widget());
    if (modal) ++impl_->modal_count;
    screen.start_push_effect();
}

void ScreenSystem::on_screen_pushed(screens::Screen* screen) {
    if (auto* basic = dynamic_cast<BasicScreen*>(screen)) attach_pushed(*basic, false);
}

void ScreenSystem::on_modal_screen_pushed(screens::Screen* screen) {
    if (auto* basic = dynamic_cast<BasicScreen*>(screen)) attach_pushed(*basic, true);
}

void ScreenSystem::on_screen_popping() {
    // Works on the screen that is still on top as it leaves; the modal count drops only for a
    // modal screen.
    auto* basic = dynamic_cast<BasicScreen*>(top_screen());
    if (!basic) return;
    impl_->widget_manager->detach_child(basic->control().widget());
    basic->detach_shade();
    if (basic->is_modal()) --impl_->modal_count;
    basic->on_popped();
}

// ---- delivery ----

events::Event* ScreenSystem::current_event() const { return impl_->current_event; }

void ScreenSystem::collect_receivers(Control& control, events::Event& event,
                                     std::vector<Control::WeakHandle>& receivers) {
    // A disabled or hidden control excludes its whole subtree.
    if (!control.is_enabled() || !control.is_shown()) return;
    auto& children = control.widget()->children;
    // Children are visited last-attached first and before their parent, so the list runs from the
    // topmost, innermost controls outward.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if (Control* child = control_of(*it)) collect_receivers(*child, event, receivers);
    EventResult wanted;
    control.wants_event(wanted, event);
    if (wanted) receivers.push_back(control.weak_handle());
}

void ScreenSystem::deliver_event(events::Event& event) {
    // While actions are pending, the event is dropped without any delivery.
    if (!no_pending_actions()) return;
    // The outer event is restored at the end, so a handler that delivers another event leaves
    // current_event as it found it.
    events::Event* outer = impl_->current_event;
    impl_->current_event = &event;
    // The list is local, so that a handler may deliver another event.
    std::vector<Control::WeakHandle> receivers;
    auto& top_level = impl_->widget_manager->children;
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it)
        if (Control* control = control_of(*it)) collect_receivers(*control, event, receivers);
    event.set_consumer(nullptr);
    for (const Control::WeakHandle& handle : receivers) {
        Control* control = handle.get();
        if (!control) continue;  // destroyed by an earlier handler
        EventResult consumed;
        control->handle_event(consumed, event);
        // Every receiver still gets the event. Only the first that reports consumption becomes its
        // consumer, and later handlers can check consumer().
        if (consumed && !event.consumer()) event.set_consumer(control);
    }
    impl_->current_event = outer;
}

// ---- tooltips ----

const boost::shared_ptr<Tooltip>& ScreenSystem::shown_tooltip() const { return impl_->shown_tooltip; }

boost::shared_ptr<Tooltip> ScreenSystem::find_tooltip_in(Control& control, const IntPoint& point) {
    // The topmost, innermost control under the point that supplies a tooltip wins; a parent's own
    // tooltip is asked for only when none of its children supplies one.
    if (!control.is_enabled() || !control.is_shown() || !control.contains_point(point)) return {};
    auto& children = control.widget()->children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (Control* child = control_of(*it)) {
            boost::shared_ptr<Tooltip> found = find_tooltip_in(*child, point);
            if (found) return found;
        }
    }
    boost::shared_ptr<Tooltip> own;
    control.tooltip(own);
    return own;
}

boost::shared_ptr<Tooltip> ScreenSystem::find_tooltip(const IntPoint& point) {
    auto& top_level = impl_->widget_manager->children;
    for (auto it = top_level.rbegin(); it != top_level.rend(); ++it) {
        Control* control = control_of(*it);
        if (!control) continue;
        boost::shared_ptr<Tooltip> found = find_tooltip_in(*control, point);
        if (found) return found;
        // Screens below the topmost attached one show no tooltips.
        if (dynamic_cast<ScreenControl*>(control)) break;
    }
    return {};
}

void ScreenSystem::show_tooltip(const boost::shared_ptr<Tooltip>& tooltip, int x, int y) {
    impl_->shown_tooltip = tooltip;
    // Any earlier popup is removed before the new tooltip becomes the popup.
    impl_->widget_manager->remove_popup_widget();
    impl_->widget_manager->set_popup_widget(tooltip->widget());
    place_tooltip(*tooltip, x, y);
}

void ScreenSystem::place_tooltip(Control& control, int x, int y) {
    const IntSize size = control.dimensions();
    const int app_width = screen_size().width;
    // The tooltip is centred on x, with its bottom edge 2 pixels below y, and clamped to the
    // screen's left, right and top. For example, a 100x40 tooltip at (30, 20) on an 800-wide
    // screen gets left -20, clamped to 0, and top 20 + 2 - 40 = -18, clamped to 0.
    int left = x - size.width / 2;
    if (left < 0) left = 0;
    if (left + size.width > app_width) left = app_width - size.width;
    int top = y + 2 - size.height;
    if (top < 0) top = 0;
    control.set_position({left, top});
}

void ScreenSystem::close_tooltip() {
    impl_->shown_tooltip.reset();
    impl_->widget_manager->remove_popup_widget();
}

void ScreenSystem::check_hover(int x, int y) {
    // The tooltip closes as soon as the point leaves its area.
    if (impl_->shown_tooltip && !impl_->shown_tooltip->contains_point({x, y})) close_tooltip();
}

void ScreenSystem::hover_at(int x, int y) {
    // A tooltip whose popup the manager has already dropped is forgotten here, so the search below
    // runs again.
    if (impl_->shown_tooltip && !impl_->widget_manager->popup_widget) impl_->shown_tooltip.reset();
    // While the cursor rests on the shown tooltip, that tooltip is kept.
    if (impl_->shown_tooltip && impl_->shown_tooltip->contains_point({x, y})) return;
    boost::shared_ptr<Tooltip> found = find_tooltip({x, y});
    if (found)
        show_tooltip(found, x, y);
    else
        close_tooltip();
}

}  // namespace tovre::larkui
