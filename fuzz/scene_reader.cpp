// fuzz-libs: engine_scenereader
// Scene files come with the package and through downloads. Any byte string must read into a tree
// or be refused with a null root, without crashing, reading out of bounds or leaking, and a
// refused read must say why. The reader's quick pass over plainly written files must give the
// tree pugixml gives them.
#include "engine/2d/Layer.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/scenereader/LayerLoader.h"
#include "engine/scenereader/MemberVariableAssigner.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/NodeLoaderListener.h"
#include "engine/scenereader/SceneDocument.h"
#include "engine/scenereader/SceneReader.h"
#include "engine/scenereader/SelectorResolver.h"

#include <android/android_log_stub.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// Where the quick pass reads a text, pugixml must accept it and give it the same tree; where
// pugixml refuses it, the pass must not have read it.
void checkQuickPass(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  engine::SceneDocument quick;
  engine::SceneDocument library;
  const bool read = quick.parse(text, size);
  if (library.parse(text, size, engine::SceneDocument::Path::LibraryOnly) != read) std::abort();
  if (!read) {
    if (quick.error() != library.error() || quick.errorOffset() != library.errorOffset()) std::abort();
    return;
  }
  const auto& a = quick.elements();
  const auto& b = library.elements();
  if (a.size() != b.size()) std::abort();
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].nameLength != b[i].nameLength || std::strcmp(a[i].name, b[i].name) != 0 || a[i].offset != b[i].offset ||
        a[i].end != b[i].end || a[i].attributeCount != b[i].attributeCount || std::strlen(a[i].name) != a[i].nameLength)
      std::abort();
    const engine::SceneDocument::Attribute* x = quick.attributesOf(a[i]);
    const engine::SceneDocument::Attribute* y = library.attributesOf(b[i]);
    for (uint32_t k = 0; k < a[i].attributeCount; ++k)
      if (x[k].nameLength != y[k].nameLength || std::strcmp(x[k].name, y[k].name) != 0 ||
          std::strcmp(x[k].value, y[k].value) != 0 || std::strlen(x[k].name) != x[k].nameLength)
        std::abort();
  }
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
  checkQuickPass(data, size);
  return 0;
}
