// The surface image (Lark::DDImage): a memory image that can also live in a
// display surface. It keeps its 32-bit pixels until it is drawn on, makes
// its surface from them on demand (images with alpha never get one), draws
// into the locked surface with the surface blitters and then keeps only the
// surface; reading the pixels converts the surface back. Each drawing
// operation chooses, per call, between the 3D renderer (the screen image
// while 3D is on), the memory image's own drawing and the surface blitters.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "platform/surface.h"

namespace Lark::blit {
struct Target;
}

namespace Lark {

class D3DInterface;
class DDInterface;
class FrameArgsReader;
class FrameMemo;
struct DisplayFormat;
enum class FrameOp : uint8_t;

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* display);
    ~DDImage() override;

    // ---- drawing (routed) ----
    bool fill_polygon_3d(const TriVertex* vertices, int32_t count, const IntRect& clip,
                         const Color& color, int32_t draw_mode, float x_offset, float y_offset,
                         bool flag) override;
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
    void draw_image_mirrored(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                             const Color& color, int32_t draw_mode) override;
    void draw_image_stretched_mirrored(Image* src, const IntRect& dest_rect,
                                       const IntRect& src_rect, const IntRect& clip,
                                       const Color& color, int32_t draw_mode, bool quick) override;

    // ---- buffers ----
    void purge_bits() override;
    void delete_native_data() override;
    void purge_if_requested() override;
    void bits_changed() override;
    void commit_bits() override;
    void delete_native_alpha() override;
    void create(int32_t width, int32_t height) override;
    uint32_t* get_bits() override;
    bool palettize() override;

    // ---- the surface ----
    virtual void set_video_memory(bool video_memory);
    virtual bool commit_bits_to_surface();
    // Nested: only the outermost lock locks the surface. False for the 3D
    // screen image, when no surface can be made and when the lock is refused.
    virtual bool lock_surface();
    virtual bool unlock_surface();
    // Adopts a surface made elsewhere (screen image); purging leaves it alone.
    virtual void attach_surface(std::shared_ptr<platform::Surface> surface);
    void detach_surface();
    bool generate_surface();
    platform::Surface* get_surface();
    platform::Surface* peek_surface() const { return surface_.get(); }
    bool has_surface() const { return surface_ != nullptr; }
    // Frees the pixels, derived buffers and palette: the surface is the only copy.
    void drop_memory_buffers();

    int32_t lock_count() const { return lock_count_; }
    const platform::LockedSurface& locked() const { return locked_; }
    void set_no_read_back(bool v) { no_lock_ = v; }
    void set_video_memory_flag(bool v) { video_memory_ = v; }
    bool video_memory() const { return video_memory_; }
    DDInterface* display() const { return display_; }
    // The display is going away before this image.
    void forget_display() { display_ = nullptr; }
    // The display's 3D flag is on and this image wraps its draw surface.
    bool is_3d_screen() const;

    // ---- the frame memo (the screen image only) ----
    // The memo that may hold this image's draws back (null: none).
    void set_frame_memo(FrameMemo* memo) { memo_ = memo; }
    FrameMemo* frame_memo() const { return memo_; }
    // Makes a draw the memo held back, with the arguments it kept.
    void replay(FrameOp op, Image* src, FrameArgsReader& args);
    // The screen's surface pixels, copied out or back in whole (the 3D
    // device's queued drawing done first). False without a surface or when
    // the sizes differ.
    // The 32-bit pixels as get_bits gives them (none for the 3D screen),
    // copied out without handing out the image's own: reading them so
    // changes nothing the frame memo watches.
    bool read_pixels(std::vector<uint32_t>& out);
    bool save_screen_pixels(std::vector<uint8_t>& pixels);
    bool load_screen_pixels(const std::vector<uint8_t>& pixels);

    // ---- the surface blitters (the surface must be lockable) ----
    virtual bool fill_rect_normal(const IntRect& rect, const Color& color);
    virtual bool fill_rect_additive(const IntRect& rect, const Color& color);
    virtual bool draw_line_normal(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool draw_line_additive(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool draw_line_smooth_normal(double x1, double y1, double x2, double y2,
                                         const Color& color);
    virtual bool draw_line_smooth_additive(double, double, double, double, const Color&) {
        return true;
    }
    virtual void draw_image_normal(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                                   const Color& color);
    virtual void draw_image_additive(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                                     const Color& color);
    virtual void draw_image_multiply(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                                     const Color& color);
    virtual void draw_image_mirrored_normal(Image* src, int32_t x, int32_t y,
                                            const IntRect& src_rect, const Color& color);
    virtual void draw_image_mirrored_additive(Image* src, int32_t x, int32_t y,
                                              const IntRect& src_rect, const Color& color);

private:
    const DisplayFormat* format() const;
    bool memory_route(bool count_key, bool count_3d) const;
    void release_surface();
    // Converts the 32-bit pixels into the surface (locked by the caller).
    void write_pixels_to_surface(const uint32_t* pixels);
    // Common steps of the image blitters: source check, lock. Null when
    // nothing is to be drawn.
    MemoryImage* begin_image_blit(Image* src);
    void blit_image(Image* src, int32_t x, int32_t y, const IntRect& src_rect, const Color& color,
                    int kind, bool mirrored);
    void stretch_members(MemoryImage* src, const IntRect& dest, const FloatRect& s,
                         const Color& color, int32_t draw_mode, bool mirrored);
    void log_lost(const char* what, bool& logged);
    template <typename Draw>
    bool locked_blit(bool honour_no_lock, Draw draw);
    template <typename On3D, typename OnSurface, typename InMemory>
    void raster_draw(Image* src, const IntRect& clip, On3D on_3d, OnSurface on_surface,
                     InMemory in_memory);
    // The renderer when this is the 3D screen image, else null.
    D3DInterface* screen_d3d() const;
    // An opaque picture's surface copied straight onto the 3D screen.
    void blit_onto_3d_screen(D3DInterface& d3d, DDImage& src, int32_t x, int32_t y, const IntRect& sr);
    // The memo's part of a line or picture draw whose arguments are put:
    // true when it is held back.
    void hold_line(FrameOp op, double x1, double y1, double x2, double y2, const Color& color,
                   int32_t draw_mode);
    bool hold_image_draw(FrameOp op, Image* src, const IntRect& cover);
    // Puts the bytes of the mask under the spans (a box of their own) into
    // the memo's arguments; false when they are too many to keep.
    bool put_span_mask(const ImageSpan* spans, int32_t count, const uint8_t* mask, int32_t mask_x, int32_t mask_y,
                       int32_t mask_stride);
    // The part of this image a plain picture draw makes opaque whatever was
    // there (empty when it may let anything through).
    IntRect opaque_cover(Image* src, int32_t x, int32_t y, const IntRect& src_rect, const Color& color,
                         int32_t draw_mode) const;
    // The pixels a draw within the box (x0, y0)-(x1, y1) can change, cut
    // to the clip and this image (all of it for a box that is not finite).
    IntRect float_bounds(float x0, float y0, float x1, float y1, const IntRect& clip) const;
    IntRect float_bounds(const IntRect& r, const IntRect& clip) const;
    // The rectangle cut to this image (empty when nothing is left).
    IntRect clipped_cover(int64_t left, int64_t top, int64_t width, int64_t height) const;
    template <typename Copy>
    bool with_screen_rows(Copy copy);
    void spans_through_image(const ImageSpan* spans, int32_t count, const Color& color,
                             int32_t draw_mode, const uint8_t* mask, int32_t mask_x, int32_t mask_y,
                             int32_t mask_stride, int32_t unused);

    DDInterface* display_ = nullptr;
    FrameMemo* memo_ = nullptr;
    std::shared_ptr<platform::Surface> surface_;
    bool attached_ = false;
    bool no_lock_ = false;
    bool video_memory_ = false;
    bool wants_surface_ = false;
    int32_t lock_count_ = 0;
    platform::LockedSurface locked_;
    bool lost_logged_ = false;
    bool blit_lost_logged_ = false;
};

}  // namespace Lark
