#include "engine-ext/carousel/KRTTableView.h"

#include "engine-ext/carousel/CarouselLayout.h"
#include "engine/2d/Menu.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/base/Log.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/extensions/TableViewCell.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace engine {

namespace {

// The per-frame layout while gliding, and the glide's movement on the container.
constexpr const char kGlideKey[] = "KRTTableView.glide";
constexpr int kGlideActionTag = 0x4b525447;  // "KRTG"

using CellList = std::vector<RefPtr<TableViewCell>>;

// Searches by identity rather than by index, so it works for the free list too, which has no index
// order.
CellList::iterator findCell(CellList& list, const TableViewCell* cell) {
  return std::find_if(list.begin(), list.end(),
                      [cell](const RefPtr<TableViewCell>& c) { return c.get() == cell; });
}

// Whether `index` lies in the range of the shown indexes (the walk asks it for every index out
// of sight; nearly all lie outside, answered without a search).
inline bool mayBeShown(const std::vector<unsigned int>& set, unsigned int index) {
  // The set is sorted, so its ends bound it. With {4, 5, 7} index 6 passes this test, which is why
  // containsIndex still searches.
  return !set.empty() && index >= set.front() && index <= set.back();
}

bool containsIndex(const std::vector<unsigned int>& set, unsigned int index) {
  return mayBeShown(set, index) && std::binary_search(set.begin(), set.end(), index);
}

// Whether `node` lies in the subtree of `root` (or is it).
bool isInSubtree(Node* node, Node* root) {
  for (Node* n = node; n; n = n->getParent())
    if (n == root) return true;
  return false;
}

// The tracked layer when it is a menu that tracks a touch (buttons in a cell).
Menu* asTrackingMenu(Layer* layer) {
  // A null layer is fine here: the cast gives null and so does the function.
  auto* menu = dynamic_cast<Menu*>(layer);
  return menu && menu->getMenuSate() == kMenuStateTrackingTouch ? menu : nullptr;
}

}  // namespace

// =============================================================================================
// [SECTION] Creation and initialisation
// =============================================================================================

KRTTableView* KRTTableView::create(KRTTableViewAdapter* adapter, const Size& size) {
  auto* view = new KRTTableView();
  if (!view->init()) {
    // The carousel takes ownership of the adapter even when creation fails. It has not been handed
    // over yet at this point, so releasing the view would not delete it.
    delete adapter;
    view->release();
    return nullptr;
  }
  view->initViewWithDelegate(adapter, size);
  view->autorelease();
  return view;
}

KRTTableView::KRTTableView() = default;

KRTTableView::~KRTTableView() {
  // The glide's end call holds this carousel: it must never run once the carousel is gone, even
  // when someone else keeps the container.
  unschedule(kGlideKey);
  if (m_pScrollView) {
    if (m_pScrollView->getContainer()) m_pScrollView->getContainer()->stopActionByTag(kGlideActionTag);
    // A script may still hold the scroll view: it must not call a carousel that is gone.
    if (m_pScrollView->getDelegate() == this) m_pScrollView->setDelegate(nullptr);
  }
  m_pTrackedLayer.reset();
  m_pTouchedCell.reset();
  m_vecUsedCells.clear();
  m_vecFreeCells.clear();
  delete m_pAdapter;
}

bool KRTTableView::init() {
  if (!Layer::init()) return false;
  setTag(kTag);
  setTouchEnabled(true);
  setTouchMode(TouchMode::OneByOne);
  return true;
}

// The adapter and the size must be in place before initData, which centres the first cell from the
// size and ends by asking the adapter for cells.
bool KRTTableView::initViewWithDelegate(KRTTableViewAdapter* adapter, const Size& size) {
  setContentSize(size);
  setDelegate(adapter);
  m_obViewSize = size;
  initData();
  return true;
}

void KRTTableView::initData() {
  if (m_pScrollView) {
    // Initialised again: the old row goes with its scroll view.
    forgetTouchTargetsIn(nullptr);
    stopGlide();
    if (m_pScrollView->getDelegate() == this) m_pScrollView->setDelegate(nullptr);
    if (m_pScrollView->getParent() == this) m_pScrollView->removeFromParentAndCleanup(true);
    m_pScrollView.reset();
  }
  m_vecUsedCells.clear();
  m_vecFreeCells.clear();
  m_vecIndexes.clear();
  m_obFirstCellPos = Vec2(m_obViewSize.width * 0.5f, m_obViewSize.height * 0.5f);

  m_pScrollView.reset(ScrollView::create(m_obViewSize, nullptr));
  m_pScrollView->setAnchorPoint(Vec2(0, 0));
  m_pScrollView->setContentOffset(Vec2(0, 0), false);
  m_pScrollView->setTouchEnabled(false);
  m_pScrollView->setDelegate(this);
  m_pScrollView->setDirection(ScrollViewDirection::Horizontal);
  addChild(m_pScrollView.get(), 1);
  reloadData();
}

void KRTTableView::setDelegate(KRTTableViewAdapter* adapter) {
  // Setting the same adapter again must do nothing, or the delete below would destroy the one
  // being kept.
  if (adapter == m_pAdapter) return;
  delete m_pAdapter;
  m_pAdapter = adapter;
}

bool KRTTableView::requireView(const char* operation) const {
  if (!m_pScrollView || !m_pAdapter) {
    log("KRTTableView::%s: the carousel has no view yet (create it with an adapter)", operation);
    return false;
  }
  if (m_pScrollView->getParent() != this) {
    log("KRTTableView::%s: the carousel's scroll view has been taken away; it does nothing", operation);
    return false;
  }
  return true;
}

bool KRTTableView::hasView() const {
  return m_pScrollView && m_pAdapter && m_pScrollView->getParent() == this;
}

void KRTTableView::stopGlide() {
  unschedule(kGlideKey);
  if (m_pScrollView) m_pScrollView->getContainer()->stopActionByTag(kGlideActionTag);
}

void KRTTableView::onEnter() {
  Layer::onEnter();
  // Layers in cells registered themselves as they entered; they take touches only through us.
  for (const RefPtr<TableViewCell>& cell : m_vecUsedCells) unregisterCellLayers(cell.get());
}

// =============================================================================================
// [SECTION] Adapter answers
// =============================================================================================

unsigned int KRTTableView::cellCount() {
  unsigned int count = m_pAdapter->numberOfCellsInTableView(this);
  if (count > carousel::kMaxCellCount) {
    // Logged once, since the count is asked again on each walk, which means each frame of a glide.
    if (!m_bCountLogged) {
      log("KRTTableView: the adapter answers %u cells; only the first %u are shown", count,
          carousel::kMaxCellCount);
      m_bCountLogged = true;
    }
    return carousel::kMaxCellCount;
  }
  return count;
}

// On failure this recycles all shown cells and leaves `*distance` untouched, so a caller must stop
// at once and not rely on list positions it held. Success does not lower m_bDistanceUnusable; the
// walk and ccTouchBegan do that.
bool KRTTableView::usableDistance(float* distance) {
  float d = m_pAdapter->cellsDistance();
  if (carousel::isUsableDistance(d)) {
    *distance = d;
    return true;
  }
  enterUnusableDistance();
  return false;
}

void KRTTableView::enterUnusableDistance() {
  if (!m_bDistanceLogged) {
    log("KRTTableView: the adapter's cells distance is 0, not a number or infinite; no cells are "
        "shown and touches are refused until it answers a usable distance");
    m_bDistanceLogged = true;
  }
  m_bDistanceUnusable = true;
  // No cell may stay at a place computed from an earlier distance.
  while (!m_vecUsedCells.empty()) {
    // The loop ends because _moveCellOutOfSight erases the cell from the list; the local reference
    // keeps the cell alive meanwhile.
    RefPtr<TableViewCell> cell = m_vecUsedCells.back();
    _moveCellOutOfSight(cell.get());
  }
}

// =============================================================================================
// [SECTION] Layout
// =============================================================================================

void KRTTableView::_updataXXXXX() {
  if (!m_pScrollView || !m_pAdapter) return;
  if (!hasView()) {
    // The scroll view was taken away (a script removed the carousel's children): no glide goes
    // on over it.
    stopGlide();
    requireView("update");
    return;
  }
  RefPtr<KRTTableView> keep(this);
  const unsigned int layout = m_uLayoutCount;
  unsigned int count = cellCount();
  float width = m_obViewSize.width;
  Vec2 offset = m_pScrollView->getContentOffset();
  float left = static_cast<float>(std::fabs(std::trunc(static_cast<double>(offset.x))));
  float right = left + width;
  bool askedDistance = false;
  // The per-index part of every frame while gliding: kept to the two adapter calls and a test
  // for the indexes out of sight that are not shown (nearly all of them).
  KRTTableViewAdapter* adapter = m_pAdapter;
  const float firstX = m_obFirstCellPos.x;
  for (unsigned int i = 0; i < count; ++i) {
    float w = adapter->cellWidthAtIndex(i);
    float distance = adapter->cellsDistance();
    if (!carousel::isUsableDistance(distance)) {
      enterUnusableDistance();
      return;
    }
    askedDistance = true;
    float x = firstX + distance * static_cast<float>(i);
    // A width that is negative or not finite places the cell nowhere: it is out of sight.
    bool usableWidth = carousel::isUsableWidth(w);
    if (!usableWidth) logUnusableWidth(i, w);
    if (!usableWidth || x + w * 0.5f < left || x - w * 0.5f > right) {
      if (mayBeShown(m_vecIndexes, i))
        if (TableViewCell* cell = shownCellAt(i)) _moveCellOutOfSight(cell);
    } else if (!containsIndex(m_vecIndexes, i)) {
      updateCellAtIndex(i);
      if (m_bDistanceUnusable) return;
      // The adapter reloaded from inside its call: that reload laid the row out anew.
      if (layout != m_uLayoutCount || !hasView()) return;
    }
  }
  for (size_t k = 0; k < m_vecUsedCells.size(); ++k) {
    RefPtr<TableViewCell> cell = m_vecUsedCells[k];
    if (!rescaleCell(cell.get())) return;
    askedDistance = true;
  }
  if (askedDistance) m_bDistanceUnusable = false;
}

void KRTTableView::logUnusableWidth(unsigned int index, float width) {
  if (m_bWidthLogged) return;
  m_bWidthLogged = true;
  log("KRTTableView: the adapter's width %g of cell %u is negative or not finite; such cells are not "
      "shown",
      static_cast<double>(width), index);
}

// Returns false when the distance is unusable. By then the shown cells have been recycled,
// possibly including this one, so the caller must hold its own reference.
bool KRTTableView::rescaleCell(TableViewCell* cell) {
  Vec2 offset = m_pScrollView->getContentOffset();
  double d = carousel::centreDistance(m_obViewSize.width, cell->getPositionX(), offset.x);
  float distance = 0.0f;
  if (!usableDistance(&distance)) return false;
  carousel::CellLook look = carousel::cellLook(d, distance, m_pAdapter->cellsScale());
  cell->setScale(look.scale);
  cell->setLocalZOrder(look.zOrder);
  return true;
}

bool KRTTableView::_setIndxForCell(unsigned int index, TableViewCell* cell) {
  // The cell must not be in m_vecUsedCells now: that list is searched by getIdx(), and changing
  // the index in place would break its order.
  cell->setIdx(index);
  float distance = 0.0f;
  if (!usableDistance(&distance)) return false;
  float x = m_obFirstCellPos.x + distance * static_cast<float>(index);
  float ay = carousel::anchorYForMode(m_pAdapter->cellAnchorPointMode());
  cell->setAnchorPoint(Vec2(0.5f, ay));
  // The same factor sets anchor and height, so the chosen edge of the cell meets the same edge of
  // the view: mode 3 puts the cell's top at the view's top, and mode 2 its bottom at y 0.
  cell->setPosition(Vec2(x, ay * m_obViewSize.height));
  return rescaleCell(cell);
}

void KRTTableView::reloadData() {
  if (!requireView("reloadData")) return;
  RefPtr<KRTTableView> keep(this);
  // A glide under way would add the rest of its move to the new row.
  stopGlide();
  ++m_uLayoutCount;
  forgetTouchTargetsIn(nullptr);
  while (!m_vecUsedCells.empty()) {
    RefPtr<TableViewCell> cell = m_vecUsedCells.front();
    _moveCellOutOfSight(cell.get());
  }
  m_pScrollView->setContentOffset(Vec2(0, 0), false);
  m_vecIndexes.clear();
  m_vecUsedCells.clear();
  _updataXXXXX();
  setChangeSelectIdx();
}

void KRTTableView::updateCellAtIndex(unsigned int index) {
  if (!requireView("updateCellAtIndex")) return;
  if (index == UINT_MAX || index >= cellCount()) return;
  RefPtr<KRTTableView> keep(this);
  if (m_pTrackedLayer) {
    cancelTrackedMenu(nullptr, nullptr);
    m_pTrackedLayer.reset();
  }
  if (TableViewCell* shown = shownCellAt(index)) _moveCellOutOfSight(shown);

  const unsigned int layout = m_uLayoutCount;
  RefPtr<TableViewCell> cell(m_pAdapter->tableCellAtIndex(this, index));
  if (!cell) {
    m_bBroken = true;
    return;
  }
  // The adapter reloaded or showed a cell at this index from inside its call: what that inner
  // call laid out stands, and the cell answered here only waits for reuse. A cell is never shown
  // twice at one index.
  if (layout != m_uLayoutCount || shownCellAt(index) || !hasView()) {
    if (findCell(m_vecUsedCells, cell.get()) == m_vecUsedCells.end() &&
        findCell(m_vecFreeCells, cell.get()) == m_vecFreeCells.end()) {
      if (cell->getParent() && m_pScrollView && cell->getParent() == m_pScrollView->getContainer())
        cell->removeFromParentAndCleanup(true);
      m_vecFreeCells.push_back(cell);
    }
    return;
  }
  // A cell the adapter answers again (shown at another index, or waiting in the free-cell list)
  // moves here; it must never be in two places of the lists.
  auto shownAt = findCell(m_vecUsedCells, cell.get());
  if (shownAt != m_vecUsedCells.end()) {
    auto indexAt = std::lower_bound(m_vecIndexes.begin(), m_vecIndexes.end(), (*shownAt)->getIdx());
    if (indexAt != m_vecIndexes.end() && *indexAt == (*shownAt)->getIdx()) m_vecIndexes.erase(indexAt);
    m_vecUsedCells.erase(shownAt);
  }
  auto freeAt = findCell(m_vecFreeCells, cell.get());
  if (freeAt != m_vecFreeCells.end()) m_vecFreeCells.erase(freeAt);

  if (!_setIndxForCell(index, cell.get())) {
    // The distance turned unusable between the walk and this call: the cell waits for reuse.
    m_vecFreeCells.push_back(cell);
    return;
  }
  Node* container = m_pScrollView->getContainer();
  if (cell->getParent() != container) container->addChild(cell.get());
  auto usedAt = std::lower_bound(
      m_vecUsedCells.begin(), m_vecUsedCells.end(), index,
      [](const RefPtr<TableViewCell>& c, unsigned int i) { return c->getIdx() < i; });
  m_vecUsedCells.insert(usedAt, cell);
  m_vecIndexes.insert(std::lower_bound(m_vecIndexes.begin(), m_vecIndexes.end(), index), index);
  unregisterCellLayers(cell.get());
}

// Takes a cell from the shown lists to the free list. The adapter is told first, while the cell
// still has its index and content; reset() waits until the index has been looked up and the touch
// targets inside the cell are dropped.
void KRTTableView::_moveCellOutOfSight(TableViewCell* cellIn) {
  RefPtr<TableViewCell> cell(cellIn);
  m_pAdapter->tableCellWillRecycle(this, cell.get());
  m_vecFreeCells.push_back(cell);
  auto usedAt = findCell(m_vecUsedCells, cell.get());
  if (usedAt != m_vecUsedCells.end()) m_vecUsedCells.erase(usedAt);
  auto indexAt = std::lower_bound(m_vecIndexes.begin(), m_vecIndexes.end(), cell->getIdx());
  if (indexAt != m_vecIndexes.end() && *indexAt == cell->getIdx()) m_vecIndexes.erase(indexAt);
  forgetTouchTargetsIn(cell.get());
  cell->reset();
  if (m_pScrollView && cell->getParent() == m_pScrollView->getContainer())
    m_pScrollView->getContainer()->removeChild(cell.get(), true);
}

TableViewCell* KRTTableView::cellAtIdx(unsigned int index) const {
  if (!requireView("cellAtIdx")) return nullptr;
  return shownCellAt(index);
}

int32_t KRTTableView::getSelectCellIdx() const {
  requireView("getSelectCellIdx");  // the same answer, with the log line of a carousel without its view
  return m_nSelectedIndex;
}

TableViewCell* KRTTableView::shownCellAt(unsigned int index) const {
  if (!containsIndex(m_vecIndexes, index)) return nullptr;
  auto at = std::lower_bound(
      m_vecUsedCells.begin(), m_vecUsedCells.end(), index,
      [](const RefPtr<TableViewCell>& c, unsigned int i) { return c->getIdx() < i; });
  return at != m_vecUsedCells.end() && (*at)->getIdx() == index ? at->get() : nullptr;
}

TableViewCell* KRTTableView::dequeueCell() {
  if (!requireView("dequeueCell")) return nullptr;
  if (m_vecFreeCells.empty()) return nullptr;
  TableViewCell* cell = m_vecFreeCells.front().get();
  cell->retain();
  cell->autorelease();
  m_vecFreeCells.erase(m_vecFreeCells.begin());
  return cell;
}

// Covers the whole subtree, including layers nested in other layers. Touches reach them through
// childTouchBegan instead.
void KRTTableView::unregisterCellLayers(Node* node) {
  if (auto* layer = dynamic_cast<Layer*>(node)) {
    layer->setTouchPriority(INT_MAX);
    layer->unregisterWithTouchDispatcher();
  }
  for (Node* child : node->getChildren()) unregisterCellLayers(child);
}

// =============================================================================================
// [SECTION] Selection and gliding
// =============================================================================================

int32_t KRTTableView::getCurCellIndex() {
  if (!requireView("getCurCellIndex")) return -1;
  float distance = 0.0f;
  if (!usableDistance(&distance)) return -1;
  // The result is not limited to the cell count, and dragging far past the first cell can also
  // give -1. A caller that must tell this from a failure checks m_bDistanceUnusable, as
  // setChangeSelectIdx does.
  return carousel::centredIndex(m_obViewSize.width, m_obFirstCellPos.x,
                                m_pScrollView->getContainer()->getPositionX(), distance);
}

void KRTTableView::setChangeSelectIdx() {
  int32_t current = getCurCellIndex();
  if (m_bDistanceUnusable || current == m_nSelectedIndex) return;
  TableViewCell* previous = m_nSelectedIndex >= 0 ? shownCellAt(static_cast<unsigned>(m_nSelectedIndex)) : nullptr;
  TableViewCell* next = current >= 0 ? shownCellAt(static_cast<unsigned>(current)) : nullptr;
  m_nSelectedIndex = current;
  m_pAdapter->tableCellSelectChange(previous, next);
}

void KRTTableView::setSelectCellIdx(int32_t index, bool animated) {
  if (!requireView("setSelectCellIdx")) return;
  unsigned int count = cellCount();
  // The cast makes a negative index huge (-1 becomes 4294967295), so one comparison refuses both
  // ends.
  if (static_cast<unsigned int>(index) >= count) {
    log(" 索引值超出数组长度, 数组长度:%d, ", static_cast<int>(count));
    return;
  }
  float distance = 0.0f;
  if (!usableDistance(&distance)) return;
  // Index 2 at distance 300 gives -600, which brings the cell at firstX + 600 back to firstX, the
  // view's centre.
  float x = -static_cast<float>(index) * distance;
  if (!animated) {
    m_pScrollView->setContentOffset(Vec2(x, 0), false);
    // Without a glide the layout and the selection report happen at once; with one, they come from
    // the glide's end call.
    scrollViewEnd_callBack();
    return;
  }
  startGlide(MoveTo::create(carousel::kGlideDuration, Vec2(x, 0)));
}

void KRTTableView::startGlide(FiniteTimeAction* move) {
  Node* container = m_pScrollView->getContainer();
  // A glide replaces the one under way: two moves on one container would add up.
  container->stopActionByTag(kGlideActionTag);
  // The move only shifts the container; this per-frame walk brings in, recycles and rescales cells
  // on the way.
  schedule([this](float dt) { deaccelerateScrolling(dt); }, kGlideKey);
  // The end call holds a plain `this`: the destructor stops this action first.
  Action* glide = Sequence::createWithTwoActions(move, CallFunc::create([this]() { scrollViewEnd_callBack(); }));
  glide->setTag(kGlideActionTag);
  container->runAction(glide);
}

// Asks the container for the tagged action, so there is no separate flag to keep in step.
bool KRTTableView::isGliding() const {
  return m_pScrollView && m_pScrollView->getContainer()->getActionByTag(kGlideActionTag) != nullptr;
}

void KRTTableView::stopScrolling() {
  const bool hasItsView = requireView("stopScrolling");
  stopGlide();
  if (hasItsView) _updataXXXXX();
}

void KRTTableView::scrollViewEnd_callBack() {
  RefPtr<KRTTableView> keep(this);
  stopScrolling();
  if (hasView()) setChangeSelectIdx();
}

void KRTTableView::deaccelerateScrolling(float dt) { _updataXXXXX(); }

void KRTTableView::adjusetEndScrollView() {
  Vec2 offset = m_pScrollView->getContentOffset();
  // With no cell shown, this moves the container back to offset 0.
  double best = -static_cast<double>(offset.x);
  if (!m_vecUsedCells.empty()) {
    carousel::SnapChooser chooser;
    // In a view 960 wide at offset -180, cells at 480 and 780 offer 180 and -120. The second wins,
    // and gliding by -120 ends at offset -300 with that cell centred.
    for (const RefPtr<TableViewCell>& cell : m_vecUsedCells)
      chooser.offer(m_obViewSize.width * 0.5f - (cell->getPositionX() + offset.x));
    best = chooser.best();
  }
  startGlide(MoveBy::create(carousel::kGlideDuration, Vec2(static_cast<float>(best), 0)));
}

// =============================================================================================
// [SECTION] Touches
// =============================================================================================

Layer* KRTTableView::childTouchBegan(Node* node, Touch* touch, Event* event) {
  if (!node || !node->isAncestorVisible()) return nullptr;
  if (auto* layer = dynamic_cast<Layer*>(node)) {
    RefPtr<Layer> keep(layer);
    bool claims = layer->ccTouchBegan(touch, event);
    // The handler may have hidden the layer; a claim from a layer no longer visible is dropped.
    return claims && layer->isAncestorVisible() ? layer : nullptr;
  }
  const std::vector<Node*>& children = node->getChildren();
  // Runs from the last child to the first; testing before the decrement keeps the unsigned counter
  // from wrapping at 0.
  for (size_t k = children.size(); k-- > 0;) {
    if (k >= node->getChildren().size()) continue;  // a began handler removed children
    if (Layer* found = childTouchBegan(node->getChildren()[k], touch, event)) return found;
  }
  return nullptr;
}

void KRTTableView::unhighlightTouchedCell() {
  RefPtr<TableViewCell> cell = m_pTouchedCell;  // kept while the adapter runs
  // Cleared before the adapter runs, so a call back into the carousel finds no touched cell and
  // cannot unhighlight it twice.
  m_pTouchedCell.reset();
  m_pAdapter->tableCellUnhighlight(this, cell.get());
}

// Leaves m_pTrackedLayer set; callers clear it. They pass null when a cell goes away without a
// touch event behind it.
void KRTTableView::cancelTrackedMenu(Touch* touch, Event* event) {
  if (Menu* menu = asTrackingMenu(m_pTrackedLayer.get())) {
    RefPtr<Layer> keep(menu);
    menu->ccTouchCancelled(touch, event);
  }
}

// Null stands for all cells. The touched cell is dropped without an unhighlight call to the
// adapter.
void KRTTableView::forgetTouchTargetsIn(TableViewCell* cell) {
  if (m_pTrackedLayer && (!cell || isInSubtree(m_pTrackedLayer.get(), cell))) {
    cancelTrackedMenu(nullptr, nullptr);
    m_pTrackedLayer.reset();
  }
  if (m_pTouchedCell && (!cell || m_pTouchedCell.get() == cell)) m_pTouchedCell.reset();
}

bool KRTTableView::isHeldTouch(Touch* touch) const { return touch && touch == m_pTouch.get(); }

bool KRTTableView::ccTouchBegan(Touch* touch, Event* event) {
  if (!m_pScrollView || !m_pAdapter || m_bBroken || !isAncestorVisible() || !touch) return false;
  // One touch at a time: a second finger is refused and changes nothing of the first's state.
  if (m_pTouch) return false;
  if (!requireView("ccTouchBegan")) return false;
  RefPtr<KRTTableView> keep(this);
  if (m_bDistanceUnusable) {
    // Refused until the adapter answers a usable distance; then the row is laid out again.
    float distance = 0.0f;
    if (!usableDistance(&distance)) return false;
    m_bDistanceUnusable = false;
    _updataXXXXX();
    setChangeSelectIdx();
    if (m_bDistanceUnusable || m_bBroken || !hasView()) return false;
  }
  Rect viewRect(getPosition(), m_obViewSize);
  if (!viewRect.containsPoint(touch->getLocation())) return false;
  m_obTouchBeginPoint = touch->getLocation();
  m_pTouch.reset(touch);
  stopScrolling();

  m_pTrackedLayer.reset();
  m_pTouchedCell.reset();
  for (size_t k = 0; k < m_vecUsedCells.size(); ++k) {
    RefPtr<TableViewCell> cell = m_vecUsedCells[k];
    if (Layer* layer = childTouchBegan(cell.get(), touch, event)) {
      m_pTrackedLayer = layer;
      break;
    }
  }
  if (!hasView()) return true;  // a began handler in a cell took the scroll view away
  Vec2 p = m_pScrollView->getContainer()->convertTouchToNodeSpace(touch);
  for (size_t k = 0; k < m_vecUsedCells.size(); ++k) {
    RefPtr<TableViewCell> cell = m_vecUsedCells[k];
    float half = m_pAdapter->cellWidthAtIndex(cell->getIdx()) * 0.5f;
    float x = cell->getPositionX();
    if (p.x > x - half && p.x < x + half) {
      m_pTouchedCell = cell;
      m_pAdapter->tableCellHighlight(this, cell.get());
      break;
    }
  }
  return true;
}

void KRTTableView::ccTouchMoved(Touch* touch, Event* event) {
  if (!isHeldTouch(touch) || !m_pScrollView || !m_pAdapter || m_bBroken) return;
  RefPtr<KRTTableView> keep(this);
  Vec2 location = touch->getLocation();
  if (m_pTrackedLayer) {
    RefPtr<Layer> tracked = m_pTrackedLayer;
    if (Menu* menu = asTrackingMenu(tracked.get())) {
      if (std::fabs(location.x - m_obTouchBeginPoint.x) <= carousel::kButtonSlop) {
        menu->ccTouchMoved(touch, event);
        return;
      }
      menu->ccTouchCancelled(touch, event);
    } else {
      log("KRTTableView::ccTouchMoved: the menu state is 0");
    }
    m_pTrackedLayer.reset();
  }
  if (m_pTouchedCell) {
    if (std::fabs(location.x - m_obTouchBeginPoint.x) <= carousel::kButtonSlop) return;
    unhighlightTouchedCell();
    if (m_bBroken) return;
  }
  if (!hasView()) return;
  float dx = location.x - touch->getPreviousLocation().x;
  m_pScrollView->unscheduleAllSelectors();
  Vec2 offset = m_pScrollView->getContentOffset();
  m_pScrollView->setContentOffset(Vec2(offset.x + dx, offset.y), false);
  _updataXXXXX();
}

void KRTTableView::ccTouchEnded(Touch* touch, Event* event) {
  if (!isHeldTouch(touch)) return;
  m_pTouch.reset();
  if (!m_pScrollView || !m_pAdapter || m_bBroken) return;
  RefPtr<KRTTableView> keep(this);
  if (m_pTrackedLayer) {
    RefPtr<Layer> tracked = m_pTrackedLayer;
    m_pTrackedLayer.reset();
    if (Menu* menu = asTrackingMenu(tracked.get()))
      menu->ccTouchEnded(touch, event);
    else
      log("KRTTableView::ccTouchEnded: the menu state is 0");
  }
  if (m_pTouchedCell) unhighlightTouchedCell();
  if (!hasView() || m_bBroken) return;
  adjusetEndScrollView();
}

void KRTTableView::ccTouchCancelled(Touch* touch, Event* event) {
  if (!isHeldTouch(touch)) return;
  m_pTouch.reset();
  if (!m_pScrollView || !m_pAdapter || m_bBroken) return;
  RefPtr<KRTTableView> keep(this);
  if (m_pTrackedLayer) {
    RefPtr<Layer> tracked = m_pTrackedLayer;
    m_pTrackedLayer.reset();
    tracked->ccTouchCancelled(touch, event);
  }
  if (m_pTouchedCell) unhighlightTouchedCell();
  if (!hasView() || m_bBroken) return;
  adjusetEndScrollView();
}

}  // namespace engine
