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
//
// Tests that run code as another user (a child that drops root to "nobody") need a directory
// that user can enter: Reach::Everyone makes it below the system's /tmp (not below
// GAME_TEST_TMP, which lies in the build tree and so in a checkout that may be private, such as
// one in root's home) with mode 0755. Such tests skip, saying why, when unreachableBy() names a
// directory on the way that others cannot enter.
class TempDir {
 public:
  enum class Reach { Owner, Everyone };
  explicit TempDir(const std::string& prefix = "test", Reach reach = Reach::Owner);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  std::string path() const { return m_path; }
  std::string file(const std::string& relative) const { return m_path + relative; }
  // Writes `content` to file(relative), making the directories on the way.
  void write(const std::string& relative, const std::string& content) const;
  // The first directory from / down to this one that others cannot enter; "" when there is none.
  std::string unreachableByOthers() const;

 private:
  std::string m_path;
};

}  // namespace testsupport
