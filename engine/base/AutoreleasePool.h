// The autorelease pool: holds one reference per `autorelease` call and releases them all when
// the director drains it at the end of each frame.
// Thread safety: GL thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

class Ref;

class AutoreleasePool {
 public:
  static AutoreleasePool* getInstance();

  void addObject(Ref* object);
  // Releases every object added so far (objects autoreleased while draining wait for the next drain).
  void clear();
  bool contains(const Ref* object) const;
  size_t size() const { return m_vecObjects.size(); }

 private:
  std::vector<Ref*> m_vecObjects;
  std::vector<Ref*> m_vecReleasing;  // the list being drained (empty between drains)
  bool m_bClearing = false;
};

}  // namespace engine
