// Feeds arbitrary bytes to every image reader (TGA, GIF, PNG, JPEG,
// JPEG 2000). Sizes are capped low so one input stays cheap.
#include "framework/imagefile/image_files.h"
#include "framework/util/read_source.h"

#include <cstddef>
#include <cstdint>

namespace {

void touch(const ImageLib::ImagePtr& image)
{
    if (!image) return;
    // Reading every pixel lets the sanitizers see a short buffer.
    volatile uint32_t sum = 0;
    for (uint32_t p : image->pixels) sum = sum + p;
    if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool setup = [] {
        ImageLib::set_size_limits({1024, 1 << 18});
        ImageLib::LoadJ2kCodec();
        return true;
    }();
    (void)setup;
    if (size > 1 << 17) return 0;
    using Reader = ImageLib::ImagePtr (*)(Lark::ReadStream&);
    const Reader readers[] = {ImageLib::ReadTgaStream, ImageLib::ReadGifStream, ImageLib::ReadPngStream,
                              ImageLib::ReadJpegStream, ImageLib::ReadJ2kStream};
    for (Reader read : readers) {
        Lark::MemoryReadStream stream(data, size);
        touch(read(stream));
    }
    return 0;
}
