// VexaMovieClip: the scene node that shows one character of a skeleton file.
//
// The clip is a sprite that draws nothing itself. Its child, the role sprite (tag 1234, z 10),
// carries one VexaSpriteNode per visible part (in batch mode inside a SpriteBatchNode drawn from
// the skeleton's atlas) and the wing clips. A clip plays one named action of its skeleton at
// m_uFps frames a second (36 by default) and holds the action's last frame; time reaches it only
// through UpdateMovieClip(dt), which the clip action (VexaMovieAction) calls.
//
// Which parts show: a part gets a sprite when it is registered for the skeleton in the skeleton
// manager (its part list, read when the clip is given the skeleton) and a picture and symbol
// exist for it. Pictures: "npc/textrue/<skeleton>/<suit>/<part>_<texId1>_<texId2>.png" in file
// mode, frames "textrue/<skeleton>/<suit>/<part>_<texId1>_<texId2>.png" of the sheet
// "npc/textrue/<skeleton>.plist" in batch mode; when a part sprite is made, missing ids fall back
// to 1 (texId2 first, then texId1).
//
// Scripts reach the parts and wings through the node tree and may remove them: the clip keeps a
// reference to everything it uses and forgets what left it (the next action builds the parts
// again; wings come back with the next SetWingSuit). A part sprite tells its clip when its parent
// changes, so a frame looks the parts over only after such a change.
//
// The clip keeps the skeleton configuration it shows alive (shared with the manager's cache),
// so cleaning that skeleton from the cache while the clip exists is harmless.
//
// Thread safety: GL thread only.
#pragma once

#include "Classes/skeleton/VexaSkeletonConfig.h"
#include "engine/2d/Sprite.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class SpriteBatchNode;
class SpriteFrame;
}  // namespace engine

class VexaSpriteNode;
class WingVexaClip;

class VexaMovieClip : public engine::Sprite {
 public:
  static constexpr int kRoleSpriteTag = 1234;
  static constexpr int kRoleSpriteZ = 10;
  static constexpr int kBatchNodeZ = 10;
  static constexpr unsigned kBatchCapacity = 30;
  static constexpr unsigned short kDefaultFps = 36;
  // GetAction() of a clip without a current action.
  static const std::string kInvalidActionName;  // "ACTION_INVALID"

  // A clip of skeleton `skeletonId` in suit 1 (autoreleased), or null.
  static VexaMovieClip* create(int skeletonId, bool batch);

  VexaMovieClip();
  ~VexaMovieClip() override;

  bool initWithSkeletonId(int skeletonId, unsigned char suit, bool batch);
  // Takes the skeleton's configuration and part list, every registered part in `suit`. Part
  // sprites and the current action are not touched.
  void SetSkeleton(int skeletonId, unsigned char suit);
  // Switches batch mode on or off; drops the part sprites whenever a batch node exists or is
  // requested. Without the skeleton's atlas picture no batch node can be made: the clip logs it
  // and stays in file mode.
  void SetRoleBatchs(bool batch);

  // Selects the action to play (and on the wings). The same name again only rewinds when
  // `resetFrame`. An unknown name drops the parts, logs, and leaves the clip without an action.
  void SetAction(const std::string& name, bool resetFrame);
  const std::string& GetAction() const;
  bool IsActionExist(const char* name) const;
  // Frame count of the first action named `name`; 0 when there is none.
  unsigned short getTotalFrameOf(const std::string& name) const;
  unsigned short getTotalFrame() const;

  // Advances time by `dt` seconds (wings first); holds on the last frame.
  void UpdateMovieClip(float dt);
  // Applies the current frame to the part sprites.
  void UpdateMovieClip();

  void AddPart(unsigned char part, VexaSpriteNode* sprite, int zOrder);
  void RemovePart(unsigned char part);
  // Gives every part sprite back to the pool.
  void CleanAllSprite();

  // Refuses 0 (logged): a frame rate of 0 has no frame time.
  void SetFPS(unsigned short fps);
  unsigned short GetFPS() const { return m_uFps; }
  float getElapsed() const { return m_fElapsed; }

  // Scale the role sprite (the clip node keeps scale 1).
  void setScaleX(float scale) override;
  void setScaleY(float scale) override;
  void setOpacity(uint8_t opacity) override;
  // The clip's own colour (not propagated), then every part sprite present.
  void setColor(const engine::Color3B& color) override;
  // Recorded; in batch mode also given to the batch node.
  void SetRenderMode(int mode) override;

  // -- pictures and suits ----------------------------------------------------------------
  // Path builders: each writes into one static 256-byte buffer and returns it; copy the text
  // before the next builder runs.
  virtual const char* MakeTempPathUseFullFile(unsigned char part, unsigned char suit, unsigned char texId1,
                                              unsigned char texId2);
  virtual const char* MakeTempPathUseBatchPlist(unsigned char unused);
  virtual const char* MakeTempPathUseBatchPng(unsigned char unused);
  virtual const char* MakeTempPayhUseBatchSuitFrame(unsigned char part, unsigned char suit, unsigned char texId1,
                                                    unsigned char texId2);
  // Declared after the path builders: the clip's own virtual operations keep this order.
  virtual float getSecondPerFrame() const { return m_fSecondPerFrame; }
  virtual unsigned short getCurrentFrame() const { return m_uCurFrame; }

  // The full path of an existing picture file, or "" (with the fall-back to ids 1 when allowed).
  std::string GetFileFullPath(unsigned char part, unsigned char suit, unsigned char texId1, unsigned char texId2,
                              bool fallback);
  // The atlas frame, or null (same fall-back).
  engine::SpriteFrame* GetSpriteFramePath(unsigned char part, unsigned char suit, unsigned char texId1,
                                          unsigned char texId2, bool fallback);
  // A new part sprite for the picture, anchored from the symbol (part, texId1, texId2); null when
  // the picture or the symbol is missing.
  VexaSpriteNode* CreateSpriteWithNewSuitPart(unsigned char part, unsigned char suit, unsigned char texId1,
                                              unsigned char texId2);
  // Another picture for an existing part sprite (no fall-back); false when it is missing (the
  // sprite keeps its picture, and is not tried again until the frame's ids change).
  bool ChangeSpriteTexture(VexaSpriteNode* sprite, unsigned char part, unsigned char suit, unsigned char texId1,
                           unsigned char texId2);
  void ChangePartSuit(unsigned char part, unsigned char suit);
  // Another skeleton (id > 0 and not the current one): the clip is emptied until SetAction.
  // Otherwise every part goes into `suit`.
  void ChangeSkeSuit(int skeletonId, unsigned char suit, bool batch);

  // -- wings -----------------------------------------------------------------------------
  // Suit 0 removes the wings; another suit changes them or adds them (skeletons 0..3 and 5..9).
  void SetWingSuit(unsigned char wingSuit, bool batch);

  // -- inspection (tests, bindings) -----------------------------------------------------
  int getSkeletonId() const { return m_nSkeletonId; }
  const _VexaSkeletonConfig* getSkeletonConfig() const { return m_pSkeletonConfig.get(); }
  const _ActionInfo* getCurrentActionInfo() const { return m_pCurAction; }
  engine::Sprite* getRoleSprite() const { return m_pRoleSprite; }
  engine::SpriteBatchNode* getBatchNode() const { return m_pBatchNode; }
  const std::map<unsigned char, VexaSpriteNode*>& getPartSprites() const { return m_mapPartSprites; }
  const std::map<unsigned char, unsigned char>& getPartSuits() const { return m_mapPartSuits; }
  VexaSpriteNode* getPartSprite(unsigned char part) const;
  WingVexaClip* getBackWing() const { return m_pBackWing; }
  WingVexaClip* getFrontWing() const { return m_pFrontWing; }

 protected:
  // The shared 256-byte buffer of the path builders.
  static char* pathBuffer();
  static constexpr size_t kPathBufferSize = 256;

  // Sets the anchor point of `sprite` from a symbol pivot (half points from the top-left).
  static void anchorFromSymbol(VexaSpriteNode* sprite, const _SymbolInfo& symbol);
  const _SymbolInfo* findSymbol(unsigned char part, unsigned char texId1, unsigned char texId2) const;
  bool hasWings() const { return m_pBackWing && m_pFrontWing; }
  // Drops the references to what a script took out of the clip (see the .cpp).
  void forgetDetached();
  // Gives a part sprite that left the map to the pool and out of its parent.
  void dropPart(VexaSpriteNode* sprite);
  // A track of the current action whose part has a sprite, with what applying a frame reads.
  struct TrackSprite {
    VexaSpriteNode* sprite;
    const _FrameInfo* frames;
    size_t frameCount;
    unsigned char partId;
  };
  // The tracks of the current action that have a part sprite, in track order; rebuilt only when
  // the action or the part sprites changed, so applying a frame does no map look-ups.
  const std::vector<TrackSprite>& trackSprites();

  std::shared_ptr<const _VexaSkeletonConfig> m_pSkeletonConfig;
  int m_nSkeletonId = 0;
  const _ActionInfo* m_pCurAction = nullptr;  // inside m_pSkeletonConfig
  // The role sprite, batch node, part sprites and wings are retained by the clip as well as by
  // the node tree, so a script that removes one from the tree cannot free it under the clip.
  engine::Sprite* m_pRoleSprite = nullptr;    // child of the clip
  engine::SpriteBatchNode* m_pBatchNode = nullptr;  // child of the role sprite
  std::map<unsigned char, VexaSpriteNode*> m_mapPartSprites;
  std::map<unsigned char, unsigned char> m_mapPartSuits;
  unsigned short m_uFps = kDefaultFps;
  float m_fElapsed = 0.0f;
  bool m_bUseFrameAlpha = true;
  float m_fSecondPerFrame = static_cast<float>(1.0 / kDefaultFps);
  unsigned short m_uCurFrame = 0;
  WingVexaClip* m_pBackWing = nullptr;   // children of the role sprite
  WingVexaClip* m_pFrontWing = nullptr;

 private:
  friend class VexaSpriteNode;
  // A part sprite of this clip got another parent (or none).
  void partParentChanged() { m_bPartsMoved = true; }
  // Lets go of a part sprite that left the map.
  void releasePart(VexaSpriteNode* sprite);

  std::vector<TrackSprite> m_vecTrackSprites;
  const _ActionInfo* m_pTrackSpritesAction = nullptr;  // what m_vecTrackSprites was built for
  unsigned m_uTrackSpritesVersion = 0;
  unsigned m_uPartsVersion = 1;  // bumped by every change of m_mapPartSprites
  // Set when a part sprite may no longer be where the clip keeps its parts; the next
  // forgetDetached looks them over.
  bool m_bPartsMoved = false;
};
