// Feeds a font descriptor script and a small picture strip to the font
// code: the script runs with the strip served as "strip.png" beside it, the
// same bytes are read as a metrics file for the picture-strip form, and
// every font made is prepared at a few sizes, measured and drawn.
//
// Input: two bytes (little-endian) giving the script's length, the script,
// then the PNG bytes of the strip.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "framework/font/font_data.h"
#include "framework/font/image_font.h"
#include "framework/graphics/graphics.h"
#include "framework/imagefile/image_files.h"
#include "framework/resource/image_services.h"
#include "framework/resource/resource_host.h"
#include "framework/util/read_source.h"

namespace {

// The application's image services, as the fonts use them.
class FontFuzzApplication : public Lark::ResourceHost {
public:
    bool is_3d_active() const override { return false; }
    Lark::SharedImageHandle get_shared_image(const std::string& path, const std::string& variant,
                                             bool& is_new) override {
        return images.get_shared_image(path, variant, is_new);
    }
    Lark::DDImage* load_image_file(const std::string& path, bool commit) override {
        return images.load_image_file(path, commit);
    }
    Lark::DDImage* copy_image(Lark::MemoryImage* image) override { return images.copy_image(image); }
    Lark::SoundManager* get_sound_manager() override { return nullptr; }

    Lark::ImageServices images;
};

void exercise(Lark::ImageFont& font, uint8_t knob) {
    Lark::MemoryImage target;
    target.create(64, 32);
    Lark::Graphics g(&target);
    g.set_font(&font);
    const std::string text = "Hi AV\xC0\xC1 ^FF0000^x^^y\nzz";
    const int sizes[] = {font.get_default_point_size(), knob % 40, -1};
    for (int size : sizes) {
        font.set_point_size(size);
        font.set_scale((knob & 3) == 0 ? 1.0 : 0.5 * (knob & 3));
        font.add_tag(knob & 4 ? "bold" : "glow");
        (void)font.string_width(text);
        (void)font.wide_string_width(u"\u0410b\u00C0");
        std::vector<Lark::IntRect> rects;
        int32_t width = 0;
        font.draw_string_ex(g, 3, 20, text, Lark::Color(200, 100, 50, 255), g.get_clip_rect(), &rects, &width);
        g.draw_wrapped_text(Lark::IntRect(0, 0, 40, 32), text, -1, knob % 3 - 1, nullptr);
        (void)font.get_define_text("A");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1 << 16)) return 0;
    const size_t script_size = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    const uint8_t* script = data + 2;
    const uint8_t* strip = script + script_size;
    const size_t strip_size = size - 2 - script_size;

    ImageLib::set_size_limits({512, 1 << 16});
    Lark::MemoryFileSource files;
    files.add("fonts/font.txt", std::vector<uint8_t>(script, script + script_size));
    files.add("fonts/strip.png", std::vector<uint8_t>(strip, strip + strip_size));
    Lark::FileSource* previous = Lark::set_file_source(&files);
    {
        FontFuzzApplication application;
        Lark::ImageFont font(&application, "fonts/font.txt");
        exercise(font, script_size ? script[0] : 0);
        std::unique_ptr<Lark::Font> copy(font.duplicate());
        (void)copy->string_width("copy");

        auto image = std::make_shared<Lark::MemoryImage>();
        image->create(48, 12);
        image->clear();
        Lark::ImageFont from_strip(&application, image, "fonts/font.txt");
        exercise(from_strip, strip_size ? strip[0] : 1);
    }
    Lark::set_file_source(previous);
    ImageLib::set_size_limits({});
    return 0;
}
