/*
 * Replaces the file's previous content byte for byte, after creating its parent directories, since
 * opening the stream creates none.
 */
#include "TempDir.h"

#include <fstream>

namespace engine_test {

void TempDir::write(const std::string& relative, const std::string& content) const {
  std::filesystem::path p = file(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace engine_test
