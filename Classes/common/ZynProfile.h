// ZynProfile: the profiling hooks the director calls at its start, at its end and every frame.
// They exist as a fixed interface only: nothing is measured.
// Thread safety: GL thread only (the director calls them).
#pragma once

class ZynProfile {
 public:
  // End of the director's initialisation; does nothing.
  static void BeginProfiling();
  // Beginning of the director's destruction; does nothing.
  static void EndProfiling();
  // Does nothing.
  static void ProfileCPUUse(float dt);
  // Once every frame with the frame's delta time: calls ProfileCPUUse(dt) unless m_signProfile
  // is set. Free of allocation and work.
  static void ProfileMemoryUse(float dt);

  // False at load; nothing sets it.
  static bool m_signProfile;
};
