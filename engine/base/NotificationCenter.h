// NotificationCenter: named events posted to every observer of that name.
//
// An observer is identified by its target pointer and the event name; adding the same pair
// twice keeps one entry. Observers may add or remove observers (themselves included) from
// inside a callback: a removed observer that has not been called yet in the current post is
// not called, an observer added during a post is called from the next post on.
// Thread safety: GL thread only.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

// Posted by the renderer glue when the GL context was re-created and the game came back.
constexpr const char* kEventComeToForeground = "event_come_to_foreground";
// Posted by the renderer glue when the game goes to the background.
constexpr const char* kEventComeToBackground = "event_come_to_background";

class NotificationCenter {
 public:
  static NotificationCenter* getInstance();
  static void destroyInstance();

  void addObserver(void* target, const std::string& name, std::function<void(Ref*)> callback);
  void removeObserver(void* target, const std::string& name);
  // Removes every observation of `target`; returns how many were removed.
  int removeAllObservers(void* target);
  bool hasObserver(void* target, const std::string& name) const;

  void postNotification(const std::string& name, Ref* object = nullptr);

 private:
  struct Observer {
    void* target;
    std::string name;
    std::function<void(Ref*)> callback;
    uint64_t serial;  // tells entries apart while a post runs
    bool removed;
  };
  std::vector<Observer> m_vecObservers;
  uint64_t m_uNextSerial = 1;
  int m_nPosting = 0;
  void compact();
};

}  // namespace engine
