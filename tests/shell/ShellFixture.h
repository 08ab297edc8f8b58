// Fixtures for the start-up tests: a package root with the launch sheet and pictures, a
// writable directory, the host's renderer object in the test JVM, and a script probe.
//
// The launch sheet's halves are kLeftPoints and kRightPoints wide (at the launch content scale
// of 2) and filled with kLeftColour and kRightColour.
#pragma once

#include "support/JvmFixture.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <jni.h>
#include <jsapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shelltest {

constexpr int kLeftPoints = 1024;
constexpr int kRightPoints = 136;
const testsupport::Rgba8 kLeftColour{200, 30, 30, 255};
const testsupport::Rgba8 kRightColour{30, 30, 200, 255};

// A directory below GAME_TEST_TMP, removed at the end.
using testsupport::TempDir;

// What a script's probe("what") call saw at that moment.
struct Probe {
  std::string what;
  bool animating = false;
  std::vector<std::string> audio;  // the audio calls made so far
  int launchFrames = -1;           // the launch scene's frame count (-1: not the running scene)
};
std::vector<Probe>& probes();
// A registration callback defining the global function probe(what).
void registerProbe(JSContext* cx, JS::HandleObject global);

// Writes the launch sheet (and its texture) and "white.png" below `root`.
void writeLaunchData(const std::string& root, bool withRightFrame = true);

// Package and writable folders with the launch data, the file utilities pointed at them.
class ShellFiles {
 public:
  ShellFiles();
  TempDir package;
  TempDir writable;
  void writeMainScript(const std::string& source) const { package.write("js/BasicJs/main.js", source); }
};

// The host's renderer (com/korvel/platform/host/GameRenderer) called through the JVM, so the
// natives are reached as the host reaches them.
class Renderer {
 public:
  explicit Renderer(JNIEnv* env);
  ~Renderer();
  void setPaths(const std::string& root, const std::string& writable);
  void init(int width, int height);
  void render(int frames = 1);
  void pause();
  void resume();
  void saveFrame(const std::string& path);
  // Touches in surface pixels from the top left, as the host passes them.
  void touchBegin(int id, float x, float y);
  void touchMove(int id, float x, float y);
  void touchEnd(int id, float x, float y);

 private:
  void call(const char* name, const char* sig, ...);
  JNIEnv* m_env;
  jobject m_obj = nullptr;
};

// A test with the JVM, the files and the renderer.
class ShellJvmTest : public testsupport::JvmTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // setPaths and init(width, height).
  void start(int width = 1280, int height = 720);
  // A pixel of the current frame (pixels, origin bottom-left).
  testsupport::Rgba8 pixel(int x, int y) const;

  ShellFiles* files = nullptr;
  Renderer* renderer = nullptr;
};

}  // namespace shelltest
