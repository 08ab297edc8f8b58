// TouchDispatcher: hands touches to the registered delegates.
//
// Targeted delegates get one touch per call. A touch is offered at "began" to the targeted
// handlers in ascending priority (a handler added at a priority already taken goes before the
// ones there); a handler that claims it (ccTouchBegan returns true) receives that touch's moves,
// end or cancel, and if it swallows, the handlers after it never see the touch. Standard
// delegates get the set of touches not swallowed, all at once, after the targeted ones.
//
// Delegates added or removed during a dispatch: removals take effect at once (a removed delegate
// gets no further calls), additions after the outermost dispatch (they take part from the next
// touch). Dispatches may nest: a handler may cancel a touch for every claimer from inside a move
// (touchesCancelled with that touch), then claim it again for itself (claimTouch). A claim ends
// before the handler's ended or cancelled call, so a nested cancel issued from inside one of
// those calls never reaches the same handler twice for the same touch.
// A targeted handler taken out (removeDelegate) while it follows touches gets each of those
// touches' cancel, after it is out: a widget switched off or re-registered mid-touch ends its
// tracking. A change of priority alone (setPriority) keeps the claimed touches and cancels
// nothing. removeAllDelegates (the director's shutdown) sends no cancels: the scene's exit
// follows, and every widget resets itself there.
// Delegates that are Refs are retained while registered.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"
#include "engine/base/Touch.h"

#include <map>
#include <set>
#include <vector>

namespace engine {

// The priorities the widgets register at (lower numbers are offered touches first): scroll views
// one ahead of menus, so a scroll view inside a menu-covered screen still sees every touch.
constexpr int kMenuHandlerPriority = -128;
constexpr int kScrollHandlerPriority = -129;

class TouchDelegate {
 public:
  virtual ~TouchDelegate() = default;
  // Targeted: return true to claim the touch.
  virtual bool ccTouchBegan(Touch* touch, Event* event) { return false; }
  virtual void ccTouchMoved(Touch* touch, Event* event) {}
  virtual void ccTouchEnded(Touch* touch, Event* event) {}
  virtual void ccTouchCancelled(Touch* touch, Event* event) {}
  // Standard.
  virtual void ccTouchesBegan(const TouchSet& touches, Event* event) {}
  virtual void ccTouchesMoved(const TouchSet& touches, Event* event) {}
  virtual void ccTouchesEnded(const TouchSet& touches, Event* event) {}
  virtual void ccTouchesCancelled(const TouchSet& touches, Event* event) {}
};

class TouchHandler : public Ref {
 public:
  ~TouchHandler() override;
  TouchDelegate* getDelegate() const { return m_pDelegate; }
  int getPriority() const { return m_nPriority; }
  void setPriority(int priority) { m_nPriority = priority; }
  bool isTargeted() const { return m_bTargeted; }
  bool isRemoved() const { return m_bRemoved; }

 protected:
  TouchHandler(TouchDelegate* delegate, int priority, bool targeted);
  friend class TouchDispatcher;
  TouchDelegate* m_pDelegate;
  Ref* m_pDelegateRef;  // the delegate as a Ref (retained), or null
  int m_nPriority;
  bool m_bTargeted;
  bool m_bRemoved = false;
};

class TargetedTouchHandler : public TouchHandler {
 public:
  TargetedTouchHandler(TouchDelegate* delegate, int priority, bool swallows);
  bool isSwallowsTouches() const { return m_bSwallowsTouches; }
  void setSwallowsTouches(bool swallows) { m_bSwallowsTouches = swallows; }
  // The touches this handler claimed and still follows (not retained).
  std::set<Touch*>& getClaimedTouches() { return m_setClaimedTouches; }

 private:
  bool m_bSwallowsTouches;
  std::set<Touch*> m_setClaimedTouches;
};

class StandardTouchHandler : public TouchHandler {
 public:
  StandardTouchHandler(TouchDelegate* delegate, int priority);
};

class TouchDispatcher : public Ref {
 public:
  TouchDispatcher();
  ~TouchDispatcher() override;

  // A delegate already registered (of either kind) is not added again.
  void addStandardDelegate(TouchDelegate* delegate, int priority);
  void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
  // A targeted handler that follows touches gets their cancel once it is out.
  void removeDelegate(TouchDelegate* delegate);
  void removeAllDelegates();
  // Moves a registered delegate to another priority, before the handlers already there (as a new
  // registration goes); it keeps its claimed touches.
  void setPriority(int priority, TouchDelegate* delegate);
  // The registered handler of the delegate, or null.
  TouchHandler* findHandler(TouchDelegate* delegate);
  // Makes a targeted delegate follow a touch it did not claim at began (its moves, its end or
  // cancel). False when the delegate has no targeted handler; true also when it already follows it.
  bool claimTouch(TouchDelegate* delegate, Touch* touch);
  // Whether the delegate's targeted handler follows the touch.
  bool hasClaimed(TouchDelegate* delegate, Touch* touch);

  bool isDispatchEvents() const { return m_bDispatchEvents; }
  void setDispatchEvents(bool dispatch) { m_bDispatchEvents = dispatch; }

  void touchesBegan(const TouchSet& touches, Event* event);
  void touchesMoved(const TouchSet& touches, Event* event);
  void touchesEnded(const TouchSet& touches, Event* event);
  void touchesCancelled(const TouchSet& touches, Event* event);

  // Platform input: touch ids with locations in view points (origin top left). The dispatcher
  // keeps one Touch per finger from began to ended/cancelled; unknown ids in moves/ends are ignored.
  void handleTouchesBegin(int num, const int ids[], const float xs[], const float ys[]);
  void handleTouchesMove(int num, const int ids[], const float xs[], const float ys[]);
  void handleTouchesEnd(int num, const int ids[], const float xs[], const float ys[]);
  void handleTouchesCancel(int num, const int ids[], const float xs[], const float ys[]);

 private:
  void addHandler(TouchHandler* handler);
  void dispatch(const TouchSet& touches, Event* event, TouchPhase phase);
  void handleTouchesEndOrCancel(int num, const int ids[], const float xs[], const float ys[], bool cancel);
  void flushPending();

  std::vector<TouchHandler*> m_vecTargeted;  // retained, sorted by priority
  std::vector<TouchHandler*> m_vecStandard;  // retained, sorted by priority
  std::vector<TouchHandler*> m_vecToAdd;     // retained, added after the dispatch
  bool m_bDispatchEvents = true;
  int m_nDispatching = 0;
  std::map<int, Touch*> m_mapTouches;  // platform id -> touch (retained)
};

}  // namespace engine
