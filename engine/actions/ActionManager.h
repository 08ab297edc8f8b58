// ActionManager: runs the actions of every node, once per frame from the scheduler.
//
// The manager holds a reference to every action it runs and to every target with actions;
// both are released when the action is done or removed. Actions may add and remove actions
// (their own included) and remove their target from inside step(); an action added during an
// update runs from the next update on.
// Thread safety: GL thread only.
#pragma once

#include "engine/2d/ActionRunner.h"
#include "engine/base/Scheduler.h"

#include <memory>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager : public ActionRunner, public SchedulerStep {
 public:
  ActionManager();
  ~ActionManager() override;

  // Starts `action` on `target` (startWithTarget runs now). A paused target keeps its actions
  // without stepping them.
  void addAction(Action* action, Node* target, bool paused) override;
  void removeAllActions();
  void removeAllActionsFromTarget(Node* target) override;
  void removeAction(Action* action) override;
  void removeActionByTag(int tag, Node* target) override;
  Action* getActionByTag(int tag, Node* target) const override;
  unsigned int numberOfRunningActionsInTarget(Node* target) const override;

  void pauseTarget(Node* target) override;
  void resumeTarget(Node* target) override;
  bool isTargetPaused(Node* target) const;

  void update(float dt) override;

 private:
  struct Element {
    Node* target;
    std::vector<Action*> actions;
    bool paused = false;
    bool removed = false;
  };
  std::shared_ptr<Element> find(const Node* target) const;
  void removeAt(Element& element, size_t index);
  void releaseElementIfEmpty(const std::shared_ptr<Element>& element);

  std::vector<std::shared_ptr<Element>> m_vecTargets;  // in order of their first action
  int m_nUpdating = 0;
  std::vector<Node*> m_vecTargetsToRelease;
  std::vector<Action*> m_vecStepScratch;  // update()'s per-target snapshot, kept for its capacity
};

}  // namespace engine
