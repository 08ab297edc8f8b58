/*
 * Implements the Android log functions on stderr, with an optional sink that gets each line first.
 * The print forms format their text and end in __android_log_write, where one mutex covers the
 * sink, the quiet flag and the output. Capture installs a sink that appends to its own state under
 * a second mutex.
 */
#include <android/log.h>
#include <android/android_log_stub.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace {

std::mutex& logMutex() {
  static std::mutex m;
  return m;
}
android_log::Sink& sink() {
  static android_log::Sink s;
  return s;
}
bool& quiet() {
  static bool q = false;
  return q;
}

char priorityLetter(int prio) {
  static const char letters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? letters[prio] : '?';
}

}  // namespace

extern "C" int __android_log_write(int prio, const char* tag, const char* text) {
  if (!tag) tag = "";
  if (!text) text = "";
  std::lock_guard<std::mutex> lock(logMutex());
  // The sink runs with the log mutex held, and that mutex is not recursive, so a sink must not log
  // or call setSink.
  if (sink()) sink()(android_log::Line{prio, tag, text});
  if (!quiet()) std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(prio), tag, text);
  return 1;
}

extern "C" int __android_log_vprint(int prio, const char* tag, const char* fmt, va_list ap) {
  char small[1024];
  va_list copy;
  va_copy(copy, ap);
  // Formatting uses up the argument list, so this pass works on a copy and keeps `ap` for a second
  // one. The count excludes the terminator: 1023 characters fit, 1024 go to the heap buffer.
  int n = std::vsnprintf(small, sizeof small, fmt ? fmt : "", copy);
  va_end(copy);
  if (n < 0) return __android_log_write(prio, tag, "");
  if (static_cast<size_t>(n) < sizeof small) return __android_log_write(prio, tag, small);
  std::unique_ptr<char[]> big(new char[n + 1]);
  std::vsnprintf(big.get(), n + 1, fmt, ap);
  return __android_log_write(prio, tag, big.get());
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  int r = __android_log_vprint(prio, tag, fmt, ap);
  va_end(ap);
  return r;
}

namespace android_log {

void setSink(Sink s, bool q) {
  std::lock_guard<std::mutex> lock(logMutex());
  sink() = std::move(s);
  quiet() = q && sink() != nullptr;
}

struct Capture::State {
  mutable std::mutex mutex;
  std::vector<Line> lines;
};

Capture::Capture(bool q) : m_state(new State) {
  State* st = m_state;
  setSink([st](const Line& l) {
    std::lock_guard<std::mutex> lock(st->mutex);
    st->lines.push_back(l);
  }, q);
}

Capture::~Capture() {
  // Removing the sink takes the log mutex, so it waits for a line being written; only then can the
  // state the sink points to be deleted.
  setSink(nullptr);
  delete m_state;
}

std::vector<Line> Capture::lines() const {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  return m_state->lines;
}

bool Capture::has(const std::string& text, const char* tag) const {
  for (const Line& l : lines())
    if (l.text == text && (!tag || l.tag == tag)) return true;
  return false;
}

bool Capture::contains(const std::string& part) const {
  for (const Line& l : lines())
    if (l.text.find(part) != std::string::npos) return true;
  return false;
}

void Capture::clear() {
  std::lock_guard<std::mutex> lock(m_state->mutex);
  m_state->lines.clear();
}

}  // namespace android_log
