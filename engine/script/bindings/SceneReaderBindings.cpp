// The scene-file reader for scripts (binding set 8):
//   engine.SceneReader.readNodeGraphFromFile(path) -> the root node of the scene file, read with
//       the engine's node kinds (no custom classes), or null when the read fails (logged with the
//       file and the place)
#include "engine/2d/Node.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/bindings/CoreBindings.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/SceneReader.h"

#include <string>

namespace {

namespace jsb = engine::jsb;

engine::Node* readNodeGraphFromFile(std::string path) {
  auto* reader = new engine::SceneReader(engine::NodeLoaderLibrary::newDefaultLibrary());
  reader->autorelease();
  return reader->readNodeGraphFromFile(path);
}

const jsb::ClassSpec kSceneReaderSpec = {"SceneReader", "engine::SceneReader", "engine/scenereader/SceneReader",
                                         "js_engine_SceneReader_"};
const JSFunctionSpec kMethods[] = {JS_FS_END};
const JSFunctionSpec kStatics[] = {
    JSB_STATIC("readNodeGraphFromFile", engine::SceneReader, &readNodeGraphFromFile, 1), JS_FS_END};

}  // namespace

namespace engine::jsb {

void registerSceneReader(JSContext* cx, JS::HandleObject global) {
  JS::RootedObject ns(cx, jsb::engineNamespace(cx, global));
  if (!ns) return;
  jsb::registerClass<engine::SceneReader>(
      cx, ns, kSceneReaderSpec, jsb::noConstructor, kMethods, kStatics);
}

}  // namespace engine::jsb
