// WingVexaClip: a clip that shows a pair of wings over a character clip.
//
// A character clip of skeleton s has a back wing of skeleton 2s + 49999 (z 9 in the role
// sprite) and a front wing of skeleton 2s + 50000 (z 11), both playing the character's action in
// step with it (the parent forwards SetAction and UpdateMovieClip). The pictures of wing suit w
// are in the folder w + 50000, sub-folder 1, for every wing skeleton. A wing never has wings.
//
// Thread safety: GL thread only.
#pragma once

#include "Classes/skeleton/VexaMovieClip.h"

#include <string>

class WingVexaClip : public VexaMovieClip {
 public:
  static constexpr int kBackWingZ = 9;
  static constexpr int kFrontWingZ = 11;
  static constexpr int kWingFolderBase = 50000;
  // Computed modulo 2^32, so a far negative parent id (which also takes wings) wraps instead of
  // overflowing.
  static int backWingSkeleton(int parentSkeleton) {
    return static_cast<int>(2u * static_cast<unsigned>(parentSkeleton) + 49999u);
  }
  static int frontWingSkeleton(int parentSkeleton) {
    return static_cast<int>(2u * static_cast<unsigned>(parentSkeleton) + 50000u);
  }

  // A wing of skeleton `wingSkeletonId` with every registered part in `wingSuit`
  // (autoreleased), or null.
  static WingVexaClip* create(int wingSkeletonId, unsigned char wingSuit, bool batch);

  explicit WingVexaClip(unsigned char wingSuit) : m_uWingSuit(wingSuit) {}
  ~WingVexaClip() override;

  // Plays the parent's action from its frame and elapsed time; nothing more when the wing has no
  // such action.
  void RefreshParentAction(const std::string& name, unsigned short frame, float elapsed);
  // Another wing suit (nothing when it is the current one, whatever `batch` says).
  void SetWingSuitID(unsigned char wingSuit, bool batch, const std::string& name, unsigned short frame,
                     float elapsed);
  unsigned char getWingSuit() const { return m_uWingSuit; }

  const char* MakeTempPathUseFullFile(unsigned char part, unsigned char suit, unsigned char texId1,
                                      unsigned char texId2) override;
  const char* MakeTempPathUseBatchPlist(unsigned char unused) override;
  const char* MakeTempPathUseBatchPng(unsigned char unused) override;
  const char* MakeTempPayhUseBatchSuitFrame(unsigned char part, unsigned char suit, unsigned char texId1,
                                            unsigned char texId2) override;

 private:
  unsigned char m_uWingSuit;
};
