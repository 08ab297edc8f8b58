#include "Classes/skeleton/ZynSkeletonMgr.h"

#include "Classes/skeleton/VexaReader.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/platform/FileUtils.h"
#include "engine/base/ScriptEngineManager.h"

#include <climits>
#include <cstdio>

ZynSkeletonMgr* ZynSkeletonMgr::ms_pSharedSkeleton = nullptr;

ZynSkeletonMgr::ZynSkeletonMgr() : m_pEmptyConfig(std::make_shared<_VexaSkeletonConfig>()) {}

ZynSkeletonMgr::~ZynSkeletonMgr() {
  // A script object made for this manager answers "Invalid Native Object" from now on.
  engine::ScriptEngineManager::plainObjectDestroyed(this);
}

ZynSkeletonMgr* ZynSkeletonMgr::sharedSkeletonMgr() {
  if (!ms_pSharedSkeleton) ms_pSharedSkeleton = new ZynSkeletonMgr();
  return ms_pSharedSkeleton;
}

void ZynSkeletonMgr::purgeSharedSkeletonMgr() {
  delete ms_pSharedSkeleton;
  ms_pSharedSkeleton = nullptr;
}

bool ZynSkeletonMgr::CheckSkeletonExist(int id) const {
  return m_mapSkeletonConfigs.find(id) != m_mapSkeletonConfigs.end();
}

bool ZynSkeletonMgr::MakeSkeletonData(int id) {
  if (CheckSkeletonExist(id)) return true;
  char path[256];
  std::snprintf(path, sizeof path, "npc/skeleton/ske_%d.vexa", id);
  const std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(path);
  auto config = std::make_shared<_VexaSkeletonConfig>();
  if (!VexaReader::readConfigFromFile(fullPath, *config)) return false;
  m_mapSkeletonConfigs.emplace(id, std::move(config));
  return true;
}

std::shared_ptr<const _VexaSkeletonConfig> ZynSkeletonMgr::GetSharedSkeletonByID(int id) {
  if (MakeSkeletonData(id)) return m_mapSkeletonConfigs[id];
  // The fall-back skeleton 0 is used only when it is already cached; an empty configuration
  // stands in otherwise, without making skeleton 0 count as loaded.
  auto fallback = m_mapSkeletonConfigs.find(0);
  if (fallback != m_mapSkeletonConfigs.end()) return fallback->second;
  if (!m_pEmptyConfig->symbols.empty() || !m_pEmptyConfig->actions.empty())
    m_pEmptyConfig = std::make_shared<_VexaSkeletonConfig>();  // a caller wrote into it
  return m_pEmptyConfig;
}

_VexaSkeletonConfig& ZynSkeletonMgr::GetSkeletonByID(int id) {
  // Every configuration handed out is owned by this manager, so the const of the shared
  // accessor only guards the clips.
  return const_cast<_VexaSkeletonConfig&>(*GetSharedSkeletonByID(id));
}

std::vector<int>& ZynSkeletonMgr::GetPartsBySkeID(int id) { return m_mapSkeletonParts[id]; }

void ZynSkeletonMgr::AddSkeletonPart(int id, int part) { m_mapSkeletonParts[id].push_back(part); }

void ZynSkeletonMgr::CleanSkeletonData(int id) { m_mapSkeletonConfigs.erase(id); }

void ZynSkeletonMgr::InitSkeletonDatas() {
  // Collect the ids first: loading does not touch the part lists, but the walk should not depend
  // on that.
  std::vector<int> ids;
  ids.reserve(m_mapSkeletonParts.size());
  for (const auto& entry : m_mapSkeletonParts) ids.push_back(entry.first);
  for (int id : ids) MakeSkeletonData(id);
}

void ZynSkeletonMgr::setLayerAndChildTouchPriority(engine::Node* node, int priority) {
  if (!node) return;
  // The neighbouring value set first; for the lowest integer it is the one above, not an
  // overflow below.
  const int neighbour = priority == INT_MIN ? priority + 1 : priority - 1;
  // Depth first in child order with an explicit stack, so a deep tree cannot exhaust the stack.
  // A layer's setTouchPriority is virtual and may change the tree (menus and table views
  // re-register their cells): each queued node is held until it is visited, and one that has
  // left its parent in the meantime is no longer under `node` and is skipped.
  struct Pending {
    engine::Node* node;
    engine::Node* parent;
  };
  node->retain();
  std::vector<Pending> pending{{node, nullptr}};
  while (!pending.empty()) {
    const Pending current = pending.back();
    pending.pop_back();
    if (current.node == node || current.node->getParent() == current.parent) {
      if (auto* layer = dynamic_cast<engine::Layer*>(current.node)) {
        layer->setTouchPriority(neighbour);
        layer->setTouchPriority(priority);
      }
      const auto& children = current.node->getChildren();
      for (auto it = children.rbegin(); it != children.rend(); ++it) {
        if (!*it) continue;
        (*it)->retain();
        pending.push_back({*it, current.node});
      }
    }
    current.node->release();
  }
}
