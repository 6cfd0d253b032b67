// Image blitters into a locked 16- or 32-bit surface: the volatile blend,
// the opaque copy, the run-length blend with its white, grey and tinted
// members, the additive and multiply draws, each per destination depth.
#include <algorithm>
#include <cstring>
#include <vector>

#include "framework/display/blit_kernels.h"
#include "framework/graphics/blend_rows.h"

namespace Lark::blit {

namespace {

// Multiplying by 0x10001 puts a copy of the 16-bit pixel in both halves of the word, and K then
// keeps the bits each field is worked on. The products that follow, a factor of at most 32 then a
// shift right by 5, rely on the masked fields having room above them; fold ORs the two halves back
// into 16 bits.
inline uint32_t spread(uint32_t p, uint32_t K) { return (p * 0x10001u) & K; }
inline uint32_t fold(uint32_t q) { return (q | (q >> 16)) & 0xFFFF; }

// Walks the rectangle run by run: fn(dest row, source index of the run's
// first pixel, offset in the row, run length, first native value). The
// destination of row offset i is column x + i, or x + width - 1 - i mirrored.
template <typename P, typename Fn>
void walk_runs(const Target& t, const Source& s, int32_t y, const IntRect& sr, Fn fn) {
    // The run length is read at the run's first pixel and clamped to at least 1 and to what is
    // left of the row. For example, at i = 7 of a 10-wide rectangle a stored 5 becomes 3, and a
    // stored 0 becomes 1 so the loop still advances.
    for (int32_t j = 0; j < sr.height; ++j) {
        const size_t src_row = size_t(sr.y + j) * size_t(s.stride) + size_t(sr.x);
        P* drow = row_of<P>(t, y + j);
        int32_t i = 0;
        while (i < sr.width) {
            const int32_t run = std::min<int32_t>(std::max<int32_t>(s.runs[src_row + size_t(i)], 1),
                                                  sr.width - i);
            fn(drow, src_row + size_t(i), i, run, s.at(src_row + size_t(i)));
            i += run;
        }
    }
}

// A 32-bit draw through a row kernel, row by row: kernel(destination,
// source, length) from the source row or, for index bytes and mirrored
// draws, from a copy of its native values in the destination's order. The
// kernels skip pixel by pixel what the run-length data skips run by run (a
// run holds pixels of one class), so the rows need no runs.
template <bool Mirror, typename Kernel>
void rows_through_kernel(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr, Kernel kernel) {
    // Only a plain, unmirrored native source can be handed to the kernel in place; the copy buffer
    // stays empty then and is otherwise filled anew for each row.
    const bool direct = !Mirror && !s.index;
    std::vector<uint32_t> copy(direct ? 0 : size_t(sr.width));
    for (int32_t j = 0; j < sr.height; ++j) {
        const size_t src_row = size_t(sr.y + j) * size_t(s.stride) + size_t(sr.x);
        const uint32_t* from = s.native + src_row;
        if (!direct) {
            for (int32_t k = 0; k < sr.width; ++k)
                copy[size_t(Mirror ? sr.width - 1 - k : k)] = s.at(src_row + size_t(k));
            from = copy.data();
        }
        kernel(row_of<uint32_t>(t, y + j) + x, from, sr.width);
    }
}

// The run-length blend: transparent runs skipped, opaque runs through
// `opaque(d, s)`, partial runs through `partial(d, s)`.
template <typename P, bool Mirror, typename Opaque, typename Partial>
void blend_runs(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                Opaque opaque, Partial partial) {
    // Mirrored, row offset i is written at last - i. With x = 10 and width 4, offset 0 goes to
    // column 13 and offset 3 to column 10.
    const int32_t last = x + sr.width - 1;
    walk_runs<P>(t, s, y, sr, [&](P* drow, size_t src, int32_t i, int32_t run, uint32_t first) {
        // The class of the whole run is taken from its first value. A top byte of zero skips it, a
        // top byte of 0xFF sends every pixel through `opaque`, and anything else goes through
        // `partial`.
        if (first < 0x1000000u)
            return;
        if (first >= 0xFF000000u) {
            for (int32_t k = 0; k < run; ++k) {
                P& d = drow[Mirror ? last - (i + k) : x + i + k];
                d = P(opaque(uint32_t(d), s.at(src + size_t(k))));
            }
        } else {
            for (int32_t k = 0; k < run; ++k) {
                P& d = drow[Mirror ? last - (i + k) : x + i + k];
                d = P(partial(uint32_t(d), s.at(src + size_t(k))));
            }
        }
    });
}

// Blends the run-length source through one of four paths. Opaque white passes values through; a
// grey tint with a packed 16-bit format uses K, a grey tint on 32 bits uses two masks, and any
// other tint or format works per mask.
template <typename P, bool Mirror>
void blend_members(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                   const Color& c) {
    const DisplayFormat& f = *t.format;
    const uint32_t K = f.spread_mask();
    const uint32_t m0 = f.mask[0], m1 = f.mask[1], m2 = f.mask[2];
    const bool wide = sizeof(P) == 4;
    if (c == opaque_white) {
        // This return comes before the `wide` test below, so 32-bit targets with white never reach
        // blend_runs.
        if constexpr (sizeof(P) == 4) {
            // The row kernels draw the same pixels.
            rows_through_kernel<Mirror>(t, s, x, y, sr, blend_detail::blend_kernels().over_premultiplied);
            return;
        }
        if (wide) {
            blend_runs<P, Mirror>(
                t, s, x, y, sr, [](uint32_t, uint32_t v) { return v; },
                [](uint32_t d, uint32_t v) {
                    // The destination is scaled by 256 minus the source alpha and the source is
                    // added unscaled, as a premultiplied value. Alpha 0x80 gives k = 128, which
                    // halves each destination channel before the source is added.
                    const uint32_t k = 256 - (v >> 24);
                    return v + ((((d & 0xFF00FFu) * k) >> 8) & 0xFF00FFu) +
                           ((((d & 0xFF00u) * k) >> 8) & 0xFF00u);
                });
        } else if (K) {
            blend_runs<P, Mirror>(
                t, s, x, y, sr, [](uint32_t, uint32_t v) { return v & 0xFFFF; },
                [K](uint32_t d, uint32_t v) {
                    const uint32_t fct = (256 - (v >> 24)) >> 3;
                    const uint32_t q = ((spread(d, K) * fct) >> 5) & K;
                    return (fold(q) + v) & 0xFFFF;
                });
        } else {
            blend_runs<P, Mirror>(
                t, s, x, y, sr, [](uint32_t, uint32_t v) { return v & 0xFFFF; },
                [=](uint32_t d, uint32_t v) {
                    const uint32_t k = 256 - (v >> 24);
                    return (v + ((((d & m0) * k) >> 8) & m0) + ((((d & m1) * k) >> 8) & m1) +
                            ((((d & m2) * k) >> 8) & m2)) & 0xFFFF;
                });
        }
        return;
    }
    // Each tint channel is scaled by the colour's alpha. Alpha 255 with red 128 gives 128, and
    // alpha 128 with red 255 also gives 128.
    const uint32_t A = uint32_t(c.alpha);
    const uint32_t tc[3] = {A * uint32_t(c.red) / 255, A * uint32_t(c.green) / 255,
                            A * uint32_t(c.blue) / 255};
    const bool grey = tc[0] == tc[1] && tc[1] == tc[2];
    const uint32_t tg = tc[0];
    // The destination's share falls with both the tint's alpha and the pixel's. With A = 255 and a
    // pixel alpha of 255, k is 1.
    auto k_of = [A](uint32_t v) { return 256 - A * (v >> 24) / 255; };
    if (grey && !wide && K) {
        // The grey value drops to 5 bits to match the shift right by 5 in the spread arithmetic.
        const uint32_t t5 = tg >> 3;
        auto mix = [=](uint32_t d, uint32_t v) {
            const uint32_t k = k_of(v);
            return fold((((spread(v, K) * t5) + spread(d, K) * (k >> 3)) >> 5) & K);
        };
        // Only a fully opaque tint can overwrite opaque runs outright; below 255, the destination
        // still shows through them, so both classes go through `mix`.
        if (A == 255)
            blend_runs<P, Mirror>(
                t, s, x, y, sr, [=](uint32_t, uint32_t v) { return fold(((spread(v, K) * t5) >> 5) & K); },
                mix);
        else
            blend_runs<P, Mirror>(t, s, x, y, sr, mix, mix);
        return;
    }
    if (grey && wide) {
        auto mix = [=](uint32_t d, uint32_t v) {
            const uint32_t k = k_of(v);
            return ((((d & 0xFF00u) * k + (v & 0xFF00u) * tg) >> 8) & 0xFF00u) |
                   ((((d & 0xFF00FFu) * k + (v & 0xFF00FFu) * tg) >> 8) & 0xFF00FFu);
        };
        if (A == 255)
            blend_runs<P, Mirror>(
                t, s, x, y, sr,
                [=](uint32_t, uint32_t v) {
                    return ((((v & 0xFF00u) * tg) >> 8) & 0xFF00u) |
                           ((((v & 0xFF00FFu) * tg) >> 8) & 0xFF00FFu);
                },
                mix);
        else
            blend_runs<P, Mirror>(t, s, x, y, sr, mix, mix);
        return;
    }
    const uint32_t t0 = tc[0], t1 = tc[1], t2 = tc[2];
    auto mix = [=](uint32_t d, uint32_t v) {
        const uint32_t k = k_of(v);
        return ((((d & m0) * k + (v & m0) * t0) >> 8) & m0) + ((((d & m1) * k + (v & m1) * t1) >> 8) & m1) +
               ((((d & m2) * k + (v & m2) * t2) >> 8) & m2);
    };
    if (A == 255)
        blend_runs<P, Mirror>(
            t, s, x, y, sr,
            [=](uint32_t, uint32_t v) {
                return ((((v & m0) * t0) >> 8) & m0) + ((((v & m1) * t1) >> 8) & m1) +
                       ((((v & m2) * t2) >> 8) & m2);
            },
            mix);
    else
        blend_runs<P, Mirror>(t, s, x, y, sr, mix, mix);
}

// Adds the source to the target, white or tinted. On 32-bit formats with byte channels it goes
// through the row kernels; otherwise it works pixel by pixel through the format's saturation
// tables.
template <typename P, bool Mirror>
void additive_t(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                const Color& c) {
    const DisplayFormat& f = *t.format;
    const bool white = c == opaque_white;
    const uint32_t A = uint32_t(c.alpha);
    const uint32_t tc[3] = {A * uint32_t(c.red) / 255, A * uint32_t(c.green) / 255,
                            A * uint32_t(c.blue) / 255};
    // The additive blit adds each source channel (tinted: times the colour's
    // channel and alpha) to the target's through the saturation tables; on
    // byte channels those clamp at 255, so it is a saturating add of bytes,
    // which the row kernels do.
    if constexpr (sizeof(P) == 4) {
        if (f.has_byte_channels()) {
            const blend_detail::BlendKernels& kernels = blend_detail::blend_kernels();
            uint32_t tint = 0;
            for (int ch = 0; ch < 3; ++ch)
                tint |= tc[ch] << f.shift[ch];
            rows_through_kernel<Mirror>(
                t, s, x, y, sr, [&](uint32_t* to, const uint32_t* from, int32_t n) {
                    if (white)
                        kernels.add(to, from, n);
                    else
                        kernels.add_tinted(to, from, n, tint);
                });
            return;
        }
    }
    const int32_t* T[3] = {f.saturation[0].data(), f.saturation[1].data(), f.saturation[2].data()};
    const int32_t last = x + sr.width - 1;
    walk_runs<P>(t, s, y, sr, [&](P* drow, size_t src, int32_t i, int32_t run, uint32_t first) {
        // A run whose first value has no colour bits adds nothing and is skipped, relying on a
        // run's pixels sharing its first pixel's class.
        if ((first & 0xFFFFFFu) == 0)
            return;
        for (int32_t k = 0; k < run; ++k) {
            P& dp = drow[Mirror ? last - (i + k) : x + i + k];
            const uint32_t d = dp, v = s.at(src + size_t(k));
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = f.mask[ch];
                const int32_t h = f.shift[ch];
                // The index is the sum of the two channel values and can pass the channel's
                // largest value; the saturation table maps it back into range. Tinted, the source
                // channel is first scaled by tc/256.
                const uint32_t idx = white ? ((d & m) + (v & m)) >> h
                                           : ((d & m) >> h) + tc[ch] * ((v & m) >> h) / 256;
                out |= uint32_t(T[ch][idx]) << h;
            }
            dp = P(out);
        }
    });
}

// Multiplies each destination channel by the source's, row by row; this draw has no mirrored form.
template <typename P>
void multiply_t(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr) {
    const DisplayFormat& f = *t.format;
    walk_runs<P>(t, s, y, sr, [&](P* drow, size_t src, int32_t i, int32_t run, uint32_t first) {
        if ((first & 0xFFFFFFu) == 0)
            return;
        for (int32_t k = 0; k < run; ++k) {
            P& dp = drow[x + i + k];
            const uint32_t d = dp, v = s.at(src + size_t(k));
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const uint32_t m = f.mask[ch];
                const int32_t h = f.shift[ch];
                // The product is shifted down by the format's count for that channel. With a count
                // of 5, 31 times 31 is 961, which becomes 30.
                out |= ((((d & m) >> h) * ((v & m) >> h)) >> f.count[ch]) << h;
            }
            dp = P(out);
        }
    });
}

// Blends an ARGB source pixel by pixel toward its colour at its alpha, moving each destination
// field by (source - destination) * a / 256. It reads every pixel, so runs are not used.
template <typename P>
void volatile_t(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr) {
    const DisplayFormat& f = *t.format;
    const uint32_t K = f.spread_mask();
    const bool wide = sizeof(P) == 4;
    // The two-mask and spread forms are used only when red sits high and the depth allows them;
    // every other format takes the per-channel loop.
    const bool packed = f.red_high && (wide || K);
    for (int32_t j = 0; j < sr.height; ++j) {
        const size_t src_row = size_t(sr.y + j) * size_t(s.stride) + size_t(sr.x);
        P* drow = row_of<P>(t, y + j) + x;
        for (int32_t i = 0; i < sr.width; ++i) {
            const uint32_t c = s.argb_at(src_row + size_t(i));
            const uint32_t a = c >> 24, d = drow[i];
            uint32_t out = 0;
            if (packed && !wide) {
                const uint32_t sd = spread(d, K);
                // The alpha drops to 5 bits to match the shift right by 5.
                out = fold((sd + (((spread(f.from_argb(c), K) - sd) * (a >> 3)) >> 5)) & K);
            } else if (packed) {
                for (uint32_t mask : {0xFF00FFu, 0xFF00u})
                    out |= ((d & mask) + ((((c & mask) - (d & mask)) * a) >> 8)) & mask;
            } else {
                for (int ch = 0; ch < 3; ++ch) {
                    const uint32_t m = f.mask[ch];
                    // ARGB holds red, green and blue at shifts 16, 8 and 0, which is the order ch
                    // 0, 1 and 2 takes them.
                    const uint32_t c8 = (c >> (16 - 8 * ch)) & 0xFF;
                    // On 32 bits c8*a/256 is taken first so that m times it stays below 2^32 even
                    // for a field as high as 0xFF0000; on 16 bits the fuller product fits and
                    // keeps more precision. The m/2 term rounds.
                    if (wide)
                        out += (((d & m) * (256 - a) + m * (c8 * a / 256) + m / 2) >> 8) & m;
                    else
                        out += (((d & m) * (256 - a) + m / 2 + m * c8 * a / 256) >> 8) & m;
                }
            }
            drow[i] = P(out);
        }
    }
}

// Copies source values over the destination; `keyed` leaves the pixels whose value has a zero top
// byte untouched.
template <typename P>
void copy_t(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr, bool keyed) {
    for (int32_t j = 0; j < sr.height; ++j) {
        const size_t src_row = size_t(sr.y + j) * size_t(s.stride) + size_t(sr.x);
        P* drow = row_of<P>(t, y + j) + x;
        if (!s.index && !keyed) {
            // The common case: a straight row of native values (a plain
            // copy on 32 bits).
            const uint32_t* __restrict from = s.native + src_row;
            P* __restrict to = drow;
            const int32_t n = sr.width;
            if constexpr (sizeof(P) == 4) {
                // On 32 bits the native values are the destination's pixels, so a row is one
                // memcpy; on 16 bits each value is narrowed to P.
                std::memcpy(to, from, size_t(n) * 4);
            } else {
                for (int32_t i = 0; i < n; ++i)
                    to[i] = P(from[i]);
            }
            continue;
        }
        for (int32_t i = 0; i < sr.width; ++i) {
            const uint32_t v = s.at(src_row + size_t(i));
            // Index sources and keyed copies go through s.at pixel by pixel. Unkeyed, every pixel
            // is written.
            if (!keyed || v >= 0x1000000u)
                drow[i] = P(v);
        }
    }
}

}  // namespace

// Targets that are neither 16 nor 32 bits are left unchanged; the same holds for the dispatchers
// below.
void image_volatile(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr) {
    if (t.format->bits == 16)
        volatile_t<uint16_t>(t, s, x, y, sr);
    else if (t.format->bits == 32)
        volatile_t<uint32_t>(t, s, x, y, sr);
}

void image_copy(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                bool keyed) {
    if (t.format->bits == 16)
        copy_t<uint16_t>(t, s, x, y, sr, keyed);
    else if (t.format->bits == 32)
        copy_t<uint32_t>(t, s, x, y, sr, keyed);
}

void image_blend(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                 const Color& c, bool mirrored) {
    // The mirroring flag is turned into a template argument here, so the per-pixel loops do not
    // test it.
    if (t.format->bits == 16)
        mirrored ? blend_members<uint16_t, true>(t, s, x, y, sr, c)
                 : blend_members<uint16_t, false>(t, s, x, y, sr, c);
    else if (t.format->bits == 32)
        mirrored ? blend_members<uint32_t, true>(t, s, x, y, sr, c)
                 : blend_members<uint32_t, false>(t, s, x, y, sr, c);
}

void image_additive(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr,
                    const Color& c, bool mirrored) {
    if (t.format->bits == 16)
        mirrored ? additive_t<uint16_t, true>(t, s, x, y, sr, c)
                 : additive_t<uint16_t, false>(t, s, x, y, sr, c);
    else if (t.format->bits == 32)
        mirrored ? additive_t<uint32_t, true>(t, s, x, y, sr, c)
                 : additive_t<uint32_t, false>(t, s, x, y, sr, c);
}

void image_multiply(const Target& t, const Source& s, int32_t x, int32_t y, const IntRect& sr) {
    if (t.format->bits == 16)
        multiply_t<uint16_t>(t, s, x, y, sr);
    else if (t.format->bits == 32)
        multiply_t<uint32_t>(t, s, x, y, sr);
}

}  // namespace Lark::blit
