/*
 * Keeps a wing clip on its parent's action, frame and elapsed time, and points its picture paths
 * at the wing suit's own folder. A suit change reloads the parts and then goes through the same
 * refresh as an ordinary parent action change. The path builders all write into the clip's path
 * buffer, so a returned path must be used or copied before the next one is built.
 */
#include "Classes/skeleton/WingVexaClip.h"

#include <algorithm>
#include <cstdio>
#include <vector>

WingVexaClip* WingVexaClip::create(int wingSkeletonId, unsigned char wingSuit, bool batch) {
  auto* wing = new WingVexaClip(wingSuit);
  // On failure the reference from new is dropped here; on success autorelease takes it over, so a
  // caller that keeps the wing must retain it or add it to a parent.
  if (!wing->initWithSkeletonId(wingSkeletonId, wingSuit, batch)) {
    wing->release();
    return nullptr;
  }
  wing->autorelease();
  return wing;
}

WingVexaClip::~WingVexaClip() = default;

void WingVexaClip::RefreshParentAction(const std::string& name, unsigned short frame, float elapsed) {
  SetAction(name, true);
  // Without the action (the wing skeleton lacks it, or the parent has none) there is no frame
  // to take: the wing keeps its frame and time and shows nothing.
  if (!m_pCurAction) return;
  // The wing's action may be shorter than the parent's: stop at its own last frame.
  const unsigned short total = getTotalFrame();
  // With 10 frames, parent frame 12 becomes 9. The zero test comes first because 0 - 1 cast to
  // unsigned short is 65535, which would let any frame through.
  m_uCurFrame = total == 0 ? 0 : std::min<unsigned short>(frame, static_cast<unsigned short>(total - 1));
  m_fElapsed = elapsed;
  UpdateMovieClip();
}

void WingVexaClip::SetWingSuitID(unsigned char wingSuit, bool batch, const std::string& name, unsigned short frame,
                                 float elapsed) {
  if (wingSuit == m_uWingSuit) return;
  // Stored before the calls below because the batch plist and png paths read this member, not an
  // argument.
  m_uWingSuit = wingSuit;
  m_pCurAction = nullptr;
  SetRoleBatchs(batch);
  std::vector<unsigned char> parts;
  // The part keys are copied first so the loop does not depend on ChangePartSuit leaving the map
  // unchanged.
  for (const auto& entry : m_mapPartSuits) parts.push_back(entry.first);
  for (unsigned char part : parts) ChangePartSuit(part, wingSuit);
  RefreshParentAction(name, frame, elapsed);
}

const char* WingVexaClip::MakeTempPathUseFullFile(unsigned char part, unsigned char suit, unsigned char texId1,
                                                  unsigned char texId2) {
  // The sum is an int, so it cannot wrap at 255: suit 3, part 2, ids 1 and 0 give
  // npc/textrue/50003/1/2_1_0.png.
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d/%d/%d_%d_%d.png", suit + kWingFolderBase, 1, part,
                texId1, texId2);
  return pathBuffer();
}

const char* WingVexaClip::MakeTempPathUseBatchPlist(unsigned char) {
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d.plist", m_uWingSuit + kWingFolderBase);
  return pathBuffer();
}

const char* WingVexaClip::MakeTempPathUseBatchPng(unsigned char) {
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d.png", m_uWingSuit + kWingFolderBase);
  return pathBuffer();
}

const char* WingVexaClip::MakeTempPayhUseBatchSuitFrame(unsigned char part, unsigned char suit,
                                                        unsigned char texId1, unsigned char texId2) {
  // Same layout as the full file path but without the leading npc/, so the two strings are not
  // interchangeable.
  std::snprintf(pathBuffer(), kPathBufferSize, "textrue/%d/%d/%d_%d_%d.png", suit + kWingFolderBase, 1, part, texId1,
                texId2);
  return pathBuffer();
}
