/*
 * Holds the process-wide image host, the base Image with its cel grid and owned animation record,
 * counted handles to shared-image entries, and the palette builder. An Image owns its
 * CelAnimation, so copying an image or its cel layout clones the record rather than sharing it.
 * The base drawing operations draw nothing, apart from draw_rect and fill_spans, which break their
 * work into fill_rect calls so that a subclass overriding fill_rect gets both. SharedImageHandle
 * counts its holders in the SharedImage entry; dropping the last one never deletes the entry but
 * asks the host to clean up later.
 */
#include "framework/graphics/image.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "framework/graphics/image_host.h"

namespace Lark {

namespace {
// Atomic so the host can be installed or read from any thread; null means images run without an
// owning application.
std::atomic<ImageHost*> g_image_host{nullptr};

} // namespace

// Indexed by a sum of two bytes (at most 510), it yields that sum clamped to 255 without a branch.
const uint8_t saturation_table[512] = {
#define S16(b) b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7, b + 8, b + 9, b + 10, b + 11, b + 12, b + 13, b + 14, b + 15
    S16(0), S16(16), S16(32), S16(48), S16(64), S16(80), S16(96), S16(112),
    S16(128), S16(144), S16(160), S16(176), S16(192), S16(208), S16(224), S16(240),
#undef S16
#define F16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
    F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16, F16,
#undef F16
};

ImageHost* get_image_host() { return g_image_host.load(); }
void set_image_host(ImageHost* host) { g_image_host.store(host); }

NativeFormat NativeFormat::from_masks(uint32_t r, uint32_t g, uint32_t b) {
    // Counts set bits, e.g. 0xF800 gives 5.
    auto bits = [](uint32_t m) { int n = 0; while (m) { n += int(m & 1); m >>= 1; } return n; };
    // Counts trailing zero bits, e.g. 0xF800 gives 11; an empty mask gives 0 rather than looping
    // forever.
    auto shift = [](uint32_t m) { if (!m) return 0; int s = 0; while (!(m & 1)) { m >>= 1; ++s; } return s; };
    NativeFormat f;
    f.red_mask = r; f.green_mask = g; f.blue_mask = b;
    f.red_bits = bits(r); f.green_bits = bits(g); f.blue_bits = bits(b);
    f.red_shift = shift(r); f.green_shift = shift(g); f.blue_shift = shift(b);
    return f;
}

// ---- Image ----

Image::Image() = default;

// The copy gets its own CelAnimation so that each image's destructor deletes only its own record.
Image::Image(const Image& other)
    : width_(other.width_), height_(other.height_), cel_rows_(other.cel_rows_),
      cel_columns_(other.cel_columns_),
      animation_(other.animation_ ? new CelAnimation(*other.animation_) : nullptr) {}

Image::~Image() { delete animation_; }

// A zero column or row count yields 0 instead of dividing by zero.
int32_t Image::get_cel_width() const { return cel_columns_ ? width_ / cel_columns_ : 0; }
int32_t Image::get_cel_height() const { return cel_rows_ ? height_ / cel_rows_ : 0; }

// Cels are numbered row by row: with 4 columns on a 128x64 image of 2 rows, index 6 is column 2,
// row 1, giving the rect (64, 32, 32, 32).
IntRect Image::get_cel_rect(int32_t index) const {
    if (cel_columns_ <= 0)
        return IntRect();
    int32_t column = index % cel_columns_;
    int32_t row = index / cel_columns_;
    int32_t w = get_cel_width(), h = get_cel_height();
    return IntRect(w * column, h * row, w, h);
}

void Image::copy_cel_layout(const Image& other) {
    cel_rows_ = other.cel_rows_;
    cel_columns_ = other.cel_columns_;
    // Without this check, copying from an image that shares the same record would delete it before
    // cloning it.
    if (animation_ == other.animation_)
        return;
    delete animation_;
    animation_ = other.animation_ ? new CelAnimation(*other.animation_) : nullptr;
}

void Image::set_cel_layout(int32_t rows, int32_t columns) {
    cel_rows_ = rows;
    cel_columns_ = columns;
}

// Setting the current record again is a no-op; otherwise the old record is deleted and the new one
// is owned from here on.
void Image::set_cel_animation(CelAnimation* anim) {
    if (anim == animation_)
        return;
    delete animation_;
    animation_ = anim;
}

// No polygon is drawn here; false reports that to the caller.
bool Image::fill_polygon_3d(const TriVertex*, int32_t, const IntRect&, const Color&, int32_t,
                            float, float, bool) {
    return false;
}
void Image::fill_rect(const IntRect&, const Color&, int32_t) {}

// For (10, 10, 5, 3): top row y 10 and bottom row y 13, each 6 wide from x 10; sides at x 10 and x
// 15 cover y 11 to 12, so corners are drawn once.
void Image::draw_rect(const IntRect& r, const Color& color, int32_t mode) {
    fill_rect(IntRect(r.x, r.y, r.width + 1, 1), color, mode);
    fill_rect(IntRect(r.x, r.y + r.height, r.width + 1, 1), color, mode);
    fill_rect(IntRect(r.x, r.y + 1, 1, r.height - 1), color, mode);
    fill_rect(IntRect(r.x + r.width, r.y + 1, 1, r.height - 1), color, mode);
}

void Image::clear_rect(const IntRect&) {}
void Image::draw_line(double, double, double, double, const Color&, int32_t) {}
void Image::draw_line_smooth(double, double, double, double, const Color&, int32_t) {}

// Each span becomes a 1-pixel-high fill_rect at its x and y with its width.
void Image::fill_spans(const ImageSpan* spans, int32_t count, const Color& color, int32_t mode) {
    for (int32_t i = 0; i < count; ++i)
        fill_rect(IntRect(spans[i].x, spans[i].y, spans[i].width, 1), color, mode);
}

void Image::fill_spans_masked(const ImageSpan*, int32_t, const Color&, int32_t, const uint8_t*,
                              int32_t, int32_t, int32_t, int32_t) {}
void Image::draw_image(Image*, int32_t, int32_t, const IntRect&, const Color&, int32_t) {}
void Image::draw_image_at_float(Image*, float, float, const IntRect&, const IntRect&,
                                const Color&, int32_t) {}
void Image::draw_image_rotated(Image*, float, float, const IntRect&, const IntRect&,
                               const Color&, int32_t, double, float, float) {}
void Image::draw_image_stretched(Image*, const IntRect&, const IntRect&, const IntRect&,
                                 const Color&, int32_t, bool) {}
void Image::draw_image_matrix(Image*, float, float, const Matrix3x3&, const IntRect&,
                              const Color&, int32_t, const IntRect&, bool) {}
void Image::draw_image_triangles(Image*, const TriVertex (*)[3], int32_t, const IntRect&,
                                 const Color&, int32_t, float, float, bool) {}
void Image::draw_image_mirrored(Image*, int32_t, int32_t, const IntRect&, const Color&, int32_t) {}
void Image::draw_image_stretched_mirrored(Image*, const IntRect&, const IntRect&, const IntRect&,
                                          const Color&, int32_t, bool) {}

// ---- SharedImageHandle ----

SharedImageHandle::SharedImageHandle(const SharedImageHandle& other)
    : entry_(other.entry_), image_(other.image_), owned_(false) {
    // Copies start unowned: only the original may delete a private image.
    if (entry_)
        ++entry_->ref_count;
}

SharedImageHandle::SharedImageHandle(SharedImage* entry) : entry_(entry) {
    if (entry_)
        ++entry_->ref_count;
}

// An owned private image is deleted; the shared entry is only decremented, and its image stays in
// the map until the host's cleanup.
void SharedImageHandle::release() {
    if (owned_)
        delete image_;
    if (entry_) {
        if (--entry_->ref_count == 0) {
            if (ImageHost* host = get_image_host())
                host->set_cleanup_wanted();
        }
    }
    entry_ = nullptr;
    image_ = nullptr;
}

// Self-assignment is skipped, since release would otherwise drop this handle's own reference.
void SharedImageHandle::assign(const SharedImageHandle& other) {
    if (&other == this)
        return;
    SharedImage* e = other.entry_;
    if (e)
        ++e->ref_count; // taken before release, so assigning a twin cannot free it
    release();
    entry_ = e;
}

// Counts the new entry before releasing the old one, so passing the entry already held keeps it
// alive.
void SharedImageHandle::assign_entry(SharedImage* entry) {
    if (entry)
        ++entry->ref_count;
    release();
    entry_ = entry;
}

// The private image is stored after release, so an owned previous image is deleted first;
// ownership follows the owned_ flag set separately.
void SharedImageHandle::assign_image(Image* image) {
    release();
    image_ = image;
}

// A private image takes precedence over the shared entry's image.
Image* SharedImageHandle::get_image() const {
    if (image_)
        return image_;
    return entry_ ? entry_->image : nullptr;
}

// ---- palette builder ----

bool build_palette(const uint32_t* pixels, int32_t width, int32_t height, uint8_t* indices,
                   uint32_t* table) {
    // An empty or negative size writes nothing and counts as success.
    if (width <= 0 || height <= 0)
        return true;
    // The colours seen so far, kept sorted for binary search.
    uint32_t sorted[256];
    // position[k] is the table index of sorted[k], keeping table in first-appearance order while
    // sorted is reordered.
    uint8_t position[256];
    int count = 0;
    size_t n = size_t(width) * size_t(height);
    for (size_t i = 0; i < n; ++i) {
        uint32_t v = pixels[i];
        // Binary search; on a miss, low is the insertion point that keeps sorted ascending.
        int low = 0, high = count - 1;
        int found = -1;
        while (low <= high) {
            int mid = (low + high) / 2;
            if (sorted[mid] == v) { found = mid; break; }
            if (sorted[mid] < v) low = mid + 1; else high = mid - 1;
        }
        // A new colour past the 256th stops the build, leaving indices and table filled only up to
        // that pixel.
        if (found < 0) {
            if (count == 256)
                return false;
            // Shifts the larger colours and their positions one place up to open slot low.
            for (int k = count; k > low; --k) {
                sorted[k] = sorted[k - 1];
                position[k] = position[k - 1];
            }
            sorted[low] = v;
            position[low] = uint8_t(count);
            // The table entry takes the next free index, so the first colour seen is index 0.
            table[count] = v;
            found = low;
            ++count;
        }
        // Each pixel's byte is its colour's index into table.
        indices[i] = position[found];
    }
    return true;
}

} // namespace Lark
