// The accelerated renderer (Lark::D3DInterface): draws the screen image
// through a platform::Renderer while 3D is on. It keeps one texture record
// per image it has drawn (the image's pieces, each a device texture holding
// the texels of the chosen texture format, widened, which read back into
// the pixels), the render states of the open scene, and the run-time error text
// that turns 3D off at the next presentation.
//
// The display creates one, calls init_on_surface with its draw surface after
// each initialisation in 3D mode, end_scene when it presents a frame and
// release_all before it re-initialises. Images tell it that they go away
// through their host (remove_image_texture); an image without a host is
// never given a texture, since nothing would tell the renderer when it dies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "framework/d3d/geometry.h"
#include "framework/d3d/texture_layout.h"
#include "framework/graphics/color.h"
#include "framework/util/matrix.h"
#include "platform/renderer.h"

namespace Lark {

class MemoryImage;

// Texture format codes; each is also its bit in a set of formats.
enum TextureFormatCode : int32_t {
    TEXTURE_FORMAT_NONE = 0,
    TEXTURE_FORMAT_ARGB8888 = 1,
    TEXTURE_FORMAT_ARGB4444 = 2,
    TEXTURE_FORMAT_RGB565 = 4,
    TEXTURE_FORMAT_PALETTE8 = 8,
};

int32_t texture_format_bytes(int32_t format);

// The format an image's textures get: RGB565 for an image without alpha and
// transparency (unless the hints forbid it), palette 8 for a palettised
// image, ARGB4444 when hinted or when ARGB8888 is missing, else ARGB8888.
int32_t choose_texture_format(bool has_alpha, bool has_transparency, bool palettised,
                              int32_t hint_flags, int32_t supported);

// One piece of an image's textures.
struct TexturePiece {
    platform::RenderTexture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes per row of the texels in the record's format
};

// The texture record of an image (held through its texture data pointer).
struct ImageTexturePieces {
    std::vector<TexturePiece> pieces;
    PieceLayout layout;
    int32_t image_width = 0;
    int32_t image_height = 0;
    int32_t bits_version = 0;
    int32_t texture_bytes = 0;
    int32_t format = TEXTURE_FORMAT_NONE;
    int32_t hint_flags = 0;
    int32_t uploads = 0;   // piece uploads so far
    int32_t creations = 0; // piece textures made so far
};

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Clears the run-time error text and makes the device on the surface
    // (the display's draw surface); false when that fails.
    bool init_on_surface(std::shared_ptr<platform::Surface> target);
    bool is_initialised() const { return renderer_ != nullptr; }
    // Reads the device's limits and formats, clears the target to black.
    bool create_device();
    // Ends the open scene: every queued draw lands in the target.
    void end_scene();
    // Makes the device's queued drawing now, keeping the scene and its
    // state (the pixels are then read or written directly). False on an
    // error (the runtime error is set).
    bool flush_drawing();
    bool scene_open() const { return scene_open_; }
    void release_all();

    // True when `ok` is false: records "text: reason" as the run-time error
    // and in the settings value "Test3D\RuntimeError".
    bool check_d3d_result(bool ok, const char* text, const std::string& reason);
    static const std::string& runtime_error();
    static void clear_runtime_error();
    // Where the run-time error is written (default: the application's
    // settings); tests replace it.
    static void set_runtime_error_writer(std::function<void(const std::string&)> writer);
    static bool render_target_failed();
    static void set_render_target_failed(bool failed);

    bool prepare_frame_drawing();
    void set_blend_for_draw_mode(int32_t mode);
    void set_texture_filtering(bool linear);

    // ---- textures ----
    static const TextureLimits& texture_limits();
    static int32_t texture_formats();
    bool ensure_image_texture(MemoryImage* image);
    void remove_image_texture(MemoryImage* image);
    // The textures back into width x height pixels at `out`; false when the
    // image has no record or its pixels changed since the upload.
    bool read_texture_into_bits(MemoryImage* image, uint32_t* out);
    size_t image_count() const { return images_.size(); }
    static ImageTexturePieces* record_of(const MemoryImage* image);

    // ---- drawing (the caller's coordinates are screen pixels) ----
    bool draw_image(MemoryImage* image, float x, float y, const IntRect& source, const Color& colour,
                    int32_t mode, bool linear);
    void draw_image_translated(MemoryImage* image, float x, float y, const IntRect& source,
                               const IntRect& clip, const Color& colour, int32_t mode);
    void draw_image_mirrored(MemoryImage* image, float x, float y, const IntRect& source,
                             const Color& colour, int32_t mode, bool linear);
    void draw_image_stretched(MemoryImage* image, const IntRect& dest, const IntRect& source,
                              const IntRect& clip, const Color& colour, int32_t mode, bool fast,
                              bool mirror);
    void draw_image_rotated(MemoryImage* image, float x, float y, const IntRect& source,
                            const IntRect& clip, const Color& colour, int32_t mode, double angle,
                            float centre_x, float centre_y);
    void draw_image_transformed(MemoryImage* image, const IntRect* clip, const Color& colour,
                                int32_t mode, const IntRect& source, const Matrix3x3& matrix,
                                bool linear, float tx, float ty, bool centred);
    void draw_line(double x1, double y1, double x2, double y2, const Color& colour, int32_t mode);
    void fill_rect(const IntRect& rect, const Color& colour, int32_t mode);
    void fill_polygon(const PolygonPoint* points, int32_t count, const IntRect* clip,
                      const Color& colour, int32_t mode, int32_t tx, int32_t ty);
    void draw_triangle_list(const TriVertex (*triangles)[3], int32_t count, const Color& colour,
                            int32_t mode, MemoryImage* image, float tx, float ty, bool linear);

    platform::Renderer* renderer() const { return renderer_.get(); }
    // Whether upright image rectangles are drawn by the framework's own
    // blitter straight into the target's memory (the device draws in memory
    // and VARNOK_3D_DRAW=device does not send everything to the device).
    bool draws_in_memory() const { return draw_in_memory_; }
    static bool device_drawing_forced();
    // The lock the image set is changed under (the display's).
    void set_lock(std::recursive_mutex* lock) { lock_ = lock; }

private:
    class Sink;
    bool build_textures(MemoryImage* image, ImageTexturePieces& record);
    bool upload_piece(MemoryImage* image, ImageTexturePieces& record, TexturePiece& piece,
                      int32_t x, int32_t y);
    void release_record(ImageTexturePieces* record);
    bool draw_as_rect(platform::RenderTexture* texture, const TexturePiece& piece,
                      const TLVertex* vertices, const char* text);
    void send(Primitive primitive, ImageTexturePieces* record, int32_t piece,
              const TLVertex* vertices, int32_t count, const char* text);

    std::unique_ptr<platform::Renderer> renderer_;
    std::set<MemoryImage*> images_;
    std::recursive_mutex own_lock_;
    std::recursive_mutex* lock_ = &own_lock_;
    bool scene_open_ = false;
    bool linear_ = false;
    bool draw_in_memory_ = false;
    // The ARGB copy and the texels of a piece being uploaded, kept for the
    // next upload (the device texture is the only copy kept).
    std::vector<uint32_t> upload_scratch_;
    std::vector<uint8_t> texel_scratch_;
};

// Widens the texels of a texture format to the device's ARGB8888 (the
// 16-bit formats' fields repeated into the low bits; 565 opaque).
void texels_to_argb8888(int32_t format, const uint8_t* texels, int32_t pitch, int32_t width,
                        int32_t height, uint32_t* out);
// The reverse: width x height device pixels (rows `width` apart) back into
// texels of the format, rows `pitch` bytes apart.
void argb8888_to_texels(int32_t format, const uint32_t* argb, int32_t width, int32_t height, uint8_t* texels,
                        int32_t pitch);

}  // namespace Lark
