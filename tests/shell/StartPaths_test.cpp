// The start paths without a caller: string helpers, the update-screen state machine and the
// restart entry.
#include "Classes/CUtil.h"
#include "Classes/GameApplication.h"
#include "Classes/RestartSignal.h"
#include "Classes/ZynGradeState.h"
#include "Classes/ZynUpgradeFSM.h"
#include "Classes/update/ZynAssetsMgr.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/base/ScriptEngineManager.h"
#include "engine/script/ScriptHost.h"
#include "support/GlFixture.h"

#include <gtest/gtest.h>
#include "support/RowName.h"
#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <jsapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using engine::AutoreleasePool;
using engine::Director;

namespace {

// ---- CUtil ------------------------------------------------------------------------------------

struct ReplaceCase {
  // Names the row; the test body reads only the other four fields.
  const char* label;
  const char* text;
  const char* search;
  const char* replacement;
  const char* expected;
};

class ReplaceAllTable : public ::testing::TestWithParam<ReplaceCase> {};

// Matches are taken from the left and the search resumes behind the inserted text. "aaa" with "aa"
// to "b" uses up the first two letters and leaves one "a", giving "ba". Resuming inside the
// inserted text would never end for "a" to "aa", since each replacement holds a new match.
TEST_P(ReplaceAllTable, ReplacesLeftToRightNeverSearchingReplacements) {
  std::string text = GetParam().text;
  CUtil::ReplaceAll(text, GetParam().search, GetParam().replacement);
  EXPECT_EQ(text, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(CUtil, ReplaceAllTable,
                         ::testing::Values(ReplaceCase{"replacement holding the search", "aa", "a", "aa", "aaaa"},
                                           ReplaceCase{"empty replacement", "a-b-c", "-", "", "abc"},
                                           ReplaceCase{"overlapping matches", "aaa", "aa", "b", "ba"},
                                           ReplaceCase{"no match", "xyz", "q", "r", "xyz"},
                                           ReplaceCase{"empty search leaves the text", "abc", "", "zz", "abc"},
                                           ReplaceCase{"empty text", "", "a", "b", ""},
                                           ReplaceCase{"placeholders doubled", "{0}{0}", "{0}", "{0}{0}", "{0}{0}{0}{0}"}),
                         testsupport::RowName());

// Placeholders are chosen by index, not by their place in the text, and one index may occur more
// than once. Only -1 ends the arguments; other negative numbers such as -5 are printed.
TEST(StrFormat, SubstitutesInOrderUntilMinusOne) {
  EXPECT_EQ(CUtil::StrFormat("{0}-{1}-{0}", 7, 8, -1), "7-8-7");
  // The first integer is already the end marker, so the 8 behind it is not used and each
  // placeholder stays as text.
  EXPECT_EQ(CUtil::StrFormat("{0}-{1}-{0}", -1, 8), "{0}-{1}-{0}");
  // {1} takes 2 and {0} takes 1, giving "21"; the 3 stands behind the marker and is ignored.
  EXPECT_EQ(CUtil::StrFormat("{1}{0}", 1, 2, -1, 3), "21");
  EXPECT_EQ(CUtil::StrFormat("{0}/{1}/{2}", -5, 0, 2147483647, -1), "-5/0/2147483647");
  // 5 has index 1, which the text does not name, so it is dropped without shifting the others.
  EXPECT_EQ(CUtil::StrFormat("{0} {2}", 4, 5, 6, -1), "4 6");
  EXPECT_EQ(CUtil::StrFormat(nullptr, 1, -1), "");
}

// A placeholder whose index has no argument is left in the text: 1 and 2 fill {0} and {1}, and
// "{2}" stays.
TEST(StrFormat, WithoutTheEndMarkerStopsAtTheLastIntegerGiven) {
  EXPECT_EQ(CUtil::StrFormat("{0}{1}{2}", 1, 2), "12{2}");
  EXPECT_EQ(CUtil::StrFormat("{0}", 9), "9");
}

struct SplitCase {
  const char* label;
  const char* text;
  const char* delimiters;
  std::vector<std::string> pieces;
};

class StrSplitTable : public ::testing::TestWithParam<SplitCase> {};

// The delimiter string is a set of characters, not one separator: "; " splits "a;b c" at the
// semicolon and at the space. Runs of delimiters count as one, and an empty set returns the whole
// text as a single piece.
TEST_P(StrSplitTable, NeverProducesEmptyPieces) {
  // The old entry must be gone afterwards, which shows that StrSplit replaces the contents of the
  // vector and does not add to them.
  std::vector<std::string> out = {"stale"};
  CUtil::StrSplit(GetParam().text, GetParam().delimiters, out);
  EXPECT_EQ(out, GetParam().pieces);
}

INSTANTIATE_TEST_SUITE_P(CUtil, StrSplitTable,
                         ::testing::Values(SplitCase{"leading, doubled and trailing delimiters", ",a,,b,", ",", {"a", "b"}},
                                           SplitCase{"any of several delimiters", "a;b c", "; ", {"a", "b", "c"}},
                                           SplitCase{"no delimiter in the text", "abc", ",", {"abc"}},
                                           SplitCase{"only delimiters", ",,,", ",", {}},
                                           SplitCase{"empty text", "", ",", {}},
                                           SplitCase{"no delimiters", "a,b", "", {"a,b"}}),
                         testsupport::RowName());

// ---- the state machine ----------------------------------------------------------------------

std::string tempDir(const char* name) {
  // An unset variable and an empty one both fall back to /tmp.
  const char* base = std::getenv("GAME_TEST_TMP");
  // The process id keeps test processes running at the same time out of each other's directories.
  std::filesystem::path dir = std::filesystem::path(base && *base ? base : "/tmp") /
                              (std::string(name) + "-" + std::to_string(::getpid()));
  // A directory left by an earlier process with the same id would bring old scripts into the test,
  // so it is emptied first.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // The separator at the end is part of the result because callers append names directly, as in
  // m_root + "js".
  return dir.string() + "/";
}

// Writes its enter and leave calls into a log owned by the test. Several states can share one log,
// so the order of calls across states can be compared as one list. The log must outlive the
// states, since a purge of the machine still calls OnLeaveState.
class RecordingState : public ZynGradeState {
 public:
  // The returned state belongs to the autorelease pool; a test that uses it after clearing the
  // pool has to retain it first.
  static RecordingState* make(std::vector<std::string>* log, const char* name) {
    auto* s = new RecordingState(log, name);
    s->InitData();
    s->autorelease();
    return s;
  }
  RecordingState(std::vector<std::string>* log, const char* name) : m_log(log), m_name(name) {}
  bool OnEnterState() override {
    m_log->push_back(std::string("enter ") + m_name);
    return true;
  }
  void OnLeaveState() override { m_log->push_back(std::string("leave ") + m_name); }

 private:
  std::vector<std::string>* m_log;
  // Only the pointer is kept, so the name must live as long as the state; the tests pass literals.
  const char* m_name;
};

class UpgradeFsmTest : public ::testing::Test {
 protected:
  // UserDefault is dropped after the paths are set, so that an instance made under an earlier
  // test's directory is not used again.
  void SetUp() override {
    m_root = tempDir("startpaths");
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_root);
    engine::FileUtils::getInstance()->setWritablePath(tempDir("startpaths-w"));
    engine::UserDefault::destroyInstance();
  }
  // The machine is purged first, because that still calls into its current state. The script
  // engine is taken out of the manager before the host is shut down, so the manager does not keep
  // a stopped host. The pool is emptied before the director is reset.
  void TearDown() override {
    ZynUpgradeFSM::purgeSharedUpgradeMgr();
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    engine::ScriptHost::getInstance()->shutdown();
    AutoreleasePool::getInstance()->clear();
    Director::resetForTests();
    engine::UserDefault::destroyInstance();
  }
  std::string m_root;
};

// Asking twice gives the same machine. It has its scene from the start but no current state until
// the first ChangeState, and a purge sets the shared pointer back to null.
TEST_F(UpgradeFsmTest, SharedMachineHasASceneAndIsMadeOnce) {
  ZynUpgradeFSM* fsm = ZynUpgradeFSM::sharedUpgradeMgr();
  ASSERT_NE(fsm, nullptr);
  EXPECT_EQ(ZynUpgradeFSM::sharedUpgradeMgr(), fsm);
  EXPECT_EQ(ZynUpgradeFSM::ms_pSharedFSM, fsm);
  ASSERT_NE(fsm->getStateScene(), nullptr);
  EXPECT_EQ(fsm->getCurState(), nullptr);
  ZynUpgradeFSM::purgeSharedUpgradeMgr();
  EXPECT_EQ(ZynUpgradeFSM::ms_pSharedFSM, nullptr);
}

// A real GL view of the update screen's size, and the game's background picture (the engine's
// decoder reads the PNG content whatever the name's extension).
class GradeStateTest : public testsupport::GlFixture {
 protected:
  // With a view of 480 by 320 the centre is (240, 160), the position expected of the background.
  GradeStateTest() : testsupport::GlFixture(480, 320) {}
  void SetUp() override {
    testsupport::GlFixture::SetUp();
    writePicture("upgrade/startbg.jpg", 40, 20, testsupport::fillRgba(40, 20, {255, 0, 0, 255}));
  }
};

TEST_F(GradeStateTest, StateCarriesALayerWithItsBackground) {
  ZynGradeState* state = ZynGradeState::Create();
  ASSERT_NE(state, nullptr);
  engine::Layer* layer = state->getStateLayer();
  ASSERT_NE(layer, nullptr);
  // The next line takes child 0, so the test must stop here if there is none.
  ASSERT_EQ(layer->getChildrenCount(), 1u) << "the background sprite";
  auto* background = dynamic_cast<engine::Sprite*>(layer->getChildren()[0]);
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->getPosition(), engine::Vec2(240, 160));
  EXPECT_EQ(background->getContentSize(), engine::Size(40, 20)) << "the picture, not a replacement";
  EXPECT_TRUE(state->EnterState());
  // Drawn centred on (240, 160).
  scene()->addChild(layer);
  drawFrames(1);
  EXPECT_EQ(pixelAt(240, 160), (testsupport::Rgba8{255, 0, 0, 255}));
  // The 40 by 20 picture centred on (240, 160) covers x from 220 to 260 and y from 150 to 170.
  // (221, 151) is therefore just inside its lower left corner, and x = 218 is just outside.
  EXPECT_EQ(pixelAt(221, 151), (testsupport::Rgba8{255, 0, 0, 255}));
  EXPECT_NE(pixelAt(218, 160), (testsupport::Rgba8{255, 0, 0, 255})) << "left of the picture";
}

TEST_F(UpgradeFsmTest, ChangeStateLeavesRemovesEntersAdds) {
  std::vector<std::string> log;
  ZynUpgradeFSM* fsm = ZynUpgradeFSM::sharedUpgradeMgr();
  engine::Scene* scene = fsm->getStateScene();
  RecordingState* a = RecordingState::make(&log, "a");
  RecordingState* b = RecordingState::make(&log, "b");
  a->retain();
  b->retain();
  AutoreleasePool::getInstance()->clear();  // from here only the test and the machine hold them

  fsm->ChangeState(a);
  EXPECT_EQ(fsm->getCurState(), a);
  EXPECT_EQ(a->getStateLayer()->getParent(), scene);
  // One reference is the test's and the other the machine's. The count stays exact only because
  // the pool was emptied before.
  EXPECT_EQ(a->getReferenceCount(), 2u);

  fsm->ChangeState(b);
  EXPECT_EQ(a->getStateLayer()->getParent(), nullptr);
  EXPECT_EQ(b->getStateLayer()->getParent(), scene);
  // The machine has given up its reference to the state it left; the test's own remains.
  EXPECT_EQ(a->getReferenceCount(), 1u);
  EXPECT_EQ(b->getReferenceCount(), 2u);

  // The current state again: left and entered again, its layer re-added, nothing released.
  fsm->ChangeState(b);
  EXPECT_EQ(b->getReferenceCount(), 2u);
  EXPECT_EQ(b->getStateLayer()->getParent(), scene);
  // Entering the same state again must not leave its layer in the scene twice.
  EXPECT_EQ(scene->getChildren().size(), 1u);

  // Null is a valid target: the current state is left, its layer removed and its reference
  // released, and nothing is entered.
  fsm->ChangeState(nullptr);
  EXPECT_EQ(fsm->getCurState(), nullptr);
  EXPECT_TRUE(scene->getChildren().empty());
  EXPECT_EQ(b->getReferenceCount(), 1u);

  // The four changes were to a, b, b and null. The repeated b gives the middle "leave b", "enter
  // b", and null gives the last "leave b". The old state is left before the new one is entered.
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a", "enter b", "leave b", "enter b", "leave b"}));
  a->release();
  b->release();
}

// The purge has to end the current state properly, with OnLeaveState called and the machine's
// reference given back, although no other state follows.
TEST_F(UpgradeFsmTest, PurgeLeavesTheCurrentStateAndReleasesIt) {
  std::vector<std::string> log;
  RecordingState* a = RecordingState::make(&log, "a");
  a->retain();
  ZynUpgradeFSM::sharedUpgradeMgr()->ChangeState(a);
  ZynUpgradeFSM::purgeSharedUpgradeMgr();
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "leave a"}));
  // Until here the pool still holds the reference from make(). Of the three references (make, the
  // test, the machine) the purge drops one and this clear another, so 1 must remain.
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(a->getReferenceCount(), 1u);
  a->release();
}

TEST_F(UpgradeFsmTest, StartRunsTheStateSceneAndSetsTheExtensionPath) {
  ZynUpgradeFSM* fsm = ZynUpgradeFSM::sharedUpgradeMgr();
  fsm->StartFSM();
  // The running scene is looked at after one turn of the main loop, in which the director can take
  // up the scene StartFSM gave it.
  Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(Director::getInstance()->getRunningScene(), fsm->getStateScene());
  EXPECT_NE(ZynAssetsMgr::PeekInstance(), nullptr);
}

// EnterGame needs a started script host and js/main.js below the resource root. It ends both the
// machine and the assets manager.
TEST_F(UpgradeFsmTest, EnterGameRunsMainScriptAndEndsTheMachine) {
  std::filesystem::create_directories(m_root + "js");
  std::ofstream(m_root + "js/main.js") << "var enteredGame = 42;";
  ASSERT_TRUE(engine::ScriptHost::getInstance()->start());
  ZynUpgradeFSM* fsm = ZynUpgradeFSM::sharedUpgradeMgr();
  // The local pointer is not used after this call, because the machine has ended itself; the
  // checks go through the static pointer instead.
  fsm->EnterGame();
  EXPECT_EQ(ZynUpgradeFSM::ms_pSharedFSM, nullptr);
  EXPECT_EQ(ZynAssetsMgr::PeekInstance(), nullptr);
  EXPECT_EQ(engine::ScriptEngineManager::getInstance()->getScriptEngine(), engine::ScriptHost::getInstance());
  JS::RootedValue v(engine::ScriptHost::getInstance()->getGlobalContext());
  // Reading the variable back through the host shows that main.js ran, and in the same global
  // object that later scripts use.
  ASSERT_TRUE(engine::ScriptHost::getInstance()->evalString("enteredGame", &v));
  EXPECT_EQ(v.toInt32(), 42);
}

// ---- handle_signal -----------------------------------------------------------------------------

TEST_F(UpgradeFsmTest, RestartTogglesBetweenStartingTheHostAndRunningHello) {
  // The script counts its own runs. The typeof test lets the first run start from 0, when the
  // variable has no number yet.
  std::ofstream(m_root + "hello.js") << "var helloRuns = (typeof helloRuns === 'number' ? helloRuns : 0) + 1;";
  engine::ScriptHost* host = engine::ScriptHost::getInstance();
  ASSERT_FALSE(host->isStarted());
  handle_signal(2);
  EXPECT_TRUE(host->isStarted());
  handle_signal(2);  // runs hello.js
  handle_signal(2);  // starts again (already started: nothing more)
  handle_signal(2);  // hello.js again
  JS::RootedValue v(host->getGlobalContext());
  ASSERT_TRUE(host->evalString("helloRuns", &v));
  // Calls two and four ran the script. The count also shows that the third call kept the script
  // globals: with a fresh global object it would be 1.
  EXPECT_EQ(v.toInt32(), 2);
}

// With a running scene the entry takes another path: it goes back to the root scene and leaves the
// script host alone. The depth is checked after one more turn of the main loop.
TEST_F(UpgradeFsmTest, RestartWithARunningScenePopsToTheRoot) {
  Director* d = Director::getInstance();
  engine::Scene* root = engine::Scene::create();
  d->runWithScene(root);
  d->mainLoop(1.0f / 30.0f);
  d->pushScene(engine::Scene::create());
  d->mainLoop(1.0f / 30.0f);
  d->pushScene(engine::Scene::create());
  d->mainLoop(1.0f / 30.0f);
  ASSERT_EQ(d->getSceneCount(), 3u);
  handle_signal(15);
  d->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(d->getSceneCount(), 1u);
  EXPECT_EQ(d->getRunningScene(), root);
  EXPECT_FALSE(engine::ScriptHost::getInstance()->isStarted()) << "a running scene only pops";
}

}  // namespace

namespace {

// ---- appDidGetPushToken ----------------------------------------------------------------------

class PushTokenTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine::ScriptHost::getInstance()->start()); }
  void TearDown() override { engine::ScriptHost::getInstance()->shutdown(); }
  // Runs the source and returns its result as UTF-8 text whatever its type, so that tests can
  // compare plain strings. The value and the string are rooted because the conversions can trigger
  // a garbage collection.
  std::string eval(const std::string& source) {
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    JS::RootedValue v(host->getGlobalContext());
    EXPECT_TRUE(host->evalString(source, &v));
    JS::RootedString s(host->getGlobalContext(), JS::ToString(host->getGlobalContext(), v));
    JS::UniqueChars chars = JS_EncodeStringToUTF8(host->getGlobalContext(), s);
    return chars ? chars.get() : "";
  }
};

// The typeof prefix shows that a null token arrives as an empty string and not as null or
// undefined. The callback returns 5 to show that a return value does no harm.
TEST_F(PushTokenTest, TheScriptCallbackGetsTheToken) {
  eval("var got = []; function AppDidGetPushToken(t) { got.push(typeof t + ':' + t); return 5; }");
  GameApplication::appDidGetPushToken("tok-\xC3\xA9-1");
  GameApplication::appDidGetPushToken(nullptr);
  EXPECT_EQ(eval("got.join('|')"), "string:tok-\xC3\xA9-1|string:");
}

// A token is outside input: bytes that are not UTF-8 reach the callback as U+FFFD, as every other
// native text does, and nothing goes to the error reporter (whose first report of a run is the
// one sent to the report server).
TEST_F(PushTokenTest, ATokenThatIsNotUtf8ReachesTheCallbackWithReplacementCharacters) {
  // The reporter is a lambda without captures, so it can reach only a static list. The list
  // outlives the test and is cleared for repeated runs.
  static std::vector<std::string> reported;
  reported.clear();
  engine::ScriptHost::getInstance()->setErrorReporter(
      [](JSContext*, const char* message, JSErrorReport*) { reported.push_back(message ? message : ""); });
  eval("var got = []; function AppDidGetPushToken(t) { got.push(t); }");
  // 0xFF can never occur in UTF-8, and 0xC3 announces a second byte that does not follow. Each
  // becomes one U+FFFD.
  GameApplication::appDidGetPushToken("tok-\xFF-\xC3");
  // The comparison is made inside the script, so the encoding back to UTF-8 cannot hide a
  // difference.
  EXPECT_EQ(eval("got.length + ':' + (got[0] === 'tok-\\uFFFD-\\uFFFD')"), "1:true");
  // The message is built only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(reported.empty()) << reported.front();
  engine::ScriptHost::getInstance()->setErrorReporter(nullptr);
}

TEST_F(PushTokenTest, WithoutTheCallbackNothingHappens) {
  GameApplication::appDidGetPushToken("tok");
  // The call must not define the missing function as a side effect either.
  EXPECT_EQ(eval("typeof AppDidGetPushToken"), "undefined");
}

// Uses no fixture, since PushTokenTest would start the host. The test passes if the call simply
// returns.
TEST(PushTokenNoHost, WithoutAStartedHostNothingHappens) {
  ASSERT_FALSE(engine::ScriptHost::getInstance()->isStarted());
  GameApplication::appDidGetPushToken("tok");
}

}  // namespace
