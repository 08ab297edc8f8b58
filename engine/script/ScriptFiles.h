// How the script host reads script files (source and byte code).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::script_files {

// Reads the whole file `path` through FileUtils (search paths, package root) into `out`. False when the
// file does not exist or cannot be read.
bool read(const std::string& path, std::vector<uint8_t>& out);

}  // namespace engine::script_files
