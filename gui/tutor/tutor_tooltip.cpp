/*
 * Builds the tutor's tooltips, places them by a point, and runs the overlay screen that carries
 * them. A TutorTooltip keeps its text, font, OK button and its close-time duties (light point,
 * paused game, callback) in Impl, and Impl::layout recomputes its size whenever the text or width
 * limit changes. The builders set the text first, because that lays the tooltip out, and then
 * position it from the resulting dimensions. EmptyScreen holds the tooltips and a veil image, cuts
 * each clear region out of the veil as a tooltip is added, and finishes once no tooltip is
 * enabled.
 */
#include "gui/tutor/tutor_tooltip.h"

#include <algorithm>
#include <exception>

#include "framework/font/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "gui/app/screen_system.h"
#include "gui/play/game_desktop.h"
#include "gui/play/lighting.h"
#include "gui/tutor/tutor.h"
#include "larkui/buttons.h"
#include "larkui/skin.h"
#include "larkui/statics.h"
#include "tovre/profiler.h"

namespace tovre::varnok::gui {

const std::string g_tutor_tooltip_node = "menu/tutor/tooltip";
const std::string g_tutor_pointer_tooltip_node = "menu/tutor/tooltip_with_pointer";
const std::string g_empty_screen_node = "menu/empty_screen";

namespace {

// Character-set argument passed to the fallback SysFont.
constexpr int32_t ansi_char_set = 0;
constexpr int pointer_margin = 20;
// The screen the pointer tooltips must fit, whatever the window's size.
constexpr int fit_width = 800, fit_height = 600;

}  // namespace

// ------------------------------------------------------------ the tooltip

struct TutorTooltip::Impl {
    // The OK button takes the fixed node g_tutor_tooltip_node + "/ok" whatever node the tooltip
    // itself uses.
    Impl(TutorTooltip& o) : owner(o), text(new larkui::StaticText()), ok_button(&o, g_tutor_tooltip_node + "/ok") {}

    // Text width, fit, content; then the tooltip's size and the OK button.
    void layout();

    TutorTooltip& owner;
    boost::shared_ptr<larkui::StaticText> text;
    // Set only when the skin has no font for the node; the text keeps a raw pointer to it, so the
    // destructor detaches the text first.
    std::unique_ptr<Lark::Font> own_font;
    larkui::ImageTextPushButton ok_button;
    // 0 means a third of the screen width, read again at every layout.
    int max_width = 0;
    GameDesktop* light_desktop = nullptr;
    // Non-null only after light_point; close removes this same point.
    std::shared_ptr<math::Point2<int>> light_point;
    bool pauses = false;
    Tutor* tutor = nullptr;
    boost::function<void()> on_close;
    larkui::IntPoint region_position{0, 0};
    boost::shared_ptr<Lark::Image> region;
    // Guards close so its effects happen once.
    bool closed = false;
};

// Example: all paddings 10, text 200 x 40, button 80 x 24 give width max(220, 100) = 220, height
// 10 + 40 + 20 + 24 = 94 and the button at (70, 60), with bottom padding both above and below the
// button.
void TutorTooltip::Impl::layout() {
    const int pl = owner.padding_left(), pt = owner.padding_top();
    const int pr = owner.padding_right(), pb = owner.padding_bottom();
    // The limit is given with zero height and fit_to_text is left to size the control to its text.
    text->set_dimensions({max_width != 0 ? max_width : larkui::screen_size().width / 3, 0});
    text->fit_to_text();
    owner.set_content(text);
    text->set_position({pl, pt});
    const larkui::IntSize t = text->dimensions();
    const larkui::IntSize ok = ok_button.dimensions();
    const int width = std::max(pl + pr + t.width, ok.width + pr + pl);
    owner.set_dimensions({width, pt + t.height + 2 * pb + ok.height});
    ok_button.set_position({(width - ok.width) / 2, pt + t.height + pb});
}

// Font and colour are set before the first layout because layout measures the text.
TutorTooltip::TutorTooltip(const std::string& node) : larkui::Tooltip(node), impl_(std::make_unique<Impl>(*this)) {
    impl_->ok_button.set_on_click([this] { close(); });
    larkui::Skin& skin = *larkui::Skin::primary();
    impl_->text->set_position({padding_left(), padding_top()});
    impl_->text->set_text(skin.text(node + "/text"));
    Lark::Font* font = nullptr;
    // A font lookup that throws means the node has no font resource, and the tooltip makes its
    // own.
    try {
        font = skin.font(node + "/font");
    } catch (const std::exception&) {
        impl_->own_font = std::make_unique<Lark::SysFont>("SansSerif", 14, ansi_char_set, false, false, false);
        font = impl_->own_font.get();
    }
    impl_->text->set_font(font);
    impl_->text->set_color(skin.color(node + "/text"));
    impl_->layout();
}

// Runs before impl_ is destroyed, so the text is detached while own_font still exists.
TutorTooltip::~TutorTooltip() {
    // The text goes before the font it draws with.
    set_content({});
    impl_->text->remove_from_parent();
}

// Relayouts at once, so dimensions() is current right after this call.
void TutorTooltip::set_text(const std::string& text) {
    impl_->text->set_text(text);
    impl_->layout();
}
const std::string& TutorTooltip::text() const { return impl_->text->text(); }

void TutorTooltip::set_max_width(int width) {
    impl_->max_width = width;
    impl_->layout();
}
int TutorTooltip::max_width() const { return impl_->max_width; }
// Called after a flip, so the size follows the mirrored frame.
void TutorTooltip::relayout() { impl_->layout(); }

void TutorTooltip::set_clear_region(const larkui::IntPoint& position, const boost::shared_ptr<Lark::Image>& image) {
    impl_->region_position = position;
    impl_->region = image;
}
const larkui::IntPoint& TutorTooltip::clear_region_position() const { return impl_->region_position; }
const boost::shared_ptr<Lark::Image>& TutorTooltip::clear_region_image() const { return impl_->region; }

// Only the desktop pointer is kept; forget_owner clears it so a later close skips the removal.
void TutorTooltip::light_point(GameDesktop& desktop, const math::Point2<int>& point) {
    impl_->light_desktop = &desktop;
    impl_->light_point = std::make_shared<math::Point2<int>>(point);
    desktop.lighting().add_light_point(point);
}

void TutorTooltip::set_on_close(boost::function<void()> callback) { impl_->on_close = std::move(callback); }

void TutorTooltip::pause_with_tutor(Tutor& tutor) {
    impl_->pauses = true;
    impl_->tutor = &tutor;
    // Resumed in close, only while pauses and tutor are still set.
    tutor.pause_game();
}

// Close order matters: the light and pause are undone and the callback runs before disable, and
// disabling is what lets EmptyScreen::on_calculate see the tooltip as finished.
void TutorTooltip::close() {
    // Once only: a tooltip the player closed stays in its lesson's list, and
    // the lesson may close its tooltips again later.
    if (impl_->closed) return;
    impl_->closed = true;
    if (impl_->light_desktop && impl_->light_point) impl_->light_desktop->lighting().remove_light_point(*impl_->light_point);
    if (impl_->pauses && impl_->tutor) impl_->tutor->resume_game();
    if (impl_->on_close) impl_->on_close();
    disable();
    hide();
    remove_from_parent();
}

bool TutorTooltip::closed() const { return impl_->closed; }

// The light_point copy stays, but with no desktop close cannot remove it.
void TutorTooltip::forget_owner() {
    impl_->on_close.clear();
    impl_->pauses = false;
    impl_->tutor = nullptr;
    impl_->light_desktop = nullptr;
}
larkui::ImageTextPushButton& TutorTooltip::ok_button() const { return impl_->ok_button; }
larkui::StaticText& TutorTooltip::text_control() const { return *impl_->text; }
bool TutorTooltip::uses_fallback_font() const { return impl_->own_font != nullptr; }

// ------------------------------------------------------------ builders

TutorTooltipPtr make_tooltip(const std::string& text, int left, int top, int right, int bottom) {
    // Example: box (0, 0, 800, 600) and a 220 x 94 tooltip give position (290, 253).
    auto tooltip = std::make_shared<TutorTooltip>(g_tutor_tooltip_node);
    tooltip->set_text(text);
    const larkui::IntSize d = tooltip->dimensions();
    tooltip->set_position({left + ((right - left) - d.width) / 2, top + ((bottom - top) - d.height) / 2});
    return tooltip;
}

TutorTooltipPtr make_pointer_tooltip(const std::string& text, const math::Point2<int>& point,
                                     const larkui::IntPoint& region_position,
                                     const boost::shared_ptr<Lark::Image>& region) {
    auto tooltip = std::make_shared<TutorTooltip>(g_tutor_pointer_tooltip_node);
    // Stored before placement; add_tooltip reads it later to cut the veil.
    tooltip->set_clear_region(region_position, region);
    tooltip->set_text(text);
    // Placement uses the real screen size, and the check below then tests the fixed 800 x 600
    // screen.
    place_tooltip_at(*tooltip, point.x, point.y, pointer_margin);
    const larkui::IntPoint p = tooltip->position();
    const larkui::IntSize d = tooltip->dimensions();
    // A box that ends exactly at the right or bottom edge (where the
    // placement pulls one in) is wholly inside: only one that passes an edge
    // goes to the corner, where it would point at nothing.
    if (p.x < 0 || p.x + d.width > fit_width || p.y < 0 || p.y + d.height > fit_height)
        tooltip->set_position({0, 0});
    return tooltip;
}

TutorTooltipPtr make_lit_pointer_tooltip(const std::string& text, GameDesktop& desktop,
                                         const math::Point2<int>& point, const larkui::IntPoint& region_position,
                                         const boost::shared_ptr<Lark::Image>& region) {
    auto tooltip = make_pointer_tooltip(text, point, region_position, region);
    // The light goes at the same point the tooltip points to.
    tooltip->light_point(desktop, point);
    return tooltip;
}

// Example on a 1024 x 768 screen, tooltip 220 x 94, margin 20: point (400, 300) gives (200, 206)
// in one round; point (100, 300) gives left -100, so the frame flips horizontally and the next
// round places it at (80, 206).
void place_tooltip_at(TutorTooltip& tooltip, int x, int y, int margin) {
    const larkui::IntSize screen = larkui::screen_size();
    const int W = screen.width, H = screen.height;
    // At most three rounds: a mirroring happens once per direction.
    for (;;) {
        // A tall tooltip gets a wider limit, which makes it shorter; the check repeats each round
        // with the same result.
        if (2 * tooltip.dimensions().height > H) tooltip.set_max_width((2 * W) / 3);
        const int w = tooltip.dimensions().width, h = tooltip.dimensions().height;
        const bool mh = tooltip.is_flipped_horizontally(), mv = tooltip.is_flipped_vertically();
        // Once flipped, placement is fixed per flip combination and the loop ends without edge
        // checks.
        if (mh || mv) {
            if (mh && mv)
                tooltip.set_position({x - margin, y});
            else if (mh)
                tooltip.set_position({x - margin, y - h});
            else
                tooltip.set_position({x + margin - w, y});
            return;
        }
        int left = x + margin - w, top = y - h;
        tooltip.set_position({left, top});
        bool clamped = false;
        // An overflow on the right is clamped instead of mirrored.
        if (left + w > W) {
            left = W - w;
            clamped = true;
        }
        // Only possible when y lies below the screen; the box is pulled up to the bottom edge with
        // the clamped left, and no mirroring is tried.
        if (top + h > H) {
            tooltip.set_position({left, H - h});
            return;
        }
        if (clamped) {
            tooltip.set_position({left, top});
            return;
        }
        bool mirrored = false;
        // Left and top are tested separately, so both flips can happen in one round.
        if (left < 0) {
            tooltip.flip_horizontally();
            tooltip.relayout();
            mirrored = true;
        }
        if (top < 0) {
            tooltip.flip_vertically();
            tooltip.relayout();
            mirrored = true;
        }
        // Nothing mirrored means the first position stands.
        if (!mirrored) return;
    }
}

void cut_clear_region(Lark::MemoryImage& veil, int x, int y, Lark::Image& region) {
    // An empty region leaves the veil untouched.
    const int rw = region.get_width(), rh = region.get_height();
    if (rw <= 0 || rh <= 0) return;
    // Drawing the region into a cleared MemoryImage gives raw 32-bit pixels whose top byte is read
    // as alpha.
    Lark::MemoryImage copy;
    copy.create(rw, rh);
    copy.clear();
    {
        Lark::Graphics g(&copy);
        g.draw_image(&region, 0, 0);
    }
    const uint32_t* in = copy.get_bits();
    uint32_t* out = veil.get_bits();
    const int vw = veil.get_width(), vh = veil.get_height();
    for (int j = 0; j < rh; ++j) {
        const int ty = y + j;
        if (ty < 0 || ty >= vh) continue;
        for (int i = 0; i < rw; ++i) {
            const int tx = x + i;
            if (tx < 0 || tx >= vw) continue;
            const uint32_t a = in[size_t(j) * size_t(rw) + size_t(i)] >> 24;
            uint32_t& px = out[size_t(ty) * size_t(vw) + size_t(tx)];
            const uint32_t v = px >> 24;
            // (255 - a) x v / 255, halves rounded up.
            const uint32_t cut = (2 * (255 - a) * v + 255) / 510;
            px = (cut << 24) | (px & 0x00ffffffu);
        }
    }
    // Both calls follow the pixel edits, as in the constructor.
    veil.bits_changed();
    veil.commit_bits();
}

// ------------------------------------------------------------ the overlay

struct EmptyScreen::Impl {
    Impl(EmptyScreen& s, Tutor& t) : screen(s), tutor(&t) {}
    EmptyScreen& screen;
    // Null after forget_tutor, and then the end of the lesson is not reported.
    Tutor* tutor;
    std::vector<TutorTooltipPtr> tooltips;
    Lark::MemoryImage veil;
    // Keeps the pop and end_lesson to a single call.
    bool finished = false;
};

EmptyScreen::EmptyScreen(ScreenSystem& system, Tutor& tutor)
    : BasicScreen(system, g_empty_screen_node), impl_(std::make_unique<Impl>(*this, tutor)) {
    set_shade(0.0f);
    // The root draws a half-transparent veil: what lies below shows through.
    control().widget()->has_alpha = true;
    const larkui::IntSize size = this->size();
    impl_->veil.create(size.width, size.height);
    uint32_t* px = impl_->veil.get_bits();
    // 128 << 24 is alpha 128 with zero colour; negative sizes are clamped to 0 so the count cannot
    // wrap.
    std::fill(px, px + size_t(std::max(size.width, 0)) * size_t(std::max(size.height, 0)), uint32_t(128) << 24);
    impl_->veil.bits_changed();
    impl_->veil.commit_bits();
}

// Tooltips are detached from the root control so none stays attached to a screen that is gone.
EmptyScreen::~EmptyScreen() {
    for (const TutorTooltipPtr& tooltip : impl_->tooltips) tooltip->remove_from_parent();
}

// Cuts accumulate across tooltips and are not restored when a tooltip closes.
void EmptyScreen::add_tooltip(const TutorTooltipPtr& tooltip) {
    control().add_child(*tooltip);
    impl_->tooltips.push_back(tooltip);
    if (const boost::shared_ptr<Lark::Image>& region = tooltip->clear_region_image()) {
        const larkui::IntPoint at = tooltip->clear_region_position();
        cut_clear_region(impl_->veil, at.x, at.y, *region);
    }
}

const std::vector<TutorTooltipPtr>& EmptyScreen::tooltips() const { return impl_->tooltips; }
Lark::MemoryImage& EmptyScreen::veil() const { return impl_->veil; }
void EmptyScreen::forget_tutor() { impl_->tutor = nullptr; }

// With no tooltips at all the screen finishes on its first calculation; the pop is only queued, so
// the screen still exists when end_lesson runs.
void EmptyScreen::on_calculate() {
    BasicScreen::on_calculate();
    if (impl_->finished) return;
    for (const TutorTooltipPtr& tooltip : impl_->tooltips)
        if (tooltip->is_enabled()) return;
    impl_->finished = true;
    screen_system().queue_pop_screen();
    if (impl_->tutor) impl_->tutor->end_lesson();
}

void EmptyScreen::on_screen_control_draw(Lark::Graphics& g) {
    ProfileScope scope("EmptyScreen::on_screen_control_draw()");
    // The veil is drawn at the origin and covers the whole screen.
    g.draw_image(&impl_->veil, 0, 0);
}

}  // namespace tovre::varnok::gui
