// ZynSkeletonMgr: the process-wide cache of parsed skeleton files and the registry of which
// parts each skeleton shows.
//
// Skeleton `id` is read from "npc/skeleton/ske_<id>.vexa", looked up through the engine's search
// paths (a downloaded file in the writable directory comes before the packaged one), parsed once
// and cached until CleanSkeletonData or purgeSharedSkeletonMgr. Cached configurations are shared
// with the clips that show them: a clip keeps its configuration alive, so dropping it from the
// cache (or destroying the manager) while a clip still shows it never leaves the clip reading
// freed records; the next load reads the file again.
//
// A script `new SkeletonMgr()` makes a separate manager with empty maps; clips only use the
// shared one.
// Thread safety: GL thread only.
#pragma once

#include "Classes/skeleton/VexaSkeletonConfig.h"

#include <map>
#include <memory>
#include <vector>

namespace engine {
class Node;
}

class ZynSkeletonMgr {
 public:
  ZynSkeletonMgr();
  virtual ~ZynSkeletonMgr();
  ZynSkeletonMgr(const ZynSkeletonMgr&) = delete;
  ZynSkeletonMgr& operator=(const ZynSkeletonMgr&) = delete;

  // The shared manager, created on first call.
  static ZynSkeletonMgr* sharedSkeletonMgr();
  // Deletes the shared manager and both its maps; nothing when there is none.
  static void purgeSharedSkeletonMgr();
  // The shared manager or null, without creating one.
  static ZynSkeletonMgr* peekSharedSkeletonMgr() { return ms_pSharedSkeleton; }

  // Loads and caches skeleton `id` unless it is cached. True when it is cached afterwards; a
  // missing, unreadable or malformed file caches nothing (a later call tries again).
  bool MakeSkeletonData(int id);

  // The configuration to use for skeleton `id`, loading it first. When it cannot be loaded: the
  // cached skeleton 0 (which is not loaded for this), else an empty configuration that is not
  // entered in the cache.
  _VexaSkeletonConfig& GetSkeletonByID(int id);
  // The same, shared: the holder keeps the configuration alive after it leaves the cache.
  std::shared_ptr<const _VexaSkeletonConfig> GetSharedSkeletonByID(int id);

  // Whether skeleton `id` is cached. Does not load.
  bool CheckSkeletonExist(int id) const;

  // The part list of skeleton `id` in registration order (an empty one is created when there
  // is none); a part added twice is listed twice.
  std::vector<int>& GetPartsBySkeID(int id);
  void AddSkeletonPart(int id, int part);

  // Drops skeleton `id`'s cached configuration; its part list stays.
  void CleanSkeletonData(int id);

  // Loads every skeleton that has a part list, in ascending id; failures are ignored.
  void InitSkeletonDatas();

  // Sets the touch priority of every layer in the tree under `node`, depth first in child order:
  // each layer first gets a neighbouring priority and then `priority`, so a layer already at
  // `priority` is still re-registered with the touch dispatcher. Null does nothing.
  static void setLayerAndChildTouchPriority(engine::Node* node, int priority);


 private:
  // Entries never move; each configuration is shared with the clips showing it.
  std::map<int, std::shared_ptr<_VexaSkeletonConfig>> m_mapSkeletonConfigs;
  std::map<int, std::vector<int>> m_mapSkeletonParts;
  // What GetSkeletonByID yields when neither the skeleton nor skeleton 0 is cached.
  std::shared_ptr<_VexaSkeletonConfig> m_pEmptyConfig;

  static ZynSkeletonMgr* ms_pSharedSkeleton;
};
