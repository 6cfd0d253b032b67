// Text for the demo pictures: a DejaVu face rendered with FreeType and
// blended onto a canvas through a paint, so titles can carry gradients.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/gen_demo_data/paint.h"

namespace demo {

class TextPainter {
public:
    enum class Face { sans, sans_bold, serif, serif_bold, serif_italic };

    // The file names of the faces this machine lacks (fonts-dejavu-core and
    // fonts-dejavu-extra bring them all).
    static std::vector<std::string> missing_faces();

    TextPainter(Face face, int pixel_size);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    // False when the face could not be opened (text then draws nothing).
    bool ok() const;
    // Advance width of the (ASCII) text in pixels.
    int width(const std::string& text) const;
    // Draws the text with its baseline starting at (x, baseline).
    void draw(Canvas& c, float x, float baseline, const std::string& text, const Paint& p) const;
    // The same, centred on cx.
    void draw_centred(Canvas& c, float cx, float baseline, const std::string& text, const Paint& p) const;
    // Draws the text darkened and offset under itself (a soft drop shadow).
    void draw_shadowed(Canvas& c, float cx, float baseline, const std::string& text, const Paint& p,
                       Rgba shadow) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace demo
