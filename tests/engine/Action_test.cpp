// Actions with explicit dt: the interval step semantics (first step, clamping, zero duration),
// the composite actions, the action manager's bookkeeping and the follow action.
#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/actions/FollowAction.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <ostream>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records every progress value it is given.
class Probe : public ActionInterval {
 public:
  // The caller gets only an autorelease reference, so the pointer stays valid until the pool is
  // cleared, unless a manager or a composite action has retained it.
  static Probe* create(float duration) {
    auto* p = new Probe();
    p->initWithDuration(duration);
    p->autorelease();
    return p;
  }
  // Only records: the target is left alone, so the list shows exactly what the driving step or
  // composite action passed in, repeated values included.
  void update(float t) override { progress.push_back(t); }
  // Forwards to the base after counting, so the ordinary end of an action still takes place.
  void stop() override {
    ++stops;
    ActionInterval::stop();
  }
  std::vector<float> progress;
  int stops = 0;
};

// The three vectors run in parallel: dts[i] is the step given, progress[i] the value update
// receives for it, and doneAfter[i] the state of isDone right afterwards. They need equal lengths,
// since a step makes one update call.
struct StepCase {
  const char* name;
  float duration;
  std::vector<float> dts;
  std::vector<float> progress;
  std::vector<bool> doneAfter;
};
// Test names and failure messages show the case name.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class IntervalStep : public ::testing::TestWithParam<StepCase> {};

// Calls step directly, without a manager, so nothing removes the action once it is done and the
// caller decides how many steps it gets.
TEST_P(IntervalStep, ProgressFollowsTheClassicSemantics) {
  const StepCase& c = GetParam();
  Node* target = Node::create();
  Probe* p = Probe::create(c.duration);
  p->startWithTarget(target);
  std::vector<bool> done;
  for (float dt : c.dts) {
    p->step(dt);
    done.push_back(p->isDone());
  }
  // Exact float comparison is fine here because the progress values are multiples of a quarter,
  // which binary floats hold without rounding.
  EXPECT_EQ(c.progress, p->progress);
  EXPECT_EQ(c.doneAfter, done);
  // Frees the node and the probe, so it has to come after the last read of p.
  AutoreleasePool::getInstance()->clear();
}

// In the first case the 0.5 is dropped, then 0.25, 0.25 and 0.5 add up to 0.25, 0.5 and 1.0. In
// the last case time never advances, so even a zero-length action stays at 0 and is not done;
// dividing by a true zero would give NaN instead.
INSTANTIATE_TEST_SUITE_P(
    Actions, IntervalStep,
    ::testing::Values(
        // The first step ignores its dt: elapsed becomes 0.
        StepCase{"FirstStepIgnoresItsDt", 1.0f, {0.5f, 0.25f, 0.25f, 0.5f}, {0.0f, 0.25f, 0.5f, 1.0f},
                 {false, false, false, true}},
        // Progress is clamped to 1 when a step overshoots the duration.
        StepCase{"OvershootClampsToOne", 1.0f, {0.0f, 0.75f, 0.75f}, {0.0f, 0.75f, 1.0f}, {false, false, true}},
        // Negative dt cannot take progress below 0.
        StepCase{"NegativeDtClampsToZero", 1.0f, {0.0f, -0.5f}, {0.0f, 0.0f}, {false, false}},
        // Zero duration: progress 0 on the first step, 1 on the next, then done.
        StepCase{"ZeroDurationTakesTwoSteps", 0.0f, {0.25f, 0.25f}, {0.0f, 1.0f}, {false, true}},
        StepCase{"ZeroDurationWithZeroDt", 0.0f, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {false, false, false}}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The node is retained as well as autoreleased because several tests clear the pool midway and go
// on using it.
class ActionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_node = Node::create();
    m_node->retain();
    m_node->onEnter();  // running, so actions are not paused
  }
  // The manager belongs to the Director singleton and outlives a single test. The node therefore
  // exits and is cleaned up before its last release, so that its actions do not run on into the
  // next test.
  void TearDown() override {
    m_node->onExit();
    m_node->cleanup();
    m_node->release();
    AutoreleasePool::getInstance()->clear();
  }
  ActionManager* manager() { return Director::getInstance()->getActionManager(); }
  // Advances actions only, by a chosen dt, so results do not depend on a real clock.
  void frame(float dt) { manager()->update(dt); }
  Node* m_node = nullptr;
};

// The smallest duration is FLT_EPSILON rather than 0, which keeps elapsed divided by duration
// defined. Other durations come back unchanged.
TEST_F(ActionTest, ZeroDurationGetterReportsEpsilon) {
  EXPECT_EQ(FLT_EPSILON, DelayTime::create(0.0f)->getDuration());
  EXPECT_EQ(0.5f, DelayTime::create(0.5f)->getDuration());
}

TEST_F(ActionTest, ManagerStepsUntilDoneThenStopsAndForgets) {
  Probe* p = Probe::create(0.5f);
  m_node->runAction(p);
  EXPECT_EQ(1u, m_node->numberOfRunningActions());
  EXPECT_EQ(m_node, p->getTarget());
  frame(0.25f);  // first step: 0
  frame(0.25f);  // 0.5
  frame(0.25f);  // 1, done
  EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f}), p->progress);
  EXPECT_EQ(1, p->stops);
  EXPECT_EQ(0u, m_node->numberOfRunningActions());
  // Stopping clears the current target but keeps the original one. Reading p is still valid after
  // the manager has dropped it, because the autorelease pool has not been cleared yet.
  EXPECT_EQ(nullptr, p->getTarget());
  EXPECT_EQ(m_node, p->getOriginalTarget());
  frame(0.25f);
  EXPECT_EQ(3u, p->progress.size());
}

TEST_F(ActionTest, ManagerHoldsItsActionsAndTargets) {
  Probe* p = Probe::create(1.0f);
  Node* other = Node::create();
  // Taken before runAction so that the check below measures only what the manager adds, whatever
  // the pool already holds.
  unsigned before = other->getReferenceCount();
  other->runAction(p);
  EXPECT_EQ(before + 1, other->getReferenceCount());
  AutoreleasePool::getInstance()->clear();  // the probe and `other` lose their autorelease reference
  EXPECT_EQ(1u, p->getReferenceCount());
  EXPECT_EQ(1u, other->getReferenceCount());
  other->stopAllActions();  // releases both: nothing else holds them
}

TEST_F(ActionTest, PausedTargetKeepsItsActionsWithoutSteps) {
  Probe* p = Probe::create(1.0f);
  m_node->runAction(p);
  m_node->pauseSchedulerAndActions();
  frame(0.5f);
  EXPECT_TRUE(p->progress.empty());
  m_node->resumeSchedulerAndActions();
  // Paused time is not made up: this is the action's first step, so it reports 0 although two
  // half-second frames have passed.
  frame(0.5f);
  EXPECT_EQ(std::vector<float>{0.0f}, p->progress);
}

TEST_F(ActionTest, ActionsByTag) {
  Probe* p = Probe::create(1.0f);
  p->setTag(7);
  m_node->runAction(p);
  EXPECT_EQ(p, m_node->getActionByTag(7));
  EXPECT_EQ(nullptr, m_node->getActionByTag(8));
  m_node->stopActionByTag(7);
  EXPECT_EQ(nullptr, m_node->getActionByTag(7));
  EXPECT_EQ(0, p->stops) << "removal does not call stop";
}

// The callback removes the very node whose action is being stepped. The manager has to keep the
// action and its target usable until the step returns, or the sequence would continue in freed
// memory.
TEST_F(ActionTest, AnActionMayRemoveItsOwnTargetFromInsideItsStep) {
  Node* parent = Node::create();
  parent->retain();
  parent->onEnter();
  Node* child = Node::create();
  parent->addChild(child);
  bool ran = false;
  child->runAction(Sequence::createWithTwoActions(DelayTime::create(0.0f), CallFunc::create([&] {
                                                    ran = true;
                                                    child->removeFromParentAndCleanup(true);
                                                  })));
  // Leaves the parent and the manager as the child's only owners, so the removal inside the
  // callback really gives up the last outside reference.
  AutoreleasePool::getInstance()->clear();
  // The first frame only yields progress 0; a later one ends the zero-length delay and reaches the
  // callback.
  for (int i = 0; i < 3; ++i) frame(0.1f);
  EXPECT_TRUE(ran);
  EXPECT_EQ(0u, parent->getChildrenCount());
  parent->onExit();
  parent->release();
}

TEST_F(ActionTest, SequenceRunsEachActionThroughItsEnd) {
  Probe* a = Probe::create(1.0f);
  Probe* b = Probe::create(1.0f);
  // The two halves share a duration of 2, so the switch is at t 0.5. At t 0.75, a is still short
  // of its end and gets a final 1 and a stop before b starts at (0.75 - 0.5) / 0.5 = 0.5. That is
  // why b never sees 0.
  m_node->runAction(Sequence::create({a, b}));
  frame(0.0f);   // 0
  frame(0.5f);   // t 0.25 -> a 0.5
  frame(1.0f);   // t 0.75 -> a finished (1), b 0.5
  frame(1.0f);   // t 1 -> b 1
  EXPECT_EQ((std::vector<float>{0.0f, 0.5f, 1.0f}), a->progress);
  EXPECT_EQ((std::vector<float>{0.5f, 1.0f}), b->progress);
  EXPECT_EQ(1, a->stops);
  EXPECT_EQ(1, b->stops);
  EXPECT_EQ(0u, m_node->numberOfRunningActions());
}

TEST_F(ActionTest, SequenceSkippedOverInOneStepStillRunsTheFirstAction) {
  Probe* a = Probe::create(1.0f);
  Probe* b = Probe::create(1.0f);
  Sequence* s = Sequence::createWithTwoActions(a, b);
  s->startWithTarget(m_node);
  // The very first update lands beyond the split at 0.5. The first action must still receive its
  // final 1, or a move or callback placed there would be lost.
  s->update(0.75f);
  EXPECT_EQ(std::vector<float>{1.0f}, a->progress);
  EXPECT_EQ(std::vector<float>{0.5f}, b->progress);
}

TEST_F(ActionTest, CallFuncsInASequenceRunOnceEachInOrder) {
  std::vector<std::string> calls;
  m_node->runAction(Sequence::create({CallFunc::create([&] { calls.push_back("one"); }), DelayTime::create(0.5f),
                                      CallFunc::create([&](Node* n) { calls.push_back(n ? "two" : "null"); })}));
  // Six frames cover more than the half-second delay, so a callback that ran again after its turn
  // would show up as an extra entry.
  for (int i = 0; i < 6; ++i) frame(0.25f);
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), calls);
}

TEST_F(ActionTest, RepeatForeverRestartsWithoutStopAndCarriesTheOvershoot) {
  Probe* p = Probe::create(1.0f);
  RepeatForever* r = RepeatForever::create(p);
  m_node->runAction(r);
  frame(0.0f);   // 0
  frame(0.75f);  // 0.75
  // Elapsed reaches 1.25, so 0.25 is left over. The restarted action is first stepped with 0,
  // because a first step ignores its dt and would otherwise swallow the overshoot.
  frame(0.5f);   // 1 (done) -> restart: 0, then the 0.25 overshoot
  EXPECT_EQ((std::vector<float>{0.0f, 0.75f, 1.0f, 0.0f, 0.25f}), p->progress);
  EXPECT_EQ(0, p->stops);
  EXPECT_FALSE(r->isDone());
  EXPECT_EQ(1u, m_node->numberOfRunningActions());
}

TEST_F(ActionTest, RepeatRunsTheGivenNumberOfTimes) {
  int calls = 0;
  m_node->runAction(Repeat::create(Sequence::createWithTwoActions(DelayTime::create(0.5f), CallFunc::create([&] { ++calls; })), 3));
  // Three rounds of 0.5 take 1.5 seconds plus the ignored first step; the remaining frames would
  // reveal a fourth round.
  for (int i = 0; i < 20; ++i) frame(0.25f);
  EXPECT_EQ(3, calls);
  EXPECT_EQ(0u, m_node->numberOfRunningActions());
}

TEST_F(ActionTest, MoveActionsAddUpOnOneNode) {
  m_node->setPosition(10, 10);
  m_node->runAction(MoveBy::create(1.0f, Vec2(100, 0)));
  m_node->runAction(MoveBy::create(1.0f, Vec2(0, 50)));
  frame(0.0f);
  frame(0.5f);
  // At half time the first move adds 50 to x and the second 25 to y. Each must add to the position
  // it finds: writing its own start plus offset would erase the other's share.
  EXPECT_EQ(Vec2(60, 35), m_node->getPosition());
  frame(0.5f);
  EXPECT_EQ(Vec2(110, 60), m_node->getPosition());
}

TEST_F(ActionTest, MoveToEndsAtItsPosition) {
  m_node->setPosition(100, 100);
  m_node->runAction(MoveTo::create(1.0f, Vec2(0, 200)));
  frame(0.0f);
  frame(0.25f);
  // A quarter of the way: 100 - 25 = 75 and 100 + 25 = 125. The 5 second frame that follows
  // overshoots and must still land exactly on the goal.
  EXPECT_EQ(Vec2(75, 125), m_node->getPosition());
  frame(5.0f);
  EXPECT_EQ(Vec2(0, 200), m_node->getPosition());
}

TEST_F(ActionTest, FadesChangeOpacityOfColouredNodesAndLeaveOthersAlone) {
  NodeRGBA* n = NodeRGBA::create();
  n->onEnter();
  n->runAction(FadeTo::create(1.0f, 55));
  frame(0.0f);
  frame(0.5f);
  // Halfway from 255 to 55 is 155.
  EXPECT_EQ(155, n->getOpacity());
  frame(0.5f);
  EXPECT_EQ(55, n->getOpacity());
  n->runAction(FadeIn::create(1.0f));
  frame(0.0f);
  // FadeIn begins at 0 whatever the opacity was, here 55.
  EXPECT_EQ(0, n->getOpacity());
  frame(1.0f);
  EXPECT_EQ(255, n->getOpacity());
  // This node is not the fixture's, so the test takes it out of the running state itself.
  n->onExit();
  n->cleanup();
  m_node->runAction(FadeOut::create(0.1f));  // a plain node: nothing happens, nothing breaks
  frame(0.0f);
  frame(0.1f);
}

// Runs a function on each of its steps; long enough never to finish in a test.
class Hook : public ActionInterval {
 public:
  // The log is borrowed, not owned, and must outlive the action.
  static Hook* create(std::vector<std::string>* log, std::string name, std::function<void()> fn = {}) {
    auto* h = new Hook();
    h->initWithDuration(100.0f);
    h->m_log = log;
    h->m_name = std::move(name);
    h->m_fn = std::move(fn);
    h->autorelease();
    return h;
  }
  void update(float t) override {
    // Logs before calling the function, so the entry is there even if the function removes this
    // action.
    m_log->push_back(m_name);
    if (m_fn) m_fn();
  }

 private:
  std::vector<std::string>* m_log = nullptr;
  std::string m_name;
  std::function<void()> m_fn;
};

// Actions that change the manager's lists from inside a step: what is removed no longer steps,
// what is added steps from the next update on, in order of arrival.
class ManagerChangesDuringUpdate : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    for (Node*& n : m_others) {
      n = Node::create();
      n->retain();
      n->onEnter();
    }
  }
  // These nodes go first, since the base version clears the pool. Their hooks point into m_log,
  // which disappears with the fixture.
  void TearDown() override {
    for (Node* n : m_others) {
      n->onExit();
      n->cleanup();
      n->release();
    }
    ActionTest::TearDown();
  }
  Node* m_others[2] = {nullptr, nullptr};
  std::vector<std::string> m_log;
};

TEST_F(ManagerChangesDuringUpdate, RemovedActionsAndTargetsDoNotStep) {
  Hook* later = Hook::create(&m_log, "a2");
  m_node->runAction(Hook::create(&m_log, "a1", [&] {
    // The hook runs on every frame but may remove things only once, as the pointer is dangling
    // after stopAction.
    if (!later) return;
    m_node->stopAction(later);  // the last reference: `later` is gone
    later = nullptr;
    m_others[0]->stopAllActions();
  }));
  m_node->runAction(later);
  m_others[0]->runAction(Hook::create(&m_log, "b"));
  m_others[1]->runAction(Hook::create(&m_log, "c"));
  // Makes the manager the sole owner of the hooks, so stopping one destroys it while its list is
  // being walked.
  AutoreleasePool::getInstance()->clear();
  frame(0.1f);
  // Seeing "c" shows that removing the middle target did not make the walk skip the one after it.
  EXPECT_EQ((std::vector<std::string>{"a1", "c"}), m_log);
  EXPECT_EQ(1u, m_node->numberOfRunningActions());
  EXPECT_EQ(0u, m_others[0]->numberOfRunningActions());
  EXPECT_EQ(1u, m_others[0]->getReferenceCount()) << "the manager let go of the emptied target";
  m_log.clear();
  frame(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a1", "c"}), m_log);
}

TEST_F(ManagerChangesDuringUpdate, AddedActionsStepFromTheNextUpdate) {
  bool added = false;
  m_node->runAction(Hook::create(&m_log, "a1", [&] {
    if (added) return;
    added = true;
    // This target is new to the manager and would be appended behind the one being stepped, so a
    // walk that picked up additions would log "c" in this same frame.
    m_others[1]->runAction(Hook::create(&m_log, "c"));
    m_node->runAction(Hook::create(&m_log, "a2"));
  }));
  m_others[0]->runAction(Hook::create(&m_log, "b"));
  frame(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a1", "b"}), m_log);
  m_log.clear();
  frame(0.1f);
  // Order goes by target first, then by arrival within a target: "a2" precedes "c" although it was
  // added later.
  EXPECT_EQ((std::vector<std::string>{"a1", "a2", "b", "c"}), m_log);
}

TEST_F(ManagerChangesDuringUpdate, EverythingRemovedThenATargetAddedAgain) {
  bool cleared = false;
  m_node->runAction(Hook::create(&m_log, "a1", [&] {
    if (cleared) return;
    cleared = true;
    // Drops the running hook's own entry too, then the next line adds back a target that was just
    // removed. The old hold must be released and exactly one new one taken.
    manager()->removeAllActions();
    m_others[0]->runAction(Hook::create(&m_log, "b2"));
  }));
  m_others[0]->runAction(Hook::create(&m_log, "b1"));
  AutoreleasePool::getInstance()->clear();
  frame(0.1f);
  EXPECT_EQ(std::vector<std::string>{"a1"}, m_log);
  EXPECT_EQ(0u, m_node->numberOfRunningActions());
  EXPECT_EQ(1u, m_others[0]->numberOfRunningActions());
  EXPECT_EQ(2u, m_others[0]->getReferenceCount()) << "held once by the test, once by the manager";
  m_log.clear();
  frame(0.1f);
  EXPECT_EQ(std::vector<std::string>{"b2"}, m_log);
}

// Once the manager has run a frame, later frames of the same targets and actions take no memory.
TEST_F(ActionTest, SteadyUpdatesDoNotAllocate) {
  // With counting inactive, the difference below could be zero without proving anything.
  ASSERT_TRUE(testsupport::allocationCountingActive());
  std::vector<Node*> nodes;
  for (int i = 0; i < 50; ++i) {
    Node* n = Node::create();
    n->onEnter();
    // Durations of 100 seconds keep every action unfinished throughout, so no removal disturbs the
    // count.
    n->runAction(DelayTime::create(100.0f));
    n->runAction(MoveBy::create(100.0f, Vec2(1, 1)));
    nodes.push_back(n);
  }
  frame(0.1f);
  uint64_t before = testsupport::allocationCount();
  for (int i = 0; i < 10; ++i) frame(0.1f);
  EXPECT_EQ(0u, testsupport::allocationCount() - before);
  for (Node* n : nodes) {
    n->onExit();
    n->cleanup();
  }
}

class FollowTest : public ActionTest {
 protected:
  void SetUp() override {
    // The screen centre becomes (240, 160), on which the expected camera positions below rest.
    Director::getInstance()->setWinSizeInPoints(Size(480, 320));
    ActionTest::SetUp();
    m_hero = Node::create();
    m_node->addChild(m_hero);
  }
  Node* m_hero = nullptr;
};

TEST_F(FollowTest, WithoutBoundsCentresTheFollowedNode) {
  m_hero->setPosition(100, 50);
  m_node->runAction(FollowAction::create(m_hero));
  frame(0.1f);
  // The parent layer moves, not the hero: 240 - 100 = 140 and 160 - 50 = 110 bring the hero to the
  // screen centre.
  EXPECT_EQ(Vec2(140, 110), m_node->getPosition());
}

TEST_F(FollowTest, BoundsClampTheCamera) {
  // A world of 1000 x 600 at the origin: the layer stays between -520 and 0, -280 and 0.
  auto* follow = FollowAction::create(m_hero, Rect(0, 0, 1000, 600));
  ASSERT_TRUE(follow->isBoundarySet());
  m_node->runAction(follow);
  // A hero at (900, 500) asks for (-660, -340), clamped to (-520, -280). At (10, 10) it asks for
  // (230, 150), clamped to 0. At (500, 300) the wanted (-260, -140) lies inside the limits and is
  // used as is.
  struct { Vec2 hero, camera; } cases[] = {{{900, 500}, {-520, -280}}, {{10, 10}, {0, 0}}, {{500, 300}, {-260, -140}}};
  for (const auto& c : cases) {
    m_hero->setPosition(c.hero);
    for (int i = 0; i < 200; ++i) frame(0.1f);  // long enough for a smoothed camera to settle
    // Only x has a tolerance, which allows for an approach that ends close to the goal; y must
    // match exactly.
    EXPECT_NEAR(c.camera.x, m_node->getPositionX(), 1e-2) << "hero at " << c.hero.x;
    EXPECT_EQ(c.camera.y, m_node->getPositionY()) << "hero at " << c.hero.y;
  }
}

TEST_F(FollowTest, WorldSmallerThanTheScreenIsCentredAndFixed) {
  auto* follow = FollowAction::create(m_hero, Rect(0, 0, 200, 100));
  // A position other than the origin, so that an untouched layer can be told from one reset to
  // zero.
  m_node->setPosition(1, 2);
  m_node->runAction(follow);
  m_hero->setPosition(50, 50);
  frame(0.1f);
  EXPECT_EQ(Vec2(1, 2), m_node->getPosition()) << "fully covered: nothing moves";
}

TEST_F(FollowTest, DoneWhenTheFollowedNodeStopsRunning) {
  auto* follow = FollowAction::create(m_hero);
  m_node->runAction(follow);
  frame(0.1f);
  EXPECT_EQ(1u, m_node->numberOfRunningActions());
  // Taking the hero out of its running parent ends its running state, which the action notices on
  // the next frame, and the manager then drops it.
  m_hero->removeFromParentAndCleanup(true);
  frame(0.1f);
  EXPECT_EQ(0u, m_node->numberOfRunningActions());
  // Without a node to follow, creation yields null instead of an action.
  EXPECT_EQ(nullptr, FollowAction::create(nullptr));
}

}  // namespace
