// Start-up through the host's renderer in a real JVM: the first and second native
// initialisation, the design resolution, the first scene, pause and resume glue, the
// background and foreground order, and the game initialisation on the launch scene's second frame.
#include "Classes/GameApplication.h"
#include "Classes/LaunchScene.h"
#include "Classes/WebViewLayer.h"
#include "Classes/common/ZynProfile.h"
#include "ShellFixture.h"
#include "engine/director/Director.h"
#include "engine/base/NotificationCenter.h"
#include "engine/platform/AudioEngine.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/script/ScriptHost.h"

#include <android/android_log_stub.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

using namespace shelltest;
using engine::Director;
using engine::GLView;
using engine::Size;

namespace {

// [SECTION] design size
struct DesignCase {
  const char* name;
  float frameW, frameH;
  // The return value designSizeForFrame has to give; when it is false, designW is not looked at.
  bool usable;
  float designW;
};
// Test names and failure messages show the case name.
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.name; }

class DesignSize : public ::testing::TestWithParam<DesignCase> {};

// The width follows from the frame's scale: for 1280x720 the scale is 720 / 320 = 2.25, and 1280 /
// 2.25 gives about 568.89 points across a height of 320.
TEST_P(DesignSize, IsTheFrameScaledToAHeightOf320InSinglePrecision) {
  const DesignCase& c = GetParam();
  // The negative size is a marker that no accepted frame would produce, so the refusing rows can
  // tell that the output was left untouched.
  Size out(-1, -1);
  EXPECT_EQ(c.usable, GameApplication::designSizeForFrame(Size(c.frameW, c.frameH), &out));
  if (c.usable) {
    // This is an exact float comparison, so the table's expressions must divide in the same order
    // as the code. 768 / 320 = 2.4 has no exact float value, and rearranging the formula could
    // change the last bit.
    EXPECT_EQ(c.designW, out.width);
    EXPECT_EQ(320.0f, out.height);
  } else {
    EXPECT_EQ(Size(-1, -1), out) << "no design size for a frame without height";
  }
}

// The last three rows are the refused heights. NaN has its own row because a test such as "height
// <= 0" is false for it and would let it through to the division.
INSTANTIATE_TEST_SUITE_P(
    Shell, DesignSize,
    ::testing::Values(DesignCase{"HD", 1280, 720, true, 1280.0f / (720.0f / 320.0f)},
                      DesignCase{"Classic", 960, 640, true, 480.0f},
                      DesignCase{"Tablet", 1024, 768, true, 1024.0f / (768.0f / 320.0f)},
                      DesignCase{"ZeroHeight", 1280, 0, false, 0},
                      DesignCase{"NegativeHeight", 1280, -720, false, 0},
                      DesignCase{"NaNHeight", 1280, std::numeric_limits<float>::quiet_NaN(), false, 0}),
    [](const ::testing::TestParamInfo<DesignCase>& info) { return std::string(info.param.name); });

// Fixed figures check the formula independently, since the table above repeats the formula in its
// expectations. The tolerance of 0.005 is half a unit in the second decimal, the precision the
// figures are written with.
TEST(DesignSizeValues, MatchTheExpectedRoundedFigures) {
  Size out;
  ASSERT_TRUE(GameApplication::designSizeForFrame(Size(1280, 720), &out));
  EXPECT_NEAR(568.89f, out.width, 0.005f);
  ASSERT_TRUE(GameApplication::designSizeForFrame(Size(1024, 768), &out));
  EXPECT_NEAR(426.67f, out.width, 0.005f);
}

// [SECTION] first native initialisation
class StartupTest : public ShellJvmTest {};

TEST_F(StartupTest, FirstInitSetsUpTheDirectorAndShowsTheLaunchScene) {
  // The flag is process-wide state, so this also requires that no earlier start-up has left it
  // set.
  EXPECT_FALSE(IsAppInited());
  start(1280, 720);
  EXPECT_TRUE(IsAppInited());
  Director* d = Director::getInstance();
  GLView* view = d->getOpenGLView();
  ASSERT_EQ(GLView::getInstance(), view);
  EXPECT_EQ(Size(1280, 720), view->getFrameSize());
  // Same expression as the HD row of the design table: the view must receive the computed width
  // unrounded, because the comparison is exact.
  EXPECT_EQ(1280.0f / (720.0f / 320.0f), view->getDesignResolutionSize().width);
  EXPECT_EQ(320.0f, view->getDesignResolutionSize().height);
  EXPECT_EQ(engine::ResolutionPolicy::SHOW_ALL, view->getResolutionPolicy());
  EXPECT_EQ(2.0f, d->getContentScaleFactor());
  // The interval is compared as a double. 1.0f / 30 is a slightly different number, so a value
  // that went through single precision would fail here.
  EXPECT_EQ(1.0 / 30, d->getAnimationInterval());
  EXPECT_FALSE(d->isDisplayStats());
  EXPECT_EQ(&ZynProfile::ProfileMemoryUse, d->getFrameHook());

  engine::FileUtils* fu = engine::FileUtils::getInstance();
  // The vectors are compared with their order, which is the lookup priority: the writable folder
  // stands first, so a file there is found before one of the same name in the package.
  std::vector<std::string> paths = {files->writable.path(), files->package.path() + "../../Resources/",
                                    files->package.path()};
  EXPECT_EQ(paths, fu->getSearchPaths());
  EXPECT_EQ((std::vector<std::string>{"", "lyt/"}), fu->getSearchResolutionsOrder());

  renderer->render();
  auto* launch = dynamic_cast<LaunchScene*>(d->getRunningScene());
  ASSERT_NE(nullptr, launch);
  // The halves (1160 points together) are centred on the 568.89-point screen: their seam at
  // x = 728 points is off screen, so the left half fills the frame.
  EXPECT_EQ(kLeftColour, pixel(2, 360));
  EXPECT_EQ(kLeftColour, pixel(1277, 360));
  // The fallback passed here is false, so true can come only from a value that was really stored.
  EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("WQZ_END_LAUNCH", false))
      << "showing the launch scene pushes its once-only event";
}

TEST_F(StartupTest, FrameWithoutHeightSkipsTheDesignResolutionAndGoesOn) {
  // The capture has to exist before start-up, because the line looked for below is logged during
  // it.
  android_log::Capture log;
  start(1280, 0);
  EXPECT_TRUE(IsAppInited());
  GLView* view = Director::getInstance()->getOpenGLView();
  ASSERT_NE(nullptr, view);
  // A height of 0 yields no design size, so the policy keeps its initial value while the rest of
  // start-up still runs.
  EXPECT_EQ(engine::ResolutionPolicy::UNKNOWN, view->getResolutionPolicy());
  // Dividing by the scale of a zero height would give 1280 / 0, an infinite width, which would
  // spread into every position computed from the window size.
  EXPECT_TRUE(std::isfinite(Director::getInstance()->getWinSize().width));
  EXPECT_TRUE(log.contains("no usable height"));
  renderer->render();
  EXPECT_NE(nullptr, dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene()));
}

// There is no start() in this test: pause and resume arrive while the application flag is still
// clear.
TEST_F(StartupTest, PauseAndResumeBeforeStartUpAreDropped) {
  int backgrounds = 0;
  engine::NotificationCenter::getInstance()->addObserver(this, engine::kEventComeToBackground,
                                                          [&](engine::Ref*) { ++backgrounds; });
  renderer->pause();
  renderer->resume();
  EXPECT_EQ(0, backgrounds);
  EXPECT_TRUE(engine::AudioEngine::getInstance()->calls().empty());
  // Flag set but no GL view: a resume still does nothing.
  SetAppInited();
  // Guards the premise of the next step: with a view present, the resume would be tested against a
  // different condition.
  ASSERT_EQ(nullptr, Director::getInstance()->getOpenGLView());
  renderer->resume();
  EXPECT_TRUE(engine::AudioEngine::getInstance()->calls().empty());
  // The observer captures a local counter by reference, so it must be gone before this function
  // returns; a later event would otherwise write to a dead stack slot.
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

TEST_F(StartupTest, SecondInitReloadsShadersAndTexturesAndPostsForegroundOnce) {
  start(1280, 720);
  renderer->render(2);
  // The application and program addresses are kept from before the context loss, to be compared
  // with what exists after it.
  engine::Application* app = engine::Application::getInstance();
  engine::GLProgram* program = engine::ShaderCache::getInstance()->programForKey("ShaderPositionTextureColor");
  ASSERT_NE(nullptr, program);
  // Baseline for the pixel check at the end: the same spot must show the same colour before the
  // loss and after the reload.
  ASSERT_EQ(kLeftColour, pixel(100, 360));

  int foregrounds = 0;
  engine::NotificationCenter::getInstance()->addObserver(this, engine::kEventComeToForeground,
                                                          [&](engine::Ref*) { ++foregrounds; });
  // The surface goes away and comes back: every GL object of the old context is gone.
  GLView::getInstance()->destroyContext();
  // The renderer is initialised again at the same size, now with the application already set up,
  // so this takes the reload path and not the first start-up.
  renderer->init(1280, 720);
  EXPECT_EQ(1, foregrounds);
  EXPECT_EQ(app, engine::Application::getInstance()) << "no second application";
  EXPECT_TRUE(IsAppInited());
  // The program must be the same object, relinked in place; code that stored the pointer before
  // the loss would otherwise keep a stale one.
  EXPECT_EQ(program, engine::ShaderCache::getInstance()->programForKey("ShaderPositionTextureColor"));
  EXPECT_TRUE(program->isLinked());
  EXPECT_NE(0u, program->getProgram());
  // The new context holds no picture yet, so a frame has to be drawn before its pixel is read.
  renderer->render();
  EXPECT_EQ(kLeftColour, pixel(100, 360)) << "textures were reloaded";
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

// [SECTION] first scene
struct NoticeCase {
  const char* name;
  // Separates an index that was stored from one that is absent; index is used only when this is
  // true.
  bool storeIndex;
  int index;
  const char* storedPath;  // null: not stored
  const char* existingFile;  // below the writable directory; null: none
  bool notice;
};
// Test names and failure messages show the case name.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class FirstScene : public ShellJvmTest, public ::testing::WithParamInterface<NoticeCase> {};

// The stored values and files are put in place before start(), since the first scene is chosen
// from them during start-up.
TEST_P(FirstScene, IsTheNoticeSceneOnlyForAStoredExistingSlotZeroPicture) {
  const NoticeCase& c = GetParam();
  engine::UserDefault* store = engine::UserDefault::getInstance();
  if (c.storeIndex) store->setIntegerForKey("WEB_PIC_INDEX_0", c.index);
  if (c.storedPath) store->setStringForKey("WEB_PIC_FILE_PATH_0", c.storedPath);
  // The content is plain text, not image data: the choice of scene depends on the file being
  // there, not on whether it decodes.
  if (c.existingFile) files->writable.write(c.existingFile, "picture");
  // A minimal layout from which the notice scene can be built. It is written for every row, so a
  // row that ends in the launch scene does so because of its stored values and not for want of a
  // layout.
  files->package.write("lyt/BasicCpp/WebView/WebViewLayer.lyti",
                       "<lyti version=\"1\"><Layer class=\"WebViewLayer\"/></lyti>");
  start();
  renderer->render();
  engine::Scene* running = Director::getInstance()->getRunningScene();
  ASSERT_NE(running, nullptr);
  if (c.notice) {
    // The two outcomes are told apart by structure: the notice scene is a scene with a
    // WebViewLayer as its single child, while the launch scene is itself a LaunchScene.
    ASSERT_EQ(running->getChildrenCount(), 1u);
    EXPECT_NE(nullptr, dynamic_cast<WebViewLayer*>(running->getChildren()[0])) << "the notice scene";
  } else {
    EXPECT_NE(nullptr, dynamic_cast<LaunchScene*>(running)) << "the launch scene";
  }
}

// Index 3 still leads to the path stored under slot 0, so the index only says whether there is a
// notice, and -1 says the same as no index. In the last row no path is stored, and a file named
// "0" in the writable folder is picked up instead.
INSTANTIATE_TEST_SUITE_P(
    Shell, FirstScene,
    ::testing::Values(NoticeCase{"NothingStored", false, 0, nullptr, nullptr, false},
                      NoticeCase{"StoredPictureExists", true, 0, "notice/a.png", "notice/a.png", true},
                      NoticeCase{"OtherIndexAlsoCounts", true, 3, "notice/a.png", "notice/a.png", true},
                      NoticeCase{"IndexMinusOne", true, -1, "notice/a.png", "notice/a.png", false},
                      NoticeCase{"IndexAbsent", false, 0, "notice/a.png", "notice/a.png", false},
                      NoticeCase{"PictureMissing", true, 0, "notice/a.png", nullptr, false},
                      NoticeCase{"DefaultPathNamesFileZero", true, 0, nullptr, "0", true}),
    [](const ::testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

// A stored slot 0 path that the notices' rule refuses counts as no picture, even when a file is
// found there: the launch scene is shown, with one log line.
enum class StoredPathKind { LeavesTheFolder, ThroughALink, ShadowsAShippedPicture };
struct StoredPathCase {
  const char* name;
  StoredPathKind kind;
};
void PrintTo(const StoredPathCase& c, std::ostream* os) { *os << c.name; }

class RefusedStoredPath : public ShellJvmTest, public ::testing::WithParamInterface<StoredPathCase> {};

TEST_P(RefusedStoredPath, ShowsTheLaunchScene) {
  files->package.write("lyt/BasicCpp/WebView/WebViewLayer.lyti",
                       "<lyti version=\"1\"><Layer class=\"WebViewLayer\"/></lyti>");
  // The target for the first two cases: a real file that can be reached from the writable folder
  // but lies outside it.
  files->package.write("notice.png", "a file outside the writable folder");
  std::string stored;
  switch (GetParam().kind) {
    case StoredPathKind::LeavesTheFolder: {
      // The package folder is the writable folder's sibling.
      std::string package = files->package.path();
      package.pop_back();
      // With a package path of "/tmp/pkg/", the slash removed above leaves "/tmp/pkg", the last
      // segment is "pkg", and the stored path becomes "../pkg/notice.png". If the trailing slash
      // stayed, the segment would come out empty.
      stored = "../" + package.substr(package.find_last_of('/') + 1) + "/notice.png";
      break;
    }
    // The stored text looks like an ordinary name inside the folder; the way out shows only when
    // the link is resolved.
    case StoredPathKind::ThroughALink:
      stored = "linked.png";
      ASSERT_EQ(::symlink(files->package.file("notice.png").c_str(), files->writable.file("linked.png").c_str()), 0);
      break;
    case StoredPathKind::ShadowsAShippedPicture:
      stored = "lyt/white.png";  // found for the lookup of "white.png" ahead of the package's
      files->writable.write(stored, "not white");
      break;
  }
  // The file must be found through the stored path, or the launch scene would appear merely
  // because the picture does not exist, as in the PictureMissing row.
  ASSERT_TRUE(engine::FileUtils::getInstance()->isFileExist(files->writable.file(stored)));
  engine::UserDefault* store = engine::UserDefault::getInstance();
  // An index that counts as a notice, so the path alone decides the outcome.
  store->setIntegerForKey("WEB_PIC_INDEX_0", 0);
  store->setStringForKey("WEB_PIC_FILE_PATH_0", stored);
  android_log::Capture log;
  start();
  renderer->render();
  EXPECT_NE(nullptr, dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene())) << "the launch scene";
  size_t lines = 0;
  for (const auto& line : log.lines())
    if (line.text.find("counts as none") != std::string::npos) ++lines;
  // Exactly one line: the refusal is reported, and rendering a frame does not report it again.
  EXPECT_EQ(lines, 1u);
}

INSTANTIATE_TEST_SUITE_P(Shell, RefusedStoredPath,
                         ::testing::Values(StoredPathCase{"LeavesTheFolder", StoredPathKind::LeavesTheFolder},
                                           StoredPathCase{"ThroughALink", StoredPathKind::ThroughALink},
                                           StoredPathCase{"ShadowsAShippedPicture", StoredPathKind::ShadowsAShippedPicture}),
                         [](const ::testing::TestParamInfo<StoredPathCase>& info) { return std::string(info.param.name); });

// [SECTION] game initialisation
class GameInitTest : public ShellJvmTest {
 protected:
  void SetUp() override {
    ShellJvmTest::SetUp();
    // Registered before start-up, so that the probe function the test scripts call is defined by
    // the time the main script runs.
    engine::ScriptHost::getInstance()->addRegisterCallback(&registerProbe);
  }
};

TEST_F(GameInitTest, RunsOnTheLaunchScenesSecondFrameOnlyAndNeverAgain) {
  files->writeMainScript("probe('main');\n");
  start();
  // A single frame brings the launch scene's count to 1, one short of the frame that starts the
  // script.
  renderer->render();
  auto* launch = dynamic_cast<LaunchScene*>(Director::getInstance()->getRunningScene());
  ASSERT_NE(nullptr, launch);
  EXPECT_TRUE(probes().empty());
  EXPECT_EQ(kLeftColour, pixel(100, 360)) << "the background is drawn before the initialisation";
  EXPECT_FALSE(engine::ScriptHost::getInstance()->isStarted());
  // The first of these eight frames is the scene's second and runs the main script; the other
  // seven are there to show that it does not run again.
  renderer->render(8);
  ASSERT_EQ(1u, probes().size());
  EXPECT_EQ("main", probes()[0].what);
  EXPECT_EQ(2, probes()[0].launchFrames) << "main script ran while the count was 2";
  // The count kept rising past 2 while the probe list stayed at one entry, so later frames did not
  // repeat the initialisation.
  EXPECT_GT(launch->getFrameCount(), 2);
  EXPECT_TRUE(engine::ScriptHost::getInstance()->isStarted());
  // The script host is the engine's script engine from now on.
  EXPECT_EQ(engine::ScriptHost::getInstance(), engine::ScriptEngineManager::getInstance()->getScriptEngine());
}

TEST_F(GameInitTest, RegistersTheZynNamespace) {
  // If Zyn were undefined, reading Zyn.Math would throw before probe was called, and the check on
  // the number of probes would fail.
  files->writeMainScript("probe(typeof Zyn + ':' + typeof Zyn.Math + ':' + typeof engine.Sprite);\n");
  start();
  renderer->render(4);
  ASSERT_EQ(1u, probes().size());
  EXPECT_EQ("object:function:function", probes()[0].what);
}

TEST_F(GameInitTest, BackgroundTellsTheScriptFirstAndForegroundLast) {
  files->writeMainScript(
      "function AppDidEnterBackground() { probe('background'); }\n"
      "function AppDidEnterForeground() { probe('foreground'); }\n");
  start();
  renderer->render(4);
  ASSERT_TRUE(engine::ScriptHost::getInstance()->isStarted());
  // Drops what start-up may have recorded, so the call lists below begin with the calls made by
  // the pause.
  engine::AudioEngine::getInstance()->clearCalls();
  // Starts as the opposite of the expected value, so a false below also proves that the observer
  // ran.
  bool animatingAtNotification = true;
  std::vector<std::string> audioAtNotification;
  engine::NotificationCenter::getInstance()->addObserver(this, engine::kEventComeToBackground, [&](engine::Ref*) {
    animatingAtNotification = Director::getInstance()->isAnimationRunning();
    audioAtNotification = engine::AudioEngine::getInstance()->callNames();
  });

  // The order required of a pause: the script's handler runs first, then the animation stops and
  // music and effects are paused, and the notification is posted last. The probe and the observer
  // each take a snapshot at their own moment to prove it.
  renderer->pause();
  ASSERT_EQ(1u, probes().size());
  EXPECT_EQ("background", probes()[0].what);
  EXPECT_TRUE(probes()[0].animating) << "told before the animation stops";
  EXPECT_TRUE(probes()[0].audio.empty()) << "told before the audio pauses";
  EXPECT_FALSE(Director::getInstance()->isAnimationRunning());
  std::vector<std::string> paused = {"pauseBackgroundMusic", "pauseAllEffects"};
  EXPECT_EQ(paused, engine::AudioEngine::getInstance()->callNames());
  EXPECT_FALSE(animatingAtNotification) << "the notification comes after the handler";
  EXPECT_EQ(paused, audioAtNotification);

  // Paused frames do nothing.
  unsigned frames = Director::getInstance()->getTotalFrames();
  renderer->render(2);
  EXPECT_EQ(frames, Director::getInstance()->getTotalFrames());

  // Resuming works in the opposite order: the animation and the audio are running again before the
  // script hears of it. The list of calls was not cleared since the pause, so the probe sees four
  // names, two from each direction.
  renderer->resume();
  ASSERT_EQ(2u, probes().size());
  EXPECT_EQ("foreground", probes()[1].what);
  EXPECT_TRUE(probes()[1].animating);
  EXPECT_EQ((std::vector<std::string>{"pauseBackgroundMusic", "pauseAllEffects", "resumeBackgroundMusic",
                                      "resumeAllEffects"}),
            probes()[1].audio)
      << "told after the audio resumed";
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

TEST_F(GameInitTest, MissingOrFailingLifecycleCallbacksAreHarmless) {
  // One callback of each bad kind: the foreground name holds a number, which cannot be called, and
  // the background function throws.
  files->writeMainScript("var AppDidEnterForeground = 5;\nfunction AppDidEnterBackground() { throw new Error('x'); }\n");
  start();
  renderer->render(4);
  renderer->pause();
  renderer->resume();
  EXPECT_TRUE(Director::getInstance()->isAnimationRunning());
  JSContext* cx = engine::ScriptHost::getInstance()->getGlobalContext();
  ASSERT_NE(nullptr, cx);
  // An exception left pending on the context would surface in the next unrelated script call, so
  // the failing handler's error must have been cleared.
  EXPECT_FALSE(JS_IsExceptionPending(cx));
  renderer->render();
}

// Two calls in a row may leave one log line naming the function between them, which shows that the
// second does no work.
TEST(AndroidMsgQueue, IsInstalledOnce) {
  android_log::Capture log;
  setAndroidMsgQuene();
  setAndroidMsgQuene();
  int lines = 0;
  for (const auto& l : log.lines())
    if (l.text.find("setAndroidMsgQuene") != std::string::npos) ++lines;
  EXPECT_EQ(1, lines);
}

// This test has no fixture and does not start the application, so it expects the hook to be in
// place on the director already.
TEST(Profile, HooksAreInertAndTheDirectorCallsThemEveryFrame) {
  EXPECT_FALSE(ZynProfile::m_signProfile);
  Director* d = Director::getInstance();
  EXPECT_EQ(&ZynProfile::ProfileMemoryUse, d->getFrameHook());
  unsigned frames = d->getTotalFrames();
  d->mainLoop(1.0f / 30);
  // One main loop pass with the hook set counts as exactly one frame.
  EXPECT_EQ(frames + 1, d->getTotalFrames());
  // With the profiling flag off, these direct calls have nothing to produce; it is enough that
  // they return.
  ZynProfile::BeginProfiling();
  ZynProfile::EndProfiling();
  ZynProfile::ProfileCPUUse(0.5f);
}

}  // namespace
