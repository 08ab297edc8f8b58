#include "Classes/LaunchScene.h"

#include "Classes/GameApplication.h"
#include "Classes/platform/ZynGameAnalyticsMgr.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLView.h"

using engine::Director;
using engine::GLView;
using engine::Size;
using engine::Sprite;
using engine::Vec2;

LaunchScene* LaunchScene::create() {
  auto* scene = new LaunchScene();
  if (scene->init()) {
    scene->autorelease();
    return scene;
  }
  delete scene;
  return nullptr;
}

LaunchScene::~LaunchScene() = default;

void LaunchScene::update(float dt) {
  ++m_nFrameCount;
  if (m_nFrameCount == 2) GameApplication::LaunchGameInit();
}

float LaunchScene::seamX(float leftWidth, float rightWidth, float designWidth) {
  // Written out step by step so each intermediate stays a float.
  float both = leftWidth + rightWidth;
  float overhang = both - designWidth;
  float half = overhang * 0.5f;
  float seam = leftWidth - half;
  return static_cast<float>(static_cast<int>(seam));
}

void GameApplication::gotoLanuchScene() {
  Director* director = Director::getInstance();
  GLView* view = director->getOpenGLView() ? director->getOpenGLView() : GLView::getInstance();
  // Without a usable surface there is no design size: lay the scene out for the reference
  // width (480 x 320, no scaling) so the start-up goes on.
  Size design(480.0f, 320.0f);
  GameApplication::designSizeForFrame(view->getFrameSize(), &design);
  const float W = design.width;
  const float H = design.height;

  LaunchScene* scene = LaunchScene::create();
  if (!scene) return;

  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(LaunchScene::kSheet);
  Sprite* left = Sprite::createWithSpriteFrameName(LaunchScene::kLeftFrame);
  Sprite* right = Sprite::createWithSpriteFrameName(LaunchScene::kRightFrame);
  float wl = left ? left->getContentSize().width : 0.0f;
  float wr = right ? right->getContentSize().width : 0.0f;
  Vec2 seam(LaunchScene::seamX(wl, wr, W), H * 0.5f);
  if (left) {
    left->setAnchorPoint(Vec2(1.0f, 0.5f));
    left->setPosition(seam);
    scene->addChild(left);
  }
  if (right) {
    right->setAnchorPoint(Vec2(0.0f, 0.5f));
    right->setPosition(seam);
    scene->addChild(right);
  }
  if (W < 480.0f) scene->setScale(W / 480.0f);

  if (director->getRunningScene())
    director->replaceScene(scene);
  else
    director->runWithScene(scene);
  scene->scheduleUpdate();
  // Pushed every time the scene is shown; the manager sends it once per installation.
  ZynGameAnalyticsMgr::sharedAnalyticsMgr()->PushEvent("WQZ_END_LAUNCH", nullptr);
}
