// Object streams: writing and reading 100,000 small objects held by shared
// references (every object written once in full and referenced once more),
// against a plain memcpy of the same bytes in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/shared_ref.h"

namespace {

namespace io = tovre::io;

constexpr int object_count = 100000;

struct Item : io::Object {
    std::int32_t id = 0;
    float x = 0, y = 0;
    std::uint8_t flags = 0;
    void write(io::OStream& out) const override {
        io::write_byte(out, 1);
        io::write(out, id);
        io::write(out, x);
        io::write(out, y);
        io::write(out, flags);
    }
    void read(io::IStream& in) override {
        std::uint8_t version = 0;
        io::read(in, version);
        io::read(in, id);
        io::read(in, x);
        io::read(in, y);
        io::read(in, flags);
    }
};
TOVRE_REGISTER_FACTORY(Item, "class tovre::bench::Item");

std::vector<tovre::SharedRef<Item>> make_items() {
    std::vector<tovre::SharedRef<Item>> items;
    items.reserve(object_count);
    for (int i = 0; i < object_count; ++i) {
        auto* item = new Item;
        item->id = i;
        item->x = static_cast<float>(i) * 0.5f;
        item->y = -item->x;
        item->flags = static_cast<std::uint8_t>(i);
        items.emplace_back(item);
    }
    return items;
}

// Every object in full, then a reference to an earlier one.
void write_items(io::OStream& out, const std::vector<tovre::SharedRef<Item>>& items) {
    out.write_header();
    for (std::size_t i = 0; i < items.size(); ++i) {
        io::write_shared_ref(out, items[i]);
        io::write_shared_ref(out, items[i / 2]);
    }
}

const std::vector<tovre::SharedRef<Item>>& items() {
    static const auto all = make_items();
    return all;
}

// The bytes of the stream, written once.
const io::MemBuf& written() {
    static io::MemBuf buf;
    static const bool done = [] {
        io::OStream out(&buf);
        write_items(out, items());
        return out.good();
    }();
    if (!done) std::abort();
    return buf;
}

void BM_ObjectStreamWrite(benchmark::State& state) {
    const auto& all = items();
    std::size_t bytes = 0;
    for (auto _ : state) {
        io::MemBuf buf;
        io::OStream out(&buf);
        write_items(out, all);
        if (!out.good()) state.SkipWithError("write failed");
        bytes = buf.size();
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ObjectStreamWrite)->Unit(benchmark::kMillisecond);

void BM_ObjectStreamRead(benchmark::State& state) {
    const io::MemBuf& source = written();
    const std::size_t bytes = source.size();
    io::MemBuf buf;
    buf.sputn(source.data(), static_cast<std::streamsize>(bytes));
    std::vector<tovre::SharedRef<Item>> back(2 * object_count);
    for (auto _ : state) {
        buf.pubseekpos(0, std::ios_base::in);
        {
            io::IStream in(&buf);
            in.read_header();
            for (auto& ref : back) io::read_shared_ref(in, ref);
            if (!in.good() || back[3].get() != back[0].get()) state.SkipWithError("read failed");
        }
        for (auto& ref : back) ref.release();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ObjectStreamRead)->Unit(benchmark::kMillisecond);

// The physical bound: copying the same bytes.
void BM_MemcpySameBytes(benchmark::State& state) {
    const io::MemBuf& source = written();
    const std::size_t bytes = source.size();
    std::vector<char> target(bytes);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
