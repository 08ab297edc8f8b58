/*
 * Reads a scene file into a node tree, registering the game's layer class beside the engine's
 * default loaders before the reader gets the library.
 */
#include "Classes/Loader.h"

#include "Classes/WebViewLayerLoader.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/SceneReader.h"

engine::Node* Loader::load(const std::string& path) {
  engine::NodeLoaderLibrary* library = engine::NodeLoaderLibrary::newDefaultLibrary();
  library->registerNodeLoader("WebViewLayer", WebViewLayerLoader::loader());
  auto* reader = new engine::SceneReader(library, nullptr, nullptr, nullptr);
  reader->autorelease();
  return reader->readNodeGraphFromFile(path);
}
