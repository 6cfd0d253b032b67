/*
 * Keeps an image's pixels in whichever form is current: 32-bit ARGB pixels (its own array or an
 * adopted vector, each with a guard word past the end), a 256-entry colour table with one index
 * byte per pixel, premultiplied data in a display format, or a texture held by the host; get_bits
 * rebuilds ARGB pixels from whichever exists. Every writer calls bits_changed, which counts the
 * change and drops derived buffers (native data and run-length tables), and commit_bits later
 * rescans alpha to set the transparency flags. purge_bits and palettize free memory by keeping
 * only a form the pixels can be rebuilt from. Operations that change, free or hand out pixels
 * first notify the image watcher, and each image registers with its host for its whole lifetime.
 */
#include "framework/graphics/memory_image.h"
#include "framework/graphics/image_watch.h"

#include <algorithm>
#include <cstring>

namespace Lark {

namespace {

// A null source gives null, so absent buffers stay absent in a copy.
template <typename T>
T* copy_array(const T* src, size_t n) {
    if (!src)
        return nullptr;
    T* out = new T[n];
    std::memcpy(out, src, n * sizeof(T));
    return out;
}

// Alpha class for the run-length alpha data: 0 transparent, 1 opaque, 2 partial.
inline uint8_t alpha_class(uint32_t argb) {
    uint32_t a = argb >> 24;
    return a == 0 ? 0 : (a == 255 ? 1 : 2);
}

// Writes run bytes for one row of classes: each byte counts the pixels from it
// to the end of its run, this one included, capped at 255.
template <typename ClassOf>
void build_runs(uint8_t* out, int32_t width, int32_t height, ClassOf class_of) {
    // Rows are scanned right to left so each byte can count the pixels to the end of its run:
    // classes 1,1,0,0,0 give bytes 2,1,3,2,1.
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = out + size_t(y) * size_t(width);
        int32_t x = width - 1;
        int32_t run = 0;
        uint8_t prev = 0;
        for (; x >= 0; --x) {
            uint8_t c = class_of(size_t(y) * size_t(width) + size_t(x));
            // A new run starts at the row's last pixel and wherever the class changes.
            if (x == width - 1 || c != prev)
                run = 0;
            ++run;
            prev = c;
            row[x] = uint8_t(std::min(run, 255));
        }
    }
}

} // namespace

// Uses the installed host, which may be null.
MemoryImage::MemoryImage() : MemoryImage(get_image_host()) {}

MemoryImage::MemoryImage(ImageHost* host) : host_(host) {
    if (host_)
        host_->add_memory_image(this);
}

MemoryImage::MemoryImage(const MemoryImage& other_ref)
    : Image(other_ref), change_count_(other_ref.change_count_),
      texture_hints_(other_ref.texture_hints_), has_transparency_(other_ref.has_transparency_),
      has_alpha_(other_ref.has_alpha_), volatile_(other_ref.volatile_),
      purge_requested_(other_ref.purge_requested_), keep_palettized_(other_ref.keep_palettized_),
      native_format_(other_ref.native_format_), bits_changed_(other_ref.bits_changed_),
      host_(other_ref.host_) {
    // The other image is left as it was: pixels made only for the copy are
    // freed again afterwards.
    MemoryImage& other = const_cast<MemoryImage&>(other_ref);
    // When the other image has neither pixels nor palette, its pixels are rebuilt temporarily from
    // native data or texture so the copy has ARGB pixels.
    bool made = false;
    if (!other.pixels_ && !other.color_table_) {
        other.get_bits();
        made = true;
    }
    size_t n = other.pixel_count();
    if (other.pixels_) {
        pixels_ = new uint32_t[n + 1];
        std::memcpy(pixels_, other.pixels_, n * sizeof(uint32_t));
        pixels_[n] = k_pixel_guard;
    }
    color_table_ = copy_array(other.color_table_, 256);
    index_bytes_ = copy_array(other.index_bytes_, n);
    // Native data for a palettized image has one entry per colour, otherwise one per pixel.
    native_data_ = copy_array(other.native_data_, other.color_table_ ? 256 : n);
    rl_alpha_ = copy_array(other.rl_alpha_, n);
    rl_additive_ = copy_array(other.rl_additive_, n);
    if (made) {
        delete[] other.pixels_;
        other.pixels_ = nullptr;
    }
    if (host_)
        host_->add_memory_image(this);
}

MemoryImage::~MemoryImage() {
    // The watcher runs before the pixels are freed, so held drawing can still read them.
    note_image_touched(this);
    if (host_)
        host_->remove_memory_image(this);
    free_pixels();
    free_derived();
    free_palette();
}

size_t MemoryImage::pixel_count() const {
    if (width_ <= 0 || height_ <= 0)
        return 0;
    return size_t(width_) * size_t(height_);
}

// Adopted pixels live in the vector's storage, so they are freed by swapping the vector empty
// instead of delete[].
void MemoryImage::free_pixels() {
    if (pixels_ && pixels_ == adopted_.data())
        ImageLib::PixelVector().swap(adopted_);
    else
        delete[] pixels_;
    pixels_ = nullptr;
}

void MemoryImage::free_palette() {
    delete[] index_bytes_;
    index_bytes_ = nullptr;
    delete[] color_table_;
    color_table_ = nullptr;
}

void MemoryImage::free_derived() {
    delete[] native_data_;
    native_data_ = nullptr;
    delete[] rl_alpha_;
    rl_alpha_ = nullptr;
    delete[] rl_additive_;
    rl_additive_ = nullptr;
}

// One word past the last pixel holds the guard value.
uint32_t* MemoryImage::alloc_pixels() {
    size_t n = pixel_count();
    uint32_t* p = new uint32_t[n + 1];
    p[n] = k_pixel_guard;
    return p;
}

// Order of recovery: existing pixels, then the colour table, then native data, then the host's
// texture, else all zero.
uint32_t* MemoryImage::get_bits() {
    // The pixels may be written through the pointer handed out.
    note_image_touched(this);
    if (pixels_)
        return pixels_;
    size_t n = pixel_count();
    uint32_t* p = alloc_pixels();
    if (color_table_ && index_bytes_) {
        for (size_t i = 0; i < n; ++i)
            p[i] = color_table_[index_bytes_[i]];
        free_palette();
        // Palettized native data holds 256 converted colours, which no longer matches a per-pixel
        // image once the palette is gone.
        delete[] native_data_;
        native_data_ = nullptr;
    } else if (native_data_ && !color_table_) {
        const NativeFormat& f = native_format_;
        // The premultiplication undone in the channel's own place, so the
        // bits below the channel's lowest one are lost: 565 red 31 at full
        // alpha comes back as 248.
        auto expand = [](uint32_t v, uint32_t mask, int32_t shift, int32_t bits, uint32_t a) {
            if (bits <= 0) return 0u;
            const uint64_t unmultiplied = uint64_t(mask & v) * 256 / (a + 1);
            return uint32_t(((mask & unmultiplied) * 256) >> (shift + bits)) & 0xFF;
        };
        for (size_t i = 0; i < n; ++i) {
            uint32_t v = native_data_[i];
            uint32_t a = v >> 24;
            p[i] = (a << 24) | (expand(v, f.red_mask, f.red_shift, f.red_bits, a) << 16) |
                   (expand(v, f.green_mask, f.green_shift, f.green_bits, a) << 8) |
                   expand(v, f.blue_mask, f.blue_shift, f.blue_bits, a);
        }
    } else if (!(texture_data_ && host_ && host_->read_texture_into_bits(this, p))) {
        // Also taken when the texture read fails, so the caller always gets initialised pixels.
        std::memset(p, 0, n * sizeof(uint32_t));
    }
    pixels_ = p;
    return pixels_;
}

void MemoryImage::set_bits(const uint32_t* pixels, int32_t width, int32_t height, bool commit) {
    note_image_touched(this);
    // Passing the image's own buffer changes nothing, and the copy below would copy it onto
    // itself.
    if (pixels && pixels == pixels_)
        return;
    free_palette();
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The buffer is reallocated only on a size change or when none exists; negative sizes were
    // clamped to 0 above.
    if (!pixels_ || width != width_ || height != height_) {
        free_pixels();
        set_size(width, height);
        pixels_ = alloc_pixels();
    }
    size_t n = pixel_count();
    if (pixels)
        std::memcpy(pixels_, pixels, n * sizeof(uint32_t));
    else
        std::memset(pixels_, 0, n * sizeof(uint32_t));
    pixels_[n] = k_pixel_guard;
    bits_changed();
    if (commit)
        commit_bits();
}

void MemoryImage::adopt_bits(ImageLib::PixelVector&& pixels, int32_t width, int32_t height, bool commit) {
    note_image_touched(this);
    width = std::max(width, 0);
    height = std::max(height, 0);
    // A vector of the wrong length is copied instead of adopted.
    if (pixels.size() != size_t(width) * size_t(height)) {
        set_bits(pixels.data(), width, height, commit);
        return;
    }
    free_palette();
    free_pixels();
    set_size(width, height);
    const size_t n = pixel_count();
    // The guard word after the last pixel (a decoded picture leaves room for it).
    pixels.resize(n + 1);
    pixels[n] = k_pixel_guard;
    adopted_ = std::move(pixels);
    pixels_ = adopted_.data();
    bits_changed();
    if (commit)
        commit_bits();
}

// No pixels are allocated here; a later get_bits provides them, zero-filled unless a texture can
// be read back.
void MemoryImage::create(int32_t width, int32_t height) {
    note_image_touched(this);
    free_pixels();
    // The colour table and index bytes belong to the old size: expanding them
    // at the new size would read past the index bytes.
    free_palette();
    set_size(std::max(width, 0), std::max(height, 0));
    // A fresh image is assumed to have both transparent and partial alpha until commit_bits
    // rescans it.
    has_transparency_ = true;
    has_alpha_ = true;
    bits_changed();
}

void MemoryImage::clear() {
    uint32_t* p = get_bits();
    std::memset(p, 0, pixel_count() * sizeof(uint32_t));
    // Drops native and run-length data built from the old pixels.
    bits_changed();
}

void MemoryImage::bits_changed() {
    note_image_touched(this);
    ++change_count_;
    bits_changed_ = true;
    free_derived();
}

void MemoryImage::commit_bits() {
    // Nothing to do unless pixels changed since the last scan; set_image_mode fixes the flags
    // permanently.
    if (!bits_changed_ || mode_forced_)
        return;
    has_alpha_ = false;
    // Alpha 0 marks transparency, 1 to 254 marks partial alpha; 255 sets neither.
    auto scan = [this](const uint32_t* v, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = v[i] >> 24;
            if (a == 0)
                has_transparency_ = true;
            else if (a != 255)
                has_alpha_ = true;
        }
    };
    if (pixels_) {
        has_transparency_ = false;
        scan(pixels_, pixel_count());
    } else if (color_table_) {
        has_transparency_ = false;
        // Every one of the 256 entries is scanned, including ones no pixel uses.
        scan(color_table_, 256);
    } else {
        // With no readable pixels the image is assumed to contain transparency.
        has_transparency_ = true;
    }
    bits_changed_ = false;
}

void MemoryImage::set_image_mode(bool transparency, bool alpha) {
    note_image_touched(this);
    mode_forced_ = true;
    has_transparency_ = transparency;
    has_alpha_ = alpha;
}

void MemoryImage::set_volatile(bool v) {
    note_image_touched(this);
    volatile_ = v;
}

void MemoryImage::set_texture_hints(int32_t hints) {
    note_image_touched(this);
    texture_hints_ = hints;
}

void MemoryImage::delete_texture() {
    if (host_)
        host_->remove_image_texture(this);
}

void MemoryImage::delete_derived_buffers() {
    // If only native data holds the pixels, they are first rebuilt into ARGB so freeing it loses
    // nothing.
    if (!pixels_ && !index_bytes_)
        get_bits();
    free_derived();
}

void MemoryImage::delete_native_alpha() {
    if (!pixels_ && !index_bytes_)
        get_bits();
    // The run-length alpha table is kept; only native data and the additive runs go.
    delete[] native_data_;
    native_data_ = nullptr;
    delete[] rl_additive_;
    rl_additive_ = nullptr;
}

void MemoryImage::delete_native_data() {
    delete_derived_buffers();
    delete_texture();
}

void MemoryImage::purge_bits() {
    purge_requested_ = true;
    // With 3D active the pixels are dropped only when a texture exists to read them back from.
    if (host_ && host_->is_3d_active()) {
        if (!texture_data_)
            return;
    } else {
        if (!pixels_ && !index_bytes_)
            return;
        const NativeFormat* display = host_ ? host_->display_format() : nullptr;
        // Otherwise native data in the display's format, or the image's current one, is kept so
        // get_bits can expand it later.
        get_native_data(display ? *display : native_format_);
    }
    free_pixels();
    // The palette is dropped only when a texture backs the image; otherwise it stays as a
    // recoverable copy.
    if (texture_data_)
        free_palette();
}

// A palettized image is palettized again first so the purge leaves the compact form.
void MemoryImage::purge_if_requested() {
    if (keep_palettized_)
        palettize();
    if (purge_requested_)
        purge_bits();
}

bool MemoryImage::palettize() {
    // Refreshes the alpha flags from the pixels before they may be freed.
    commit_bits();
    if (color_table_)
        return true;
    get_bits();
    if (!pixels_)
        return false;
    size_t n = pixel_count();
    index_bytes_ = new uint8_t[std::max<size_t>(n, 1)];
    color_table_ = new uint32_t[256]();
    // On success the ARGB pixels and per-pixel native data are dropped; keep_palettized_ makes
    // purge_if_requested palettize again after later edits.
    if (build_palette(pixels_, width_, height_, index_bytes_, color_table_)) {
        free_pixels();
        delete[] native_data_;
        native_data_ = nullptr;
        keep_palettized_ = true;
        return true;
    }
    // More than 256 colours: the partial palette is discarded and the pixels are kept.
    free_palette();
    keep_palettized_ = false;
    return false;
}

// Cached data is returned only when its format matches f exactly.
uint32_t* MemoryImage::get_native_data(const NativeFormat& f) {
    if (native_data_) {
        if (f == native_format_)
            return native_data_;
        // Another format: the pixels may live only in the old native copy.
        if (!color_table_)
            get_bits();
        delete[] native_data_;
        native_data_ = nullptr;
    }
    commit_bits();
    auto convert = [&f](uint32_t v) {
        uint32_t a = v >> 24;
        auto ch = [a](uint32_t c, uint32_t mask, int32_t shift, int32_t bits) -> uint32_t {
            if (bits <= 0)
                return 0;
            // Premultiplies by alpha: full red 255 at alpha 128 becomes 128, then in a 5-bit
            // channel at shift 11 gives 16 << 11.
            uint32_t pc = (c * (a + 1)) >> 8;
            return ((pc >> (8 - std::min(bits, 8))) << shift) & mask;
        };
        return (a << 24) | ch((v >> 16) & 0xFF, f.red_mask, f.red_shift, f.red_bits) |
               ch((v >> 8) & 0xFF, f.green_mask, f.green_shift, f.green_bits) |
               ch(v & 0xFF, f.blue_mask, f.blue_shift, f.blue_bits);
    };
    // Recorded before converting, so cached data and get_rl_additive_data see the format it was
    // built in.
    native_format_ = f;
    if (color_table_) {
        native_data_ = new uint32_t[256];
        for (int i = 0; i < 256; ++i)
            native_data_[i] = convert(color_table_[i]);
    } else {
        const uint32_t* p = get_bits();
        size_t n = pixel_count();
        native_data_ = new uint32_t[std::max<size_t>(n, 1)];
        for (size_t i = 0; i < n; ++i)
            native_data_[i] = convert(p[i]);
    }
    return native_data_;
}

uint8_t* MemoryImage::get_rl_alpha_data() {
    if (rl_alpha_)
        return rl_alpha_;
    commit_bits();
    // Rebuilds ARGB pixels only when no other source exists.
    if (!pixels_ && !(color_table_ && index_bytes_) && !native_data_)
        get_bits();
    size_t n = pixel_count();
    rl_alpha_ = new uint8_t[std::max<size_t>(n, 1)];
    if (color_table_ && index_bytes_) {
        build_runs(rl_alpha_, width_, height_,
                   [this](size_t i) { return alpha_class(color_table_[index_bytes_[i]]); });
    } else if (native_data_) {
        build_runs(rl_alpha_, width_, height_, [this](size_t i) { return alpha_class(native_data_[i]); });
    } else {
        build_runs(rl_alpha_, width_, height_, [this](size_t i) { return alpha_class(pixels_[i]); });
    }
    return rl_alpha_;
}

uint8_t* MemoryImage::get_rl_additive_data(const NativeFormat& f) {
    // The cache is reused only when f matches the native format it was built from.
    if (rl_additive_ && f == native_format_)
        return rl_additive_;
    const uint32_t* native = get_native_data(f);
    delete[] rl_additive_;
    size_t n = pixel_count();
    rl_additive_ = new uint8_t[std::max<size_t>(n, 1)];
    if (color_table_ && index_bytes_) {
        build_runs(rl_additive_, width_, height_, [this, native](size_t i) {
            // A pixel counts as additive when any colour bit of its native value is non-zero.
            return uint8_t((native[index_bytes_[i]] & 0xFFFFFF) != 0);
        });
    } else {
        build_runs(rl_additive_, width_, height_,
                   [native](size_t i) { return uint8_t((native[i] & 0xFFFFFF) != 0); });
    }
    return rl_additive_;
}

// scratch must hold at least width_ words; for a palettized image without pixels the row is
// expanded there instead of allocating full pixels.
const uint32_t* MemoryImage::source_row(int32_t y, uint32_t* scratch) {
    if (color_table_ && index_bytes_ && !pixels_) {
        const uint8_t* idx = index_bytes_ + size_t(y) * size_t(width_);
        for (int32_t x = 0; x < width_; ++x)
            scratch[x] = color_table_[idx[x]];
        return scratch;
    }
    // Otherwise points into the pixels, which get_bits may create and which count as a touch.
    return get_bits() + size_t(y) * size_t(width_);
}

int32_t MemoryImage::raster_format() const {
    // A plain RGB format only when the mode was forced opaque; computed flags always give ARGB.
    if (mode_forced_ && !has_transparency_ && !has_alpha_)
        return k_format_rgb888;
    return k_format_argb8888;
}

} // namespace Lark
