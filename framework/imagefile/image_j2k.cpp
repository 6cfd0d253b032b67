// JPEG 2000 reader on OpenJPEG (linked in). Code streams (.j2k) and JP2
// files are told apart by their first bytes. The result is opaque: every
// pixel's alpha is 0xFF.
#include <cstdint>
#include "framework/imagefile/image_files.h"

#include "framework/util/read_source.h"

#include <openjpeg.h>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace ImageLib {
namespace {

// Set and cleared by LoadJ2kCodec and FreeJ2kCodec. ReadJ2kFile checks it; ReadJ2kStream does not.
std::atomic<bool> g_codec_loaded{false};

// This is the limit given to read_all, and a false return from read_all gives null.
constexpr size_t kMaxJ2kBytes = 64u << 20;

struct MemoryInput {
    const uint8_t* data;
    size_t size;
    size_t position;
};

OPJ_SIZE_T read_fn(void* buffer, OPJ_SIZE_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    // (OPJ_SIZE_T)-1 is how OpenJPEG is told the stream has ended. A short read returns what is
    // left.
    if (in->position >= in->size) return static_cast<OPJ_SIZE_T>(-1);
    const size_t n = std::min<size_t>(count, in->size - in->position);
    std::memcpy(buffer, in->data + in->position, n);
    in->position += n;
    return n;
}

OPJ_OFF_T skip_fn(OPJ_OFF_T count, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    // Backward skips may go no further than the start. Forward ones stop at the end and report the
    // bytes actually skipped.
    if (count < 0) {
        const size_t back = static_cast<size_t>(-count);
        if (back > in->position) return -1;
        in->position -= back;
        return count;
    }
    const size_t left = in->size - std::min(in->position, in->size);
    const size_t n = std::min<size_t>(static_cast<size_t>(count), left);
    in->position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seek_fn(OPJ_OFF_T offset, void* user)
{
    auto* in = static_cast<MemoryInput*>(user);
    // Seeking to exactly the end is allowed; seeking past it is not.
    if (offset < 0 || static_cast<uint64_t>(offset) > in->size) return OPJ_FALSE;
    in->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// A component's sample as 8 bits.
int sample(const opj_image_comp_t& c, int x, int y, int width, int height)
{
    // The image position is scaled onto the component's grid, so a half-width chroma plane at x 5
    // of width 10 gives column 2.
    if (c.data == nullptr || c.w == 0 || c.h == 0) return 0;
    const size_t cx = std::min<size_t>(static_cast<size_t>(x) * c.w / static_cast<size_t>(width), c.w - 1);
    const size_t cy = std::min<size_t>(static_cast<size_t>(y) * c.h / static_cast<size_t>(height), c.h - 1);
    // 64-bit arithmetic: a damaged file may carry any 32-bit sample value.
    int64_t v = c.data[cy * c.w + cx];
    const int prec = static_cast<int>(c.prec);
    // Signed samples are shifted up by half their range. 12-bit samples keep their top 8 bits, and
    // 1-bit samples become 0 or 255.
    if (c.sgnd && prec > 0 && prec <= 31) v += int64_t(1) << (prec - 1);
    if (prec > 8 && prec <= 31) v >>= prec - 8;
    else if (prec > 0 && prec < 8) v = v * 255 / ((int64_t(1) << prec) - 1);
    return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v));
}

// Rounds to nearest and clamps to 0..255.
int clamp8(double v) { return v < 0 ? 0 : (v > 255 ? 255 : static_cast<int>(v + 0.5)); }

}  // namespace

void LoadJ2kCodec() { g_codec_loaded = true; }
void FreeJ2kCodec() { g_codec_loaded = false; }
bool J2kCodecLoaded() { return g_codec_loaded.load(); }

ImagePtr ReadJ2kStream(Lark::ReadStream& stream)
{
    std::vector<uint8_t> bytes;
    // Twelve bytes are needed for the signature check below.
    if (!Lark::read_all(stream, bytes, kMaxJ2kBytes) || bytes.size() < 12) return nullptr;

    static const uint8_t kJp2Signature[12] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
    OPJ_CODEC_FORMAT format;
    // A JP2 file starts with its 12-byte signature box. A raw code stream starts with the SOC
    // marker FF 4F followed by SIZ, FF 51.
    if (std::memcmp(bytes.data(), kJp2Signature, 12) == 0)
        format = OPJ_CODEC_JP2;
    else if (bytes[0] == 0xFF && bytes[1] == 0x4F && bytes[2] == 0xFF && bytes[3] == 0x51)
        format = OPJ_CODEC_J2K;
    else
        return nullptr;

    MemoryInput input{bytes.data(), bytes.size(), 0};
    // OPJ_TRUE makes this an input stream. Reads, skips and seeks all go to the memory copy in
    // input.
    opj_stream_t* s = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (s == nullptr) return nullptr;
    opj_stream_set_user_data(s, &input, nullptr);
    opj_stream_set_user_data_length(s, bytes.size());
    opj_stream_set_read_function(s, read_fn);
    opj_stream_set_skip_function(s, skip_fn);
    opj_stream_set_seek_function(s, seek_fn);

    opj_codec_t* codec = opj_create_decompress(format);
    opj_image_t* image = nullptr;
    ImagePtr result;
    // The do/while(false) lets each failure break to the shared cleanup, as goto done does from
    // inside the loop.
    do {
        if (codec == nullptr) break;
        opj_set_info_handler(codec, quiet, nullptr);
        opj_set_warning_handler(codec, quiet, nullptr);
        opj_set_error_handler(codec, quiet, nullptr);
        opj_dparameters_t parameters;
        opj_set_default_decoder_parameters(&parameters);
        if (!opj_setup_decoder(codec, &parameters)) break;
        if (!opj_read_header(s, codec, &image) || image == nullptr) break;
        // The size comes from the reference grid. Each component is checked too, with a zero
        // dimension counted as 1.
        const int64_t width = static_cast<int64_t>(image->x1) - image->x0;
        const int64_t height = static_cast<int64_t>(image->y1) - image->y0;
        if (!size_allowed(width, height) || image->numcomps == 0) break;
        for (OPJ_UINT32 i = 0; i < image->numcomps; ++i)
            if (!size_allowed(image->comps[i].w ? image->comps[i].w : 1, image->comps[i].h ? image->comps[i].h : 1))
                goto done;
        if (!opj_decode(codec, s, image) || !opj_end_decompress(codec, s)) break;
        {
            const int w = static_cast<int>(width), h = static_cast<int>(height);
            result = std::make_unique<Image>(w, h);
            // Fewer than three components give grey from the first one; with three or more, only
            // the first three are used.
            const bool colour = image->numcomps >= 3;
            const bool ycc = colour && image->color_space == OPJ_CLRSPC_SYCC;
            for (int y = 0; y < h; ++y) {
                uint32_t* out = &result->at(0, y);
                for (int x = 0; x < w; ++x) {
                    int r, g, b;
                    if (!colour) {
                        r = g = b = sample(image->comps[0], x, y, w, h);
                    } else {
                        r = sample(image->comps[0], x, y, w, h);
                        g = sample(image->comps[1], x, y, w, h);
                        b = sample(image->comps[2], x, y, w, h);
                        if (ycc) {
                            // Full-range YCbCr to RGB: Y 128 with Cb and Cr at 128 stays grey 128.
                            const double yy = r, cb = g - 128.0, cr = b - 128.0;
                            r = clamp8(yy + 1.402 * cr);
                            g = clamp8(yy - 0.344136 * cb - 0.714136 * cr);
                            b = clamp8(yy + 1.772 * cb);
                        }
                    }
                    out[x] = 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
                             static_cast<uint32_t>(b);
                }
            }
        }
    } while (false);
done:
    // Every path reaches here, and result is set only when decoding finished.
    if (image) opj_image_destroy(image);
    if (codec) opj_destroy_codec(codec);
    opj_stream_destroy(s);
    return result;
}

}  // namespace ImageLib
