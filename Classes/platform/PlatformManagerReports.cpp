// Error reports of PlatformManager. Posting them to the report server comes with the report
// sender; until then a report is written to the engine log, and logerror keeps its once-per-run
// rule through m_sErrorSign.
#include "Classes/platform/PlatformManager.h"

#include "engine/base/Log.h"

void PlatformManager::ReportExceptionLog(const char* message, const char* tag) {
  engine::log("%s", message ? message : "");
}

void PlatformManager::logerror(const char* message, const char* tag) {
  if (m_sErrorSign) return;
  engine::log("%s", message ? message : "");
  m_sErrorSign = true;
}
