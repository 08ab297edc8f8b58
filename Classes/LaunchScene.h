// LaunchScene: the first scene without a notice. It shows the launch background (two halves
// from the launch sheet, centred) and counts its frames; on the second it runs the game
// initialisation (GameApplication::LaunchGameInit), once.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/Scene.h"

class LaunchScene : public engine::Scene {
 public:
  // Autoreleased; null when the scene cannot be initialised.
  static LaunchScene* create();
  ~LaunchScene() override;

  // The per-frame handler (scheduled by gotoLanuchScene): counts the frame and runs the game
  // initialisation when the count becomes 2.
  void update(float dt) override;
  int getFrameCount() const { return m_nFrameCount; }

  // The launch sheet and its two frames.
  static constexpr const char* kSheet = "uis/BasicImage/Login/loginback.plist";
  static constexpr const char* kLeftFrame = "loginback/ditu1024.png";
  static constexpr const char* kRightFrame = "loginback/ditu136.png";

  // The seam of the two halves for a design width: wl - ((wl + wr) - W) * 0.5 in single
  // precision, truncated toward zero.
  static float seamX(float leftWidth, float rightWidth, float designWidth);

 private:
  LaunchScene() = default;
  int m_nFrameCount = 0;
};
