// ActionRunner: what a node asks of whatever runs its actions. engine/actions' ActionManager is
// the one that does; the nodes sit below the actions, so they reach it through this. New nodes
// take the shared runner (the director sets its action manager there; reading it makes the
// director as the engine context's readers do; null in a program without one).
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

namespace engine {

class Action;
class Node;

class ActionRunner : public Ref {
 public:
  static ActionRunner* getShared();
  // Not retained: whoever sets it keeps it alive until it sets another one (or null).
  static void setShared(ActionRunner* runner);

  virtual void addAction(Action* action, Node* target, bool paused) = 0;
  virtual void removeAllActionsFromTarget(Node* target) = 0;
  virtual void removeAction(Action* action) = 0;
  virtual void removeActionByTag(int tag, Node* target) = 0;
  virtual Action* getActionByTag(int tag, Node* target) const = 0;
  virtual unsigned int numberOfRunningActionsInTarget(Node* target) const = 0;
  virtual void pauseTarget(Node* target) = 0;
  virtual void resumeTarget(Node* target) = 0;
};

}  // namespace engine
