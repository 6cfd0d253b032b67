// Runs a libFuzzer-style harness without libFuzzer: every file of the seed
// folder given on the command line, then a fixed number of inputs made by
// mutating those seeds with a fixed-seed generator (truncation, byte flips,
// insertions, random bytes). Bounded in count and size, so it always ends.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A harness whose inputs are slow (a whole application per input) may ask
// for fewer mutated inputs by defining this.
extern "C" __attribute__((weak)) const int varnok_fuzz_smoke_mutations;

int main(int argc, char** argv) {
  std::vector<std::vector<uint8_t>> seeds;
  if (argc > 1 && std::filesystem::is_directory(argv[1])) {
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  seeds.emplace_back();
  int runs = 0;
  for (const auto& s : seeds) {
    LLVMFuzzerTestOneInput(s.data(), s.size());
    ++runs;
  }
  std::mt19937 rng(12345);
  const int kMutations = &varnok_fuzz_smoke_mutations ? varnok_fuzz_smoke_mutations : 4000;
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
    LLVMFuzzerTestOneInput(d.data(), d.size());
    ++runs;
  }
  std::printf("fuzz smoke: %d inputs, no fault\n", runs);
  return 0;
}
