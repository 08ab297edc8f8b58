// Settings of GameApplication::sendIdfa, the advertisement confirmation sent once per
// installation (the operation itself is declared with GameApplication).
//
// sendIdfa posts "appId=<app id>&mac=<device id>&type=mac" to the endpoint followed by
// "/Q7Advertisement/confirmclientuser". The key-value store's boolean "FirstDefine" records that
// it was sent (set and flushed before sending, so a failed request is never repeated).
// While no endpoint is configured sendIdfa sends nothing and leaves "FirstDefine" unset.
// Thread safety: GL thread only.
#pragma once

#include <string>

class AdConfirmSettings {
 public:
  static constexpr const char* kDefaultAppId = "515151515";
  static constexpr const char* kPath = "/Q7Advertisement/confirmclientuser";

  // The application's store identifier (kDefaultAppId unless changed).
  static void setAppId(const std::string& appId);
  static const std::string& appId();
  // Scheme, host and port of the endpoint, e.g. "https://ads.example.com:8443" (no path).
  static void setEndpoint(const std::string& base);
  static const std::string& endpoint();
};
