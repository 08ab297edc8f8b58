// A fresh directory below GAME_TEST_TMP (or /tmp), removed with its contents at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace engine_test {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("GAME_TEST_TMP");
    std::filesystem::path root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "engine-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    m_path = made ? made : pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory with a trailing '/'.
  std::string path() const { return m_path + "/"; }
  std::string file(const std::string& relative) const { return path() + relative; }
  // Writes `content` to path()+relative, making the directories on the way.
  void write(const std::string& relative, const std::string& content) const;

 private:
  std::string m_path;
};

}  // namespace engine_test
