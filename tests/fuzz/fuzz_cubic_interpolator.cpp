// The spline's stream form: a spline built from the input's bytes must read
// back equal to what was written, and the input read as a stream (damaged
// records, absurd counts, unsorted knots) must fail cleanly or give a spline
// that evaluates without crashing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gui/play/cubic_interpolator.h"
#include "tovre/exception.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"

namespace {

namespace io = tovre::io;
using Spline = g::CubicInterpolator<tovre::math::Point2f>;

float take(const std::uint8_t*& p, const std::uint8_t* end) {
    std::uint16_t v = 0;
    if (end - p >= 2) {
        std::memcpy(&v, p, 2);
        p += 2;
    }
    return float(v) / 64.0f - 400.0f;
}

void round_trip(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t* p = data;
    const std::uint8_t* end = data + size;
    Spline a;
    a.set_tcb(take(p, end) / 400.0f, take(p, end) / 400.0f, take(p, end) / 400.0f);
    if (size % 2) a.set_end_tangents({take(p, end), take(p, end)}, {take(p, end), take(p, end)});
    float t = 0.0f;
    while (end - p >= 4) {
        const tovre::math::Point2f v{take(p, end), take(p, end)};
        t += std::fabs(v.x) / 10.0f;
        a.add_knot(v, t);
    }
    const float probe = t / 2;
    const tovre::math::Point2f before = a.evaluate(probe);

    io::MemBuf buf;
    {
        io::OStream out(&buf);
        out.write_header();
        io::write_object(out, &a);
        out.flush();
    }
    io::IStream in(&buf);
    in.read_header();
    std::unique_ptr<Spline> b;
    io::read_object(in, b);
    if (!b || b->size() != a.size()) std::abort();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (b->knots()[i].value != a.knots()[i].value || b->knots()[i].t != a.knots()[i].t) std::abort();
    const tovre::math::Point2f after = b->evaluate(probe);
    if (!(after == before) && !(std::isnan(before.x) || std::isnan(before.y))) std::abort();
}

void read_damaged(const std::uint8_t* data, std::size_t size) {
    io::MemBuf buf;
    buf.sputn(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    io::IStream in(&buf);
    in.set_mask(0);
    in.read_header();
    std::unique_ptr<Spline> s;
    io::read_object(in, s);
    if (s) {
        // Read whole or failed: either way it evaluates.
        (void)s->evaluate(0.0f);
        (void)s->evaluate(s->last_t() / 2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    round_trip(data, size);
    read_damaged(data, size);
    return 0;
}
