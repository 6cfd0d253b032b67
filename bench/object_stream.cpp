// Object streams against Boost.Serialization on the same object graph, in
// one run: 100,000 small objects held by shared references, every object
// written once in full and referenced once more (200,000 references), into
// and out of the same in-memory buffer. A plain memcpy of the stream's bytes
// gives the physical bound.
//
// Reading is timed up to the end of the stream (its tables included); the
// objects read are torn down outside the timing, on both sides.
//
// BM_FirstRead_*: the first read of a process, when nothing has warmed the
// reader's tables yet: each iteration starts this program again in a child
// mode that loads the stream's bytes from a file (untimed) and times one
// read (the processor time of its thread, which other load on the machine
// does not stretch), which it reports back through a file; the iteration's
// time is that read's. The warm BM_Read_* cases repeat reads in one process.
//
// Run with --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
// and read the medians and the "min" rows (the best time of the repetitions,
// which other load on the machine can only raise).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/serialization/shared_ptr.hpp>
#include <boost/shared_ptr.hpp>

#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/system.h"
#include "tovre/factory.h"
#include "tovre/io/filebuf.h"
#include "tovre/io/stream.h"
#include "tovre/shared_ref.h"

namespace {

namespace io = tovre::io;

constexpr int object_count = 100000;

// ---------------------------------------------------------------- ours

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

// Checks what was read against what was written.
template <class Ref>
bool same_graph(const std::vector<Ref>& back) {
    for (std::size_t i = 0; i < back.size(); i += 2) {
        const auto* a = back[i].get();
        const auto* b = back[i + 1].get();
        const std::size_t k = i / 2;
        if (!a || !b || b != back[(k / 2) * 2].get() || a->id != static_cast<std::int32_t>(k) ||
            a->x != static_cast<float>(k) * 0.5f || a->flags != static_cast<std::uint8_t>(k))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- Boost

struct BoostItem {
    std::int32_t id = 0;
    float x = 0, y = 0;
    std::uint8_t flags = 0;
    template <class Archive>
    void serialize(Archive& ar, unsigned /*version*/) {
        ar & id & x & y & flags;
    }
};

std::vector<boost::shared_ptr<BoostItem>> make_boost_items() {
    std::vector<boost::shared_ptr<BoostItem>> v;
    v.reserve(object_count);
    for (int i = 0; i < object_count; ++i) {
        boost::shared_ptr<BoostItem> item(new BoostItem);
        item->id = i;
        item->x = static_cast<float>(i) * 0.5f;
        item->y = -item->x;
        item->flags = static_cast<std::uint8_t>(i);
        v.push_back(item);
    }
    return v;
}

const std::vector<boost::shared_ptr<BoostItem>>& boost_items() {
    static const auto all = make_boost_items();
    return all;
}

void write_boost(std::streambuf& buf, const std::vector<boost::shared_ptr<BoostItem>>& v) {
    boost::archive::binary_oarchive ar(buf);
    for (std::size_t i = 0; i < v.size(); ++i) {
        ar << v[i];
        ar << v[i / 2];
    }
}

const io::MemBuf& boost_written() {
    static io::MemBuf buf;
    static const bool done = [] {
        write_boost(buf, boost_items());
        return true;
    }();
    (void)done;
    return buf;
}

// ---------------------------------------------------------------- cases

void set_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["stream_bytes"] = static_cast<double>(bytes);
}

void BM_Write_Ours(benchmark::State& state) {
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
    set_bytes(state, bytes);
}

void BM_Write_Boost(benchmark::State& state) {
    const auto& all = boost_items();
    std::size_t bytes = 0;
    for (auto _ : state) {
        io::MemBuf buf;
        write_boost(buf, all);
        bytes = buf.size();
        benchmark::DoNotOptimize(buf.data());
    }
    set_bytes(state, bytes);
}

void BM_Read_Ours(benchmark::State& state) {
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
            if (!in.good()) state.SkipWithError("read failed");
        }
        state.PauseTiming();
        if (!same_graph(back)) state.SkipWithError("read a different graph");
        for (auto& ref : back) ref.release();
        state.ResumeTiming();
    }
    set_bytes(state, bytes);
}

void BM_Read_Boost(benchmark::State& state) {
    const io::MemBuf& source = boost_written();
    const std::size_t bytes = source.size();
    io::MemBuf buf;
    buf.sputn(source.data(), static_cast<std::streamsize>(bytes));
    std::vector<boost::shared_ptr<BoostItem>> back(2 * object_count);
    for (auto _ : state) {
        buf.pubseekpos(0, std::ios_base::in);
        {
            boost::archive::binary_iarchive ar(buf);
            for (auto& p : back) ar >> p;
        }
        state.PauseTiming();
        if (!same_graph(back)) state.SkipWithError("read a different graph");
        for (auto& p : back) p.reset();
        state.ResumeTiming();
    }
    set_bytes(state, bytes);
}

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
    set_bytes(state, bytes);
}

// ------------------------------------------------------------ first reads

// The folder of the stream files the children read (made on first use).
std::string& stream_folder() {
    static std::string folder;
    return folder;
}

// The stream file (ours or Boost's), written once.
std::string stream_file(bool boost) {
    std::string& folder = stream_folder();
    if (folder.empty()) {
        std::random_device rd;
        const auto f = std::filesystem::temp_directory_path() / ("varnok_streams_" + std::to_string(rd()));
        std::filesystem::create_directories(f);
        folder = f.string();
    }
    const std::string path = folder + (boost ? "/boost.bin" : "/ours.bin");
    if (!std::filesystem::exists(path)) {
        const io::MemBuf& bytes = boost ? boost_written() : written();
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    return path;
}

// VARNOK_BENCH_KEEP set keeps them (for a look at a child's read).
void remove_stream_files() {
    if (stream_folder().empty())
        return;
    if (std::getenv("VARNOK_BENCH_KEEP")) {
        std::cerr << "kept " << stream_folder() << std::endl;
        return;
    }
    std::error_code ec;
    std::filesystem::remove_all(stream_folder(), ec);
}

// The child: one timed read of the stream in `file`; its seconds go to
// `result`. 0 when the read gave the graph written.
int run_first_read_child(bool boost, const std::string& file, const std::string& result) {
    std::ifstream in_file(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in_file)), std::istreambuf_iterator<char>());
    io::MemBuf buf;
    buf.sputn(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bool ok = false;
    double seconds = 0;
    if (boost) {
        std::vector<boost::shared_ptr<BoostItem>> back(2 * object_count);
        const double start = platform::thread_cpu_seconds();
        {
            boost::archive::binary_iarchive ar(buf);
            for (auto& p : back) ar >> p;
        }
        seconds = platform::thread_cpu_seconds() - start;
        ok = same_graph(back);
    } else {
        std::vector<tovre::SharedRef<Item>> back(2 * object_count);
        const double start = platform::thread_cpu_seconds();
        {
            io::IStream in(&buf);
            in.read_header();
            for (auto& ref : back) io::read_shared_ref(in, ref);
            ok = in.good();
        }
        seconds = platform::thread_cpu_seconds() - start;
        ok = ok && same_graph(back);
    }
    std::ofstream(result) << seconds << '\n';
    platform::exit_process_now(ok ? 0 : 1);
}

void first_read(benchmark::State& state, bool boost) {
    const std::string file = stream_file(boost);
    const std::string result = file + ".time";
    const std::string program = platform::executable_path();
    for (auto _ : state) {
        platform::ChildProcess child;
        if (!child.start(program, {program, boost ? "--first-read=boost" : "--first-read=ours", file, result}) ||
            child.wait_exit() != 0) {
            state.SkipWithError("the reading child failed");
            return;
        }
        double seconds = -1;
        std::ifstream(result) >> seconds;
        if (seconds < 0) {
            state.SkipWithError("no time from the reading child");
            return;
        }
        state.SetIterationTime(seconds);
    }
    set_bytes(state, (boost ? boost_written() : written()).size());
}

void BM_FirstRead_Ours(benchmark::State& state) { first_read(state, false); }
void BM_FirstRead_Boost(benchmark::State& state) { first_read(state, true); }

// Each case also reports "min": the best time of its repetitions.
benchmark::internal::Benchmark* with_min(benchmark::internal::Benchmark* b) {
    return b->Unit(benchmark::kMillisecond)->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });
}

const bool registered = [] {
    with_min(benchmark::RegisterBenchmark("BM_Write_Ours", BM_Write_Ours));
    with_min(benchmark::RegisterBenchmark("BM_Write_Boost", BM_Write_Boost));
    with_min(benchmark::RegisterBenchmark("BM_Read_Ours", BM_Read_Ours));
    with_min(benchmark::RegisterBenchmark("BM_Read_Boost", BM_Read_Boost));
    with_min(benchmark::RegisterBenchmark("BM_MemcpySameBytes", BM_MemcpySameBytes));
    with_min(benchmark::RegisterBenchmark("BM_FirstRead_Ours", BM_FirstRead_Ours))->UseManualTime()->Iterations(5);
    with_min(benchmark::RegisterBenchmark("BM_FirstRead_Boost", BM_FirstRead_Boost))->UseManualTime()->Iterations(5);
    return true;
}();

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && (std::strcmp(argv[1], "--first-read=ours") == 0 || std::strcmp(argv[1], "--first-read=boost") == 0))
        return run_first_read_child(std::strcmp(argv[1], "--first-read=boost") == 0, argv[2], argv[3]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove_stream_files();
    return 0;
}
