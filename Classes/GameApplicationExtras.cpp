// GameApplication operations that nothing in the game calls: the push-token notice to the
// scripts and the advertisement confirmation.
#include "Classes/GameApplication.h"
#include "Classes/GameApplicationExtras.h"

#include "Classes/platform/PlatformFunctions.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptConversions.h"
#include "engine/script/ScriptHost.h"

#include <jsapi.h>


namespace {

std::string& appIdSetting() {
  static std::string id = AdConfirmSettings::kDefaultAppId;
  return id;
}

std::string& endpointSetting() {
  static std::string base;
  return base;
}

}  // namespace

void AdConfirmSettings::setAppId(const std::string& appId) { appIdSetting() = appId; }
const std::string& AdConfirmSettings::appId() { return appIdSetting(); }
void AdConfirmSettings::setEndpoint(const std::string& base) { endpointSetting() = base; }
const std::string& AdConfirmSettings::endpoint() { return endpointSetting(); }

void GameApplication::appDidGetPushToken(const char* token) {
  engine::jsb::callGlobalCallback("AppDidGetPushToken", engine::jsb::OnError::Report,
                                  [token](JSContext* cx, JS::RootedValueVector& args) {
                                    // The token comes from outside: converted like every native
                                    // text, bytes that are not UTF-8 become U+FFFD.
                                    JS::RootedValue text(cx);
                                    return engine::jsb::string_to_jsstring(cx, token ? token : "", &text) &&
                                           args.append(text);
                                  });
}

void GameApplication::sendIdfa() {
  engine::UserDefault* store = engine::UserDefault::getInstance();
  if (store->getBoolForKey("FirstDefine", false)) return;
  if (AdConfirmSettings::endpoint().empty()) {
    engine::log("sendIdfa: no advertisement-confirmation endpoint configured; nothing sent");
    return;
  }
  // Recorded before sending: one attempt per installation, a failed one is not repeated.
  store->setBoolForKey("FirstDefine", true);
  store->flush();

  const std::string deviceId = PlatformGetDeviceId();
  const std::string body = "appId=" + AdConfirmSettings::appId() + "&mac=" + deviceId + "&type=mac";
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::POST);
  request->setUrl(AdConfirmSettings::endpoint() + AdConfirmSettings::kPath);
  request->setRequestData(body.data(), body.size());
  engine::HttpClient::getInstance()->send(request);
  request->release();
}
