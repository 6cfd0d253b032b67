// For harnesses that reach the system's Ogg Vorbis library (Tremor): when it
// refuses a stream it keeps 4 bytes allocated inside ov_open_callbacks (a
// plain C program using only the library leaks the same). That memory is
// not the project's, so LeakSanitizer is told to pass over leaks allocated
// under that call, and no other.
//
// The library is built without frame pointers: with the fast unwinder a
// leak's stack stops at the library's first frame, before ov_open_callbacks,
// and the suppression could not match. Stacks of allocations are therefore
// taken with the slow (unwind table) unwinder in these harnesses.
//
// Include it in one source file of the harness only (it defines the hooks).
//
// In the fuzz smoke program, which links every harness, the hooks are the
// driver's: this only marks the harness (the build renames the mark after
// it), and the driver applies both settings to this harness's runs alone.
#pragma once

#if defined(VARNOK_FUZZ_SMOKE_PROGRAM)
extern "C" const bool varnok_fuzz_system_ogg = true;
#else
extern "C" const char* __lsan_default_suppressions() { return "leak:ov_open_callbacks\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
