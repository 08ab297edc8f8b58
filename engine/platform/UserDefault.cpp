#include "engine/platform/UserDefault.h"

#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
UserDefault* g_userDefault = nullptr;
constexpr const char* kRootName = "userDefaultRoot";

// Writes all of `data` to `fd`; false on any error.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool readWholeFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  out = buffer.str();
  return true;
}

void syncDirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}
}  // namespace

UserDefault* UserDefault::getInstance() {
  if (!g_userDefault) {
    g_userDefault = new UserDefault();
    g_userDefault->load();
  }
  return g_userDefault;
}

void UserDefault::destroyInstance() {
  delete g_userDefault;
  g_userDefault = nullptr;
}

std::string UserDefault::getXMLFilePath() { return FileUtils::getInstance()->getWritablePath() + kFileName; }

UserDefault::UserDefault() : m_strFilePath(getXMLFilePath()) {}

// [SECTION] file

namespace {

// Appends `text` as XML text (or, with `attribute`, as an attribute value in double quotes) in
// a form that pugixml's default parse gives back byte for byte: the markup characters as
// entities; tab, CR, LF and the other control bytes as character references, since the parse
// turns CR LF into LF and drops a text of only white space; and a leading space of a text as
// a reference too, so that a text of spaces is never a white-space-only text. Other bytes
// (UTF-8 or not) are written as they are.
void appendEscaped(std::string& out, const std::string& text, bool attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += attribute ? "&quot;" : "\""; break;
      default:
        if (c < 0x20 || (c == ' ' && i == 0 && !attribute)) {
          out += "&#";
          out += std::to_string(c);
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
}

}  // namespace

bool UserDefault::parseStoreXml(const char* data, size_t size, std::map<std::string, std::string>& values,
                                std::string* error) {
  values.clear();
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_buffer(data, size);
  pugi::xml_node root = doc.child(kRootName);
  if (!result || !root) {
    if (error) *error = result ? "no root element" : result.description();
    return false;
  }
  for (pugi::xml_node entry : root.children("entry")) {
    pugi::xml_attribute key = entry.attribute("key");
    if (!key) continue;
    values[key.value()] = entry.text().get();
  }
  return true;
}

std::string UserDefault::storeXml(const std::map<std::string, std::string>& values) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>\n";
  for (const auto& kv : values) {
    out += "  <entry key=\"";
    appendEscaped(out, kv.first, true);
    out += "\">";
    appendEscaped(out, kv.second, false);
    out += "</entry>\n";
  }
  out += "</userDefaultRoot>\n";
  return out;
}

void UserDefault::load() {
  struct stat st;
  if (::stat(m_strFilePath.c_str(), &st) != 0) return;  // no store yet
  std::string data;
  std::string error = "cannot be opened";
  if (!readWholeFile(m_strFilePath, data) || !parseStoreXml(data.data(), data.size(), m_mapValues, &error)) {
    log("UserDefault: %s cannot be read (%s); starting empty, the file is kept as %s.bad", m_strFilePath.c_str(),
        error.c_str(), m_strFilePath.c_str());
    m_mapValues.clear();
    std::string bad = m_strFilePath + ".bad";
    std::rename(m_strFilePath.c_str(), bad.c_str());
  }
}

bool UserDefault::flush() {
  const std::string data = storeXml(m_mapValues);

  // Temporary file beside the store, synced, then renamed over it: readers (and the next start)
  // see the old file or the new one, never a part of one.
  const std::string tmp = m_strFilePath + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    log("UserDefault: cannot write %s: %s", tmp.c_str(), std::strerror(errno));
    return false;
  }
  bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
  int savedErrno = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    log("UserDefault: writing %s failed: %s", tmp.c_str(), std::strerror(savedErrno));
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), m_strFilePath.c_str()) != 0) {
    log("UserDefault: cannot replace %s: %s", m_strFilePath.c_str(), std::strerror(errno));
    ::unlink(tmp.c_str());
    return false;
  }
  syncDirectoryOf(m_strFilePath);
  return true;
}

// [SECTION] values
const std::string* UserDefault::find(const char* key) const {
  if (!key) return nullptr;
  auto it = m_mapValues.find(key);
  return it == m_mapValues.end() ? nullptr : &it->second;
}

bool UserDefault::hasKey(const char* key) const { return find(key) != nullptr; }

void UserDefault::removeKey(const char* key) {
  if (key) m_mapValues.erase(key);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) const {
  const std::string* v = find(key);
  if (!v) return defaultValue;
  if (*v == "true") return true;
  if (*v == "false") return false;
  return defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) const {
  const std::string* v = find(key);
  if (!v || v->empty()) return defaultValue;
  errno = 0;
  char* end = nullptr;
  long long n = std::strtoll(v->c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE || n < INT32_MIN || n > INT32_MAX) return defaultValue;
  return static_cast<int>(n);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) const {
  const std::string* v = find(key);
  if (!v || v->empty()) return defaultValue;
  char* end = nullptr;
  float f = std::strtof(v->c_str(), &end);
  return *end == '\0' ? f : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) const {
  const std::string* v = find(key);
  if (!v || v->empty()) return defaultValue;
  char* end = nullptr;
  double d = std::strtod(v->c_str(), &end);
  return *end == '\0' ? d : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) const {
  const std::string* v = find(key);
  return v ? *v : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
  if (key) m_mapValues[key] = value ? "true" : "false";
}

void UserDefault::setIntegerForKey(const char* key, int value) {
  if (key) m_mapValues[key] = std::to_string(value);
}

void UserDefault::setFloatForKey(const char* key, float value) {
  if (!key) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));  // round-trips a float
  m_mapValues[key] = buf;
}

void UserDefault::setDoubleForKey(const char* key, double value) {
  if (!key) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", value);  // round-trips a double
  m_mapValues[key] = buf;
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
  if (key) m_mapValues[key] = value;
}

}  // namespace engine
