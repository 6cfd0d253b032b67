// The harnesses linked into the fuzz smoke program (tests/fuzz/driver): the
// build compiles each harness with its entry, LLVMFuzzerTestOneInput, and its
// optional settings renamed after the harness, and writes this table of them.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzHarness {
  const char* name;  // the harness file's name without "fuzz_" and ".cpp"
  int (*entry)(const uint8_t* data, size_t size);
  // Fewer mutated inputs than the usual number, when the harness's inputs
  // are slow (varnok_fuzz_smoke_mutations in the harness); else null.
  const int* smoke_mutations;
  // Set when the harness reaches the system's Ogg Vorbis library
  // (tests/fuzz/system_ogg_leak.h); else null.
  const bool* system_ogg;
};

extern const FuzzHarness fuzz_harnesses[];
extern const size_t fuzz_harness_count;
