// Ref: the engine's reference-counted object base.
//
// Counts start at 1 for the creator. `autorelease` hands one reference to the current
// AutoreleasePool, which releases it when the pool drains at the end of the frame.
// Thread safety: reference counts are not atomic; retain/release/autorelease on the GL thread only.
#pragma once

#include <cassert>
#include <cstdint>

namespace engine {

class Ref {
 public:
  // Inline: every node made, added or held runs them.
  void retain() {
    assert(m_uReferenceCount > 0 && "retain of a dead object");
    ++m_uReferenceCount;
  }
  // Drops one reference; the object is deleted when the count reaches 0.
  void release() {
    assert(m_uReferenceCount > 0 && "release of a dead object");
    if (--m_uReferenceCount == 0) delete this;
  }
  // Hands one reference to the current pool; returns this.
  Ref* autorelease();
  unsigned int getReferenceCount() const { return m_uReferenceCount; }

  // A process-unique id, never reused; the binding layer and callbacks that outlive a call
  // identify an object by it.
  uint64_t getObjectId() const { return m_uObjectId; }

  virtual ~Ref();

 protected:
  Ref();
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

 private:
  unsigned int m_uReferenceCount = 1;
  uint64_t m_uObjectId;
};

// Retains on assignment, releases on reset/destruction: for members that keep a Ref alive.
template <typename T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : m_p(p) { if (m_p) m_p->retain(); }  // NOLINT: implicit by design
  RefPtr(const RefPtr& o) : RefPtr(o.m_p) {}
  RefPtr(RefPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
  ~RefPtr() { if (m_p) m_p->release(); }
  RefPtr& operator=(RefPtr o) noexcept { T* t = m_p; m_p = o.m_p; o.m_p = t; return *this; }
  void reset(T* p = nullptr) { *this = RefPtr(p); }
  T* get() const { return m_p; }
  T* operator->() const { return m_p; }
  T& operator*() const { return *m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  T* m_p = nullptr;
};

}  // namespace engine
