#include "Classes/WebViewLayer.h"

#include "Classes/GameApplication.h"
#include "Classes/platform/PlatformManager.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/TextLabel.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/TextureCache.h"

#include <cstdio>
#include <cstring>

namespace {

// Builds the store key of one slot: "WEB_PIC_INDEX_%d" with slot 2 gives "WEB_PIC_INDEX_2". The
// format must hold exactly one %d, and a result over 63 characters would be cut.
std::string slotKey(const char* format, int slot) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, slot);
  return buffer;
}

// The nodes notice layers keep, reachable for the rest of the process.
std::vector<engine::Node*>& keptNodes() {
  // Allocated once and never deleted, so the list is not torn down by static destruction at exit.
  static auto* nodes = new std::vector<engine::Node*>();
  return *nodes;
}

}  // namespace

WebViewLayer* WebViewLayer::create() {
  auto* layer = new WebViewLayer();
  if (!layer->init()) {
    delete layer;
    return nullptr;
  }
  layer->autorelease();
  return layer;
}

WebViewLayer::~WebViewLayer() {
  engine::TextureCache* cache = engine::TextureCache::getInstance();
  // The stored paths serve as cache keys here, so the list must still hold them as they were
  // passed to addImageAsync.
  for (const std::string& path : m_vecPictures) cache->removeTextureForKey(path);
  // The references on m_nodeLc and m_lbConfim are not released (see keep).
}

void WebViewLayer::keep(engine::Node* node) {
  if (node) keptNodes().push_back(node);
}

size_t WebViewLayer::keptNodeCount() { return keptNodes().size(); }

// [SECTION] Scene-file reader ------------------------------------------------------------------

engine::MenuSelector WebViewLayer::onResolveMenuItemSelector(engine::Ref* target, const char* name) {
  if (target == this && std::strcmp(name, "onBtnTouched") == 0) return engine::menuSelector(&WebViewLayer::onBtnTouched);
  return nullptr;
}

engine::ControlSelector WebViewLayer::onResolveControlSelector(engine::Ref* target, const char* name) { return nullptr; }

// Stores `node` in `slot`, releasing the previous node and retaining the new one.
template <class T>
static void assign(T*& slot, T* node) {
  // Leaving early matters for a repeated assignment: releasing first could destroy the very node
  // that is about to be retained.
  if (node == slot) return;
  if (slot) slot->release();
  if (node) node->retain();
  slot = node;
}

// True tells the caller that the name was handled here; a foreign target or an unknown name gives
// false and changes nothing.
bool WebViewLayer::onAssignMember(engine::Ref* target, const char* name, engine::Node* node) {
  if (target != this) return false;
  if (std::strcmp(name, "m_nodeLc") == 0) {
    if (!node) engine::assertLine("Classes/WebViewLayer", "onAssignMember", kAssertLineNodeLc);
    assign(m_nodeLc, node);
    return true;
  }
  if (std::strcmp(name, "m_lbConfim") == 0) {
    // A node of another type casts to null, so the slot never holds a wrongly typed pointer;
    // onNodeLoaded tests for null before setting the caption.
    auto* label = dynamic_cast<engine::TextLabel*>(node);
    if (!label) engine::assertLine("Classes/WebViewLayer", "onAssignMember", kAssertLineConfirm);
    assign(m_lbConfim, label);
    return true;
  }
  return false;
}

void WebViewLayer::onNodeLoaded(engine::Node* node, engine::NodeLoader* loader) {
  // From here the layer's references on both members are kept for the process.
  keep(m_nodeLc);
  keep(m_lbConfim);
  if (m_lbConfim) m_lbConfim->setString(kConfirmCaption);

  engine::UserDefault* store = engine::UserDefault::getInstance();
  for (int slot = 0; slot < PlatformManager::kWebPicSlots; ++slot) {
    if (store->getIntegerForKey(slotKey("WEB_PIC_INDEX_%d", slot).c_str(), -1) == -1) break;
    // A stored path is not trusted: one the notices' rule refuses counts as an empty slot, and
    // the cells stop there (a cell's index is its slot).
    const std::string stored = store->getStringForKey(slotKey("WEB_PIC_FILE_PATH_%d", slot).c_str(), "");
    std::string why, plain;
    if (!PlatformManager::isStorablePicturePath(stored, &why, &plain)) {
      engine::log("WebViewLayer: the stored notice picture \"%s\" of slot %d counts as none: %s", stored.c_str(), slot,
                  why.c_str());
      break;
    }
    m_vecPictures.push_back(plain);
    m_nLoadIndex = 0;
    requestLoad(m_vecPictures.size() - 1);
  }

  // Without the node there is no place for the table (the file must name it).
  if (!m_nodeLc) return;
  engine::TableView* table = engine::TableView::create(this, m_nodeLc->getContentSize());
  if (!table) return;
  table->setDirection(engine::ScrollViewDirection::Horizontal);
  table->setPosition(engine::Vec2(0, 0));
  table->setDelegate(this);
  table->setVerticalFillOrder(engine::TableViewVerticalFillOrder::TopDown);
  table->setTouchEnabled(true);
  m_nodeLc->addChild(table);
}

// [SECTION] Pictures ---------------------------------------------------------------------------

void WebViewLayer::requestLoad(size_t index) {
  // The cache retains this layer until the completion has run.
  engine::TextureCache::getInstance()->addImageAsync(m_vecPictures[index], this,
                                                     [this](engine::Texture*) { loadFinishCallBack(nullptr); });
}

void WebViewLayer::loadFinishCallBack(engine::Ref* object) {
  // Every completion moves the shared index on by one. With two pictures and the index at 0, the
  // first completion requests picture 1 and the next reaches 2, the list size, and requests
  // nothing.
  ++m_nLoadIndex;
  if (m_nLoadIndex >= 0 && static_cast<size_t>(m_nLoadIndex) < m_vecPictures.size()) requestLoad(m_nLoadIndex);
}

// [SECTION] Table ------------------------------------------------------------------------------

engine::Size WebViewLayer::cellSizeForTable(engine::TableView* table) { return engine::Size(kCellWidth, kCellHeight); }

unsigned int WebViewLayer::numberOfCellsInTableView(engine::TableView* table) {
  return static_cast<unsigned int>(m_vecPictures.size());
}

engine::TableViewCell* WebViewLayer::tableCellAtIndex(engine::TableView* table, unsigned int idx) {
  // An index past the list gives an empty path rather than an out-of-range read.
  const std::string path = idx < m_vecPictures.size() ? m_vecPictures[idx] : std::string();
  engine::TableViewCell* cell = table->dequeueCell();
  engine::Sprite* picture = nullptr;
  if (!cell) {
    cell = engine::TableViewCell::create();
    if (!cell) return nullptr;
    // A picture that cannot be loaded shows the white replacement (and is reported).
    picture = engine::Sprite::create(path);
    // The tag is what lets the reuse branch find this sprite again.
    if (picture) cell->addChild(picture, 0, kPictureTag);
  } else {
    picture = dynamic_cast<engine::Sprite*>(cell->getChildByTag(kPictureTag));
    // A recycled cell still shows its former picture, so its sprite is loaded anew instead of a
    // second child being added.
    if (picture) picture->initWithFile(path);
  }
  // Applies to new and recycled cells alike: (240, 140), the middle of a 480 x 280 cell.
  if (picture) picture->setPosition(engine::Vec2(kCellWidth / 2, kCellHeight / 2));
  return cell;
}

void WebViewLayer::tableCellTouched(engine::TableView* table, engine::TableViewCell* cell) {
  // The cell index can stand for the slot because onNodeLoaded fills the list without gaps.
  const int slot = static_cast<int>(cell->getIdx());
  const std::string url = engine::UserDefault::getInstance()->getStringForKey(slotKey("WEB_PIC_CLICK_URL_%d", slot).c_str(), "");
  PlatformManager::openURL(url.c_str());
}

// [SECTION] Confirm ----------------------------------------------------------------------------

void WebViewLayer::onBtnTouched(engine::Ref* sender) { GameApplication::gotoLanuchScene(); }
