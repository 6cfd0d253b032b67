// An image whose master copy is 32-bit ARGB pixels in memory, with its
// palettized form, its derived buffers (display-format pixels, run-length
// alpha and additive data) and its software drawing.
#pragma once

#include <cstdint>

#include "framework/graphics/image.h"
#include "framework/graphics/image_host.h"
#include "framework/imagefile/image_files.h"

namespace Lark {

// Written after the last pixel of every pixel buffer.
constexpr uint32_t k_pixel_guard = 0x4BEEFADE;

// Pixel-format codes of the triangle rasteriser's destinations.
constexpr int32_t k_format_argb8888 = 0x8888;
constexpr int32_t k_format_rgb888 = 0x888;
constexpr int32_t k_format_rgb565 = 0x565;
constexpr int32_t k_format_rgb555 = 0x555;

class MemoryImage : public Image {
public:
    MemoryImage();
    explicit MemoryImage(ImageHost* host);
    MemoryImage(const MemoryImage& other);
    ~MemoryImage() override;

    // ---- drawing ----
    void fill_rect(const IntRect& rect, const Color& color, int32_t draw_mode) override;
    void clear_rect(const IntRect& rect) override;
    void draw_line(double x1, double y1, double x2, double y2, const Color& color,
                   int32_t draw_mode) override;
    void draw_line_smooth(double x1, double y1, double x2, double y2, const Color& color,
                          int32_t draw_mode) override;
    void fill_spans_masked(const ImageSpan* spans, int32_t count, const Color& color,
                           int32_t draw_mode, const uint8_t* mask, int32_t mask_x, int32_t mask_y,
                           int32_t mask_stride, int32_t unused) override;
    void draw_image(Image* src, int32_t x, int32_t y, const IntRect& src_rect, const Color& color,
                    int32_t draw_mode) override;
    void draw_image_at_float(Image* src, float x, float y, const IntRect& src_rect,
                             const IntRect& clip, const Color& color, int32_t draw_mode) override;
    void draw_image_rotated(Image* src, float x, float y, const IntRect& src_rect,
                            const IntRect& clip, const Color& color, int32_t draw_mode,
                            double angle, float center_x, float center_y) override;
    void draw_image_stretched(Image* src, const IntRect& dest_rect, const IntRect& src_rect,
                              const IntRect& clip, const Color& color, int32_t draw_mode,
                              bool quick) override;
    void draw_image_matrix(Image* src, float x, float y, const Matrix3x3& matrix,
                           const IntRect& clip, const Color& color, int32_t draw_mode,
                           const IntRect& src_rect, bool smooth) override;
    void draw_image_triangles(Image* src, const TriVertex (*triangles)[3], int32_t count,
                              const IntRect& clip, const Color& color, int32_t draw_mode, float x,
                              float y, bool smooth) override;

    // ---- buffers ----
    virtual uint32_t* get_native_data(const NativeFormat& format);
    virtual uint8_t* get_rl_alpha_data();
    virtual uint8_t* get_rl_additive_data(const NativeFormat& format);
    virtual void purge_bits();
    virtual void delete_derived_buffers();
    virtual void delete_texture();
    virtual void delete_native_data();
    virtual void purge_if_requested();
    virtual void bits_changed();
    virtual void commit_bits();
    virtual void delete_native_alpha();
    virtual void clear();
    virtual void set_bits(const uint32_t* pixels, int32_t width, int32_t height, bool commit = true);
    // As set_bits, taking the buffer of a decoded picture (width x height
    // pixels) as the image's own instead of copying it.
    void adopt_bits(ImageLib::PixelVector&& pixels, int32_t width, int32_t height, bool commit = true);
    virtual void create(int32_t width, int32_t height);
    virtual uint32_t* get_bits();
    virtual void set_image_mode(bool has_transparency, bool has_alpha);
    virtual void set_volatile(bool is_volatile);
    virtual bool palettize();

    // ---- plain reads ----
    bool has_transparency() const { return has_transparency_; }
    bool has_alpha() const { return has_alpha_; }
    bool is_mode_forced() const { return mode_forced_; }
    bool is_volatile() const { return volatile_; }
    bool is_bits_changed() const { return bits_changed_; }
    bool is_purge_requested() const { return purge_requested_; }
    // Whether the next purge_if_requested drops the pixels (a resource's
    // no-bits flag sets it as the resource is loaded).
    void set_purge_requested(bool v) { purge_requested_ = v; }
    bool is_keep_palettized() const { return keep_palettized_; }
    void set_keep_palettized(bool v) { keep_palettized_ = v; }
    int32_t get_change_count() const { return change_count_; }
    int32_t get_texture_hints() const { return texture_hints_; }
    void set_texture_hints(int32_t hints);
    void* get_texture_data() const { return texture_data_; }
    void set_texture_data(void* data) { texture_data_ = data; }
    ImageHost* get_host() const { return host_; }
    // The buffers as they are, without making anything (may be null).
    uint32_t* peek_bits() const { return pixels_; }
    const uint32_t* get_color_table() const { return color_table_; }
    const uint8_t* get_index_bytes() const { return index_bytes_; }
    const uint32_t* peek_native_data() const { return native_data_; }
    const uint8_t* peek_rl_alpha_data() const { return rl_alpha_; }
    const uint8_t* peek_rl_additive_data() const { return rl_additive_; }
    size_t pixel_count() const;

    // ---- software drawing steps (public for the surface image and tests) ----
    // The over rule: coverage a (0..255) over the destination pixel d.
    // A coverage of 0 leaves the pixel unchanged.
    static uint32_t over_blend(uint32_t d, int32_t src_r, int32_t src_g, int32_t src_b, int32_t a);
    void draw_image_normal(MemoryImage* src, int32_t x, int32_t y, const IntRect& src_rect,
                           const Color& color);
    void draw_image_additive(MemoryImage* src, int32_t x, int32_t y, const IntRect& src_rect,
                             const Color& color);
    // Clips a stretched draw: false when nothing is left.
    static bool clip_stretch(const IntRect& dest, const IntRect& src, const IntRect& clip,
                             IntRect& clipped_dest, FloatRect& clipped_src);
    void stretch_quick(MemoryImage* src, const IntRect& dest, const FloatRect& src_rect,
                       const Color& color);
    void stretch_smooth(MemoryImage* src, const IntRect& dest, const FloatRect& src_rect);
    void draw_line_normal(double x1, double y1, double x2, double y2, const Color& color);
    void draw_line_additive(double x1, double y1, double x2, double y2, const Color& color);
    void draw_line_aa(double x1, double y1, double x2, double y2, const Color& color);
    // The box covered by the rotated source rect, cut by the clip; false when empty.
    static bool rotated_bounds(float px, float py, const IntRect& src_rect, const IntRect& clip,
                               double angle, float cx, float cy, FloatRect& box);
    static void draw_quad_matrix(MemoryImage* src, float x, float y, const Matrix3x3& matrix,
                                 const IntRect& clip, const Color& color, int32_t draw_mode,
                                 const IntRect& src_rect, bool smooth, void* dest, int32_t pitch,
                                 int32_t format);
    static void draw_triangle_list(MemoryImage* src, const TriVertex (*triangles)[3],
                                   int32_t count, const IntRect& clip, const Color& color,
                                   int32_t draw_mode, float x, float y, bool smooth, void* dest,
                                   int32_t pitch, int32_t format);
    // The destination format code for the rasteriser when drawing into this image.
    int32_t raster_format() const;

protected:
    // For images that keep their picture elsewhere too (the surface image).
    void free_pixels();
    void free_palette();
    void free_derived();
    // A pixel buffer of the image's size with its guard word.
    uint32_t* alloc_pixels();
    // Takes a buffer made by alloc_pixels as the pixels (freeing any old one).
    void adopt_pixels(uint32_t* pixels) { free_pixels(); pixels_ = pixels; }

private:
    // Row y of the source as ARGB pixels: straight from the pixels or expanded
    // through the colour table into scratch (of at least width words).
    const uint32_t* source_row(int32_t y, uint32_t* scratch);
    void blend_rotated(MemoryImage* src, float px, float py, const IntRect& src_rect,
                       const FloatRect& box, const Color& color, bool additive, double angle,
                       float cx, float cy);

    uint32_t* pixels_ = nullptr;
    // The buffer pixels_ points into when it was adopted (else empty).
    ImageLib::PixelVector adopted_;
    int32_t change_count_ = 0;
    void* texture_data_ = nullptr;
    int32_t texture_hints_ = 0;
    uint32_t* color_table_ = nullptr;
    uint8_t* index_bytes_ = nullptr;
    bool mode_forced_ = false;
    bool has_transparency_ = false;
    bool has_alpha_ = false;
    bool volatile_ = false;
    bool purge_requested_ = false;
    bool keep_palettized_ = false;
    uint32_t* native_data_ = nullptr;
    NativeFormat native_format_;
    uint8_t* rl_alpha_ = nullptr;
    uint8_t* rl_additive_ = nullptr;
    bool bits_changed_ = false;
    ImageHost* host_ = nullptr;
};

} // namespace Lark
