// A font made from an installed typeface, drawn with FreeType. DejaVu Sans
// (regular, bold, oblique, bold oblique) stands in for every face name the
// data asks for; the 8-bit text is windows-1251 whatever character set is
// asked for, as everywhere in the program.
//
// Text is drawn into any image, not only into surface images: each glyph's
// coverage goes through the destination's masked span fill, so a plain
// memory image gets the text blended over its pixels, alpha included, as a
// translucent fill of the coverage would (a surface image takes it on its
// surface, the 3D screen through the renderer). The screens rely on this: the system fonts
// of the demo data draw the task list's words, the spots' text pictures and
// the pictures of whole screens into memory images with alpha.
#pragma once

#include <memory>
#include <string>

#include "framework/font/font.h"

namespace Lark {

// The file of the stand-in face for the style; empty when none is installed.
std::string find_system_font_file(bool bold, bool italic);

class SysFont : public Font {
public:
    // 96 dots per inch; a point size p asks for a character height of
    // round(p * 96 / 72) pixels (12 points: 16 pixels).
    SysFont(const std::string& face_name, int32_t point_size, bool bold = false, bool italic = false,
            bool underline = false);
    // The character-set form (the widgets' form): the set is kept, the text
    // is still read as windows-1251.
    SysFont(const std::string& face_name, int32_t point_size, int32_t char_set, bool bold, bool italic,
            bool underline);
    SysFont(const SysFont& other);
    ~SysFont() override;

    int32_t string_width(const std::string& text) override;
    void draw_string(Graphics& g, int32_t x, int32_t y, const std::string& text, const Color& color,
                     const IntRect& clip) override;
    Font* duplicate() const override;

    // False when no face file could be opened (the font then measures 0
    // and draws nothing; the failure is logged once).
    bool is_valid() const;
    const std::string& face_name() const { return face_name_; }
    const std::string& face_file() const;
    int32_t pixel_size() const { return pixel_size_; }
    int32_t char_set() const { return char_set_; }

private:
    struct Impl;
    void init_font();

    std::string face_name_;
    int32_t point_size_ = 0;
    int32_t pixel_size_ = 0;
    int32_t char_set_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool underline_ = false;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Lark
