// JPEG reader and writer on libjpeg. Grey and RGB images are read; other
// colour spaces (CMYK, YCCK) are refused.
#include "framework/imagefile/image_files.h"

#include "framework/util/read_source.h"
#include "platform/fs.h"

#include <csetjmp>
#include <cstdio>
#include <filesystem>

#include <jpeglib.h>
#include <jerror.h>

namespace ImageLib {
namespace {

// base must be first: libjpeg hands back cinfo->err, which is cast to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char last_message[JMSG_LENGTH_MAX];
};

void error_exit(j_common_ptr cinfo)
{
    // error_exit never returns. The message is kept, then control jumps to whichever setjmp last
    // armed jump.
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(err->jump, 1);
}

// Keeps the text of the last message instead of printing it.
void output_message(j_common_ptr cinfo)
{
    // Warnings come here as well; they only overwrite last_message.
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->last_message);
}

constexpr size_t kSourceBuffer = 4096;

// base is first so that cinfo->src casts back to the whole struct.
struct PackSource {
    jpeg_source_mgr base;
    Lark::ReadStream* stream;
    bool start_of_file;
    bool at_end;  // the stream ran out and an end marker was inserted
    JOCTET buffer[kSourceBuffer];
};

void init_source(j_decompress_ptr cinfo)
{
    // Reset for each decode, so that an empty stream can be told apart from one that ended.
    reinterpret_cast<PackSource*>(cinfo->src)->start_of_file = true;
    reinterpret_cast<PackSource*>(cinfo->src)->at_end = false;
}

boolean fill_input_buffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<PackSource*>(cinfo->src);
    size_t n = src->stream->read(src->buffer, kSourceBuffer);
    // No bytes at the very start is fatal. Later, a warning is raised and a fake end marker, 0xFF
    // 0xD9, is handed over so the library finishes the image instead of reading further.
    if (n == 0) {
        if (src->start_of_file) ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->at_end = true;
        src->buffer[0] = 0xFF;
        src->buffer[1] = JPEG_EOI;
        n = 2;
    }
    src->base.next_input_byte = src->buffer;
    src->base.bytes_in_buffer = n;
    src->start_of_file = false;
    return TRUE;
}

void skip_input_data(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<PackSource*>(cinfo->src);
    if (count <= 0) return;
    // Skips across refills. Once the stream has ended it stops, so the inserted end marker is
    // still read.
    while (count > static_cast<long>(src->base.bytes_in_buffer)) {
        count -= static_cast<long>(src->base.bytes_in_buffer);
        fill_input_buffer(cinfo);
        if (src->at_end) return;  // keep the inserted end marker
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= static_cast<size_t>(count);
}

// The stream belongs to the caller, so nothing is closed here.
void term_source(j_decompress_ptr) {}

// Everything needed after a longjmp lives in this struct rather than in locals of the function
// that called setjmp.
struct JpegReadState {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    PackSource source;
    ImagePtr image;
    std::vector<JSAMPLE> row;
};

bool decode(JpegReadState& s)
{
    // Armed again here so that an error during decoding returns false; ReadJpegStream then
    // destroys the decompressor.
    if (setjmp(s.err.jump)) return false;
    jpeg_read_header(&s.cinfo, TRUE);
    // The header size is checked before any decompression, and the output size is checked again
    // before pixels are allocated.
    if (!size_allowed(s.cinfo.image_width, s.cinfo.image_height)) return false;
    // Only one-component grey and three-component YCbCr or RGB pass. CMYK and YCCK have four
    // components and are refused.
    const bool grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE && s.cinfo.num_components == 1;
    const bool rgb = s.cinfo.num_components == 3 &&
                     (s.cinfo.jpeg_color_space == JCS_YCbCr || s.cinfo.jpeg_color_space == JCS_RGB);
    if (!grey && !rgb) return false;
#ifdef JCS_EXTENSIONS
    // The library writes B, G, R, 0xFF straight into the pixels.
    s.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGRA;
#else
    s.cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
#endif
    jpeg_start_decompress(&s.cinfo);
    const int width = static_cast<int>(s.cinfo.output_width);
    const int height = static_cast<int>(s.cinfo.output_height);
    if (!size_allowed(width, height)) return false;
    s.image = std::make_unique<Image>(width, height);
    const int components = s.cinfo.output_components;
    // Four output components means BGRA output, written straight into the pixel row. In memory, B,
    // G, R, A is 0xAARRGGBB.
    const bool direct = components == 4;
    if (!direct) s.row.resize(static_cast<size_t>(width) * components);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        const int y = static_cast<int>(s.cinfo.output_scanline);
        uint32_t* out = &s.image->at(0, y);
        JSAMPROW row = direct ? reinterpret_cast<JSAMPROW>(out) : s.row.data();
        if (jpeg_read_scanlines(&s.cinfo, &row, 1) != 1) return false;
        if (direct) continue;
        if (components == 1) {
            // Grey 0x80 times 0x010101 gives 0x808080.
            for (int x = 0; x < width; ++x) out[x] = 0xFF000000u | s.row[x] * 0x010101u;
        } else {
            const JSAMPLE* p = s.row.data();
            for (int x = 0; x < width; ++x, p += 3)
                out[x] = 0xFF000000u | static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
        }
    }
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

struct JpegWriteState {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    std::FILE* file = nullptr;
    std::vector<JSAMPLE> row;
};

bool encode(JpegWriteState& s, const Image& image)
{
    // A failure here returns false; WriteJpegFile then destroys the compressor and deletes the
    // file.
    if (setjmp(s.err.jump)) return false;
    jpeg_create_compress(&s.cinfo);
    jpeg_stdio_dest(&s.cinfo, s.file);
    s.cinfo.image_width = static_cast<JDIMENSION>(image.width);
    s.cinfo.image_height = static_cast<JDIMENSION>(image.height);
    s.cinfo.input_components = 3;
    s.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&s.cinfo);
    jpeg_set_quality(&s.cinfo, 80, TRUE);
    jpeg_start_compress(&s.cinfo, TRUE);
    // Alpha is dropped: each row is repacked as R, G, B bytes from bits 23-16, 15-8 and 7-0.
    s.row.resize(static_cast<size_t>(image.width) * 3);
    while (s.cinfo.next_scanline < s.cinfo.image_height) {
        const uint32_t* in = &image.pixels[static_cast<size_t>(s.cinfo.next_scanline) * static_cast<size_t>(image.width)];
        for (int x = 0; x < image.width; ++x) {
            s.row[x * 3] = static_cast<JSAMPLE>(in[x] >> 16);
            s.row[x * 3 + 1] = static_cast<JSAMPLE>(in[x] >> 8);
            s.row[x * 3 + 2] = static_cast<JSAMPLE>(in[x]);
        }
        JSAMPROW row = s.row.data();
        jpeg_write_scanlines(&s.cinfo, &row, 1);
    }
    jpeg_finish_compress(&s.cinfo);
    return true;
}

}  // namespace

ImagePtr ReadJpegStream(Lark::ReadStream& stream)
{
    auto s = std::make_unique<JpegReadState>();
    s->cinfo.err = jpeg_std_error(&s->err.base);
    s->err.base.error_exit = error_exit;
    s->err.base.output_message = output_message;
    s->err.last_message[0] = 0;
    // Covers jpeg_create_decompress; decode arms the same buffer again for its own calls.
    if (setjmp(s->err.jump)) {
        jpeg_destroy_decompress(&s->cinfo);
        return nullptr;
    }
    jpeg_create_decompress(&s->cinfo);
    s->source.base.init_source = init_source;
    s->source.base.fill_input_buffer = fill_input_buffer;
    s->source.base.skip_input_data = skip_input_data;
    s->source.base.resync_to_restart = jpeg_resync_to_restart;
    s->source.base.term_source = term_source;
    // An empty buffer makes the library call fill_input_buffer for the first bytes.
    s->source.base.bytes_in_buffer = 0;
    s->source.base.next_input_byte = nullptr;
    s->source.stream = &stream;
    s->cinfo.src = &s->source.base;
    const bool ok = decode(*s);
    jpeg_destroy_decompress(&s->cinfo);
    if (!ok) return nullptr;
    return std::move(s->image);
}

bool WriteJpegFile(const std::string& path, const Image& image)
{
    // Empty images, and buffers that do not hold exactly width x height pixels, are refused before
    // any file is made.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
        return false;
    auto s = std::make_unique<JpegWriteState>();
    // The resolved path is the one opened and, on failure, the one removed.
    const std::string real = platform::fs::resolve_path(path);
    s->file = std::fopen(real.c_str(), "wb");
    if (s->file == nullptr) return false;
    s->cinfo.err = jpeg_std_error(&s->err.base);
    s->err.base.error_exit = error_exit;
    s->err.base.output_message = output_message;
    bool ok = encode(*s, image);
    jpeg_destroy_compress(&s->cinfo);
    // A failed close also counts as failure, so the file is removed in that case too.
    if (std::fclose(s->file) != 0) ok = false;
    if (!ok) {
        std::error_code ec;
        std::filesystem::remove(real, ec);
    }
    return ok;
}

}  // namespace ImageLib
