// Helpers shared by the platform tests: a fresh writable directory for the key-value store, and
// the recorded Java calls as text lines.
#pragma once

#include "support/JvmFixture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace platformtest {

inline std::string makeTempDir(const char* prefix) {
  const char* base = std::getenv("GAME_TEST_TMP");
  std::string root = base && *base ? base : "/tmp";
  std::string cmd = "mkdir -p '" + root + "'";
  if (std::system(cmd.c_str()) != 0) root = "/tmp";
  std::string templ = root + "/" + prefix + "-XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) + "/" : root + "/";
}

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
