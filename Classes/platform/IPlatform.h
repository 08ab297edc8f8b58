// IPlatform: the platform services the program uses (device information, settings, local
// notifications, URL opening), separated from their Android implementation (AndroidPlatform).
// C texts returned stay valid for the process.
#pragma once

#include <string>

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  virtual const char* getMacAddress() const = 0;
  virtual void setValueForKey(const char* key, const char* value) const = 0;
  virtual std::string getValueForKey(const char* key) const = 0;
  virtual void openURL(const char* url) const = 0;
  virtual bool isNetworkConnected() const = 0;
  virtual std::string getVersion() const = 0;
  virtual void registerNotification(const char* first, const char* second, int number, const char* text,
                                    bool flag) const = 0;
  virtual void registerNotificationForDay(const char* first, const char* second, int a, int b, int c,
                                          const char* text, bool flag) const = 0;
  virtual void unregisterAllNotifications() const = 0;
  virtual std::string getDeviceUid() const = 0;
  virtual std::string getDeviceUidType() const = 0;
  virtual const char* getDeviceName() const = 0;
  virtual const char* getPushTokenString() const = 0;
  virtual void registerPushNotification() const = 0;
  virtual int getNetworkType() const = 0;
  virtual bool isDebug() const = 0;
  virtual std::string getDeviceType() const = 0;
  virtual std::string getDeviceSystem() const = 0;
  virtual std::string getDeviceMemory() const = 0;
};
