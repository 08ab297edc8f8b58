// MenuItem and its kinds: the buttons of a Menu.
//
// A MenuItem is a node with a selected and an enabled state. A Menu selects it while a finger is
// on it and activates it when the finger is lifted there. Activation (enabled items only) plays
// the item's click sound once as an effect (unless the name is empty or "null"), then calls the
// target's selector with the item, then raises the script tap event when a script tap handler is
// registered. Selection changes are reported to the item's MenuItemDelegate, which the item owns.
//
// Handlers of every kind (the delegate, the target's selector, the script tap handler) may remove
// the item or its menu from the tree, replace the delegate or the tap handler, or disable the
// item: the item, its menu and the running delegate or handler stay alive until the call returns.
//
// The kinds: MenuItemLabel (any node as its label, zoomed while selected), MenuItemFont (a
// TextLabel in the items' shared font), MenuItemAtlasFont (a LabelAtlas of a character map),
// MenuItemSprite (normal, selected and disabled images), MenuItemImage (the same from files) and
// MenuItemToggle (a list of items, the next shown at each activation).
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/NodeRGBA.h"
#include "engine/base/DelegateOwner.h"
#include "engine/base/ObjectArray.h"

#include <string>
#include <vector>

namespace engine {

class MenuItem;

// A target's handler: called with the activated item.
using SEL_MenuHandler = void (Ref::*)(Ref* sender);
#define menu_selector(_SELECTOR) static_cast<engine::SEL_MenuHandler>(&_SELECTOR)

// The click sound every item starts with.
constexpr const char* kMenuItemClickSound = "uis/BasicImage/music/ui_click.mp3";

// Told when the item it is installed on is selected or unselected.
// A script object the binding layer made for a delegate forgets it when it is destroyed.
class MenuItemDelegate {
 public:
  virtual ~MenuItemDelegate();
  virtual void selectMenuItemCallback(MenuItem* item, bool selected) {}
};

// The script side of an item's tap: installed by the script bindings, owned by the item.
class MenuItemTapHandler {
 public:
  virtual ~MenuItemTapHandler() = default;
  virtual void onTap(MenuItem* item) = 0;
};

class MenuItem : public NodeRGBA {
 public:
  static MenuItem* create();  // autoreleased
  // The target is not retained: it must outlive the item or be cleared with setTarget.
  static MenuItem* create(Ref* target, SEL_MenuHandler selector);
  MenuItem();
  ~MenuItem() override;
  bool initWithTarget(Ref* target, SEL_MenuHandler selector);

  // The item's rectangle in its parent's space (position, anchor point and content size).
  Rect rect();

  virtual void activate();
  virtual void selected();
  virtual void unselected();
  virtual void setEnabled(bool enabled);
  virtual bool isEnabled() const { return m_bEnabled; }
  virtual bool isSelected() const { return m_bSelected; }
  // Destroys the installed delegate (unless it is the same object) and keeps the new one (null:
  // none). A delegate replaced from inside its own callback is destroyed when the call returns.
  virtual void setDelegate(MenuItemDelegate* delegate);
  MenuItemDelegate* getDelegate() const { return m_pMenuItemDelegate; }

  void setTarget(Ref* target, SEL_MenuHandler selector);
  Ref* getTarget() const { return m_pListener; }
  SEL_MenuHandler getSelector() const { return m_pfnSelector; }

  // Null silences the item; otherwise the name is copied.
  void SetClickMusicName(const char* name);
  const std::string& getClickMusicName() const { return m_strClickMusicName; }

  // Plain user data (not owned) and a user object (retained).
  void setUserData(void* data) { m_pUserData = data; }
  void* getUserData() const { return m_pUserData; }
  void setUserObject(Ref* object);
  Ref* getUserObject() const { return m_pUserObject; }

  // The script tap event: the item owns the handler; null unregisters it.
  void registerScriptTapHandler(MenuItemTapHandler* handler);
  void unregisterScriptTapHandler() { registerScriptTapHandler(nullptr); }
  MenuItemTapHandler* getScriptTapHandler() const { return m_pScriptTapHandler; }

 protected:
  void notifyDelegate(bool selected);

  bool m_bSelected = false;
  bool m_bEnabled = true;
  Ref* m_pListener = nullptr;
  SEL_MenuHandler m_pfnSelector = nullptr;
  void* m_pUserData = nullptr;
  Ref* m_pUserObject = nullptr;
  MenuItemTapHandler* m_pScriptTapHandler = nullptr;
  // Owns the delegate and the tap handler; what is replaced during their calls waits for them.
  DelegateOwner m_owner;

  std::string m_strClickMusicName;
  MenuItemDelegate* m_pMenuItemDelegate = nullptr;
};

// [SECTION] label items

// An item showing a label node (a TextLabel, a LabelAtlas or any RGBA node). While selected the
// label is shown 1.2 times larger; disabled it takes the disabled colour.
class MenuItemLabel : public MenuItem {
 public:
  static MenuItemLabel* create(Node* label);
  static MenuItemLabel* create(Node* label, Ref* target, SEL_MenuHandler selector);
  ~MenuItemLabel() override;
  bool initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector);

  Node* getLabel() const { return m_pLabel; }
  void setLabel(Node* label);
  // Sets the label's text when the label has one (a TextLabel, a LabelAtlas); the item's size
  // follows the label's.
  void setString(const std::string& text);
  const Color3B& getDisabledColor() const { return m_tDisabledColor; }
  void setDisabledColor(const Color3B& color) { m_tDisabledColor = color; }

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  Node* m_pLabel = nullptr;  // a child of the item
  Color3B m_tColorBackup{255, 255, 255};
  Color3B m_tDisabledColor{126, 126, 126};
  float m_fOriginalScale = 1.0f;
};

// A label item with a TextLabel in the shared font of the font items.
class MenuItemFont : public MenuItemLabel {
 public:
  static MenuItemFont* create(const std::string& text);
  static MenuItemFont* create(const std::string& text, Ref* target, SEL_MenuHandler selector);
  bool initWithString(const std::string& text, Ref* target, SEL_MenuHandler selector);

  static void setFontSize(unsigned int size);
  static unsigned int fontSize();
  static void setFontName(const std::string& name);
  static const std::string& fontName();

  // This item's own font (the label is made again).
  void setFontSizeObj(unsigned int size);
  unsigned int fontSizeObj() const { return m_uFontSize; }
  void setFontNameObj(const std::string& name);
  const std::string& fontNameObj() const { return m_strFontName; }

 protected:
  void recreateLabel();
  unsigned int m_uFontSize = 32;
  std::string m_strFontName;
};

// A label item with a LabelAtlas: characters from a character-map picture.
class MenuItemAtlasFont : public MenuItemLabel {
 public:
  static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                   int itemHeight, char startChar);
  static MenuItemAtlasFont* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                   int itemHeight, char startChar, Ref* target, SEL_MenuHandler selector);
  bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                      char startChar, Ref* target, SEL_MenuHandler selector);
};

// [SECTION] sprite items

// An item with a normal, a selected and a disabled image (nodes; the last two optional). The
// image of the state is shown; without a selected or disabled image the normal one stands in.
class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr);
  static MenuItemSprite* create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector);
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                SEL_MenuHandler selector);
  bool initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target, SEL_MenuHandler selector);

  Node* getNormalImage() const { return m_pNormalImage; }
  Node* getSelectedImage() const { return m_pSelectedImage; }
  Node* getDisabledImage() const { return m_pDisabledImage; }
  // Each replaces the image (a child of the item); the normal image sets the item's size.
  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  void updateImagesVisibility();
  void replaceImage(Node*& slot, Node* image, int tag);
  Node* m_pNormalImage = nullptr;
  Node* m_pSelectedImage = nullptr;
  Node* m_pDisabledImage = nullptr;
};

// A sprite item from picture files (the selected and disabled files may be empty).
class MenuItemImage : public MenuItemSprite {
 public:
  static MenuItemImage* create();
  static MenuItemImage* create(const std::string& normal, const std::string& selected);
  static MenuItemImage* create(const std::string& normal, const std::string& selected, const std::string& disabled);
  static MenuItemImage* create(const std::string& normal, const std::string& selected, Ref* target,
                               SEL_MenuHandler selector);
  static MenuItemImage* create(const std::string& normal, const std::string& selected, const std::string& disabled,
                               Ref* target, SEL_MenuHandler selector);
  bool initWithNormalImage(const std::string& normal, const std::string& selected, const std::string& disabled,
                           Ref* target, SEL_MenuHandler selector);
};

// [SECTION] toggle

// Shows one of its sub-items; each activation moves to the next (wrapping), then activates.
class MenuItemToggle : public MenuItem {
 public:
  static MenuItemToggle* create();
  static MenuItemToggle* create(MenuItem* item);
  static MenuItemToggle* createWithTarget(Ref* target, SEL_MenuHandler selector, const std::vector<MenuItem*>& items);
  ~MenuItemToggle() override;
  bool initWithItems(Ref* target, SEL_MenuHandler selector, const std::vector<MenuItem*>& items);

  void addSubItem(MenuItem* item);
  ObjectArray* getSubItems() const { return m_pSubItems; }
  MenuItem* selectedItem() const;
  unsigned int getSelectedIndex() const { return m_uSelectedIndex; }
  // Out of range: nothing changes.
  void setSelectedIndex(unsigned int index);

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  ObjectArray* m_pSubItems = nullptr;
  unsigned int m_uSelectedIndex = 0;
  bool m_bHasShown = false;
};

}  // namespace engine
