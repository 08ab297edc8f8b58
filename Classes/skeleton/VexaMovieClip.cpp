#include "Classes/skeleton/VexaMovieClip.h"

#include "Classes/skeleton/VexaSpriteNode.h"
#include "Classes/skeleton/WingVexaClip.h"
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

const std::string VexaMovieClip::kInvalidActionName = "ACTION_INVALID";

namespace {
const engine::Color3B kWhite(255, 255, 255);
}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Creation and destruction
// ---------------------------------------------------------------------------------------------

VexaMovieClip* VexaMovieClip::create(int skeletonId, bool batch) {
  auto* clip = new VexaMovieClip();
  if (!clip->initWithSkeletonId(skeletonId, 1, batch)) {
    clip->release();
    return nullptr;
  }
  clip->autorelease();
  return clip;
}

VexaMovieClip::VexaMovieClip() = default;

VexaMovieClip::~VexaMovieClip() {
  CleanAllSprite();
  m_mapPartSuits.clear();
  removeAllChildrenWithCleanup(true);
  // The references the clip held on what it uses (see forgetDetached).
  if (m_pBackWing) m_pBackWing->release();
  if (m_pFrontWing) m_pFrontWing->release();
  m_pBackWing = m_pFrontWing = nullptr;
  if (m_pBatchNode) m_pBatchNode->release();
  m_pBatchNode = nullptr;
  if (m_pRoleSprite) m_pRoleSprite->release();
  m_pRoleSprite = nullptr;
}

bool VexaMovieClip::initWithSkeletonId(int skeletonId, unsigned char suit, bool batch) {
  if (!engine::Sprite::init()) return false;
  engine::Sprite* role = engine::Sprite::create();
  if (!role) return false;
  role->setPosition(engine::Vec2(0.0f, 0.0f));
  role->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
  role->setCascadeColorEnabled(true);
  role->setTag(kRoleSpriteTag);
  addChild(role, kRoleSpriteZ);
  role->retain();
  m_pRoleSprite = role;
  SetSkeleton(skeletonId, suit);
  SetRoleBatchs(batch);
  setAnchorPoint(engine::Vec2(0.0f, 0.0f));
  return true;
}

void VexaMovieClip::SetSkeleton(int skeletonId, unsigned char suit) {
  ZynSkeletonMgr* mgr = ZynSkeletonMgr::sharedSkeletonMgr();
  m_nSkeletonId = skeletonId;
  m_pSkeletonConfig = mgr->GetSharedSkeletonByID(skeletonId);
  // The current action points into the configuration; keep it alive with the old one until the
  // caller drops it (callers clear it before the next SetAction).
  if (m_pCurAction) {
    bool inNew = false;
    for (const _ActionInfo& a : m_pSkeletonConfig->actions) inNew = inNew || &a == m_pCurAction;
    if (!inNew) m_pCurAction = nullptr;
  }
  const std::vector<int> parts = mgr->GetPartsBySkeID(skeletonId);
  m_mapPartSuits.clear();
  for (int part : parts) m_mapPartSuits.emplace(static_cast<unsigned char>(part), suit);
}

void VexaMovieClip::SetRoleBatchs(bool batch) {
  if (!m_pRoleSprite) return;
  forgetDetached();
  if (m_pBatchNode) {
    if (!m_mapPartSprites.empty()) CleanAllSprite();
    engine::SpriteBatchNode* old = m_pBatchNode;
    m_pBatchNode = nullptr;
    m_pRoleSprite->removeChild(old, true);
    old->release();
  }
  if (!batch) return;
  if (!m_mapPartSprites.empty()) CleanAllSprite();
  const std::string atlas = MakeTempPathUseBatchPng(0);
  engine::SpriteBatchNode* node = nullptr;
  auto* files = engine::FileUtils::getInstance();
  if (files->isFileExist(files->fullPathForFilename(atlas)))
    node = engine::SpriteBatchNode::create(atlas, kBatchCapacity);
  if (!node) {
    engine::log("ERROR : batch atlas not found %s, skeid = %d stays in file mode", atlas.c_str(), m_nSkeletonId);
    return;
  }
  node->setPosition(engine::Vec2(0.0f, 0.0f));
  node->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
  m_pRoleSprite->addChild(node, kBatchNodeZ);
  node->retain();
  m_pBatchNode = node;
}

// Scripts reach the role sprite, the batch node, the wings and the part sprites through the
// node tree (the role sprite is the child tagged 1234) and may remove any of them. The clip
// holds a reference to each, so nothing it keeps is freed under it, and before it uses them it
// forgets those that left their place: a batch node no longer in the role sprite (the clip is
// then in file mode), a part sprite no longer in the batch node or role sprite, and both wings
// when either left the role sprite (the other one is taken out too: the clip has both or none).
// A role sprite taken out of the clip stays the clip's: it still carries the parts and wings.
// The batch node and wings are looked at each time; the parts only after one of them told the
// clip that its parent changed (or the place of the parts changed), so a frame without changes
// does not walk them.
void VexaMovieClip::forgetDetached() {
  if (!m_pRoleSprite) return;
  if (m_pBatchNode && m_pBatchNode->getParent() != m_pRoleSprite) {
    m_pBatchNode->release();
    m_pBatchNode = nullptr;
    m_bPartsMoved = true;  // the parts belong in the role sprite now
  }
  if (m_pBackWing || m_pFrontWing) {
    const bool backThere = m_pBackWing && m_pBackWing->getParent() == m_pRoleSprite;
    const bool frontThere = m_pFrontWing && m_pFrontWing->getParent() == m_pRoleSprite;
    if (!backThere || !frontThere) {
      WingVexaClip* back = m_pBackWing;
      WingVexaClip* front = m_pFrontWing;
      m_pBackWing = m_pFrontWing = nullptr;
      if (backThere) m_pRoleSprite->removeChild(back, true);
      if (frontThere) m_pRoleSprite->removeChild(front, true);
      if (back) back->release();
      if (front) front->release();
    }
  }
  if (!m_bPartsMoved) return;
  m_bPartsMoved = false;
  engine::Node* partParent = m_pBatchNode ? static_cast<engine::Node*>(m_pBatchNode) : m_pRoleSprite;
  for (auto it = m_mapPartSprites.begin(); it != m_mapPartSprites.end();) {
    if (it->second->getParent() == partParent) {
      ++it;
      continue;
    }
    // Not given to the pool: the script that took it out may still show it elsewhere.
    VexaSpriteNode* sprite = it->second;
    it = m_mapPartSprites.erase(it);
    ++m_uPartsVersion;
    releasePart(sprite);
  }
}

void VexaMovieClip::releasePart(VexaSpriteNode* sprite) {
  // Another clip may have taken the sprite on since it left this one.
  if (sprite->getOwnerClip() == this) sprite->setOwnerClip(nullptr);
  sprite->release();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Part sprites
// ---------------------------------------------------------------------------------------------

VexaSpriteNode* VexaMovieClip::getPartSprite(unsigned char part) const {
  auto it = m_mapPartSprites.find(part);
  return it == m_mapPartSprites.end() ? nullptr : it->second;
}

void VexaMovieClip::AddPart(unsigned char part, VexaSpriteNode* sprite, int zOrder) {
  if (!sprite || !m_pRoleSprite) return;
  forgetDetached();
  const bool added = m_mapPartSprites.emplace(part, sprite).second;
  if (added) {
    sprite->retain();
    ++m_uPartsVersion;
  }
  engine::Node* parent = m_pBatchNode ? static_cast<engine::Node*>(m_pBatchNode) : m_pRoleSprite;
  parent->addChild(sprite, zOrder);
  if (added) {
    // Told of parent changes from now on; a sprite the parent refused (it has another parent)
    // is forgotten by the next look.
    if (sprite->getParent() == parent)
      sprite->setOwnerClip(this);
    else
      m_bPartsMoved = true;
  }
  sprite->setColor(kWhite);
}

void VexaMovieClip::CleanAllSprite() {
  if (!m_pRoleSprite) return;
  forgetDetached();
  // Taken out of the map first: a removal's node events may reach this clip again.
  std::map<unsigned char, VexaSpriteNode*> parts;
  parts.swap(m_mapPartSprites);
  ++m_uPartsVersion;
  for (auto& entry : parts) dropPart(entry.second);
}

void VexaMovieClip::RemovePart(unsigned char part) {
  forgetDetached();
  auto it = m_mapPartSprites.find(part);
  if (it == m_mapPartSprites.end()) return;
  VexaSpriteNode* sprite = it->second;
  m_mapPartSprites.erase(it);
  ++m_uPartsVersion;
  dropPart(sprite);
}

void VexaMovieClip::dropPart(VexaSpriteNode* sprite) {
  if (sprite->getOwnerClip() == this) sprite->setOwnerClip(nullptr);
  // Should the sprite sit in the map under another part too, that entry is forgotten next time.
  m_bPartsMoved = true;
  VexaSpriteNode::freeUnuseVexaNode(sprite);  // the pool's reference keeps it past the removal
  sprite->removeFromParentAndCleanup(true);
  sprite->setTexture(nullptr);
  sprite->release();  // the clip's own
}

const std::vector<VexaMovieClip::TrackSprite>& VexaMovieClip::trackSprites() {
  if (m_pTrackSpritesAction != m_pCurAction || m_uTrackSpritesVersion != m_uPartsVersion) {
    m_vecTrackSprites.clear();
    if (m_pCurAction)
      for (const _PartInfo& track : m_pCurAction->parts)
        if (VexaSpriteNode* sprite = getPartSprite(track.partId))
          m_vecTrackSprites.push_back(TrackSprite{sprite, track.frames.data(), track.frames.size(), track.partId});
    m_pTrackSpritesAction = m_pCurAction;
    m_uTrackSpritesVersion = m_uPartsVersion;
  }
  return m_vecTrackSprites;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Actions and time
// ---------------------------------------------------------------------------------------------

const std::string& VexaMovieClip::GetAction() const {
  return m_pCurAction ? m_pCurAction->name : kInvalidActionName;
}

bool VexaMovieClip::IsActionExist(const char* name) const {
  if (!m_pSkeletonConfig || !name) return false;
  for (const _ActionInfo& a : m_pSkeletonConfig->actions)
    if (a.name == name) return true;
  return false;
}

unsigned short VexaMovieClip::getTotalFrameOf(const std::string& name) const {
  if (!m_pSkeletonConfig) return 0;
  for (const _ActionInfo& a : m_pSkeletonConfig->actions)
    if (a.name == name) return a.frameCount;
  return 0;
}

unsigned short VexaMovieClip::getTotalFrame() const { return m_pCurAction ? m_pCurAction->frameCount : 0; }

void VexaMovieClip::SetAction(const std::string& name, bool resetFrame) {
  forgetDetached();
  if (hasWings()) {
    m_pBackWing->SetAction(name, resetFrame);
    m_pFrontWing->SetAction(name, resetFrame);
  }
  if (!m_pRoleSprite || !m_pSkeletonConfig) return;  // never initialised
  if (GetAction() == name) {
    if (resetFrame) m_uCurFrame = 0;
    return;
  }
  CleanAllSprite();

  const _ActionInfo* found = nullptr;
  for (const _ActionInfo& a : m_pSkeletonConfig->actions)
    if (a.name == name) {
      found = &a;
      break;
    }
  if (!found) {
    engine::log("ERROR : Action not find in skeid = %d and actionname = %s ", m_nSkeletonId, name.c_str());
    // The parts are gone: forget the old action too, so setting it again builds them anew.
    m_pCurAction = nullptr;
    return;
  }
  m_pCurAction = found;
  m_uCurFrame = 0;

  // An action without frames has no frame 0 to take pictures from: it shows no parts.
  if (found->frameCount == 0) return;
  for (const _PartInfo& track : found->parts) {
    auto suit = m_mapPartSuits.find(track.partId);
    if (suit == m_mapPartSuits.end() || m_mapPartSprites.count(track.partId)) continue;
    if (track.frames.empty()) continue;
    const _FrameInfo& first = track.frames.front();
    VexaSpriteNode* sprite = CreateSpriteWithNewSuitPart(track.partId, suit->second, first.texId1, first.texId2);
    if (!sprite) continue;
    AddPart(track.partId, sprite, track.zOrder);
  }
  UpdateMovieClip();
}

void VexaMovieClip::UpdateMovieClip(float dt) {
  forgetDetached();
  if (hasWings()) {
    m_pBackWing->UpdateMovieClip(dt);
    m_pFrontWing->UpdateMovieClip(dt);
  }
  if (!m_pCurAction) return;
  const int last = static_cast<int>(m_pCurAction->frameCount) - 1;
  if (static_cast<int>(m_uCurFrame) >= last) return;  // holds the last frame, no loop
  if (!std::isfinite(dt)) return;  // a broken clock must not poison the elapsed time
  m_fElapsed += dt;
  if (m_fElapsed < m_fSecondPerFrame) return;
  // Frames passed; the clip clamps to its last frame, so a huge step cannot wrap the frame
  // index around and play backwards.
  // The quotient is at least 1 here, so truncating it is its floor; the floor passes 65536
  // exactly when the quotient reaches 65537.
  const float passed = m_fElapsed / m_fSecondPerFrame;
  long frames;
  if (passed >= 65537.0f) {
    frames = 65536L;  // past any last frame
    m_fElapsed = 0.0f;
  } else {
    frames = static_cast<long>(passed);
    m_fElapsed -= static_cast<float>(frames) * m_fSecondPerFrame;
  }
  const long next = static_cast<long>(m_uCurFrame) + frames;
  m_uCurFrame = static_cast<unsigned short>(std::min<long>(next, last));
  UpdateMovieClip();
}

void VexaMovieClip::UpdateMovieClip() {
  if (!m_pCurAction) return;
  forgetDetached();
  const bool batch = m_pBatchNode != nullptr;
  const float factor = batch ? static_cast<float>(getDisplayedOpacity()) : 255.0f;
  const unsigned frame = m_uCurFrame;
  const bool useFrameAlpha = m_bUseFrameAlpha;
  // Nothing below changes the part sprites (a picture change only loads a texture).
  for (const TrackSprite& track : trackSprites()) {
    if (frame >= track.frameCount) continue;
    const _FrameInfo& f = track.frames[frame];
    VexaSpriteNode* sprite = track.sprite;
    if (sprite->NeedChangeTexture(f.texId1, f.texId2)) {
      auto suit = m_mapPartSuits.find(track.partId);
      if (suit != m_mapPartSuits.end()) ChangeSpriteTexture(sprite, track.partId, suit->second, f.texId1, f.texId2);
    }
    // The file's y-down matrix in half points -> the engine's y-up matrix in points.
    sprite->setMatrix(f.a, -f.b, -f.c, f.d, f.tx * 0.5f, -f.ty * 0.5f);
    if (useFrameAlpha) {
      // Clamped: an alpha above 1 stays opaque instead of wrapping, a negative one is 0.
      const float v = f.alpha * factor;
      const uint8_t opacity = !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v);
      if (sprite->getOpacity() != opacity) sprite->setFrameOpacity(opacity);
    }
  }
}

void VexaMovieClip::SetFPS(unsigned short fps) {
  if (fps == 0) {
    engine::log("ERROR : VexaMovieClip::SetFPS(0) refused, skeid = %d keeps %u fps", m_nSkeletonId,
                static_cast<unsigned>(m_uFps));
    return;
  }
  m_uFps = fps;
  m_fSecondPerFrame = static_cast<float>(1.0 / static_cast<double>(fps));
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Scale, colour, opacity, render mode
// ---------------------------------------------------------------------------------------------

void VexaMovieClip::setScaleX(float scale) {
  if (m_pRoleSprite) m_pRoleSprite->setScaleX(scale);
}

void VexaMovieClip::setScaleY(float scale) {
  if (m_pRoleSprite) m_pRoleSprite->setScaleY(scale);
}

void VexaMovieClip::setOpacity(uint8_t opacity) { engine::Sprite::setOpacity(opacity); }

void VexaMovieClip::setColor(const engine::Color3B& color) {
  m_realColor = color;
  m_displayedColor = color;
  forgetDetached();
  for (auto& entry : m_mapPartSprites) entry.second->setColor(color);
}

void VexaMovieClip::SetRenderMode(int mode) {
  m_nRenderMode = mode;
  forgetDetached();
  if (m_pBatchNode) m_pBatchNode->SetRenderMode(mode);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Picture paths
// ---------------------------------------------------------------------------------------------

char* VexaMovieClip::pathBuffer() {
  static char buffer[kPathBufferSize];
  return buffer;
}

const char* VexaMovieClip::MakeTempPathUseFullFile(unsigned char part, unsigned char suit, unsigned char texId1,
                                                   unsigned char texId2) {
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d/%d/%d_%d_%d.png", m_nSkeletonId, suit, part, texId1,
                texId2);
  return pathBuffer();
}

const char* VexaMovieClip::MakeTempPathUseBatchPlist(unsigned char) {
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d.plist", m_nSkeletonId);
  return pathBuffer();
}

const char* VexaMovieClip::MakeTempPathUseBatchPng(unsigned char) {
  std::snprintf(pathBuffer(), kPathBufferSize, "npc/textrue/%d.png", m_nSkeletonId);
  return pathBuffer();
}

const char* VexaMovieClip::MakeTempPayhUseBatchSuitFrame(unsigned char part, unsigned char suit,
                                                         unsigned char texId1, unsigned char texId2) {
  std::snprintf(pathBuffer(), kPathBufferSize, "textrue/%d/%d/%d_%d_%d.png", m_nSkeletonId, suit, part, texId1,
                texId2);
  return pathBuffer();
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Pictures and suits
// ---------------------------------------------------------------------------------------------

std::string VexaMovieClip::GetFileFullPath(unsigned char part, unsigned char suit, unsigned char texId1,
                                           unsigned char texId2, bool fallback) {
  auto* files = engine::FileUtils::getInstance();
  auto existing = [&](unsigned char t1, unsigned char t2) -> std::string {
    std::string full = files->fullPathForFilename(MakeTempPathUseFullFile(part, suit, t1, t2));
    return files->isFileExist(full) ? full : std::string();
  };
  std::string found = existing(texId1, texId2);
  if (!found.empty() || !fallback) return found;
  if (texId2 > 1) {
    texId2 = 1;
    found = existing(texId1, texId2);
    if (!found.empty()) return found;
  }
  if (texId1 > 1) return existing(1, texId2);
  return std::string();
}

engine::SpriteFrame* VexaMovieClip::GetSpriteFramePath(unsigned char part, unsigned char suit, unsigned char texId1,
                                                       unsigned char texId2, bool fallback) {
  auto* cache = engine::SpriteFrameCache::getInstance();
  auto lookup = [&](unsigned char t1, unsigned char t2) -> engine::SpriteFrame* {
    cache->addSpriteFramesWithFile(MakeTempPathUseBatchPlist(0));  // a loaded sheet is not read again
    return cache->spriteFrameByName(MakeTempPayhUseBatchSuitFrame(part, suit, t1, t2));
  };
  engine::SpriteFrame* frame = lookup(texId1, texId2);
  if (frame || !fallback) return frame;
  if (texId2 > 1) {
    texId2 = 1;
    frame = lookup(texId1, texId2);
    if (frame) return frame;
  }
  if (texId1 > 1) return lookup(1, texId2);
  return nullptr;
}

const _SymbolInfo* VexaMovieClip::findSymbol(unsigned char part, unsigned char texId1, unsigned char texId2) const {
  if (!m_pSkeletonConfig) return nullptr;
  for (const _SymbolInfo& s : m_pSkeletonConfig->symbols)
    if (s.partId == part && s.texId1 == texId1 && s.texId2 == texId2) return &s;
  return nullptr;
}

void VexaMovieClip::anchorFromSymbol(VexaSpriteNode* sprite, const _SymbolInfo& symbol) {
  // The pivot is in half points from the picture's top-left; the anchor is a fraction of the
  // content size from the bottom-left. A picture without width or height has no such fraction:
  // its anchor stays 0 on that axis (any value places it the same).
  const engine::Size size = sprite->getContentSize();
  const float x = size.width > 0.0f ? (symbol.anchor.x * 0.5f) / size.width : 0.0f;
  const float y = size.height > 0.0f ? (size.height - symbol.anchor.y * 0.5f) / size.height : 0.0f;
  sprite->setAnchorPoint(engine::Vec2(std::isfinite(x) ? x : 0.0f, std::isfinite(y) ? y : 0.0f));
}

VexaSpriteNode* VexaMovieClip::CreateSpriteWithNewSuitPart(unsigned char part, unsigned char suit,
                                                           unsigned char texId1, unsigned char texId2) {
  engine::SpriteFrame* frame = nullptr;
  std::string path;
  if (m_pBatchNode) {
    frame = GetSpriteFramePath(part, suit, texId1, texId2, true);
    if (!frame) return nullptr;
  } else {
    path = GetFileFullPath(part, suit, texId1, texId2, true);
    if (path.empty()) return nullptr;
  }
  const _SymbolInfo* symbol = findSymbol(part, texId1, texId2);
  if (!symbol) return nullptr;
  VexaSpriteNode* sprite =
      frame ? VexaSpriteNode::createWithSpriteFrame(frame) : VexaSpriteNode::createWithFileName(path.c_str());
  if (!sprite) return nullptr;
  sprite->SetNewTextureID(texId1, texId2);
  anchorFromSymbol(sprite, *symbol);
  return sprite;
}

bool VexaMovieClip::ChangeSpriteTexture(VexaSpriteNode* sprite, unsigned char part, unsigned char suit,
                                        unsigned char texId1, unsigned char texId2) {
  if (!sprite) return false;
  // Recorded first: a missing picture is not looked for again until the frame's ids change.
  sprite->SetNewTextureID(texId1, texId2);
  if (m_pBatchNode) {
    engine::SpriteFrame* frame = GetSpriteFramePath(part, suit, texId1, texId2, false);
    if (!frame) return false;
    sprite->setDisplayFrame(frame);
  } else {
    const std::string path = GetFileFullPath(part, suit, texId1, texId2, false);
    if (path.empty()) return false;
    sprite->initWithFile(path);
  }
  sprite->setColor(kWhite);
  const _SymbolInfo* last = nullptr;
  if (m_pSkeletonConfig)
    for (const _SymbolInfo& s : m_pSkeletonConfig->symbols)
      if (s.partId == part && s.texId1 == texId1 && s.texId2 == texId2) last = &s;
  if (last) anchorFromSymbol(sprite, *last);
  return true;
}

void VexaMovieClip::ChangePartSuit(unsigned char part, unsigned char suit) {
  auto entry = m_mapPartSuits.find(part);
  if (entry == m_mapPartSuits.end() || entry->second == suit) return;
  entry->second = suit;
  forgetDetached();
  if (VexaSpriteNode* sprite = getPartSprite(part)) {
    sprite->SetNewTextureID(0, 0);
    UpdateMovieClip();
  }
}

void VexaMovieClip::ChangeSkeSuit(int skeletonId, unsigned char suit, bool batch) {
  if (!m_pRoleSprite) return;
  if (skeletonId > 0 && skeletonId != m_nSkeletonId) {
    m_pCurAction = nullptr;
    CleanAllSprite();
    SetSkeleton(skeletonId, suit);
    SetRoleBatchs(batch);
    return;
  }
  // Copied: ChangePartSuit writes into the map being walked.
  std::vector<unsigned char> parts;
  parts.reserve(m_mapPartSuits.size());
  for (const auto& entry : m_mapPartSuits) parts.push_back(entry.first);
  for (unsigned char part : parts) ChangePartSuit(part, suit);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Wings
// ---------------------------------------------------------------------------------------------

void VexaMovieClip::SetWingSuit(unsigned char wingSuit, bool batch) {
  // A wing never has wings of its own (a script can reach a wing through the node tree).
  if (!m_pRoleSprite || dynamic_cast<WingVexaClip*>(this)) return;
  forgetDetached();
  if (wingSuit == 0) {
    if (!hasWings()) return;
    WingVexaClip* back = m_pBackWing;
    WingVexaClip* front = m_pFrontWing;
    m_pBackWing = m_pFrontWing = nullptr;
    m_pRoleSprite->removeChild(back, true);
    m_pRoleSprite->removeChild(front, true);
    back->release();
    front->release();
    return;
  }
  if (hasWings()) {
    m_pBackWing->SetWingSuitID(wingSuit, batch, GetAction(), m_uCurFrame, m_fElapsed);
    m_pFrontWing->SetWingSuitID(wingSuit, batch, GetAction(), m_uCurFrame, m_fElapsed);
    return;
  }
  if (m_nSkeletonId == 4 || m_nSkeletonId > 9) return;  // these skeletons have no wings
  WingVexaClip* back = WingVexaClip::create(WingVexaClip::backWingSkeleton(m_nSkeletonId), wingSuit, batch);
  WingVexaClip* front = WingVexaClip::create(WingVexaClip::frontWingSkeleton(m_nSkeletonId), wingSuit, batch);
  if (!back || !front) return;  // both or none
  m_pRoleSprite->addChild(back, WingVexaClip::kBackWingZ);
  m_pRoleSprite->addChild(front, WingVexaClip::kFrontWingZ);
  back->retain();
  front->retain();
  m_pBackWing = back;
  m_pFrontWing = front;
  m_pBackWing->RefreshParentAction(GetAction(), m_uCurFrame, m_fElapsed);
  m_pFrontWing->RefreshParentAction(GetAction(), m_uCurFrame, m_fElapsed);
}
