// Decoding a 1024 x 1024 PNG and JPEG through the framework's image readers
// beside a plain libpng / libjpeg decode to memory of the same bytes. The
// framework's path should stay within 10% of the plain decode.
#include "framework/imagefile/image_files.h"
#include "framework/util/read_source.h"
#include "tests/framework/imagefile_fixtures.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace imagefile_fixtures;

constexpr int kSide = 1024;

// A picture with smooth areas and detail, so both codecs do real work.
uint8_t sample(int x, int y, int c)
{
    // The sum can pass 255 and the cast keeps its low 8 bits: at x = y = 1023, c = 0 it is 1023 +
    // 0 + 12 = 1035, stored as 11, so bands wrap across the picture.
    const int v = (x * (c + 1) + y * (3 - c)) / 4 + ((x ^ y) & 31) + ((x * y) >> 9 & 15);
    return static_cast<uint8_t>(v);
}

const Bytes& png_file()
{
    // Built once on first use and shared by every later call, so the encoding happens outside the
    // timed loops.
    static const Bytes bytes = [] {
        PngSpec spec;
        spec.width = spec.height = kSide;
        spec.color_type = PNG_COLOR_TYPE_RGB_ALPHA;
        for (int y = 0; y < kSide; ++y) {
            std::vector<uint8_t> row;
            row.reserve(kSide * 4);
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 4; ++c) row.push_back(c == 3 ? static_cast<uint8_t>(255 - (x >> 3)) : sample(x, y, c));
            spec.rows.push_back(std::move(row));
        }
        return encode_png(spec);
    }();
    return bytes;
}

const Bytes& jpeg_file()
{
    static const Bytes bytes = [] {
        std::vector<uint8_t> rgb;
        rgb.reserve(kSide * kSide * 3);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                for (int c = 0; c < 3; ++c) rgb.push_back(sample(x, y, c));
        // Three components at quality 85, from a buffer laid out row by row, 3 bytes per pixel.
        return encode_jpeg(kSide, kSide, 3, rgb, 85);
    }();
    return bytes;
}

void BM_PngFramework(benchmark::State& state)
{
    const Bytes& file = png_file();
    for (auto _ : state) {
        // A new stream per iteration starts reading again at byte 0 of the same file.
        Lark::MemoryReadStream stream(file.data(), file.size());
        ImageLib::ImagePtr image = ImageLib::ReadPngStream(stream);
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
}

struct PlainPngInput {
    const uint8_t* data;
    size_t size, position;
};

void plain_png_read(png_structp png, png_bytep out, size_t length)
{
    // libpng calls this for each chunk of input it wants; a request past the end goes to
    // png_error, which jumps back to the setjmp in the benchmark loop.
    auto* in = static_cast<PlainPngInput*>(png_get_io_ptr(png));
    if (in->position + length > in->size) png_error(png, "short");
    std::memcpy(out, in->data + in->position, length);
    in->position += length;
}

void BM_PngPlainLibpng(benchmark::State& state)
{
    const Bytes& file = png_file();
    for (auto _ : state) {
        // A fresh output buffer per image, as a loader would make.
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(kSide) * kSide * 4]);
        std::vector<png_bytep> rows(kSide);
        // Row pointers into one contiguous buffer: row y starts at y * 4096 bytes.
        for (int y = 0; y < kSide; ++y) rows[y] = &pixels[static_cast<size_t>(y) * kSide * 4];
        PlainPngInput in{file.data(), file.size(), 0};
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // Non-zero only when png_error jumps back here; the structs are freed and the loop ends.
        if (setjmp(png_jmpbuf(png))) {
            png_destroy_read_struct(&png, &info, nullptr);
            state.SkipWithError("decode failed");
            break;
        }
        png_set_read_fn(png, &in, plain_png_read);
        // No transforms are requested, so rows come out in the file's own layout, which the
        // 4-bytes-per-pixel buffer assumes.
        png_read_info(png, info);
        png_read_image(png, rows.data());
        png_read_end(png, nullptr);
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(pixels.get());
    }
}

void BM_JpegFramework(benchmark::State& state)
{
    const Bytes& file = jpeg_file();
    for (auto _ : state) {
        Lark::MemoryReadStream stream(file.data(), file.size());
        ImageLib::ImagePtr image = ImageLib::ReadJpegStream(stream);
        if (!image) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
}

void BM_JpegPlainLibjpeg(benchmark::State& state)
{
    const Bytes& file = jpeg_file();
    for (auto _ : state) {
        std::unique_ptr<uint8_t[]> pixels(new uint8_t[static_cast<size_t>(kSide) * kSide * 3]);
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        // The standard error manager has no jump point set here, so unlike the PNG case a decode
        // error does not come back to this loop.
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, file.data(), file.size());
        jpeg_read_header(&cinfo, TRUE);
        jpeg_start_decompress(&cinfo);
        // One scanline per call; output_scanline advances after each, so row y lands at y * kSide
        // * 3 bytes.
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = &pixels[static_cast<size_t>(cinfo.output_scanline) * kSide * 3];
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(pixels.get());
    }
}

// Milliseconds, since one 1024 x 1024 decode takes far longer than a microsecond.
BENCHMARK(BM_PngFramework)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngPlainLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegFramework)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPlainLibjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
