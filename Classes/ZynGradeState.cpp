#include "Classes/ZynGradeState.h"

#include "engine/2d/Layer.h"
#include "engine/2d/Sprite.h"

ZynGradeState* ZynGradeState::Create() {
  auto* state = new ZynGradeState();
  if (!state->InitData()) {
    state->release();
    return nullptr;
  }
  state->autorelease();
  return state;
}

ZynGradeState::~ZynGradeState() { setStateLayer(nullptr); }

bool ZynGradeState::InitData() {
  setStateLayer(engine::Layer::create());
  // A missing picture still gives a sprite (the white replacement); only without any
  // replacement is there nothing to add.
  if (engine::Sprite* background = engine::Sprite::create("upgrade/startbg.jpg")) {
    background->setPosition(engine::Vec2(240, 160));
    if (m_pStateLayer) m_pStateLayer->addChild(background);
  }
  return true;
}

bool ZynGradeState::OnEnterState() { return true; }

void ZynGradeState::OnLeaveState() {}

void ZynGradeState::setStateLayer(engine::Layer* layer) {
  if (layer == m_pStateLayer) return;
  if (layer) layer->retain();
  if (m_pStateLayer) m_pStateLayer->release();
  m_pStateLayer = layer;
}
