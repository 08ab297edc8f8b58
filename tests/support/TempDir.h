// Temporary directories for tests, below GAME_TEST_TMP (or /tmp when it is unset or empty).
//
//   testsupport::TempDir dir;                   // removed with its contents at the end
//   dir.write("a/b.txt", "text");               // makes "a/" on the way
//   std::string kept = testsupport::makeTempDir("reports");  // stays for the process
#pragma once

#include <string>

namespace testsupport {

// Makes a fresh directory "<prefix>-XXXXXX" and returns its path with a trailing '/'; "" when it
// cannot be made. The directory is not removed.
std::string makeTempDir(const std::string& prefix);

// A fresh directory, removed with its contents at the end. Failing to make it fails the test.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  std::string path() const { return m_path; }
  std::string file(const std::string& relative) const { return m_path + relative; }
  // Writes `content` to file(relative), making the directories on the way.
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string m_path;
};

}  // namespace testsupport
