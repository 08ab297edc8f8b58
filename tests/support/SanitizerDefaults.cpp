// Defaults compiled into every test executable (tests/CMakeLists.txt adds this file to each one,
// so they hold under ctest and when a binary is run by hand).
//
// ThreadSanitizer suppressions: a TSAN_OPTIONS from the environment still adds its own. The list
// is that of tests/support/tsan.supp; see there why exactly these.
//
// Mesa's on-disk shader cache: it stores compiled shaders from a thread of its own, still at work
// when a short GL test ends; LeakSanitizer's exit check then cannot stop that thread (its tracer
// dies with a segmentation fault and the test fails after passing). Test processes keep shaders
// in memory only, which also keeps them from writing into the user's cache. A value set in the
// environment wins.
//
// Dynamic TLS under AddressSanitizer: LeakSanitizer's exit check scans every thread's TLS blocks
// of libraries loaded at run time (Mesa's driver, LLVM, the JVM). The runtime here learns where
// such a block lies by intercepting __tls_get_addr, and guesses the bounds of a block whose
// address ends in 0x010 from a header it expects before it; a block that merely happens to sit
// there (it depends on the heap's layout) gives bounds read from ASan's own chunk header, and
// the check's tracer dies scanning them (the test fails after passing). Without the interception
// the blocks are still found: the thread's static TLS points at its block table, and the table
// at the blocks, so they are scanned as the heap objects they are. A value set in the
// environment (LSAN_OPTIONS) wins.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool kShaderCacheOff = (setenv("MESA_SHADER_CACHE_DISABLE", "true", 0), true);
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
#define GAME_TEST_ASAN_DEFAULTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAME_TEST_ASAN_DEFAULTS 1
#endif
#endif

#ifdef GAME_TEST_ASAN_DEFAULTS
extern "C" const char* __lsan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

#if defined(__SANITIZE_THREAD__)
#define GAME_TEST_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define GAME_TEST_TSAN 1
#endif
#endif

#ifdef GAME_TEST_TSAN
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libjvm.so\n"
         "called_from_lib:swrast_dri.so\n";
}
#endif
