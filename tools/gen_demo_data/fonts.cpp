// The demo bitmap font: DejaVu Sans at 12 points (16 pixels) rendered with
// FreeType into one picture strip, and its descriptor script with two layers
// (a soft shadow under the white glyphs), ascent, advances, offsets and the
// face's kerning pairs. Screens colour it through the text colour.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/font/sys_font.h"
#include "tools/gen_demo_data/demo_data.h"

namespace demo {
namespace {

constexpr int kPixelSize = 16;  // 12 points at 96 dots per inch

// Coverage holds rows × width alpha bytes, row after row with no padding; left and top are the
// bitmap's offsets from the pen position and baseline, advance is in whole pixels.
struct Glyph {
    unsigned char code = 0;
    int advance = 0, left = 0, top = 0, width = 0, rows = 0;
    std::vector<unsigned char> coverage;
};

// The characters of the font: printable ASCII and the windows-1251 letters.
std::vector<unsigned char> font_codes() {
    std::vector<unsigned char> codes;
    for (int c = 0x20; c < 0x7F; ++c) codes.push_back(static_cast<unsigned char>(c));
    codes.push_back(0xA8);  // Ё
    codes.push_back(0xB8);  // ё
    for (int c = 0xC0; c <= 0xFF; ++c) codes.push_back(static_cast<unsigned char>(c));
    return codes;
}

// Maps a windows-1251 code to its Unicode letter: ASCII stays as it is, and 0xC0..0xFF run on from
// U+0410, so 0xC0 gives U+0410 and 0xFF gives U+044F.
char32_t unicode_of(unsigned char c) {
    if (c < 0x80) return c;
    if (c == 0xA8) return 0x0401;
    if (c == 0xB8) return 0x0451;
    return 0x0410 + (c - 0xC0);
}

// One character as a quoted script value.
std::string quoted(unsigned char c) {
    // The single quote is wrapped in double quotes and the backslash is doubled, so the script
    // reads each as one plain character.
    if (c == '\'') return "\"'\"";
    if (c == '\\') return "'\\\\'";
    return std::string("'") + static_cast<char>(c) + "'";
}

template <class T, class F>
std::string script_list(const std::vector<T>& items, F text) {
    std::string out = "(";
    for (size_t i = 0; i < items.size(); ++i) {
        // Every twelfth item starts a new indented line, so item 12 (the thirteenth) opens the
        // second line.
        if (i) out += (i % 12 == 0) ? ",\n    " : ", ";
        out += text(items[i]);
    }
    return out + ")";
}

}  // namespace

void write_fonts(Output& out) {
    const std::string file = Lark::find_system_font_file(false, false);
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The conditions run in order, so the face is tried only once the library exists; on any
    // failure only the library needs freeing, because no face was made.
    if (file.empty() || FT_Init_FreeType(&library) != 0 || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "DejaVu Sans is needed to write the demo font\n");
        out.ok = false;
        if (library) FT_Done_FreeType(library);
        return;
    }
    FT_Set_Pixel_Sizes(face, 0, kPixelSize);

    std::vector<Glyph> glyphs;
    // The size metrics are 26.6 fixed point; adding 63 before shifting rounds up, so 961 gives 16
    // pixels.
    int ascent = int((face->size->metrics.ascender + 63) >> 6);
    int descent = int((-face->size->metrics.descender + 63) >> 6);
    for (unsigned char c : font_codes()) {
        // A character that fails to load is left out of glyphs; every script list is built from
        // glyphs, so Chars, Boxes, widths and offsets stay aligned.
        if (FT_Load_Char(face, unicode_of(c), FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph g;
        g.code = c;
        // Adding 32 before the shift rounds the advance to the nearest pixel instead of down.
        g.advance = int((slot->advance.x + 32) >> 6);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(slot->bitmap.width);
        g.rows = int(slot->bitmap.rows);
        for (int r = 0; r < g.rows; ++r)
            for (int x = 0; x < g.width; ++x) g.coverage.push_back(slot->bitmap.buffer[r * slot->bitmap.pitch + x]);
        // The rounded metrics are widened by each glyph so that the strip's height fits every
        // bitmap.
        ascent = std::max(ascent, g.top);
        descent = std::max(descent, g.rows - g.top);
        glyphs.push_back(std::move(g));
    }

    // The face's kerning between the letters and digits, in whole pixels.
    std::vector<std::pair<std::string, int>> kerning;
    if (FT_HAS_KERNING(face)) {
        for (const Glyph& a : glyphs)
            for (const Glyph& b : glyphs) {
                // Pairs are written in single quotes: no blanks, quotes or backslashes.
                const auto plain = [](unsigned char c) { return c != ' ' && c != '\'' && c != '"' && c != '\\'; };
                if (!plain(a.code) || !plain(b.code)) continue;
                FT_Vector k{};
                if (FT_Get_Kerning(face, FT_Get_Char_Index(face, unicode_of(a.code)),
                                   FT_Get_Char_Index(face, unicode_of(b.code)), FT_KERNING_DEFAULT, &k) != 0)
                    continue;
                // Rounds half away from zero: -40 becomes -72 / 64 = -1, while 20 becomes 52 / 64
                // = 0 and is dropped.
                const int px = int((k.x + (k.x < 0 ? -32 : 32)) / 64);
                if (px != 0) kerning.push_back({std::string{char(a.code), char(b.code)}, px});
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    // The strip: each glyph's coverage as the alpha of white, side by side,
    // with the baseline at row `ascent`.
    const int height = ascent + descent;
    int strip_width = 0;
    // Glyphs are packed edge to edge with no gap; the Boxes list is built from the same widths, so
    // the reader finds each glyph at the running sum of the widths before it.
    for (const Glyph& g : glyphs) strip_width += g.width;
    Canvas strip(strip_width, height);
    int x = 0;
    for (const Glyph& g : glyphs) {
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c) {
                const int a = g.coverage[size_t(r * g.width + c)];
                if (a == 0) continue;
                // Row ascent - top is where the bitmap's first row lies, which puts every glyph's
                // baseline on row ascent.
                const float px = float(x + c), py = float(ascent - g.top + r);
                strip.rect(px, py, px + 1, py + 1, solid(rgb(255, 255, 255, a)));
            }
        x += g.width;
    }
    out.png(strip, "gui/fonts/dejavu_sans_12.png");

    std::string script =
        "# DejaVu Sans, 12 points: white glyphs over a soft shadow. Written by\n"
        "# tools/gen_demo_data; the strip is rendered from the face with FreeType.\n"
        "SetDefaultPointSize 12;\n"
        "Define Chars " + script_list(glyphs, [](const Glyph& g) { return quoted(g.code); }) + ";\n"
        "CreateHorzSpanRectList Boxes (0, 0, 0, " + std::to_string(height) + ") " +
        script_list(glyphs, [](const Glyph& g) { return std::to_string(g.width); }) + ";\n"
        "CreateLayer Main;\n"
        "LayerSetImage Main 'dejavu_sans_12.png';\n"
        "LayerSetPointSize Main 12;\n"
        "LayerSetAscent Main " + std::to_string(ascent) + ";\n"
        "LayerSetImageMap Main Chars Boxes;\n"
        "LayerSetCharWidths Main Chars " +
        script_list(glyphs, [](const Glyph& g) { return std::to_string(g.advance); }) + ";\n"
        "LayerSetCharOffsets Main Chars " +
        script_list(glyphs, [](const Glyph& g) { return "(" + std::to_string(g.left) + ", 0)"; }) + ";\n";
    // The kerning line is written only when at least one pair rounds to a nonzero pixel value.
    if (!kerning.empty())
        script += "LayerSetKerningPairs Main " +
                  script_list(kerning, [](const auto& k) { return "'" + k.first + "'"; }) +
                  " " + script_list(kerning, [](const auto& k) { return std::to_string(k.second); }) + ";\n";
    // The shadow layer copies Main, moves it one pixel right and down, tints it black at 0.6 alpha
    // and orders it below Main.
    script +=
        "CreateLayerFrom Shadow Main;\n"
        "LayerSetOffset Shadow (1, 1);\n"
        "LayerSetColorMult Shadow (0, 0, 0, 0.6);\n"
        "LayerSetBaseOrder Shadow -1;\n";
    out.text("gui/fonts/dejavu_sans_12.txt", script);
}

}  // namespace demo
