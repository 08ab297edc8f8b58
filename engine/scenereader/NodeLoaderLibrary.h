// NodeLoaderLibrary: the loaders a SceneReader uses, by name: the node kinds (element names) and
// the custom classes (the `class` attribute).
//
// newDefaultLibrary() holds the engine's kinds: Node, Layer, Sprite, Label, Menu, MenuItem,
// MenuItemImage and MenuItemLabel. Custom classes are registered by the game:
//   library->registerNodeLoader("WebViewLayer", WebViewLayerLoader::loader());
// Loaders are retained; registering a name again replaces its loader.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <map>
#include <string>

namespace engine {

class NodeLoader;

class NodeLoaderLibrary : public Ref {
 public:
  // Autoreleased. An empty library knows no kind at all.
  static NodeLoaderLibrary* library();
  static NodeLoaderLibrary* newDefaultLibrary();

  void registerDefaultNodeLoaders();
  // A null loader is ignored.
  void registerNodeLoader(const std::string& name, NodeLoader* loader);
  void unregisterNodeLoader(const std::string& name);
  // The loader of the name, or null.
  NodeLoader* getNodeLoader(const std::string& name) const;
  NodeLoader* getNodeLoader(const char* name) const;
  // Changes whenever a loader is registered or unregistered: lets a reader keep the loader it
  // looked up last for as long as the library is unchanged.
  unsigned int getGeneration() const { return m_uGeneration; }

 private:
  // Looked up by C text without making a string (std::less<>).
  std::map<std::string, RefPtr<NodeLoader>, std::less<>> m_mapLoaders;
  unsigned int m_uGeneration = 0;
};

}  // namespace engine
