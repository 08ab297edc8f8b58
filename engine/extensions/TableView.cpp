#include "engine/extensions/TableView.h"

#include "engine/2d/Menu.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/AudioEngine.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

bool byIndex(const TableViewCell* cell, unsigned int idx) { return cell->getIdx() < idx; }

}  // namespace

// [SECTION] creation and ownership
TableView* TableView::create(TableViewDataSource* dataSource, const Size& size, Node* container) {
  // On failure the data source has not been taken over, so it still belongs to the caller. The
  // table is autoreleased before its first layout, which lets the scope in initWithDataSource
  // retain and release it without destroying it.
  auto* table = new TableView();
  if (!table->initWithViewSize(size, container)) {
    delete table;
    return nullptr;
  }
  table->autorelease();
  table->initWithDataSource(dataSource);
  return table;
}

void TableView::initWithDataSource(TableViewDataSource* dataSource) {
  CallbackScope scope(this);
  setDataSource(dataSource);
  // The sums must exist before the content size reads their last entry, and the container needs
  // its size before the visible range can be worked out. With a null data source the sums are just
  // {0} and no cell is shown.
  updateCellPositions();
  updateContentSize();
  showVisibleCells();
  setTouchMode(TouchMode::OneByOne);
  if (isPageMode()) {
    m_nStanceStep = 1;
    m_pDataSource->cellNowPage(this, 0);
  }
}

TableView::TableView() {
  m_vecCellsUsed.reserve(16);
  m_vecCellsFreed.reserve(16);
  // One object may be both the data source and the delegate: it stays while it fills either.
  m_owner.setStillInstalled([this](const void* whole) {
    return whole == DelegateOwner::wholeObject(m_pDataSource) ||
           whole == DelegateOwner::wholeObject(m_pTableViewDelegate);
  });
}

TableView::~TableView() {
  m_pRecNode.reset();
  m_pTouchedCell.reset();
  for (TableViewCell* c : m_vecCellsUsed) c->release();
  for (TableViewCell* c : m_vecCellsFreed) c->release();
  m_vecCellsUsed.clear();
  m_vecCellsFreed.clear();
  // The delegate first, then the data source; one object in both roles goes once (with the
  // data source, the delegate's slot being empty by then).
  m_owner.release(m_pTableViewDelegate);
  m_owner.release(m_pDataSource);
}

bool TableView::initWithViewSize(const Size& size, Node* container) {
  if (!ScrollView::initWithViewSize(size, container)) return false;
  m_bIsTable = true;
  // The qualified call reaches the base class's own delegate slot, which setDelegate here hides.
  // It routes scroll and zoom notices to this table first; scrollViewDidScroll then updates the
  // cells and passes the notice on.
  ScrollView::setDelegate(this);
  m_eDirection = ScrollViewDirection::Vertical;
  m_eVordering = TableViewVerticalFillOrder::BottomUp;
  m_nPageIndex = 0;
  m_bBroken = false;
  // Tables swallow the touches they claim (plain scroll views share theirs).
  setSwallowsTouches(true);
  return true;
}

TableView::CallbackScope::CallbackScope(TableView* table) : m_keep(table), m_call(table->m_owner) {}

void TableView::setDataSource(TableViewDataSource* source) { m_owner.replace(m_pDataSource, source); }

void TableView::setDelegate(TableViewDelegate* delegate) { m_owner.replace(m_pTableViewDelegate, delegate); }

bool TableView::isPageMode() { return m_pDataSource && m_pDataSource->pageMode(this); }

unsigned int TableView::numberOfCells() {
  if (!m_pDataSource) return 0;
  // Also a script's way in: a data source replaced during its own answer outlives the call.
  CallbackScope scope(this);
  return m_pDataSource->numberOfCellsInTableView(this);
}

// [SECTION] layout
void TableView::setVerticalFillOrder(TableViewVerticalFillOrder order) {
  if (m_eVordering == order) return;
  m_eVordering = order;
  // Before the first layout there is nothing to arrange, so the new order is just stored.
  // Afterwards the cells are recycled and fetched again, but unlike reloadData this leaves the
  // page index alone.
  if (!m_vecCellsUsed.empty() || m_uCellCount > 0) {
    CallbackScope scope(this);
    layoutCells();
  }
}

void TableView::setDirection(ScrollViewDirection direction) {
  if (m_eDirection == direction) return;
  ScrollView::setDirection(direction);
  if (!m_vecCellsUsed.empty() || m_uCellCount > 0) {
    CallbackScope scope(this);
    layoutCells();
  }
}

void TableView::updateCellPositions() {
  unsigned int n = numberOfCells();
  m_uCellCount = n;
  m_vecCellsPositions.resize(static_cast<size_t>(n) + 1);
  float pos = 0.0f;
  bool horizontal = m_eDirection == ScrollViewDirection::Horizontal;
  for (unsigned int i = 0; i < n; ++i) {
    m_vecCellsPositions[i] = pos;
    Size s = m_pDataSource->tableCellSizeForIndex(this, i);
    float extent = horizontal ? s.width : s.height;
    // A negative or non-finite extent counts as none: the running sums must stay sorted.
    if (std::isfinite(extent) && extent > 0.0f) pos += extent;
  }
  m_vecCellsPositions[n] = pos;
}

void TableView::updateContentSize() {
  float extent = m_vecCellsPositions.empty() ? 0.0f : m_vecCellsPositions.back();
  Size size = m_eDirection == ScrollViewDirection::Horizontal ? Size(extent, m_tViewSize.height)
                                                              : Size(m_tViewSize.width, extent);
  // Read before setContainerSize, because the difference between old and new height drives the
  // correction further down.
  float oldHeight = getContainerSize().height;
  setContainerSize(size);
  if (!m_pContainer) return;
  bool topDown = m_eDirection != ScrollViewDirection::Horizontal && m_eVordering == TableViewVerticalFillOrder::TopDown;
  // The old direction starts as None, so the first layout also takes this branch and gets a
  // starting offset. Top-down tables start at the lowest offset, since cell 0 sits at the upper
  // end of the container; the others start at 0.
  if (m_eOldDirection != m_eDirection || m_eOldVordering != m_eVordering) {
    // A new direction or fill order starts at the first cell.
    m_pContainer->setPosition(Vec2(0, topDown ? minContainerOffset().y : 0.0f));
    m_eOldDirection = m_eDirection;
    m_eOldVordering = m_eVordering;
    return;
  }
  if (topDown && oldHeight != size.height) {
    // Top-down content grows or shrinks at its bottom: the rows in view stay in view.
    Vec2 o = m_pContainer->getPosition();
    // Top-down cells are placed from the upper edge, so growth pushes them up inside the
    // container. Growing from 500 to 600 turns an offset of -300 into -400, and the same rows stay
    // under the view; the clamp then keeps the result between the lowest offset and 0.
    o.y -= size.height - oldHeight;
    float lo = std::min(minContainerOffset().y, 0.0f);
    o.y = std::max(lo, std::min(o.y, lo < 0.0f ? 0.0f : lo));
    m_pContainer->setPosition(o);
  }
}

Vec2 TableView::offsetFromIndex(unsigned int idx) const {
  if (idx >= m_uCellCount || idx + 1 >= m_vecCellsPositions.size()) return Vec2::ZERO;
  float pos = m_vecCellsPositions[idx];
  if (m_eDirection == ScrollViewDirection::Horizontal) return Vec2(pos, 0);
  if (m_eVordering == TableViewVerticalFillOrder::TopDown) {
    float height = m_pContainer ? m_pContainer->getContentSize().height : 0.0f;
    // The container's y axis points up, so the lower edge of a top-down cell is the height minus
    // the sum after it. With sums {0, 50, 120}, cell 0 is placed at 70 and cell 1 at 0.
    return Vec2(0, height - m_vecCellsPositions[idx + 1]);
  }
  return Vec2(0, pos);
}

unsigned int TableView::indexFromOffset(const Vec2& point) const {
  if (m_uCellCount == 0 || m_vecCellsPositions.size() < 2) return TableViewCell::kInvalidIndex;
  float v = point.y;
  if (m_eDirection == ScrollViewDirection::Horizontal) {
    v = point.x;
  } else if (m_eVordering == TableViewVerticalFillOrder::TopDown) {
    float height = m_pContainer ? m_pContainer->getContentSize().height : 0.0f;
    v = height - point.y;
  }
  // Written as a negated comparison so that NaN is rejected along with negative values. The far
  // edge belongs to no cell.
  if (!(v >= 0.0f) || v >= m_vecCellsPositions.back()) return TableViewCell::kInvalidIndex;
  // Finds the first sum greater than v and steps back one. With sums {0, 50, 120}, 49 gives cell 0
  // and 50 gives cell 1, so a shared edge belongs to the later cell, and a cell of zero extent is
  // passed over.
  auto it = std::upper_bound(m_vecCellsPositions.begin(), m_vecCellsPositions.end(), v);
  size_t idx = static_cast<size_t>(it - m_vecCellsPositions.begin()) - 1;
  return idx < m_uCellCount ? static_cast<unsigned int>(idx) : TableViewCell::kInvalidIndex;
}

// A binary search, which works only while the shown list stays sorted by index. Code that changes
// a cell's index must take the cell out of the list first.
TableViewCell* TableView::cellAtIndex(unsigned int idx) const {
  auto it = std::lower_bound(m_vecCellsUsed.begin(), m_vecCellsUsed.end(), idx, byIndex);
  return it != m_vecCellsUsed.end() && (*it)->getIdx() == idx ? *it : nullptr;
}

TableViewCell* TableView::dequeueCell() {
  if (m_vecCellsFreed.empty()) return nullptr;
  TableViewCell* cell = m_vecCellsFreed.front();
  m_vecCellsFreed.erase(m_vecCellsFreed.begin());
  cell->autorelease();  // the queue's reference, handed to the pool
  return cell;
}

// Moves a shown cell to the reuse queue without touching its reference count. The delegate hears
// of it first, while the cell still has its index and parent, and it may reenter the table, so the
// cell is looked up only after that call.
void TableView::moveCellOutOfSight(TableViewCell* cell) {
  if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
  auto it = std::find(m_vecCellsUsed.begin(), m_vecCellsUsed.end(), cell);
  if (it == m_vecCellsUsed.end()) return;  // the delegate recycled it already
  m_vecCellsUsed.erase(it);                // the list's reference moves to the queue
  m_vecCellsFreed.push_back(cell);
  // Nothing keeps following a cell that left the table.
  if (m_pTouchedCell.get() == cell) m_pTouchedCell.reset();
  if (m_pRecNode) {
    // Walks up from the tracked layer to see whether it lives inside this cell. This must precede
    // the removal from the container, while the parent links are those of the shown cell.
    for (Node* n = m_pRecNode.get(); n; n = n->getParent())
      if (n == cell) {
        m_pRecNode.reset();
        break;
      }
  }
  // Clearing the index waits until the cell has left the shown list, where it would break the sort
  // order. The queue's reference keeps the cell alive through the removal from the container.
  cell->reset();
  if (m_pContainer && cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
}

void TableView::addCellToTable(TableViewCell* cell, unsigned int idx) {
  // A cell that holds this table cannot go into its container (the tree would loop), and the
  // table keeping it would keep itself: it is not taken.
  for (Node* n = m_pContainer; n; n = n->getParent())
    if (n == cell) {
      log("TableView: the cell for index %u holds the table itself; it is not shown", idx);
      return;
    }
  cell->retain();
  // A data source that hands back a cell that is shown elsewhere or waiting in the queue: it
  // moves here.
  auto used = std::find(m_vecCellsUsed.begin(), m_vecCellsUsed.end(), cell);
  if (used != m_vecCellsUsed.end()) {
    m_vecCellsUsed.erase(used);
    cell->release();
  }
  auto freed = std::find(m_vecCellsFreed.begin(), m_vecCellsFreed.end(), cell);
  if (freed != m_vecCellsFreed.end()) {
    m_vecCellsFreed.erase(freed);
    cell->release();
  }
  cell->setIdx(idx);
  cell->ignoreAnchorPointForPosition(false);
  cell->setAnchorPoint(Vec2(0, 0));
  cell->setPosition(offsetFromIndex(idx));
  if (m_pContainer && cell->getParent() != m_pContainer) {
    if (cell->getParent()) cell->removeFromParentAndCleanup(false);
    m_pContainer->addChild(cell);
  }
  auto pos = std::lower_bound(m_vecCellsUsed.begin(), m_vecCellsUsed.end(), idx, byIndex);
  m_vecCellsUsed.insert(pos, cell);
  _cellUnregisterScriptTouchHandler(cell);
}

void TableView::fetchCellAtIndex(unsigned int idx) {
  TableViewCell* cell = m_pDataSource ? m_pDataSource->tableCellAtIndex(this, idx) : nullptr;
  if (!cell) {
    // The flag is not cleared by a later reload; only initWithViewSize resets it.
    m_bBroken = true;
    return;
  }
  // The data source may have shown a cell at this index meanwhile (reentrant reload).
  if (TableViewCell* other = cellAtIndex(idx); other && other != cell) moveCellOutOfSight(other);
  addCellToTable(cell, idx);
}

void TableView::showVisibleCells() {
  unsigned int n = m_uCellCount;
  if (n == 0 || !m_pContainer) return;
  float scale = getZoomScale();
  if (!(scale > 0.0f)) return;
  Vec2 offset = getContentOffset();
  float lo, hi;  // the visible stretch along the cell axis, as running sums
  if (m_eDirection == ScrollViewDirection::Horizontal) {
    lo = -offset.x / scale;
    hi = (-offset.x + m_tViewSize.width) / scale;
  } else {
    float bottom = -offset.y / scale;
    float top = (-offset.y + m_tViewSize.height) / scale;
    if (m_eVordering == TableViewVerticalFillOrder::TopDown) {
      float height = m_pContainer->getContentSize().height;
      lo = height - top;
      hi = height - bottom;
    } else {
      lo = bottom;
      hi = top;
    }
  }
  // First cell ending after lo, last cell starting before hi.
  const std::vector<float>& p = m_vecCellsPositions;
  size_t first = static_cast<size_t>(std::upper_bound(p.begin() + 1, p.end(), lo) - (p.begin() + 1));
  size_t last = static_cast<size_t>(std::lower_bound(p.begin(), p.end() - 1, hi) - p.begin());
  bool any = first < n && last > 0 && first < last;
  unsigned int start = any ? static_cast<unsigned int>(first) : 1;
  unsigned int end = any ? static_cast<unsigned int>(last - 1) : 0;

  // Recycle the cells that left, from both ends of the sorted list.
  while (!m_vecCellsUsed.empty() && (!any || m_vecCellsUsed.front()->getIdx() < start))
    moveCellOutOfSight(m_vecCellsUsed.front());
  while (!m_vecCellsUsed.empty() && m_vecCellsUsed.back()->getIdx() > end)
    moveCellOutOfSight(m_vecCellsUsed.back());
  if (!any) return;
  for (unsigned int i = start; i <= end && i < m_uCellCount;) {
    if (!(p[i + 1] > p[i])) {
      // Cells of no extent cover nothing of the view and are never made; a run of them is passed
      // in one search, so the cost stays with the cells that can be seen.
      auto next = std::upper_bound(p.begin() + i + 1, p.end(), p[i]);
      i = static_cast<unsigned int>(next - p.begin()) - 1;
      continue;
    }
    if (!cellAtIndex(i)) fetchCellAtIndex(i);
    ++i;
  }
}

void TableView::layoutCells() {
  while (!m_vecCellsUsed.empty()) moveCellOutOfSight(m_vecCellsUsed.back());
  m_pRecNode.reset();
  m_pTouchedCell.reset();
  updateCellPositions();
  updateContentSize();
  // Going through scrollViewDidScroll both shows the cells and tells the delegate about the new
  // layout. An empty table sends no such notice.
  if (m_uCellCount > 0) scrollViewDidScroll(this);
}

void TableView::reloadData() {
  CallbackScope scope(this);
  layoutCells();
  if (isPageMode()) {
    m_nPageIndex = 0;
    m_nStanceStep = 1;
    m_pDataSource->cellNowPage(this, 0);
  }
}

void TableView::updateCellAtIndex(unsigned int idx) {
  if (idx == TableViewCell::kInvalidIndex) return;
  CallbackScope scope(this);
  unsigned int n = numberOfCells();
  // Zero is tested first, because n - 1 would wrap to the largest unsigned value and let every
  // index through.
  if (n == 0 || idx > n - 1) return;
  if (n != m_uCellCount) {
    // The count changed behind the table's back: lay the positions out for it first.
    updateCellPositions();
    updateContentSize();
  }
  if (m_pRecNode) {
    log("TableView::updateCellAtIndex: the table view has a tracked node");
    if (isTrackingMenu(m_pRecNode.get())) m_pRecNode->ccTouchCancelled(nullptr, nullptr);
    log("TableView::updateCellAtIndex: the table view has a tracked node");
    m_pRecNode.reset();
  }
  // The old cell goes to the reuse queue before the data source is asked, so dequeueCell can hand
  // the same cell back for this index.
  if (TableViewCell* shown = cellAtIndex(idx)) moveCellOutOfSight(shown);
  fetchCellAtIndex(idx);
}

// [SECTION] scroll view delegate
void TableView::scrollViewDidScroll(ScrollView*) {
  CallbackScope scope(this);
  showVisibleCells();
  if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidScroll(this);
}

void TableView::scrollViewDidZoom(ScrollView*) {
  CallbackScope scope(this);
  if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidZoom(this);
}

// [SECTION] pages
int TableView::setPageIndex(int page, int animated) {
  CallbackScope scope(this);
  if (!isPageMode()) return -1;
  unsigned int n = numberOfCells();
  if (page < 0 || static_cast<unsigned int>(page) >= n) return 2;
  Vec2 offset = getContentOffset();
  if (m_eDirection == ScrollViewDirection::Vertical) {
    // Pages are view-high; page p is the p-th from the first cell in the fill order.
    if (m_eVordering == TableViewVerticalFillOrder::TopDown) {
      float height = getContainerSize().height;
      offset.y = m_tViewSize.height * static_cast<float>(page + 1) - height;
    } else {
      offset.y = -(m_tViewSize.height * static_cast<float>(page));
    }
  } else if (m_eDirection == ScrollViewDirection::Horizontal) {
    offset.x = -(m_tViewSize.width * static_cast<float>(page));
  }
  // A page set at once ends an animated move to another page still under way.
  if (animated == 0) stopScrolling();
  setContentOffset(offset, animated != 0);
  // A setPageIndex made from inside cellNowPage has scrolled and stored its own page since:
  // that inner call wins, and this one stores nothing more.
  const unsigned int call = ++m_uPageCalls;
  if (m_nPageIndex != page && m_pDataSource) m_pDataSource->cellNowPage(this, page);
  if (call != m_uPageCalls) return 1;
  m_nPageIndex = page;
  return 1;
}

void TableView::reSetContentOffsetByCellIdx(unsigned int idx) {
  CallbackScope scope(this);
  if (isPageMode() || m_eDirection != ScrollViewDirection::Vertical) return;
  if (idx >= m_uCellCount) return;
  float h = m_tViewSize.height;
  float H = getContainerSize().height;
  if (h >= H) return;
  Vec2 o = getContentOffset();
  Vec2 c = offsetFromIndex(idx);
  // Tests the cell's lower edge only. With a view of 200, content of 600 and an offset of -100,
  // the view covers 100 to 300, so a cell placed at 250 causes no scrolling even if its top sticks
  // out.
  if (-o.y <= c.y && c.y <= h - o.y) return;
  // Puts the cell's lower edge on the view's lower edge unless that would scroll past the end. For
  // a view of 200 and content of 600, a cell at 350 gives -350, while one at 450 is limited to
  // -400.
  if (H - h >= c.y)
    setContentOffset(Vec2(c.x, -c.y), false);
  else
    setContentOffset(Vec2(c.x, h - H), false);
}

// [SECTION] touches into cells
Node* TableView::childTouchBegan(Node* node, Touch* touch, Event* event) {
  if (!node) return nullptr;
  RefPtr<Node> keep(node);
  if (auto* layer = dynamic_cast<Layer*>(node)) {
    if (layer->ccTouchBegan(touch, event) && layer->isTouchEnabled() && layer->isVisible()) return node;
  }
  const std::vector<Node*>& children = node->getChildren();
  for (size_t i = children.size(); i-- > 0;) {
    if (i >= children.size()) continue;  // a began handler removed children
    if (Node* found = childTouchBegan(children[i], touch, event)) return found;
  }
  return nullptr;
}

void TableView::_cellUnregisterScriptTouchHandler(Node* node) {
  if (!node) return;
  if (auto* layer = dynamic_cast<Layer*>(node)) {
    layer->setTouchPriority(INT_MAX);
    // Removal comes after the priority change, so a registration caused by that change would not
    // survive.
    if (TouchDispatcher* dispatcher = Director::getInstance()->getTouchDispatcher()) dispatcher->removeDelegate(layer);
  }
  const std::vector<Node*>& children = node->getChildren();
  for (size_t i = 0; i < children.size(); ++i) _cellUnregisterScriptTouchHandler(children[i]);
}

void TableView::onEnter() {
  // The base goes first so that layers which register while entering are already in the dispatcher
  // when the loop removes them.
  ScrollView::onEnter();
  for (size_t i = 0; i < m_vecCellsUsed.size(); ++i) _cellUnregisterScriptTouchHandler(m_vecCellsUsed[i]);
}

bool TableView::isTrackingMenu(Layer* layer) const {
  auto* menu = dynamic_cast<Menu*>(layer);
  return menu && menu->getMenuSate() == kMenuStateTrackingTouch;
}

bool TableView::isRecTouch(Touch* touch) const { return touch && touch == m_pRecTouch.get(); }

void TableView::cancelTracking(Touch* touch, Event* event, bool unhighlight, bool ownTouch) {
  // The tracked layer follows the touch it claimed only: another finger's end leaves it be.
  if (RefPtr<Layer> tracked = ownTouch ? m_pRecNode : RefPtr<Layer>()) {
    m_pRecNode.reset();
    tracked->ccTouchCancelled(touch, event);
  }
  if (RefPtr<TableViewCell> cell = m_pTouchedCell) {
    m_pTouchedCell.reset();
    if (unhighlight && m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell.get());
  }
}

// [SECTION] touch handlers
bool TableView::ccTouchBegan(Touch* touch, Event* event) {
  if (m_bBroken || !isAncestorVisible()) return false;
  CallbackScope scope(this);
  if (!ScrollView::ccTouchBegan(touch, event)) return false;
  if (m_vecTouches.size() == 1) {
    // The table's only touch: swipes, the menu window and page turns are measured from here. A
    // refused touch, or a second finger, moves nothing of it.
    m_tTouchBegin = touch->getLocation();
    m_pRecTouch.reset(touch);
    unsigned int idx = indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch));
    if (idx != TableViewCell::kInvalidIndex) {
      m_pRecNode.reset();
      for (size_t i = 0; i < m_vecCellsUsed.size(); ++i) {
        Node* found = childTouchBegan(m_vecCellsUsed[i], touch, event);
        if (found) {
          m_pRecNode.reset(dynamic_cast<Layer*>(found));
          break;
        }
      }
      m_pTouchedCell.reset(cellAtIndex(idx));
      if (m_pTouchedCell && m_pTableViewDelegate)
        m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell.get());
    } else {
      m_pTouchedCell.reset();
    }
  } else if (m_pTouchedCell) {
    RefPtr<TableViewCell> cell = m_pTouchedCell;
    m_pTouchedCell.reset();
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell.get());
  }
  return true;
}

void TableView::ccTouchMoved(Touch* touch, Event* event) {
  if (m_bBroken) return;
  CallbackScope scope(this);
  RefPtr<Layer> tracked = isRecTouch(touch) ? m_pRecNode : RefPtr<Layer>();
  if (tracked) {
    if (isTrackingMenu(tracked.get())) {
      Vec2 p = touch->getLocation();
      if (std::fabs(p.x - m_tTouchBegin.x) <= kMenuTrackDistance &&
          std::fabs(p.y - m_tTouchBegin.y) <= kMenuTrackDistance) {
        tracked->ccTouchMoved(touch, event);
        return;
      }
      m_pRecNode.reset();
      tracked->ccTouchCancelled(touch, event);
    } else {
      log("TableView::ccTouchMoved: menu state is 0");
      m_pRecNode.reset();
    }
  }
  ScrollView::ccTouchMoved(touch, event);
  if (m_pTouchedCell && isTouchMoved()) {
    RefPtr<TableViewCell> cell = m_pTouchedCell;
    m_pTouchedCell.reset();
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell.get());
  }
}

void TableView::ccTouchEnded(Touch* touch, Event* event) {
  const bool first = isRecTouch(touch);
  if (first) m_pRecTouch.reset();
  if (m_bBroken) return;
  CallbackScope scope(this);
  if (!isAncestorVisible()) {
    // Hidden mid-touch: nothing is reported, but nothing keeps following the touch either.
    cancelTracking(touch, event, true, first);
    ScrollView::ccTouchEnded(touch, event);
    return;
  }
  if (RefPtr<Layer> tracked = first ? m_pRecNode : RefPtr<Layer>()) {
    m_pRecNode.reset();
    if (isTrackingMenu(tracked.get()))
      tracked->ccTouchEnded(touch, event);
    else
      log("TableView::ccTouchEnded: menu state is 0");
  }
  if (RefPtr<TableViewCell> cell = m_pTouchedCell) {
    m_pTouchedCell.reset();
    if (getViewRect().containsPoint(touch->getLocation()) && m_pTableViewDelegate) {
      m_pTableViewDelegate->tableCellUnhighlight(this, cell.get());
      if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellTouched(this, cell.get());
    }
  }
  ScrollView::ccTouchEnded(touch, event);
  m_tTouchEnd = touch->getLocation();
  if (!isPageMode()) {
    if (m_pTableViewDelegate) m_pTableViewDelegate->onTouchFinished(this, m_tTouchBegin, m_tTouchEnd);
    return;
  }
  // A horizontal swipe of more than a quarter of the view width turns one page.
  m_nStanceStep = 1;
  float dx = m_tTouchBegin.x - touch->getLocation().x;
  float quarter = 0.25f * m_tViewSize.width;
  int distance = static_cast<int>(std::fabs(dx));
  int turn = 0;
  if (dx > 0 && static_cast<float>(distance) > quarter) turn = 1;
  if (dx < 0 && static_cast<float>(distance) > quarter) turn = -1;
  long long target = static_cast<long long>(m_nPageIndex) + turn;
  if (target < 0) target = 0;
  long long count = std::min<long long>(numberOfCells(), INT_MAX);
  if (target > count - 1) target = count - 1;
  setPageIndex(static_cast<int>(target), 1);
  if (turn != 0) {
    if (m_pTableViewDelegate) m_pTableViewDelegate->onTouchFinishPageIdx(this, m_nPageIndex);
    AudioEngine::getInstance()->playEffect(kPageTurnSound, false);
  }
}

void TableView::ccTouchCancelled(Touch* touch, Event* event) {
  const bool first = isRecTouch(touch);
  if (first) m_pRecTouch.reset();
  if (m_bBroken) return;
  CallbackScope scope(this);
  ScrollView::ccTouchCancelled(touch, event);
  cancelTracking(touch, event, true, first);
}

}  // namespace engine
