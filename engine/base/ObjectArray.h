// ObjectArray: the engine's retaining array of Ref objects.
//
// Every object added is retained and released again when it is removed or the array goes.
// The array is itself a Ref, so it can be handed around and autoreleased like the engine's
// other objects. Null entries are refused (adding nullptr does nothing).
// Thread safety: GL thread only (reference counts are not atomic).
#pragma once

#include "engine/base/BlockRecycler.h"
#include "engine/base/Ref.h"

#include <cstddef>
#include <vector>

namespace engine {

class ObjectArray : public Ref {
 public:
  // Arrays come and go by the thousand (one for the components of each rich-text character):
  // their blocks are recycled.
  ENGINE_RECYCLED_BLOCKS(ObjectArray, 4096)

  static ObjectArray* create();  // autoreleased, empty
  ObjectArray() = default;
  ~ObjectArray() override { removeAllObjects(); }

  size_t count() const { return m_vecObjects.size(); }
  bool empty() const { return m_vecObjects.empty(); }
  // Null when the index is out of range.
  Ref* objectAtIndex(size_t index) const { return index < m_vecObjects.size() ? m_vecObjects[index] : nullptr; }
  Ref* lastObject() const { return m_vecObjects.empty() ? nullptr : m_vecObjects.back(); }
  bool containsObject(const Ref* object) const;
  // SIZE_MAX when the object is not in the array.
  size_t indexOfObject(const Ref* object) const;

  void addObject(Ref* object);
  // Room for `capacity` objects without growing.
  void reserve(size_t capacity) { m_vecObjects.reserve(capacity); }
  // Inserts before `index`; an index past the end appends.
  void insertObject(Ref* object, size_t index);
  // Removes the first occurrence; nothing when absent.
  void removeObject(Ref* object);
  void removeObjectAtIndex(size_t index);
  void removeAllObjects();

  const std::vector<Ref*>& data() const { return m_vecObjects; }
  std::vector<Ref*>::const_iterator begin() const { return m_vecObjects.begin(); }
  std::vector<Ref*>::const_iterator end() const { return m_vecObjects.end(); }

 private:
  std::vector<Ref*> m_vecObjects;
};

}  // namespace engine
