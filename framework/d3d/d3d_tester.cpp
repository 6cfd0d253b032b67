// The 3D acceleration test (see d3d_tester.h).
#include "framework/d3d/d3d_tester.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>

#include "framework/app/lark_app.h"
#include "framework/d3d/d3d_interface.h"
#include "framework/d3d/geometry.h"
#include "framework/d3d/texture_layout.h"
#include "tovre/text/text_utils.h"
#include "platform/fs.h"
#include "platform/renderer.h"
#include "platform/surface.h"

namespace Lark {

namespace {

// Names of the stored verdict values; read_verdict accepts a verdict only when all six are present
// and match, and write_verdict writes all six together.
constexpr const char* kVersion = "Test3D\\Version";
constexpr const char* kMinVidMemory = "Test3D\\MinVidMemory";
constexpr const char* kRecVidMemory = "Test3D\\RecVidMemory";
constexpr const char* kDisplayGuid = "Test3D\\DisplayGUID";
constexpr const char* kFailureReason = "Test3D\\FailureReason";
constexpr const char* kWarning = "Test3D\\Warning";
// Side in pixels of the square system-memory target that the device draws into during the test.
constexpr int32_t kTargetSize = 100;
// Largest stored value, in bytes, that a read accepts; a longer string or setting counts as
// unreadable.
constexpr size_t kStringLimit = 4096;

// Blend modes of the render tests; render_blend maps kBlendOneOne and kBlendAlphaOne to the same
// device add mode.
enum Blend { kBlendAlpha = 0, kBlendOneOne = 1, kBlendAlphaOne = 2 };

// Packs v as four bytes, lowest byte first, so 2 is stored as 02 00 00 00; read_dword reverses
// this.
SettingsValue dword_setting(uint32_t v) {
    SettingsValue out;
    out.type = reg_dword;
    out.data.assign(4, '\0');
    for (int i = 0; i < 4; ++i)
        out.data[size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return out;
}

// Fails unless the value exists, is a DWORD and is exactly four bytes long, so a wrongly typed
// entry reads as missing and the stored verdict is not taken.
bool read_dword(VerdictSettings& s, const char* name, uint32_t& v) {
    SettingsValue value;
    if (!s.read(name, value) || value.type != reg_dword || value.data.size() != 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(value.data[size_t(i)])) << (8 * i);
    return true;
}

// Trailing NUL bytes are stripped so that a string written by string_value compares equal to its
// text; values over kStringLimit are refused.
bool read_string(VerdictSettings& s, const char* name, std::string& out) {
    SettingsValue value;
    if (!s.read(name, value) || value.type != reg_sz || value.data.size() > kStringLimit)
        return false;
    out = value.data;
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    return true;
}

SettingsValue string_value(const std::string& text) {
    SettingsValue out;
    out.type = reg_sz;
    out.data = text;
    out.data.push_back('\0');  // stored with its terminator
    return out;
}

// Turns a failed step into a TestException with the message "DXError - label: reason", which the
// test's catch blocks hand to fail.
void throw_if(bool failed, const char* label, const std::string& reason) {
    if (failed)
        throw D3DTester::TestException(std::string("DXError - ") + label + ": " + reason);
}

platform::RenderBlend render_blend(int blend) {
    // One/one and source alpha/one differ only for translucent sources; the
    // test's additive sources are opaque, and the device's add mode is the
    // second.
    return blend == kBlendAlpha ? platform::RenderBlend::blend : platform::RenderBlend::add;
}

// floor rounds toward earlier days, so a time before 1970 still lands on its own calendar day; the
// result is the file's year in UTC.
int32_t year_of(int64_t ns_since_1970) {
    using namespace std::chrono;
    const sys_days day = floor<days>(sys_time<nanoseconds>(nanoseconds(ns_since_1970)));
    return int32_t(int(year_month_day(day).year()));
}

// Moves the field `mask` of p so that its highest bit lands on bit `top`.
uint32_t place_field(uint32_t p, uint32_t mask, int top) {
    // A channel that the pixel format lacks contributes 0.
    if (mask == 0)
        return 0;
    const int high = 31 - std::countl_zero(mask);
    const uint32_t v = p & mask;
    const int shift = top - high;
    const uint32_t moved = shift >= 0 ? v << shift : v >> -shift;
    // Only the eight bits at and below top are kept. For RGB565 red (mask 0xF800, high bit 15, top
    // 23) the shift is 8, so the five bits land on bits 19..23 and bits 16..18 stay zero; for an
    // 8-bit field at the same place the shift is 0. Callers pass top values of at least 7 so the
    // mask shift stays non-negative.
    return moved & (0xFFu << (top - 7));
}

class AppVerdictSettings : public VerdictSettings {
public:
    // Fails when there is no application object or when the stored value is longer than
    // kStringLimit.
    bool read(const std::string& name, SettingsValue& out) override {
        LarkAppBase* app = the_app();
        if (!app)
            return false;
        // Not through the demo recorder: a demo keeps the test's outcome
        // instead, and a playback does not run the test.
        if (!app->read_setting_value_unrecorded(name, out) || out.data.size() > kStringLimit)
            return false;
        return true;
    }
    void write(const std::string& name, const SettingsValue& value) override {
        // Without an application object the write is dropped silently.
        if (LarkAppBase* app = the_app())
            app->write_setting_value_unrecorded(name, value);
    }
};

}  // namespace

// Compares only the red, green and blue bytes, ignoring alpha, by the sum of squared differences.
// A difference of 16 in each channel gives 3 x 256 = 768 and still counts as near; a single
// channel off by 28 (784) counts as far.
bool colours_far(uint32_t a, uint32_t b) {
    const int dr = int((a >> 16) & 0xFF) - int((b >> 16) & 0xFF);
    const int dg = int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF);
    const int db = int(a & 0xFF) - int(b & 0xFF);
    return dr * dr + dg * dg + db * db > 768;
}

std::unique_ptr<VerdictSettings> app_verdict_settings() {
    return std::make_unique<AppVerdictSettings>();
}

// ---------------------------------------------------------------- test image

void D3DTestImage::resize(int32_t w, int32_t h) {
    // Any non-positive size leaves an empty 0 x 0 image instead of a partial one.
    pixels_.clear();
    width_ = height_ = 0;
    if (w > 0 && h > 0) {
        pixels_.assign(size_t(w) * size_t(h), 0);
        width_ = w;
        height_ = h;
    }
}

void D3DTestImage::fill(uint32_t colour) { std::fill(pixels_.begin(), pixels_.end(), colour); }

// Odd columns are opaque white and even columns opaque black, the pattern that count_stripe_errors
// checks.
void D3DTestImage::fill_stripes() {
    for (int32_t y = 0; y < height_; ++y)
        for (int32_t x = 0; x < width_; ++x)
            at(x, y) = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

// Looks only at the top-left w x h window, clamped to the image. It counts pixels far from colour
// and returns whether every pixel in the window equals the first one; an empty window gives a
// count of 0 and true.
bool D3DTestImage::count_far_from(uint32_t colour, int32_t& count, int32_t w, int32_t h) const {
    count = 0;
    w = std::min(w, width_);
    h = std::min(h, height_);
    if (w <= 0 || h <= 0)
        return true;
    const uint32_t first = at(0, 0);
    bool uniform = true;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = at(x, y);
            if (colours_far(p, colour))
                ++count;
            if (p != first)
                uniform = false;
        }
    return uniform;
}

// The expected stripe is taken relative to x0, so column x0 must be black and x0 + 1 white.
// Columns and rows past the image edge are skipped rather than counted.
int32_t D3DTestImage::count_stripe_errors(int32_t w, int32_t h, int32_t x0, int32_t y0) const {
    int32_t errors = 0;
    for (int32_t y = y0; y < y0 + h && y < height_; ++y)
        for (int32_t x = x0; x < x0 + w && x < width_; ++x) {
            const uint32_t want = ((x - x0) & 1) ? 0xFFFFFFu : 0x000000u;
            if (colours_far(at(x, y), want))
                ++errors;
        }
    return errors;
}

namespace {

// Uploads one 64 x 64 piece of the test image and draws it.
class TestImageSink : public GeometrySink {
public:
    TestImageSink(platform::Renderer& r, platform::RenderTexture* t, const D3DTestImage& image,
                  bool argb8888)
        : renderer_(r), texture_(t), image_(image), argb8888_(argb8888) {}
    // Only four-vertex quads are drawn. After the first error every later piece is ignored, so
    // error holds the first failure.
    void draw(Primitive, int32_t piece, const TLVertex* v, int32_t count, PrimitiveOrigin) override {
        if (!error.empty() || count != 4)
            return;
        // Pieces are numbered row by row across the image. For a 128-wide image across is 2, so
        // piece 3 starts at (64, 64).
        const int32_t across = (image_.width() + kTestPieceSize - 1) / kTestPieceSize;
        const int32_t sx = (piece % across) * kTestPieceSize, sy = (piece / across) * kTestPieceSize;
        const int32_t bpp = argb8888_ ? 4 : 2;
        std::vector<uint8_t> texels(size_t(kTestPieceSize) * kTestPieceSize * size_t(bpp));
        // The piece is first converted to the chosen texture format and then widened back to ARGB.
        // This way the texture holds only what ARGB8888 or ARGB4444 can represent, as a real
        // texture in that format would.
        copy_test_piece(image_.pixels(), image_.width(), image_.height(), sx, sy, texels.data(),
                        kTestPieceSize * bpp, argb8888_);
        std::vector<uint32_t> argb(size_t(kTestPieceSize) * kTestPieceSize);
        texels_to_argb(texels.data(), argb.data(), bpp);
        std::string reason;
        if (!renderer_.update_texture(texture_, argb.data(), kTestPieceSize * 4, reason)) {
            error = "DXError - Lock Texture: " + reason;
            return;
        }
        // The strip is an upright rectangle of a whole 64 x 64 texture.
        const float w = v[2].x - v[0].x, h = v[1].y - v[0].y;
        // The quad's texture coordinates give the used part of the 64 x 64 texture; u = 0.5
        // selects 32 texel columns.
        const int32_t tw = int32_t(std::lround(v[2].u * kTestPieceSize));
        const int32_t th = int32_t(std::lround(v[1].v * kTestPieceSize));
        if (!renderer_.draw_textured_rect(texture_, 0, 0, tw, th, v[0].x + 0.5f, v[0].y + 0.5f, w, h,
                                          v[0].diffuse, false, reason))
            error = "DXError - DrawPrimitive: " + reason;
    }
    std::string error;

private:
    static void texels_to_argb(const uint8_t* texels, uint32_t* out, int32_t bpp);
    platform::Renderer& renderer_;
    platform::RenderTexture* texture_;
    const D3DTestImage& image_;
    bool argb8888_;
};

void TestImageSink::texels_to_argb(const uint8_t* texels, uint32_t* out, int32_t bpp) {
    texels_to_argb8888(bpp == 4 ? TEXTURE_FORMAT_ARGB8888 : TEXTURE_FORMAT_ARGB4444, texels,
                       kTestPieceSize * bpp, kTestPieceSize, kTestPieceSize, out);
}

}  // namespace

// emit_test_image calls the sink for the image's pieces. The sink's first recorded error becomes
// the result, and an empty error means success.
bool D3DTestImage::draw(platform::Renderer& renderer, platform::RenderTexture* texture,
                        bool argb8888, int32_t x, int32_t y, const Color& colour,
                        std::string& error) const {
    TestImageSink sink(renderer, texture, *this, argb8888);
    emit_test_image(sink, width_, height_, x, y, colour);
    error = sink.error;
    return error.empty();
}

// ---------------------------------------------------------------- adapter

AdapterIdentity AdapterIdentity::of_renderer(const std::string& renderer_name, int32_t sw,
                                             int32_t sh, int32_t bits) {
    AdapterIdentity a;
    a.description = renderer_name + " on " + platform::Renderer::video_driver_name();
    a.driver = platform::Renderer::driver_file();
    // Two FNV-1a hashes of the description make its 16-byte identifier.
    for (int half = 0; half < 2; ++half) {
        // The second hash starts from the first seed with its 32-bit halves swapped, so the two
        // halves of the identifier differ. Each hash is stored lowest byte first.
        uint64_t h = half ? 0x84222325CBF29CE4ull : 0xCBF29CE484222325ull;
        for (unsigned char c : a.description) {
            h ^= c;
            h *= 0x100000001B3ull;
        }
        for (int i = 0; i < 8; ++i)
            a.guid[size_t(half * 8 + i)] = uint8_t(h >> (8 * i));
    }
    // The identifier depends only on the description, so the stored verdict follows the renderer
    // and video driver names. The free video memory is kept separately for the memory check in
    // prepare.
    a.video_memory = platform::Surface::video_memory_free();
    a.screen_width = sw;
    a.screen_height = sh;
    a.screen_bits = bits;
    return a;
}

// ---------------------------------------------------------------- tester

D3DTester::D3DTester() = default;

D3DTester::~D3DTester() { release_all(); }

// Textures are destroyed through the renderer while it still exists, then the renderer goes before
// the surface it draws on. The slots are set to null so a second call destroys nothing.
void D3DTester::release_all() {
    if (renderer_) {
        for (auto*& t : textures_) {
            renderer_->destroy_texture(t);
            t = nullptr;
        }
    }
    renderer_.reset();
    target_.reset();
}

bool D3DTester::is_known_adapter(const std::string& description) const {
    // Matches each trimmed, non-empty line of the file as a case-insensitive substring of the
    // description; lines are cut to 4000 characters first. opened reports whether the file could
    // be read.
    auto listed = [&description](const char* file, bool& opened) {
        std::ifstream in(file);
        opened = bool(in);
        std::string line;
        while (opened && std::getline(in, line)) {
            if (line.size() > 4000)
                line.resize(4000);
            const std::string entry = trim(line);
            if (!entry.empty() && find_no_case(description.c_str(), entry.c_str()) >= 0)
                return true;
        }
        return false;
    };
    bool opened = false;
    // Any match in the vhwb.dat list marks the adapter unknown, whatever vhw.dat says.
    if (listed("vhwb.dat", opened))
        return false;
    const bool known = listed("vhw.dat", opened);
    // A readable vhw.dat decides alone, even when it matches nothing.
    if (opened)
        return known;
    // With no readable lists, an old or undated driver (driver_year stays 0 when the file date is
    // unknown) is accepted only for names containing "ati ", unless the name mentions nvidia or
    // radeon; every newer driver is accepted.
    if (driver_year < 2002 && find_no_case(description.c_str(), "nvidia") < 0 &&
        find_no_case(description.c_str(), "radeon") < 0)
        return find_no_case(description.c_str(), "ati ") >= 0;
    return true;
}

bool D3DTester::read_verdict() {
    // new_verdict stays true on every early return, so any missing or mismatching value counts as
    // no stored verdict.
    new_verdict = true;
    if (!settings_)
        return false;
    uint32_t version = 0, min_mem = 0, rec_mem = 0;
    SettingsValue guid;
    std::string failure, warn;
    // The stored verdict applies only to format version 2, to the same minimum and recommended
    // memory thresholds, and to the same 16-byte adapter identifier; both strings must also be
    // readable.
    if (!read_dword(*settings_, kVersion, version) || version != 2 ||
        !read_dword(*settings_, kMinVidMemory, min_mem) || min_mem != minimum_video_memory ||
        !read_dword(*settings_, kRecVidMemory, rec_mem) || rec_mem != recommended_video_memory ||
        !settings_->read(kDisplayGuid, guid) || guid.type != reg_binary || guid.data.size() != 16 ||
        std::memcmp(guid.data.data(), adapter_.guid.data(), 16) != 0 ||
        !read_string(*settings_, kFailureReason, failure) || !read_string(*settings_, kWarning, warn))
        return false;
    failure_reason = failure;
    warning = warn;
    new_verdict = false;
    // A stored failure is read but reported as false, so prepare runs the test again rather than
    // trusting it.
    return failure_reason.empty();
}

void D3DTester::write_verdict() {
    if (!settings_)
        return;
    settings_->write(kVersion, dword_setting(2));
    settings_->write(kMinVidMemory, dword_setting(minimum_video_memory));
    settings_->write(kRecVidMemory, dword_setting(recommended_video_memory));
    SettingsValue guid;
    guid.type = reg_binary;
    // The 16 identifier bytes are stored raw as a binary value; read_verdict requires exactly this
    // type and size.
    guid.data.assign(reinterpret_cast<const char*>(adapter_.guid.data()), 16);
    settings_->write(kDisplayGuid, guid);
    settings_->write(kFailureReason, string_value(failure_reason));
    settings_->write(kWarning, string_value(warning));
}

void D3DTester::copy_target() {
    if (!target_)
        throw TestException("DXError - CopyPrimary Lock: no target");
    platform::LockedSurface locked;
    // A failed lock throws without unlocking, since nothing was locked.
    const uint32_t hr = target_->lock(locked);
    throw_if(hr != platform::SURFACE_OK, "CopyPrimary Lock", "the surface cannot be locked");
    const int32_t bits = locked.format.bits;
    if (bits != 32 && bits != 16) {
        // The surface is unlocked before throwing so a rejected depth does not leave it locked.
        target_->unlock();
        throw TestException(bits == 24 ? "Can't test 24-bit mode." : "Invalid Color Depth");
    }
    // Only the area shared by the surface and result_image is copied.
    const int32_t w = std::min(locked.width, result_image.width());
    const int32_t h = std::min(locked.height, result_image.height());
    const platform::PixelFormat& f = locked.format;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = locked.pixels + size_t(y) * size_t(locked.pitch);
        for (int32_t x = 0; x < w; ++x) {
            uint32_t p;
            if (bits == 32) {
                std::memcpy(&p, row + size_t(x) * 4, 4);
            } else {
                uint16_t q;
                std::memcpy(&q, row + size_t(x) * 2, 2);
                p = q;
            }
            // Each channel's top bit is moved to bit 23, 15 or 7, so 16-bit and 32-bit targets
            // both yield opaque XRGB8888 for judging.
            result_image.at(x, y) = 0xFF000000u | place_field(p, f.red_mask, 23) |
                                    place_field(p, f.green_mask, 15) | place_field(p, f.blue_mask, 7);
        }
    }
    target_->unlock();
}

bool D3DTester::prepare(const AdapterIdentity& adapter, VerdictSettings* settings) {
    release_all();
    driver_year = 0;
    adapter_ = adapter;
    settings_ = settings;
    try {
        // Video memory.
        if (adapter.video_memory < 0) {
            warning = "GetAvailableVidMem failed: unknown";
        } else {
            // The visible screen's bytes are added to the free video memory. At 1024 x 768 and 32
            // bits that adds 3 MB, so 61 MB free counts as 64 MB.
            const int64_t bytes = adapter.video_memory + int64_t(adapter.screen_width) *
                                                             adapter.screen_height *
                                                             (adapter.screen_bits / 8);
            const uint64_t mb = uint64_t(bytes) >> 20;
            if (mb < minimum_video_memory)
                return fail("Not enough video memory.");
            if (mb < recommended_video_memory)
                warning = "Low video memory.";
        }
        // The stored verdict: a success that applies is taken as it is. In
        // every other case what was read is dropped and the test runs; the
        // memory warning above stays with it.
        const std::string memory_warning = warning;
        if (read_verdict())
            return false;
        // From here on, a failure or success is stored as a new verdict.
        store_needed = true;
        failure_reason.clear();
        warning = memory_warning;

        // The driver's date and the adapter lists.
        if (!adapter.driver.empty()) {
            const platform::fs::FileInfo info = platform::fs::file_info(adapter.driver);
            if (info.exists)
                driver_year = year_of(info.modified_ns);
        }
        if (!is_known_adapter(adapter.description))
            warning = "Unsupported video card: " + adapter.description;

        // The device on a 100 x 100 target.
        uint32_t hr = platform::Surface::create(kTargetSize, kTargetSize,
                                                platform::PixelFormat::xrgb8888(),
                                                platform::SurfaceMemory::system, target_);
        throw_if(hr != platform::SURFACE_OK, "CreateSurface (Primary)", "the surface cannot be made");
        result_image.resize(kTargetSize, kTargetSize);
        std::string reason;
        renderer_ = platform::Renderer::create_on_surface(target_, reason);
        throw_if(!renderer_, "CreateDevice", reason);

        // Texture formats: the device offers ARGB8888 (and ARGB4444 through
        // widening); without either the test cannot draw.
        const bool has_8888 = offered_formats & 1, has_4444 = offered_formats & 2;
        if (!has_8888) {
            warning = "A8R8G8B8 texture format not supported.";
            if (!has_4444)
                return fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        }
        // Textures are uploaded as ARGB4444 whenever ARGB8888 is missing; that case keeps its
        // warning.
        textures_argb8888 = has_8888;
        // Two 64 x 64 textures are used: the first for the blend tests and the second for the
        // clipping test.
        textures_[0] = renderer_->create_texture(kTestPieceSize, kTestPieceSize, reason);
        throw_if(!textures_[0], "CreateSurface (TextureSurface1)", reason);
        textures_[1] = renderer_->create_texture(kTestPieceSize, kTestPieceSize, reason);
        throw_if(!textures_[1], "CreateSurface (TextureSurfacd2)", reason);
        return true;
    } catch (const TestException& e) {
        return fail(e.what());
    }
}

// Judges only the top-left 10 x 10 pixels. Any pixel far from expected fails the test, while a
// window that is near but not exactly uniform only sets a warning.
bool D3DTester::judge(uint32_t expected, const char* failure_text, const char* uniform_text) {
    int32_t far = 0;
    const bool uniform = result_image.count_far_from(expected, far, 10, 10);
    if (far > 0)
        return fail(failure_text);
    if (!uniform)
        warning = uniform_text;
    return true;
}

// Draws a 64 x 64 fill of first tinted by first_vertex over black, then a fill of second tinted by
// second_vertex over it. The result is copied back and judged against expected.
bool D3DTester::render_test(int blend, uint32_t first, uint32_t first_vertex, uint32_t second,
                            uint32_t second_vertex, uint32_t expected, const char* failure_text,
                            const char* uniform_text) {
    try {
        ++renders;
        std::string reason;
        throw_if(!renderer_->clear(0xFF000000u, reason), "Clear", reason);
        renderer_->set_blend(render_blend(blend));
        // Nearest filtering keeps the flat fills exact.
        renderer_->set_linear_filter(false);
        D3DTestImage image;
        image.resize(kTestPieceSize, kTestPieceSize);
        image.fill(first);
        std::string error;
        if (!image.draw(*renderer_, textures_[0], textures_argb8888, 0, 0, Color(first_vertex), error))
            throw TestException(error);
        image.fill(second);
        if (!image.draw(*renderer_, textures_[0], textures_argb8888, 0, 0, Color(second_vertex), error))
            throw TestException(error);
        throw_if(!renderer_->flush(reason), "EndScene", reason);
        copy_target();
    } catch (const TestException& e) {
        return fail(e.what());
    }
    return judge(expected, failure_text, uniform_text);
}

bool D3DTester::test_clipping() {
    try {
        ++renders;
        std::string reason;
        throw_if(!renderer_->clear(0xFF000000u, reason), "Clear", reason);
        renderer_->set_blend(render_blend(kBlendAlpha));
        D3DTestImage image;
        image.resize(kTestPieceSize, kTestPieceSize);
        image.fill_stripes();
        std::string error;
        // Drawn at (-2, -2) so its first two rows and columns fall outside the target. Target
        // column 0 then shows image column 2, which is black, so the stripe parity is unchanged.
        if (!image.draw(*renderer_, textures_[1], textures_argb8888, -2, -2, Color(0xFFFFFFFFu), error))
            throw TestException(error);
        throw_if(!renderer_->flush(reason), "EndScene", reason);
        copy_target();
    } catch (const TestException& e) {
        return fail(e.what());
    }
    // 62 x 62 is the visible part of the 64 x 64 image. Wrong stripes only warn, and the test
    // still passes.
    if (result_image.count_stripe_errors(62, 62, 0, 0) > 0)
        warning = "Clip problem detected.";
    return true;
}

bool D3DTester::run_render_tests() {
    if (!renderer_)
        return fail("DXError - CreateDevice: no device");
    // Stops at the first failing test. Opaque blue under 50% red gives about 0x80 red and 0x7F
    // blue, within tolerance of 0x7F007F. 0x40 grey added to 0x40 grey gives 0x80. Grey 0x80 at
    // alpha 0x80 adds about 0x40. In the last blend test the 0x80 alpha comes from the vertex
    // colour instead of the texture.
    return render_test(kBlendAlpha, 0xFF0000FFu, 0xFFFFFFFFu, 0x80FF0000u, 0xFFFFFFFFu, 0x7F007Fu,
                       "Alpha blend Not Supported", "Alpha blend test not uniform.") &&
           render_test(kBlendOneOne, 0xFF404040u, 0xFFFFFFFFu, 0xFF404040u, 0xFFFFFFFFu, 0x808080u,
                       "Additive blend not supported.", "Additive blend test not uniform.") &&
           render_test(kBlendAlphaOne, 0xFF404040u, 0xFFFFFFFFu, 0x80808080u, 0xFFFFFFFFu, 0x808080u,
                       "AlphaAdd blend not supported.", "AlphaAdd blend test not uniform.") &&
           render_test(kBlendAlpha, 0xFF0000FFu, 0xFFFFFFFFu, 0xFFFF0000u, 0x80FFFFFFu, 0x7F007Fu,
                       "AlphaModulated blend not supported.",
                       "AlphaModulated blend test not uniform.") &&
           test_clipping();
}

void D3DTester::test(const AdapterIdentity& adapter, VerdictSettings* settings, bool playing,
                     const DemoSync& demo_sync) {
    if (!playing) {
        store_needed = false;
        bool ran = prepare(adapter, settings);
        if (ran)
            ran = run_render_tests();
        // When prepare stopped before store_needed was set (not enough memory, or a stored success
        // applied), the verdict is still written. new_verdict then becomes true only when no
        // failure reason was stored before.
        if (!ran && !store_needed) {
            SettingsValue v;
            new_verdict = !(settings && settings->read(kFailureReason, v));
            store_needed = true;
        }
        if (store_needed)
            write_verdict();
        release_all();
    }
    // In playback nothing runs. demo_sync receives failure_reason, warning and new_verdict as they
    // stand.
    if (demo_sync)
        demo_sync(failure_reason, warning, new_verdict);
}

}  // namespace Lark
