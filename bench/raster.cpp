// Software triangle rasteriser throughput, in megapixels per second of
// covered destination pixels, for the fast fillers ("fast"), the plain
// per-pixel model ("model") and, when built with pixman, pixman drawing the
// same picture ("pixman"): a transformed PIXMAN_OP_OVER composite whose
// destination is clipped to exactly the pixels the quad covers, so both
// sides write the same pixels (pixman is handed the coverage for free).
//
// Run with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// --benchmark_report_aggregates_only=true and read the "max" rows (the best
// rate of the repetitions, which other load can only lower) or the medians.
// Cases:
//   identity   256x256 opaque image, identity matrix with the half-pixel shift
//   rotate     the same rotated by 30 degrees
//   scale      scaled 2.5x, clipped by the 800x600 screen
//   sprite     256x256 sprite with alpha and transparency, rotated 30 degrees
//   alpha      the sprite under a draw alpha of 128 over an opaque and over a
//              half-transparent destination (the dividing blend)
//   smooth     smoothing, rotated 30 degrees and scaled 1.3
//   vcolour    a textured triangle list with vertex colours
//   colour     an untextured quad with vertex colours
//   many       2000 small rotated sprites (per-call cost)
//   large      a 2048x2048 image rotated and scaled 0.35 (cache behaviour)
#include "framework/raster/raster.h"
#include "framework/raster/raster_fillers.h"
#include "framework/raster/raster_reference.h"

#include <benchmark/benchmark.h>

#if defined(VARNOK_HAVE_PIXMAN)
#include <pixman.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace Lark;

constexpr int screen_w = 800, screen_h = 600;
constexpr double pi = 3.14159265358979323846;

// ---------------------------------------------------------------------------
// Images

struct Image {
    int w = 0, h = 0;
    std::vector<uint32_t> pixels;
    bool alpha = false, transparency = false;
};

Image make_opaque(int size, uint32_t seed) {
    Image im;
    im.w = im.h = size;
    im.pixels.resize(size_t(size) * size);
    std::mt19937 rng(seed);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            im.pixels[size_t(y) * size + x] = 0xFF000000u | (uint32_t(x * 255 / size) << 16) |
                                               (uint32_t(y * 255 / size) << 8) | (rng() & 0x3F);
    return im;
}

// 30% transparent, 40% partial alpha, 30% opaque, in blobs as a sprite has.
Image make_sprite(int size, uint32_t seed) {
    Image im = make_opaque(size, seed);
    const double c = size / 2.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - c, y + 0.5 - c) / c;  // 0 centre .. 1.41 corner
            uint32_t a;
            if (d < 0.62) a = 255;
            else if (d < 1.0) a = uint32_t(255 * (1.0 - (d - 0.62) / 0.38)) | 1;
            else a = 0;
            uint32_t& p = im.pixels[size_t(y) * size + x];
            p = (a << 24) | (p & 0xFFFFFF);
        }
    im.alpha = im.transparency = true;
    return im;
}

const Image& opaque256() { static Image i = make_opaque(256, 1); return i; }
const Image& sprite256() { static Image i = make_sprite(256, 2); return i; }
const Image& sprite32() { static Image i = make_sprite(32, 3); return i; }
const Image& opaque2048() { static Image i = make_opaque(2048, 4); return i; }

// ---------------------------------------------------------------------------
// Destinations

struct Format {
    const char* name;
    int32_t code;
    int pixel_size;
};
const Format argb{"argb8888", 0x8888, 4}, rgb888{"rgb888", 0x888, 4}, rgb565{"rgb565", 0x565, 2},
    rgb555{"rgb555", 0x555, 2};

struct Screen {
    Format format;
    std::vector<uint8_t> bytes;
    int pitch;
    explicit Screen(const Format& f, uint32_t fill) : format(f), bytes(size_t(screen_w) * screen_h * f.pixel_size), pitch(screen_w * f.pixel_size) {
        for (size_t i = 0; i < bytes.size(); i += size_t(f.pixel_size)) {
            if (f.pixel_size == 4) std::memcpy(&bytes[i], &fill, 4);
            else { const uint16_t v = uint16_t(fill); std::memcpy(&bytes[i], &v, 2); }
        }
    }
};

// ---------------------------------------------------------------------------
// Draws

// A transform of the image: rotation, scale and centre position.
struct Placement {
    double angle = 0, scale = 1, cx = 400, cy = 300;
};

// The quad that a matrix draw hands the rasteriser: corners of the image
// around its centre, transformed, moved by the position less half a pixel.
void quad_of(const Image& im, const Placement& p, RasterVertex out[4], uint32_t colour = 0xFFFFFFFF) {
    const double c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
    const double hw = im.w / 2.0, hh = im.h / 2.0;
    const double cx[4] = {-hw, hw, -hw, hw}, cy[4] = {-hh, -hh, hh, hh};
    const float u[4] = {0, 1, 0, 1}, v[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        out[i] = {float(c * cx[i] - s * cy[i] + p.cx - 0.5), float(s * cx[i] + c * cy[i] + p.cy - 0.5), u[i], v[i],
                  colour};
}

struct DrawCase {
    const Image* image = nullptr;  // null: untextured
    std::vector<Placement> placements;
    RasterColor colour{255, 255, 255, 255};
    bool smoothing = false;
    bool vertex_colours = false;
    bool as_triangles = false;  // a triangle list: each triangle alone, count 3
    uint32_t dest_fill = 0xFF204060;
    // pixman's draw alpha (a solid mask)
    int pixman_mask_alpha = 255;
};

uint32_t vertex_colour(int i) {
    static const uint32_t c[4] = {0xFFFF8040u, 0xC040FF80u, 0x808040FFu, 0xFFFFFFFFu};
    return c[i & 3];
}

void draw_with_table(const DrawCase& d, Screen& screen) {
    RasterTextureView view;
    if (d.image) view = RasterTextureView(d.image->pixels.data(), d.image->w, d.image->h, d.image->alpha, d.image->transparency);
    const RasterRect clip{0, 0, screen_w, screen_h};
    const Image& geometry = d.image ? *d.image : opaque256();
    for (const Placement& p : d.placements) {
        RasterVertex q[4];
        quad_of(geometry, p, q);
        if (d.vertex_colours)
            for (int i = 0; i < 4; ++i) q[i].colour = vertex_colour(i);
        if (d.as_triangles) {
            const RasterVertex t1[3] = {q[0], q[1], q[2]}, t2[3] = {q[1], q[3], q[2]};
            for (const RasterVertex* t : {t1, t2})
                rasterise_triangles(t, 3, d.image ? &view : nullptr, d.colour, 0, clip, screen.bytes.data(), screen.pitch,
                                    screen.format.code, d.smoothing, d.vertex_colours);
        } else {
            rasterise_triangles(q, 4, d.image ? &view : nullptr, d.colour, 0, clip, screen.bytes.data(), screen.pitch,
                                screen.format.code, d.smoothing, d.vertex_colours);
        }
    }
}

// Covered pixels, counted once: the same geometry drawn as an opaque colour.
int64_t covered_pixels(const DrawCase& d) {
    fill_triangle_variant_table();
    Screen s(argb, 0);
    DrawCase c = d;
    c.image = nullptr;
    c.vertex_colours = true;
    c.colour = {255, 255, 255, 255};
    c.smoothing = false;
    RasterTextureView view;
    const RasterRect clip{0, 0, screen_w, screen_h};
    const Image& geometry = d.image ? *d.image : opaque256();
    for (const Placement& p : d.placements) {
        RasterVertex q[4];
        quad_of(geometry, p, q, 0xFFFFFFFF);
        rasterise_triangles(q, 4, nullptr, c.colour, 0, clip, s.bytes.data(), s.pitch, 0x8888, false, true);
    }
    int64_t n = 0;
    for (size_t i = 0; i < s.bytes.size(); i += 4) n += s.bytes[i + 3] != 0;
    return n;
}

void set_rate(benchmark::State& state, int64_t pixels) {
    state.counters["Mpix/s"] = benchmark::Counter(double(pixels) * double(state.iterations()) / 1e6,
                                                  benchmark::Counter::kIsRate);
    state.counters["pixels"] = double(pixels);
}

// The fast fillers: the best set the processor runs, or a named one.
void fill_fast_table(const char* set_name) {
    fill_triangle_variant_table();
    if (!set_name) return;
    for (const auto& set : raster_detail::runnable_filler_sets())
        if (std::strcmp(set.name, set_name) == 0)
            for (int i = 0; i < 128; ++i) raster_variant_table[i] = (*set.table)[size_t(i)];
}

void run_fast(benchmark::State& state, const DrawCase& d, const Format& f, const char* set_name = nullptr) {
    const int64_t pixels = covered_pixels(d);
    fill_fast_table(set_name);
    Screen screen(f, d.dest_fill);
    Screen pristine = screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.bytes = pristine.bytes;
        state.ResumeTiming();
        draw_with_table(d, screen);
        benchmark::DoNotOptimize(screen.bytes.data());
    }
    set_rate(state, pixels);
}

void run_model(benchmark::State& state, const DrawCase& d, const Format& f) {
    const int64_t pixels = covered_pixels(d);
    const auto& model = raster_reference::table();
    for (int i = 0; i < 128; ++i) raster_variant_table[i] = model[size_t(i)];
    Screen screen(f, d.dest_fill);
    Screen pristine = screen;
    for (auto _ : state) {
        state.PauseTiming();
        screen.bytes = pristine.bytes;
        state.ResumeTiming();
        draw_with_table(d, screen);
        benchmark::DoNotOptimize(screen.bytes.data());
    }
    fill_triangle_variant_table();
    set_rate(state, pixels);
}

#if defined(VARNOK_HAVE_PIXMAN)
pixman_format_code_t pixman_format(const Format& f) {
    switch (f.code) {
    case 0x888: return PIXMAN_x8r8g8b8;
    case 0x565: return PIXMAN_r5g6b5;
    case 0x555: return PIXMAN_x1r5g5b5;
    default: return PIXMAN_a8r8g8b8;
    }
}

void run_pixman(benchmark::State& state, const DrawCase& d, const Format& f) {
    const int64_t pixels = covered_pixels(d);
    Screen screen(f, d.dest_fill);
    Screen pristine = screen;
    const Image& im = *d.image;
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, im.w, im.h,
                                                   const_cast<uint32_t*>(im.pixels.data()), im.w * 4);
    pixman_image_t* dst = pixman_image_create_bits(pixman_format(f), screen_w, screen_h,
                                                   reinterpret_cast<uint32_t*>(screen.bytes.data()), screen.pitch);
    pixman_image_t* mask = nullptr;
    if (d.pixman_mask_alpha != 255) {
        const uint16_t a = uint16_t(d.pixman_mask_alpha * 257);
        const pixman_color_t c{a, a, a, a};
        mask = pixman_image_create_solid_fill(&c);
    }
    pixman_image_set_filter(src, d.smoothing ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);

    struct Job {
        pixman_transform_t t;
        int x0, y0, x1, y1;
        pixman_region32_t covered;
    };
    std::vector<Job> jobs;
    // Each quad's covered pixels, as the rasteriser's colour fill finds
    // them, become the destination clip of its composite.
    fill_triangle_variant_table();
    Screen coverage(argb, 0);
    const RasterRect clip{0, 0, screen_w, screen_h};
    std::vector<pixman_box32_t> boxes;
    for (const Placement& p : d.placements) {
        // Destination point (absolute, pixel centres at +0.5) to source point.
        const double c = std::cos(p.angle) / p.scale, s = std::sin(p.angle) / p.scale;
        pixman_f_transform_t ft;
        ft.m[0][0] = c;  ft.m[0][1] = s;  ft.m[0][2] = -(c * p.cx + s * p.cy) + im.w / 2.0;
        ft.m[1][0] = -s; ft.m[1][1] = c;  ft.m[1][2] = -(-s * p.cx + c * p.cy) + im.h / 2.0;
        ft.m[2][0] = 0;  ft.m[2][1] = 0;  ft.m[2][2] = 1;
        Job j;
        pixman_transform_from_pixman_f_transform(&j.t, &ft);
        RasterVertex q[4];
        quad_of(im, p, q);
        double minx = 1e9, miny = 1e9, maxx = -1e9, maxy = -1e9;
        for (const auto& v : q) {
            minx = std::min(minx, double(v.x)); maxx = std::max(maxx, double(v.x));
            miny = std::min(miny, double(v.y)); maxy = std::max(maxy, double(v.y));
        }
        j.x0 = std::max(0, int(std::floor(minx))); j.y0 = std::max(0, int(std::floor(miny)));
        j.x1 = std::min(screen_w, int(std::ceil(maxx)) + 1); j.y1 = std::min(screen_h, int(std::ceil(maxy)) + 1);
        if (j.x1 <= j.x0 || j.y1 <= j.y0) continue;
        RasterVertex white[4];
        quad_of(im, p, white, 0xFFFFFFFF);
        rasterise_triangles(white, 4, nullptr, RasterColor{255, 255, 255, 255}, 0, clip, coverage.bytes.data(),
                            coverage.pitch, 0x8888, false, true);
        boxes.clear();
        for (int y = j.y0; y < j.y1; ++y) {
            uint8_t* row = coverage.bytes.data() + size_t(y) * size_t(coverage.pitch);
            for (int x = j.x0; x < j.x1;) {
                if (row[size_t(x) * 4 + 3] == 0) { ++x; continue; }
                const int start = x;
                while (x < j.x1 && row[size_t(x) * 4 + 3] != 0) std::memset(row + size_t(x++) * 4, 0, 4);
                boxes.push_back({start, y, x, y + 1});
            }
        }
        if (boxes.empty()) continue;
        pixman_region32_init_rects(&j.covered, boxes.data(), int(boxes.size()));
        jobs.push_back(j);
    }
    const pixman_op_t op = PIXMAN_OP_OVER;
    for (auto _ : state) {
        state.PauseTiming();
        screen.bytes = pristine.bytes;
        state.ResumeTiming();
        for (Job& j : jobs) {
            pixman_image_set_transform(src, &j.t);
            pixman_image_set_clip_region32(dst, &j.covered);
            pixman_image_composite32(op, src, mask, dst, j.x0, j.y0, 0, 0, j.x0, j.y0, j.x1 - j.x0, j.y1 - j.y0);
        }
        benchmark::DoNotOptimize(screen.bytes.data());
    }
    for (Job& j : jobs) pixman_region32_fini(&j.covered);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    set_rate(state, pixels);
}
#endif

// ---------------------------------------------------------------------------
// Registration

std::vector<Placement> many_placements() {
    std::mt19937 rng(42);
    std::vector<Placement> v;
    for (int i = 0; i < 2000; ++i)
        v.push_back({double(rng() % 3600) / 10.0 * pi / 180.0, 0.75 + double(rng() % 100) / 200.0,
                     double(rng() % 820) - 10.0, double(rng() % 620) - 10.0});
    return v;
}

struct NamedCase {
    std::string name;
    DrawCase draw;
    Format format;
};
std::vector<NamedCase>& all_cases() {
    static std::vector<NamedCase> v;
    return v;
}

// Each benchmark also reports "max": the best rate of its repetitions, which
// other load on the machine can only lower.
benchmark::internal::Benchmark* with_max(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMicrosecond)->UseRealTime()->ComputeStatistics(
        "max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
}

// With RASTER_COMPARE set in the environment, the fast fillers of every
// filler set the processor runs are measured too ("fast_<set>").
void add(const std::string& name, const DrawCase& d, std::vector<Format> formats, bool with_pixman) {
    const bool compare = std::getenv("RASTER_COMPARE") != nullptr;
    for (const Format& f : formats) {
        all_cases().push_back({name + "/" + f.name, d, f});
        const std::string base = name + "/" + f.name;
        with_max(benchmark::RegisterBenchmark((base + "/fast").c_str(), [d, f](benchmark::State& s) { run_fast(s, d, f); }));
        if (compare)
            for (const auto& set : raster_detail::runnable_filler_sets())
                with_max(benchmark::RegisterBenchmark((base + "/fast_" + set.name).c_str(),
                                                      [d, f, set](benchmark::State& s) { run_fast(s, d, f, set.name); }));
        with_max(benchmark::RegisterBenchmark((base + "/model").c_str(), [d, f](benchmark::State& s) { run_model(s, d, f); }));
#if defined(VARNOK_HAVE_PIXMAN)
        if (with_pixman && d.image)
            with_max(benchmark::RegisterBenchmark((base + "/pixman").c_str(),
                                                  [d, f](benchmark::State& s) { run_pixman(s, d, f); }));
#else
        (void)with_pixman;
#endif
    }
}

const bool registered = [] {
    const std::vector<Format> all = {argb, rgb888, rgb565, rgb555};
    const double r30 = 30.0 * pi / 180.0;
    DrawCase d;

    d = {};
    d.image = &opaque256();
    d.placements = {{0, 1, 400, 300}};
    add("identity", d, all, true);

    d.placements = {{r30, 1, 400, 300}};
    add("rotate", d, all, true);

    d.placements = {{0, 2.5, 400, 300}};
    add("scale", d, all, true);

    d = {};
    d.image = &sprite256();
    d.placements = {{r30, 1, 400, 300}};
    add("sprite", d, all, true);

    d.colour = {128, 255, 255, 255};
    d.pixman_mask_alpha = 128;
    add("alpha_over_opaque", d, {argb}, true);
    d.dest_fill = 0x80204060;
    add("alpha_over_half", d, {argb}, true);

    d = {};
    d.image = &opaque256();
    d.placements = {{r30, 1.3, 400, 300}};
    d.smoothing = true;
    add("smooth", d, all, true);

    d = {};
    d.image = &opaque256();
    d.placements = {{r30, 1, 400, 300}};
    d.vertex_colours = true;
    d.as_triangles = true;
    add("vcolour_opaque", d, {argb}, false);
    d.image = &sprite256();
    add("vcolour_sprite", d, {argb}, false);

    d = {};
    d.placements = {{r30, 1, 400, 300}};
    d.vertex_colours = true;
    add("colour", d, {argb}, false);
    d.colour = {255, 200, 255, 128};
    add("colour_global", d, {argb}, false);

    d = {};
    d.image = &sprite32();
    d.placements = many_placements();
    add("many", d, {argb}, true);

    d = {};
    d.image = &opaque2048();
    d.placements = {{r30, 0.35, 400, 300}};
    add("large", d, {argb}, true);
    return true;
}();

}  // namespace
