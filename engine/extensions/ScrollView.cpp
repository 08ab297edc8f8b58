/*
 * Scrolls and zooms a container node by changing its position and scale in answer to touches,
 * timed steps and direct calls. A drag stores its last step in m_tScrollDistance, and a lifted
 * finger hands that step to a scheduled glide, which shrinks it until it ends and then brings the
 * container back inside its bounds. Animated moves run as an action on the container, with a
 * scheduled callback beside it that reports progress. The touch list and the flags m_bDragging and
 * m_bTouchMoved decide which of these may run, so they have to change together.
 */
#include "engine/extensions/ScrollView.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/renderer/GLView.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A drag starts once the finger is this far (points) from where it went down.
constexpr float kMoveThreshold = 7.0f;
// Each glide step keeps this part of the previous step's distance.
constexpr float kDecelerationRate = 0.95f;
// The glide stops when a step is shorter than this (points) in both axes.
constexpr float kMinGlideStep = 1.0f;
// How far (in view sizes) a bouncing glide may overshoot before it stops.
constexpr float kBounceOvershoot = 0.5f;
// Lets this code stop its own move without touching other actions on the container, which must
// therefore not use this tag.
constexpr int kAnimatedScrollTag = 0x5C801;
const char* const kDecelerateKey = "sv.decel";
const char* const kAnimatedKey = "sv.anim";

// Needs lo at or below hi; otherwise lo wins, as the outer max is applied last. With lo 50 and hi
// 0 every input gives 50, which is why callers first lower lo to hi.
Vec2 clampOffset(const Vec2& o, const Vec2& lo, const Vec2& hi) {
  return Vec2(std::max(lo.x, std::min(o.x, hi.x)), std::max(lo.y, std::min(o.y, hi.y)));
}

}  // namespace

// [SECTION] creation
ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
  auto* view = new ScrollView();
  if (view->initWithViewSize(viewSize, container)) {
    view->autorelease();
    return view;
  }
  delete view;
  return nullptr;
}

ScrollView* ScrollView::create() {
  auto* view = new ScrollView();
  if (view->init()) {
    view->autorelease();
    return view;
  }
  delete view;
  return nullptr;
}

ScrollView::ScrollView() { m_vecTouches.reserve(3); }

ScrollView::~ScrollView() {
  // Gives back the references taken in ccTouchBegan() for touches still in progress.
  clearTouches();
  if (m_pContainer) {
    // The action's final callback holds a plain pointer to this view, and the container may
    // outlive the view if someone else retains it.
    m_pContainer->stopActionByTag(kAnimatedScrollTag);
    m_pContainer->release();
  }
}

bool ScrollView::init() { return initWithViewSize(Size(200, 200), nullptr); }

// Sets direction, bounce and clipping to their defaults, so values chosen before this call are
// lost.
bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
  if (!Layer::init()) return false;
  if (!container) {
    container = Layer::create();
    if (!container) return false;
    container->ignoreAnchorPointForPosition(false);
    container->setAnchorPoint(Vec2(0, 0));
    container->setContentSize(Size::ZERO);
  }
  setContainer(container);
  setViewSize(viewSize);
  setTouchEnabled(true);
  setTouchMode(TouchMode::OneByOne);
  setSwallowsTouches(false);
  setTouchPriority(kTouchPriority);
  m_bDragging = false;
  m_bTouchMoved = false;
  m_bBounceable = true;
  m_bClippingToBounds = true;
  m_eDirection = ScrollViewDirection::Both;
  return true;
}

// [SECTION] geometry
void ScrollView::setViewSize(const Size& size) {
  m_tViewSize = size;
  Layer::setContentSize(size);
}

void ScrollView::setContainer(Node* container) {
  if (!container || container == m_pContainer) return;
  // The new container is retained before the old one is released, since the new one may have been
  // held only by the old.
  container->retain();
  if (m_pContainer) {
    m_pContainer->stopActionByTag(kAnimatedScrollTag);
    Layer::removeChild(m_pContainer, true);
    m_pContainer->release();
  }
  m_pContainer = container;
  container->ignoreAnchorPointForPosition(false);
  container->setAnchorPoint(Vec2(0, 0));
  // The base version is called so that the container becomes a child of the view itself and is not
  // redirected.
  Layer::addChild(container, 0, kNodeTagInvalid);
}

void ScrollView::setContainerSize(const Size& size) {
  if (m_pContainer) m_pContainer->setContentSize(size);
}

Size ScrollView::getContainerSize() const { return m_pContainer ? m_pContainer->getContentSize() : Size::ZERO; }

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  // Content goes into the container; the container itself is the view's own child.
  if (m_pContainer && child != m_pContainer) {
    m_pContainer->addChild(child, zOrder, tag);
    return;
  }
  Layer::addChild(child, zOrder, tag);
}

Rect ScrollView::getViewRect() {
  return nodeToWorldTransform().applyToRect(Rect(0, 0, m_tViewSize.width, m_tViewSize.height));
}

bool ScrollView::isTouchInside(Touch* touch) { return getViewRect().containsPoint(touch->getLocation()); }

// [SECTION] offset
Vec2 ScrollView::getContentOffset() const { return m_pContainer ? m_pContainer->getPosition() : Vec2::ZERO; }

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

// A view 200 wide over a container 500 wide gives -300 at scale 1 and -800 at scale 2. A container
// 150 wide gives +50, above the maximum of 0, so callers have to handle a reversed range.
Vec2 ScrollView::minContainerOffset() const {
  if (!m_pContainer) return Vec2(0, 0);
  const Size& s = m_pContainer->getContentSize();
  return Vec2(m_tViewSize.width - s.width * m_pContainer->getScaleX(),
              m_tViewSize.height - s.height * m_pContainer->getScaleY());
}

// Runs after the position is set, so a delegate that reads getContentOffset() sees the new value.
// It is also called when the position was set to the same value again.
void ScrollView::notifyScroll() {
  onContentOffsetChanged();
  if (m_pDelegate) m_pDelegate->scrollViewDidScroll(this);
}

// The scroll direction plays no part here; callers that must respect it filter the offset first.
// With bounce on, an offset outside the bounds is accepted as given.
void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
  if (!m_pContainer) return;
  if (animated) {
    setContentOffsetInDuration(offset, kAnimatedScrollDuration);
    return;
  }
  Vec2 target = offset;
  if (!m_bBounceable) {
    Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
    // A container smaller than the view stays at its lower-left corner.
    lo = Vec2(std::min(lo.x, hi.x), std::min(lo.y, hi.y));
    target = clampOffset(offset, lo, hi);
  }
  m_pContainer->setPosition(target);
  notifyScroll();
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
  if (!m_pContainer) return;
  if (seconds <= 0.0f) {
    setContentOffset(offset, false);
    return;
  }
  // A new move replaces the one in progress, so two actions never pull the container to different
  // places.
  m_pContainer->stopActionByTag(kAnimatedScrollTag);
  FiniteTimeAction* move = MoveTo::create(seconds, offset);
  FiniteTimeAction* done = CallFunc::create([this]() { stoppedAnimatedScroll(); });
  Action* seq = Sequence::createWithTwoActions(move, done);
  seq->setTag(kAnimatedScrollTag);
  m_pContainer->runAction(seq);
  m_bAnimatedScroll = true;
  // The action changes the position by itself; this callback exists to report each step and to
  // notice a drag that has begun.
  schedule([this](float dt) { performedAnimatedScroll(dt); }, kAnimatedKey);
}

void ScrollView::performedAnimatedScroll(float) {
  if (m_bDragging) {
    stoppedAnimatedScroll();
    return;
  }
  notifyScroll();
}

// Reached from the action's end, from a drag or from stopScrolling(). The flag makes a repeated
// call do nothing, so each move gets one closing notice. That notice comes last, so a new move
// started by the delegate is not cancelled here.
void ScrollView::stoppedAnimatedScroll() {
  if (!m_bAnimatedScroll) return;
  m_bAnimatedScroll = false;
  unschedule(kAnimatedKey);
  if (m_pContainer) m_pContainer->stopActionByTag(kAnimatedScrollTag);
  notifyScroll();
}

void ScrollView::stopScrolling() {
  if (m_bDecelerating) {
    m_bDecelerating = false;
    unschedule(kDecelerateKey);
  }
  if (m_bAnimatedScroll) stoppedAnimatedScroll();
}

// With a view 200 wide and a container 500 wide, an x of 40 becomes 0 and -350 becomes -300. In a
// horizontal or vertical view the other axis keeps its value. Nothing is called when the container
// is already inside.
void ScrollView::relocateContainer(bool animated) {
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  lo = Vec2(std::min(lo.x, hi.x), std::min(lo.y, hi.y));
  Vec2 now = getContentOffset();
  Vec2 inside = clampOffset(now, lo, hi);
  if (m_eDirection == ScrollViewDirection::Horizontal) inside.y = now.y;
  if (m_eDirection == ScrollViewDirection::Vertical) inside.x = now.x;
  if (inside != now) setContentOffset(inside, animated);
}

// Runs one step per call and ignores the elapsed time, so the glide's speed follows the frame
// rate. A last drag step of 10 points gives steps of 10, 9.5, 9.025 and so on, ending after 45
// calls and about 180 points if no edge is met.
void ScrollView::deaccelerateScrolling(float) {
  if (m_bDragging || m_nStanceStep != 0) {
    m_bDecelerating = false;
    unschedule(kDecelerateKey);
    return;
  }
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  lo = Vec2(std::min(lo.x, hi.x), std::min(lo.y, hi.y));
  Vec2 next = getContentOffset() + m_tScrollDistance;
  m_tScrollDistance = m_tScrollDistance * kDecelerationRate;
  bool stop = std::fabs(m_tScrollDistance.x) <= kMinGlideStep && std::fabs(m_tScrollDistance.y) <= kMinGlideStep;
  if (m_bBounceable) {
    // A view 200 wide lets the glide run up to 100 points past either edge; reaching that limit
    // ends it.
    Vec2 slack(m_tViewSize.width * kBounceOvershoot, m_tViewSize.height * kBounceOvershoot);
    Vec2 limited = clampOffset(next, lo - slack, hi + slack);
    if (limited != next) stop = true;
    next = limited;
  } else {
    Vec2 limited = clampOffset(next, lo, hi);
    if (limited != next) stop = true;
    next = limited;
  }
  setContentOffset(next, false);
  if (stop) {
    // The glide is ended before the return move starts, so the two do not both drive the
    // container.
    m_bDecelerating = false;
    unschedule(kDecelerateKey);
    relocateContainer(true);
  }
}

// [SECTION] zoom
float ScrollView::getZoomScale() const { return m_pContainer ? m_pContainer->getScale() : 1.0f; }

void ScrollView::setZoomScale(float scale) {
  if (!m_pContainer) return;
  // Both limits start at 1, so no zoom happens until the minimum or maximum scale is changed.
  scale = std::max(m_fMinScale, std::min(scale, m_fMaxScale));
  if (scale == m_pContainer->getScale()) return;
  // Zoom about the middle of the view: the container point under it stays under it.
  Vec2 centre(m_tViewSize.width * 0.5f, m_tViewSize.height * 0.5f);
  float old = m_pContainer->getScale();
  Vec2 offset = getContentOffset();
  // Example in x: the middle is 100, the offset -100 and the scale goes from 1 to 2. The container
  // point is 200, the new offset 100 - 400 = -300, and -300 + 200 * 2 is 100 again.
  Vec2 inContainer = (centre - offset) / old;
  m_pContainer->setScale(scale);
  // Sets the position directly, without the bounds check of setContentOffset(), so a zoom can
  // leave the container outside its bounds until it is moved back.
  m_pContainer->setPosition(centre - inContainer * scale);
  if (m_pDelegate) m_pDelegate->scrollViewDidZoom(this);
  notifyScroll();
}

void ScrollView::setZoomScale(float scale, bool animated) {
  // The zoom is applied at once; scroll views of this engine do not animate it.
  setZoomScale(scale);
}

// [SECTION] touch registration and stealing
void ScrollView::registerWithTouchDispatcher() {
  TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher();
  if (!dispatcher) return;
  dispatcher->addTargetedDelegate(this, getTouchPriority(), isSwallowsTouches());
  m_bRegistered = true;
}

void ScrollView::onExit() {
  // A view that leaves the scene mid-touch gets no end for it: it starts clean next time.
  clearTouches();
  // clearTouches() only drops the list and its references, so the flags are reset separately.
  m_bDragging = false;
  m_bTouchMoved = false;
  stopScrolling();
  Layer::onExit();
}

void ScrollView::claimTouch(Touch* touch) {
  TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher();
  if (!dispatcher || !touch) return;
  dispatcher->claimTouch(this, touch);
}

void ScrollView::cancelAndStoleTouch(Touch* touch, Event* event) {
  TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher();
  if (!dispatcher || !touch) return;
  // Handlers that receive the cancel may release this view or the touch, and both are needed for
  // the claim that follows. The claim comes second because the cancel also covers this view.
  RefPtr<ScrollView> keep(this);
  RefPtr<Touch> keepTouch(touch);
  TouchSet one{touch};
  dispatcher->touchesCancelled(one, event);
  claimTouch(touch);
}

// [SECTION] touch list
bool ScrollView::hasTouch(Touch* touch) const {
  return std::find(m_vecTouches.begin(), m_vecTouches.end(), touch) != m_vecTouches.end();
}

// When one of two fingers lifts, the flags stay as they are. Zooming has already cleared
// m_bDragging, so the remaining finger does not drag the container.
void ScrollView::forgetTouch(Touch* touch) {
  auto it = std::find(m_vecTouches.begin(), m_vecTouches.end(), touch);
  if (it != m_vecTouches.end()) {
    m_vecTouches.erase(it);
    touch->release();
  }
  if (m_vecTouches.empty()) {
    m_bDragging = false;
    m_bTouchMoved = false;
  }
}

void ScrollView::clearTouches() {
  for (Touch* t : m_vecTouches) t->release();
  m_vecTouches.clear();
}

// [SECTION] touch handlers
bool ScrollView::ccTouchBegan(Touch* touch, Event* event) {
  if (!isAncestorVisible()) return false;
  // Refused: a third finger, a finger that joins a drag already under way, a touch outside.
  if (m_vecTouches.size() >= 2 || m_bTouchMoved || !isTouchInside(touch)) return false;
  if (!m_bIsTable && !Layer::ccTouchBegan(touch, event)) return false;
  // stopScrolling() can call the delegate, which may release this view.
  RefPtr<ScrollView> keep(this);
  if (!hasTouch(touch)) {
    touch->retain();
    m_vecTouches.push_back(touch);
  }
  if (m_vecTouches.size() == 1) {
    // A finger put down on a moving container catches it where it is.
    stopScrolling();
    // Kept in the view's space and not the container's, because the container moves during the
    // drag.
    m_tTouchPoint = convertTouchToNodeSpace(touch);
    m_bTouchMoved = false;
    m_bDragging = true;
    m_tScrollDistance = Vec2::ZERO;
    m_fTouchLength = 0.0f;
  } else if (m_vecTouches.size() == 2) {
    Vec2 a = m_pContainer->convertTouchToNodeSpace(m_vecTouches[0]);
    Vec2 b = m_pContainer->convertTouchToNodeSpace(m_vecTouches[1]);
    m_tTouchPoint = (convertTouchToNodeSpace(m_vecTouches[0]) + convertTouchToNodeSpace(m_vecTouches[1])) * 0.5f;
    m_fTouchLength = a.getDistance(b);
    // A second finger ends the drag and starts a zoom; ccTouchMoved() tells the two apart by this
    // flag and the touch count.
    m_bDragging = false;
  }
  if (!m_bIsTable) {
    m_nTouchStartX = static_cast<int>(touch->getLocationInView().x);
    m_nStealState = 0;
  }
  return true;
}

void ScrollView::ccTouchMoved(Touch* touch, Event* event) {
  if (!isAncestorVisible()) return;
  RefPtr<ScrollView> keep(this);
  if (!m_bIsTable) {
    Layer::ccTouchMoved(touch, event);
    float viewX = touch->getLocationInView().x;
    // Only sideways distance counts, and it must exceed 30: from 100, a move to 130 is not enough
    // but 131 is. The state is set before the cancel goes out, so the takeover happens once per
    // touch.
    if (m_nStealState != 1 && std::fabs(viewX - static_cast<float>(m_nTouchStartX)) > kStealDistance) {
      m_nStealState = 1;
      m_nTouchStartX = static_cast<int>(viewX);
      cancelAndStoleTouch(touch, event);
      // The cancel also reaches this view and makes it forget the touch, so the drag flag is set
      // again. The list is then rebuilt with this touch alone, which drops a second finger.
      m_bDragging = true;
      clearTouches();
      touch->retain();
      m_vecTouches.push_back(touch);
    }
  }
  if (!hasTouch(touch)) return;
  if (m_vecTouches.size() == 1 && m_bDragging) {
    Vec2 point = convertTouchToNodeSpace(touch);
    Vec2 move = point - m_tTouchPoint;
    // m_tTouchPoint stays put below the threshold, so small moves add up: 3 points do nothing, 5
    // more in the same direction scroll by the full 8. After that, every move counts.
    if (!m_bTouchMoved && move.length() < kMoveThreshold) return;
    m_bTouchMoved = true;
    m_tTouchPoint = point;
    switch (m_eDirection) {
      case ScrollViewDirection::Horizontal: move.y = 0; break;
      case ScrollViewDirection::Vertical: move.x = 0; break;
      case ScrollViewDirection::None: move = Vec2::ZERO; break;
      case ScrollViewDirection::Both: break;
    }
    // Stored after the direction filter, so the glide keeps to the same axis as the drag.
    m_tScrollDistance = move;
    setContentOffset(getContentOffset() + move, false);
  } else if (m_vecTouches.size() == 2 && !m_bDragging && m_fTouchLength > 0.0f) {
    Vec2 a = m_pContainer->convertTouchToNodeSpace(m_vecTouches[0]);
    Vec2 b = m_pContainer->convertTouchToNodeSpace(m_vecTouches[1]);
    float len = a.getDistance(b);
    // Lengths are in container space, so they shrink as the scale grows. Fingers going from 100 to
    // 150 apart at scale 1 give 1.5; the next event at the same spread measures 100 and keeps 1.5.
    setZoomScale(getZoomScale() * len / m_fTouchLength);
  }
}

void ScrollView::ccTouchEnded(Touch* touch, Event* event) {
  RefPtr<ScrollView> keep(this);
  if (!isAncestorVisible()) {
    // Hidden mid-touch: no glide, but the touch is over for this view too.
    forgetTouch(touch);
    return;
  }
  if (!m_bIsTable) Layer::ccTouchEnded(touch, event);
  if (!hasTouch(touch)) return;
  // Tested before forgetTouch(), which clears m_bTouchMoved. The touch must also be forgotten
  // before the first glide step, as deaccelerateScrolling() gives up while m_bDragging is set.
  if (m_vecTouches.size() == 1 && m_bTouchMoved && m_nStanceStep == 0) {
    m_bDecelerating = true;
    schedule([this](float dt) { deaccelerateScrolling(dt); }, kDecelerateKey);
  } else if (m_vecTouches.size() == 1) {
    // Without a glide, a single lifted finger still brings back a container left outside its
    // bounds, for example one caught while overshooting.
    relocateContainer(true);
  }
  forgetTouch(touch);
}

void ScrollView::ccTouchCancelled(Touch* touch, Event* event) {
  RefPtr<ScrollView> keep(this);
  if (isAncestorVisible() && !m_bIsTable) Layer::ccTouchCancelled(touch, event);
  // Done even when the view is hidden, to balance the retain made in ccTouchBegan().
  forgetTouch(touch);
}

// [SECTION] drawing
void ScrollView::beforeDraw(const AffineTransform& toWorld) {
  // Records whether a clip was really pushed, so afterDraw() pops only what was pushed, even if
  // clipping is switched off while the children are drawn.
  m_bScissorPushed = false;
  if (!m_bClippingToBounds) return;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (!view || !view->isOpenGLReady()) return;
  Rect frame = toWorld.applyToRect(Rect(0, 0, m_tViewSize.width, m_tViewSize.height));
  view->pushScissorInPoints(frame);
  m_bScissorPushed = true;
}

void ScrollView::afterDraw() {
  if (!m_bScissorPushed) return;
  m_bScissorPushed = false;
  GLView* view = Director::getInstance()->getOpenGLView();
  if (view) view->popScissor();
}

void ScrollView::visit(const AffineTransform& parentToWorld) {
  if (!m_bVisible) return;
  // The clip is needed before the children are drawn, so the world transform is worked out here;
  // Layer::visit() still receives the parent's transform.
  AffineTransform toWorld = nodeToParentTransform().concat(parentToWorld);
  RefPtr<ScrollView> keep(this);
  beforeDraw(toWorld);
  // A nested view pushes its own clip, so the flag is kept across the children's visit.
  bool pushed = m_bScissorPushed;
  Layer::visit(parentToWorld);
  m_bScissorPushed = pushed;
  afterDraw();
}

}  // namespace engine
