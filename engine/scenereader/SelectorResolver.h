// SelectorResolver: turns the selector names of a scene file into handlers.
//
// The reader asks the selector's target first (when the target implements this interface), then
// the owner-side resolver given to the reader. Answering nullptr means "not mine".
// Thread safety: GL thread only.
#pragma once

#include "engine/scenereader/SceneSelectors.h"

namespace engine {

class SelectorResolver {
 public:
  virtual ~SelectorResolver() = default;
  // The handler of the menu item selector `name` on `target`, or nullptr.
  virtual MenuSelector onResolveMenuItemSelector(Ref* target, const char* name) = 0;
  // The handler of the control selector `name` on `target`, or nullptr.
  virtual ControlSelector onResolveControlSelector(Ref* target, const char* name) = 0;
};

}  // namespace engine
