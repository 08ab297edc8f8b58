/*
 * Keeps a map from names to retained loaders and counts its changes. Element kinds and custom
 * classes share this one map, so a class registered under a kind's name replaces that kind's
 * loader.
 */
#include "engine/scenereader/NodeLoaderLibrary.h"

#include "engine/scenereader/LabelLoader.h"
#include "engine/scenereader/LayerLoader.h"
#include "engine/scenereader/MenuItemLoader.h"
#include "engine/scenereader/MenuLoader.h"
#include "engine/scenereader/NodeLoader.h"
#include "engine/scenereader/SpriteLoader.h"

#include <string_view>

namespace engine {

NodeLoaderLibrary* NodeLoaderLibrary::library() {
  auto* l = new NodeLoaderLibrary();
  l->autorelease();
  return l;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultLibrary() {
  // Starts from an empty autoreleased library, so the caller must retain the result to keep it.
  NodeLoaderLibrary* l = library();
  l->registerDefaultNodeLoaders();
  return l;
}

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
  registerNodeLoader("Node", NodeLoader::loader());
  registerNodeLoader("Layer", LayerLoader::loader());
  registerNodeLoader("Sprite", SpriteLoader::loader());
  registerNodeLoader("Label", LabelLoader::loader());
  registerNodeLoader("Menu", MenuLoader::loader());
  registerNodeLoader("MenuItem", MenuItemLoader::loader());
  registerNodeLoader("MenuItemImage", MenuItemImageLoader::loader());
  registerNodeLoader("MenuItemLabel", MenuItemLabelLoader::loader());
}

void NodeLoaderLibrary::registerNodeLoader(const std::string& name, NodeLoader* loader) {
  if (!loader) return;
  // The RefPtr holds the reference that keeps an autoreleased loader alive once its pool drains.
  m_mapLoaders[name] = RefPtr<NodeLoader>(loader);
  // Replacing a loader can release the old one, so a reader's remembered pointer must be dropped
  // then too.
  ++m_uGeneration;
}

void NodeLoaderLibrary::unregisterNodeLoader(const std::string& name) {
  m_mapLoaders.erase(name);
  // Counted even when the name was not registered; that costs a reader one more lookup.
  ++m_uGeneration;
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const std::string& name) const { return getNodeLoader(name.c_str()); }

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* name) const {
  // The name must not be null, because string_view measures it at once.
  auto it = m_mapLoaders.find(std::string_view(name));
  return it == m_mapLoaders.end() ? nullptr : it->second.get();
}

}  // namespace engine
