#include "engine/base/TouchDispatcher.h"

#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

// [SECTION] handlers
TouchHandler::TouchHandler(TouchDelegate* delegate, int priority, bool targeted)
    : m_pDelegate(delegate), m_pDelegateRef(dynamic_cast<Ref*>(delegate)), m_nPriority(priority), m_bTargeted(targeted) {
  // A delegate that is not a Ref leaves m_pDelegateRef null and is not kept alive, so it must be
  // removed before it is destroyed.
  if (m_pDelegateRef) m_pDelegateRef->retain();
}

TouchHandler::~TouchHandler() {
  // Only the Ref found at registration is touched: a plain delegate may be gone by now.
  if (m_pDelegateRef) m_pDelegateRef->release();
}

TargetedTouchHandler::TargetedTouchHandler(TouchDelegate* delegate, int priority, bool swallows)
    : TouchHandler(delegate, priority, true), m_bSwallowsTouches(swallows) {}

StandardTouchHandler::StandardTouchHandler(TouchDelegate* delegate, int priority)
    : TouchHandler(delegate, priority, false) {}

// [SECTION] registration
TouchDispatcher::TouchDispatcher() = default;

TouchDispatcher::~TouchDispatcher() {
  for (TouchHandler* h : m_vecTargeted) h->release();
  for (TouchHandler* h : m_vecStandard) h->release();
  for (TouchHandler* h : m_vecToAdd) h->release();
  for (auto& kv : m_mapTouches) kv.second->release();
}

// Skips handlers marked removed, so a delegate removed during a dispatch can be registered again
// before that dispatch ends. Parked handlers are found too, which keeps a second add in the same
// dispatch from creating a duplicate.
TouchHandler* TouchDispatcher::findHandler(TouchDelegate* delegate) {
  for (auto* list : {&m_vecTargeted, &m_vecStandard, &m_vecToAdd})
    for (TouchHandler* h : *list)
      if (h->m_pDelegate == delegate && !h->m_bRemoved) return h;
  return nullptr;
}

// Also works on a handler still parked in m_vecToAdd, whose claim then takes effect once it has
// joined the targeted list. The set holds a bare pointer, which handleTouchesEndOrCancel erases
// before it releases the touch.
bool TouchDispatcher::claimTouch(TouchDelegate* delegate, Touch* touch) {
  TouchHandler* h = findHandler(delegate);
  if (!h || !h->isTargeted() || !touch) return false;
  static_cast<TargetedTouchHandler*>(h)->getClaimedTouches().insert(touch);
  return true;
}

bool TouchDispatcher::hasClaimed(TouchDelegate* delegate, Touch* touch) {
  TouchHandler* h = findHandler(delegate);
  return h && h->isTargeted() && static_cast<TargetedTouchHandler*>(h)->getClaimedTouches().count(touch) > 0;
}

// Takes over the caller's reference: a list keeps it, or it is released here when the delegate is
// already registered.
void TouchDispatcher::addHandler(TouchHandler* handler) {
  if (findHandler(handler->getDelegate())) {
    log("TouchDispatcher: delegate already added");
    handler->release();
    return;
  }
  if (m_nDispatching > 0) {
    m_vecToAdd.push_back(handler);
    return;
  }
  // With priorities -129, -128 and 0 in the list, a new handler at -128 goes to index 1, ahead of
  // the existing -128.
  auto& list = handler->isTargeted() ? m_vecTargeted : m_vecStandard;
  // Before the handlers of the same priority: the newest of a priority is offered touches first.
  auto pos = std::lower_bound(list.begin(), list.end(), handler->getPriority(),
                              [](const TouchHandler* h, int p) { return h->getPriority() < p; });
  list.insert(pos, handler);
}

void TouchDispatcher::addStandardDelegate(TouchDelegate* delegate, int priority) {
  if (!delegate) return;
  addHandler(new StandardTouchHandler(delegate, priority));
}

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches) {
  if (!delegate) return;
  addHandler(new TargetedTouchHandler(delegate, priority, swallowsTouches));
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  if (!delegate) return;
  // The handlers go first (no further calls of any kind), then each one still following touches
  // hears their cancel: a widget taken out mid-touch (switched off, re-registered, leaving the
  // scene) ends what it tracks instead of waiting for an end that will never reach it.
  std::vector<TargetedTouchHandler*> withClaims;
  for (auto* list : {&m_vecTargeted, &m_vecStandard, &m_vecToAdd}) {
    for (size_t i = 0; i < list->size();) {
      TouchHandler* h = (*list)[i];
      if (h->m_pDelegate != delegate || h->m_bRemoved) {
        ++i;
        continue;
      }
      h->m_bRemoved = true;
      if (h->isTargeted() && !static_cast<TargetedTouchHandler*>(h)->getClaimedTouches().empty()) {
        h->retain();
        withClaims.push_back(static_cast<TargetedTouchHandler*>(h));
      }
      if (m_nDispatching > 0) {
        ++i;  // erased after the dispatch; it gets no further calls
      } else {
        list->erase(list->begin() + static_cast<std::ptrdiff_t>(i));
        h->release();
      }
    }
  }
  if (withClaims.empty()) return;
  retain();  // a cancel handler may drop the last other reference to the dispatcher
  Event* event = new Event();
  for (TargetedTouchHandler* h : withClaims) {
    std::vector<Touch*> touches(h->getClaimedTouches().begin(), h->getClaimedTouches().end());
    h->getClaimedTouches().clear();
    for (Touch* t : touches) t->retain();
    for (Touch* t : touches) h->getDelegate()->ccTouchCancelled(t, event);
    for (Touch* t : touches) t->release();
    h->release();
  }
  event->release();
  release();
}

void TouchDispatcher::removeAllDelegates() {
  for (auto* list : {&m_vecTargeted, &m_vecStandard, &m_vecToAdd})
    for (TouchHandler* h : *list) h->m_bRemoved = true;
  if (m_nDispatching == 0) flushPending();
}

void TouchDispatcher::setPriority(int priority, TouchDelegate* delegate) {
  TouchHandler* h = findHandler(delegate);
  if (!h || h->getPriority() == priority) return;
  h->setPriority(priority);
  // The handler keeps its claimed touches. It moves as a new registration would: before the
  // handlers already at that priority. (A dispatch under way works on its own snapshot.)
  for (auto* list : {&m_vecTargeted, &m_vecStandard}) {
    auto at = std::find(list->begin(), list->end(), h);
    if (at == list->end()) continue;
    list->erase(at);
    auto pos = std::lower_bound(list->begin(), list->end(), priority,
                                [](const TouchHandler* other, int p) { return other->getPriority() < p; });
    list->insert(pos, h);
  }
}

void TouchDispatcher::flushPending() {
  for (auto* list : {&m_vecTargeted, &m_vecStandard, &m_vecToAdd}) {
    std::vector<TouchHandler*> dead;
    auto it = std::stable_partition(list->begin(), list->end(), [](TouchHandler* h) { return !h->m_bRemoved; });
    dead.assign(it, list->end());
    list->erase(it, list->end());
    // The list is already consistent here, because a release may destroy a delegate whose
    // destructor calls back into the dispatcher.
    for (TouchHandler* h : dead) h->release();
  }
  std::vector<TouchHandler*> toAdd;
  // m_vecToAdd must be emptied first: addHandler searches it through findHandler, so a handler
  // still in it would find itself and be dropped as a duplicate.
  toAdd.swap(m_vecToAdd);
  for (TouchHandler* h : toAdd) addHandler(h);
}

// [SECTION] dispatch
void TouchDispatcher::dispatch(const TouchSet& touches, Event* event, TouchPhase phase) {
  if (!m_bDispatchEvents || touches.empty()) return;
  ++m_nDispatching;
  retain();  // a handler may drop the last other reference to the dispatcher

  // Snapshots keep the handlers alive while delegates add and remove handlers.
  std::vector<TouchHandler*> targeted = m_vecTargeted;
  std::vector<TouchHandler*> standard = m_vecStandard;
  // A retained handler in turn retains a delegate that is a Ref, so a delegate may unregister
  // itself from inside its own call. For the others, the m_bRemoved test before each handler's
  // turn prevents a call after removal.
  for (TouchHandler* h : targeted) h->retain();
  for (TouchHandler* h : standard) h->retain();

  // A separate copy, so that swallowing a touch does not disturb the loop over touches.
  TouchSet remaining = touches;
  for (Touch* touch : touches) {
    for (TouchHandler* base : targeted) {
      if (base->m_bRemoved) continue;
      auto* h = static_cast<TargetedTouchHandler*>(base);
      TouchDelegate* d = h->getDelegate();
      bool claimed = false;
      auto& claimedSet = h->getClaimedTouches();
      switch (phase) {
        case TouchPhase::Began:
          claimed = d->ccTouchBegan(touch, event);
          // The delegate may have removed itself inside ccTouchBegan; no claim is stored then, but
          // its true result still counts for swallowing below.
          if (claimed && !h->m_bRemoved) claimedSet.insert(touch);
          break;
        case TouchPhase::Moved:
          if (claimedSet.count(touch)) {
            claimed = true;
            d->ccTouchMoved(touch, event);
          }
          break;
        // The claim ends before the call: a cancel of the same touch issued from inside the
        // call (nested) must not reach this handler again.
        case TouchPhase::Ended:
          if (claimedSet.erase(touch)) {
            claimed = true;
            d->ccTouchEnded(touch, event);
          }
          break;
        case TouchPhase::Cancelled:
          if (claimedSet.erase(touch)) {
            claimed = true;
            d->ccTouchCancelled(touch, event);
          }
          break;
      }
      // With touches A and B, if the first handler claims A and swallows, the next handlers are
      // offered only B and the standard ones get a set of just B. A claim without swallowing
      // leaves the touch for both.
      if (claimed && h->isSwallowsTouches()) {
        remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
        break;
      }
    }
  }

  if (!remaining.empty()) {
    for (TouchHandler* h : standard) {
      if (h->m_bRemoved) continue;
      TouchDelegate* d = h->getDelegate();
      switch (phase) {
        case TouchPhase::Began: d->ccTouchesBegan(remaining, event); break;
        case TouchPhase::Moved: d->ccTouchesMoved(remaining, event); break;
        case TouchPhase::Ended: d->ccTouchesEnded(remaining, event); break;
        case TouchPhase::Cancelled: d->ccTouchesCancelled(remaining, event); break;
      }
    }
  }

  for (TouchHandler* h : targeted) h->release();
  for (TouchHandler* h : standard) h->release();
  // A nested dispatch goes from 2 to 1 and flushes nothing, because the outer one still has calls
  // to make. The release that follows may delete the dispatcher, so no member may be used after
  // it.
  if (--m_nDispatching == 0) flushPending();
  release();
}

void TouchDispatcher::touchesBegan(const TouchSet& touches, Event* event) { dispatch(touches, event, TouchPhase::Began); }
void TouchDispatcher::touchesMoved(const TouchSet& touches, Event* event) { dispatch(touches, event, TouchPhase::Moved); }
void TouchDispatcher::touchesEnded(const TouchSet& touches, Event* event) { dispatch(touches, event, TouchPhase::Ended); }
void TouchDispatcher::touchesCancelled(const TouchSet& touches, Event* event) {
  dispatch(touches, event, TouchPhase::Cancelled);
}

// [SECTION] platform input
void TouchDispatcher::handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]) {
  TouchSet set;
  for (int i = 0; i < num; ++i) {
    if (m_mapTouches.count(ids[i])) continue;  // already down: the platform repeats itself
    auto* touch = new Touch();
    touch->setTouchInfo(ids[i], xs[i], ys[i]);
    // The map keeps the reference from new until the finger ends or is cancelled. Storing it at
    // once also makes a repeat of the id within the same call be skipped.
    m_mapTouches[ids[i]] = touch;
    set.push_back(touch);
  }
  if (set.empty()) return;
  Event* event = new Event();
  touchesBegan(set, event);
  event->release();
}

void TouchDispatcher::handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]) {
  TouchSet set;
  for (int i = 0; i < num; ++i) {
    auto it = m_mapTouches.find(ids[i]);
    if (it == m_mapTouches.end()) continue;
    it->second->setTouchInfo(ids[i], xs[i], ys[i]);
    set.push_back(it->second);
  }
  if (set.empty()) return;
  Event* event = new Event();
  touchesMoved(set, event);
  event->release();
}

void TouchDispatcher::handleTouchesEndOrCancel(int num, const int ids[], const float xs[], const float ys[],
                                               bool cancel) {
  TouchSet set;
  for (int i = 0; i < num; ++i) {
    auto it = m_mapTouches.find(ids[i]);
    if (it == m_mapTouches.end()) continue;
    it->second->setTouchInfo(ids[i], xs[i], ys[i]);
    set.push_back(it->second);
    // Erasing the id before the dispatch moves the map's reference to set, and a new begin with
    // this id from inside a handler gets a fresh Touch.
    m_mapTouches.erase(it);
  }
  if (set.empty()) return;
  Event* event = new Event();
  if (cancel)
    touchesCancelled(set, event);
  else
    touchesEnded(set, event);
  event->release();
  // Needed even after a normal end, since dispatch returns early and leaves claims in place while
  // m_bDispatchEvents is false. Claims are erased before the release, or a later Touch at the same
  // address would look claimed.
  for (Touch* t : set) {
    // No handler may keep following a touch that is gone (also one claimed while pending).
    for (auto* list : {&m_vecTargeted, &m_vecToAdd})
      for (TouchHandler* h : *list)
        if (h->isTargeted()) static_cast<TargetedTouchHandler*>(h)->getClaimedTouches().erase(t);
    t->release();
  }
}

void TouchDispatcher::handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]) {
  handleTouchesEndOrCancel(num, ids, xs, ys, false);
}

void TouchDispatcher::handleTouchesCancel(int num, const int ids[], const float xs[], const float ys[]) {
  handleTouchesEndOrCancel(num, ids, xs, ys, true);
}

}  // namespace engine
