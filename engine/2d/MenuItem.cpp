/*
 * Keeps the state of touchable items and runs their handlers, with subclasses adding a look on
 * top. The base class sets the selected flag and then tells the delegate; its activate plays the
 * sound, then calls the target's selector, then the script handler. Subclasses override these
 * calls to change scale, image or shown sub-item and pass on to the base version, before or after
 * their own step depending on which flag value they need. Delegate and tap handler go through
 * m_owner, which puts off their destruction during a call. The subclass factories delete the item
 * and return null when init fails.
 */
#include "engine/2d/MenuItem.h"

#include "engine/2d/LabelAtlas.h"
#include "engine/2d/LabelProtocol.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/platform/AudioEngine.h"

#include <algorithm>
#include <cstring>

namespace engine {

namespace {
// Tags of the images of a sprite item, so a reader of the tree can tell them apart.
constexpr int kNormalTag = 0x1;
constexpr int kSelectedTag = 0x2;
constexpr int kDisabledTag = 0x3;
}  // namespace

MenuItemDelegate::~MenuItemDelegate() {
  ScriptEngineManager::plainObjectDestroyed(this);
}

// [SECTION] MenuItem
MenuItem* MenuItem::create() { return create(nullptr, nullptr); }

MenuItem* MenuItem::create(Ref* target, SEL_MenuHandler selector) {
  auto* item = new MenuItem();
  item->initWithTarget(target, selector);
  item->autorelease();
  return item;
}

MenuItem::MenuItem() : m_strClickMusicName(kMenuItemClickSound) {}

MenuItem::~MenuItem() {
  // Gives back only what the item holds: the two owned callbacks and the user object. The target
  // was never retained, so it is left alone.
  m_owner.release(m_pMenuItemDelegate);
  m_owner.release(m_pScriptTapHandler);
  if (m_pUserObject) m_pUserObject->release();
}

bool MenuItem::initWithTarget(Ref* target, SEL_MenuHandler selector) {
  if (!NodeRGBA::init()) return false;
  // With the anchor in the middle an item's position is its centre. The menu's alignment, the
  // label zoom and the placement of toggle sub-items all count on this.
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setTarget(target, selector);
  m_bEnabled = true;
  m_bSelected = false;
  return true;
}

// The item's own scale is not applied. A 100 by 40 item at (200, 100) with anchor (0.5, 0.5) gives
// origin (150, 80) and size 100 by 40.
Rect MenuItem::rect() {
  const Size& size = getContentSize();
  const Vec2& pos = getPosition();
  const Vec2& anchor = getAnchorPoint();
  return Rect(pos.x - size.width * anchor.x, pos.y - size.height * anchor.y, size.width, size.height);
}

void MenuItem::setTarget(Ref* target, SEL_MenuHandler selector) {
  m_pListener = target;
  m_pfnSelector = selector;
}

// A std::string cannot be built from a null pointer, so null becomes the empty name, which
// activate treats as no sound.
void MenuItem::SetClickMusicName(const char* name) { m_strClickMusicName = name ? name : ""; }

void MenuItem::setUserObject(Ref* object) {
  if (object == m_pUserObject) return;
  // Retained before the old object is released, in case the old one held the last other reference
  // to the new one.
  if (object) object->retain();
  if (m_pUserObject) m_pUserObject->release();
  m_pUserObject = object;
}

void MenuItem::setEnabled(bool enabled) { m_bEnabled = enabled; }

// [SECTION] delegate and tap handler
// Both slots share one owner: a delegate or handler replaced while either kind of call runs
// goes when the outermost call has returned.
void MenuItem::setDelegate(MenuItemDelegate* delegate) { m_owner.replace(m_pMenuItemDelegate, delegate); }

void MenuItem::registerScriptTapHandler(MenuItemTapHandler* handler) { m_owner.replace(m_pScriptTapHandler, handler); }

void MenuItem::notifyDelegate(bool selected) {
  // The pointer is copied because the callback may put another delegate in the slot while this one
  // is still running.
  MenuItemDelegate* delegate = m_pMenuItemDelegate;
  if (!delegate) return;
  RefPtr<MenuItem> self(this);
  RefPtr<Node> parent(getParent());  // the menu, which a handler may remove with the item
  // Declared after self on purpose: locals are destroyed in reverse order, so the call ends while
  // the item, and m_owner inside it, still exists.
  DelegateOwner::Call call(m_owner);
  delegate->selectMenuItemCallback(this, selected);
}

// [SECTION] states
void MenuItem::selected() {
  // The flag changes before the delegate is told, so isSelected() already gives the new state
  // inside the callback. There is no check for an unchanged state: two calls in a row notify
  // twice.
  m_bSelected = true;
  notifyDelegate(true);
}

void MenuItem::unselected() {
  m_bSelected = false;
  notifyDelegate(false);
}

void MenuItem::activate() {
  if (!m_bEnabled) return;
  RefPtr<MenuItem> self(this);
  RefPtr<Node> parent(getParent());
  // One call spans the selector and the tap handler. As in notifyDelegate it must end before self
  // lets the item go.
  DelegateOwner::Call call(m_owner);
  if (!m_strClickMusicName.empty() && m_strClickMusicName != "null")
    AudioEngine::getInstance()->playEffect(m_strClickMusicName.c_str(), false);
  // Both parts are needed: a target without a selector, or a selector without a target, is skipped
  // and the tap handler still gets its turn.
  if (m_pListener && m_pfnSelector) {
    RefPtr<Ref> target(m_pListener);  // a handler may drop the target's last other reference
    (m_pListener->*m_pfnSelector)(this);
  }
  // The slot is read only now, after the selector has run, so a tap handler installed or removed
  // there already counts for this tap.
  if (m_pScriptTapHandler) m_pScriptTapHandler->onTap(this);
}

// [SECTION] MenuItemLabel
MenuItemLabel* MenuItemLabel::create(Node* label) { return create(label, nullptr, nullptr); }

MenuItemLabel* MenuItemLabel::create(Node* label, Ref* target, SEL_MenuHandler selector) {
  auto* item = new MenuItemLabel();
  if (!item->initWithLabel(label, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
  return item;
}

MenuItemLabel::~MenuItemLabel() = default;

bool MenuItemLabel::initWithLabel(Node* label, Ref* target, SEL_MenuHandler selector) {
  if (!initWithTarget(target, selector)) return false;
  m_fOriginalScale = 1.0f;
  m_tColorBackup = Color3B{255, 255, 255};
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  setLabel(label);
  return true;
}

void MenuItemLabel::setLabel(Node* label) {
  // Without this return the same node would be added a second time and then removed as the old
  // label.
  if (label == m_pLabel) return;
  if (label) {
    addChild(label);
    // Anchor and position at (0, 0) lay the label exactly over the item's rectangle, and the size
    // taken from it is what the menu's hit test uses. A null label skips this block, so the item
    // keeps its last size.
    label->setAnchorPoint(Vec2(0, 0));
    label->setPosition(Vec2(0, 0));
    setContentSize(label->getContentSize());
  }
  if (m_pLabel) removeChild(m_pLabel, true);
  m_pLabel = label;
}

void MenuItemLabel::setString(const std::string& text) {
  // The cast gives null for a missing label and for a node that carries no text; the call then
  // changes nothing.
  auto* label = dynamic_cast<LabelProtocol*>(m_pLabel);
  if (!label) return;
  label->setString(text);
  // New text can change the label's size, and the touch area has to follow it.
  setContentSize(m_pLabel->getContentSize());
}

void MenuItemLabel::activate() {
  if (!m_bEnabled) return;
  // During a touch the menu has already called unselected(), which restores the scale. This line
  // covers an activation that comes while the item is still zoomed, so the handlers see the normal
  // size.
  setScale(m_fOriginalScale);
  MenuItem::activate();
}

void MenuItemLabel::selected() {
  // The scale is saved only on the step from unselected to selected. From 1.0 the first call gives
  // 1.2, and a repeated call gives 1.2 again instead of 1.44.
  if (m_bEnabled) {
    // Zoomed about the item's centre: the item's anchor is (0.5, 0.5).
    if (!m_bSelected) m_fOriginalScale = getScale();
    setScale(m_fOriginalScale * 1.2f);
  }
  // Comes last because it sets m_bSelected, which the check above needs in its old state.
  MenuItem::selected();
}

void MenuItemLabel::unselected() {
  if (m_bEnabled) setScale(m_fOriginalScale);
  MenuItem::unselected();
}

void MenuItemLabel::setEnabled(bool enabled) {
  // Only a real change touches the colours. A second setEnabled(false) would otherwise save the
  // disabled colour as the backup, and the label's own colour would be lost.
  if (m_bEnabled != enabled) {
    auto* rgba = dynamic_cast<RGBAProtocol*>(m_pLabel);
    if (rgba) {
      if (!enabled) {
        m_tColorBackup = rgba->getColor();
        rgba->setColor(m_tDisabledColor);
      } else {
        rgba->setColor(m_tColorBackup);
      }
    }
  }
  // The base call stores the new flag, so it has to follow the comparison with the old one.
  MenuItem::setEnabled(enabled);
}

// [SECTION] MenuItemFont
namespace {
// Defaults shared by the font items. Each item copies them at init, so a change reaches items
// created afterwards and leaves existing ones as they are.
unsigned int g_fontSize = 32;
std::string g_fontName = TextLabel::kDefaultFontName;
}  // namespace

void MenuItemFont::setFontSize(unsigned int size) { g_fontSize = size; }
unsigned int MenuItemFont::fontSize() { return g_fontSize; }
void MenuItemFont::setFontName(const std::string& name) { g_fontName = name; }
const std::string& MenuItemFont::fontName() { return g_fontName; }

MenuItemFont* MenuItemFont::create(const std::string& text) { return create(text, nullptr, nullptr); }

MenuItemFont* MenuItemFont::create(const std::string& text, Ref* target, SEL_MenuHandler selector) {
  auto* item = new MenuItemFont();
  if (!item->initWithString(text, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
  return item;
}

bool MenuItemFont::initWithString(const std::string& text, Ref* target, SEL_MenuHandler selector) {
  m_strFontName = g_fontName;
  m_uFontSize = g_fontSize;
  TextLabel* label = TextLabel::create(text, m_strFontName, static_cast<float>(m_uFontSize));
  // A label that could not be made fails the init, and create then deletes the item and returns
  // null.
  return label && initWithLabel(label, target, selector);
}

void MenuItemFont::recreateLabel() {
  // The text lives only in the label, so it is read before the label is replaced. If no new label
  // can be made, the old one stays in place.
  auto* old = dynamic_cast<TextLabel*>(m_pLabel);
  std::string text = old ? old->getString() : std::string();
  TextLabel* label = TextLabel::create(text, m_strFontName, static_cast<float>(m_uFontSize));
  if (label) setLabel(label);
}

void MenuItemFont::setFontSizeObj(unsigned int size) {
  // A size of 0 is ignored, and an unchanged size saves making the label again.
  if (size == m_uFontSize || size == 0) return;
  m_uFontSize = size;
  recreateLabel();
}

void MenuItemFont::setFontNameObj(const std::string& name) {
  if (name == m_strFontName) return;
  m_strFontName = name;
  recreateLabel();
}

// [SECTION] MenuItemAtlasFont
MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startChar) {
  return create(text, charMapFile, itemWidth, itemHeight, startChar, nullptr, nullptr);
}

MenuItemAtlasFont* MenuItemAtlasFont::create(const std::string& text, const std::string& charMapFile, int itemWidth,
                                             int itemHeight, char startChar, Ref* target, SEL_MenuHandler selector) {
  auto* item = new MenuItemAtlasFont();
  if (!item->initWithString(text, charMapFile, itemWidth, itemHeight, startChar, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
  return item;
}

bool MenuItemAtlasFont::initWithString(const std::string& text, const std::string& charMapFile, int itemWidth,
                                       int itemHeight, char startChar, Ref* target, SEL_MenuHandler selector) {
  // Checked before the casts to unsigned, where a width of -1 would turn into 4294967295.
  if (itemWidth <= 0 || itemHeight <= 0) return false;
  // The start character passes through unsigned char so that codes above 127 stay positive: where
  // char is signed, -23 becomes 233.
  LabelAtlas* label = LabelAtlas::create(text, charMapFile, static_cast<unsigned>(itemWidth),
                                         static_cast<unsigned>(itemHeight), static_cast<unsigned char>(startChar));
  return label && initWithLabel(label, target, selector);
}

// [SECTION] MenuItemSprite
MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled) {
  return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Ref* target, SEL_MenuHandler selector) {
  return create(normal, selected, nullptr, target, selector);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, Ref* target,
                                       SEL_MenuHandler selector) {
  auto* item = new MenuItemSprite();
  if (!item->initWithNormalSprite(normal, selected, disabled, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
  return item;
}

bool MenuItemSprite::initWithNormalSprite(Node* normal, Node* selected, Node* disabled, Ref* target,
                                          SEL_MenuHandler selector) {
  if (!initWithTarget(target, selector)) return false;
  // Images go in through the setters, so each gets its tag and anchor and the visibility is worked
  // out again after each one.
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  if (m_pNormalImage) setContentSize(m_pNormalImage->getContentSize());
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// Works on any of the three slots through the reference. The new image becomes a child before the
// old one is removed, and a null image just empties the slot.
void MenuItemSprite::replaceImage(Node*& slot, Node* image, int tag) {
  if (image == slot) return;
  if (image) {
    addChild(image, 0, tag);
    image->setAnchorPoint(Vec2(0, 0));
  }
  if (slot) removeChild(slot, true);
  slot = image;
  // Must follow the slot change: a new image may have to be hidden at once, and removing one may
  // bring the normal image back.
  updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
  replaceImage(m_pNormalImage, image, kNormalTag);
  // The normal image alone decides the touch area. Setting it to null keeps the previous size.
  if (m_pNormalImage) setContentSize(m_pNormalImage->getContentSize());
}

void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(m_pSelectedImage, image, kSelectedTag); }

void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(m_pDisabledImage, image, kDisabledTag); }

void MenuItemSprite::updateImagesVisibility() {
  // The normal image is the fallback. A disabled item shows its disabled image or the normal one,
  // never the selected one, even while m_bSelected is set. If the chosen slot is empty, the other
  // images are hidden and nothing is shown.
  Node* shown = m_pNormalImage;
  if (!m_bEnabled && m_pDisabledImage)
    shown = m_pDisabledImage;
  else if (m_bEnabled && m_bSelected && m_pSelectedImage)
    shown = m_pSelectedImage;
  for (Node* image : {m_pNormalImage, m_pSelectedImage, m_pDisabledImage})
    if (image) image->setVisible(image == shown);
}

void MenuItemSprite::selected() {
  // The base call sets the flag that updateImagesVisibility reads, so it goes first. The delegate
  // is therefore told before the picture changes.
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
  // Stores the flag first, since the choice of image depends on it.
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

// [SECTION] MenuItemImage
MenuItemImage* MenuItemImage::create() { return create("", "", "", nullptr, nullptr); }

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected) {
  return create(normal, selected, "", nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled) {
  return create(normal, selected, disabled, nullptr, nullptr);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected, Ref* target,
                                     SEL_MenuHandler selector) {
  return create(normal, selected, "", target, selector);
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, Ref* target, SEL_MenuHandler selector) {
  auto* item = new MenuItemImage();
  if (!item->initWithNormalImage(normal, selected, disabled, target, selector)) {
    delete item;
    return nullptr;
  }
  item->autorelease();
  return item;
}

bool MenuItemImage::initWithNormalImage(const std::string& normal, const std::string& selected,
                                        const std::string& disabled, Ref* target, SEL_MenuHandler selector) {
  // A file that does not load shows the engine's replacement picture (Sprite::create).
  Node* n = normal.empty() ? nullptr : Sprite::create(normal);
  // An empty name leaves the slot null, so the normal image stands in for that state.
  Node* s = selected.empty() ? nullptr : Sprite::create(selected);
  Node* d = disabled.empty() ? nullptr : Sprite::create(disabled);
  return initWithNormalSprite(n, s, d, target, selector);
}

// [SECTION] MenuItemToggle
MenuItemToggle* MenuItemToggle::create() { return createWithTarget(nullptr, nullptr, {}); }

MenuItemToggle* MenuItemToggle::create(MenuItem* item) {
  // A null item is dropped by initWithItems, which leaves an empty toggle instead of failing.
  return createWithTarget(nullptr, nullptr, std::vector<MenuItem*>{item});
}

MenuItemToggle* MenuItemToggle::createWithTarget(Ref* target, SEL_MenuHandler selector,
                                                 const std::vector<MenuItem*>& items) {
  auto* toggle = new MenuItemToggle();
  if (!toggle->initWithItems(target, selector, items)) {
    delete toggle;
    return nullptr;
  }
  toggle->autorelease();
  return toggle;
}

MenuItemToggle::~MenuItemToggle() {
  if (m_pSubItems) m_pSubItems->release();
}

bool MenuItemToggle::initWithItems(Ref* target, SEL_MenuHandler selector, const std::vector<MenuItem*>& items) {
  if (!initWithTarget(target, selector)) return false;
  m_pSubItems = new ObjectArray();
  for (MenuItem* item : items)
    if (item) m_pSubItems->addObject(item);
  // No real position has this value, so it stands for nothing shown yet. With an empty list the
  // call below returns at its range check and the value stays until addSubItem brings the first
  // item.
  m_uSelectedIndex = UINT32_MAX;
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  setSelectedIndex(0);
  return true;
}

void MenuItemToggle::addSubItem(MenuItem* item) {
  if (!item) return;
  m_pSubItems->addObject(item);
  // The first item of an empty toggle is shown at once; later ones only join the list.
  if (!m_bHasShown) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::selectedItem() const {
  // The static cast relies on the list holding nothing but MenuItems. Init and addSubItem keep to
  // that, and so must code that changes the list through getSubItems().
  return static_cast<MenuItem*>(m_pSubItems ? m_pSubItems->objectAtIndex(m_uSelectedIndex) : nullptr);
}

void MenuItemToggle::setSelectedIndex(unsigned int index) {
  if (!m_pSubItems || index >= m_pSubItems->count()) return;
  // The index alone is not enough: until something has been shown, even a matching index has to go
  // through and add the child.
  if (index == m_uSelectedIndex && m_bHasShown) return;
  // Taken out without cleanup because the sub-item stays in the list and can be shown again on a
  // later turn.
  if (MenuItem* current = selectedItem()) removeChild(current, false);
  m_uSelectedIndex = index;
  m_bHasShown = true;
  MenuItem* item = selectedItem();
  addChild(item, 0);
  const Size& s = item->getContentSize();
  setContentSize(s);
  // Sub-items have their anchor in the middle, so the centre makes them fill the toggle: one of 80
  // by 40 goes to (40, 20).
  item->setPosition(Vec2(s.width / 2, s.height / 2));
}

void MenuItemToggle::activate() {
  // Also keeps the remainder below from dividing by zero. An empty toggle still plays its sound
  // and calls its handlers; a disabled one does nothing, since the base call returns.
  if (!m_bEnabled || !m_pSubItems || m_pSubItems->empty()) {
    MenuItem::activate();
    return;
  }
  // The switch comes before the handlers, so they read the new index. With three sub-items index 2
  // goes to (2 + 1) % 3 = 0; with a single one the index stays 0 and the handlers still run.
  setSelectedIndex(static_cast<unsigned int>((m_uSelectedIndex + 1) % m_pSubItems->count()));
  MenuItem::activate();
}

void MenuItemToggle::selected() {
  MenuItem::selected();
  // The shown sub-item is selected too, so its own look follows the finger. The menu unselects the
  // toggle before activating it, so the same sub-item is unselected before the next one takes its
  // place.
  if (MenuItem* item = selectedItem()) item->selected();
}

void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* item = selectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
  if (m_bEnabled != enabled) {
    // The state goes to the whole list, hidden sub-items included, so the next one shown already
    // has the right look.
    for (Ref* r : *m_pSubItems) static_cast<MenuItem*>(r)->setEnabled(enabled);
  }
  MenuItem::setEnabled(enabled);
}

}  // namespace engine
