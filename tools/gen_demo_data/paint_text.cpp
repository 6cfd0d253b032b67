/*
 * Draws single-byte text onto a Canvas with FreeType, looking up each face by file name in the
 * directory of the system's sans font. The constructor opens the face into Impl and sets its pixel
 * size. If any step fails it leaves the face null; ok() is then false, width() returns 0 and draw
 * paints nothing. draw blends each glyph's grey bitmap as coverage through the paint, and
 * draw_centred and draw_shadowed place text using width().
 */
#include "tools/gen_demo_data/paint_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <filesystem>
#include <vector>

#include "framework/font/sys_font.h"

namespace demo {

// FreeType handles owned by one painter and released in its destructor.
struct TextPainter::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

namespace {

const char* face_name(TextPainter::Face face) {
    switch (face) {
        case TextPainter::Face::sans: return "DejaVuSans.ttf";
        case TextPainter::Face::sans_bold: return "DejaVuSans-Bold.ttf";
        case TextPainter::Face::serif: return "DejaVuSerif.ttf";
        case TextPainter::Face::serif_bold: return "DejaVuSerif-Bold.ttf";
        case TextPainter::Face::serif_italic: return "DejaVuSerif-Italic.ttf";
    }
    return "";
}

// Every face sits next to the regular sans one that the font layer finds.
// Exactly that face or none: a stand-in would paint pictures that differ
// from the committed ones.
std::string face_file(TextPainter::Face face) {
    const std::string sans = Lark::find_system_font_file(false, false);
    if (sans.empty()) return sans;
    const std::filesystem::path file = std::filesystem::path(sans).parent_path() / face_name(face);
    std::error_code ec;
    // The error_code overload makes a filesystem failure count as an absent file instead of
    // throwing.
    return std::filesystem::is_regular_file(file, ec) ? file.string() : std::string();
}

}  // namespace

std::vector<std::string> TextPainter::missing_faces() {
    std::vector<std::string> missing;
    for (Face face : {Face::sans, Face::sans_bold, Face::serif, Face::serif_bold, Face::serif_italic})
        if (face_file(face).empty()) missing.push_back(face_name(face));
    return missing;
}

TextPainter::TextPainter(Face face, int pixel_size) : impl_(std::make_unique<Impl>()) {
    const std::string file = face_file(face);
    // Short-circuit order: the library starts only when a file was found, and the face opens only
    // after the library has started.
    if (file.empty() || FT_Init_FreeType(&impl_->library) != 0 ||
        FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face) != 0) {
        std::fprintf(stderr, "no DejaVu face for the demo pictures' text\n");
        // Keeps ok() false and stops the destructor from freeing a face that never opened; a
        // library that did start is still freed.
        impl_->face = nullptr;
        return;
    }
    // A width of 0 tells FreeType to use the height for both dimensions.
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixel_size));
}

TextPainter::~TextPainter() {
    // The face is freed before the library it was opened from.
    if (impl_->face) FT_Done_Face(impl_->face);
    if (impl_->library) FT_Done_FreeType(impl_->library);
}

bool TextPainter::ok() const { return impl_->face != nullptr; }

// Sums the glyph advances, which are in 26.6 fixed point, with no kerning. Adding 32 rounds to the
// nearest pixel: 650 units (10.16 pixels) give 10. Each byte is looked up as its own character
// code, and characters that fail to load add nothing.
int TextPainter::width(const std::string& text) const {
    if (!ok()) return 0;
    long w = 0;
    for (unsigned char ch : text)
        if (FT_Load_Char(impl_->face, ch, FT_LOAD_DEFAULT) == 0) w += impl_->face->glyph->advance.x;
    return static_cast<int>((w + 32) >> 6);
}

void TextPainter::draw(Canvas& c, float x, float baseline, const std::string& text, const Paint& p) const {
    if (!ok()) return;
    float pen = x;
    for (unsigned char ch : text) {
        if (FT_Load_Char(impl_->face, ch, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = impl_->face->glyph;
        // The pen is cut to whole pixels for each glyph while the advance keeps its fraction.
        // bitmap_top is subtracted because y grows downward.
        const int gx = static_cast<int>(pen) + g->bitmap_left;
        const int gy = static_cast<int>(baseline) - g->bitmap_top;
        for (unsigned r = 0; r < g->bitmap.rows; ++r)
            for (unsigned col = 0; col < g->bitmap.width; ++col) {
                // pitch is the byte stride of one bitmap row.
                const int a = g->bitmap.buffer[static_cast<int>(r) * g->bitmap.pitch + static_cast<int>(col)];
                if (a == 0) continue;
                const int px = gx + static_cast<int>(col), py = gy + static_cast<int>(r);
                // Each bitmap value becomes the blend coverage, with the paint read at the pixel
                // centre, so a gradient spans the whole text.
                c.blend(px, py, p(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f),
                        static_cast<float>(a) / 255.0f);
            }
        pen += static_cast<float>(g->advance.x) / 64.0f;
    }
}

void TextPainter::draw_centred(Canvas& c, float cx, float baseline, const std::string& text, const Paint& p) const {
    // Starts half the rounded width to the left of cx.
    draw(c, cx - static_cast<float>(width(text)) / 2, baseline, text, p);
}

void TextPainter::draw_shadowed(Canvas& c, float cx, float baseline, const std::string& text, const Paint& p,
                                Rgba shadow) const {
    // Integer third of the alpha, so 255 becomes 85. The three copies, 1 to 3 pixels right and
    // down, build up where they overlap. They are drawn first so the text lies on top.
    const Rgba soft{shadow.r, shadow.g, shadow.b, shadow.a / 3};
    for (int d = 1; d <= 3; ++d) draw_centred(c, cx + static_cast<float>(d), baseline + static_cast<float>(d), text, solid(soft));
    draw_centred(c, cx, baseline, text, p);
}

}  // namespace demo
