// Helpers shared by the platform tests: the recorded Java calls as text lines. A fresh writable
// directory for the key-value store comes from testsupport::makeTempDir.
#pragma once

#include "support/JvmFixture.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace platformtest {

// "Module Action Params" of each recorded bridge call.
inline std::vector<std::string> bridgeLines() {
  std::vector<std::string> lines;
  for (const auto& c : testsupport::JavaSide::calls(testsupport::JavaSide::kPlatformMgr))
    lines.push_back(c.arg(0) + " " + c.arg(1) + " " + c.arg(2));
  return lines;
}

// "method(arg,arg)" of each recorded device call.
inline std::vector<std::string> deviceLines() {
  std::vector<std::string> lines;
  for (const auto& c : testsupport::JavaSide::calls(testsupport::JavaSide::kPlatformGame)) {
    std::string line = c.method + "(";
    for (size_t i = 0; i < c.args.size(); ++i) line += (i ? "," : "") + c.arg(i);
    lines.push_back(line + ")");
  }
  return lines;
}

using Lines = std::vector<std::string>;

}  // namespace platformtest
