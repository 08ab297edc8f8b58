#include "engine/actions/ActionManager.h"

#include "engine/2d/Node.h"
#include "engine/actions/Action.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace engine {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() { removeAllActions(); }

std::shared_ptr<ActionManager::Element> ActionManager::find(const Node* target) const {
  for (const auto& e : m_vecTargets)
    if (e->target == target && !e->removed) return e;
  return nullptr;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) {
    log("ActionManager::addAction: action or target is null");
    return;
  }
  std::shared_ptr<Element> e = find(target);
  if (!e) {
    e = std::make_shared<Element>();
    e->target = target;
    e->paused = paused;
    target->retain();
    m_vecTargets.push_back(e);
  }
  if (std::find(e->actions.begin(), e->actions.end(), action) != e->actions.end()) {
    log("ActionManager::addAction: action already running on the target");
    return;
  }
  action->retain();
  e->actions.push_back(action);
  action->startWithTarget(target);
}

void ActionManager::removeAt(Element& element, size_t index) {
  Action* action = element.actions[index];
  element.actions.erase(element.actions.begin() + static_cast<std::ptrdiff_t>(index));
  action->release();
}

void ActionManager::releaseElementIfEmpty(const std::shared_ptr<Element>& element) {
  if (!element->actions.empty() || element->removed) return;
  element->removed = true;
  Node* target = element->target;
  if (m_nUpdating > 0) {
    // The target may be the node whose action runs right now: release it after the update.
    m_vecTargetsToRelease.push_back(target);
    return;
  }
  m_vecTargets.erase(std::find(m_vecTargets.begin(), m_vecTargets.end(), element));
  target->release();
}

void ActionManager::removeAllActions() {
  std::vector<std::shared_ptr<Element>> all = m_vecTargets;
  for (auto& e : all) removeAllActionsFromTarget(e->target);
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  std::shared_ptr<Element> e = find(target);
  if (!e) return;
  std::vector<Action*> actions;
  actions.swap(e->actions);
  for (Action* a : actions) a->release();
  releaseElementIfEmpty(e);
}

void ActionManager::removeAction(Action* action) {
  if (!action) return;
  std::shared_ptr<Element> e = find(action->getOriginalTarget());
  if (!e) return;
  auto it = std::find(e->actions.begin(), e->actions.end(), action);
  if (it == e->actions.end()) return;
  removeAt(*e, static_cast<size_t>(it - e->actions.begin()));
  releaseElementIfEmpty(e);
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  std::shared_ptr<Element> e = find(target);
  if (!e) return;
  for (size_t i = 0; i < e->actions.size(); ++i) {
    if (e->actions[i]->getTag() == tag) {
      removeAt(*e, i);
      break;
    }
  }
  releaseElementIfEmpty(e);
}

Action* ActionManager::getActionByTag(int tag, Node* target) const {
  std::shared_ptr<Element> e = find(target);
  if (!e) return nullptr;
  for (Action* a : e->actions)
    if (a->getTag() == tag) return a;
  return nullptr;
}

unsigned int ActionManager::numberOfRunningActionsInTarget(Node* target) const {
  std::shared_ptr<Element> e = find(target);
  return e ? static_cast<unsigned int>(e->actions.size()) : 0;
}

void ActionManager::pauseTarget(Node* target) {
  if (auto e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (auto e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(Node* target) const {
  auto e = find(target);
  return e && e->paused;
}

void ActionManager::update(float dt) {
  // No copies of the lists in steady state: targets are walked by index (elements are only
  // appended while an update runs, never erased, and those appended start next time), and each
  // target's actions are snapshot into a buffer kept from frame to frame. A nested update takes
  // the buffer over from an empty one, so the outer snapshot is never overwritten.
  ++m_nUpdating;
  std::vector<Action*> actions;
  actions.swap(m_vecStepScratch);
  const size_t targetCount = m_vecTargets.size();
  for (size_t i = 0; i < targetCount; ++i) {
    // A copy of the pointer, not a reference: the vector may grow under us.
    std::shared_ptr<Element> e = m_vecTargets[i];
    if (e->removed || e->paused) continue;
    // Actions added during this update start stepping next time.
    actions.assign(e->actions.begin(), e->actions.end());
    for (Action* a : actions) a->retain();
    for (Action* a : actions) {
      if (e->removed || e->paused) break;
      if (std::find(e->actions.begin(), e->actions.end(), a) == e->actions.end()) continue;
      a->step(dt);
      auto it = std::find(e->actions.begin(), e->actions.end(), a);
      if (it != e->actions.end() && a->isDone()) {
        a->stop();
        // stop() may itself remove actions; look again.
        it = std::find(e->actions.begin(), e->actions.end(), a);
        if (it != e->actions.end()) removeAt(*e, static_cast<size_t>(it - e->actions.begin()));
      }
    }
    for (Action* a : actions) a->release();
    actions.clear();
    releaseElementIfEmpty(e);
  }
  actions.swap(m_vecStepScratch);
  if (--m_nUpdating == 0) {
    m_vecTargets.erase(std::remove_if(m_vecTargets.begin(), m_vecTargets.end(),
                                      [](const std::shared_ptr<Element>& e) { return e->removed; }),
                       m_vecTargets.end());
    if (!m_vecTargetsToRelease.empty()) {
      // Releasing may destroy nodes whose destructors call back into the manager.
      std::vector<Node*> release;
      release.swap(m_vecTargetsToRelease);
      for (Node* n : release) n->release();
    }
  }
}

}  // namespace engine
