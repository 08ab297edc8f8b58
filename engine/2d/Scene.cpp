/*
 * Sizes a tree's root node from the window once, in init, and centres its anchor point while the
 * flag keeps that from shifting it.
 */
#include "engine/2d/Scene.h"

#include "engine/base/EngineContext.h"

namespace engine {

Scene* Scene::create() {
  auto* scene = new Scene();
  if (scene->init()) {
    scene->autorelease();
    return scene;
  }
  delete scene;
  return nullptr;
}

Scene::Scene() {
  m_bIgnoreAnchorPointForPosition = true;
  setAnchorPoint(Vec2(0.5f, 0.5f));
}

bool Scene::init() {
  if (!Node::init()) return false;
  setContentSize(EngineContext::getWinSize());
  return true;
}

}  // namespace engine
