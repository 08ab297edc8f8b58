// fuzz-libs: engine
// Scene files come with the package and through downloads. Any byte string must read into a tree
// or be refused with a null root, without crashing, reading out of bounds or leaking, and a
// refused read must say why. The attributes the reader reads off the text of each element must
// be the ones pugixml holds for it.
#include "engine/2d/Layer.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scenereader/InPlaceAttributes.h"
#include "engine/scenereader/LayerLoader.h"
#include "engine/scenereader/MemberVariableAssigner.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/NodeLoaderListener.h"
#include "engine/scenereader/SceneReader.h"
#include "engine/scenereader/SelectorResolver.h"

#include <android/android_log_stub.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <pugixml.hpp>

namespace {

// A custom class that takes members and selectors, so those paths run too.
class FuzzLayer : public engine::Layer,
                  public engine::SelectorResolver,
                  public engine::MemberVariableAssigner,
                  public engine::NodeLoaderListener {
 public:
  engine::MenuSelector onResolveMenuItemSelector(engine::Ref*, const char*) override { return nullptr; }
  engine::ControlSelector onResolveControlSelector(engine::Ref*, const char*) override { return nullptr; }
  bool onAssignMember(engine::Ref* target, const char* name, engine::Node* node) override {
    if (!node) std::abort();
    m_pMember = node;  // the tree holds it
    return name[0] == 'm';
  }
  void onNodeLoaded(engine::Node* node, engine::NodeLoader*) override {
    if (node != this) std::abort();
  }
  engine::Node* m_pMember = nullptr;
};

class FuzzLayerLoader : public engine::LayerLoader {
 public:
  engine::Node* createNode(engine::Node*, engine::SceneReader*) override {
    auto* l = new FuzzLayer();
    l->init();
    l->autorelease();
    return l;
  }
};

// Every element's attributes, read off the text, against pugixml's own list of them.
void checkInPlaceAttributes(const pugi::xml_node& node, const engine::InPlaceAttributes& inPlace) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute a = child.first_attribute();
    engine::InPlaceAttributes::Result result = inPlace.forEach(child, [&](const char* name, size_t length, const char* value) {
      if (!a || name != a.name() || value != a.value() || std::strlen(name) != length) std::abort();
      a = a.next_attribute();
      return true;
    });
    if (result != engine::InPlaceAttributes::Result::Read || a) std::abort();
    checkInPlaceAttributes(child, inPlace);
  }
}

void checkInPlaceAttributes(const uint8_t* data, size_t size) {
  std::vector<char> buffer(size + engine::InPlaceAttributes::kPadding, '\0');
  if (size) std::memcpy(buffer.data(), data, size);
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(buffer.data(), size, pugi::parse_default, pugi::encoding_utf8)) return;
  checkInPlaceAttributes(doc, engine::InPlaceAttributes(reinterpret_cast<const char*>(data), buffer.data(), size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (android_log::setSink([](const android_log::Line&) {}, true), true);
  (void)quiet;
  engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::newDefaultLibrary();
  auto* custom = new FuzzLayerLoader();
  library->registerNodeLoader("FuzzLayer", custom);
  custom->release();
  auto* reader = new engine::SceneReader(library);
  // Pictures and sheets named by the input stay out of the real file system.
  reader->setRootPath("/nonexistent-scene-fuzz");
  engine::Node* root = reader->readNodeGraphFromData(reinterpret_cast<const char*>(data), size, "fuzz.lyti");
  if (!root && reader->lastError().empty()) std::abort();
  if (root && !reader->lastError().empty()) std::abort();
  reader->release();
  engine::AutoreleasePool::getInstance()->clear();
  checkInPlaceAttributes(data, size);
  return 0;
}
