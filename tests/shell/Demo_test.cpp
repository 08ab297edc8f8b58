// The demo as `make demo` runs it: the generator writes the demo data, the host renders frames
// through the library and writes frames 1 and 90 as PNG; a few pixels of each are checked.
// The host runs inside this test's JVM, on this thread (its GL thread).
#include "ShellFixture.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace shelltest;
using testsupport::Rgba8;

namespace {

class DemoTest : public testsupport::JvmTest {
 protected:
  // Host.runFrames(Host.parse(args)): the host's exit status.
  int runHost(const std::vector<std::string>& args) {
    jclass host = env->FindClass("com/korvel/platform/host/Host");
    if (!host) {
      env->ExceptionClear();
      ADD_FAILURE() << "no Host class";
      return -1;
    }
    jclass stringClass = env->FindClass("java/lang/String");
    jobjectArray array = env->NewObjectArray(static_cast<jsize>(args.size()), stringClass, nullptr);
    for (size_t i = 0; i < args.size(); ++i) {
      jstring s = env->NewStringUTF(args[i].c_str());
      env->SetObjectArrayElement(array, static_cast<jsize>(i), s);
      env->DeleteLocalRef(s);
    }
    jmethodID parse = env->GetStaticMethodID(host, "parse", "([Ljava/lang/String;)Lcom/korvel/platform/host/Host$Options;");
    jmethodID run = env->GetStaticMethodID(host, "runFrames", "(Lcom/korvel/platform/host/Host$Options;)I");
    int status = -1;
    if (parse && run) {
      jobject options = env->CallStaticObjectMethod(host, parse, array);
      if (options && !env->ExceptionCheck()) status = env->CallStaticIntMethod(host, run, options);
      if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << "the host threw";
      }
      env->DeleteLocalRef(options);
    } else {
      env->ExceptionClear();
      ADD_FAILURE() << "Host.parse / Host.runFrames not found";
    }
    env->DeleteLocalRef(array);
    env->DeleteLocalRef(stringClass);
    env->DeleteLocalRef(host);
    return status;
  }

  struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    // (x, y) from the top-left corner, as the file stores rows.
    Rgba8 at(int x, int y) const { return testsupport::pixelOf(rgba, w, x, y); }
  };
  Picture read(const std::string& path) {
    Picture p;
    EXPECT_TRUE(testsupport::readPng(path, p.w, p.h, p.rgba)) << path;
    return p;
  }
  TempDir m_dir;
};

void expectNear(Rgba8 expected, Rgba8 actual, const char* what) {
  auto close = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
  EXPECT_TRUE(close(expected.r, actual.r) && close(expected.g, actual.g) && close(expected.b, actual.b))
      << what << ": expected " << testsupport::toString(expected) << ", got " << testsupport::toString(actual);
}

TEST_F(DemoTest, HostWritesTheLaunchSceneAndTheDemoSceneAsPictures) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;

  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "1280x720", "--frames", "90", "--png", "1,90", "--png-dir", out, "--no-wait"});
  ASSERT_EQ(0, status);

  // Frame 1: the launch background. The left half (dark blue with a lighter band across the
  // middle) fills the screen up to the seam near x = 1138 px, the orange right half follows.
  Picture launch = read(out + "/frame-0001.png");
  ASSERT_EQ(1280, launch.w);
  ASSERT_EQ(720, launch.h);
  expectNear({24, 48, 112, 255}, launch.at(200, 620), "left half, low");
  expectNear({70, 110, 200, 255}, launch.at(200, 360), "left half, band");
  expectNear({230, 128, 32, 255}, launch.at(1220, 100), "right half");

  // Frame 90: the demo's own scene: a green field with a yellow square in the middle.
  Picture main = read(out + "/frame-0090.png");
  ASSERT_EQ(1280, main.w);
  expectNear({30, 110, 60, 255}, main.at(20, 700), "field, corner");
  expectNear({30, 110, 60, 255}, main.at(1000, 500), "field");
  expectNear({250, 210, 40, 255}, main.at(640, 360), "square, centre");
  EXPECT_TRUE(std::filesystem::is_directory(out + "/writable")) << "the writable directory is made at start-up";
}

}  // namespace
