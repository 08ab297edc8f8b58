// TableView: a scroll view that shows a column (vertical) or row (horizontal) of cells supplied
// by a data source.
//
// Only the cells inside the view are in the scene graph. They are kept in a list sorted by
// index; a cell that scrolls out of the view is recycled (the delegate's tableCellWillRecycle,
// then the reuse queue, its index cleared) and a data source asks for it again with
// dequeueCell() before making a new one. The cell positions are computed at reload; a scroll
// step finds the visible index range by binary search and touches only the cells that enter
// or leave, so a frame costs the same for 100 rows as for 100,000. A cell of no extent (no size
// function, or a size that is negative or not a number) covers nothing of the view and is never
// made, so the cells made stay bounded by what the view can show.
//
// Vertical tables fill top-down (cell 0 at the top) or bottom-up. Horizontal ones run left to
// right.
//
// Ownership: the table view owns its data source and its delegate. Setting a different one
// destroys the old one, unless the same object still fills the other role; the destructor
// destroys the delegate, then the data source, and an object that is both only once. An object
// replaced while one of its own callbacks runs is destroyed when that callback has returned.
//
// Touches (one at a time, priority -129, swallowed): the touch-begin point and the tracked layer
// belong to the touch the table took as its only one; a refused touch changes neither, and a
// second finger only unhighlights the touched cell. A touch that begins on a cell is offered
// to the layers inside the shown cells (childTouchBegan); the first that claims it (a menu with
// buttons) gets the touch relayed while it tracks and the finger stays within 20 points of
// where it went down; farther, the layer's touch is cancelled and the table scrolls. A touch
// that ends on the cell it began on, inside the view, reports tableCellTouched. The layers
// inside cells are taken out of the touch dispatcher when their cell is added, so they only get
// touches through the table view.
//
// Page mode (the data source's pageMode, asked at every use): a horizontal swipe of more than a
// quarter of the view width turns one page (cells are pages of the view's size), the data
// source hears cellNowPage, the delegate onTouchFinishPageIdx, and the page-turn sound plays.
// Glides after a drag are off in page mode (stance step 1).
//
// A data source that answers with no cell breaks the table: the cell stays missing and the
// table refuses every touch from then on. A table without a data source has no cells.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/DelegateOwner.h"
#include "engine/extensions/ScrollView.h"
#include "engine/extensions/TableViewCell.h"

#include <vector>

namespace engine {

class TableView;

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual Size tableCellSizeForIndex(TableView* table, unsigned int idx) { return cellSizeForTable(table); }
  virtual Size cellSizeForTable(TableView* table) { return Size::ZERO; }
  virtual TableViewCell* tableCellAtIndex(TableView* table, unsigned int idx) = 0;
  virtual unsigned int numberOfCellsInTableView(TableView* table) = 0;
  virtual void cellNowPage(TableView* table, int page) {}
  virtual bool pageMode(TableView* table) { return false; }
};

class TableViewDelegate : public ScrollViewDelegate {
 public:
  ~TableViewDelegate() override = default;
  virtual void tableCellTouched(TableView* table, TableViewCell* cell) = 0;
  virtual void tableCellHighlight(TableView* table, TableViewCell* cell) {}
  virtual void tableCellUnhighlight(TableView* table, TableViewCell* cell) {}
  virtual void tableCellWillRecycle(TableView* table, TableViewCell* cell) {}
  virtual void onTouchFinished(TableView* table, Vec2 begin, Vec2 end) {}
  virtual void onTouchFinishPageIdx(TableView* table, int page) {}
};

enum class TableViewVerticalFillOrder { TopDown = 0, BottomUp = 1 };

class TableView : public ScrollView, public ScrollViewDelegate {
 public:
  // How far (points, each axis) a finger may move from where it went down while a menu in a
  // cell keeps the touch.
  static constexpr float kMenuTrackDistance = 20.0f;
  static constexpr const char* kPageTurnSound = "uis/BasicImage/music/map.mp3";

  // Initialises with the view size, takes the data source (owned), lays the cells out; the
  // touch mode is one at a time. In page mode the stance step becomes 1 and the data source
  // hears cellNowPage(table, 0). Autoreleased; null when initialisation fails.
  static TableView* create(TableViewDataSource* dataSource, const Size& size, Node* container = nullptr);
  TableView();
  ~TableView() override;

  bool initWithViewSize(const Size& size, Node* container = nullptr) override;
  // The second half of create(), for callers that need the table's script object made before
  // the data source is first asked: takes the data source and lays the cells out.
  void initWithDataSource(TableViewDataSource* dataSource);

  // -- data source and delegate (owned) ---------------------------------------------------------
  TableViewDataSource* getDataSource() const { return m_pDataSource; }
  void setDataSource(TableViewDataSource* source);
  TableViewDelegate* getDelegate() const { return m_pTableViewDelegate; }
  void setDelegate(TableViewDelegate* delegate);

  // -- layout ------------------------------------------------------------------------------------
  TableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }
  // Lays the shown cells out again when the order changes.
  void setVerticalFillOrder(TableViewVerticalFillOrder order);
  void setDirection(ScrollViewDirection direction) override;

  // Recycles every shown cell, asks the data source for the count and sizes again and shows the
  // cells in the view. In page mode the page index becomes 0, the stance step 1 and the data
  // source hears cellNowPage(table, 0).
  void reloadData();
  // Shows the cell at the index again (asks the data source for it); nothing for an index that
  // does not exist. A menu in a cell that tracks the current touch is cancelled first.
  void updateCellAtIndex(unsigned int idx);
  // The shown cell at the index, or null.
  TableViewCell* cellAtIndex(unsigned int idx) const;
  // A recycled cell (the first of the reuse queue), alive until the end of the frame unless the
  // caller keeps it; null when the queue is empty.
  TableViewCell* dequeueCell();
  // The shown cells, sorted by index.
  const std::vector<TableViewCell*>& getShownCells() const { return m_vecCellsUsed; }
  size_t getReuseQueueSize() const { return m_vecCellsFreed.size(); }
  // The cell index at a point of the container, or TableViewCell::kInvalidIndex.
  unsigned int indexFromOffset(const Vec2& containerPoint) const;
  // Where the cell at the index is placed in the container (its lower-left corner).
  Vec2 offsetFromIndex(unsigned int idx) const;
  // The number of cells the data source reports (0 without a data source).
  unsigned int numberOfCells();

  // -- pages -------------------------------------------------------------------------------------
  // -1 outside page mode, 2 for a page that does not exist (nothing changes), 1 when the table
  // scrolled to the page (animated when `animated` is non-zero).
  int setPageIndex(int page, int animated);
  int getPageIndex() const { return m_nPageIndex; }
  // Page mode comes from the data source; this does nothing.
  void setPageMode() {}
  // Brings the cell into view in a vertical table outside page mode (not animated).
  void reSetContentOffsetByCellIdx(unsigned int idx);

  // -- touches -----------------------------------------------------------------------------------
  // The layer in the subtree of `node` that claims the touch (its began handler is called
  // first), searching children from the last to the first; null when none does.
  virtual Node* childTouchBegan(Node* node, Touch* touch, Event* event);
  // Takes every layer at or below `node` out of the touch dispatcher.
  void _cellUnregisterScriptTouchHandler(Node* node);
  bool isBroken() const { return m_bBroken; }
  Layer* getTrackedLayer() const { return m_pRecNode.get(); }
  TableViewCell* getTouchedCell() const { return m_pTouchedCell.get(); }
  const Vec2& getTouchBeginPoint() const { return m_tTouchBegin; }
  const Vec2& getTouchEndPoint() const { return m_tTouchEnd; }

  // -- scroll view delegate (the table is its own) -------------------------------------------
  void scrollViewDidScroll(ScrollView* view) override;
  void scrollViewDidZoom(ScrollView* view) override;

  // The shown cells entered with the table and their layers registered: they are taken out of
  // the dispatcher again.
  void onEnter() override;
  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchMoved(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override;

 protected:
  // Holds the table alive across callbacks; objects replaced meanwhile are destroyed at the end
  // of the outermost scope.
  class CallbackScope {
   public:
    explicit CallbackScope(TableView* table);
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

   private:
    RefPtr<TableView> m_keep;
    DelegateOwner::Call m_call;  // ends first: what was replaced goes while the table still lives
  };

  bool isPageMode();
  void layoutCells();  // recycle all, positions, content size, show the visible cells
  void updateCellPositions();
  void updateContentSize();
  void showVisibleCells();
  // Asks the data source for the cell at the index and shows it (the index is not shown).
  void fetchCellAtIndex(unsigned int idx);
  void addCellToTable(TableViewCell* cell, unsigned int idx);
  void moveCellOutOfSight(TableViewCell* cell);
  // Forgets the touched cell and, when `ownTouch` (the touch is the one the tracked layer
  // claimed), the tracked layer, cancelling it.
  void cancelTracking(Touch* touch, Event* event, bool unhighlight, bool ownTouch);
  // Whether `touch` is the touch the table took alone (the one a tracked layer follows).
  bool isRecTouch(Touch* touch) const;
  bool isTrackingMenu(Layer* layer) const;

  TableViewDataSource* m_pDataSource = nullptr;       // owned
  TableViewDelegate* m_pTableViewDelegate = nullptr;  // owned
  TableViewVerticalFillOrder m_eVordering = TableViewVerticalFillOrder::BottomUp;
  std::vector<TableViewCell*> m_vecCellsUsed;   // retained, sorted by index
  std::vector<TableViewCell*> m_vecCellsFreed;  // retained, the reuse queue
  std::vector<float> m_vecCellsPositions;       // n + 1 running sums of the cell extents
  unsigned int m_uCellCount = 0;                // the count at the last layout
  RefPtr<Layer> m_pRecNode;                     // the tracked layer inside a cell
  RefPtr<Touch> m_pRecTouch;                    // the touch taken as the table's only one
  RefPtr<TableViewCell> m_pTouchedCell;
  Vec2 m_tTouchBegin;
  Vec2 m_tTouchEnd;
  int m_nPageIndex = 0;
  bool m_bBroken = false;
  ScrollViewDirection m_eOldDirection = ScrollViewDirection::None;
  TableViewVerticalFillOrder m_eOldVordering = TableViewVerticalFillOrder::BottomUp;
  unsigned int m_uPageCalls = 0;  // setPageIndex calls so far (an inner call outdates an outer one)
  // Owns the data source and the delegate (DelegateOwner.h).
  DelegateOwner m_owner;
};

}  // namespace engine
