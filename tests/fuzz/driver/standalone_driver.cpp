// Runs the libFuzzer-style harnesses without libFuzzer, all of them linked
// into this one program:
//
//     fuzz_smoke <harness> [seed folder]
//
// runs the harness (its name without "fuzz_") over every file of the seed
// folder, then over a fixed number of inputs made by mutating those seeds
// with a fixed-seed generator (truncation, byte flips, insertions, random
// bytes). Bounded in count and size, so it always ends. Each harness's entry
// is renamed at its compilation; the build writes the table of them
// (fuzz_harnesses.cpp in the build folder).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "tests/fuzz/driver/harness_table.h"

namespace {

const FuzzHarness* find_harness(const char* name) {
  for (size_t i = 0; i < fuzz_harness_count; ++i)
    if (std::strcmp(fuzz_harnesses[i].name, name) == 0) return &fuzz_harnesses[i];
  return nullptr;
}

// Set by a harness that reaches the system's Ogg Vorbis library
// (tests/fuzz/system_ogg_leak.h): the options below then apply to its run.
constexpr const char* kSystemOggRun = "VARNOK_FUZZ_SYSTEM_OGG";

#if defined(__SANITIZE_ADDRESS__)
#define VARNOK_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNOK_FUZZ_ASAN 1
#endif
#endif

// Such a harness's allocations are traced with the slow unwinder (see
// system_ogg_leak.h). AddressSanitizer reads that option when the program
// starts, before main: the program starts itself again with the option put
// before the ones the environment gives (so those still win, as they would
// over the option built into a program of its own).
void start_again_for_system_ogg(char** argv) {
#if defined(VARNOK_FUZZ_ASAN)
  if (std::getenv(kSystemOggRun)) return;
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options = std::string("fast_unwind_on_malloc=0") + (given && *given ? ":" : "") + (given ? given : "");
  if (::setenv("ASAN_OPTIONS", options.c_str(), 1) != 0 || ::setenv(kSystemOggRun, "1", 1) != 0) {
    std::perror("fuzz smoke: setenv");
    std::exit(2);
  }
  ::execv("/proc/self/exe", argv);
  std::perror("fuzz smoke: cannot start itself again");
  std::exit(2);
#else
  (void)argv;
#endif
}

}  // namespace

// LeakSanitizer's suppressions: the Ogg Vorbis library's own leak, only in
// the run of a harness that reaches that library.
extern "C" const char* __lsan_default_suppressions() {
  return std::getenv(kSystemOggRun) ? "leak:ov_open_callbacks\n" : "";
}

int main(int argc, char** argv) {
  const FuzzHarness* harness = argc > 1 ? find_harness(argv[1]) : nullptr;
  if (!harness) {
    std::fprintf(stderr, "usage: %s <harness> [seed folder]\nharnesses:", argv[0]);
    for (size_t i = 0; i < fuzz_harness_count; ++i) std::fprintf(stderr, " %s", fuzz_harnesses[i].name);
    std::fprintf(stderr, "\n");
    return 2;
  }
  if (harness->system_ogg) start_again_for_system_ogg(argv);

  std::vector<std::vector<uint8_t>> seeds;
  if (argc > 2 && std::filesystem::is_directory(argv[2])) {
    for (const auto& e : std::filesystem::directory_iterator(argv[2])) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  seeds.emplace_back();
  int runs = 0;
  for (const auto& s : seeds) {
    harness->entry(s.data(), s.size());
    ++runs;
  }
  std::mt19937 rng(12345);
  const int kMutations = harness->smoke_mutations ? *harness->smoke_mutations : 4000;
  for (int i = 0; i < kMutations; ++i) {
    std::vector<uint8_t> d = seeds[rng() % seeds.size()];
    int edits = 1 + rng() % 8;
    for (int k = 0; k < edits; ++k) {
      switch (rng() % 5) {
        case 0: if (!d.empty()) d.resize(rng() % d.size()); break;
        case 1: if (!d.empty()) d[rng() % d.size()] ^= uint8_t(1u << (rng() % 8)); break;
        case 2: d.insert(d.begin() + (d.empty() ? 0 : rng() % d.size()), uint8_t(rng())); break;
        case 3: if (!d.empty()) d[rng() % d.size()] = uint8_t(rng()); break;
        case 4: if (d.size() < 65536) for (int j = 0; j < 16; ++j) d.push_back(uint8_t(rng())); break;
      }
    }
    harness->entry(d.data(), d.size());
    ++runs;
  }
  std::printf("fuzz smoke %s: %d inputs, no fault\n", harness->name, runs);
  return 0;
}
