/*
 * Builds the three kinds of menu item. MenuItemLoader handles what they share, the enabled flag
 * and the selector, and the image and label loaders finish in its applyProperties, which goes on
 * to NodeLoader. Each applyProperties first casts the node to the class it needs and records an
 * error against the class attribute when that fails, since a derived loader may create another
 * type.
 */
#include "engine/scenereader/MenuItemLoader.h"

#include "engine/2d/MenuItem.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/TextLabel.h"
#include "engine/scenereader/LabelLoader.h"
#include "engine/scenereader/SceneAttributes.h"
#include "engine/scenereader/SceneReader.h"

namespace engine {

// [SECTION] MenuItem ---------------------------------------------------------------------------

MenuItemLoader* MenuItemLoader::loader() {
  auto* l = new MenuItemLoader();
  l->autorelease();
  return l;
}

Node* MenuItemLoader::createNode(Node* parent, SceneReader* reader) { return MenuItem::create(); }

bool MenuItemLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* item = dynamic_cast<MenuItem*>(node);
  if (!item) {
    attrs.fail(SceneAttr::Class, "makes a node that is not a menu item");
    return false;
  }
  if (auto v = attrs.boolean(SceneAttr::Enabled)) item->setEnabled(*v);
  return NodeLoader::applyProperties(node, parent, attrs, reader);
}

bool MenuItemLoader::setMenuSelector(Node* node, Ref* target, MenuSelector selector) {
  // The type is tested again because this is a separate entry point that cannot rely on
  // applyProperties having checked the node.
  auto* item = dynamic_cast<MenuItem*>(node);
  if (!item) return false;
  item->setTarget(target, selector);
  return true;
}

// [SECTION] MenuItemImage ----------------------------------------------------------------------

MenuItemImageLoader* MenuItemImageLoader::loader() {
  auto* l = new MenuItemImageLoader();
  l->autorelease();
  return l;
}

Node* MenuItemImageLoader::createNode(Node* parent, SceneReader* reader) { return MenuItemImage::create(); }

bool MenuItemImageLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  // The cast asks for MenuItemSprite, not the MenuItemImage that createNode makes: the three
  // picture setters are members of MenuItemSprite, so a custom item derived from it works here
  // too.
  auto* item = dynamic_cast<MenuItemSprite*>(node);
  if (!item) {
    attrs.fail(SceneAttr::Class, "makes a node that is not an image menu item");
    return false;
  }
  struct Picture {
    SceneAttr file;
    SceneAttr frame;
    void (MenuItemSprite::*set)(Node*);
  };
  // Each row ties a picture's two possible attributes to its setter, so the loop below treats all
  // three alike. One sheet serves every frame.
  const Picture pictures[] = {{SceneAttr::Normal, SceneAttr::NormalFrame, &MenuItemSprite::setNormalImage},
                              {SceneAttr::Selected, SceneAttr::SelectedFrame, &MenuItemSprite::setSelectedImage},
                              {SceneAttr::Disabled, SceneAttr::DisabledFrame, &MenuItemSprite::setDisabledImage}};
  auto sheet = attrs.string(SceneAttr::Sheet);
  bool anyFrame = false;
  for (const Picture& p : pictures) {
    auto file = attrs.string(p.file);
    auto frame = attrs.string(p.frame);
    // Presence alone counts here, so even an empty file name next to a frame is an error.
    if (file && frame) {
      attrs.fail(p.file, "is given together with a frame");
      return false;
    }
    Sprite* sprite = nullptr;
    // An empty file name is accepted and leaves the picture unset, without an error.
    if (file && !file->empty()) {
      sprite = Sprite::create(reader->resolvePath(*file));
    } else if (frame) {
      // Set before the lookup, so that a sheet whose frame cannot be found is not also reported
      // below as a sheet without a frame.
      anyFrame = true;
      // A missing frame is reported by the reader and leaves this picture out.
      if (SpriteFrame* f = reader->spriteFrame(sheet ? *sheet : std::string(), *frame)) sprite = Sprite::createWithSpriteFrame(f);
    }
    if (sprite) (item->*p.set)(sprite);
  }
  if (sheet && !anyFrame) {
    attrs.fail(SceneAttr::Sheet, "is given without a frame");
    return false;
  }
  // Comes after the pictures, so a `size` given in the file is applied last.
  return MenuItemLoader::applyProperties(node, parent, attrs, reader);
}

// [SECTION] MenuItemLabel ----------------------------------------------------------------------

MenuItemLabelLoader* MenuItemLabelLoader::loader() {
  auto* l = new MenuItemLabelLoader();
  l->autorelease();
  return l;
}

Node* MenuItemLabelLoader::createNode(Node* parent, SceneReader* reader) {
  TextLabel* label = TextLabel::create();
  // The item is built around its label from the start; applyProperties later fetches that same
  // label with getLabel() and fills it in.
  return label ? MenuItemLabel::create(label) : nullptr;
}

bool MenuItemLabelLoader::applyProperties(Node* node, Node* parent, SceneAttributes& attrs, SceneReader* reader) {
  auto* item = dynamic_cast<MenuItemLabel*>(node);
  // One null test covers both failures: a node that is no label item, and an item whose label is
  // not a TextLabel.
  auto* label = item ? dynamic_cast<TextLabel*>(item->getLabel()) : nullptr;
  if (!label) {
    attrs.fail(SceneAttr::Class, "makes a node that is not a label menu item");
    return false;
  }
  // Must precede the size copy below, because font, dimensions and text decide how large the label
  // is. A `size` attribute, applied by the base call at the end, replaces the copied size.
  if (!LabelLoader::applyLabelProperties(label, attrs)) return false;
  // The item takes the size of its label.
  item->setContentSize(label->getContentSize());
  return MenuItemLoader::applyProperties(node, parent, attrs, reader);
}

}  // namespace engine
