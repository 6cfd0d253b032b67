/*
 * Implements the drawing context: each call offsets its coordinates by the translation, cuts them
 * against clip_rect and hands the result to the destination image's matching operation. All state
 * lives in the GraphicsState base, so copies and push_state/pop_state carry all of it, destination
 * and clip included. Image draws pass the current colour only when tint_images is set, otherwise
 * opaque_white. A scale other than 1 turns plain image draws into stretched ones, and transformed
 * draws pick the simplest path that a transform's simple form allows.
 */
#include "framework/graphics/graphics.h"

#include <cmath>

#include "framework/display/dd_image.h"
#include "framework/graphics/pixel_math.h"
#include "framework/util/matrix.h"

namespace Lark {

namespace {
using pixel_math::trunc_i32;

// The destination of a context made without one: empty, draws nothing.
Image& empty_image() {
    // One static image shared by every context made with a null destination; the clip built from
    // it is empty, so the fills and image draws below drop everything.
    static Image image;
    return image;
}
} // namespace

Graphics::Graphics(Image* dest) {
    destination = dest ? dest : &empty_image();
    // The clip starts as the whole destination, and set_clip_rect only intersects with it.
    clip_rect = IntRect(0, 0, destination->get_width(), destination->get_height());
    // The screen image while the accelerated renderer draws it.
    const auto* surface = dynamic_cast<const DDImage*>(dest);
    is_3d_screen = surface && surface->is_3d_screen();
}

// Only the state is copied: the copy's saved-state stack starts empty.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

Graphics* Graphics::create_copy() const { return new Graphics(*this); }

// Saves the whole state slice; pop_state on an empty stack does nothing.
void Graphics::push_state() { stack_.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::pop_state() {
    if (stack_.empty())
        return;
    static_cast<GraphicsState&>(*this) = stack_.back();
    stack_.pop_back();
}

void Graphics::translate(int32_t dx, int32_t dy) {
    trans_x += float(dx);
    trans_y += float(dy);
}

void Graphics::set_clip_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // Example: clip (0,0,100,100), translation (10,10), set_clip_rect(0,0,200,50) intersects
    // (10,10,200,50) with the clip, giving (10,10,90,50).
    clip_rect = clip_rect.intersection(IntRect(tx(x), ty(y), w, h));
}

void Graphics::fill_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    // A fully transparent colour skips the fill whatever the draw mode.
    if (color.alpha == 0)
        return;
    IntRect r = IntRect(tx(x), ty(y), w, h).intersection(clip_rect);
    // Touching or negative results have a zero or negative extent and are dropped here.
    if (r.width > 0 && r.height > 0)
        destination->fill_rect(r, color, draw_mode);
}

void Graphics::draw_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (color.alpha == 0)
        return;
    // The outline covers w+1 by h+1 pixels, since both columns x and x+w and both rows y and y+h
    // are drawn.
    IntRect outline(tx(x), ty(y), w + 1, h + 1);
    // When the whole outline lies inside the clip, the destination draws it in one call; otherwise
    // it becomes four clipped fills: top row, bottom row, then the two sides between them.
    if (outline.intersection(clip_rect) == outline && w >= 0 && h >= 0) {
        destination->draw_rect(IntRect(outline.x, outline.y, w, h), color, draw_mode);
        return;
    }
    fill_rect(x, y, w + 1, 1);
    fill_rect(x, y + h, w + 1, 1);
    // Sides are h-1 tall because the rows take the corners; for h of 0 this is -1 and fill_rect
    // drops it.
    fill_rect(x, y + 1, 1, h - 1);
    fill_rect(x + w, y + 1, 1, h - 1);
}

namespace {
// Cuts a line to start <= a <= end - 1 along one axis, moving the other
// coordinate b along the line; orders the ends by a. False when nothing is left.
bool clip_axis(double& a1, double& b1, double& a2, double& b2, double start, double end) {
    // After this a1 <= a2; each interpolation below runs only when the ends lie on opposite sides
    // of a limit, so a2 - a1 is never zero there.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 < start) {
        if (a2 < start)
            return false;
        // The other coordinate moves by the slope times the cut distance: line (0,0)-(10,10) with
        // start 2 becomes (2,2)-(10,10).
        b1 += (b2 - b1) / (a2 - a1) * (start - a1);
        a1 = start;
    }
    if (a2 >= end) {
        if (a1 >= end)
            return false;
        // end is exclusive, so the far end lands on end - 1: with end 8 the point (10,10) on the
        // line above becomes (7,7).
        b2 += (b2 - b1) / (a2 - a1) * ((end - 1) - a2);
        a2 = end - 1;
    }
    return true;
}
} // namespace

bool Graphics::clip_line(double& x1, double& y1, double& x2, double& y2, const IntRect& c) {
    const double cx = c.x, cy = c.y, right = double(c.x) + c.width, bottom = double(c.y) + c.height;
    // The second call swaps roles, clipping along y while x follows the line.
    return clip_axis(x1, y1, x2, y2, cx, right) && clip_axis(y1, x1, y2, x2, cy, bottom);
}

void Graphics::draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The translation is added in double without rounding, so a fractional translation reaches the
    // line draw.
    double a = double(x1) + trans_x, b = double(y1) + trans_y;
    double c = double(x2) + trans_x, d = double(y2) + trans_y;
    if (clip_rect.width <= 0 || clip_rect.height <= 0)
        return;
    if (clip_line(a, b, c, d, clip_rect))
        destination->draw_line(a, b, c, d, color, draw_mode);
}

void Graphics::draw_image(Image* image, int32_t x, int32_t y) {
    if (!image)
        return;
    if (scale_x != 1.0f || scale_y != 1.0f) {
        draw_image_part(image, x, y, IntRect(0, 0, image->get_width(), image->get_height()));
        return;
    }
    // X and Y are the translated corner, used below to find how much the clip cut off.
    const int32_t X = tx(x), Y = ty(y);
    IntRect r = IntRect(X, Y, image->get_width(), image->get_height()).intersection(clip_rect);
    // The source rect starts as far into the image as the clip cut off: an image at X = -5 with
    // clip x 0 gives r.x 0 and source x 5.
    if (r.width >= 1 && r.height >= 1)
        destination->draw_image(image, r.x, r.y, IntRect(r.x - X, r.y - Y, r.width, r.height),
                                image_color(), draw_mode);
}

void Graphics::draw_image_part(Image* image, int32_t x, int32_t y, const IntRect& src) {
    if (!image)
        return;
    // A source rect reaching past the image's right or bottom edge drops the whole draw; the sums
    // are 64-bit so they cannot overflow.
    if (int64_t(src.x) + src.width > image->get_width() ||
        int64_t(src.y) + src.height > image->get_height())
        return;
    const int32_t X = tx(x), Y = ty(y);
    if (scale_x != 1.0f || scale_y != 1.0f) {
        // The corner is scaled about the scale origin and floored, the size scaled and rounded up:
        // origin 0, scale 2, X 3 and source width 5 give dest x 6 and width 10. The stretched draw
        // clips against clip_rect itself.
        IntRect dest(trunc_i32(std::floor((X - scale_origin_x) * scale_x) + scale_origin_x),
                     trunc_i32(std::floor((Y - scale_origin_y) * scale_y) + scale_origin_y),
                     trunc_i32(std::ceil(src.width * scale_x)),
                     trunc_i32(std::ceil(src.height * scale_y)));
        destination->draw_image_stretched(image, dest, src, clip_rect, image_color(), draw_mode,
                                          quick_stretch);
        return;
    }
    IntRect r = IntRect(X, Y, src.width, src.height).intersection(clip_rect);
    if (r.width >= 1 && r.height >= 1)
        destination->draw_image(image, r.x, r.y,
                                IntRect(src.x + r.x - X, src.y + r.y - Y, r.width, r.height),
                                image_color(), draw_mode);
}

void Graphics::draw_image_mirror_part(Image* image, int32_t x, int32_t y, const IntRect& src,
                                      bool mirror) {
    if (!mirror) {
        draw_image_part(image, x, y, src);
        return;
    }
    if (!image)
        return;
    if (int64_t(src.x) + src.width > image->get_width() ||
        int64_t(src.y) + src.height > image->get_height())
        return;
    const int32_t X = tx(x), Y = ty(y);
    IntRect r = IntRect(X, Y, src.width, src.height).intersection(clip_rect);
    if (r.width >= 1 && r.height >= 1) {
        // The source is read right to left, so columns clipped off the destination's left come
        // from the source's right end: source x 0 width 10 at X 0 with a clip 5 wide gives r.width
        // 5 and sx 5.
        int32_t sx = src.x + src.width - (r.x - X) - r.width;
        destination->draw_image_mirrored(image, r.x, r.y,
                                         IntRect(sx, src.y + r.y - Y, r.width, r.height),
                                         image_color(), draw_mode);
    }
}

void Graphics::draw_image_sized(Image* image, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!image)
        return;
    // Stretches the whole image to w by h at the translated corner; clipping is left to the
    // destination through clip_rect.
    destination->draw_image_stretched(image, IntRect(tx(x), ty(y), w, h),
                                      IntRect(0, 0, image->get_width(), image->get_height()),
                                      clip_rect, image_color(), draw_mode, quick_stretch);
}

void Graphics::draw_image_stretched(Image* image, const IntRect& dest, const IntRect& src) {
    if (!image)
        return;
    destination->draw_image_stretched(image, IntRect(tx(dest.x), ty(dest.y), dest.width, dest.height),
                                      src, clip_rect, image_color(), draw_mode, quick_stretch);
}

void Graphics::draw_image_stretched_mirror(Image* image, const IntRect& dest, const IntRect& src,
                                           bool mirror) {
    if (!image)
        return;
    if (!mirror) {
        draw_image_stretched(image, dest, src);
        return;
    }
    destination->draw_image_stretched_mirrored(
        image, IntRect(tx(dest.x), ty(dest.y), dest.width, dest.height), src, clip_rect,
        image_color(), draw_mode, quick_stretch);
}

void Graphics::draw_image_at_float(Image* image, float x, float y) {
    if (!image)
        return;
    draw_image_part_at_float(image, x, y, IntRect(0, 0, image->get_width(), image->get_height()));
}

void Graphics::draw_image_part_at_float(Image* image, float x, float y, const IntRect& src) {
    if (!image)
        return;
    // The float position keeps the fractional translation, and the destination clips against
    // clip_rect.
    destination->draw_image_at_float(image, x + trans_x, y + trans_y, src, clip_rect,
                                     image_color(), draw_mode);
}

void Graphics::draw_image_rotated_at_float(Image* image, float x, float y, double angle, float cx,
                                           float cy, const IntRect* src) {
    if (!image)
        return;
    // A null source means the whole image.
    IntRect r = src ? *src : IntRect(0, 0, image->get_width(), image->get_height());
    destination->draw_image_rotated(image, x + trans_x, y + trans_y, r, clip_rect, image_color(),
                                    draw_mode, angle, cx, cy);
}

void Graphics::draw_image_rotated(Image* image, int32_t x, int32_t y, double angle,
                                  const IntRect* src) {
    if (!image)
        return;
    int32_t w = src ? src->width : image->get_width();
    int32_t h = src ? src->height : image->get_height();
    // The default pivot is the source's centre in integer halves: a width of 7 gives 3.
    draw_image_rotated_at_float(image, float(x), float(y), angle, float(w / 2), float(h / 2), src);
}

void Graphics::draw_image_rotated_about(Image* image, int32_t x, int32_t y, double angle,
                                        int32_t cx, int32_t cy, const IntRect* src) {
    draw_image_rotated_at_float(image, float(x), float(y), angle, float(cx), float(cy), src);
}

void Graphics::draw_image_matrix(Image* image, const Matrix3x3& matrix, const IntRect& src,
                                 float x, float y) {
    if (!image)
        return;
    destination->draw_image_matrix(image, x + trans_x, y + trans_y, matrix, clip_rect,
                                   image_color(), draw_mode, src, smooth_transform);
}

void Graphics::draw_image_transformed(Image* image, const SimpleTransform& t,
                                      const Matrix3x3& matrix, const IntRect& src, float x,
                                      float y, bool smooth) {
    if (!image)
        return;
    // A full matrix, or a smooth draw on the 3D screen, goes through the matrix draw; every other
    // case is rebuilt from the simple form.
    if (t.full || (smooth && is_3d_screen)) {
        draw_image_matrix(image, matrix, src, x, y);
        return;
    }
    // Half the source size: every path subtracts it so that the source's middle lands on the
    // target point.
    const float hw = float(src.width) * 0.5f, hh = float(src.height) * 0.5f;
    if (t.has_rotation) {
        // The pivot is the middle moved back by the leading translation; the corner is the point
        // plus the trailing translation minus the pivot, with 0.5 added before truncation.
        // Example: width 20, pre_x 0, x 100, post_x 0 give cx 10 and px 90.5, so 90.
        const float cx = hw - t.pre_x, cy = hh - t.pre_y;
        const float px = x + t.post_x - cx + 0.5f, py = y + t.post_y - cy + 0.5f;
        if (!smooth)
            draw_image_rotated_about(image, trunc_i32(px), trunc_i32(py), t.rotation, trunc_i32(cx),
                                     trunc_i32(cy), &src);
        else
            draw_image_rotated_at_float(image, px, py, t.rotation, cx, cy, &src);
    } else if (t.has_scale) {
        // A pure horizontal mirror with no vertical scale needs no stretch, only a mirrored part
        // draw.
        if (t.scale_x == -1.0f && t.scale_y == 1.0f) {
            draw_image_mirror_part(image, trunc_i32(x + t.post_x + t.pre_x - hw + 0.5f),
                                   trunc_i32(y + t.post_y + t.pre_y - hh + 0.5f), src, true);
            return;
        }
        const bool mirror = t.scale_x == -1.0f;
        // A mirror with a vertical scale keeps a positive width: the mirror
        // flag carries the flip.
        const float sx = mirror ? 1.0f : t.scale_x;
        // The destination is centred on x + post_x with the scaled size: hw 10, sx 2 and x 100
        // give x 80 and width 40.
        IntRect dest(trunc_i32(x + t.post_x - hw * sx), trunc_i32(y + t.post_y - hh * t.scale_y),
                     trunc_i32(hw * sx * 2), trunc_i32(hh * t.scale_y * 2));
        draw_image_stretched_mirror(image, dest, src, mirror);
    } else {
        // Translation only: corner = point + both translations - half size, rounded as in the
        // rotation path.
        const float px = x + t.post_x + t.pre_x - hw + 0.5f;
        const float py = y + t.post_y + t.pre_y - hh + 0.5f;
        if (!smooth)
            draw_image_part(image, trunc_i32(px), trunc_i32(py), src);
        else
            draw_image_part_at_float(image, px, py, src);
    }
}

void Graphics::draw_image_transformed(Image* image, AffineTransform& transform,
                                      const IntRect& src, float x, float y, bool smooth) {
    // Copies the transform's decomposition into the simple form and passes its matrix for the full
    // case.
    SimpleTransform form;
    form.full = transform.is_full();
    form.has_rotation = transform.has_rotation();
    form.has_scale = transform.has_scale();
    form.pre_x = transform.pre_x();
    form.pre_y = transform.pre_y();
    form.rotation = transform.rotation();
    form.scale_x = transform.scale_x();
    form.scale_y = transform.scale_y();
    form.post_x = transform.post_x();
    form.post_y = transform.post_y();
    draw_image_transformed(image, form, transform.get_matrix(), src, x, y, smooth);
}

void Graphics::draw_nine_slice(const IntRect& s, const IntRect& d, Image* image) {
    if (!image || s.width <= 0 || s.height <= 0)
        return;
    // Each corner is a third of the source each way, and the middle strips take what is left: a
    // width of 10 gives corners 3 wide and a middle 4 wide.
    const int32_t e = s.width / 3, g = s.height / 3;
    const int32_t mw = s.width - 2 * e, mh = s.height - 2 * g;
    draw_image_part(image, d.x, d.y, IntRect(s.x, s.y, e, g));
    draw_image_part(image, d.x + d.width - e, d.y, IntRect(s.x + e + mw, s.y, e, g));
    draw_image_part(image, d.x, d.y + d.height - g, IntRect(s.x, s.y + g + mh, e, g));
    draw_image_part(image, d.x + d.width - e, d.y + d.height - g,
                    IntRect(s.x + e + mw, s.y + g + mh, e, g));
    const int32_t mid_w = d.width - 2 * e, mid_h = d.height - 2 * g;
    // The middle is tiled with rounded-up division, so mid_w 10 with mw 4 gives 3 tiles, the last
    // one cut by the clip. A destination narrower than two corners gives 0 tiles.
    const int32_t cols = (mw > 0 && mid_w > 0) ? (mid_w + mw - 1) / mw : 0;
    const int32_t rows = (mh > 0 && mid_h > 0) ? (mid_h + mh - 1) / mh : 0;
    {
        // A copy narrows the clip for these tiles without changing this context's clip. Top and
        // bottom edges are clipped to the middle columns so they cannot draw over the corners.
        Graphics edge(*this);
        edge.set_clip_rect(d.x + e, d.y, mid_w, d.height);
        for (int32_t i = 0; i < cols; ++i) {
            edge.draw_image_part(image, d.x + e + i * mw, d.y, IntRect(s.x + e, s.y, mw, g));
            edge.draw_image_part(image, d.x + e + i * mw, d.y + d.height - g,
                                 IntRect(s.x + e, s.y + g + mh, mw, g));
        }
    }
    {
        Graphics edge(*this);
        // Left and right edges are clipped to the middle rows in the same way.
        edge.set_clip_rect(d.x, d.y + g, d.width, mid_h);
        for (int32_t j = 0; j < rows; ++j) {
            edge.draw_image_part(image, d.x, d.y + g + j * mh, IntRect(s.x, s.y + g, e, mh));
            edge.draw_image_part(image, d.x + d.width - e, d.y + g + j * mh,
                                 IntRect(s.x + e + mw, s.y + g, e, mh));
        }
    }
    {
        Graphics middle(*this);
        // The centre tiles are clipped to the inner rectangle on both axes.
        middle.set_clip_rect(d.x + e, d.y + g, mid_w, mid_h);
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < cols; ++i)
                middle.draw_image_part(image, d.x + e + i * mw, d.y + g + j * mh,
                                       IntRect(s.x + e, s.y + g, mw, mh));
    }
}

void Graphics::draw_nine_slice_image(const IntRect& dest, Image* image) {
    if (!image)
        return;
    // The whole image is used as the nine-slice source.
    draw_nine_slice(IntRect(0, 0, image->get_width(), image->get_height()), dest, image);
}

} // namespace Lark
