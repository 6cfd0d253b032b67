// The live-tunable source parser (a developer aid) over a source file of
// arbitrary bytes: two sites are registered on each of the first lines, the
// file is reloaded, and every site's value is read as each kind of constant
// a site can have. Nothing crashes or is undefined, whatever the numbers;
// an integer site reading a real gets it truncated and held in its range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "framework/demo/tunables.h"
#include "tests/common/fuzz_workdir.h"

namespace {

void fail(const char* what, double value) {
    std::fprintf(stderr, "fuzz_tunables: %s (%g)\n", what, value);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static varnok_test::FuzzWorkDir dir;
    if (size > (1u << 16)) return 0;
    const std::string path = dir.put_input("site.cpp", std::string(reinterpret_cast<const char*>(data), size));
    Lark::TunableRegistry registry;
    registry.names()["kWidth"] = 640;
    Lark::TunableValue* values[64] = {};
    for (int i = 0; i < 64; ++i) values[i] = &registry.register_tunable_site(path, i, i / 2 + 1);
    registry.reload_tunable_constants([](const std::string&, const std::string&) {});
    for (Lark::TunableValue* v : values) {
        (void)v->read(true);
        (void)v->read(std::int8_t(0));
        (void)v->read(std::uint16_t(0));
        (void)v->read(0.0f);
        (void)v->read(0.0);
        (void)v->read("compiled");
        const std::int32_t i = v->read(std::int32_t(0));
        const std::int64_t l = v->read(std::int64_t(0));
        if (v->overridden && v->kind == Lark::TunableValue::Kind::real) {
            const double t = std::trunc(v->real_value);
            if (t >= -2147483648.0 && t <= 2147483647.0 && double(i) != t) fail("a real read as an int", v->real_value);
            if (t > 2147483647.0 && i != INT32_MAX) fail("a large real did not stop at the top", v->real_value);
            if (t < -2147483648.0 && i != INT32_MIN) fail("a large negative real did not stop at the bottom", v->real_value);
            if (std::isnan(v->real_value) && (i != 0 || l != 0)) fail("not a number read as a number", 0);
        }
    }
    return 0;
}
