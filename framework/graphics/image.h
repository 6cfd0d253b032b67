// The abstract image of the framework: size, cel layout, cel animation and
// the drawing operations every image kind (memory, surface) implements.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/color.h"

namespace Lark {

class Matrix3x3;

// The cel-animation record of an image: 0 none, 1 once, 2 ping-pong, 3 loop;
// cel_count is the number of frames of one cycle.
struct CelAnimation {
    int32_t anim_type = 0;
    int32_t frame_delay = 1;
    int32_t cel_count = 1;
    std::vector<int32_t> frame_delays;
    std::vector<int32_t> frame_map;
    int32_t cycle_time = 0;

    // Completes the record once type, frame delay, per-frame delays and
    // frame map are set (framework/font/cel_animation.cpp).
    void setup(int32_t cels, int32_t begin_delay, int32_t end_delay);
};

class Image {
public:
    Image();
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int32_t get_width() const { return width_; }
    int32_t get_height() const { return height_; }
    int32_t get_cel_width() const;
    int32_t get_cel_height() const;
    IntRect get_cel_rect(int32_t index) const;
    void copy_cel_layout(const Image& other);

    int32_t get_cel_rows() const { return cel_rows_; }
    int32_t get_cel_columns() const { return cel_columns_; }
    void set_cel_layout(int32_t rows, int32_t columns);
    const CelAnimation* get_cel_animation() const { return animation_; }
    // Takes ownership of the record (null removes it).
    void set_cel_animation(CelAnimation* anim);

    const std::string& get_path() const { return path_; }
    void set_path(const std::string& p) { path_ = p; }
    bool was_drawn_from() const { return drawn_from_; }
    void set_drawn_from(bool v) { drawn_from_ = v; }

    // The drawing operations. The base forms draw nothing except where noted.
    virtual bool fill_polygon_3d(const TriVertex* vertices, int32_t count, const IntRect& clip,
                                 const Color& color, int32_t draw_mode, float x_offset,
                                 float y_offset, bool flag);
    virtual void fill_rect(const IntRect& rect, const Color& color, int32_t draw_mode);
    // Four fill_rect calls: the outline covers (w + 1) x (h + 1) pixels.
    virtual void draw_rect(const IntRect& rect, const Color& color, int32_t draw_mode);
    virtual void clear_rect(const IntRect& rect);
    virtual void draw_line(double x1, double y1, double x2, double y2, const Color& color,
                           int32_t draw_mode);
    virtual void draw_line_smooth(double x1, double y1, double x2, double y2,
                                  const Color& color, int32_t draw_mode);
    // One fill_rect of height 1 per span, in list order.
    virtual void fill_spans(const ImageSpan* spans, int32_t count, const Color& color,
                            int32_t draw_mode);
    virtual void fill_spans_masked(const ImageSpan* spans, int32_t count, const Color& color,
                                   int32_t draw_mode, const uint8_t* mask, int32_t mask_x,
                                   int32_t mask_y, int32_t mask_stride, int32_t unused);
    virtual void draw_image(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                            const Color& color, int32_t draw_mode);
    virtual void draw_image_at_float(Image* src, float x, float y, const IntRect& src_rect,
                                     const IntRect& clip, const Color& color, int32_t draw_mode);
    virtual void draw_image_rotated(Image* src, float x, float y, const IntRect& src_rect,
                                    const IntRect& clip, const Color& color, int32_t draw_mode,
                                    double angle, float center_x, float center_y);
    virtual void draw_image_stretched(Image* src, const IntRect& dest_rect, const IntRect& src_rect,
                                      const IntRect& clip, const Color& color, int32_t draw_mode,
                                      bool quick);
    virtual void draw_image_matrix(Image* src, float x, float y, const Matrix3x3& matrix,
                                   const IntRect& clip, const Color& color, int32_t draw_mode,
                                   const IntRect& src_rect, bool smooth);
    virtual void draw_image_triangles(Image* src, const TriVertex (*triangles)[3], int32_t count,
                                      const IntRect& clip, const Color& color, int32_t draw_mode,
                                      float x, float y, bool smooth);
    virtual void draw_image_mirrored(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                                     const Color& color, int32_t draw_mode);
    virtual void draw_image_stretched_mirrored(Image* src, const IntRect& dest_rect,
                                               const IntRect& src_rect, const IntRect& clip,
                                               const Color& color, int32_t draw_mode, bool quick);

protected:
    void set_size(int32_t w, int32_t h) { width_ = w; height_ = h; }

    bool drawn_from_ = false;
    std::string path_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t cel_rows_ = 1;
    int32_t cel_columns_ = 1;
    CelAnimation* animation_ = nullptr;
};

// One entry of the application's shared-image map: the image and a count of
// the handles that hold it.
struct SharedImage {
    Image* image = nullptr;
    int32_t ref_count = 0;
};

// A counted reference to a shared image, or a private image of its own.
class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle& other);
    explicit SharedImageHandle(SharedImage* entry);
    SharedImageHandle& operator=(const SharedImageHandle& other) { assign(other); return *this; }
    ~SharedImageHandle() { release(); }

    void release();
    void assign(const SharedImageHandle& other);
    void assign_entry(SharedImage* entry);
    void assign_image(Image* image);
    void set_owned(bool owned) { owned_ = owned; }

    Image* get_shared_image() const { return entry_ ? entry_->image : nullptr; }
    Image* get_image() const;
    SharedImage* get_entry() const { return entry_; }

private:
    SharedImage* entry_ = nullptr;
    Image* image_ = nullptr;
    bool owned_ = false;
};

// Turns an image of at most 256 distinct colours into a colour table (in
// order of first appearance) and one index byte per pixel. False when a
// 257th colour appears; the outputs then hold partial content.
bool build_palette(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* indices,
                   uint32_t* table);

} // namespace Lark
