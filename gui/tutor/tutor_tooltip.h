// What a lesson says: tutor tooltips (a framed text with an OK button,
// centred in a box or pointing at a point) and the overlay screen that
// carries them while a lesson is taught. The overlay darkens the whole
// screen (black at alpha 128) except where a tooltip asks for a clear
// region, so that the part being explained stands out; once the player
// has closed every tooltip it pops itself and ends the tutor's lesson.
//
//   auto tip = make_pointer_tooltip(text, {400, 300}, {350, 250}, region);
//   auto overlay = std::make_shared<EmptyScreen>(system, tutor);
//   overlay->add_tooltip(tip);
//   controller.push_modal_screen(overlay);
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "gui/app/basic_screen.h"
#include "larkui/tooltip.h"
#include "tovre/math/point2.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {
class ImageTextPushButton;
class StaticText;
}  // namespace tovre::larkui

namespace tovre::varnok {
class Tutor;
}

namespace tovre::varnok::gui {

class GameDesktop;
class ScreenSystem;

extern const std::string g_tutor_tooltip_node;          // "menu/tutor/tooltip"
extern const std::string g_tutor_pointer_tooltip_node;  // "menu/tutor/tooltip_with_pointer"
extern const std::string g_empty_screen_node;           // "menu/empty_screen"

class TutorTooltip : public larkui::Tooltip {
public:
    // The frame of the node, its text (node + "/text" in the text table) in
    // the font resource node + "/font" (else a 14-point "SansSerif" of its
    // own) and the colour of node + "/text", and the OK button
    // "menu/tutor/tooltip/ok", which closes the tooltip.
    explicit TutorTooltip(const std::string& node);
    ~TutorTooltip() override;

    void set_text(const std::string& text);
    const std::string& text() const;
    // The text's width limit; 0: a third of the screen width.
    void set_max_width(int width);
    int max_width() const;
    void relayout();

    void set_clear_region(const larkui::IntPoint& position, const boost::shared_ptr<Lark::Image>& image);
    const larkui::IntPoint& clear_region_position() const;
    const boost::shared_ptr<Lark::Image>& clear_region_image() const;

    // Adds a light point to the desktop's lighting (removed on close).
    void light_point(GameDesktop& desktop, const math::Point2<int>& point);
    void set_on_close(boost::function<void()> callback);
    // Pauses the game through the tutor until the tooltip closes.
    void pause_with_tutor(Tutor& tutor);

    // Once: the light point goes, the game resumes when the tooltip paused
    // it, the close callback runs, and the tooltip is disabled, hidden and
    // detached. Later calls do nothing.
    void close();
    bool closed() const;
    // Its lesson and tutor are going: a later close touches neither (no
    // callback, no resume, no light point to remove).
    void forget_owner();

    larkui::ImageTextPushButton& ok_button() const;
    larkui::StaticText& text_control() const;
    // The skin had no font resource for the node: the tooltip made its own.
    bool uses_fallback_font() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

using TutorTooltipPtr = std::shared_ptr<TutorTooltip>;

// A tooltip on "menu/tutor/tooltip" centred in the box.
TutorTooltipPtr make_tooltip(const std::string& text, int left, int top, int right, int bottom);
// A tooltip on "menu/tutor/tooltip_with_pointer" placed at the point with a
// margin of 20 (at (0, 0) when it still does not fit the 800 x 600 screen);
// the region (may be empty) stays clear of the overlay.
TutorTooltipPtr make_pointer_tooltip(const std::string& text, const math::Point2<int>& point,
                                     const larkui::IntPoint& region_position,
                                     const boost::shared_ptr<Lark::Image>& region);
// The same with a light point at the point on the desktop's lighting.
TutorTooltipPtr make_lit_pointer_tooltip(const std::string& text, GameDesktop& desktop,
                                         const math::Point2<int>& point, const larkui::IntPoint& region_position,
                                         const boost::shared_ptr<Lark::Image>& region);

// Places the tooltip so that a corner of its frame points at (x, y), kept on
// the screen: by default its bottom-right corner at (x + margin, y); near the
// left or top edge the frame is mirrored so that it points from the other
// side. A tooltip taller than half the screen is first laid out wider.
void place_tooltip_at(TutorTooltip& tooltip, int x, int y, int margin);

// Under every pixel of the region (drawn at x, y) the veil's alpha v becomes
// (255 - a) x v / 255 rounded, a being the region pixel's alpha; the veil's
// colour stays and pixels outside the veil are skipped.
void cut_clear_region(Lark::MemoryImage& veil, int x, int y, Lark::Image& region);

class EmptyScreen : public BasicScreen {
public:
    // A veil of the screen's size, black at alpha 128, and no shade.
    EmptyScreen(ScreenSystem& system, Tutor& tutor);
    ~EmptyScreen() override;

    // The tooltip joins the screen's root control; its clear region is cut
    // out of the veil.
    void add_tooltip(const TutorTooltipPtr& tooltip);
    const std::vector<TutorTooltipPtr>& tooltips() const;
    Lark::MemoryImage& veil() const;
    // The tutor is going: the screen no longer reports to it.
    void forget_tutor();

    // When no tooltip is enabled any more: the screen's pop is queued and
    // the tutor's lesson ends (once).
    void on_calculate() override;
    void on_screen_control_draw(Lark::Graphics& g) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tovre::varnok::gui
