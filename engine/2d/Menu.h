// Menu: a layer of MenuItems that follows one finger at a time.
//
// A running, enabled, visible menu takes touches at priority kMenuHandlerPriority (-128) as a
// targeted one-touch handler that swallows what it claims. A touch that begins on an enabled,
// visible item (hit test: the item's rectangle) is claimed: the menu starts tracking that item
// and selects it. While the touch moves, the tracked item is unselected when the finger leaves
// it and selected again when it comes back; no other item is ever selected during the touch. The
// touch's end activates the tracked item when it is still selected (unselected first); a cancel
// unselects it. Both return the menu to waiting. A touch that begins beside every item is not
// claimed. The cancel handler also works with no touch and no event (a table view withdrawing the
// touch from a menu in one of its cells).
//
// One touch at a time: while tracking, the menu belongs to the touch that started it. Other
// touches are refused, and their moves, ends and cancels (relayed by a table view or a carousel)
// change nothing. An item removed while tracked (removeChild, removeFromParent,
// removeAllChildren) is forgotten, but the menu stays tracking until that touch ends or is
// cancelled, and the end then activates nothing.
//
// The menu and the tracked item are kept alive while their handlers run: a handler may remove
// the item or the whole menu from the tree.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/2d/MenuItem.h"

#include <vector>

namespace engine {

enum MenuState { kMenuStateWaiting = 0, kMenuStateTrackingTouch = 1 };

class Menu : public Layer {
 public:
  static Menu* create();  // autoreleased, empty
  static Menu* createWithItem(MenuItem* item);
  static Menu* createWithItems(const std::vector<MenuItem*>& items);
  static Menu* createWithArray(ObjectArray* items);
  ~Menu() override;
  bool init() override;
  bool initWithItems(const std::vector<MenuItem*>& items);

  // Only MenuItems take part in the hit test; other children are drawn as usual. A tracked item
  // that is removed stops being tracked (its touch then ends with nothing).
  void removeChild(Node* child, bool cleanup = true) override;
  void removeAllChildrenWithCleanup(bool cleanup) override;

  void registerWithTouchDispatcher() override;
  bool ccTouchBegan(Touch* touch, Event* event) override;
  void ccTouchMoved(Touch* touch, Event* event) override;
  void ccTouchEnded(Touch* touch, Event* event) override;
  void ccTouchCancelled(Touch* touch, Event* event) override;
  void onExit() override;

  // 0 waiting, 1 tracking a touch.
  int getMenuSate() const { return m_eState; }
  MenuItem* getTrackedItem() const { return m_pSelectedItem; }
  bool isEnabled() const { return m_bEnabled; }
  void setEnabled(bool enabled) { m_bEnabled = enabled; }
  // The enabled, visible item under a touch, or null; the last child added is tested first.
  MenuItem* itemForTouch(Touch* touch);

  // Lays the items out in a column or a row centred on the menu's origin.
  void alignItemsVertically(float padding = 5.0f);
  void alignItemsHorizontally(float padding = 5.0f);

 protected:
  void setTrackedItem(MenuItem* item);
  // The tracked item leaves; the tracking touch stays.
  void forgetTrackedItem();
  // Back to waiting: no item, no touch.
  void endTracking();
  // Whether `touch` is the touch this menu tracks.
  bool isTrackedTouch(Touch* touch) const;

  MenuState m_eState = kMenuStateWaiting;
  MenuItem* m_pSelectedItem = nullptr;  // the tracked item, retained while tracked
  RefPtr<Touch> m_pTrackedTouch;        // the touch that started the tracking
  bool m_bEnabled = true;
};

}  // namespace engine
