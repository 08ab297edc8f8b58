// EngineContext: what the engine folders below the director read of it. The director fills it
// when it is made, keeps it current while it lives and empties it when it goes:
//   - the content scale (points to pixels), checked once where it is set: always positive and
//     finite, so readers divide by it as it is;
//   - the scheduler and the touch dispatcher (null while there is no director);
//   - the window size in points (the GL view's design size, or the size set for a headless
//     director; zero while there is no director);
//   - the error hook, where engine-side errors go (missing images, scene-file frames); null
//     drops them.
// A reader that finds it empty runs the maker first (the director installs one that makes the
// director), so reading it brings the director into being as asking the director did. Without a
// maker (a program that links no director) a reader gets scale 1, no scheduler or dispatcher, a
// zero window size and no hook.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Types.h"

namespace engine {

class Scheduler;
class TouchDispatcher;

class EngineContext {
 public:
  using ErrorHook = void (*)(const char* message, const char* tag);
  using Maker = void (*)();

  // Run by a reader while no scheduler is set. Only stores the pointer, so it may be called
  // during static initialisation.
  static void setMaker(Maker maker);
  // Runs the maker if the context is empty.
  static void ensure();

  static float getContentScale();
  // Stores `scale` when it is positive and finite, 1 otherwise; returns what it stored.
  static float setContentScale(float scale);

  static Scheduler* getScheduler();
  static void setScheduler(Scheduler* scheduler);
  static TouchDispatcher* getTouchDispatcher();
  static void setTouchDispatcher(TouchDispatcher* dispatcher);

  static const Size& getWinSize();
  // `size` is read at every getWinSize() and must outlive its use here (null: zero).
  static void setWinSizeSource(const Size* size);

  // The hook's slot itself (never runs the maker): the director hands it out as its
  // `exceptionLogHook`.
  static ErrorHook& errorHook();
  // Passes an engine-side error to the hook, if one is set.
  static void reportError(const char* message, const char* tag);

  // Back to the state without a director.
  static void clear();
};

}  // namespace engine
