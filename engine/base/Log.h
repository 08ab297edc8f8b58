// The engine's log and its assertion log, both written to the platform log.
// Thread safety: any thread.
#pragma once

namespace engine {

// Tag of the engine's own log lines ("jsb: ..." lines of the binding layer among them).
constexpr const char* kLogTag = "engine";
// Tag of consistency-check lines.
constexpr const char* kAssertTag = "engine assert";

// Writes one line to the engine log (debug priority, tag kLogTag).
void log(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Writes the consistency line "%s function:%s line:%d" at error priority under kAssertTag.
// `line` is the line number the caller names (a constant, not __LINE__); the caller goes on.
void assertLine(const char* sourcePath, const char* function, int line);

}  // namespace engine
