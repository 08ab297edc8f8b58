// MemberVariableAssigner: receives the nodes a scene file names as members of its root or of
// the reader's owner.
//
// The reader asks the target first (when the target implements this interface), then the
// owner-side assigner given to the reader. The answer says whether the name was handled.
// Thread safety: GL thread only.
#pragma once

namespace engine {

class Node;
class Ref;

class MemberVariableAssigner {
 public:
  virtual ~MemberVariableAssigner() = default;
  // `node` is the node read for the member `name` of `target`. True when handled.
  virtual bool onAssignMember(Ref* target, const char* name, Node* node) = 0;
};

}  // namespace engine
