// UserDefault: the engine's persistent key-value store.
//
// Values live in memory; flush() writes them all to "UserDefault.xml" in the writable directory:
// into a temporary file first, which is synced and then renamed over the old file, so a crash or
// a kill leaves either the old or the new file, never a torn one. The file is read on first use.
// A missing key reads as the default given; hasKey tells stored keys apart. A stored value that
// does not parse as the asked type also reads as the default.
// A store file that cannot be parsed is kept aside as "UserDefault.xml.bad" and the store starts
// empty (the next flush writes a fresh file).
// Thread safety: GL thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class UserDefault {
 public:
  static UserDefault* getInstance();
  // Forgets the instance without flushing (the next getInstance reads the file again).
  static void destroyInstance();
  static std::string getXMLFilePath();
  static constexpr const char* kFileName = "UserDefault.xml";

  bool getBoolForKey(const char* key, bool defaultValue = false) const;
  int getIntegerForKey(const char* key, int defaultValue = 0) const;
  float getFloatForKey(const char* key, float defaultValue = 0.0f) const;
  double getDoubleForKey(const char* key, double defaultValue = 0.0) const;
  std::string getStringForKey(const char* key, const std::string& defaultValue = "") const;

  void setBoolForKey(const char* key, bool value);
  void setIntegerForKey(const char* key, int value);
  void setFloatForKey(const char* key, float value);
  void setDoubleForKey(const char* key, double value);
  void setStringForKey(const char* key, const std::string& value);

  bool hasKey(const char* key) const;
  void removeKey(const char* key);
  // Writes the store; false (logged) when the file cannot be written, the old file then stays.
  bool flush();

 private:
  UserDefault();
  void load();
  const std::string* find(const char* key) const;

  std::string m_strFilePath;
  std::map<std::string, std::string> m_mapValues;
};

}  // namespace engine
