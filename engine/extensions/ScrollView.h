// ScrollView: a layer that shows a window (the view size) onto a larger node, its container.
//
// The container is the scroll view's only content child; its position is the content offset
// (0, 0 puts the container's lower-left corner at the view's lower-left corner; offsets run
// from minContainerOffset() = view size - container size * zoom up to maxContainerOffset() = 0).
//
// Touches: a scroll view registers with the touch dispatcher as a targeted, one-touch-at-a-time
// handler at priority -129 (one ahead of menus at -128) that does not swallow. A touch is
// refused when the scroll view or a node above it is hidden, when two touches are already
// active, when an active touch is already moving, or when it lies outside the view rectangle.
// One touch drags the container (in the scroll direction; beyond the edges only when it
// bounces); two touches zoom between the minimum and maximum scale. When the finger lifts after
// moving, the container glides on and slows down (deceleration) until it stops, then a bouncing
// view moves back inside its bounds. While the stance step is not 0 the glide stops at once.
//
// A plain scroll view (not a table view) shares its touches: the layer's script touch handler
// sees every touch too (its refusal at began refuses the touch), and once the finger has moved
// more than 30 points sideways (view coordinates) the scroll view takes the touch over
// (cancelAndStoleTouch): every other handler gets a cancel and the scroll view keeps the touch
// to its end.
//
// Drawing: with clipping on (the default), the children are drawn inside the view rectangle
// only, through the GL scissor; a scroll view inside another one draws inside the intersection.
//
// The delegate (not owned) hears of every offset change (scrollViewDidScroll) and zoom change.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Layer.h"

#include <vector>

namespace engine {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView* view) = 0;
  virtual void scrollViewDidZoom(ScrollView* view) = 0;
};

enum class ScrollViewDirection { None = -1, Horizontal = 0, Vertical = 1, Both = 2 };

class ScrollView : public Layer {
 public:
  // Touch priority of scroll views (menus use -128).
  static constexpr int kTouchPriority = kScrollHandlerPriority;
  // Duration of an animated offset change, in seconds.
  static constexpr float kAnimatedScrollDuration = 0.15f;
  // Sideways movement (view points) past which a plain scroll view takes a touch over.
  static constexpr int kStealDistance = 30;

  // An initialised scroll view of the given view size, autoreleased; with no container it makes
  // an empty one. Null when initialisation fails.
  static ScrollView* create(const Size& viewSize, Node* container = nullptr);
  static ScrollView* create();  // a 200 x 200 view
  ScrollView();
  ~ScrollView() override;

  bool init() override;
  virtual bool initWithViewSize(const Size& viewSize, Node* container = nullptr);

  // -- geometry ----------------------------------------------------------------------------------
  // The window onto the container; also the scroll view's own content size.
  virtual void setViewSize(const Size& size);
  const Size& getViewSize() const { return m_tViewSize; }
  // The container (never null after init). Setting one replaces the old container (removed and
  // released); null is refused.
  Node* getContainer() const { return m_pContainer; }
  void setContainer(Node* container);
  // The container's content size (the scrolled area before zoom).
  void setContainerSize(const Size& size);
  Size getContainerSize() const;

  // -- offset ------------------------------------------------------------------------------------
  // Without bounce the offset is kept between the minimum and maximum. Animated: the container
  // moves there in kAnimatedScrollDuration seconds, the delegate hearing of every step.
  void setContentOffset(const Vec2& offset, bool animated = false);
  // Moves in `seconds` (animated; 0 or less moves at once).
  void setContentOffsetInDuration(const Vec2& offset, float seconds);
  Vec2 getContentOffset() const;
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  // Whether the point (scene coordinates) lies inside the view rectangle of the running scene.
  bool isTouchInside(Touch* touch);
  // The view rectangle in scene (world) coordinates.
  Rect getViewRect();

  // -- zoom --------------------------------------------------------------------------------------
  void setZoomScale(float scale);
  void setZoomScale(float scale, bool animated);
  float getZoomScale() const;
  void setMinScale(float scale) { m_fMinScale = scale; }
  void setMaxScale(float scale) { m_fMaxScale = scale; }
  float getMinScale() const { return m_fMinScale; }
  float getMaxScale() const { return m_fMaxScale; }

  // -- behaviour ---------------------------------------------------------------------------------
  ScrollViewDirection getDirection() const { return m_eDirection; }
  virtual void setDirection(ScrollViewDirection direction) { m_eDirection = direction; }
  bool isBounceable() const { return m_bBounceable; }
  void setBounceable(bool bounceable) { m_bBounceable = bounceable; }
  bool isClippingToBounds() const { return m_bClippingToBounds; }
  void setClippingToBounds(bool clipping) { m_bClippingToBounds = clipping; }
  ScrollViewDelegate* getDelegate() const { return m_pDelegate; }
  void setDelegate(ScrollViewDelegate* delegate) { m_pDelegate = delegate; }

  // -- touch state -------------------------------------------------------------------------------
  bool isDragging() const { return m_bDragging; }
  bool isTouchMoved() const { return m_bTouchMoved; }
  // The touches this view follows now (at most two), oldest first.
  const std::vector<Touch*>& getTouches() const { return m_vecTouches; }
  // Whether the container is gliding after a drag (deceleration scheduled).
  bool isDecelerating() const { return m_bDecelerating; }
  // Stops a glide and an animated offset change where they are.
  void stopScrolling();

  // While non-zero, deceleration after a drag stops at once.
  void SetStanceStep(int step) { m_nStanceStep = step; }
  int getStanceStep() const { return m_nStanceStep; }
  int getStealState() const { return m_nStealState; }
  bool isTableView() const { return m_bIsTable; }

  // Cancels the touch for every handler that claimed it (this one included), then claims it
  // for this scroll view.
  void cancelAndStoleTouch(Touch* touch, Event* event);
  // Adds the touch to this scroll view's claimed touches in the dispatcher (when registered).
  void claimTouch(Touch* touch);

  // -- layer ---------------------------------------------------------------------------------------
  void registerWithTouchDispatcher() override;
  void onExit() override;
  void visit(const AffineTransform& parentToWorld) override;
  void addChild(Node* child, int zOrder, int tag) override;
  using Layer::addChild;

  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchMoved(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override;

 protected:
  // The steps of the glide (scheduled every frame while it runs) and of an animated offset.
  void deaccelerateScrolling(float dt);
  void performedAnimatedScroll(float dt);
  void stoppedAnimatedScroll();
  // Moves a bouncing container back inside its bounds.
  void relocateContainer(bool animated);
  // Called after every offset change (before the delegate hears of it).
  virtual void onContentOffsetChanged() {}
  void notifyScroll();
  // Forgets the touch (it ended or was cancelled); with none left the drag is over.
  void forgetTouch(Touch* touch);
  bool hasTouch(Touch* touch) const;
  void clearTouches();
  void beforeDraw(const AffineTransform& toWorld);
  void afterDraw();

  Node* m_pContainer = nullptr;  // retained, a child
  Size m_tViewSize;
  ScrollViewDirection m_eDirection = ScrollViewDirection::Both;
  ScrollViewDelegate* m_pDelegate = nullptr;
  std::vector<Touch*> m_vecTouches;  // retained
  Vec2 m_tTouchPoint;                 // last drag point, node coordinates
  Vec2 m_tScrollDistance;             // last drag step, for the glide
  float m_fTouchLength = 0.0f;        // distance between two touches, for zoom
  float m_fMinScale = 1.0f;
  float m_fMaxScale = 1.0f;
  bool m_bDragging = false;
  bool m_bTouchMoved = false;
  bool m_bBounceable = true;
  bool m_bClippingToBounds = true;
  bool m_bDecelerating = false;
  bool m_bAnimatedScroll = false;
  bool m_bScissorPushed = false;
  bool m_bIsTable = false;
  int m_nStanceStep = 0;
  int m_nStealState = 0;
  int m_nTouchStartX = 0;
};

}  // namespace engine
