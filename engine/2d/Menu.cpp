/*
 * Turns dispatched touches into select, unselect and activate calls on the item children of a
 * layer. The factories funnel into one init. The began handler finds an item by hit test and
 * records it with its touch, the moved handler switches that item's selection, and the ended and
 * cancelled handlers clear the record before they call the item. State, touch and item are shared
 * with the removal methods and onExit, and the item can be null while the state still says
 * tracking.
 */
#include "engine/2d/Menu.h"

#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"

namespace engine {

// [SECTION] creation
Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItem(MenuItem* item) { return createWithItems({item}); }

Menu* Menu::createWithArray(ObjectArray* items) {
  // A null array gives an empty menu, and entries that are not MenuItems are dropped without
  // failing the creation.
  std::vector<MenuItem*> list;
  if (items)
    for (Ref* r : *items)
      if (auto* item = dynamic_cast<MenuItem*>(r)) list.push_back(item);
  return createWithItems(list);
}

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
  auto* menu = new Menu();
  if (!menu->initWithItems(items)) {
    delete menu;
    return nullptr;
  }
  menu->autorelease();
  return menu;
}

Menu::~Menu() { setTrackedItem(nullptr); }

bool Menu::init() { return initWithItems({}); }

bool Menu::initWithItems(const std::vector<MenuItem*>& items) {
  if (!Layer::init()) return false;
  m_nTouchPriority = kMenuHandlerPriority;
  m_eTouchMode = TouchMode::OneByOne;
  m_bSwallowsTouches = true;
  m_bTouchEnabled = true;
  m_bEnabled = true;
  // The menu covers the window and sits in its centre; items are placed from there.
  const Size& win = EngineContext::getWinSize();
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(win);
  setPosition(Vec2(win.width / 2, win.height / 2));
  // Items get z orders in list order. A null entry uses up no number, so {a, null, b} gives a 0
  // and b 1.
  int z = 0;
  for (MenuItem* item : items)
    if (item) addChild(item, z++);
  m_pSelectedItem = nullptr;
  m_eState = kMenuStateWaiting;
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// [SECTION] children
void Menu::removeChild(Node* child, bool cleanup) {
  // Must come before the base call, while the pointer can still be matched against the tracked
  // item.
  if (child && child == m_pSelectedItem) forgetTrackedItem();
  Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
  if (m_pSelectedItem) forgetTrackedItem();
  Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::forgetTrackedItem() {
  // Only the item goes: the touch that started the tracking still belongs to this menu, which
  // stays tracking (and refuses other touches) until that touch ends or is cancelled.
  setTrackedItem(nullptr);
}

void Menu::onExit() {
  // A menu that leaves the tree in the middle of a touch lets its item go.
  if (m_eState == kMenuStateTrackingTouch) {
    RefPtr<Menu> self(this);
    RefPtr<MenuItem> tracked(m_pSelectedItem);
    // Tracking ends before the item is told, so a handler that looks at the menu finds it waiting.
    // The local reference replaces the one dropped here.
    endTracking();
    if (tracked && tracked->isSelected()) tracked->unselected();
  }
  Layer::onExit();
}

void Menu::setTrackedItem(MenuItem* item) {
  if (item == m_pSelectedItem) return;
  // Retain comes before release, so the new item survives even if the old one held its last other
  // reference.
  if (item) item->retain();
  if (m_pSelectedItem) m_pSelectedItem->release();
  m_pSelectedItem = item;
}

void Menu::endTracking() {
  setTrackedItem(nullptr);
  m_pTrackedTouch.reset();
  m_eState = kMenuStateWaiting;
}

// [SECTION] touches
void Menu::registerWithTouchDispatcher() {
  TouchDispatcher* dispatcher = EngineContext::getTouchDispatcher();
  if (!dispatcher) return;
  dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
  m_bRegistered = true;
}

MenuItem* Menu::itemForTouch(Touch* touch) {
  if (!touch) return nullptr;
  Vec2 location = touch->getLocation();
  const std::vector<Node*>& children = getChildren();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (!item || !item->isVisible() || !item->isEnabled()) continue;
    Vec2 local = item->convertToNodeSpace(location);
    // Only the size of the rectangle is used: the location is already in the item's own space,
    // where its lower-left corner is (0, 0).
    Rect r = item->rect();
    r.origin = Vec2(0, 0);
    if (r.containsPoint(local)) return item;
  }
  return nullptr;
}

bool Menu::ccTouchBegan(Touch* touch, Event*) {
  if (m_eState != kMenuStateWaiting || !m_bVisible || !m_bEnabled || !touch) return false;
  // A menu can be visible itself and still be hidden by an ancestor, so the whole parent chain is
  // checked.
  for (Node* c = getParent(); c; c = c->getParent())
    if (!c->isVisible()) return false;
  MenuItem* item = itemForTouch(touch);
  if (!item) return false;
  RefPtr<Menu> self(this);
  RefPtr<MenuItem> keep(item);
  // State, touch and item are recorded before selected() runs, so a handler that removes the item
  // from the menu finds it tracked and it is forgotten properly.
  m_eState = kMenuStateTrackingTouch;
  m_pTrackedTouch.reset(touch);
  setTrackedItem(item);
  item->selected();
  return true;
}

bool Menu::isTrackedTouch(Touch* touch) const {
  return m_eState == kMenuStateTrackingTouch && touch && touch == m_pTrackedTouch.get();
}

void Menu::ccTouchMoved(Touch* touch, Event*) {
  if (!isTrackedTouch(touch) || !m_pSelectedItem) return;
  RefPtr<Menu> self(this);
  RefPtr<MenuItem> tracked(m_pSelectedItem);
  MenuItem* current = itemForTouch(touch);
  // True both for a finger over nothing and for one over another item. The isSelected checks keep
  // repeated moves from notifying again.
  if (current != tracked.get()) {
    if (tracked->isSelected()) tracked->unselected();
  } else if (!tracked->isSelected()) {
    tracked->selected();
  }
}

void Menu::ccTouchEnded(Touch* touch, Event*) {
  if (!isTrackedTouch(touch)) return;
  RefPtr<Menu> self(this);
  RefPtr<MenuItem> tracked(m_pSelectedItem);
  // Runs before the callbacks: if a handler removes the menu, onExit then finds no tracking and
  // does not unselect the item a second time.
  endTracking();
  if (tracked && tracked->isSelected()) {
    tracked->unselected();
    tracked->activate();
  }
}

void Menu::ccTouchCancelled(Touch* touch, Event*) {
  // No touch: the tracking is withdrawn from outside (a table view taking the touch back).
  if (touch ? !isTrackedTouch(touch) : m_eState != kMenuStateTrackingTouch) return;
  RefPtr<Menu> self(this);
  RefPtr<MenuItem> tracked(m_pSelectedItem);
  endTracking();
  if (tracked) tracked->unselected();
}

// [SECTION] layout
void Menu::alignItemsVertically(float padding) {
  // Starting at minus the padding cancels the one added after the last child. Two children 40 high
  // with padding 5 give 85, so y starts at 42.5 and their centres land at 22.5 and -22.5.
  float height = -padding;
  for (Node* c : getChildren()) height += c->getContentSize().height * c->getScaleY() + padding;
  float y = height / 2.0f;
  for (Node* c : getChildren()) {
    float h = c->getContentSize().height * c->getScaleY();
    c->setPosition(Vec2(0, y - h / 2.0f));
    y -= h + padding;
  }
}

void Menu::alignItemsHorizontally(float padding) {
  // Widths 100 and 50 with padding 5 give 155: x starts at -77.5 and the centres land at -27.5 and
  // 52.5.
  float width = -padding;
  for (Node* c : getChildren()) width += c->getContentSize().width * c->getScaleX() + padding;
  float x = -width / 2.0f;
  for (Node* c : getChildren()) {
    float w = c->getContentSize().width * c->getScaleX();
    c->setPosition(Vec2(x + w / 2.0f, 0));
    x += w + padding;
  }
}

}  // namespace engine
