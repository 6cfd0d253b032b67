/*
 * Draws and measures text with FreeType, using a DejaVu Sans file from fixed system folders that
 * matches the bold and italic flags. Each SysFont turns its point size into pixels at 96 per inch,
 * takes a face shared per file plus a size object of its own, and reads its ascent, height and
 * underline metrics. Glyphs are rendered on first use per byte code into an 8-bit coverage cache
 * in Impl. string_width sums their advances. draw_string blends each glyph's coverage into the
 * destination, then may fill an underline; every FreeType call runs under freetype_lock.
 */
#include "framework/font/sys_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "framework/graphics/graphics.h"
#include "platform/system.h"
#include "tovre/log.h"
#include "tovre/math/float_to_int.h"

namespace Lark {
namespace {

tovre::LogChannel sys_font_log("Lark.Font", tovre::log_error);

// FreeType's library object and faces are not thread-safe: every call into
// FreeType holds this lock.
std::mutex& freetype_lock() {
    static std::mutex lock;
    return lock;
}

// The library lives for the whole process (fonts may be static objects).
FT_Library freetype_library() {
    // Initialised once by the function-local static rule. On failure it stays null and every font
    // made afterwards is invalid.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            sys_font_log.entry() << "FreeType could not be initialised" << std::endl;
            return FT_Library{nullptr};
        }
        return lib;
    }();
    return library;
}

// Searched in this order; the first folder holding the file wins.
const char* const kFontFolders[] = {
    "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
    "/usr/share/fonts/truetype/", "/usr/local/share/fonts/",
};

// Turns 26.6 fixed point into whole pixels, rounding up: 100 (1.5625 px) gives 2, and 128 gives 2.
int32_t to_pixels_ceil(FT_Pos v) { return int32_t((v + 63) >> 6); }

// One face per font file, shared by every font made from it (each with a
// size object of its own): the file is opened and parsed once. Under
// freetype_lock; the faces live as long as the process. A file that does
// not open is tried again by the next font.
FT_Face shared_face(FT_Library library, const std::string& file) {
    // Never freed, so the map and its faces stay valid for fonts destroyed at process exit.
    static auto* const faces = new std::map<std::string, FT_Face>();
    auto it = faces->find(file);
    if (it != faces->end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return nullptr;
    faces->emplace(file, face);
    return face;
}

}  // namespace

std::string find_system_font_file(bool bold, bool italic) {
    // Example: bold italic with only DejaVuSans-Bold.ttf installed returns that bold file. With no
    // DejaVu file at all the result is an empty path.
    const char* name = bold ? (italic ? "DejaVuSans-BoldOblique.ttf" : "DejaVuSans-Bold.ttf")
                            : (italic ? "DejaVuSans-Oblique.ttf" : "DejaVuSans.ttf");
    for (const char* folder : kFontFolders) {
        std::error_code ec;
        const std::string path = std::string(folder) + name;
        if (std::filesystem::is_regular_file(path, ec)) return path;
    }
    // A missing style falls back to the nearest face there is: bold italic
    // to bold, then to the regular face.
    if (bold && italic) return find_system_font_file(true, false);
    return (bold || italic) ? find_system_font_file(false, false) : std::string();
}

struct SysFont::Impl {
    struct Glyph {
        // Set even when loading fails, so a bad glyph is not retried and keeps its zero fields.
        bool made = false;
        int32_t advance = 0;
        int32_t left = 0;
        int32_t top = 0;
        int32_t width = 0;
        int32_t rows = 0;
        std::vector<uint8_t> coverage;  // rows x width
    };

    ~Impl() {
        // FT_Done_Size takes the lock like every FreeType call; the shared face is not freed.
        if (size) {
            std::lock_guard<std::mutex> hold(freetype_lock());
            FT_Done_Size(size);
        }
    }

    // Under freetype_lock.
    const Glyph& glyph(unsigned char code) {
        Glyph& g = glyphs[code];
        // Without a face, every glyph is the zero record.
        if (g.made || !face) return g;
        g.made = true;
        if (code < 0x20) return g;  // control characters take no room
        // The face is shared, so this font's size object is activated before each load.
        FT_Activate_Size(size);
        // The byte code is converted by platform::cp1251_to_unicode before the face lookup.
        const FT_UInt index = FT_Get_Char_Index(face, platform::cp1251_to_unicode(code));
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) return g;
        const FT_GlyphSlot slot = face->glyph;
        // Rounds the 26.6 advance to the nearest pixel: 600 gives (600 + 32) >> 6 = 9.
        g.advance = int32_t((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        const FT_Bitmap& bm = slot->bitmap;
        // Only 8-bit gray bitmaps are copied. Other glyphs keep their advance and offsets but get
        // no coverage, so they take room without drawing.
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0) return g;
        g.width = int32_t(bm.width);
        g.rows = int32_t(bm.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.rows));
        for (int32_t r = 0; r < g.rows; ++r) {
            // Rows are copied one at a time by pitch into a tightly packed rows x width buffer.
            const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
            std::copy(src, src + g.width, g.coverage.begin() + std::ptrdiff_t(r) * g.width);
        }
        return g;
    }

    std::string file;
    FT_Face face = nullptr;  // shared with the other fonts of the file
    FT_Size size = nullptr;  // this font's own
    int32_t underline_offset = 1;     // rows below the baseline row
    int32_t underline_thickness = 1;
    std::array<Glyph, 256> glyphs;
};

SysFont::SysFont(const std::string& face_name, int32_t point_size, bool bold, bool italic, bool underline)
    : SysFont(face_name, point_size, 0, bold, italic, underline) {}

SysFont::SysFont(const std::string& face_name, int32_t point_size, int32_t char_set, bool bold, bool italic,
                 bool underline)
    : face_name_(face_name), point_size_(point_size), char_set_(char_set), bold_(bold), italic_(italic),
      underline_(underline) {
    init_font();
}

// The copy runs init_font, so it gets its own size object and glyph cache; no Impl is shared.
SysFont::SysFont(const SysFont& other)
    : Font(other), face_name_(other.face_name_), point_size_(other.point_size_), char_set_(other.char_set_),
      bold_(other.bold_), italic_(other.italic_), underline_(other.underline_) {
    init_font();
}

SysFont::~SysFont() = default;

void SysFont::init_font() {
    impl_ = std::make_unique<Impl>();
    // MulDiv rounds to the nearest integer.
    pixel_size_ = int32_t((int64_t(point_size_) * 96 + 36) / 72);
    // Metrics start at 0, so a font whose face could not be made measures with zero ascent and
    // height.
    ascent = height = ascent_padding = line_spacing_offset = 0;
    impl_->file = find_system_font_file(bold_, italic_);
    std::lock_guard<std::mutex> hold(freetype_lock());
    FT_Library library = freetype_library();
    // A pixel size outside 1..2048 makes no face; the font then logs and stays invalid.
    if (library && !impl_->file.empty() && pixel_size_ >= 1 && pixel_size_ <= 2048) {
        impl_->face = shared_face(library, impl_->file);
        if (impl_->face && FT_New_Size(impl_->face, &impl_->size) != 0) impl_->size = nullptr;
        // A face without its own size object is dropped, so is_valid is true only when both exist.
        if (!impl_->size) impl_->face = nullptr;
    }
    if (!impl_->face) {
        sys_font_log.entry() << "System font \"" << platform::to_display_utf8(face_name_) << "\" at "
                         << point_size_ << " points could not be made (DejaVu Sans "
                         << (impl_->file.empty() ? "is not installed" : "did not open") << ")" << std::endl;
        return;
    }
    FT_Face face = impl_->face;
    // The size object is activated before the pixel size is set, since the face is shared.
    FT_Activate_Size(impl_->size);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixel_size_));
    ascent = to_pixels_ceil(face->size->metrics.ascender);
    // FreeType's descender is negative, so negating it adds the depth below the baseline.
    height = ascent + to_pixels_ceil(-face->size->metrics.descender);
    const FT_Fixed y_scale = face->size->metrics.y_scale;
    // Thickness and position are in font units, scaled by y_scale and rounded to pixels; the
    // thickness is at least one row.
    impl_->underline_thickness = std::max<int32_t>(1, int32_t((FT_MulFix(face->underline_thickness, y_scale) + 32) >> 6));
    // Centres the line on the font's underline position and never goes above the baseline row.
    // Example: position 3 px below and thickness 2 give offset 3 - 1 = 2.
    impl_->underline_offset =
        std::max<int32_t>(0, int32_t((FT_MulFix(-face->underline_position, y_scale) + 32) >> 6) -
                                 impl_->underline_thickness / 2);
}

bool SysFont::is_valid() const { return impl_->face != nullptr; }

const std::string& SysFont::face_file() const { return impl_->file; }

int32_t SysFont::string_width(const std::string& text) {
    std::lock_guard<std::mutex> hold(freetype_lock());
    int32_t width = 0;
    // No kerning is applied; control codes add 0.
    for (char c : text) width += impl_->glyph(static_cast<unsigned char>(c)).advance;
    return width;
}

void SysFont::draw_string(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                          const IntRect& clip) {
    // An invalid font or empty text draws nothing.
    if (!impl_->face || text.empty()) return;
    Image* dest = g.get_destination();
    // Drawing is limited to clip intersected with the destination; an empty result returns before
    // any glyph is rendered.
    const IntRect area = clip.intersection(IntRect(0, 0, dest->get_width(), dest->get_height()));
    if (area.width <= 0 || area.height <= 0) return;
    // The colour's alpha is not used: text is drawn opaque, blended by its coverage.
    const Color ink(color.red, color.green, color.blue, 255);
    // The graphics translation is added here because spans are written straight to the destination
    // image. saturating_int keeps huge values in the int32 range.
    int32_t pen = tovre::math::saturating_int<int32_t>(float(x) + g.trans_x);
    // y is the baseline: the last row of the ascent; the glyphs sit on it.
    const int32_t row = tovre::math::saturating_int<int32_t>(float(y) + g.trans_y);
    // The +1 is skipped at INT32_MAX so that the addition cannot overflow.
    const int32_t baseline = row < INT32_MAX ? row + 1 : row;
    const int32_t start = pen;
    std::vector<ImageSpan> spans;
    std::lock_guard<std::mutex> hold(freetype_lock());
    for (char c : text) {
        const Impl::Glyph& glyph = impl_->glyph(static_cast<unsigned char>(c));
        const int32_t gx = pen + glyph.left;
        // Example: y 10 gives baseline 11, and a glyph with top 8 and 8 rows covers rows 3..10,
        // ending on row y.
        const int32_t gy = baseline - glyph.top;
        pen += glyph.advance;
        // Blank glyphs still advance the pen but fill nothing.
        if (glyph.coverage.empty()) continue;
        const IntRect box = IntRect(gx, gy, glyph.width, glyph.rows).intersection(area);
        if (box.width <= 0 || box.height <= 0) continue;
        spans.clear();
        // One span per visible row of the clipped box. The glyph's unclipped origin and width go
        // with the coverage, so the mask is read relative to the whole glyph.
        for (int32_t row = box.y; row < box.y + box.height; ++row) spans.push_back({row, box.x, box.width});
        dest->fill_spans_masked(spans.data(), int32_t(spans.size()), ink, DRAWMODE_NORMAL,
                                glyph.coverage.data(), gx, gy, glyph.width, 0);
    }
    // Runs from the starting pen to the final pen, covering every advance, including glyphs
    // without coverage; text that advanced 0 gets no line.
    if (underline_ && pen > start) {
        const IntRect line = IntRect(start, baseline + impl_->underline_offset, pen - start,
                                     impl_->underline_thickness).intersection(area);
        if (line.width > 0 && line.height > 0) dest->fill_rect(line, ink, DRAWMODE_NORMAL);
    }
}

Font* SysFont::duplicate() const { return new SysFont(*this); }

}  // namespace Lark
