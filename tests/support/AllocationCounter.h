// AllocationCounter: counts heap allocations made through operator new in one executable.
//
// Counting needs replacements of the global operator new/delete, which would take over every
// executable that links test_support if they lived in its archive. So they are a macro: exactly
// one source file of an executable that wants counting writes
//
//   TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()
//
// at file scope; the rest use the functions below. Counting is always on and cheap (relaxed
// atomics); a scope reads the counters before and after the code it watches:
//
//   testsupport::AllocationScope scope;
//   parse(bytes);
//   EXPECT_LE(scope.largest(), 4096u);
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace testsupport {

namespace alloc_detail {
inline std::atomic<uint64_t> g_count{0};
inline std::atomic<uint64_t> g_bytes{0};
inline std::atomic<size_t> g_largest{0};
// True once the replacements are linked in (set by their first use).
inline std::atomic<bool> g_active{false};

inline void* countedAlloc(size_t size) {
  g_active.store(true, std::memory_order_relaxed);
  g_count.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(size, std::memory_order_relaxed);
  size_t seen = g_largest.load(std::memory_order_relaxed);
  while (size > seen && !g_largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  return std::malloc(size ? size : 1);
}
}  // namespace alloc_detail

// Allocations made so far, and the bytes they asked for.
inline uint64_t allocationCount() { return alloc_detail::g_count.load(std::memory_order_relaxed); }
inline uint64_t allocatedBytes() { return alloc_detail::g_bytes.load(std::memory_order_relaxed); }
// Whether this executable counts at all (the macro was used).
inline bool allocationCountingActive() { return alloc_detail::g_active.load(std::memory_order_relaxed); }

// Watches the allocations made while it lives (scopes nest).
class AllocationScope {
 public:
  AllocationScope()
      : m_uStartCount(allocationCount()),
        m_uStartBytes(allocatedBytes()),
        m_uOuterLargest(alloc_detail::g_largest.exchange(0)) {}
  ~AllocationScope() {
    if (m_uOuterLargest > alloc_detail::g_largest.load()) alloc_detail::g_largest.store(m_uOuterLargest);
  }
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;

  uint64_t count() const { return allocationCount() - m_uStartCount; }
  uint64_t bytes() const { return allocatedBytes() - m_uStartBytes; }
  // The largest single allocation made while the scope lived.
  size_t largest() const { return alloc_detail::g_largest.load(std::memory_order_relaxed); }

 private:
  uint64_t m_uStartCount;
  uint64_t m_uStartBytes;
  size_t m_uOuterLargest;
};

}  // namespace testsupport

#define TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()                                                    \
  void* operator new(size_t size) {                                                                \
    void* p = ::testsupport::alloc_detail::countedAlloc(size);                                     \
    if (!p) throw std::bad_alloc();                                                                \
    return p;                                                                                      \
  }                                                                                                \
  void* operator new[](size_t size) { return ::operator new(size); }                              \
  void* operator new(size_t size, const std::nothrow_t&) noexcept {                               \
    return ::testsupport::alloc_detail::countedAlloc(size);                                        \
  }                                                                                                \
  void* operator new[](size_t size, const std::nothrow_t&) noexcept {                             \
    return ::testsupport::alloc_detail::countedAlloc(size);                                        \
  }                                                                                                \
  void operator delete(void* p) noexcept { std::free(p); }                                         \
  void operator delete[](void* p) noexcept { std::free(p); }                                       \
  void operator delete(void* p, size_t) noexcept { std::free(p); }                                 \
  void operator delete[](void* p, size_t) noexcept { std::free(p); }                               \
  void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }                  \
  void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
