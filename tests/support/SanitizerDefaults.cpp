// ThreadSanitizer suppressions compiled into every test executable (tests/CMakeLists.txt adds
// this file to each one, so the default holds under ctest and when a binary is run by hand; a
// TSAN_OPTIONS from the environment still adds its own). The list is that of
// tests/support/tsan.supp; see there why exactly these.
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
