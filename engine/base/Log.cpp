/*
 * Formats engine messages and failed-check lines straight into the Android log, under separate
 * tags and priorities; neither function stops the caller.
 */
#include "engine/base/Log.h"

#include <android/log.h>

#include <cstdarg>

namespace engine {

void log(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  __android_log_vprint(ANDROID_LOG_DEBUG, kLogTag, fmt, ap);
  va_end(ap);
}

void assertLine(const char* sourcePath, const char* function, int line) {
  __android_log_print(ANDROID_LOG_ERROR, kAssertTag, "%s function:%s line:%d", sourcePath, function, line);
}

}  // namespace engine
