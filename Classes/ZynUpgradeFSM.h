// ZynUpgradeFSM: the state machine of an update screen: one scene that shows the layer of the
// current ZynGradeState. Nothing in the game's start-up uses it; it is part of the library's
// interface.
// Thread safety: GL thread only.
#pragma once

namespace engine {
class Scene;
}
class ZynGradeState;

class ZynUpgradeFSM {
 public:
  // The process-wide machine, created (with its scene) on first use; null when it cannot be set up.
  static ZynUpgradeFSM* sharedUpgradeMgr();
  // Destroys the updater (ZynAssetsMgr::DestroyInstance) and the machine, if any.
  static void purgeSharedUpgradeMgr();

  ZynUpgradeFSM() = default;
  // Leaves the current state (ChangeState(null)) and drops the scene.
  virtual ~ZynUpgradeFSM();

  virtual ZynGradeState* getCurState() const { return m_pCurState; }
  // Retains the new state and releases the old one (nothing when unchanged).
  virtual void setCurState(ZynGradeState* state);
  virtual engine::Scene* getStateScene() const { return m_pStateScene; }
  virtual void setStateScene(engine::Scene* scene);

  // Sets the state scene to a new scene.
  bool InitData();
  // Leaves the current state (its layer is removed from the scene with clean-up), makes `state`
  // current and enters it (its layer is added to the scene). Null leaves only.
  void ChangeState(ZynGradeState* state);
  // Runs the director with the state scene and sets the updater's extension path "Resources/".
  void StartFSM();
  // Leaves the state, makes the script host the engine's script engine, runs "js/main.js", then
  // purgeSharedUpgradeMgr (the machine is gone when this returns).
  void EnterGame();

  static ZynUpgradeFSM* ms_pSharedFSM;

 private:
  ZynGradeState* m_pCurState = nullptr;    // retained
  engine::Scene* m_pStateScene = nullptr;  // retained
};
