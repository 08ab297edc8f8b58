/*
 * Keeps one machine, created on first use, that shows the layer of its current state in one scene.
 * StartFSM hands that scene to the director, ChangeState swaps states together with their layers,
 * and EnterGame leaves the last state, runs the main script and then deletes the machine. The
 * setters hold one reference each on state and scene.
 */
#include "Classes/ZynUpgradeFSM.h"

#include "Classes/ZynGradeState.h"
#include "Classes/update/ZynAssetsMgr.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/director/Director.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/script/ScriptHost.h"

ZynUpgradeFSM* ZynUpgradeFSM::ms_pSharedFSM = nullptr;

ZynUpgradeFSM* ZynUpgradeFSM::sharedUpgradeMgr() {
  if (ms_pSharedFSM) return ms_pSharedFSM;
  ms_pSharedFSM = new ZynUpgradeFSM();
  if (!ms_pSharedFSM->InitData()) {
    delete ms_pSharedFSM;
    ms_pSharedFSM = nullptr;
  }
  return ms_pSharedFSM;
}

void ZynUpgradeFSM::purgeSharedUpgradeMgr() {
  ZynAssetsMgr::DestroyInstance();
  if (ms_pSharedFSM) {
    ZynUpgradeFSM* fsm = ms_pSharedFSM;
    // Cleared before the delete, because the destructor still runs the state's leave hook, which
    // must not find a machine being destroyed.
    ms_pSharedFSM = nullptr;
    delete fsm;
  }
}

ZynUpgradeFSM::~ZynUpgradeFSM() {
  // The state goes first: taking its layer out needs the scene.
  ChangeState(nullptr);
  setStateScene(nullptr);
}

void ZynUpgradeFSM::setCurState(ZynGradeState* state) {
  if (state == m_pCurState) return;
  if (state) state->retain();
  if (m_pCurState) m_pCurState->release();
  m_pCurState = state;
}

void ZynUpgradeFSM::setStateScene(engine::Scene* scene) {
  if (scene == m_pStateScene) return;
  if (scene) scene->retain();
  if (m_pStateScene) m_pStateScene->release();
  m_pStateScene = scene;
}

bool ZynUpgradeFSM::InitData() {
  engine::Scene* scene = engine::Scene::create();
  if (!scene) return false;
  setStateScene(scene);
  return true;
}

void ZynUpgradeFSM::ChangeState(ZynGradeState* state) {
  if (m_pCurState) {
    m_pCurState->LeaveState();
    engine::Layer* layer = m_pCurState->getStateLayer();
    if (layer && m_pStateScene) m_pStateScene->removeChild(layer, true);
  }
  // The old layer is already out of the scene here, since this release may destroy the old state.
  setCurState(state);
  if (m_pCurState) {
    m_pCurState->EnterState();
    engine::Layer* layer = m_pCurState->getStateLayer();
    if (layer && m_pStateScene) m_pStateScene->addChild(layer);
  }
}

void ZynUpgradeFSM::StartFSM() {
  if (m_pStateScene) engine::Director::getInstance()->runWithScene(m_pStateScene);
  ZynAssetsMgr::GetInstance()->SetExtenPath("Resources/");
}

void ZynUpgradeFSM::EnterGame() {
  ChangeState(nullptr);
  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  engine::ScriptEngineManager::getInstance()->setScriptEngine(host);
  host->runScript("js/main.js");
  // Stays last: it deletes this object when it is the shared machine, so no member may be used
  // afterwards.
  purgeSharedUpgradeMgr();
}
