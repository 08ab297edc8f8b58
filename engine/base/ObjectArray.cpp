/*
 * Implements a list of Ref pointers in which each entry owns one reference, so an object added
 * twice is retained twice. Lookups compare addresses from the front, and removals take the pointer
 * out of the vector before releasing it.
 */
#include "engine/base/ObjectArray.h"

#include <cstdint>

namespace engine {

ObjectArray* ObjectArray::create() {
  auto* array = new ObjectArray();
  array->autorelease();
  return array;
}

bool ObjectArray::containsObject(const Ref* object) const { return indexOfObject(object) != SIZE_MAX; }

size_t ObjectArray::indexOfObject(const Ref* object) const {
  for (size_t i = 0; i < m_vecObjects.size(); ++i)
    if (m_vecObjects[i] == object) return i;
  return SIZE_MAX;
}

void ObjectArray::addObject(Ref* object) {
  if (!object) return;
  object->retain();
  m_vecObjects.push_back(object);
}

void ObjectArray::insertObject(Ref* object, size_t index) {
  if (!object) return;
  object->retain();
  // Inserting at 10 into an array of 3 becomes an insert at 3, the end.
  if (index > m_vecObjects.size()) index = m_vecObjects.size();
  m_vecObjects.insert(m_vecObjects.begin() + static_cast<std::ptrdiff_t>(index), object);
}

void ObjectArray::removeObject(Ref* object) {
  size_t i = indexOfObject(object);
  if (i != SIZE_MAX) removeObjectAtIndex(i);
}

void ObjectArray::removeObjectAtIndex(size_t index) {
  if (index >= m_vecObjects.size()) return;
  Ref* object = m_vecObjects[index];
  m_vecObjects.erase(m_vecObjects.begin() + static_cast<std::ptrdiff_t>(index));
  // Released last because this may delete the object, whose destructor may then use this array in
  // its shortened state.
  object->release();
}

void ObjectArray::removeAllObjects() {
  // Release after the vector is emptied: a dying object's destructor may look at this array.
  std::vector<Ref*> old;
  old.swap(m_vecObjects);
  for (Ref* object : old) object->release();
}

}  // namespace engine
