#include "engine/base/IMEDispatcher.h"

#include "engine/base/Log.h"

namespace engine {

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->forget(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::sharedDispatcher()->attach(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::sharedDispatcher()->detach(this); }

bool IMEDelegate::isAttachedWithIME() const { return IMEDispatcher::sharedDispatcher()->getAttachedDelegate() == this; }

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
  static IMEDispatcher dispatcher;
  return &dispatcher;
}

bool IMEDispatcher::attach(IMEDelegate* delegate) { return delegate && run({true, delegate}); }

bool IMEDispatcher::detach(IMEDelegate* delegate) { return !delegate || run({false, delegate}); }

bool IMEDispatcher::run(const Request& r) {
  if (m_bRunning) {
    m_queue.push_back(r);
  } else {
    m_bRunning = true;
    carryOut(r);
    runQueued();
    m_bRunning = false;
  }
  // Attached or not, as asked: the state now (after the queue, for the outermost request).
  return (m_pAttached == r.delegate) == r.attach;
}

void IMEDispatcher::carryOut(const Request& r) {
  if (r.attach)
    attachNow(r.delegate);
  else
    detachNow(r.delegate);
}

void IMEDispatcher::runQueued() {
  size_t done = 0;
  while (!m_queue.empty()) {
    if (done++ == kMaxQueuedRequests) {
      log("IMEDispatcher: attach and detach requests keep asking for more; %zu dropped", m_queue.size());
      m_queue.clear();
      return;
    }
    const Request r = m_queue.front();
    m_queue.pop_front();
    carryOut(r);
  }
}

// A delegate may end inside its own answer (its last reference going in a hook): forget() then
// lets go of it, and it is not called again.
bool IMEDispatcher::attachNow(IMEDelegate* delegate) {
  if (m_pAttached == delegate) return true;
  IMEDelegate* old = m_pAttached;
  m_pAsked = delegate;
  const bool oldLetsGo = !old || old->canDetachWithIME();
  if (m_pAttached != old) old = nullptr;  // it ended while answering
  const bool ok = oldLetsGo && m_pAsked == delegate && delegate->canAttachWithIME() && m_pAsked == delegate;
  m_pAsked = nullptr;
  if (!ok) return false;
  m_pAttached = delegate;
  if (old) old->didDetachWithIME();
  if (m_pAttached != delegate) return false;
  delegate->didAttachWithIME();
  if (m_pAttached != delegate) return false;
  showKeyboard(true);
  return true;
}

bool IMEDispatcher::detachNow(IMEDelegate* delegate) {
  if (m_pAttached != delegate) return true;  // not attached: nothing to let go
  if (!delegate->canDetachWithIME()) return false;
  if (m_pAttached != delegate) return true;  // it ended while answering
  m_pAttached = nullptr;
  delegate->didDetachWithIME();
  if (!m_pAttached) showKeyboard(false);
  return m_pAttached != delegate;
}

void IMEDispatcher::forget(IMEDelegate* delegate) {
  if (m_pAsked == delegate) m_pAsked = nullptr;
  for (auto it = m_queue.begin(); it != m_queue.end();)
    it = it->delegate == delegate ? m_queue.erase(it) : it + 1;
  if (m_pAttached != delegate) return;
  m_pAttached = nullptr;
  showKeyboard(false);
}

void IMEDispatcher::showKeyboard(bool show) {
  if (m_bKeyboardShown == show) return;
  m_bKeyboardShown = show;
  if (m_pKeyboardHook) m_pKeyboardHook(show);
}

void IMEDispatcher::dispatchInsertText(const char* text, size_t length) {
  if (!m_pAttached || !text || length == 0) return;
  m_pAttached->insertText(text, length);
}

void IMEDispatcher::dispatchDeleteBackward() {
  if (m_pAttached) m_pAttached->deleteBackward();
}

}  // namespace engine
