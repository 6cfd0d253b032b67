/*
 * Implements an image whose pixels live either in the memory buffers of its MemoryImage base or in
 * a platform surface of the display's 16- or 32-bit format, and moves them between the two:
 * generate_surface writes the memory pixels into a new surface, and get_bits reads a locked
 * surface back into an ARGB buffer. Each draw call first records its arguments into the frame memo
 * when one is set and not passing. When the call is drawn, it goes to the 3D renderer for the 3D
 * screen, to the MemoryImage code when alpha or the 3D display needs memory pixels, or to the blit
 * kernels over the locked surface. Locks nest through lock_count_, and a draw on the surface drops
 * the memory buffers. replay reads the memo's arguments back in the order each recorder wrote
 * them.
 */
#include "framework/display/dd_image.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "framework/d3d/d3d_interface.h"
#include "framework/display/blit_kernels.h"
#include "framework/display/display.h"
#include "framework/display/frame_memo.h"
#include "framework/graphics/image_watch.h"
#include "framework/util/matrix.h"
#include "framework/graphics/pixel_math.h"
#include "tovre/log.h"

namespace Lark {

namespace {

using pixel_math::clamp_color;
using pixel_math::trunc_i32;

// The channel is made on first use and never deleted, so log entries still work from destructors
// that run while the program's statics are being torn down.
const tovre::LogChannel& surface_log() {
    static const tovre::LogChannel* channel = new tovre::LogChannel("display", tovre::log_warning);
    return *channel;
}

// The target points into the current lock, so it is valid only until the matching unlock_surface.
blit::Target target_of(const platform::LockedSurface& l, const DisplayFormat* f) {
    return blit::Target{l.pixels, l.pitch, l.width, l.height, f};
}

// Converts a position and size to edges with the right and bottom edges exclusive: IntRect(10, 20,
// 30, 5) gives {10, 20, 40, 25}.
platform::SurfaceRect edges(const IntRect& r) {
    return platform::SurfaceRect{r.x, r.y, r.x + r.width, r.y + r.height};
}

// Clips (x, y, width, height) to the image, moving the source rect with it;
// a mirrored draw drops source columns from the other side.
bool clip_to(int32_t w, int32_t h, int32_t& x, int32_t& y, IntRect& sr, bool mirrored) {
    // An empty source rectangle has nothing to draw and would otherwise give a negative or empty
    // intersection below.
    if (sr.width <= 0 || sr.height <= 0)
        return false;
    // d is the destination rectangle cut to the image bounds (0, 0, w, h).
    const IntRect d = IntRect(x, y, sr.width, sr.height).intersection(IntRect(0, 0, w, h));
    if (d.width <= 0 || d.height <= 0)
        return false;
    // left and right are the destination columns cut away on each side. For x = -3, width 10 on a
    // 5-wide image, d spans 0..5, so left = 3 and right = 7 - 5 = 2. An unmirrored draw moves sr.x
    // by 3. A mirrored draw shows the source's left columns at the destination's right edge, so it
    // moves sr.x by 2.
    const int32_t left = d.x - x, right = (x + sr.width) - (d.x + d.width);
    sr.x += mirrored ? right : left;
    // Rows are never mirrored, so the rows cut at the top always come off the source's top.
    sr.y += d.y - y;
    sr.width = d.width;
    sr.height = d.height;
    x = d.x;
    y = d.y;
    return true;
}

}  // namespace

// The image joins the display's list of images here and leaves it in the destructor, so the
// display must outlive it or be null.
DDImage::DDImage(DDInterface* display) : MemoryImage(get_image_host()), display_(display) {
    if (display_)
        display_->add_dd_image(this);
}

DDImage::~DDImage() {
    note_image_touched(this);
    // release_surface undoes any lock still held before the surface reference is dropped.
    release_surface();
    if (display_)
        display_->remove_dd_image(this);
}

// Only 16- and 32-bit displays have conversion and kernel support. A null result makes
// generate_surface, get_bits, read_pixels and the blitters refuse the surface route.
const DisplayFormat* DDImage::format() const {
    if (!display_ || (display_->format().bits != 16 && display_->format().bits != 32))
        return nullptr;
    return &display_->format();
}

// True only in 3D mode and only when this image's surface is the display's draw surface. The
// renderer draws that surface, so lock_surface and unlock_surface refuse it and the draws go
// through screen_d3d.
bool DDImage::is_3d_screen() const {
    return display_ && display_->is_3d() && surface_ && surface_.get() == display_->draw_surface();
}

bool DDImage::memory_route(bool count_key, bool count_3d) const {
    (void)count_key;  // the first-pixel colour key is never used: a key always counts
    // Images with alpha or transparent pixels must be drawn by the MemoryImage code. When count_3d
    // is set, every image on a 3D display goes that way too.
    return has_alpha() || has_transparency() || (count_3d && display_ && display_->is_3d());
}

void DDImage::log_lost(const char* what, bool& logged) {
    // The flag makes a lost surface log once per run of failures; the caller clears it after a
    // call that does not fail as lost.
    if (logged)
        return;
    logged = true;
    surface_log().entry() << "surface image " << get_width() << "x" << get_height() << ": " << what
                          << " skipped, the surface is lost" << std::endl;
}

// ---------------------------------------------------------------- surface

void DDImage::release_surface() {
    // Only the outermost lock_surface locks the platform surface, so a single unlock undoes any
    // depth of nesting before the count is reset.
    if (surface_ && lock_count_ > 0)
        surface_->unlock();
    lock_count_ = 0;
    surface_.reset();
    // Clearing attached_ means a later surface is generated from memory pixels rather than kept as
    // one made elsewhere.
    attached_ = false;
}

bool DDImage::lock_surface() {
    // The 3D screen is written by the renderer; callers treat false as "draw nothing here" or take
    // another route.
    if (is_3d_screen())
        return false;
    // Only the outermost call locks. Nested calls reuse the same locked_ pixels and pitch and just
    // raise the count.
    if (lock_count_ == 0) {
        // Cleared first, so a failed lock leaves no pointer from an earlier lock in locked_.
        locked_ = platform::LockedSurface{};
        // The surface may be created here from the memory pixels; images with alpha or an
        // unsupported format fail at this step.
        if (!generate_surface())
            return false;
        const uint32_t r = surface_->lock(locked_);
        if (r != platform::SURFACE_OK) {
            if (r == platform::SURFACE_ERR_SURFACELOST)
                log_lost("drawing", lost_logged_);
            return false;
        }
        // A successful lock re-arms the lost-surface log for the next failure.
        lost_logged_ = false;
    }
    // Each true return must be matched by one unlock_surface.
    ++lock_count_;
    return true;
}

bool DDImage::unlock_surface() {
    // An unbalanced unlock returns false and changes nothing; the surface is unlocked only when
    // the count returns to zero.
    if (is_3d_screen() || lock_count_ <= 0)
        return false;
    if (--lock_count_ == 0 && surface_)
        surface_->unlock();
    return true;
}

void DDImage::attach_surface(std::shared_ptr<platform::Surface> surface) {
    // The memory buffers and palette are freed because the attached surface now holds the image;
    // the image takes the surface's size.
    release_surface();
    free_pixels();
    free_derived();
    free_palette();
    surface_ = std::move(surface);
    // attached_ makes bits_changed write new pixels into this surface instead of releasing it, and
    // makes the delete and purge calls leave it alone.
    attached_ = surface_ != nullptr;
    if (surface_)
        set_size(surface_->width(), surface_->height());
    // Attaching clears the no-lock flag, so reads and draws may lock the new surface.
    no_lock_ = false;
}

void DDImage::detach_surface() {
    if (!surface_)
        return;
    // When no memory form of the pixels exists (no colour table, bits or texture), get_bits first
    // reads the surface into memory, so releasing it does not lose the picture.
    if (!get_color_table() && !peek_bits() && !get_texture_data())
        get_bits();
    release_surface();
}

void DDImage::drop_memory_buffers() {
    // Called after the surface has been drawn on: the memory copies are then stale, and dropping
    // them leaves the surface as the only copy, which get_bits reads back on demand.
    free_pixels();
    free_derived();
    free_palette();
}

void DDImage::write_pixels_to_surface(const uint32_t* px) {
    // The caller must hold a lock, since the pixels go to locked_.pixels; without a supported
    // format or a lock nothing is written.
    const DisplayFormat* f = format();
    uint8_t* base = locked_.pixels;
    if (!f || !base)
        return;
    // Only the overlap of the image size and the locked size is written; the source rows are still
    // stepped by the full image width.
    const int32_t w = std::min(get_width(), locked_.width), h = std::min(get_height(), locked_.height);
    const size_t stride = size_t(get_width());
    const bool keyed = has_transparency();
    // A 32-bit surface stores the ARGB value whole; a 16-bit one gets from_argb's converted value.
    const bool wide = f->bits == 32;
    uint32_t key = 0;
    if (keyed) {
        // The key: the first pixel that is not opaque (converted for 16 bits,
        // whole for 32). When an opaque pixel shares it, the lowest value no
        // visible pixel has.
        const size_t n = pixel_count();
        // Finds the first pixel whose alpha is below 255; its colour becomes the key. When every
        // pixel is opaque the key stays 0.
        for (size_t i = 0; i < n; ++i)
            if ((px[i] >> 24) < 255) {
                key = wide ? px[i] : f->from_argb(px[i]);
                break;
            }
        // Comparisons use only the colour bits (the low 24 bits of a 32-bit pixel, 16 bits of a
        // 16-bit one), so the alpha byte never tells two colours apart.
        const uint32_t cmp_mask = wide ? 0xFFFFFFu : 0xFFFFu;
        bool collides = false;
        // A collision means an opaque pixel has the key's colour and would vanish in a keyed blit,
        // so a free colour is searched for below.
        for (size_t i = 0; i < n && !collides; ++i)
            if ((px[i] >> 24) == 255 && ((wide ? px[i] : f->from_argb(px[i])) & cmp_mask) == (key & cmp_mask))
                collides = true;
        if (collides) {
            // One bit per possible colour value: 2^24 bits (2 MiB) for 32-bit surfaces, 2^16 bits
            // for 16-bit ones.
            const size_t space = wide ? (size_t(1) << 24) : (size_t(1) << 16);
            std::vector<uint64_t> used(space / 64, 0);
            for (size_t i = 0; i < n; ++i)
                if ((px[i] >> 24) != 0) {
                    const uint32_t v = (wide ? px[i] : f->from_argb(px[i])) & cmp_mask;
                    used[v >> 6] |= uint64_t(1) << (v & 63);
                }
            // The key becomes the lowest unmarked colour. If word 0 is full and word 1 has only
            // bit 0 set, the key is 64 + 1 = 65. When every colour is taken the key stays 0.
            key = 0;
            for (size_t word = 0; word < used.size(); ++word)
                if (used[word] != ~uint64_t(0)) {
                    int bit = 0;
                    while (used[word] & (uint64_t(1) << bit))
                        ++bit;
                    key = uint32_t(word * 64 + size_t(bit));
                    break;
                }
        }
    }
    for (int32_t y = 0; y < h; ++y) {
        const uint32_t* s = px + size_t(y) * stride;
        uint8_t* row = base + size_t(y) * size_t(locked_.pitch);
        for (int32_t x = 0; x < w; ++x) {
            // Every pixel that is not fully opaque is written as the key; opaque pixels are
            // converted with from_argb.
            const uint32_t v = keyed && (s[x] >> 24) < 255 ? key : f->from_argb(s[x]);
            if (wide)
                reinterpret_cast<uint32_t*>(row)[x] = v;
            else
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(v);
        }
    }
    // Keyed surfaces get the colour key so blits with BLT_KEYSRC skip those pixels; an unkeyed
    // image clears any key set before.
    if (keyed)
        surface_->set_color_key(key);
    else
        surface_->clear_color_key();
}

bool DDImage::generate_surface() {
    // An existing surface is kept as it is, so the memory pixels must be released through
    // release_surface for a new one to be made from them.
    if (surface_)
        return true;
    // Pending pixel changes are committed first, so the transparency and alpha checks below see
    // the current pixels.
    commit_bits();
    // A 16- or 32-bit surface carries no alpha, so images with alpha stay in memory.
    if (has_alpha() || !display_ || !format())
        return false;
    // Remembered so purge_bits and purge_if_requested make the surface again later.
    wants_surface_ = true;
    // A palettized image is expanded to ARGB bits so peek_bits below has pixels to write.
    if (get_color_table())
        get_bits();
    // The display's lock is held over creation; it is recursive, so a caller already holding it
    // can call this.
    std::lock_guard<std::recursive_mutex> guard(display_->lock());
    std::shared_ptr<platform::Surface> made;
    if (display_->create_surface(get_width(), get_height(),
                                 video_memory_ ? platform::SurfaceMemory::video
                                               : platform::SurfaceMemory::system,
                                 made) != platform::SURFACE_OK)
        return false;
    surface_ = made;
    if (surface_->lock(locked_) != platform::SURFACE_OK)
        return false;  // the surface stays, without its pixels
    // With no memory pixels the new surface is left with whatever contents create_surface gave it.
    if (const uint32_t* px = peek_bits())
        write_pixels_to_surface(px);
    surface_->unlock();
    // locked_ is reset so it does not keep pointing into the now unlocked surface; lock_surface
    // fills it again.
    locked_ = platform::LockedSurface{};
    return true;
}

platform::Surface* DDImage::get_surface() {
    // The result is null when the surface cannot be made, for example for an image with alpha or
    // on a display of another depth.
    generate_surface();
    return surface_.get();
}

void DDImage::set_video_memory(bool video_memory) {
    if (video_memory == video_memory_)
        return;
    video_memory_ = video_memory;
    // The pixels are read into memory before the surface is released, so the next generate_surface
    // makes a surface in the new kind of memory from them.
    get_bits();
    release_surface();
}

bool DDImage::commit_bits_to_surface() {
    // Makes the surface if needed. The result is false when none could be made; otherwise it is
    // the no-lock flag.
    if (!generate_surface())
        return false;
    return no_lock_;
}

// ---------------------------------------------------------------- buffers

void DDImage::create(int32_t width, int32_t height) {
    // A fresh buffer of the new size replaces the old pixels; negative sizes become 0.
    note_image_touched(this);
    free_pixels();
    free_palette();
    set_size(std::max(width, 0), std::max(height, 0));
    // bits_changed then releases a generated surface, or writes into an attached one.
    bits_changed();
}

void DDImage::commit_bits() {
    // With a surface present the memory commit is skipped.
    if (surface_)
        return;
    MemoryImage::commit_bits();
}

void DDImage::bits_changed() {
    // The memory pixels changed, so a surface generated from them is stale and is released. The
    // next generate_surface rebuilds it.
    MemoryImage::bits_changed();
    if (!surface_)
        return;
    if (attached_) {
        // A surface made elsewhere (the screen) stays this image's surface:
        // the new pixels are written into it.
        if (const uint32_t* px = peek_bits(); px && lock_surface()) {
            write_pixels_to_surface(px);
            unlock_surface();
        }
        return;
    }
    release_surface();
}

uint32_t* DDImage::get_bits() {
    note_image_touched(this);
    // Memory pixels are preferred. Otherwise the surface is converted to ARGB, and the image
    // adopts the result as its memory buffer.
    if (uint32_t* px = peek_bits())
        return px;
    if (!surface_)
        return MemoryImage::get_bits();
    const DisplayFormat* f = format();
    // Returns null when locking is barred, the format is unsupported, or the lock is refused.
    if (no_lock_ || !f || !lock_surface())
        return nullptr;
    uint32_t* out = alloc_pixels();
    // Rows past the locked height are left as alloc_pixels gave them; each row converts the full
    // image width.
    const int32_t w = get_width(), h = std::min(get_height(), locked_.height);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = locked_.pixels + size_t(y) * size_t(locked_.pitch);
        uint32_t* o = out + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            o[x] = f->to_argb(f->bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                            : reinterpret_cast<const uint16_t*>(row)[x]);
    }
    unlock_surface();
    adopt_pixels(out);
    return out;
}

bool DDImage::read_pixels(std::vector<uint32_t>& out) {
    // Draws the memo has held are drawn first, so the read includes everything drawn so far.
    if (memo_)
        memo_->draw_held_now();
    if (const uint32_t* px = peek_bits()) {
        out.assign(px, px + pixel_count());
        return true;
    }
    if (!surface_) {
        const uint32_t* px = get_bits();
        if (px)
            out.assign(px, px + pixel_count());
        return px != nullptr;
    }
    // As get_bits converts the surface.
    const DisplayFormat* f = format();
    if (no_lock_ || !f || !lock_surface())
        return false;
    const int32_t w = get_width(), h = std::min(get_height(), locked_.height);
    out.assign(pixel_count(), 0);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = locked_.pixels + size_t(y) * size_t(locked_.pitch);
        uint32_t* o = out.data() + size_t(y) * size_t(w);
        for (int32_t x = 0; x < w; ++x)
            o[x] = f->to_argb(f->bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x]
                                            : reinterpret_cast<const uint16_t*>(row)[x]);
    }
    unlock_surface();
    return true;
}

void DDImage::delete_native_alpha() {
    // An attached surface is left alone. Otherwise the base deletes its alpha data, and the
    // surface is dropped after its pixels are read back if memory holds none.
    if (attached_)
        return;
    MemoryImage::delete_native_alpha();
    detach_surface();
}

void DDImage::delete_native_data() {
    // The derived buffers and texture go, and then the surface, with the pixels read back first
    // when nothing else holds them.
    if (attached_)
        return;
    delete_derived_buffers();
    delete_texture();
    detach_surface();
}

void DDImage::purge_bits() {
    if (attached_)
        return;
    // The request is stored so the base's purge logic sees it.
    set_purge_requested(true);
    commit_bits();
    // On a 3D display the surface is read back into memory and dropped, and then the memory purge
    // runs.
    if (display_ && display_->is_3d()) {
        if (surface_) {
            get_bits();
            detach_surface();
        }
        MemoryImage::purge_bits();
        return;
    }
    // In 2D a wanted surface becomes the only copy of the pixels: the memory buffers are freed
    // once it exists.
    if (wants_surface_ && generate_surface()) {
        free_pixels();
        free_palette();
        return;
    }
    MemoryImage::purge_bits();
}

void DDImage::purge_if_requested() {
    // Palettizing runs first, then the purge, and finally the surface is made again when one is
    // wanted; generate_surface does nothing if the surface already exists.
    if (is_keep_palettized())
        palettize();
    if (is_purge_requested())
        purge_bits();
    if (wants_surface_)
        generate_surface();
}

bool DDImage::palettize() {
    if (!MemoryImage::palettize())
        return false;
    // The colour table now holds the pixels, so detach_surface reads nothing back before it
    // releases the surface.
    detach_surface();
    return true;
}

// ---------------------------------------------------------------- blitters

// The common steps of the fill and line blitters: nothing (and success) for
// a surface that may not be locked, false when the lock is refused.
template <typename Draw>
bool DDImage::locked_blit(bool honour_no_lock, Draw draw) {
    if (honour_no_lock && no_lock_)
        return true;
    if (!lock_surface())
        return false;
    // The draw gets a target over the current lock; the result is unlock_surface's, which is true
    // for a balanced unlock.
    draw(target_of(locked_, format()));
    return unlock_surface();
}

bool DDImage::fill_rect_normal(const IntRect& rect, const Color& color) {
    return locked_blit(true, [&](const blit::Target& t) {
        // The rectangle is cut to the locked size because the fill kernels need it to lie inside
        // the target; color is clamped to channel range.
        const IntRect r = rect.intersection(IntRect(0, 0, t.width, t.height));
        if (r.width > 0 && r.height > 0)
            blit::fill_normal(t, r, clamp_color(color));
    });
}

bool DDImage::fill_rect_additive(const IntRect& rect, const Color& color) {
    return locked_blit(true, [&](const blit::Target& t) {
        const IntRect r = rect.intersection(IntRect(0, 0, t.width, t.height));
        if (r.width > 0 && r.height > 0)
            blit::fill_additive(t, r, clamp_color(color));
    });
}

bool DDImage::draw_line_normal(double x1, double y1, double x2, double y2, const Color& color) {
    return locked_blit(true, [&](const blit::Target& t) {
        // The colour is clamped; the line goes to the kernel as given in doubles.
        blit::line_normal(t, x1, y1, x2, y2, clamp_color(color));
    });
}

bool DDImage::draw_line_additive(double x1, double y1, double x2, double y2, const Color& color) {
    return locked_blit(true, [&](const blit::Target& t) {
        blit::line_additive(t, x1, y1, x2, y2, clamp_color(color));
    });
}

// Locks even with the no-lock flag: only the 3D screen refuses the lock.
bool DDImage::draw_line_smooth_normal(double x1, double y1, double x2, double y2,
                                      const Color& color) {
    return locked_blit(false, [&](const blit::Target& t) {
        blit::line_smooth_normal(t, x1, y1, x2, y2, clamp_color(color));
    });
}

MemoryImage* DDImage::begin_image_blit(Image* src) {
    if (!src)
        return nullptr;
    // The source is marked as drawn from before any refusal below.
    src->set_drawn_from(true);
    auto* mem = dynamic_cast<MemoryImage*>(src);
    // Only MemoryImage sources can be read by the kernels. A barred lock or an unsupported format
    // refuses the blit.
    if (!mem || no_lock_ || !format())
        return nullptr;
    // The source is committed so its native and run-length data match its pixels.
    mem->commit_bits();
    return mem;
}

// kind: 0 normal, 1 additive, 2 multiply.
void DDImage::blit_image(Image* src_image, int32_t x, int32_t y, const IntRect& src_rect_in,
                         const Color& color_in, int kind, bool mirrored) {
    MemoryImage* src = begin_image_blit(src_image);
    if (!src)
        return;
    // The source rect is cut to the source image, and the destination moves with it: src_rect_in
    // (-2, 0, 10, 10) on an 8x8 source gives sr (0, 0, 8, 8) and x += 2.
    IntRect sr = src_rect_in.intersection(IntRect(0, 0, src->get_width(), src->get_height()));
    x += sr.x - src_rect_in.x;
    y += sr.y - src_rect_in.y;
    // Then both are cut to this image; for a mirrored draw the source columns are taken from the
    // other side.
    if (!clip_to(get_width(), get_height(), x, y, sr, mirrored))
        return;
    const Color color = clamp_color(color_in);
    const DisplayFormat* f = format();
    // Opaque white means no tint, so pixels can be copied as they are.
    const bool white = color == opaque_white;
    auto* src_dd = dynamic_cast<DDImage*>(src);

    if (kind == 0 && !mirrored) {
        // Path 2: an opaque white copy by a surface blit when both are surfaces.
        if (white && !src->has_alpha() && src_dd && src_dd->has_surface() &&
            !(!video_memory_ && src_dd->video_memory_)) {
            platform::Surface* from = src_dd->get_surface();
            if (!generate_surface() || !from)
                return;
            // blt runs with this surface unlocked: a held lock is released around it and taken
            // again, which refills locked_.
            const bool relock = lock_count_ > 0;
            if (relock)
                surface_->unlock();
            const platform::SurfaceRect to = edges(IntRect(x, y, sr.width, sr.height));
            const platform::SurfaceRect part = edges(sr);
            const uint32_t r = surface_->blt(&to, from, &part,
                                             src->has_transparency() ? platform::BLT_KEYSRC : 0);
            if (relock)
                surface_->lock(locked_);
            // A lost surface is logged once; any other result re-arms the log.
            if (r == platform::SURFACE_ERR_SURFACELOST)
                log_lost("a blit", blit_lost_logged_);
            else
                blit_lost_logged_ = false;
            return;
        }
    }
    // Every other case draws through the kernels on the locked surface.
    if (!lock_surface())
        return;
    const blit::Target t = target_of(locked_, f);
    blit::Source s;
    s.stride = src->get_width();
    s.rows = src->get_height();
    const bool paletted = src->get_color_table() && src->get_index_bytes();
    // A volatile source without a surface is read as ARGB (colour table with index bytes, or bits)
    // rather than through native data.
    if (kind == 0 && !mirrored && src->is_volatile() && !(src_dd && src_dd->has_surface()) && white) {
        s.argb = paletted ? src->get_color_table() : src->get_bits();
        s.index = paletted ? src->get_index_bytes() : nullptr;
        if (s.argb)
            blit::image_volatile(t, s, x, y, sr);
        unlock_surface();
        return;
    }
    // Native data is asked for in the display's native layout, with index bytes when the source is
    // palettized.
    s.native = src->get_native_data(f->native());
    s.index = src->get_color_table() && src->get_index_bytes() ? src->get_index_bytes() : nullptr;
    // Opaque, untinted and unmirrored: a plain copy, where keyed skips the source's transparent
    // pixels.
    if (kind == 0 && !mirrored && !src->has_alpha() && white) {
        blit::image_copy(t, s, x, y, sr, src->has_transparency());
    } else if (kind == 0) {
        // Otherwise a blend through the run-length alpha data, tinted by color and mirrored if
        // asked.
        s.runs = src->get_rl_alpha_data();
        blit::image_blend(t, s, x, y, sr, color, mirrored);
    } else if (kind == 1) {
        // Additive and multiply both read the run-length additive data as well as the native
        // pixels.
        s.runs = src->get_rl_additive_data(f->native());
        s.native = src->get_native_data(f->native());
        blit::image_additive(t, s, x, y, sr, color, mirrored);
    } else {
        s.runs = src->get_rl_additive_data(f->native());
        s.native = src->get_native_data(f->native());
        blit::image_multiply(t, s, x, y, sr);
    }
    unlock_surface();
}

void DDImage::draw_image_normal(Image* src, int32_t x, int32_t y, const IntRect& sr, const Color& c) {
    blit_image(src, x, y, sr, c, 0, false);
}
void DDImage::draw_image_additive(Image* src, int32_t x, int32_t y, const IntRect& sr, const Color& c) {
    blit_image(src, x, y, sr, c, 1, false);
}
void DDImage::draw_image_multiply(Image* src, int32_t x, int32_t y, const IntRect& sr, const Color& c) {
    blit_image(src, x, y, sr, c, 2, false);
}
void DDImage::draw_image_mirrored_normal(Image* src, int32_t x, int32_t y, const IntRect& sr,
                                         const Color& c) {
    blit_image(src, x, y, sr, c, 0, true);
}
void DDImage::draw_image_mirrored_additive(Image* src, int32_t x, int32_t y, const IntRect& sr,
                                           const Color& c) {
    blit_image(src, x, y, sr, c, 1, true);
}

// ---------------------------------------------------------------- routing

D3DInterface* DDImage::screen_d3d() const {
    // Null except on the 3D screen, so each draw's renderer branch runs only there.
    return is_3d_screen() ? display_->d3d() : nullptr;
}

bool DDImage::fill_polygon_3d(const TriVertex* vertices, int32_t count, const IntRect& clip,
                              const Color& color, int32_t draw_mode, float x_offset, float y_offset,
                              bool flag) {
    // Only the 3D renderer fills polygons.
    D3DInterface* d3d = screen_d3d();
    // Without the renderer, or without vertices, false tells the caller the polygon was not
    // filled.
    if (!d3d || !vertices)
        return false;
    // The arguments are written in the order replay reads them: count, vertices, clip, colour,
    // mode, both offsets, flag. When hold keeps the op it is drawn later by replay; otherwise the
    // call is repeated inside a Drawing scope, where it goes past the memo.
    if (memo_ && !memo_->passing()) {
        const int32_t n = std::max(count, 0);
        memo_->put(n);
        memo_->put_bytes(vertices, size_t(n) * sizeof(TriVertex));
        memo_->put_all(clip, color, draw_mode, x_offset, y_offset, flag);
        if (memo_->hold(FrameOp::polygon, nullptr, IntRect()))
            return true;
        FrameMemo::Drawing now(*memo_);
        return fill_polygon_3d(vertices, count, clip, color, draw_mode, x_offset, y_offset, flag);
    }
    // A negative count gives no points; vertex coordinates and offsets are truncated toward zero
    // to whole pixels.
    std::vector<PolygonPoint> points(static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = {trunc_i32(vertices[i].x), trunc_i32(vertices[i].y)};
    d3d->fill_polygon(points.data(), count, &clip, color, draw_mode, trunc_i32(x_offset),
                      trunc_i32(y_offset));
    return true;
}

void DDImage::fill_rect(const IntRect& rect, const Color& color, int32_t draw_mode) {
    if (memo_ && !memo_->passing()) {
        // Recorded as rect, colour, mode, the order replay reads back.
        memo_->put_all(rect, color, draw_mode);
        // An opaque fill leaves nothing of what was there.
        const bool opaque = color.alpha >= 255 && draw_mode == DRAWMODE_NORMAL;
        // The bounds are the part of the rectangle on the image, given as the op's area.
        const IntRect area = clipped_cover(rect.x, rect.y, rect.width, rect.height);
        memo_->set_bounds(area);
        // Only an opaque normal fill reports its area as covered.
        if (memo_->hold(FrameOp::fill_rect, nullptr, opaque ? area : IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        fill_rect(rect, color, draw_mode);
        return;
    }
    // On the 3D screen the renderer fills the rectangle.
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->fill_rect(rect, color, draw_mode);
        return;
    }
    commit_bits();
    // Images with alpha or transparency, and every image on a 3D display, fill their memory
    // pixels.
    if (memory_route(false, true)) {
        MemoryImage::fill_rect(rect, color, draw_mode);
        return;
    }
    // Only the normal and additive modes have surface fills; other modes draw nothing on this
    // route.
    bool drew = false;
    if (draw_mode == DRAWMODE_NORMAL)
        drew = fill_rect_normal(rect, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        drew = fill_rect_additive(rect, color);
    // After a fill on the surface the memory pixels are stale and are dropped.
    if (drew && surface_)
        drop_memory_buffers();
}

void DDImage::clear_rect(const IntRect& rect) {
    if (memo_ && !memo_->passing()) {
        memo_->put(rect);
        memo_->set_bounds(clipped_cover(rect.x, rect.y, rect.width, rect.height));
        if (memo_->hold(FrameOp::clear_rect, nullptr, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        clear_rect(rect);
        return;
    }
    // With the no-lock flag the clear does nothing; otherwise the memory base clears it.
    if (no_lock_)
        return;
    MemoryImage::clear_rect(rect);
}

void DDImage::draw_line(double x1, double y1, double x2, double y2, const Color& color,
                        int32_t draw_mode) {
    if (memo_ && !memo_->passing()) {
        // hold_line records the arguments and either holds the op or draws it now.
        hold_line(FrameOp::line, x1, y1, x2, y2, color, draw_mode);
        return;
    }
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->draw_line(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    if (memory_route(true, true)) {
        MemoryImage::draw_line(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    // A horizontal line becomes a one-pixel-high fill: x1 = 7.8, x2 = 2.3 gives a = 2, b = 7 and a
    // width of 6 that includes both ends.
    if (y1 == y2) {
        const int32_t a = trunc_i32(std::min(x1, x2)), b = trunc_i32(std::max(x1, x2));
        fill_rect(IntRect(a, trunc_i32(y1), b - a + 1, 1), color, draw_mode);
        return;
    }
    // A vertical line is likewise a one-pixel-wide fill.
    if (x1 == x2) {
        const int32_t a = trunc_i32(std::min(y1, y2)), b = trunc_i32(std::max(y1, y2));
        fill_rect(IntRect(trunc_i32(x1), a, 1, b - a + 1), color, draw_mode);
        return;
    }
    // Diagonal lines commit the pixels, then draw through the line kernels.
    commit_bits();
    bool drew = false;
    if (draw_mode == DRAWMODE_NORMAL)
        drew = draw_line_normal(x1, y1, x2, y2, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        drew = draw_line_additive(x1, y1, x2, y2, color);
    if (drew && surface_)
        drop_memory_buffers();
}

void DDImage::draw_line_smooth(double x1, double y1, double x2, double y2, const Color& color,
                               int32_t draw_mode) {
    if (memo_ && !memo_->passing()) {
        hold_line(FrameOp::line_smooth, x1, y1, x2, y2, color, draw_mode);
        return;
    }
    if (D3DInterface* d3d = screen_d3d()) {
        // On the 3D screen the smooth line goes through the renderer's draw_line.
        d3d->draw_line(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    if (memory_route(true, true)) {
        MemoryImage::draw_line_smooth(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    // An axis-aligned line has no edges to smooth, so the plain draw_line takes it.
    if (y1 == y2 || x1 == x2) {
        draw_line(x1, y1, x2, y2, color, draw_mode);
        return;
    }
    commit_bits();
    bool drew = false;
    if (draw_mode == DRAWMODE_NORMAL)
        drew = draw_line_smooth_normal(x1, y1, x2, y2, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        drew = draw_line_smooth_additive(x1, y1, x2, y2, color);
    if (drew && surface_)
        drop_memory_buffers();
}

void DDImage::fill_spans_masked(const ImageSpan* spans, int32_t count, const Color& color,
                                int32_t draw_mode, const uint8_t* mask, int32_t mask_x,
                                int32_t mask_y, int32_t mask_stride, int32_t unused) {
    // No spans: nothing to record or draw.
    if (count <= 0)
        return;
    if (memo_ && !memo_->passing()) {
        // Recorded as count, spans, colour, mode and the last argument, then either false (no
        // mask) or what put_span_mask writes.
        memo_->put(count);
        memo_->put_bytes(spans, size_t(count) * sizeof(ImageSpan));
        memo_->put_all(color, draw_mode, unused);
        // The mask is the caller's memory: the memo keeps the bytes under the
        // spans, in a box of its own.
        if (!mask)
            memo_->put(false);
        // kept is false only when put_span_mask found the mask box too large to copy; hold is told
        // so.
        const bool kept = !mask || put_span_mask(spans, count, mask, mask_x, mask_y, mask_stride);
        if (memo_->hold(FrameOp::spans, nullptr, IntRect(), kept))
            return;
        FrameMemo::Drawing now(*memo_);
        fill_spans_masked(spans, count, color, draw_mode, mask, mask_x, mask_y, mask_stride, unused);
        return;
    }
    // The 3D screen cannot be locked, so the spans are drawn through a temporary image.
    if (is_3d_screen()) {
        spans_through_image(spans, count, color, draw_mode, mask, mask_x, mask_y, mask_stride, unused);
        return;
    }
    // An image with alpha can have no surface: its pixels take the spans.
    if (has_alpha()) {
        MemoryImage::fill_spans_masked(spans, count, color, draw_mode, mask, mask_x, mask_y,
                                       mask_stride, unused);
        return;
    }
    // A refused lock draws nothing.
    if (!lock_surface())
        return;
    blit::spans_masked(target_of(locked_, format()), spans, count, clamp_color(color), mask,
                       mask_x, mask_y, mask_stride);
    unlock_surface();
    // After a surface draw the memory pixels are stale and are dropped.
    drop_memory_buffers();
}

void DDImage::draw_image(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                         const Color& color, int32_t draw_mode) {
    if (!src)
        return;
    if (memo_ && !memo_->passing()) {
        // Recorded as x, y, source rect, colour, mode; the bounds are the destination rect on the
        // image.
        memo_->put_all(x, y, src_rect, color, draw_mode);
        memo_->set_bounds(clipped_cover(x, y, src_rect.width, src_rect.height));
        // opaque_cover gives the area the draw fully replaces, or an empty rect when it blends.
        if (hold_image_draw(FrameOp::image, src, opaque_cover(src, x, y, src_rect, color, draw_mode)))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image(src, x, y, src_rect, color, draw_mode);
        return;
    }
    IntRect sr = src_rect;
    // The destination is cut to this image and the source rect moves with it, so the later routes
    // get clipped values.
    if (!clip_to(get_width(), get_height(), x, y, sr, false))
        return;
    src->set_drawn_from(true);
    commit_bits();
    if (D3DInterface* d3d = screen_d3d()) {
        auto* src_dd = dynamic_cast<DDImage*>(src);
        // A surface source drawn plain, white and without alpha is copied surface to surface onto
        // the 3D screen; any other source is handed to the renderer.
        if (src_dd && src_dd->has_surface() && draw_mode == DRAWMODE_NORMAL && color == opaque_white &&
            !src_dd->has_alpha()) {
            blit_onto_3d_screen(*d3d, *src_dd, x, y, sr);
            return;
        }
        d3d->draw_image(dynamic_cast<MemoryImage*>(src), float(x), float(y), sr, color, draw_mode,
                        false);
        return;
    }
    // Images that must be drawn in memory take the MemoryImage draw with the clipped rects.
    if (memory_route(false, true)) {
        MemoryImage::draw_image(src, x, y, sr, color, draw_mode);
        return;
    }
    // Unknown modes return before the memory buffers are dropped, so nothing changes.
    if (draw_mode == DRAWMODE_NORMAL)
        draw_image_normal(src, x, y, sr, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        draw_image_additive(src, x, y, sr, color);
    else if (draw_mode == DRAWMODE_MULTIPLY)
        draw_image_multiply(src, x, y, sr, color);
    else
        return;
    if (surface_)
        drop_memory_buffers();
}

void DDImage::blit_onto_3d_screen(D3DInterface& d3d, DDImage& src, int32_t x, int32_t y, const IntRect& sr) {
    // The renderer draws into this surface's memory: what it queued lands
    // first, so the copy keeps its place among the frame's draws. (The 3D
    // screen refuses locks, so it is never locked around the copy.)
    d3d.flush_drawing();
    const platform::SurfaceRect to = edges(IntRect(x, y, sr.width, sr.height));
    const platform::SurfaceRect part = edges(sr);
    // The source must already have a surface, as the caller checked; keyed sources blit with
    // BLT_KEYSRC.
    const uint32_t r = surface_->blt(&to, src.peek_surface(), &part,
                                     src.has_transparency() ? platform::BLT_KEYSRC : 0);
    if (r == platform::SURFACE_ERR_SURFACELOST)
        log_lost("a blit", blit_lost_logged_);
    else
        blit_lost_logged_ = false;
}

void DDImage::draw_image_mirrored(Image* src, int32_t x, int32_t y, const IntRect& src_rect,
                                  const Color& color, int32_t draw_mode) {
    // Recording needs a source; a null source falls through and returns after commit_bits.
    if (src && memo_ && !memo_->passing()) {
        memo_->put_all(x, y, src_rect, color, draw_mode);
        memo_->set_bounds(clipped_cover(x, y, src_rect.width, src_rect.height));
        if (hold_image_draw(FrameOp::image_mirrored, src, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_mirrored(src, x, y, src_rect, color, draw_mode);
        return;
    }
    commit_bits();
    if (!src)
        return;
    // The renderer gets the unclipped source rect; on the surface route blit_image clips it with
    // the mirrored rule.
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->draw_image_mirrored(dynamic_cast<MemoryImage*>(src), float(x), float(y), src_rect, color,
                                 draw_mode, false);
        return;
    }
    if (draw_mode == DRAWMODE_NORMAL)
        draw_image_mirrored_normal(src, x, y, src_rect, color);
    else if (draw_mode == DRAWMODE_ADDITIVE)
        draw_image_mirrored_additive(src, x, y, src_rect, color);
    else
        return;
    if (surface_)
        drop_memory_buffers();
}

void DDImage::draw_image_at_float(Image* src, float x, float y, const IntRect& src_rect,
                                  const IntRect& clip, const Color& color, int32_t draw_mode) {
    if (!src)
        return;
    if (memo_ && !memo_->passing()) {
        memo_->put_all(x, y, src_rect, clip, color, draw_mode);
        // The bounds are the float destination box, widened and cut to the clip by float_bounds.
        memo_->set_bounds(float_bounds(x, y, x + float(src_rect.width), y + float(src_rect.height), clip));
        if (hold_image_draw(FrameOp::image_at_float, src, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_at_float(src, x, y, src_rect, clip, color, draw_mode);
        return;
    }
    src->set_drawn_from(true);
    if (D3DInterface* d3d = screen_d3d()) {
        // Wholly inside the clip: the plain draw; partly: the clipping one.
        const double l = std::max<double>(x, clip.x), t = std::max<double>(y, clip.y);
        const double r = std::min<double>(double(x) + src_rect.width, double(clip.x) + clip.width);
        const double b = std::min<double>(double(y) + src_rect.height, double(clip.y) + clip.height);
        auto* image = dynamic_cast<MemoryImage*>(src);
        // A box with no area inside the clip draws nothing.
        if (r <= l || b <= t)
            return;
        if (l == x && t == y && r == double(x) + src_rect.width && b == double(y) + src_rect.height)
            d3d->draw_image(image, x, y, src_rect, color, draw_mode, true);
        else
            d3d->draw_image_translated(image, x, y, src_rect, clip, color, draw_mode);
        return;
    }
    // Off the 3D screen a draw at a fractional position is a rotation by angle 0 around (0, 0).
    draw_image_rotated(src, x, y, src_rect, clip, color, draw_mode, 0.0, 0.0f, 0.0f);
}

void DDImage::draw_image_rotated(Image* src_image, float px, float py, const IntRect& src_rect,
                                 const IntRect& clip, const Color& color, int32_t draw_mode,
                                 double angle, float cx, float cy) {
    if (!src_image)
        return;
    if (memo_ && !memo_->passing()) {
        memo_->put_all(px, py, src_rect, clip, color, draw_mode, angle, cx, cy);
        {
            // The box of the picture turned either way (the renderer's sense
            // of a turn is its own).
            FloatRect box, other;
            // A huge clip keeps rotated_bounds from cutting the box; float_bounds applies the real
            // clip afterwards.
            const IntRect far(-1000000, -1000000, 2000000, 2000000);
            if (rotated_bounds(px, py, src_rect, far, angle, cx, cy, box) &&
                rotated_bounds(px, py, src_rect, far, -angle, cx, cy, other)) {
                const float x0 = std::min(box.x, other.x), y0 = std::min(box.y, other.y);
                const float x1 = std::max(box.x + box.width, other.x + other.width);
                const float y1 = std::max(box.y + box.height, other.y + other.height);
                memo_->set_bounds(float_bounds(x0, y0, x1, y1, clip));
            }
        }
        if (hold_image_draw(FrameOp::image_rotated, src_image, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_rotated(src_image, px, py, src_rect, clip, color, draw_mode, angle, cx, cy);
        return;
    }
    src_image->set_drawn_from(true);
    commit_bits();
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->draw_image_rotated(dynamic_cast<MemoryImage*>(src_image), px, py, src_rect, clip, color,
                                draw_mode, angle, cx, cy);
        return;
    }
    // With the no-lock flag the rotated draw does nothing off the 3D screen.
    if (no_lock_)
        return;
    if (memory_route(false, true)) {
        MemoryImage::draw_image_rotated(src_image, px, py, src_rect, clip, color, draw_mode, angle,
                                        cx, cy);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    // Non-finite positions, angle or centre draw nothing.
    if (!src || !std::isfinite(px) || !std::isfinite(py) || !std::isfinite(angle) ||
        !std::isfinite(cx) || !std::isfinite(cy))
        return;
    const IntRect sr = src_rect.intersection(IntRect(0, 0, src->get_width(), src->get_height()));
    // The source rect must lie wholly inside the source image, and a partly outside rect is not
    // drawn at all.
    if (!(sr == src_rect) || sr.width <= 0 || sr.height <= 0)
        return;
    FloatRect box;
    const IntRect c = clip.intersection(IntRect(0, 0, get_width(), get_height()));
    // The box is clipped to both the clip and the image; false means nothing of the turned picture
    // is visible.
    if (!rotated_bounds(px, py, sr, c, angle, cx, cy, box))
        return;
    src->commit_bits();
    blit::Source s;
    s.stride = src->get_width();
    s.rows = src->get_height();
    // The colour table with index bytes is used only when the source has no ARGB bits; otherwise
    // its bits are read.
    const bool paletted = src->get_color_table() && src->get_index_bytes() && !src->peek_bits();
    s.argb = paletted ? src->get_color_table() : src->get_bits();
    s.index = paletted ? src->get_index_bytes() : nullptr;
    if (!s.argb || !lock_surface())
        return;
    // Any mode other than normal is drawn additively.
    blit::rotate(target_of(locked_, format()), s, px, py, sr, box, clamp_color(color),
                 draw_mode != DRAWMODE_NORMAL, angle, cx, cy);
    unlock_surface();
    drop_memory_buffers();
}

void DDImage::stretch_members(MemoryImage* src, const IntRect& dest, const FloatRect& s_rect,
                              const Color& color, int32_t draw_mode, bool mirrored) {
    // The source is committed before its native data is read.
    src->commit_bits();
    const DisplayFormat* f = format();
    if (!f || !lock_surface())
        return;
    blit::Source s;
    s.stride = src->get_width();
    s.rows = src->get_height();
    // Native pixels in the display layout, with index bytes for a palettized source; the kernel
    // steps through them in 16.16.
    s.native = src->get_native_data(f->native());
    s.index = src->get_color_table() && src->get_index_bytes() ? src->get_index_bytes() : nullptr;
    blit::stretch(target_of(locked_, f), s, dest, s_rect, clamp_color(color),
                  draw_mode != DRAWMODE_NORMAL, mirrored);
    unlock_surface();
    // The surface now holds the newest pixels, so the memory copies go.
    drop_memory_buffers();
}

void DDImage::draw_image_stretched(Image* src_image, const IntRect& dest_rect,
                                   const IntRect& src_rect, const IntRect& clip,
                                   const Color& color, int32_t draw_mode, bool quick) {
    if (!src_image)
        return;
    if (memo_ && !memo_->passing()) {
        memo_->put_all(dest_rect, src_rect, clip, color, draw_mode, quick);
        // The bounds are the destination rect, widened and cut to the clip.
        memo_->set_bounds(float_bounds(dest_rect, clip));
        if (hold_image_draw(FrameOp::image_stretched, src_image, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_stretched(src_image, dest_rect, src_rect, clip, color, draw_mode, quick);
        return;
    }
    src_image->set_drawn_from(true);
    commit_bits();
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->draw_image_stretched(dynamic_cast<MemoryImage*>(src_image), dest_rect, src_rect, clip,
                                  color, draw_mode, quick, false);
        return;
    }
    IntRect cd;
    FloatRect cs;
    const IntRect c = clip.intersection(IntRect(0, 0, get_width(), get_height()));
    // clip_stretch cuts the destination to the clip and image and gives the matching float source
    // rect; an empty result draws nothing.
    if (!clip_stretch(dest_rect, src_rect, c, cd, cs) || cs.width <= 0 || cs.height <= 0)
        return;
    if (!quick) {
        if (memory_route(false, true)) {
            MemoryImage::draw_image_stretched(src_image, dest_rect, src_rect, clip, color, draw_mode,
                                              false);
            return;
        }
        auto* src = dynamic_cast<MemoryImage*>(src_image);
        if (!src)
            return;
        // The filtered picture, untinted, is drawn once with the colour.
        MemoryImage temp(static_cast<ImageHost*>(nullptr));
        // The temporary image is the size of the clipped destination.
        temp.set_bits(nullptr, cd.width, cd.height, false);
        // The filtered stretch fills it from the clipped source rect without tint.
        temp.stretch_smooth(src, IntRect(0, 0, cd.width, cd.height), cs);
        temp.commit_bits();
        // draw_image then applies colour and mode at the clipped destination.
        draw_image(&temp, cd.x, cd.y, IntRect(0, 0, cd.width, cd.height), color, draw_mode);
        return;
    }
    auto* src_dd = dynamic_cast<DDImage*>(src_image);
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    if (!src)
        return;
    src->commit_bits();
    // A plain, white stretch between surfaces of images without alpha uses the surface blit, which
    // scales by the rect sizes.
    if (src_dd && color == opaque_white && draw_mode == DRAWMODE_NORMAL && !src->has_alpha() &&
        src_dd->get_surface() && generate_surface()) {
        // blt runs with the surface unlocked; a held lock is released and retaken around it.
        const bool relock = lock_count_ > 0;
        if (relock)
            surface_->unlock();
        // The source edges are truncated to whole pixels for the blit.
        const platform::SurfaceRect from{trunc_i32(cs.x), trunc_i32(cs.y), trunc_i32(cs.x + cs.width),
                                         trunc_i32(cs.y + cs.height)};
        const platform::SurfaceRect to = edges(cd);
        const uint32_t r = surface_->blt(&to, src_dd->peek_surface(), &from,
                                         src->has_transparency() ? platform::BLT_KEYSRC : 0);
        if (relock)
            surface_->lock(locked_);
        if (r == platform::SURFACE_ERR_SURFACELOST)
            log_lost("a stretch blit", blit_lost_logged_);
        else if (r == platform::SURFACE_OK)
            drop_memory_buffers();
        return;
    }
    // A stretch to the same size, of a picture with alpha, white and normal,
    // on byte channels: it takes each source pixel once and blends it over
    // the target by its alpha as the plain blit does, so the plain
    // run-length blit draws it.
    const DisplayFormat* f = format();
    if (color == opaque_white && draw_mode == DRAWMODE_NORMAL && src->has_alpha() && !src->is_volatile() &&
        !no_lock_ && f && f->has_byte_channels() && dest_rect.width == src_rect.width &&
        dest_rect.height == src_rect.height &&
        src_rect.intersection(IntRect(0, 0, src->get_width(), src->get_height())) == src_rect) {
        if (!lock_surface())
            return;
        // The source rect starts at the truncated clipped source origin with the clipped
        // destination's size; the 1:1 stretch makes the two sizes equal.
        blit_image(src, cd.x, cd.y, IntRect(trunc_i32(cs.x), trunc_i32(cs.y), cd.width, cd.height), color, 0,
                   false);
        unlock_surface();
        drop_memory_buffers();
        return;
    }
    // Every other quick stretch goes through the stretch kernels.
    stretch_members(src, cd, cs, color, draw_mode, false);
}

void DDImage::draw_image_stretched_mirrored(Image* src_image, const IntRect& dest,
                                            const IntRect& src_rect, const IntRect& clip,
                                            const Color& color, int32_t draw_mode, bool quick) {
    if (!src_image)
        return;
    if (memo_ && !memo_->passing()) {
        memo_->put_all(dest, src_rect, clip, color, draw_mode, quick);
        memo_->set_bounds(float_bounds(dest, clip));
        if (hold_image_draw(FrameOp::image_stretched_mirrored, src_image, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_stretched_mirrored(src_image, dest, src_rect, clip, color, draw_mode, quick);
        return;
    }
    src_image->set_drawn_from(true);
    commit_bits();
    if (D3DInterface* d3d = screen_d3d()) {
        d3d->draw_image_stretched(dynamic_cast<MemoryImage*>(src_image), dest, src_rect, clip, color,
                                  draw_mode, quick, true);
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    if (!src)
        return;
    // As the plain clip, with the source x taken from the right.
    const IntRect cd = dest.intersection(clip.intersection(IntRect(0, 0, get_width(), get_height())));
    if (cd.width <= 0 || cd.height <= 0 || dest.width <= 0 || dest.height <= 0)
        return;
    // rx and ry are source pixels per destination pixel.
    const double rx = double(src_rect.width) / dest.width, ry = double(src_rect.height) / dest.height;
    // Columns cut from the destination's right come off the source's left. With dest (0, 0, 100,
    // 50), src_rect (0, 0, 50, 25) and cd (0, 0, 60, 50): rx = 0.5, cs.x = (100 - 60) * 0.5 = 20,
    // cs.width = 50 - 40 * 0.5 = 30.
    const FloatRect cs(src_rect.x + (dest.x + dest.width - cd.x - cd.width) * rx,
                       src_rect.y + (cd.y - dest.y) * ry,
                       src_rect.width + (cd.width - dest.width) * rx,
                       src_rect.height + (cd.height - dest.height) * ry);
    if (cs.width <= 0 || cs.height <= 0)
        return;
    // The mirrored flag makes the kernel lay rows down right to left.
    stretch_members(src, cd, cs, color, draw_mode, true);
}

// The rasteriser's part of the matrix and triangle draws: on the locked
// surface in its format code (32-bit, 565 or 555; other layouts have none).
// An image with alpha can have no surface: its pixels take the draw.
template <typename On3D, typename OnSurface, typename InMemory>
void DDImage::raster_draw(Image* src_image, const IntRect& clip, On3D on_3d, OnSurface on_surface,
                          InMemory in_memory) {
    if (!src_image)
        return;
    // The source is marked as drawn from before any route is chosen.
    src_image->set_drawn_from(true);
    if (D3DInterface* d3d = screen_d3d()) {
        on_3d(d3d, dynamic_cast<MemoryImage*>(src_image));
        return;
    }
    if (has_alpha()) {
        in_memory();
        return;
    }
    auto* src = dynamic_cast<MemoryImage*>(src_image);
    const DisplayFormat* f = format();
    // Other source types, formats or a refused lock draw nothing.
    if (!src || !f || !(f->bits == 32 || f->is_565() || f->is_555()) || !lock_surface())
        return;
    // The format code tells the rasteriser the pixel layout of locked_.pixels.
    const int32_t code = f->bits == 32 ? k_format_rgb888 : f->is_565() ? k_format_rgb565 : k_format_rgb555;
    // The clip is cut to the locked surface, whose memory the rasteriser writes directly.
    on_surface(src, clip.intersection(IntRect(0, 0, locked_.width, locked_.height)), code);
    unlock_surface();
    // After drawing on the surface its memory copies are stale.
    drop_memory_buffers();
}

void DDImage::draw_image_matrix(Image* src_image, float x, float y, const Matrix3x3& matrix,
                                const IntRect& clip, const Color& color, int32_t draw_mode,
                                const IntRect& src_rect, bool smooth) {
    if (src_image && memo_ && !memo_->passing()) {
        memo_->put_all(x, y);
        memo_->put_bytes(matrix.m, sizeof(matrix.m));
        memo_->put_all(clip, color, draw_mode, src_rect, smooth);
        {
            // The source's centre lands on the matrix's origin.
            const float hw = float(src_rect.width) / 2, hh = float(src_rect.height) / 2;
            // The four corners of the centred source rect go through the matrix and are offset by
            // (x, y); their extremes give the bounds.
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            for (const float u : {-hw, hw})
                for (const float v : {-hh, hh}) {
                    const Vector2 p = matrix.transform_point(u, v);
                    x0 = std::min(x0, p.x + x);
                    x1 = std::max(x1, p.x + x);
                    y0 = std::min(y0, p.y + y);
                    y1 = std::max(y1, p.y + y);
                }
            memo_->set_bounds(float_bounds(x0, y0, x1, y1, clip));
        }
        if (hold_image_draw(FrameOp::image_matrix, src_image, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_matrix(src_image, x, y, matrix, clip, color, draw_mode, src_rect, smooth);
        return;
    }
    raster_draw(
        src_image, clip,
        [&](D3DInterface* d3d, MemoryImage* src) {
            // The source's centre lands on the matrix's origin, as in software.
            d3d->draw_image_transformed(src, &clip, color, draw_mode, src_rect, matrix, smooth, x, y,
                                        true);
        },
        [&](MemoryImage* src, const IntRect& c, int32_t code) {
            // The quad rasteriser writes straight into the locked pixels with their pitch and
            // format code.
            MemoryImage::draw_quad_matrix(src, x, y, matrix, c, color, draw_mode, src_rect, smooth,
                                          locked_.pixels, locked_.pitch, code);
        },
        [&] {
            MemoryImage::draw_image_matrix(src_image, x, y, matrix, clip, color, draw_mode, src_rect,
                                           smooth);
        });
}

void DDImage::draw_image_triangles(Image* src_image, const TriVertex (*triangles)[3], int32_t count,
                                   const IntRect& clip, const Color& color, int32_t draw_mode,
                                   float x, float y, bool smooth) {
    if (src_image && memo_ && !memo_->passing()) {
        // No triangles, or a negative count, records a count of 0 and no bytes.
        const int32_t n = triangles ? std::max(count, 0) : 0;
        memo_->put(n);
        if (n > 0)
            memo_->put_bytes(triangles, size_t(n) * sizeof(*triangles));
        memo_->put_all(clip, color, draw_mode, x, y, smooth);
        {
            float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
            // The bounds cover every vertex of every triangle, offset by (x, y); with no triangles
            // no bounds are set.
            for (int32_t i = 0; i < n; ++i)
                for (const TriVertex& v : triangles[i]) {
                    x0 = std::min(x0, v.x + x);
                    x1 = std::max(x1, v.x + x);
                    y0 = std::min(y0, v.y + y);
                    y1 = std::max(y1, v.y + y);
                }
            if (n > 0)
                memo_->set_bounds(float_bounds(x0, y0, x1, y1, clip));
        }
        if (hold_image_draw(FrameOp::image_triangles, src_image, IntRect()))
            return;
        FrameMemo::Drawing now(*memo_);
        draw_image_triangles(src_image, triangles, count, clip, color, draw_mode, x, y, smooth);
        return;
    }
    raster_draw(
        src_image, clip,
        [&](D3DInterface* d3d, MemoryImage* src) {
            // The renderer gets the triangles unclipped; only the software routes pass the clip.
            d3d->draw_triangle_list(triangles, count, color, draw_mode, src, x, y, smooth);
        },
        [&](MemoryImage* src, const IntRect& c, int32_t code) {
            MemoryImage::draw_triangle_list(src, triangles, count, c, color, draw_mode, x, y, smooth,
                                            locked_.pixels, locked_.pitch, code);
        },
        [&] {
            MemoryImage::draw_image_triangles(src_image, triangles, count, clip, color, draw_mode, x,
                                              y, smooth);
        });
}

// The 3D screen has no lockable surface: the spans are filled into an image
// of their bounding box, which is then drawn. The spans are moved in a copy:
// the caller's list stays as it was.
void DDImage::spans_through_image(const ImageSpan* spans, int32_t count, const Color& color,
                                  int32_t draw_mode, const uint8_t* mask, int32_t mask_x,
                                  int32_t mask_y, int32_t mask_stride, int32_t unused) {
    // The caller has returned on count <= 0, so spans[0] exists here.
    std::vector<ImageSpan> moved(spans, spans + count);
    // The box uses inclusive edges: a span at x = 4 of width 3 covers x 4..6.
    int32_t x0 = spans[0].x, y0 = spans[0].y, x1 = spans[0].x + spans[0].width - 1, y1 = spans[0].y;
    for (int32_t i = 1; i < count; ++i) {
        x0 = std::min(x0, spans[i].x);
        y0 = std::min(y0, spans[i].y);
        x1 = std::max(x1, spans[i].x + spans[i].width - 1);
        y1 = std::max(y1, spans[i].y);
    }
    // If every span has no width, x1 ends below x0 and nothing is drawn.
    if (x1 < x0 || y1 < y0)
        return;
    for (int32_t i = 0; i < count; ++i) {
        // The copied spans are moved into the temporary image's coordinates.
        moved[i].x -= x0;
        moved[i].y -= y0;
    }
    MemoryImage temp;
    temp.set_bits(nullptr, x1 - x0 + 1, y1 - y0 + 1, false);
    temp.set_image_mode(true, true);
    temp.bits_changed();
    // The mask origin moves by the same amount, so each span still reads the same mask bytes.
    temp.fill_spans_masked(moved.data(), count, color, draw_mode, mask, mask_x - x0, mask_y - y0,
                           mask_stride, unused);
    // The colour is already in the temporary pixels, so it is drawn untinted with the same mode.
    draw_image(&temp, x0, y0, IntRect(0, 0, temp.get_width(), temp.get_height()), opaque_white,
               draw_mode);
}

// ---- the frame memo ----

void DDImage::hold_line(FrameOp op, double x1, double y1, double x2, double y2, const Color& color,
                        int32_t draw_mode) {
    // Written in the order replay reads: both end points, colour, mode.
    memo_->put_all(x1, y1, x2, y2, color, draw_mode);
    if (memo_->hold(op, nullptr, IntRect()))
        return;
    FrameMemo::Drawing now(*memo_);
    // When not held, the call is repeated inside the Drawing scope, which goes past the memo.
    if (op == FrameOp::line)
        draw_line(x1, y1, x2, y2, color, draw_mode);
    else
        draw_line_smooth(x1, y1, x2, y2, color, draw_mode);
}

bool DDImage::hold_image_draw(FrameOp op, Image* src, const IntRect& cover) {
    // Only a memory image tells the memo when its pixels change; drawing the
    // screen onto itself reads what the frame drew so far.
    const bool repeatable = src != this && dynamic_cast<MemoryImage*>(src) != nullptr;
    if (!memo_->hold(op, src, cover, repeatable))
        return false;
    // A held draw still marks the source as drawn from.
    src->set_drawn_from(true);
    return true;
}

IntRect DDImage::opaque_cover(Image* src_image, int32_t x, int32_t y, const IntRect& src_rect,
                              const Color& color, int32_t draw_mode) const {
    // A picture without alpha or transparent pixels (as the scan of its
    // committed pixels found: no forced mode), white and plain, replaces
    // the pixels it covers.
    const auto* src = dynamic_cast<const MemoryImage*>(src_image);
    // Anything tinted, blended, transparent, drawn from itself, or with uncommitted pixels covers
    // nothing.
    if (!src || src == this || !(color == opaque_white) || draw_mode != DRAWMODE_NORMAL || src->has_alpha() ||
        src->has_transparency() || src->is_mode_forced() || src->is_bits_changed())
        return IntRect();
    const IntRect inside = src_rect.intersection(IntRect(0, 0, src->get_width(), src->get_height()));
    if (inside.width <= 0 || inside.height <= 0)
        return IntRect();
    // The position is computed in 64 bits so large offsets cannot overflow before clipped_cover
    // cuts it to the image.
    return clipped_cover(int64_t(x) + inside.x - src_rect.x, int64_t(y) + inside.y - src_rect.y, inside.width,
                         inside.height);
}

IntRect DDImage::float_bounds(float x0, float y0, float x1, float y1, const IntRect& clip) const {
    const IntRect whole(0, 0, get_width(), get_height());
    // Non-finite corners give the whole image as the bounds.
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
        return whole;
    // Two pixels around for the rasterisers' rounding and smoothing.
    const double l = std::floor(double(x0)) - 2, t = std::floor(double(y0)) - 2;
    const double r = std::ceil(double(x1)) + 2, b = std::ceil(double(y1)) + 2;
    // Values are limited to about ±1e9 and 2e9 before they become int64, so huge floats stay in
    // range.
    const IntRect box = clipped_cover(int64_t(std::max(l, -1e9)), int64_t(std::max(t, -1e9)),
                                      int64_t(std::min(r - l, 2e9)), int64_t(std::min(b - t, 2e9)));
    return box.intersection(clip);
}

IntRect DDImage::float_bounds(const IntRect& r, const IntRect& clip) const {
    // The integer rect goes through the float version, so it gets the same two-pixel margin.
    return float_bounds(float(r.x), float(r.y), float(r.x) + float(r.width), float(r.y) + float(r.height), clip);
}

IntRect DDImage::clipped_cover(int64_t left, int64_t top, int64_t width, int64_t height) const {
    // Edges are 64-bit so a left plus width past 2^31 is still cut correctly to the image.
    if (width <= 0 || height <= 0)
        return IntRect();
    const int64_t x0 = std::max<int64_t>(left, 0), y0 = std::max<int64_t>(top, 0);
    const int64_t x1 = std::min<int64_t>(left + width, get_width());
    const int64_t y1 = std::min<int64_t>(top + height, get_height());
    if (x1 <= x0 || y1 <= y0)
        return IntRect();
    return IntRect(int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0));
}

bool DDImage::put_span_mask(const ImageSpan* spans, int32_t count, const uint8_t* mask, int32_t mask_x,
                            int32_t mask_y, int32_t mask_stride) {
    // The box of the spans (whole: the 3D screen reads every byte under
    // them, the surface only those on the screen).
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    for (int32_t i = 0; i < count; ++i) {
        // Spans with no width are ignored for the box and the copy.
        if (spans[i].width <= 0)
            continue;
        x0 = std::min<int64_t>(x0, spans[i].x);
        x1 = std::max<int64_t>(x1, int64_t(spans[i].x) + spans[i].width);
        y0 = std::min<int64_t>(y0, spans[i].y);
        y1 = std::max<int64_t>(y1, int64_t(spans[i].y) + 1);
    }
    // The true flag tells replay that a box and its mask bytes follow.
    memo_->put(true);
    // Only empty spans: an empty box, and nothing to copy.
    if (x1 <= x0 || y1 <= y0) {
        memo_->put(IntRect());
        return true;
    }
    // A box past a few screens is not worth keeping: drawn at once.
    constexpr int64_t most = int64_t(1) << 24;
    // More than 2^24 mask bytes (16 MiB) are not copied; false tells the caller the op cannot be
    // kept.
    if ((x1 - x0) * (y1 - y0) > most)
        return false;
    const int32_t w = int32_t(x1 - x0), h = int32_t(y1 - y0);
    memo_->put(IntRect(int32_t(x0), int32_t(y0), w, h));
    std::vector<uint8_t> box(size_t(w) * size_t(h));
    for (int32_t i = 0; i < count; ++i) {
        const ImageSpan& span = spans[i];
        if (span.width <= 0)
            continue;
        // Each span's bytes are read from the caller's mask relative to its origin (mask_x,
        // mask_y) with its stride.
        const uint8_t* from = mask + std::ptrdiff_t(span.y - mask_y) * mask_stride + (span.x - mask_x);
        // They land in the box at (span.x - x0, span.y - y0) with a stride of w; replay passes the
        // box's x, y and width as mask origin and stride.
        std::memcpy(box.data() + size_t(span.y - y0) * size_t(w) + size_t(span.x - x0), from, size_t(span.width));
    }
    memo_->put_bytes(box.data(), box.size());
    return true;
}

template <typename Copy>
bool DDImage::with_screen_rows(Copy copy) {
    if (!surface_)
        return false;
    // On the 3D screen the renderer's queued drawing is flushed first, so the surface holds
    // everything drawn; a failed flush reads nothing.
    if (D3DInterface* d3d = screen_d3d(); d3d && !d3d->flush_drawing())
        return false;
    // The surface may be locked for the frame already (2D drawing).
    platform::LockedSurface l = locked_;
    const bool own_lock = lock_count_ == 0;
    // A lock is taken only when none is held; the surface is unlocked again only if it was locked
    // here.
    if (own_lock && surface_->lock(l) != platform::SURFACE_OK)
        return false;
    // A row is the width times the bytes per pixel; the pitch can be longer, so rows are copied
    // one at a time.
    const size_t row = size_t(std::max(l.width, 0)) * size_t(l.format.bits / 8);
    copy(l, row);
    if (own_lock)
        surface_->unlock();
    return true;
}

bool DDImage::save_screen_pixels(std::vector<uint8_t>& pixels) {
    return with_screen_rows([&](const platform::LockedSurface& l, size_t row) {
        // The buffer is packed with no row padding: row bytes times height.
        pixels.resize(row * size_t(std::max(l.height, 0)));
        for (int32_t y = 0; y < l.height; ++y)
            std::memcpy(pixels.data() + size_t(y) * row, l.pixels + size_t(y) * size_t(l.pitch), row);
    });
}

bool DDImage::load_screen_pixels(const std::vector<uint8_t>& pixels) {
    bool fits = false;
    const bool locked = with_screen_rows([&](const platform::LockedSurface& l, size_t row) {
        // The buffer must match the packed size exactly; otherwise nothing is written and the
        // result is false.
        fits = pixels.size() == row * size_t(std::max(l.height, 0));
        if (!fits)
            return;
        for (int32_t y = 0; y < l.height; ++y)
            std::memcpy(l.pixels + size_t(y) * size_t(l.pitch), pixels.data() + size_t(y) * row, row);
    });
    // After a successful load the surface holds the newest pixels, so the memory copies are
    // dropped.
    if (locked && fits && surface_)
        drop_memory_buffers();
    return locked && fits;
}

void DDImage::replay(FrameOp op, Image* src, FrameArgsReader& a) {
    switch (op) {
    case FrameOp::polygon: {
        // Each case reads the arguments in the order its recorder wrote them; a negative count
        // reads as 0.
        std::vector<TriVertex> v(size_t(std::max(a.get<int32_t>(), 0)));
        a.get_bytes(v.data(), v.size() * sizeof(TriVertex));
        const IntRect clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const float xo = a.get<float>(), yo = a.get<float>();
        // The flag is the last value written by the recorder, so it is read last here.
        fill_polygon_3d(v.data(), int32_t(v.size()), clip, color, mode, xo, yo, a.get<bool>());
        return;
    }
    case FrameOp::fill_rect: {
        const IntRect rect = a.get<IntRect>();
        const Color color = a.get<Color>();
        // Rect, colour and mode, in the order fill_rect recorded them.
        fill_rect(rect, color, a.get<int32_t>());
        return;
    }
    case FrameOp::clear_rect:
        clear_rect(a.get<IntRect>());
        return;
    case FrameOp::line:
    case FrameOp::line_smooth: {
        const double x1 = a.get<double>(), y1 = a.get<double>(), x2 = a.get<double>(), y2 = a.get<double>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        if (op == FrameOp::line)
            draw_line(x1, y1, x2, y2, color, mode);
        else
            draw_line_smooth(x1, y1, x2, y2, color, mode);
        return;
    }
    case FrameOp::spans: {
        std::vector<ImageSpan> spans(size_t(std::max(a.get<int32_t>(), 0)));
        a.get_bytes(spans.data(), spans.size() * sizeof(ImageSpan));
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const int32_t unused = a.get<int32_t>();
        // false means the spans were recorded without a mask.
        if (!a.get<bool>()) {
            fill_spans_masked(spans.data(), int32_t(spans.size()), color, mode, nullptr, 0, 0, 0, unused);
            return;
        }
        const IntRect box = a.get<IntRect>();
        // The box gives the size of the mask bytes that follow.
        std::vector<uint8_t> mask(size_t(box.width) * size_t(box.height));
        a.get_bytes(mask.data(), mask.size());
        // The box's corner becomes the mask origin and its width the stride, matching how
        // put_span_mask laid the bytes out.
        fill_spans_masked(spans.data(), int32_t(spans.size()), color, mode, mask.data(), box.x, box.y, box.width,
                          unused);
        return;
    }
    case FrameOp::image:
    case FrameOp::image_mirrored: {
        // Plain and mirrored image draws share one argument layout.
        const int32_t x = a.get<int32_t>(), y = a.get<int32_t>();
        const IntRect sr = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        if (op == FrameOp::image)
            draw_image(src, x, y, sr, color, mode);
        else
            draw_image_mirrored(src, x, y, sr, color, mode);
        return;
    }
    case FrameOp::image_at_float: {
        const float x = a.get<float>(), y = a.get<float>();
        const IntRect sr = a.get<IntRect>(), clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        draw_image_at_float(src, x, y, sr, clip, color, a.get<int32_t>());
        return;
    }
    case FrameOp::image_rotated: {
        const float x = a.get<float>(), y = a.get<float>();
        const IntRect sr = a.get<IntRect>(), clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const double angle = a.get<double>();
        const float cx = a.get<float>(), cy = a.get<float>();
        draw_image_rotated(src, x, y, sr, clip, color, mode, angle, cx, cy);
        return;
    }
    case FrameOp::image_stretched:
    case FrameOp::image_stretched_mirrored: {
        // Destination, source rect and clip come in the order the stretch recorders wrote them.
        const IntRect dest = a.get<IntRect>(), sr = a.get<IntRect>(), clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const bool quick = a.get<bool>();
        if (op == FrameOp::image_stretched)
            draw_image_stretched(src, dest, sr, clip, color, mode, quick);
        else
            draw_image_stretched_mirrored(src, dest, sr, clip, color, mode, quick);
        return;
    }
    case FrameOp::image_matrix: {
        const float x = a.get<float>(), y = a.get<float>();
        Matrix3x3 matrix;
        // The matrix's raw bytes are copied back over a default matrix.
        a.get_bytes(matrix.m, sizeof(matrix.m));
        const IntRect clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const IntRect sr = a.get<IntRect>();
        // smooth is the last value, as written by the matrix recorder.
        draw_image_matrix(src, x, y, matrix, clip, color, mode, sr, a.get<bool>());
        return;
    }
    case FrameOp::image_triangles: {
        // Each element holds one triangle's three vertices, read back as the bytes recorded.
        std::vector<std::array<TriVertex, 3>> triangles(size_t(std::max(a.get<int32_t>(), 0)));
        a.get_bytes(triangles.data(), triangles.size() * sizeof(triangles[0]));
        const IntRect clip = a.get<IntRect>();
        const Color color = a.get<Color>();
        const int32_t mode = a.get<int32_t>();
        const float x = a.get<float>(), y = a.get<float>();
        // The packed arrays are passed as the triangle-list pointer the draw takes.
        const auto* list = reinterpret_cast<const TriVertex(*)[3]>(triangles.data());
        draw_image_triangles(src, list, int32_t(triangles.size()), clip, color, mode, x, y, a.get<bool>());
        return;
    }
    }
}

}  // namespace Lark
