// KRTTableView: a horizontal carousel of TableViewCell nodes served by a KRTTableViewAdapter.
//
// The cells stand in a row at the adapter's cells distance, inside the container of an inner
// ScrollView (whose own touch handling is off). The cell nearest the centre of the view is drawn
// largest and on top; the others shrink and sink with their distance from the centre
// (CarouselLayout.h). A drag moves the row sideways; on release the row glides in 0.15 s until
// the nearest cell sits in the centre, and then the adapter hears `tableCellSelectChange` when
// the centred cell changed. Cells are made on demand through the adapter, recycled into a
// free-cell list when they leave the view, and may hold buttons: a layer inside a cell that
// claims a touch gets it relayed until the finger moves more than 20 points sideways.
//
// Usable only after initViewWithDelegate (create does it). A carousel made without it (script
// `new`) has no scroll view: its operations then do nothing or answer empty, with a log line.
// The same holds once its scroll view has been taken away (a script's removeAllChildren): the
// carousel keeps the scroll view alive, refuses touches, and its updates and reloads do nothing.
//
// One touch at a time: the carousel holds the touch it accepted until that touch ends or is
// cancelled and refuses every other; the touch-begin point, the tracked layer and the touched
// cell belong to it. A reload stops a glide under way; a reload made from inside an adapter
// callback stands (the cell that callback answers waits for reuse), so no index is shown twice.
//
// Adapter answers are never cached (KRTTableViewAdapter.h). Guards on them:
// - a count above 100,000 is walked as 100,000 (logged once);
// - a width that is negative or not finite places its cell nowhere: never shown (logged once);
// - a cells distance of 0, NaN or infinite places no cells and refuses touches until a usable
//   distance is answered (logged once); nothing is divided by it;
// - no cell from `tableCellAtIndex` marks the carousel broken: it ignores touches for good.
//
// The tracked layer (a button layer inside a cell that claimed the touch) and the touched cell
// are retained while tracked and forgotten when their cell leaves the view or the carousel
// reloads, so a touch never reaches a node that is gone.
//
// Thread safety: GL thread only.
#pragma once

#include "engine-ext/carousel/KRTTableViewAdapter.h"
#include "engine/2d/Layer.h"
#include "engine/extensions/ScrollView.h"

#include <cstdint>
#include <vector>

namespace engine {

class FiniteTimeAction;
class Menu;
class TableViewCell;

class KRTTableView : public Layer, public ScrollViewDelegate {
 public:
  // The tag every carousel carries.
  static constexpr int kTag = 50;

  // A carousel taking `adapter` (owned from then on) with a view of `size`: autoreleased, or
  // null when the layer cannot initialise (the adapter is then destroyed).
  static KRTTableView* create(KRTTableViewAdapter* adapter, const Size& size);
  KRTTableView();
  ~KRTTableView() override;
  // The layer's initialisation: tag 50, touch on, one touch at a time (targeted, swallowing).
  bool init() override;

  // Takes the adapter, sets the view size, builds the inner scroll view and reloads.
  virtual bool initViewWithDelegate(KRTTableViewAdapter* adapter, const Size& size);
  void scrollViewDidScroll(ScrollView* view) override {}
  void scrollViewDidZoom(ScrollView* view) override {}
  // The layer inside `node` (searched from the last child to the first) that claims the touch,
  // or null. A layer is asked and its children are not searched.
  virtual Layer* childTouchBegan(Node* node, Touch* touch, Event* event);

  // Keeps `adapter`; destroys the previous one when it is a different object.
  void setDelegate(KRTTableViewAdapter* adapter);
  KRTTableViewAdapter* getDelegate() const { return m_pAdapter; }

  // Recycles every shown cell, returns the row to offset 0, lays out again and checks the
  // selection (the first reload reports `tableCellSelectChange(null, cell 0)`).
  void reloadData();
  // Asks the adapter again for the cell at `index` (an index not below the count does nothing).
  void updateCellAtIndex(unsigned int index);
  // The shown cell at `index`, or null.
  TableViewCell* cellAtIdx(unsigned int index) const;
  // A recycled cell (alive until the end of the frame unless the caller keeps it), or null.
  TableViewCell* dequeueCell();

  // Centres the cell at `index`, gliding when `animated`; an index out of range is logged and
  // changes nothing.
  void setSelectCellIdx(int32_t index, bool animated);
  int32_t getSelectCellIdx() const;
  // The index of the cell at the centre now (-1 while the cells distance is unusable).
  int32_t getCurCellIndex();

  // Ends a glide (its movement too), then lays out once.
  void stopScrolling();
  // The end of a glide: stopScrolling, then the selection check.
  void scrollViewEnd_callBack();
  // The per-frame layout while the row glides.
  void deaccelerateScrolling(float dt);

  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchMoved(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override;
  void onEnter() override;

  // -- state (tests, tools) ------------------------------------------------------------------
  ScrollView* getScrollView() const { return m_pScrollView.get(); }
  const Size& getViewSize() const { return m_obViewSize; }
  // The shown cells, sorted by index.
  const std::vector<RefPtr<TableViewCell>>& getUsedCells() const { return m_vecUsedCells; }
  size_t getFreeCellCount() const { return m_vecFreeCells.size(); }
  bool isBroken() const { return m_bBroken; }
  bool isGliding() const;
  bool isDistanceUnusable() const { return m_bDistanceUnusable; }
  Layer* getTrackedLayer() const { return m_pTrackedLayer.get(); }
  TableViewCell* getTouchedCell() const { return m_pTouchedCell.get(); }

 private:
  void initData();
  // Walks every index: recycles the cells out of sight, makes the ones coming into sight, then
  // rescales and reorders every shown cell.
  void _updataXXXXX();
  void _moveCellOutOfSight(TableViewCell* cell);
  // Places the cell for `index`; false (nothing placed) while the distance is unusable.
  bool _setIndxForCell(unsigned int index, TableViewCell* cell);
  // Scale and z-order by the distance from the centre; false while the distance is unusable.
  bool rescaleCell(TableViewCell* cell);
  void setChangeSelectIdx();
  // The glide to the nearest cell after a release.
  void adjusetEndScrollView();
  void startGlide(FiniteTimeAction* move);

  unsigned int cellCount();
  // The adapter's cells distance, when usable; else enters the unusable state and answers false.
  bool usableDistance(float* distance);
  void enterUnusableDistance();
  // Forgets the tracked layer (a tracking menu's touch is cancelled first) and the touched cell
  // when they lie in `cell` (null: whatever cell they lie in).
  void forgetTouchTargetsIn(TableViewCell* cell);
  void cancelTrackedMenu(Touch* touch, Event* event);
  // Drops the touched cell and tells the adapter to unhighlight it.
  void unhighlightTouchedCell();
  // Takes every layer in the subtree away from the touch dispatcher (they get touches only
  // through the carousel's relaying).
  static void unregisterCellLayers(Node* node);
  // Whether the carousel can work: it has its adapter and its scroll view, still its child.
  // requireView logs a line for `operation` when not.
  bool requireView(const char* operation) const;
  bool hasView() const;
  // The shown cell at `index`, or null (no log line: the carousel's own look-up).
  TableViewCell* shownCellAt(unsigned int index) const;
  // Ends a glide (its per-frame layout and its move) where it is.
  void stopGlide();
  void logUnusableWidth(unsigned int index, float width);
  bool isHeldTouch(Touch* touch) const;

  RefPtr<ScrollView> m_pScrollView;  // made by the carousel and added as its child
  KRTTableViewAdapter* m_pAdapter = nullptr;  // owned
  Size m_obViewSize;
  Vec2 m_obFirstCellPos;
  std::vector<RefPtr<TableViewCell>> m_vecUsedCells;  // sorted by index
  std::vector<RefPtr<TableViewCell>> m_vecFreeCells;
  std::vector<unsigned int> m_vecIndexes;  // the index set (sorted; no allocation once warm)
  RefPtr<Layer> m_pTrackedLayer;
  RefPtr<Touch> m_pTouch;  // the touch the carousel holds (one at a time)
  Vec2 m_obTouchBeginPoint;
  RefPtr<TableViewCell> m_pTouchedCell;
  int32_t m_nSelectedIndex = -1;
  bool m_bBroken = false;
  bool m_bDistanceUnusable = false;
  bool m_bDistanceLogged = false;
  bool m_bCountLogged = false;
  bool m_bWidthLogged = false;
  unsigned int m_uLayoutCount = 0;  // reloads so far (a reload inside an adapter call outdates the caller)
};

}  // namespace engine
