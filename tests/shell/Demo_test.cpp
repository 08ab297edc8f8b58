// The demo as `make demo` runs it: the generator writes the demo data, the host renders frames
// through the library and writes frames 1 and 90 as PNG; a few pixels of each are checked.
// The host runs inside this test's JVM, on this thread (its GL thread).
#include "ShellFixture.h"
#include "support/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  expectNear({70, 70, 70, 255}, main.at(551, 630), "first lamp, not lit: nothing tapped");
  expectNear({40, 90, 230, 255}, main.at(67, 630), "first button");
  EXPECT_TRUE(std::filesystem::is_directory(out + "/writable")) << "the writable directory is made at start-up";
}

// The demo's menu as `make demo` presses it: the host's taps at frames 45 and 60 reach the two
// buttons through the touch dispatcher; each lights its lamp and clicks.
TEST_F(DemoTest, TappedButtonsLightTheirLamps) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  std::filesystem::create_directories(out);
  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "1280x720", "--frames", "90", "--png", "50,90", "--png-dir", out, "--events",
                        "45:tap:67:630,60:tap:67:540", "--record", out + "/calls.txt", "--no-wait"});
  ASSERT_EQ(0, status);
  Picture between = read(out + "/frame-0050.png");
  expectNear({40, 90, 230, 255}, between.at(551, 630), "first lamp after the first tap");
  expectNear({70, 70, 70, 255}, between.at(551, 540), "second lamp before its tap");
  Picture last = read(out + "/frame-0090.png");
  expectNear({40, 90, 230, 255}, last.at(551, 630), "first lamp");
  expectNear({240, 140, 20, 255}, last.at(551, 540), "second lamp");
  expectNear({240, 140, 20, 255}, last.at(67, 540), "second button, released");

  std::ifstream in(out + "/calls.txt");
  int clicks = 0;
  std::string all;
  for (std::string line; std::getline(in, line);) {
    clicks += line.rfind("audio\tplayEffect\tuis/BasicImage/music/ui_click.mp3\tloop=0\tid=", 0) == 0;
    all += line + "\n";
  }
  EXPECT_EQ(2, clicks) << "one click sound per tap:\n" << all;
}

// The demo's paged table as `make demo` turns it: the host's swipe to the left at frames 70 to 73
// turns the first picture (red) to the second (blue), with the page-turn sound.
TEST_F(DemoTest, AHostSwipeTurnsThePagedTable) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  std::filesystem::create_directories(out);
  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "1280x720", "--frames", "90", "--png", "65,90", "--png-dir", out, "--events",
                        "70:down:1:1150:150,71:move:1:1050:150,72:move:1:950:150,73:up:1:950:150", "--record",
                        out + "/calls.txt"});  // frames at the real rate: the page's glide takes 0.15 s
  ASSERT_EQ(0, status);
  Picture before = read(out + "/frame-0065.png");
  expectNear({200, 60, 60, 255}, before.at(1010, 100), "first page before the swipe");
  Picture after = read(out + "/frame-0090.png");
  expectNear({60, 160, 200, 255}, after.at(1010, 100), "second page after the swipe");
  expectNear({60, 160, 200, 255}, after.at(800, 60), "second page, left edge: it snapped into place");
  expectNear({30, 110, 60, 255}, after.at(770, 100), "the field left of the table: the pages are clipped");

  std::ifstream in(out + "/calls.txt");
  int turns = 0;
  for (std::string line; std::getline(in, line);)
    turns += line.rfind("audio\tplayEffect\tuis/BasicImage/music/map.mp3\tloop=0", 0) == 0;
  EXPECT_EQ(1, turns) << "one page-turn sound";
}

// The demo's carousel as `make demo` drags it: at rest card 1 (red) is centred, largest and on
// top of card 2; the host's drag of 112 points to the left at frames 95 to 100 and the glide
// after it centre card 4 (green), on top of card 5. Frames come every 1/30 s as in `make demo`
// (the glide runs on the frames' clock), so the 0.15 s glide is over by frame 110.
TEST_F(DemoTest, DraggedCarouselCentresTheNearestCardOnTop) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  std::filesystem::create_directories(out);
  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "1280x720", "--frames", "110", "--png", "90,110", "--png-dir", out, "--events",
                        "95:down:1:1058:596,96:move:1:995:596,97:move:1:932:596,98:move:1:869:596,"
                        "99:move:1:806:596,100:up:1:806:596"});
  ASSERT_EQ(0, status);
  // The centred card spans x 911..1019 px; its right neighbour, at 0.75, starts at 1005.
  Picture rest = read(out + "/frame-0090.png");
  expectNear({200, 50, 50, 255}, rest.at(940, 560), "card 1 centred");
  expectNear({200, 50, 50, 255}, rest.at(1008, 560), "card 1 over card 2");
  expectNear({235, 140, 30, 255}, rest.at(1040, 560), "card 2 beside it");
  Picture dragged = read(out + "/frame-0110.png");
  expectNear({60, 165, 70, 255}, dragged.at(940, 560), "card 4 centred");
  expectNear({60, 165, 70, 255}, dragged.at(1008, 560), "card 4 over card 5");
  expectNear({40, 150, 205, 255}, dragged.at(1040, 560), "card 5 beside it");
}

// The record file: what the phone would have done. A main script of the test's own opens a
// link; a pause and a resume make the application pause and resume the audio.
TEST_F(DemoTest, RecordFileListsTheJavaCallsAndTheAudioCallsInOrder) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  {
    std::ofstream main(data + "/js/BasicJs/main.js", std::ios::trunc);
    main << "qx.PlatformManager.openURL('https://example.org/notice?a=1');\n";
  }
  std::string record = out + "/calls.txt";
  std::filesystem::create_directories(out);
  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "640x360", "--frames", "8", "--events", "5:pause,6:resume", "--record", record,
                        "--no-wait"});
  ASSERT_EQ(0, status);

  std::ifstream in(record);
  ASSERT_TRUE(in.good()) << "no record file at " << record;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto indexOf = [&](const std::string& wanted) -> int {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == wanted) return static_cast<int>(i);
    return -1;
  };
  std::ostringstream all;
  for (const std::string& l : lines) all << l << "\n";
  int url = indexOf("java\tPlatformGame.jniOpenUrl\thttps://example.org/notice?a=1");
  int pauseMusic = indexOf("audio\tpauseBackgroundMusic");
  int pauseEffects = indexOf("audio\tpauseAllEffects");
  int resumeMusic = indexOf("audio\tresumeBackgroundMusic");
  ASSERT_GE(url, 0) << all.str();
  ASSERT_GE(pauseMusic, 0) << all.str();
  EXPECT_LT(url, pauseMusic) << "the link (frame 2) comes before the pause (frame 5)";
  EXPECT_EQ(pauseMusic + 1, pauseEffects) << all.str();
  EXPECT_LT(pauseEffects, resumeMusic) << all.str();
  bool bridge = false;
  for (const std::string& l : lines) bridge = bridge || l.rfind("java\tPlatformMgr.call\t", 0) == 0;
  EXPECT_TRUE(bridge) << "the start-up's bridge calls (module, action, text) are listed:\n" << all.str();
}

// The host's text and delete events reach a script's text field through the keyboard stand-in;
// the script opens each new text as a link, so the record file shows what arrived.
TEST_F(DemoTest, TextEventsReachTheAttachedTextField) {
  std::string data = m_dir.file("demo-data");
  std::string out = m_dir.file("out");
  std::string generate = "python3 '" GAME_SOURCE_DIR "/demo/tools/make-demo-data' '" + data + "'";
  ASSERT_EQ(0, std::system(generate.c_str())) << generate;
  {
    std::ofstream main(data + "/js/BasicJs/main.js", std::ios::trunc);
    main << "var scene = engine.Scene.create();\n"
            "var field = engine.TextField.create('type here', 'DejaVu Sans', 20);\n"
            "scene.addChild(field);\n"
            "engine.Director.getInstance().replaceScene(scene);\n"
            "field.attachWithIME();\n"
            "var last = String(field.getString());  // (an empty text reads as null)\n"
            "field.schedule(function () {\n"
            "  var now = String(field.getString());\n"
            "  if (now !== last) { last = now; qx.PlatformManager.openURL('typed:' + now); }\n"
            "});\n";
  }
  std::filesystem::create_directories(out);
  std::string record = out + "/calls.txt";
  int status = runHost({"--library", GAME_SO_PATH, "--resources", data, "--writable", out + "/writable", "--size",
                        "640x360", "--frames", "12", "--events",
                        "5:text:%ED%95%9C%EA%B8%80,7:delete,9:text:o%2Ck", "--record", record, "--no-wait"});
  ASSERT_EQ(0, status);
  std::ifstream in(record);
  std::vector<std::string> typed;
  std::string all;
  for (std::string line; std::getline(in, line);) {
    all += line + "\n";
    const std::string prefix = "java\tPlatformGame.jniOpenUrl\ttyped:";
    if (line.rfind(prefix, 0) == 0) typed.push_back(line.substr(prefix.size()));
  }
  EXPECT_EQ((std::vector<std::string>{"\xED\x95\x9C\xEA\xB8\x80", "\xED\x95\x9C", "\xED\x95\x9Co,k"}), typed)
      << all;
}

// Typed text in the event list is percent-encoded UTF-8.
struct TextEventCase {
  const char* label;
  const char* encoded;
  const char* decoded;  // null: the event list is refused
};

class HostTextEventTest : public testsupport::JvmTest, public ::testing::WithParamInterface<TextEventCase> {};

TEST_P(HostTextEventTest, DecodesOrRefuses) {
  const TextEventCase& c = GetParam();
  jclass host = testsupport::findClass(env, "com/korvel/platform/host/Host");
  ASSERT_NE(nullptr, host);
  jmethodID decode = env->GetStaticMethodID(host, "percentDecoded", "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");
  ASSERT_NE(nullptr, decode);
  jstring ev = env->NewStringUTF("9:text:...");
  jstring text = env->NewStringUTF(c.encoded);
  auto result = static_cast<jstring>(env->CallStaticObjectMethod(host, decode, ev, text));
  bool threw = env->ExceptionCheck();
  env->ExceptionClear();
  if (!c.decoded) {
    EXPECT_TRUE(threw) << "refused as a bad event list";
  } else {
    ASSERT_FALSE(threw);
    EXPECT_EQ(c.decoded, testsupport::javaStringOf(env, result));
  }
  env->DeleteLocalRef(host);
}

INSTANTIATE_TEST_SUITE_P(
    Events, HostTextEventTest,
    ::testing::Values(TextEventCase{"plain", "Hello", "Hello"},
                      TextEventCase{"separators", "a%2Cb%3Ac%25", "a,b:c%"},
                      TextEventCase{"plus_stays", "a+b", "a+b"},
                      TextEventCase{"korean", "%ED%95%9C%EA%B8%80", "\xED\x95\x9C\xEA\xB8\x80"},
                      TextEventCase{"lower_case_hex", "%e4%b8%ad", "\xE4\xB8\xAD"},
                      TextEventCase{"cut_escape", "ab%4", nullptr},
                      TextEventCase{"not_hex", "%ZZ", nullptr},
                      TextEventCase{"not_utf8", "%FF%FE", nullptr}),
    [](const ::testing::TestParamInfo<TextEventCase>& i) { return std::string(i.param.label); });

}  // namespace
