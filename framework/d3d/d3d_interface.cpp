// The accelerated renderer's device, textures and drawing (see d3d_interface.h).
#include "framework/d3d/d3d_interface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "framework/app/lark_app.h"
#include "framework/d3d/draw_matrices.h"
#include "framework/display/device_rect_blit.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/texture_convert.h"
#include "tovre/math/float_to_int.h"

namespace Lark {

namespace {

// Shared by every D3DInterface in the process: the texture limits and formats that create_device
// sets, the failure flag that prepare_frame_drawing sets, the last error text, and an optional
// writer that takes the place of the registry write.
struct ProcessState {
    TextureLimits limits;
    int32_t formats = 0;
    bool render_target_failed = false;
    std::string runtime_error;
    std::function<void(const std::string&)> writer;
};

ProcessState& state() {
    static ProcessState s;
    return s;
}

// With a writer set, only the writer gets the text; without one, the text goes to the app's
// registry value, and nowhere when there is no app.
void write_runtime_error(const std::string& text) {
    ProcessState& s = state();
    if (s.writer) {
        s.writer(text);
        return;
    }
    if (LarkAppBase* app = the_app())
        app->write_registry_string("Test3D\\RuntimeError", text);
}

// Expands an n-bit field to 8 bits by repeating its top bits.
inline uint32_t widen(uint32_t field, int bits) {
    // The field is moved to the top bits and its own top bits fill the gap below: the 4-bit 0xA
    // gives 0xA0 | 0x0A = 0xAA, and a full 5-bit 0x1F gives 0xF8 | 0x07 = 0xFF. Zero stays zero.
    const uint32_t v = field << (8 - bits);
    return v | (v >> bits);
}

}  // namespace

bool D3DInterface::device_drawing_forced() {
    // Only the exact value "device" forces drawing through the device; an unset variable or any
    // other value does not.
    const char* v = std::getenv("VARNOK_3D_DRAW");
    return v && std::string(v) == "device";
}

// Bytes per texel of the CPU copy; an unknown format gives 0.
int32_t texture_format_bytes(int32_t format) {
    switch (format) {
    case TEXTURE_FORMAT_PALETTE8: return 1;
    case TEXTURE_FORMAT_ARGB4444:
    case TEXTURE_FORMAT_RGB565: return 2;
    case TEXTURE_FORMAT_ARGB8888: return 4;
    default: return 0;
    }
}

int32_t choose_texture_format(bool has_alpha, bool has_transparency, bool palettised,
                              int32_t hint_flags, int32_t supported) {
    // The format starts as ARGB8888. RGB565 is chosen only for images with neither alpha nor
    // transparency, when it is supported and not hinted against. PALETTE8 then wins for palettised
    // images when supported. With the formats create_device reports (8888, 4444 and 565, no
    // palette), an opaque palettised image therefore gets RGB565.
    int32_t format = TEXTURE_FORMAT_ARGB8888;
    if (!has_alpha && !has_transparency && (supported & TEXTURE_FORMAT_RGB565) &&
        !(hint_flags & TEXTURE_HINT_NO_565))
        format = TEXTURE_FORMAT_RGB565;
    if (palettised && (supported & TEXTURE_FORMAT_PALETTE8))
        format = TEXTURE_FORMAT_PALETTE8;
    // Still ARGB8888: the prefer-4444 hint picks ARGB4444 when it is supported or when 8888 is
    // not; without the hint, ARGB4444 is picked only when 8888 is unsupported.
    if (format == TEXTURE_FORMAT_ARGB8888) {
        const bool has_4444 = supported & TEXTURE_FORMAT_ARGB4444;
        const bool has_8888 = supported & TEXTURE_FORMAT_ARGB8888;
        if (hint_flags & TEXTURE_HINT_PREFER_4444) {
            if (has_4444 || !has_8888)
                format = TEXTURE_FORMAT_ARGB4444;
        } else if (!has_8888) {
            format = TEXTURE_FORMAT_ARGB4444;
        }
    }
    return format;
}

void texels_to_argb8888(int32_t format, const uint8_t* texels, int32_t pitch, int32_t width,
                        int32_t height, uint32_t* out) {
    // pitch is the texel row length in bytes; the output rows are packed, width pixels each.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = texels + size_t(y) * size_t(pitch);
        uint32_t* o = out + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            if (format == TEXTURE_FORMAT_ARGB8888) {
                // An ARGB8888 texel is already the output pixel, copied byte for byte.
                std::memcpy(&o[x], row + size_t(x) * 4, 4);
                continue;
            }
            uint16_t t;
            std::memcpy(&t, row + size_t(x) * 2, 2);
            // 4444 nibbles run A, R, G, B from high to low; 565 has no alpha and gets 0xFF, so
            // 0xF800 becomes 0xFFFF0000. Only ARGB4444 and RGB565 reach this branch from
            // upload_piece.
            if (format == TEXTURE_FORMAT_ARGB4444)
                o[x] = widen((t >> 12) & 0xF, 4) << 24 | widen((t >> 8) & 0xF, 4) << 16 |
                       widen((t >> 4) & 0xF, 4) << 8 | widen(t & 0xF, 4);
            else
                o[x] = 0xFF000000u | widen((t >> 11) & 0x1F, 5) << 16 |
                       widen((t >> 5) & 0x3F, 6) << 8 | widen(t & 0x1F, 5);
        }
    }
}

void argb8888_to_texels(int32_t format, const uint32_t* argb, int32_t width, int32_t height, uint8_t* texels,
                        int32_t pitch) {
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* in = argb + size_t(y) * size_t(width);
        uint8_t* row = texels + size_t(y) * size_t(pitch);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = in[x];
            if (format == TEXTURE_FORMAT_ARGB8888) {
                std::memcpy(row + size_t(x) * 4, &p, 4);
                continue;
            }
            // A widened field's top bits are the field.
            const uint16_t t = format == TEXTURE_FORMAT_ARGB4444 ? argb_to_4444(p) : argb_to_565(p);
            std::memcpy(row + size_t(x) * 2, &t, 2);
        }
    }
}

// ---------------------------------------------------------------- the sink

// Turns the geometry's primitives into device draws with the record's pieces.
class D3DInterface::Sink : public GeometrySink {
public:
    // record is null for untextured draws; text names the draw in runtime error messages.
    Sink(D3DInterface& d3d, ImageTexturePieces* record, const char* text)
        : d3d_(d3d), record_(record), text_(text) {}
    void draw(Primitive primitive, int32_t piece, const TLVertex* vertices, int32_t count,
              PrimitiveOrigin origin) override {
        // Clipped and piece-cut primitives get fixed labels of their own; all others carry the
        // label the draw call chose.
        const char* text = origin == PrimitiveOrigin::clipped     ? "DrawPrimitive (Tri) 2"
                           : origin == PrimitiveOrigin::piece_cut ? "DrawPrimitive (Tri) 4"
                                                                  : text_;
        d3d_.send(primitive, record_, piece, vertices, count, text);
    }

private:
    D3DInterface& d3d_;
    ImageTexturePieces* record_;
    const char* text_;
};

// Four corners of an upright rectangle of one colour, whose texture
// coordinates follow x and y alone, are drawn as a copy of a rectangle of
// texels: the pixels whose centres lie inside (as the pre-transformed
// vertices mean), each showing the texel under its centre.
bool D3DInterface::draw_as_rect(platform::RenderTexture* texture, const TexturePiece& piece,
                                const TLVertex* v, const char* text) {
    // A false return sends the quad down the general path; true means handled (drawn, nothing to
    // draw, or the device error recorded). Every corner must have the same colour, and the loop
    // also builds the bounding box.
    const uint32_t c = v[0].diffuse;
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (int i = 1; i < 4; ++i) {
        if (v[i].diffuse != c)
            return false;
        x0 = std::min(x0, v[i].x);
        x1 = std::max(x1, v[i].x);
        y0 = std::min(y0, v[i].y);
        y1 = std::max(y1, v[i].y);
    }
    // Zero-width, zero-height or NaN bounds (any comparison with NaN is false) fall back.
    if (!(x1 > x0) || !(y1 > y0))
        return false;
    // Positions can come from data: far beyond any screen, the general path
    // (which clips) draws them.
    if (!(std::fabs(x0) < 1e9f && std::fabs(x1) < 1e9f && std::fabs(y0) < 1e9f && std::fabs(y1) < 1e9f))
        return false;
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    int corners = 0;
    for (int i = 0; i < 4; ++i) {
        // Each vertex must lie on a vertical and a horizontal edge of the box, that is, be one of
        // its corners.
        const bool left = v[i].x == x0, right = v[i].x == x1, top = v[i].y == y0, bottom = v[i].y == y1;
        if (!(left || right) || !(top || bottom))
            return false;
        // Bits 0 to 3 record which corner was seen (right adds 1, bottom adds 2); bits 0x100,
        // 0x200, 0x400 and 0x800 mark that the left, right, top or bottom coordinate is fixed.
        corners |= 1 << ((right ? 1 : 0) + (bottom ? 2 : 0));
        float& u = left ? u0 : u1;
        float& w = top ? v0 : v1;
        if (corners & (16 << ((right ? 1 : 0) + (bottom ? 2 : 0))))
            return false;
        // The first corner of a side fixes its coordinate; the others must agree.
        if ((left ? (corners & 0x100) : (corners & 0x200)) && u != v[i].u)
            return false;
        if ((top ? (corners & 0x400) : (corners & 0x800)) && w != v[i].v)
            return false;
        u = v[i].u;
        w = v[i].v;
        corners |= (left ? 0x100 : 0x200) | (top ? 0x400 : 0x800);
    }
    // All four corners must appear, so a repeated corner fails here. v must grow downward, while u
    // may fall (mirrored) but must not be equal on both sides.
    if ((corners & 15) != 15 || !(v1 > v0) || u1 == u0)
        return false;
    // Pixels whose centres (integers) lie in [x0, x1) and [y0, y1).
    const int32_t px0 = int32_t(std::ceil(x0)), px1 = int32_t(std::ceil(x1));
    const int32_t py0 = int32_t(std::ceil(y0)), py1 = int32_t(std::ceil(y1));
    // A quad that covers no pixel centre draws nothing but still counts as handled.
    if (px1 <= px0 || py1 <= py0)
        return true;
    const float tw = float(piece.width), th = float(piece.height);
    // su and sv are texels per pixel, and uc and vc are the texel coordinates under the first
    // pixel centre. With u from 0 to 1 over x from 0 to 64 and a 64-wide piece, su = 1 and uc = 0.
    const float su = (u1 - u0) * tw / (x1 - x0), sv = (v1 - v0) * th / (y1 - y0);
    const float uc = (u0 + (float(px0) - x0) * (u1 - u0) / (x1 - x0)) * tw;
    const float vc = (v0 + (float(py0) - y0) * (v1 - v0) / (y1 - y0)) * th;
    const bool mirror = su < 0;
    // Source size in texels, rounded, never below 1; a mirrored quad uses the magnitude of su.
    const int32_t sw = std::max(1, int32_t(std::lround(float(px1 - px0) * std::fabs(su))));
    const int32_t sh = std::max(1, int32_t(std::lround(float(py1 - py0) * sv)));
    // The 1e-3 lifts values that fall just short of an integer through float error before the
    // floor; saturating_int clamps results beyond int32.
    const int32_t sy = tovre::math::saturating_int<int32_t>(std::floor(vc + 1e-3f));
    // Mirrored, u falls to the right, so the source starts sw - 1 texels left of the first texel:
    // uc = 63.5 and sw = 64 give sx = 63 - 63 = 0.
    const int32_t sx = tovre::math::saturating_int<int32_t>(double(std::floor(uc + 1e-3f)) + (mirror ? 1 - sw : 0));
    std::string reason;
    if (draw_in_memory_) {
        // Straight into the target's memory, in order with the device's
        // queued commands; what the blitter does not reproduce goes to the
        // device.
        DeviceRectBlit b;
        b.texels = platform::Renderer::texture_texels(texture, b.texel_pitch);
        b.sx = sx, b.sy = sy, b.sw = sw, b.sh = sh;
        b.dx = px0, b.dy = py0, b.dw = px1 - px0, b.dh = py1 - py0;
        b.colour = c;
        b.blend = renderer_->blend();
        b.linear = renderer_->linear_filter();
        b.mirror = mirror;
        // The flush comes first so that queued device commands land before the memory write. A
        // missing texel pointer, a failed flush or a refusing blitter all fall through to
        // draw_textured_rect.
        if (b.texels && renderer_->flush(reason) && device_rect_blit(renderer_->target_pixels(), b))
            return true;
    }
    check_d3d_result(renderer_->draw_textured_rect(texture, sx, sy, sw, sh, float(px0), float(py0),
                                                   float(px1 - px0), float(py1 - py0), c, mirror,
                                                   reason),
                     text, reason);
    // A failed device call is recorded by check_d3d_result rather than retried through the general
    // path.
    return true;
}

void D3DInterface::send(Primitive primitive, ImageTexturePieces* record, int32_t piece,
                        const TLVertex* vertices, int32_t count, const char* text) {
    // With no renderer or no vertices, nothing is drawn and no error is recorded.
    if (!renderer_ || count <= 0)
        return;
    platform::RenderTexture* texture = nullptr;
    if (piece != kNoTexture) {
        // An out-of-range piece or a piece without a texture drops the draw without an error.
        if (!record || piece < 0 || size_t(piece) >= record->pieces.size())
            return;
        texture = record->pieces[size_t(piece)].texture;
        if (!texture)
            return;
    }
    // Only textured four-vertex strips and fans try the rectangle path.
    if (texture && (primitive == Primitive::TriangleStrip || primitive == Primitive::TriangleFan) &&
        count == 4 &&
        draw_as_rect(texture, record->pieces[size_t(piece)], vertices, text))
        return;
    std::vector<platform::RenderVertex> v(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        v[size_t(i)] = {vertices[i].x, vertices[i].y, vertices[i].diffuse, vertices[i].u, vertices[i].v};
    std::string reason;
    if (primitive == Primitive::LineStrip) {
        check_d3d_result(renderer_->draw_line_strip(v.data(), count, reason), text, reason);
        return;
    }
    std::vector<int32_t> idx;
    if (primitive == Primitive::TriangleList) {
        // Leftover vertices are ignored: 7 vertices give (0,1,2) and (3,4,5).
        for (int32_t i = 0; i + 2 < count; i += 3)
            idx.insert(idx.end(), {i, i + 1, i + 2});
    } else if (primitive == Primitive::TriangleStrip) {
        // Odd triangles swap their first two vertices to keep one winding: 5 vertices give
        // (0,1,2), (2,1,3) and (2,3,4).
        for (int32_t i = 0; i + 2 < count; ++i) {
            if (i % 2 == 0)
                idx.insert(idx.end(), {i, i + 1, i + 2});
            else
                idx.insert(idx.end(), {i + 1, i, i + 2});
        }
    } else {
        // Fans, and any other primitive, use vertex 0 as the hub: 5 vertices give (0,1,2), (0,2,3)
        // and (0,3,4); with under 3 vertices the index list is empty.
        for (int32_t i = 1; i + 1 < count; ++i)
            idx.insert(idx.end(), {0, i, i + 1});
    }
    check_d3d_result(renderer_->draw_triangles(texture, v.data(), count, idx.data(),
                                               int32_t(idx.size()), reason),
                     text, reason);
}

// ---------------------------------------------------------------- device

D3DInterface::D3DInterface() {
    // The limits are shared, so constructing any interface resets them for every instance.
    state().limits = TextureLimits();
}

D3DInterface::~D3DInterface() { release_all(); }

bool D3DInterface::init_on_surface(std::shared_ptr<platform::Surface> target) {
    // Any earlier device and every tracked texture are released before the new device is created.
    clear_runtime_error();
    release_all();
    std::string reason;
    renderer_ = platform::Renderer::create_on_surface(std::move(target), reason);
    // check_d3d_result returns true on failure, so true here means no renderer.
    if (check_d3d_result(renderer_ != nullptr, "CreateDevice", reason))
        return false;
    // Memory drawing needs a renderer that draws into memory, target pixels to write, and no
    // VARNOK_3D_DRAW=device.
    draw_in_memory_ = renderer_->draws_in_memory() && renderer_->target_pixels().pixels &&
                      !device_drawing_forced();
    return create_device();
}

bool D3DInterface::create_device() {
    if (!renderer_)
        return false;
    ProcessState& s = state();
    s.limits = TextureLimits::from_device(renderer_->max_texture_width(),
                                          renderer_->max_texture_height(), 1, 1, 0);
    linear_ = false;
    // The device holds ARGB8888 textures; the 16-bit formats are kept in the
    // CPU copies and widened on upload. It has no palette textures.
    s.formats = TEXTURE_FORMAT_ARGB8888 | TEXTURE_FORMAT_ARGB4444 | TEXTURE_FORMAT_RGB565;
    std::string reason;
    // The target is cleared to opaque black and flushed; either failure records a "Clear" error
    // and makes the device fail.
    if (check_d3d_result(renderer_->clear(0xFF000000u, reason), "Clear", reason))
        return false;
    return !check_d3d_result(renderer_->flush(reason), "Clear", reason);
}

void D3DInterface::end_scene() {
    if (!scene_open_)
        return;
    // The flag drops first, so a second end_scene does nothing.
    scene_open_ = false;
    std::string reason;
    if (renderer_)
        check_d3d_result(renderer_->flush(reason), "EndScene", reason);
}

bool D3DInterface::flush_drawing() {
    if (!renderer_)
        return false;
    std::string reason;
    return !check_d3d_result(renderer_->flush(reason), "Flush", reason);
}

void D3DInterface::release_all() {
    if (scene_open_) {
        end_scene();
        // An error from closing the scene is cleared, so it is not left in runtime_error once
        // everything is released.
        clear_runtime_error();
    }
    {
        // lock_ guards images_, which ensure_image_texture and remove_image_texture also change.
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        for (MemoryImage* image : images_) {
            release_record(record_of(image));
            image->set_texture_data(nullptr);
        }
        images_.clear();
    }
    // The renderer goes last, because release_record needs it to destroy the textures.
    renderer_.reset();
}

bool D3DInterface::check_d3d_result(bool ok, const char* text, const std::string& reason) {
    if (ok)
        return false;
    ProcessState& s = state();
    // With no reason the text reads like "Flush: E_FAIL".
    s.runtime_error = std::string(text) + ": " + (reason.empty() ? "E_FAIL" : reason);
    write_runtime_error(s.runtime_error);
    return true;
}

const std::string& D3DInterface::runtime_error() { return state().runtime_error; }
void D3DInterface::clear_runtime_error() { state().runtime_error.clear(); }
void D3DInterface::set_runtime_error_writer(std::function<void(const std::string&)> writer) {
    state().writer = std::move(writer);
}
bool D3DInterface::render_target_failed() { return state().render_target_failed; }
void D3DInterface::set_render_target_failed(bool failed) { state().render_target_failed = failed; }
const TextureLimits& D3DInterface::texture_limits() { return state().limits; }
int32_t D3DInterface::texture_formats() { return state().formats; }

bool D3DInterface::prepare_frame_drawing() {
    // A minimised app draws nothing and leaves the failure flag as it was; an open scene is reused
    // as it stands.
    if (LarkAppBase* app = the_app(); app && app->minimised())
        return false;
    if (scene_open_)
        return true;
    if (!renderer_) {
        state().render_target_failed = true;
        return false;
    }
    state().render_target_failed = false;
    // A new scene starts with normal blending and nearest filtering.
    renderer_->set_blend(platform::RenderBlend::blend);
    renderer_->set_linear_filter(false);
    scene_open_ = true;
    // linear_ follows the filter just set, so set_texture_filtering's early return stays in step
    // with the renderer.
    linear_ = false;
    return true;
}

void D3DInterface::set_blend_for_draw_mode(int32_t mode) {
    if (!renderer_)
        return;
    // Mode 0 blends, 1 adds and 2 modulates; any other mode leaves the current blend.
    if (mode == 0)
        renderer_->set_blend(platform::RenderBlend::blend);
    else if (mode == 1)
        renderer_->set_blend(platform::RenderBlend::add);
    else if (mode == 2)
        renderer_->set_blend(platform::RenderBlend::modulate);
}

void D3DInterface::set_texture_filtering(bool linear) {
    // linear_ caches the last filter, so repeated requests for the same one never reach the
    // renderer.
    if (linear == linear_)
        return;
    if (renderer_)
        renderer_->set_linear_filter(linear);
    linear_ = linear;
}

// ---------------------------------------------------------------- textures

ImageTexturePieces* D3DInterface::record_of(const MemoryImage* image) {
    // The image's texture-data slot holds the record, which release_record deletes.
    return image ? static_cast<ImageTexturePieces*>(image->get_texture_data()) : nullptr;
}

void D3DInterface::release_record(ImageTexturePieces* record) {
    if (!record)
        return;
    // Textures are destroyed only while a renderer exists; the record is deleted either way.
    for (TexturePiece& p : record->pieces)
        if (renderer_)
            renderer_->destroy_texture(p.texture);
    delete record;
}

bool D3DInterface::ensure_image_texture(MemoryImage* image) {
    if (!image || !renderer_ || !image->get_host())
        return false;
    ImageTexturePieces* record = record_of(image);
    const bool is_new = record == nullptr;
    // A new record is tracked in images_, so release_all can free it later.
    if (is_new) {
        record = new ImageTexturePieces();
        image->set_texture_data(record);
        std::lock_guard<std::recursive_mutex> guard(*lock_);
        images_.insert(image);
    }
    // A rebuild follows a failed or missing build, a new size, changed bits (change count) or new
    // hints.
    if (record->format == TEXTURE_FORMAT_NONE || record->image_width != image->get_width() ||
        record->image_height != image->get_height() ||
        record->bits_version != image->get_change_count() ||
        record->hint_flags != image->get_texture_hints())
        build_textures(image, *record);
    // Only after the first build is purge_bits called for an image that requests it.
    if (is_new && image->is_purge_requested())
        image->purge_bits();
    // A failed build leaves TEXTURE_FORMAT_NONE, which also forces a full rebuild on the next
    // call.
    return record->format != TEXTURE_FORMAT_NONE;
}

bool D3DInterface::build_textures(MemoryImage* image, ImageTexturePieces& record) {
    image->delete_derived_buffers();
    image->commit_bits();
    // Palettised needs both a colour table and index bytes.
    const bool palettised = image->get_color_table() && image->get_index_bytes();
    const int32_t format = choose_texture_format(image->has_alpha(), image->has_transparency(),
                                                 palettised, image->get_texture_hints(),
                                                 texture_formats());
    const int32_t w = image->get_width(), h = image->get_height();
    bool create = false;
    // Textures are recreated only when the size, format or hints change, or when no pieces exist;
    // otherwise the same textures are just uploaded again.
    if (w != record.image_width || h != record.image_height || format != record.format ||
        image->get_texture_hints() != record.hint_flags || record.pieces.empty()) {
        for (TexturePiece& p : record.pieces)
            renderer_->destroy_texture(p.texture);
        record.pieces.clear();
        record.format = format;
        record.hint_flags = image->get_texture_hints();
        record.layout = layout_pieces(w, h, record.hint_flags, texture_limits());
        record.pieces.resize(record.layout.pieces.size());
        record.texture_bytes = 0;
        for (size_t i = 0; i < record.pieces.size(); ++i) {
            record.pieces[i].width = record.layout.pieces[i].width;
            record.pieces[i].height = record.layout.pieces[i].height;
        }
        create = true;
    }
    // A layout with no pieces leaves the record unusable.
    if (record.pieces.empty()) {
        record.format = TEXTURE_FORMAT_NONE;
        return false;
    }
    const int32_t bpp = texture_format_bytes(format);
    const PieceLayout& l = record.layout;
    for (int32_t row = 0; row < l.down; ++row) {
        for (int32_t col = 0; col < l.across; ++col) {
            // Pieces are stored row by row: with 3 across, row 1 and column 2 is index 5.
            TexturePiece& piece = record.pieces[size_t(row * l.across + col)];
            if (create) {
                std::string reason;
                piece.texture = renderer_->create_texture(piece.width, piece.height, reason);
                if (!piece.texture) {
                    // The size and change count are not updated on failure, so the next
                    // ensure_image_texture rebuilds the record.
                    record.format = TEXTURE_FORMAT_NONE;
                    return false;
                }
                ++record.creations;
                // The pitch is in CPU texel bytes, not the device's 4: a 256-wide RGB565 piece has
                // a pitch of 512.
                piece.pitch = piece.width * bpp;
                record.texture_bytes += piece.width * piece.height * bpp;
            }
            // Each piece's origin in the image is its column and row times the piece size.
            if (!upload_piece(image, record, piece, col * l.piece_width, row * l.piece_height)) {
                record.format = TEXTURE_FORMAT_NONE;
                return false;
            }
        }
    }
    // These are recorded only after every piece is uploaded, and ensure_image_texture compares
    // against them.
    record.image_width = w;
    record.image_height = h;
    record.bits_version = image->get_change_count();
    return true;
}

bool D3DInterface::upload_piece(MemoryImage* image, ImageTexturePieces& record,
                                TexturePiece& piece, int32_t x, int32_t y) {
    // cw and ch are the part of the image the piece covers; pieces at the right and bottom can
    // reach past the image.
    const int32_t cw = std::min(image->get_width() - x, piece.width);
    const int32_t ch = std::min(image->get_height() - y, piece.height);
    // A piece wholly outside the image is left as it is and counts as uploaded.
    if (cw <= 0 || ch <= 0)
        return true;
    const bool extend = cw < piece.width;
    // The piece's texels are built in scratch buffers kept for the next
    // upload; the device texture holds the only copy. ARGB8888 texels are
    // the device's pixels already.
    std::vector<uint32_t>& argb = upload_scratch_;
    // The scratch buffers only grow and are reused by every later upload.
    if (argb.size() < size_t(piece.width) * size_t(piece.height))
        argb.resize(size_t(piece.width) * size_t(piece.height));
    const size_t texel_bytes = size_t(piece.pitch) * size_t(piece.height);
    if (record.format != TEXTURE_FORMAT_ARGB8888 && texel_scratch_.size() < texel_bytes)
        texel_scratch_.resize(texel_bytes);
    // ARGB8888 texels are built straight into argb, so no conversion follows.
    uint8_t* t = record.format == TEXTURE_FORMAT_ARGB8888 ? reinterpret_cast<uint8_t*>(argb.data())
                                                          : texel_scratch_.data();
    switch (record.format) {
    case TEXTURE_FORMAT_ARGB8888: upload_rows_argb8888(ch, t, piece.pitch, image, x, y, cw, extend); break;
    case TEXTURE_FORMAT_ARGB4444: upload_rows_argb4444(ch, t, piece.pitch, image, x, y, cw, extend); break;
    case TEXTURE_FORMAT_RGB565: upload_rows_rgb565(ch, t, piece.pitch, image, x, y, cw, extend); break;
    default: return false;
    }
    // Texels the rows do not reach are zero, as in a fresh texture; the
    // row below the image is a copy of its last.
    const int32_t bpp = texture_format_bytes(record.format);
    // An extended row also counts one texel past cw: with cw = 100 and a 128-wide piece, 101
    // texels are written and texels 101 to 127 are zeroed in each of the ch rows.
    const int32_t written = cw + (extend ? 1 : 0);
    if (written < piece.width)
        for (int32_t r = 0; r < ch; ++r)
            std::memset(t + size_t(r) * size_t(piece.pitch) + size_t(written) * size_t(bpp), 0,
                        size_t(piece.width - written) * size_t(bpp));
    // With ch = 60 and a 64-high piece, row 60 copies row 59 and rows 61 to 63 are zeroed.
    if (ch < piece.height) {
        std::memcpy(t + size_t(ch) * size_t(piece.pitch), t + size_t(ch - 1) * size_t(piece.pitch),
                    size_t(piece.pitch));
        std::memset(t + size_t(ch + 1) * size_t(piece.pitch), 0,
                    size_t(piece.height - ch - 1) * size_t(piece.pitch));
    }
    // The device holds only ARGB8888, so 16-bit texels are widened before the update.
    if (record.format != TEXTURE_FORMAT_ARGB8888)
        texels_to_argb8888(record.format, t, piece.pitch, piece.width, piece.height, argb.data());
    std::string reason;
    // argb rows are packed, so the row pitch is piece.width * 4 bytes.
    if (check_d3d_result(renderer_->update_texture(piece.texture, argb.data(), piece.width * 4, reason),
                         "Lock Texture", reason))
        return false;
    ++record.uploads;
    return true;
}

void D3DInterface::remove_image_texture(MemoryImage* image) {
    ImageTexturePieces* record = record_of(image);
    if (record) {
        release_record(record);
        image->set_texture_data(nullptr);
    }
    std::lock_guard<std::recursive_mutex> guard(*lock_);
    // The image leaves images_ even when it had no record.
    images_.erase(image);
}

bool D3DInterface::read_texture_into_bits(MemoryImage* image, uint32_t* out) {
    ImageTexturePieces* record = record_of(image);
    // A read needs textures built from the image's current bits.
    if (!record || !out || record->format == TEXTURE_FORMAT_NONE ||
        record->bits_version != image->get_change_count())
        return false;
    // The converters write into an image's pixels: a scratch image of the
    // same size takes them (the image itself is just building its pixels).
    MemoryImage scratch(static_cast<ImageHost*>(nullptr));
    scratch.set_bits(nullptr, record->image_width, record->image_height, false);
    const PieceLayout& l = record->layout;
    std::vector<uint32_t> argb;
    std::vector<uint8_t> texels;
    for (int32_t row = 0; row < l.down; ++row) {
        for (int32_t col = 0; col < l.across; ++col) {
            const TexturePiece& piece = record->pieces[size_t(row * l.across + col)];
            const int32_t x = col * l.piece_width, y = row * l.piece_height;
            // Only the image part of each piece is read back; the padding is skipped.
            const int32_t w = std::min(record->image_width - x, piece.width);
            const int32_t h = std::min(record->image_height - y, piece.height);
            // The texels from the device's pixels (the fields of a 16-bit
            // format are the top bits of the widened ones).
            argb.resize(size_t(piece.width) * size_t(piece.height));
            std::string reason;
            // Any failed read returns false with out untouched, since out is written only at the
            // end.
            if (!renderer_ || !renderer_->read_texture(piece.texture, argb.data(), piece.width * 4, reason))
                return false;
            const uint8_t* t = reinterpret_cast<const uint8_t*>(argb.data());
            if (record->format != TEXTURE_FORMAT_ARGB8888) {
                texels.resize(size_t(piece.pitch) * size_t(piece.height));
                // 16-bit formats are narrowed back to CPU texels first, so the row readers see the
                // same layout the upload used.
                argb8888_to_texels(record->format, argb.data(), piece.width, piece.height, texels.data(),
                                   piece.pitch);
                t = texels.data();
            }
            switch (record->format) {
            case TEXTURE_FORMAT_ARGB8888: download_rows_argb8888(t, piece.pitch, &scratch, x, y, w, h); break;
            case TEXTURE_FORMAT_ARGB4444: download_rows_argb4444(t, piece.pitch, &scratch, x, y, w, h); break;
            case TEXTURE_FORMAT_RGB565: download_rows_rgb565(t, piece.pitch, &scratch, x, y, w, h); break;
            default: return false;
            }
        }
    }
    const uint32_t* px = scratch.get_bits();
    if (!px)
        return false;
    // out must hold image_width * image_height pixels.
    std::memcpy(out, px, size_t(record->image_width) * size_t(record->image_height) * 4);
    return true;
}

// ---------------------------------------------------------------- drawing

bool D3DInterface::draw_image(MemoryImage* image, float x, float y, const IntRect& source,
                              const Color& colour, int32_t mode, bool linear) {
    // False when no frame can be drawn (app minimised, no renderer) or the image has no usable
    // texture.
    if (!prepare_frame_drawing() || !ensure_image_texture(image))
        return false;
    set_blend_for_draw_mode(mode);
    set_texture_filtering(linear);
    ImageTexturePieces* record = record_of(image);
    Sink sink(*this, record, "DrawPrimitive (Tri) 1");
    emit_image_pieces(sink, record->layout, x, y, source, colour);
    return true;
}

void D3DInterface::draw_image_translated(MemoryImage* image, float x, float y, const IntRect& source,
                                         const IntRect& clip, const Color& colour, int32_t mode) {
    // Translated draws always filter linearly, with no extra offset and no centring.
    draw_image_transformed(image, &clip, colour, mode, source, translated_draw_matrix(x, y), true,
                           0.0f, 0.0f, false);
}

void D3DInterface::draw_image_mirrored(MemoryImage* image, float x, float y, const IntRect& source,
                                       const Color& colour, int32_t mode, bool linear) {
    draw_image_transformed(image, nullptr, colour, mode, source,
                           mirrored_draw_matrix(x, y, source.width), linear, 0.0f, 0.0f, false);
}

void D3DInterface::draw_image_stretched(MemoryImage* image, const IntRect& dest,
                                        const IntRect& source, const IntRect& clip,
                                        const Color& colour, int32_t mode, bool fast, bool mirror) {
    // An empty source draws nothing, checked before the matrix is built from its size.
    if (source.width <= 0 || source.height <= 0)
        return;
    draw_image_transformed(image, &clip, colour, mode, source,
                           stretched_draw_matrix(dest, source, mirror), !fast, 0.0f, 0.0f, false);
}

void D3DInterface::draw_image_rotated(MemoryImage* image, float x, float y, const IntRect& source,
                                      const IntRect& clip, const Color& colour, int32_t mode,
                                      double angle, float centre_x, float centre_y) {
    draw_image_transformed(image, &clip, colour, mode, source,
                           rotated_draw_matrix(x, y, angle, centre_x, centre_y), true, 0.0f, 0.0f,
                           false);
}

void D3DInterface::draw_image_transformed(MemoryImage* image, const IntRect* clip,
                                          const Color& colour, int32_t mode, const IntRect& source,
                                          const Matrix3x3& matrix, bool linear, float tx, float ty,
                                          bool centred) {
    if (!prepare_frame_drawing() || !ensure_image_texture(image))
        return;
    set_blend_for_draw_mode(mode);
    set_texture_filtering(linear);
    ImageTexturePieces* record = record_of(image);
    Sink sink(*this, record, "DrawPrimitive (Tri) 3");
    emit_image_transformed(sink, record->layout, clip, colour, source, matrix, tx, ty, centred);
}

void D3DInterface::draw_line(double x1, double y1, double x2, double y2, const Color& colour,
                             int32_t mode) {
    if (!prepare_frame_drawing())
        return;
    set_blend_for_draw_mode(mode);
    Sink sink(*this, nullptr, "DrawPrimitive (Line)");
    emit_line(sink, x1, y1, x2, y2, colour);
}

void D3DInterface::fill_rect(const IntRect& rect, const Color& colour, int32_t mode) {
    if (!prepare_frame_drawing())
        return;
    set_blend_for_draw_mode(mode);
    Sink sink(*this, nullptr, "DrawPrimitive (Rect)");
    emit_rect(sink, rect, colour);
}

void D3DInterface::fill_polygon(const PolygonPoint* points, int32_t count, const IntRect* clip,
                                const Color& colour, int32_t mode, int32_t tx, int32_t ty) {
    // Fewer than three points draw nothing, checked before a scene is opened.
    if (count <= 2 || !prepare_frame_drawing())
        return;
    set_blend_for_draw_mode(mode);
    Sink sink(*this, nullptr, "DrawPrimitive (FillPoly)");
    emit_polygon(sink, points, count, clip, colour, tx, ty);
}

void D3DInterface::draw_triangle_list(const TriVertex (*triangles)[3], int32_t count,
                                      const Color& colour, int32_t mode, MemoryImage* image,
                                      float tx, float ty, bool linear) {
    // A null image fails ensure_image_texture, so a triangle list is never drawn without a
    // texture.
    if (!prepare_frame_drawing() || !ensure_image_texture(image))
        return;
    set_blend_for_draw_mode(mode);
    set_texture_filtering(linear);
    ImageTexturePieces* record = record_of(image);
    Sink sink(*this, record, "DrawPrimitive (TriList)");
    emit_triangle_list(sink, record->layout, triangles, count, colour, tx, ty);
}

}  // namespace Lark
