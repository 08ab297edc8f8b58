/*
 * Makes uniquely named directories with mkdtemp and deletes a TempDir's tree when the object goes;
 * an empty path marks a directory that could not be made.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

std::filesystem::path tempRoot() {
  const char* base = std::getenv("GAME_TEST_TMP");
  return base && *base ? base : "/tmp";
}

}  // namespace

std::string makeTempDir(const std::string& prefix) {
  std::error_code ec;
  std::filesystem::create_directories(tempRoot(), ec);
  std::string pattern = (tempRoot() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the X characters inside `pattern` itself, so afterwards it holds the real
  // path.
  return ::mkdtemp(pattern.data()) ? pattern + "/" : "";
}

TempDir::TempDir(const std::string& prefix, Reach reach) {
  if (reach == Reach::Owner) {
    m_path = makeTempDir(prefix);
    EXPECT_FALSE(m_path.empty()) << "cannot make a temp dir below " << tempRoot().string();
    return;
  }
  std::string pattern = "/tmp/" + prefix + "-XXXXXX";
  // mkdtemp gives mode 0700, so the chmod is what lets other users in.
  if (::mkdtemp(pattern.data()) && ::chmod(pattern.c_str(), 0755) == 0) m_path = pattern + "/";
  EXPECT_FALSE(m_path.empty()) << "cannot make a temp dir below /tmp that others can enter";
}

std::string TempDir::unreachableByOthers() const {
  if (m_path.empty()) return "(no directory)";
  std::filesystem::path dir;
  for (const auto& part : std::filesystem::path(m_path)) {
    // The trailing '/' of the path yields an empty last part.
    if (part.empty()) continue;
    dir /= part;
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    // Entering needs only the search bit for others: mode 0711 passes, 0750 is reported.
    if ((st.st_mode & S_IXOTH) == 0) return dir.string();
  }
  return "";
}

TempDir::~TempDir() {
  if (m_path.empty()) return;
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
  std::filesystem::path p = file(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace testsupport
