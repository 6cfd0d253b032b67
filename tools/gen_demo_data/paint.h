// A small painter for the demo data: anti-aliased shapes (by 4x4 supersampling),
// gradients and straight-alpha "over" blending on 32-bit ARGB images.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/imagefile/image_files.h"

namespace demo {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 255;
};

Rgba rgb(int r, int g, int b, int a = 255);
Rgba mix(const Rgba& c0, const Rgba& c1, float t);

struct Pt {
    float x, y;
};

// Colour of a point; lets a shape be filled with a gradient.
using Paint = std::function<Rgba(float x, float y)>;
// Whether a point lies inside a shape.
using Inside = std::function<bool(float x, float y)>;

Paint solid(Rgba c);
// Linear gradient from c0 at p0 to c1 at p1.
Paint linear(Pt p0, Rgba c0, Pt p1, Rgba c1);
// Radial gradient from c0 at the centre to c1 at the radius and beyond.
Paint radial(Pt centre, float radius, Rgba c0, Rgba c1);

// Smooth value noise in 0..1, deterministic for a seed; `period` (> 0) makes
// it repeat every `period` units along x (for looping animations).
float noise(float x, float y, int seed, int period = 0);
// Sum of four octaves of noise (0..1), same period rule.
float fractal_noise(float x, float y, int seed, int period = 0);

class Canvas {
public:
    Canvas(int w, int h);

    int width() const { return image_.width; }
    int height() const { return image_.height; }
    const ImageLib::Image& image() const { return image_; }

    // Fills the pixels of the box [x0, x1) x [y0, y1) covered by the shape.
    void fill(const Inside& inside, const Paint& paint, float x0, float y0, float x1, float y1);

    void circle(float cx, float cy, float r, const Paint& p);
    void ellipse(float cx, float cy, float rx, float ry, const Paint& p);
    void rect(float x0, float y0, float x1, float y1, const Paint& p);
    void round_rect(float x0, float y0, float x1, float y1, float radius, const Paint& p);
    void polygon(const std::vector<Pt>& pts, const Paint& p);
    // A stroke of the given width with round ends.
    void line(float x0, float y0, float x1, float y1, float width, const Paint& p);
    void ring(float cx, float cy, float r_out, float r_in, const Paint& p);

    // Copies another canvas' pixels onto this one at (dx, dy) with blending.
    void draw(const Canvas& src, int dx, int dy);
    // The area [x, x + w) x [y, y + h) as a new canvas.
    Canvas crop(int x, int y, int w, int h) const;
    // Box-filtered scaling to the given size (alpha-weighted colour).
    Canvas scaled(int w, int h) const;

    bool write_png(const std::string& path) const;

    // Blends c over one pixel with the given coverage (0..1); outside: nothing.
    void blend(int x, int y, const Rgba& c, float coverage);
    // Blends the paint over every pixel (one sample per pixel: for
    // full-picture gradients and textures, where edges need no smoothing).
    void shade(const Paint& p);
    // The picture with every pixel made opaque (colour kept).
    Canvas opaque() const;
    // The alpha as an opaque grey picture: the "_name" alpha companion.
    Canvas alpha_companion() const;
    // Multiplies every pixel's alpha by f (0..1).
    void fade(float f);

private:
    // The pixels [x0, x1) x [y0, y1) a box touches, cut to the picture.
    struct PixelBox {
        int x0, y0, x1, y1;
    };
    PixelBox pixels_of(float x0, float y0, float x1, float y1) const;
    // Blends the paint over pixel (x, y) by the share of its 4 x 4 samples
    // for which inside(sample x, sample y, sample row 0..3) holds.
    template <class SampleInside>
    void cover(int x, int y, const SampleInside& inside, const Paint& paint);

    ImageLib::Image image_;
};

}  // namespace demo
