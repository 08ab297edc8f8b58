/*
 * Resolves a script path to its full name first, then checks that this file exists before loading
 * its bytes.
 */
#include "engine/script/ScriptFiles.h"

#include "engine/platform/FileUtils.h"

namespace engine::script_files {

bool read(const std::string& path, std::vector<uint8_t>& out) {
  FileUtils* files = FileUtils::getInstance();
  const std::string full = files->fullPathForFilename(path);
  if (!files->isFileExist(full)) return false;
  return files->getFileData(full, out);
}

}  // namespace engine::script_files
