// Tooltips: a framed box with one content control, shown near the cursor
// while it rests on a control (the screen system finds, places and closes
// it). The frame is a nine-piece cut of one skin image; it can be mirrored
// so that it points the other way near a screen edge. TextTooltip holds a
// static text.
#pragma once

#include <boost/shared_ptr.hpp>
#include <memory>
#include <string>

#include "larkui/controls.h"

namespace Lark {
class Font;
class MemoryImage;
}  // namespace Lark

namespace tovre::larkui {

class StaticText;

class Tooltip : public Control {
public:
    // Sides in the order left, top, right, bottom.
    struct Sides {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };
    // The nine pieces of the frame image.
    enum Piece { left_edge, top_edge, right_edge, bottom_edge, top_left, top_right, bottom_left,
                 bottom_right, centre, piece_count };
    struct Frame;

    // The frame from the skin node: "border" (left, top, right, bottom; each
    // required), "padding" (each defaulting to its border) and the image
    // resource whose id is the node path.
    explicit Tooltip(const std::string& node);
    ~Tooltip() override;

    void draw(Lark::Graphics& g) override;

    // The control becomes the tooltip's child at the padding offsets and the
    // tooltip takes its size plus the paddings.
    void set_content(const boost::shared_ptr<Control>& content);
    const boost::shared_ptr<Control>& content() const;
    int padding_left() const;
    int padding_top() const;
    int padding_right() const;
    int padding_bottom() const;
    const Sides& border() const;
    const Sides& padding() const;

    // Mirror the frame; two flips of one direction give the start back.
    void flip_horizontally();
    void flip_vertically();
    bool is_flipped_horizontally() const;
    bool is_flipped_vertically() const;

    Lark::MemoryImage& piece(Piece which) const;

    // Pixel order reversal of every row / of the rows.
    static void mirror_horizontally(Lark::MemoryImage& image);
    static void mirror_vertically(Lark::MemoryImage& image);

protected:
    // Cuts the nine pieces with the current border.
    void cut_frame(Lark::MemoryImage& image);

private:
    // A copy of the frame image, mirrored as the flags say.
    std::unique_ptr<Lark::MemoryImage> frame_copy(bool mirror_h, bool mirror_v) const;
    void refit_content();

    std::unique_ptr<Frame> frame_;
};

class TextTooltip : public Tooltip {
public:
    // The text of the key (or of node + "/text" for an empty key) in the
    // node's font and text colour, broken at a third of the screen width.
    TextTooltip(const std::string& node, const std::string& text_key);
    ~TextTooltip() override;

    // The text now shown.
    const std::string& static_text() const;
    StaticText& text_control() const { return *text_; }

protected:
    void lay_out();

private:
    boost::shared_ptr<StaticText> text_;
    std::unique_ptr<Lark::Font> fallback_font_;
};

}  // namespace tovre::larkui
