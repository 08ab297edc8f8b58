// UserDefault: the engine's persistent key-value store.
//
// Values live in memory; flush() writes them all to "UserDefault.xml" in the writable directory:
// into a temporary file first, which is synced and then renamed over the old file, so a crash or
// a kill leaves either the old or the new file, never a torn one. The file is read on first use.
// A missing key reads as the default given; hasKey tells stored keys apart. A stored value that
// does not parse as the asked type also reads as the default.
// Every string (any bytes but NUL) reads back exactly as it was set, across a flush and a new
// start: white space, CR, LF, markup characters and bytes that are not UTF-8 included.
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

  // The store file's text: parses `size` bytes of a store file into `values` (a later entry
  // of a key replaces an earlier one); false, with a reason, when it is not a store file.
  // Reads the files of every earlier version. Any thread (touches no instance).
  static bool parseStoreXml(const char* data, size_t size, std::map<std::string, std::string>& values,
                            std::string* error);
  // The file text of `values`, such that parseStoreXml gives back exactly these values.
  static std::string storeXml(const std::map<std::string, std::string>& values);

 private:
  UserDefault();
  void load();
  const std::string* find(const char* key) const;

  std::string m_strFilePath;
  std::map<std::string, std::string> m_mapValues;
};

}  // namespace engine
