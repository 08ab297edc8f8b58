// Touch dispatch: priorities, claiming, swallowing, changes during a dispatch, nested cancels,
// and layers registering themselves.
#include "engine/2d/Layer.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/TouchDispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

// Feeds finger events into a touch dispatcher and compares the order in which the registered
// handlers hear of them. A Recorder writes a line such as "a.began" into the test's log, runs a
// hook if one is set, and for began answers whether it claims the touch. Through the hooks a test
// calls back into the dispatcher in the middle of a dispatch, to cancel, claim, add or remove. The
// TouchTest cases have a dispatcher of their own, while the layer cases use the director's shared
// one and have to take their layers out of it again.
class Recorder : public TouchDelegate {
 public:
  Recorder(std::vector<std::string>* log, std::string name, bool claims = true)
      : m_log(log), m_name(std::move(name)), m_claims(claims) {}
  bool ccTouchBegan(Touch* t, Event*) override {
    m_log->push_back(m_name + ".began");
    // The line is logged before the hook runs, so whatever the hook sets off in the dispatcher
    // shows up after it in the log.
    if (onBegan) onBegan(t);
    return m_claims;
  }
  void ccTouchMoved(Touch* t, Event*) override {
    m_log->push_back(m_name + ".moved");
    if (onMoved) onMoved(t);
  }
  void ccTouchEnded(Touch* t, Event*) override {
    m_log->push_back(m_name + ".ended");
    if (onEnded) onEnded(t);
  }
  void ccTouchCancelled(Touch* t, Event*) override {
    m_log->push_back(m_name + ".cancelled");
    if (onCancelled) onCancelled(t);
  }
  // The number is the size of the set: touchesBegan2 is one call with two touches, not two calls.
  void ccTouchesBegan(const TouchSet& s, Event*) override { m_log->push_back(m_name + ".touchesBegan" + std::to_string(s.size())); }
  void ccTouchesMoved(const TouchSet& s, Event*) override { m_log->push_back(m_name + ".touchesMoved" + std::to_string(s.size())); }
  void ccTouchesEnded(const TouchSet& s, Event*) override { m_log->push_back(m_name + ".touchesEnded" + std::to_string(s.size())); }

  std::function<void(Touch*)> onBegan;
  std::function<void(Touch*)> onMoved;
  std::function<void(Touch*)> onEnded;
  std::function<void(Touch*)> onCancelled;

 private:
  std::vector<std::string>* m_log;
  std::string m_name;
  bool m_claims;
};

class TouchTest : public ::testing::Test {
 protected:
  // Touch locations are flipped against this height of 320, so the expected y values rest on it.
  void SetUp() override { Director::getInstance()->setWinSizeInPoints(Size(480, 320)); }
  void TearDown() override {
    // The Recorders are locals of the test bodies and no longer exist at this point, so releasing
    // the dispatcher must not call its delegates.
    m_d->release();
    AutoreleasePool::getInstance()->clear();
  }
  void down(int id, float x = 10, float y = 10) { m_d->handleTouchesBegin(1, &id, &x, &y); }
  void move(int id, float x = 20, float y = 20) { m_d->handleTouchesMove(1, &id, &x, &y); }
  void up(int id, float x = 20, float y = 20) { m_d->handleTouchesEnd(1, &id, &x, &y); }

  TouchDispatcher* m_d = new TouchDispatcher();
  std::vector<std::string> m_log;
};

TEST_F(TouchTest, TargetedHandlersAreOfferedTouchesInPriorityOrder) {
  Recorder a(&m_log, "a", false), b(&m_log, "b", false), c(&m_log, "c", false);
  // Added as 10, -128, 0 and called as -128, 0, 10: the lowest number goes first. The swallow flag
  // has no effect here, as the three refuse the touch and only a claimed touch is swallowed.
  m_d->addTargetedDelegate(&a, 10, true);
  m_d->addTargetedDelegate(&b, -128, true);
  m_d->addTargetedDelegate(&c, 0, true);
  down(1);
  EXPECT_EQ((std::vector<std::string>{"b.began", "c.began", "a.began"}), m_log);
}

TEST_F(TouchTest, NewestHandlerOfAPriorityGoesFirst) {
  Recorder a(&m_log, "a", false), b(&m_log, "b", false);
  m_d->addTargetedDelegate(&a, -128, true);
  m_d->addTargetedDelegate(&b, -128, true);
  down(1);
  EXPECT_EQ((std::vector<std::string>{"b.began", "a.began"}), m_log);
}

TEST_F(TouchTest, SwallowingClaimerHidesTheTouchFromLaterHandlers) {
  Recorder front(&m_log, "front"), back(&m_log, "back"), all(&m_log, "all");
  m_d->addTargetedDelegate(&front, 0, true);
  m_d->addTargetedDelegate(&back, 1, true);
  // `all` has the same priority number as `front`, but standard delegates are served after the
  // targeted ones and get what is left, here nothing.
  m_d->addStandardDelegate(&all, 0);
  down(1);
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"front.began", "front.moved", "front.ended"}), m_log);
}

TEST_F(TouchTest, NonSwallowingClaimerSharesTheTouch) {
  Recorder scroll(&m_log, "scroll"), menu(&m_log, "menu"), all(&m_log, "all");
  // `scroll` claims without swallowing, so the touch goes on to `menu`, which swallows it and
  // leaves nothing for `all`. The two claimers then get each move and end in priority order.
  m_d->addTargetedDelegate(&scroll, -129, false);
  m_d->addTargetedDelegate(&menu, -128, true);
  m_d->addStandardDelegate(&all, 0);
  down(1);
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"scroll.began", "menu.began", "scroll.moved", "menu.moved", "scroll.ended",
                                      "menu.ended"}),
            m_log);
}

TEST_F(TouchTest, OnlyClaimersReceiveMovesAndEnds) {
  Recorder refuses(&m_log, "refuses", false), claims(&m_log, "claims", true);
  m_d->addTargetedDelegate(&refuses, 0, false);
  m_d->addTargetedDelegate(&claims, 1, false);
  down(1);
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"refuses.began", "claims.began", "claims.moved", "claims.ended"}), m_log);
  TargetedTouchHandler* h = static_cast<TargetedTouchHandler*>(m_d->findHandler(&claims));
  ASSERT_NE(nullptr, h);
  // The claim is dropped with the end of the touch, so the set does not grow from one finger to
  // the next.
  EXPECT_TRUE(h->getClaimedTouches().empty());
}

TEST_F(TouchTest, StandardDelegatesGetTheUnswallowedTouchesTogether) {
  Recorder one(&m_log, "one"), all(&m_log, "all");
  m_d->addStandardDelegate(&all, 0);
  int ids[] = {1, 2};
  float xs[] = {1, 2}, ys[] = {1, 2};
  m_d->handleTouchesBegin(2, ids, xs, ys);
  EXPECT_EQ(std::vector<std::string>{"all.touchesBegan2"}, m_log);
  m_log.clear();
  // A swallowing claimer of touch 3 takes it out of the set.
  m_d->addTargetedDelegate(&one, 0, true);
  int ids2[] = {3, 4};
  // Targeted handlers are asked once per touch, hence two began lines. The set left for `all` is
  // empty, and an empty set leads to no call.
  m_d->handleTouchesBegin(2, ids2, xs, ys);
  // Both claimed and swallowed by `one`: nothing left for the standard delegate.
  EXPECT_EQ((std::vector<std::string>{"one.began", "one.began"}), m_log);
}

TEST_F(TouchTest, RemovedDuringDispatchGetsNoFurtherCalls) {
  Recorder a(&m_log, "a", false), b(&m_log, "b", false);
  // At priority 0 `a` goes first, so `b` is removed while its turn in the same dispatch is still
  // to come. It must be skipped although it was registered when the touch arrived.
  a.onBegan = [&](Touch*) { m_d->removeDelegate(&b); };
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  down(1);
  EXPECT_EQ(std::vector<std::string>{"a.began"}, m_log);
  EXPECT_EQ(nullptr, m_d->findHandler(&b));
}

TEST_F(TouchTest, AddedDuringDispatchStartsWithTheNextTouch) {
  Recorder a(&m_log, "a", false), b(&m_log, "b", false);
  a.onBegan = [&](Touch*) { m_d->addTargetedDelegate(&b, 1, false); };
  m_d->addTargetedDelegate(&a, 0, false);
  down(1);
  EXPECT_EQ(std::vector<std::string>{"a.began"}, m_log);
  m_log.clear();
  // Left in place, the hook would try to register `b` again on the second touch.
  a.onBegan = nullptr;
  down(2);
  EXPECT_EQ((std::vector<std::string>{"a.began", "b.began"}), m_log);
}

TEST_F(TouchTest, CancelFromInsideAMoveReachesEveryClaimer) {
  // The scroll view's take-over: it cancels the touch for all, then claims it for itself.
  Recorder scroll(&m_log, "scroll"), menu(&m_log, "menu");
  m_d->addTargetedDelegate(&scroll, -129, false);
  m_d->addTargetedDelegate(&menu, -128, true);
  bool once = true;  // (the handler must not reset its own std::function while it runs)
  scroll.onMoved = [&](Touch* t) {
    if (!std::exchange(once, false)) return;
    // The cancel takes the touch from its claimers, `scroll` included. The insert has to come
    // after it, or the fresh claim would be dropped again.
    m_d->touchesCancelled(TouchSet{t}, nullptr);
    auto* h = static_cast<TargetedTouchHandler*>(m_d->findHandler(&scroll));
    h->getClaimedTouches().insert(t);
  };
  down(1);
  move(1);
  // In the first move `menu` got a cancel instead of its move. This second one reaches `scroll`
  // alone, through the claim it inserted for itself.
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"scroll.began", "menu.began", "scroll.moved", "scroll.cancelled",
                                      "menu.cancelled", "scroll.moved", "scroll.ended"}),
            m_log);
}

TEST_F(TouchTest, ScrollViewTakeOverThroughClaimTouch) {
  // Same take-over as above through the dispatcher's own claim: the scroll view is back on the
  // touch at once, the menu is not.
  Recorder scroll(&m_log, "scroll"), menu(&m_log, "menu");
  m_d->addTargetedDelegate(&scroll, kScrollHandlerPriority, false);
  m_d->addTargetedDelegate(&menu, kMenuHandlerPriority, true);
  bool once = true;
  scroll.onMoved = [&](Touch* t) {
    if (!std::exchange(once, false)) return;
    m_d->touchesCancelled(TouchSet{t}, nullptr);
    // The cancel has ended the claim of `scroll` as well. Without the claimTouch() that follows,
    // it would miss the end of the touch.
    EXPECT_FALSE(m_d->hasClaimed(&scroll, t));
    EXPECT_TRUE(m_d->claimTouch(&scroll, t));
    EXPECT_TRUE(m_d->claimTouch(&scroll, t)) << "claiming twice is harmless";
  };
  down(1);
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"scroll.began", "menu.began", "scroll.moved", "scroll.cancelled",
                                      "menu.cancelled", "scroll.ended"}),
            m_log);
}

TEST_F(TouchTest, ClaimTouchNeedsATargetedRegistration) {
  Recorder standard(&m_log, "standard"), late(&m_log, "late", false), stranger(&m_log, "stranger");
  m_d->addStandardDelegate(&standard, 0);
  m_d->addTargetedDelegate(&late, 0, false);
  Touch* seen = nullptr;
  late.onBegan = [&](Touch* t) { seen = t; };
  down(1);
  ASSERT_NE(nullptr, seen);
  // Claims belong to targeted handlers: a standard delegate is registered but cannot hold one, and
  // a stranger has no handler at all. Both get false, and so does a null touch.
  EXPECT_FALSE(m_d->claimTouch(&standard, seen));
  EXPECT_FALSE(m_d->claimTouch(&stranger, seen));
  EXPECT_FALSE(m_d->claimTouch(&late, nullptr));
  // A handler that refused the touch at began follows it once it claims it.
  EXPECT_TRUE(m_d->claimTouch(&late, seen));
  m_log.clear();
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"late.moved", "standard.touchesMoved1", "late.ended", "standard.touchesEnded1"}),
            m_log);
  EXPECT_FALSE(m_d->hasClaimed(&late, seen)) << "the claim ends with the touch";
}

TEST_F(TouchTest, CancelIssuedFromInsideACancelReachesEachClaimerOnce) {
  // A handler that answers its own cancel by cancelling the touch for everyone (a scroll view
  // giving the touch up) must neither recurse nor cancel anyone twice.
  Recorder a(&m_log, "a", true), b(&m_log, "b", true);
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  // The hook of `a` cancels again, which reaches `b`; the hook of `b` cancels once more and finds
  // no claimer left. When control is back in the first cancel, `b` has already had its turn and is
  // passed over.
  a.onCancelled = [&](Touch* t) { m_d->touchesCancelled(TouchSet{t}, nullptr); };
  b.onCancelled = [&](Touch* t) { m_d->touchesCancelled(TouchSet{t}, nullptr); };
  int id = 1;
  float x = 5, y = 5;
  m_d->handleTouchesBegin(1, &id, &x, &y);
  m_d->handleTouchesCancel(1, &id, &x, &y);
  EXPECT_EQ((std::vector<std::string>{"a.began", "b.began", "a.cancelled", "b.cancelled"}), m_log);
}

TEST_F(TouchTest, CancelIssuedFromInsideAnEndSkipsTheEndingHandler) {
  // The front handler ends the touch and cancels it for the rest: the others get a cancel and
  // no end; the front handler gets no cancel after its end.
  Recorder front(&m_log, "front", true), back(&m_log, "back", true);
  m_d->addTargetedDelegate(&front, 0, false);
  m_d->addTargetedDelegate(&back, 1, false);
  // The nested cancel runs while the end is still being dealt out. `front` no longer counts as a
  // claimer, so only `back` is cancelled, and it holds nothing when the end moves on to it.
  front.onEnded = [&](Touch* t) { m_d->touchesCancelled(TouchSet{t}, nullptr); };
  down(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"front.began", "back.began", "front.ended", "back.cancelled"}), m_log);
}

TEST_F(TouchTest, RemovedDuringDispatchMissesTheRestOfTheTouchSet) {
  // Two fingers move in one call; the first handler removes the second while handling the
  // first finger: the second gets neither finger's move, only the cancel of each touch it held
  // (at its removal).
  Recorder a(&m_log, "a", true), b(&m_log, "b", true);
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  int ids[] = {1, 2};
  float xs[] = {1, 2}, ys[] = {1, 2};
  m_d->handleTouchesBegin(2, ids, xs, ys);
  m_log.clear();
  a.onMoved = [&](Touch*) { m_d->removeDelegate(&b); };
  // For finger 1, `a` moves and its hook removes `b`, which is cancelled for both fingers at once.
  // For finger 2, `a` moves again and the second removal finds nothing to remove.
  m_d->handleTouchesMove(2, ids, xs, ys);
  EXPECT_EQ((std::vector<std::string>{"a.moved", "b.cancelled", "b.cancelled", "a.moved"}), m_log);
}

TEST_F(TouchTest, AddedDuringANestedDispatchWaitsForTheOutermostToFinish) {
  Recorder a(&m_log, "a", true), b(&m_log, "b", true), late(&m_log, "late", true);
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  a.onCancelled = [&](Touch*) { m_d->addTargetedDelegate(&late, -1, false); };
  // The move calls this hook, the hook starts a cancel, and the cancel's hook adds `late`. The end
  // of the inner cancel must not pass for the end of the dispatch, because the move is still
  // walking the handlers.
  a.onMoved = [&](Touch* t) {
    m_d->touchesCancelled(TouchSet{t}, nullptr);
    EXPECT_NE(nullptr, m_d->findHandler(&late)) << "pending, yet registered";
  };
  down(1);
  move(1);
  m_log.clear();
  down(2);
  EXPECT_EQ((std::vector<std::string>{"late.began", "a.began", "b.began"}), m_log);
}

TEST_F(TouchTest, SetPriorityReordersAndKeepsClaims) {
  Recorder a(&m_log, "a", false), b(&m_log, "b", false);
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  m_d->setPriority(5, &a);
  EXPECT_EQ(5, m_d->findHandler(&a)->getPriority());
  down(1);
  EXPECT_EQ((std::vector<std::string>{"b.began", "a.began"}), m_log);
}

TEST_F(TouchTest, TouchLocationsAreFlippedToTheEnginesSpace) {
  Touch* seen = nullptr;
  Recorder a(&m_log, "a");
  a.onBegan = [&](Touch* t) { seen = t; };
  m_d->addTargetedDelegate(&a, 0, true);
  // In a window 320 high, y = 20 from the top becomes 320 - 20 = 300. The later move to 25 becomes
  // 295, so the delta is (10, -5): down on the screen is negative in the engine.
  down(7, 30, 20);
  ASSERT_NE(nullptr, seen);
  EXPECT_EQ(7, seen->getID());
  EXPECT_EQ(Vec2(30, 20), seen->getLocationInView());
  EXPECT_EQ(Vec2(30, 300), seen->getLocation());
  seen->retain();
  move(7, 40, 25);
  EXPECT_EQ(Vec2(30, 300), seen->getStartLocation());
  EXPECT_EQ(Vec2(10, -5), seen->getDelta());
  up(7);
  seen->release();
  // Moves of fingers that are not down are ignored.
  m_log.clear();
  move(99);
  EXPECT_TRUE(m_log.empty());
}

TEST_F(TouchTest, DuplicateRegistrationIsRefused) {
  Recorder a(&m_log, "a", false);
  m_d->addTargetedDelegate(&a, 0, false);
  // The same delegate is refused under the other kind too. Had it been accepted, the unclaimed
  // touch would add a touchesBegan1 line.
  m_d->addStandardDelegate(&a, 0);
  down(1);
  EXPECT_EQ(std::vector<std::string>{"a.began"}, m_log);
}

// A layer that claims every touch and notes it.
class TouchLayer : public Layer {
 public:
  // The layer is left to the autorelease pool, so a test that gives it no parent can use it until
  // the pool is cleared.
  static TouchLayer* create(std::vector<std::string>* log, std::string name) {
    auto* l = new TouchLayer();
    l->m_log = log;
    l->m_name = std::move(name);
    l->init();
    l->autorelease();
    return l;
  }
  bool ccTouchBegan(Touch*, Event*) override {
    m_log->push_back(m_name + ".began");
    return true;
  }

 private:
  std::vector<std::string>* m_log = nullptr;
  std::string m_name;
};

TEST(LayerTouch, RunningTouchEnabledLayersRegisterAtTheirPriority) {
  std::vector<std::string> log;
  // This dispatcher is shared with the other layer tests, so both layers have to be out of it
  // before the test ends.
  TouchDispatcher* d = Director::getInstance()->getTouchDispatcher();
  TouchLayer* a = TouchLayer::create(&log, "a");
  TouchLayer* b = TouchLayer::create(&log, "b");
  a->setTouchMode(TouchMode::OneByOne);
  b->setTouchMode(TouchMode::OneByOne);
  a->setTouchEnabled(true);
  b->setTouchEnabled(true);
  EXPECT_EQ(nullptr, d->findHandler(a)) << "not running: not registered";
  a->onEnter();
  b->onEnter();
  ASSERT_NE(nullptr, d->findHandler(a));
  EXPECT_TRUE(static_cast<TargetedTouchHandler*>(d->findHandler(a))->isSwallowsTouches());

  // A new priority takes effect at once on a running layer. `b` comes first and swallows the
  // touch, so `a` logs nothing.
  b->setTouchPriority(-1);
  int id = 1;
  float x = 5, y = 5;
  d->handleTouchesBegin(1, &id, &x, &y);
  EXPECT_EQ(std::vector<std::string>{"b.began"}, log);
  // Lifts finger 1, so the shared dispatcher does not carry it into later tests.
  d->handleTouchesEnd(1, &id, &x, &y);

  b->onExit();
  EXPECT_EQ(nullptr, d->findHandler(b));
  b->setTouchEnabled(false);
  a->setTouchEnabled(false);
  EXPECT_EQ(nullptr, d->findHandler(a));
  a->onExit();
  AutoreleasePool::getInstance()->clear();
}

// A one-touch layer that claims every touch and notes what reaches it.
class ClaimingLayer : public Layer {
 public:
  static ClaimingLayer* create(std::vector<std::string>* log) {
    auto* l = new ClaimingLayer();
    l->m_log = log;
    l->init();
    l->autorelease();
    l->setTouchMode(TouchMode::OneByOne);
    l->setTouchEnabled(true);
    return l;
  }
  bool ccTouchBegan(Touch*, Event*) override { return m_log->push_back("began"), true; }
  void ccTouchMoved(Touch*, Event*) override { m_log->push_back("moved"); }
  void ccTouchEnded(Touch*, Event*) override { m_log->push_back("ended"); }
  void ccTouchCancelled(Touch*, Event*) override { m_log->push_back("cancelled"); }

 private:
  std::vector<std::string>* m_log = nullptr;
};

struct MidTouchCase {
  const char* name;
  std::function<void(Layer*)> change;
  std::vector<std::string> log;  // after began
};

class LayerMidTouch : public ::testing::TestWithParam<MidTouchCase> {
 protected:
  void TearDown() override { AutoreleasePool::getInstance()->clear(); }
};

TEST_P(LayerMidTouch, ReRegisteringCancelsAPriorityChangeKeeps) {
  std::vector<std::string> log;
  TouchDispatcher* d = Director::getInstance()->getTouchDispatcher();
  ClaimingLayer* layer = ClaimingLayer::create(&log);
  layer->onEnter();
  int id = 1;
  float x = 5, y = 5;
  d->handleTouchesBegin(1, &id, &x, &y);
  log.clear();
  GetParam().change(layer);
  d->handleTouchesMove(1, &id, &x, &y);
  d->handleTouchesEnd(1, &id, &x, &y);
  EXPECT_EQ(GetParam().log, log);
  layer->onExit();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayerMidTouch,
    ::testing::Values(
        MidTouchCase{"touch_off_and_on",
                     [](Layer* l) {
                       // Switching off removes the handler, which cancels the held touch.
                       // Switching on adds a new handler without claims, so the finger's move and
                       // end pass it by.
                       l->setTouchEnabled(false);
                       l->setTouchEnabled(true);
                     },
                     {"cancelled"}},
        MidTouchCase{"touch_mode_again",
                     [](Layer* l) {
                       // Each mode change registers the layer anew. The first one cancels the held
                       // touch and the second finds none held, so there is one "cancelled" and not
                       // two.
                       l->setTouchMode(TouchMode::AllAtOnce);
                       l->setTouchMode(TouchMode::OneByOne);
                     },
                     {"cancelled"}},
        MidTouchCase{"priority_twice",
                     [](Layer* l) {
                       // A priority change moves the existing handler together with its claims, so
                       // the touch goes on without a cancel even after two changes.
                       l->setTouchPriority(-2);
                       l->setTouchPriority(-1);
                     },
                     {"moved", "ended"}}),
    [](const ::testing::TestParamInfo<MidTouchCase>& i) { return std::string(i.param.name); });

TEST(LayerTouch, DefaultModeIsAllAtOnceAndTheDefaultHandlerClaims) {
  Layer* layer = Layer::create();
  EXPECT_EQ(TouchMode::AllAtOnce, layer->getTouchMode());
  EXPECT_TRUE(layer->ccTouchBegan(nullptr, nullptr));
  layer->setTouchEnabled(true);
  layer->onEnter();
  TouchHandler* h = Director::getInstance()->getTouchDispatcher()->findHandler(layer);
  ASSERT_NE(nullptr, h);
  EXPECT_FALSE(h->isTargeted());
  layer->onExit();
  AutoreleasePool::getInstance()->clear();
}

}  // namespace

// [SECTION] handlers taken out or moved while they hold a touch

TEST_F(TouchTest, AHandlerTakenOutWhileHoldingATouchHearsItsCancelOnce) {
  Recorder a(&m_log, "a", true), b(&m_log, "b", true);
  m_d->addTargetedDelegate(&a, 0, false);
  m_d->addTargetedDelegate(&b, 1, false);
  down(1);
  // A second held touch tells one cancel per touch apart from one cancel per removal.
  down(2);
  m_log.clear();
  m_d->removeDelegate(&a);
  EXPECT_EQ((std::vector<std::string>{"a.cancelled", "a.cancelled"}), m_log) << "one cancel per touch held";
  EXPECT_EQ(nullptr, m_d->findHandler(&a)) << "out before its cancel";
  m_log.clear();
  move(1);
  up(1);
  up(2);
  EXPECT_EQ((std::vector<std::string>{"b.moved", "b.ended", "b.ended"}), m_log) << "the rest follow as before";
  m_log.clear();
  m_d->removeDelegate(&b);
  EXPECT_TRUE(m_log.empty()) << "holding nothing: no cancel";
}

TEST_F(TouchTest, AHandlerTakenOutFromInsideItsOwnMoveIsCancelledThereAndGetsNoEnd) {
  Recorder a(&m_log, "a", true);
  m_d->addTargetedDelegate(&a, 0, true);
  // The hook runs inside the handler's own move. The dispatcher lets go of `a`, but the Recorder
  // that owns this function stays, so the hook can run to its end.
  a.onMoved = [&](Touch*) { m_d->removeDelegate(&a); };
  down(1);
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"a.began", "a.moved", "a.cancelled"}), m_log);
}

TEST_F(TouchTest, APriorityChangeKeepsTheClaimedTouchAndGoesFirstAmongItsNewPriority) {
  Recorder a(&m_log, "a", true), b(&m_log, "b", false);
  m_d->addTargetedDelegate(&b, 5, false);
  m_d->addTargetedDelegate(&a, 10, false);
  down(1);
  m_d->setPriority(5, &a);  // to b's priority: before b, as a new registration there would be
  move(1);
  up(1);
  EXPECT_EQ((std::vector<std::string>{"b.began", "a.began", "a.moved", "a.ended"}), m_log) << "no cancel, the touch stays";
  m_log.clear();
  down(2);
  EXPECT_EQ((std::vector<std::string>{"a.began", "b.began"}), m_log);
}
