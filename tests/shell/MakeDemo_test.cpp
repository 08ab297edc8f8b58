// `make demo` builds only what the demo runs (the library and the Java classes; the demo data
// comes from its generator), not every test, benchmark and fuzz target. Read from the commands
// make would run (make -n), in the source tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> dryRunLines(const std::string& goal) {
  const std::string command = "make -n -C '" GAME_SOURCE_DIR "' " + goal + " 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[4096];
  std::string text;
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  ::pclose(pipe);
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(MakeDemoTest, BuildsOnlyTheLibraryAndTheJavaClasses) {
  std::vector<std::string> builds;
  bool generatesData = false;
  for (const std::string& line : dryRunLines("demo")) {
    if (line.find("cmake --build") != std::string::npos) builds.push_back(line);
    if (line.find("demo/tools/make-demo-data") != std::string::npos) generatesData = true;
  }
  ASSERT_FALSE(builds.empty()) << "make demo builds nothing";
  for (const std::string& line : builds) {
    const size_t at = line.find("--target");
    ASSERT_NE(at, std::string::npos) << "builds every target: " << line;
    std::istringstream words(line.substr(at + 8));
    std::string word;
    std::vector<std::string> targets;
    while (words >> word && word.rfind("-", 0) != 0) targets.push_back(word);
    EXPECT_EQ(targets, (std::vector<std::string>{"game", "game_java"})) << line;
  }
  EXPECT_TRUE(generatesData);
}

}  // namespace
