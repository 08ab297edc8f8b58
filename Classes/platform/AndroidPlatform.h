// AndroidPlatform: IPlatform over the Java device class and the engine's key-value store.
//
// The device id (behind getMacAddress, and separately behind getDeviceUid), the device-id type
// and the device name are asked of the Java side once per process, on first use, and kept
// (also an empty first answer); the app version is asked every time.
// Thread safety: GL thread; the kept values are initialised once even if two threads ask first.
#pragma once

#include "Classes/platform/IPlatform.h"

class AndroidPlatform : public IPlatform {
 public:
  const char* getMacAddress() const override;
  // Stores the value as a string in the key-value store and flushes the store at once.
  void setValueForKey(const char* key, const char* value) const override;
  // The stored string, or the empty text.
  std::string getValueForKey(const char* key) const override;
  void openURL(const char* url) const override;
  // True exactly when the Java side's network state is 1.
  bool isNetworkConnected() const override;
  std::string getVersion() const override;
  // Key "first_second"; `flag` is not used.
  void registerNotification(const char* first, const char* second, int number, const char* text,
                            bool flag) const override;
  void registerNotificationForDay(const char* first, const char* second, int a, int b, int c, const char* text,
                                  bool flag) const override;
  void unregisterAllNotifications() const override;
  std::string getDeviceUid() const override;
  std::string getDeviceUidType() const override;
  const char* getDeviceName() const override;
  const char* getPushTokenString() const override;
  void registerPushNotification() const override;
  // The Java side's net type when it is 1 or 2, otherwise 0.
  int getNetworkType() const override;
  bool isDebug() const override;
  std::string getDeviceType() const override;
  std::string getDeviceSystem() const override;
  std::string getDeviceMemory() const override;
};
