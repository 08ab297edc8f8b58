// Error reports of PlatformManager: one HTTP form posted to the address the scripts store under
// "TIP", with the player context the scripts store beside it.
//
// Engine reports (ReportExceptionLog) are posted every time. logerror and script errors share
// the once-only flag m_sErrorSign: whichever comes first is posted and silences the other.
// The body is the form as the report server reads it: values are inserted unescaped, so a
// message with "&" or "=" stays unchanged inside its errorMsg field.
#include "Classes/platform/PlatformManager.h"

#include "Classes/update/ZynAssetsMgr.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/script/ScriptHost.h"

#include <jsapi.h>
#include <js/ErrorReport.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Report form buffer: the body is the formatted text without its terminating zero.
constexpr size_t kBodyBuffer = 10240;
// Error text of a script error (cut to one less).
constexpr size_t kScriptErrorBuffer = 5120;
constexpr const char* kNoFileName = "<no filename=\"filename\">";
constexpr const char* kFormSuffix = "&logid=QX0001";

struct ReportContext {
  std::string address;
  std::string accountId;
  std::string roleId;
  std::string serverId;
  std::string clientVer;
  std::string resourceVer;
};

// Reads the keys in their order, then the versions; stops after "TIP" when it is empty (nothing
// will be sent, so the updater is not created for the resource version).
ReportContext readContext() {
  ReportContext c;
  c.address = PlatformManager::getValueForKey("TIP");
  if (c.address.empty()) return c;
  c.accountId = PlatformManager::getValueForKey("TAccountId");
  c.roleId = PlatformManager::getValueForKey("TRoleId");
  c.serverId = PlatformManager::getValueForKey("TServerIdId");
  c.clientVer = PlatformManager::getVersion();
  c.resourceVer = ZynAssetsMgr::GetInstance()->GetCurVersion();
  return c;
}

// The form body. A body longer than the buffer keeps its fields and its logid: the error text is
// shortened to fit instead of cutting the form off at the buffer's end.
std::string formatBody(const char* errorText, const ReportContext& c) {
  auto format = [&](const char* text, std::vector<char>& buf) {
    return std::snprintf(buf.data(), buf.size(),
                         "errorMsg=%s&accountId=%s&serverId=%s&roleId=%s&clientVer=%s&resourceVer=%s%s", text,
                         c.accountId.c_str(), c.serverId.c_str(), c.roleId.c_str(), c.clientVer.c_str(),
                         c.resourceVer.c_str(), kFormSuffix);
  };
  std::vector<char> buf(kBodyBuffer, '\0');
  int n = format(errorText, buf);
  if (n < 0) return std::string();
  if (static_cast<size_t>(n) < kBodyBuffer) return std::string(buf.data(), static_cast<size_t>(n));

  const size_t textLen = std::strlen(errorText);
  const size_t overflow = static_cast<size_t>(n) - (kBodyBuffer - 1);
  if (overflow < textLen) {
    std::string shortened(errorText, textLen - overflow);
    std::fill(buf.begin(), buf.end(), '\0');
    n = format(shortened.c_str(), buf);
    if (n >= 0 && static_cast<size_t>(n) < kBodyBuffer) return std::string(buf.data(), static_cast<size_t>(n));
  }
  // Even without any error text the context does not fit: the buffer's cut is all there is.
  return std::string(buf.data(), kBodyBuffer - 1);
}

// Posts one report; `target` (may be null) receives the response through its handler.
template <class Target>
void postReport(const char* errorText, Target* target, void (Target::*handler)(engine::HttpClient*, engine::HttpResponse*)) {
  const ReportContext c = readContext();
  if (c.address.empty()) {
    // Nowhere to send it: the scripts have not stored the report address yet.
    engine::log("error report not sent: no report address");
    return;
  }
  const std::string body = formatBody(errorText, c);
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::POST);
  request->setUrl(c.address);
  request->setRequestData(body.data(), body.size());
  if (target) request->setResponseCallback(target, handler);
  engine::HttpClient::getInstance()->send(request);
  request->release();
}

void postReport(const char* errorText) {
  postReport<engine::ScriptHost>(errorText, nullptr, nullptr);
}

}  // namespace

// -------------------------------------------------------------------------------------------
// [SECTION] Engine reports and logerror
// -------------------------------------------------------------------------------------------

void PlatformManager::ReportExceptionLog(const char* message, const char* tag) {
  const char* text = message ? message : "";
  postReport(text);
  engine::log("%s", text);
}

void PlatformManager::logerror(const char* message, const char* tag) {
  if (m_sErrorSign) return;
  const char* text = message ? message : "";
  engine::log("%s", text);
  postReport(text);
  m_sErrorSign = true;
}

// -------------------------------------------------------------------------------------------
// [SECTION] Script errors
// -------------------------------------------------------------------------------------------

void PlatformManager::reportError(JSContext* cx, const char* message, JSErrorReport* report) {
  // The host's own line: "%s:%u:%s\n" with the file (or the no-file text), line and message.
  engine::ScriptHost::defaultErrorReporter(cx, message, report);
  if (!m_sErrorSign) uploadScriptError(message, report);
}

void PlatformManager::uploadScriptError(const char* message, JSErrorReport* report) {
  const char* file = report ? report->filename : nullptr;
  std::string filePart = kNoFileName;
  if (file) {
    const char* slash = std::strrchr(file, '/');
    filePart = slash ? slash : file;
  }
  char text[kScriptErrorBuffer] = {};
  std::snprintf(text, sizeof text, "%s:%u:%s", filePart.c_str(), report ? report->lineno : 0u,
                message ? message : "");
  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  postReport(text, host, &engine::ScriptHost::onHttpRequestCompleted);
  m_sErrorSign = true;
}
