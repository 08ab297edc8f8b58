// Test access to the log stand-in: capture every line written through <android/log.h>.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace android_log {

struct Line {
  int priority;
  std::string tag;
  std::string text;
};

using Sink = std::function<void(const Line&)>;

// Replaces the sink (nullptr restores the default: standard error only). Lines still go to
// standard error unless `quiet` is set. Thread safety: any thread; the sink is called under the
// log's lock, so it must not log itself.
void setSink(Sink sink, bool quiet = false);

// Collects lines while alive; restores the previous behaviour when destroyed.
class Capture {
 public:
  explicit Capture(bool quiet = true);
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Line> lines() const;
  // True when some captured line's text equals `text` exactly (and its tag equals `tag` when given).
  bool has(const std::string& text, const char* tag = nullptr) const;
  // True when some captured line's text contains `part`.
  bool contains(const std::string& part) const;
  void clear();

 private:
  struct State;
  State* m_state;
};

}  // namespace android_log
