// The director's frame: its fixed order, scene switching, animation and ending, and the
// autorelease pool drained at the end of each frame.
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Drives Director::mainLoop by hand and compares the order of the events that reach one shared
// log. Scenes, autoreleased objects and the frame hook append through note(), which finds the
// running fixture's vector through this pointer. SetUp sets it, and TearDown clears it only after
// the director's reset, so whatever the reset destroys can still write to a live vector. Tests of
// scene changes first run a frame to bring the starting scene in, then clear the log to see what
// the change alone adds.
std::vector<std::string>* g_log = nullptr;

// Does nothing without a fixture, so an object destroyed outside a test does not write through a
// null pointer.
void note(const std::string& what) {
  if (g_log) g_log->push_back(what);
}

class RecordingScene : public Scene {
 public:
  // autorelease hands the only reference to the pool, so the caller has to give the scene to the
  // director, or retain it, before the frame ends.
  static RecordingScene* create(std::string name) {
    auto* s = new RecordingScene();
    s->m_name = std::move(name);
    s->init();
    s->autorelease();
    return s;
  }
  ~RecordingScene() override { note(m_name + ".destroyed"); }
  // The note comes after the base call here and before it in onExit and cleanup, so the entries
  // for entering and leaving enclose the time in which the scene is fully active.
  void onEnter() override {
    Scene::onEnter();
    note(m_name + ".enter");
  }
  void onExit() override {
    note(m_name + ".exit");
    Scene::onExit();
  }
  void cleanup() override {
    note(m_name + ".cleanup");
    Scene::cleanup();
  }
  void visit(const AffineTransform& t) override {
    note(m_name + ".visit");
    Scene::visit(t);
  }

 private:
  std::string m_name;
};

// Notes its destruction: tells when the pool let go of it.
class Mortal : public Ref {
 public:
  explicit Mortal(std::string name) : m_name(std::move(name)) {}
  ~Mortal() override { note(m_name + ".destroyed"); }

 private:
  std::string m_name;
};

class DirectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log = &m_log;
    m_director = Director::getInstance();
    m_director->setWinSizeInPoints(Size(480, 320));
  }
  void TearDown() override {
    m_director->setFrameHook(nullptr);
    Director::resetForTests();
    g_log = nullptr;
  }
  std::vector<std::string> m_log;
  Director* m_director = nullptr;
};

// Global because frameHook is a plain function without state of its own. The fixture does not
// empty it, so a test that reads it clears it first.
std::vector<float> g_hookDts;
void frameHook(float dt) {
  note("hook");
  g_hookDts.push_back(dt);
}

TEST_F(DirectorTest, FrameRunsItsStepsInTheFixedOrder) {
  // Only the address matters: it is the key of the scheduled update. The update is unscheduled at
  // the end, before this local and the references captured by the function go out of scope.
  int target = 0;
  // The scheduled function makes garbage, sets the next scene and checks the running one.
  m_director->getScheduler()->scheduleUpdate(&target, 0, false, [&](float dt) {
    note("update");
    (new Mortal("garbage"))->autorelease();
  });
  m_director->setFrameHook(&frameHook);
  // This only names the next scene. It enters during the frame, so "first.enter" still shows up
  // after the log is cleared.
  m_director->runWithScene(RecordingScene::create("first"));
  m_log.clear();
  g_hookDts.clear();

  // The update runs before the scene switch, so in this first frame it precedes "first.enter". The
  // garbage it makes outlives drawing and the hook and goes last, when the pool is drained.
  m_director->mainLoop(0.25f);
  EXPECT_EQ((std::vector<std::string>{"update", "first.enter", "first.visit", "hook", "garbage.destroyed"}), m_log);
  EXPECT_EQ(std::vector<float>{0.25f}, g_hookDts);
  EXPECT_EQ(0.25f, m_director->getDeltaTime());
  EXPECT_EQ(1u, m_director->getTotalFrames());

  m_log.clear();
  m_director->mainLoop(0.5f);
  EXPECT_EQ((std::vector<std::string>{"update", "first.visit", "hook", "garbage.destroyed"}), m_log);
  m_director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, AutoreleasedObjectsLiveUntilTheEndOfTheFrame) {
  auto* m = new Mortal("m");
  m->autorelease();
  EXPECT_TRUE(AutoreleasePool::getInstance()->contains(m));
  EXPECT_TRUE(m_log.empty());
  m_director->mainLoop(0.1f);
  EXPECT_EQ(std::vector<std::string>{"m.destroyed"}, m_log);
  // A retained object survives the drain with one reference fewer.
  auto* kept = new Mortal("kept");
  // new gives one reference and retain a second; the drain takes one back, and the remaining one
  // is dropped by the release at the end.
  kept->retain();
  kept->autorelease();
  m_director->mainLoop(0.1f);
  EXPECT_EQ(1u, kept->getReferenceCount());
  kept->release();
}

TEST_F(DirectorTest, ReplaceScenePutsTheNewOneInAtTheNextFrameAndReleasesTheOld) {
  Scene* a = RecordingScene::create("a");
  m_director->runWithScene(a);
  m_director->mainLoop(0.1f);
  m_log.clear();
  m_director->replaceScene(RecordingScene::create("b"));
  EXPECT_EQ(a, m_director->getRunningScene()) << "a runs until the next frame";
  m_director->mainLoop(0.1f);
  // The old scene is gone before the new one enters. The pool gave up its reference to a in the
  // first frame, so the switch drops the last one and the destructor runs there, not at the drain.
  EXPECT_EQ((std::vector<std::string>{"a.exit", "a.cleanup", "a.destroyed", "b.enter", "b.visit"}), m_log);
  EXPECT_EQ(1u, m_director->getSceneCount());
}

TEST_F(DirectorTest, PushAndPopKeepTheSceneBelowWithoutCleanup) {
  m_director->runWithScene(RecordingScene::create("a"));
  m_director->mainLoop(0.1f);
  m_director->pushScene(RecordingScene::create("b"));
  m_log.clear();
  m_director->mainLoop(0.1f);
  // Cleanup marks a scene leaving the stack for good: a gets none here because it will be entered
  // again, while b gets it when popped below.
  EXPECT_EQ((std::vector<std::string>{"a.exit", "b.enter", "b.visit"}), m_log);
  EXPECT_EQ(2u, m_director->getSceneCount());
  m_log.clear();
  m_director->popScene();
  m_director->mainLoop(0.1f);
  EXPECT_EQ((std::vector<std::string>{"b.exit", "b.cleanup", "b.destroyed", "a.enter", "a.visit"}), m_log);
}

TEST_F(DirectorTest, PoppingTheLastSceneEnds) {
  m_director->runWithScene(RecordingScene::create("a"));
  m_director->mainLoop(0.1f);
  // Popping only sets the ending flag. The next mainLoop tears the scene down and draws nothing,
  // which is why no visit is logged.
  m_director->popScene();
  EXPECT_TRUE(m_director->isEnding());
  m_log.clear();
  m_director->mainLoop(0.1f);
  EXPECT_TRUE(m_director->hasEnded());
  EXPECT_EQ(nullptr, m_director->getRunningScene());
  EXPECT_EQ((std::vector<std::string>{"a.exit", "a.cleanup", "a.destroyed"}), m_log);
}

TEST_F(DirectorTest, EndFromAnotherThreadTakesEffectAtTheNextFrame) {
  m_director->runWithScene(RecordingScene::create("a"));
  m_director->mainLoop(0.1f);
  // Joining first makes the flag visible to this thread. The scene itself is taken down by the
  // next mainLoop, on the thread that runs the frames.
  std::thread([this] { m_director->end(); }).join();
  EXPECT_TRUE(m_director->isEnding());
  m_director->mainLoop(0.1f);
  EXPECT_TRUE(m_director->hasEnded());
  EXPECT_FALSE(m_director->isAnimationRunning());
  unsigned frames = m_director->getTotalFrames();
  // Once ended, a further call is not even counted as a frame.
  m_director->mainLoop(0.1f);
  EXPECT_EQ(frames, m_director->getTotalFrames());
}

TEST_F(DirectorTest, StoppedAnimationFramesDoNothing) {
  int target = 0, updates = 0;
  m_director->getScheduler()->scheduleUpdate(&target, 0, false, [&](float) { ++updates; });
  m_director->runWithScene(RecordingScene::create("a"));
  EXPECT_TRUE(m_director->isAnimationRunning());
  m_director->mainLoop(0.1f);
  // Of the three frames so far only the first one counts, both for the updates and for the frame
  // total.
  m_director->stopAnimation();
  m_director->mainLoop(0.1f);
  m_director->mainLoop(0.1f);
  EXPECT_EQ(1, updates);
  EXPECT_EQ(1u, m_director->getTotalFrames());
  m_director->startAnimation();
  m_director->mainLoop(0.1f);
  EXPECT_EQ(2, updates);
  m_director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, PausedDirectorDrawsButDoesNotUpdate) {
  int target = 0, updates = 0;
  m_director->getScheduler()->scheduleUpdate(&target, 0, false, [&](float) { ++updates; });
  m_director->runWithScene(RecordingScene::create("a"));
  // Paused before the scene has entered: the switch still happens and the scene is drawn, only the
  // scheduled updates are held back.
  m_director->pause();
  m_log.clear();
  m_director->mainLoop(0.1f);
  EXPECT_EQ(0, updates);
  EXPECT_EQ((std::vector<std::string>{"a.enter", "a.visit"}), m_log);
  m_director->resume();
  // The flag keeps the length of the pause from reaching the updates as one long step.
  EXPECT_TRUE(m_director->isNextDeltaTimeZero());
  m_director->mainLoop(0.1f);
  EXPECT_EQ(1, updates);
  m_director->getScheduler()->unscheduleUpdate(&target);
}

TEST_F(DirectorTest, ClockDrivenFrameStartsWithDtZero) {
  m_director->setFrameHook(&frameHook);
  g_hookDts.clear();
  m_director->runWithScene(RecordingScene::create("a"));
  // The overload without an argument measures the time itself. The first frame has no earlier one
  // to measure from and gets 0; the second depends on the real clock, so only its sign is checked.
  m_director->mainLoop();
  m_director->mainLoop();
  ASSERT_EQ(2u, g_hookDts.size());
  EXPECT_EQ(0.0f, g_hookDts[0]);
  EXPECT_GE(g_hookDts[1], 0.0f);
}

TEST_F(DirectorTest, SettingsKeepTheirValues) {
  EXPECT_EQ(nullptr, m_director->getOpenGLView());
  m_director->setAnimationInterval(1.0 / 30);
  EXPECT_EQ(1.0 / 30, m_director->getAnimationInterval());
  m_director->setContentScaleFactor(2.0f);
  EXPECT_EQ(2.0f, m_director->getContentScaleFactor());
  // Pixels are points times the scale factor: 480 * 2 = 960 and 320 * 2 = 640. The visible size
  // stays in points.
  EXPECT_EQ(Size(960, 640), m_director->getWinSizeInPixels());
  EXPECT_EQ(Size(480, 320), m_director->getVisibleSize());
  m_director->setDisplayStats(true);
  EXPECT_TRUE(m_director->isDisplayStats());
  EXPECT_EQ(nullptr, m_director->exceptionLogHook);
  // Only y is flipped, against the height of 320 points: 320 - 20 = 300, and 320 - 300 = 20 on the
  // way back.
  EXPECT_EQ(Vec2(10, 300), m_director->convertToGL(Vec2(10, 20)));
  EXPECT_EQ(Vec2(10, 20), m_director->convertToUI(Vec2(10, 300)));
}

TEST_F(DirectorTest, StatisticsAverageOverHalfASecond) {
  m_director->runWithScene(RecordingScene::create("a"));
  // 16 frames of 1/30 s add up to about 0.533 s, clearly past the half second. 15 frames would
  // land on 0.5 s only up to rounding, and the average might not be taken yet.
  for (int i = 0; i < 16; ++i) m_director->mainLoop(1.0f / 30);
  EXPECT_NEAR(30.0f, m_director->getFrameRate(), 0.5f);
}

}  // namespace
