#include "engine/base/Ref.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/ScriptEngineManager.h"

#include <cassert>

namespace engine {

namespace {
uint64_t g_nextObjectId = 1;
}  // namespace

Ref::Ref() : m_uObjectId(g_nextObjectId++) {}

// The script layer hears of every death through the script engine manager's lifetime listener,
// so a script object never outlives its native object.
Ref::~Ref() { ScriptEngineManager::nativeObjectDestroyed(this); }

Ref* Ref::autorelease() {
  AutoreleasePool::getInstance()->addObject(this);
  return this;
}

AutoreleasePool* AutoreleasePool::getInstance() {
  static AutoreleasePool pool;
  return &pool;
}

void AutoreleasePool::addObject(Ref* object) { m_vecObjects.push_back(object); }

void AutoreleasePool::clear() {
  if (m_bClearing) return;
  m_bClearing = true;
  // The two lists trade places every drain and keep their capacity, so a steady frame that
  // autoreleases the same number of objects allocates nothing here.
  m_vecReleasing.swap(m_vecObjects);
  for (Ref* object : m_vecReleasing) object->release();
  m_vecReleasing.clear();
  m_bClearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const {
  for (const Ref* o : m_vecObjects)
    if (o == object) return true;
  return false;
}

}  // namespace engine
