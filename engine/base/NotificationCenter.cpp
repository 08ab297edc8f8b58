/*
 * Delivers named events to the observers held in one vector, in the order they were added. Removal
 * only marks an entry; compact erases the marked ones once no post is running, and m_nPosting
 * counts nested posts to know when that is. Each entry's serial number lets a post find it again
 * after callbacks have changed the vector.
 */
#include "engine/base/NotificationCenter.h"

#include <algorithm>

namespace engine {

namespace {
NotificationCenter* g_center = nullptr;
}

NotificationCenter* NotificationCenter::getInstance() {
  if (!g_center) g_center = new NotificationCenter();
  return g_center;
}

void NotificationCenter::destroyInstance() {
  delete g_center;
  g_center = nullptr;
}

void NotificationCenter::addObserver(void* target, const std::string& name, std::function<void(Ref*)> callback) {
  // A second add of the same pair is dropped with its callback; the first callback stays in use.
  if (hasObserver(target, name)) return;
  m_vecObservers.push_back(Observer{target, name, std::move(callback), m_uNextSerial++, false});
}

void NotificationCenter::removeObserver(void* target, const std::string& name) {
  for (Observer& o : m_vecObservers)
    if (!o.removed && o.target == target && o.name == name) o.removed = true;
  compact();
}

int NotificationCenter::removeAllObservers(void* target) {
  int n = 0;
  for (Observer& o : m_vecObservers)
    if (!o.removed && o.target == target) {
      o.removed = true;
      ++n;
    }
  compact();
  return n;
}

bool NotificationCenter::hasObserver(void* target, const std::string& name) const {
  for (const Observer& o : m_vecObservers)
    if (!o.removed && o.target == target && o.name == name) return true;
  return false;
}

void NotificationCenter::postNotification(const std::string& name, Ref* object) {
  // Walk by serial number: the vector may grow (or be compacted by a nested post) meanwhile.
  std::vector<uint64_t> serials;
  for (const Observer& o : m_vecObservers)
    if (!o.removed && o.name == name) serials.push_back(o.serial);
  ++m_nPosting;
  for (uint64_t serial : serials) {
    auto it = std::find_if(m_vecObservers.begin(), m_vecObservers.end(),
                           [serial](const Observer& o) { return o.serial == serial; });
    // Catches observers removed by an earlier callback of this same post.
    if (it == m_vecObservers.end() || it->removed) continue;
    std::function<void(Ref*)> callback = it->callback;  // the entry may go while it runs
    callback(object);
  }
  --m_nPosting;
  compact();
}

void NotificationCenter::compact() {
  // With a post inside a post the count is 2, and the inner one returns here at 1, leaving the
  // erasing to the outer post.
  if (m_nPosting > 0) return;
  m_vecObservers.erase(std::remove_if(m_vecObservers.begin(), m_vecObservers.end(),
                                      [](const Observer& o) { return o.removed; }),
                       m_vecObservers.end());
}

}  // namespace engine
