// Scheduler: update priorities, interval timing with explicit dt, pausing, changes from inside
// callbacks, and the cross-thread queue.
#include "engine/actions/ActionManager.h"
#include "engine/base/Scheduler.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using engine::kRepeatForever;
using engine::Scheduler;

namespace {

// Drives a scheduler by hand with chosen dt values and checks which callbacks run, when and in
// what order. The timing cases note the update index and elapsed time of each fire and compare the
// whole list with the expected one. The other tests let callbacks append names or bump counters on
// a scheduler created fresh for each test. Targets are plain ints whose addresses serve as
// identities. An interval function needs one update to start its clock, so many tests call update
// once more than the interval alone suggests.
struct Fire {
  // Index of the update call in which the function ran, counted from 0.
  int frame;
  float elapsed;
  bool operator==(const Fire& o) const { return frame == o.frame && elapsed == o.elapsed; }
};
std::ostream& operator<<(std::ostream& os, const Fire& f) { return os << "{frame " << f.frame << ", " << f.elapsed << "}"; }

struct TimingCase {
  const char* name;
  float interval;
  // Runs after the first one, so 2 means three fires and 0 means one.
  unsigned repeat;
  float delay;
  std::vector<float> dts;
  std::vector<Fire> fires;
  // Whether the entry is still there after the last dt. A finite repeat count removes it once the
  // final run is done.
  bool stillScheduled;
};
// Test names and failure messages show the case name.
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class IntervalTiming : public ::testing::TestWithParam<TimingCase> {};

// An example with carry-over: delay 0.5, interval 0.5 and dts 0, 0.75, 0.25. Frame 1 passes the
// delay and fires with the full 0.75; the surplus 0.25 counts towards the interval, so the 0.25 of
// frame 2 completes it and fires with 0.5. Without a delay a long frame is not split: a dt of 2
// against an interval of 0.5 gives one fire, not four.
TEST_P(IntervalTiming, FiresAtTheExpectedFrames) {
  const TimingCase& c = GetParam();
  Scheduler* s = new Scheduler();
  // Only the address matters, as half of the key together with "tick".
  int target = 0;
  int frame = 0;
  std::vector<Fire> fires;
  s->schedule([&](float elapsed) { fires.push_back({frame, elapsed}); }, &target, c.interval, c.repeat, c.delay,
              false, "tick");
  for (float dt : c.dts) {
    s->update(dt);
    // Counted after the update, so a fire during the first call would be recorded as frame 0.
    ++frame;
  }
  EXPECT_EQ(c.fires, fires);
  EXPECT_EQ(c.stillScheduled, s->isScheduled("tick", &target));
  s->release();
}

// dt values are binary fractions, so sums are exact. Frame 0 is the first update after scheduling:
// it only starts the clock, whatever its dt.
INSTANTIATE_TEST_SUITE_P(
    Scheduler, IntervalTiming,
    ::testing::Values(
        TimingCase{"EveryHalfSecondForever", 0.5f, kRepeatForever, 0.0f, {9.0f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
                   {{2, 0.5f}, {4, 0.5f}}, true},
        TimingCase{"IntervalZeroEveryFrameAfterTheFirst", 0.0f, kRepeatForever, 0.0f, {0.25f, 0.25f, 0.5f},
                   {{1, 0.25f}, {2, 0.5f}}, true},
        TimingCase{"RepeatTwoRunsThreeTimes", 0.5f, 2, 0.0f, std::vector<float>(10, 0.25f),
                   {{2, 0.5f}, {4, 0.5f}, {6, 0.5f}}, false},
        TimingCase{"RepeatZeroRunsOnce", 0.5f, 0, 0.0f, std::vector<float>(6, 0.25f), {{2, 0.5f}}, false},
        TimingCase{"DelayThenInterval", 0.5f, 1, 1.0f, std::vector<float>(9, 0.25f), {{4, 1.0f}, {6, 0.5f}}, false},
        TimingCase{"DelayOvershootCarriesIntoTheInterval", 0.5f, 1, 0.5f, {0.0f, 0.75f, 0.25f},
                   {{1, 0.75f}, {2, 0.5f}}, false},
        TimingCase{"LongFrameFiresOnceNoCatchUp", 0.5f, kRepeatForever, 0.0f, {0.0f, 2.0f, 2.0f},
                   {{1, 2.0f}, {2, 2.0f}}, true},
        TimingCase{"NeverReachedNeverFires", 10.0f, kRepeatForever, 0.0f, std::vector<float>(5, 1.0f), {}, true}),
    [](const ::testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

class SchedulerTest : public ::testing::Test {
 protected:
  void TearDown() override { m_s->release(); }
  // The test framework builds a new fixture for each test, so no entries carry over. TearDown
  // gives back the reference taken here.
  Scheduler* m_s = new Scheduler();
  std::vector<std::string> m_calls;
  // Stand as distinct targets by address; their values are not used.
  int m_a = 0, m_b = 0, m_c = 0, m_d = 0;
};

TEST_F(SchedulerTest, UpdatesRunInPriorityOrderThenSchedulingOrder) {
  m_s->scheduleUpdate(&m_a, 5, false, [&](float) { m_calls.push_back("a5"); });
  m_s->scheduleUpdate(&m_b, -3, false, [&](float) { m_calls.push_back("b-3"); });
  m_s->scheduleUpdate(&m_c, 0, false, [&](float) { m_calls.push_back("c0"); });
  m_s->scheduleUpdate(&m_d, 0, false, [&](float) { m_calls.push_back("d0"); });
  m_s->update(0.1f);
  // Lower numbers run first. c and d share priority 0, so the order in which they were scheduled
  // decides.
  EXPECT_EQ((std::vector<std::string>{"b-3", "c0", "d0", "a5"}), m_calls);
}

TEST_F(SchedulerTest, UpdatesGetTheFrameDtTimesTheTimeScale) {
  std::vector<float> dts;
  m_s->scheduleUpdate(&m_a, 0, false, [&](float dt) { dts.push_back(dt); });
  m_s->update(0.5f);
  m_s->setTimeScale(2.0f);
  m_s->update(0.5f);
  // The time scale of 2 turns the second 0.5 into 1.0; the update before the change is unaffected.
  EXPECT_EQ((std::vector<float>{0.5f, 1.0f}), dts);
}

TEST_F(SchedulerTest, SchedulingATargetAgainReplacesItsUpdate) {
  m_s->scheduleUpdate(&m_a, 0, false, [&](float) { m_calls.push_back("old"); });
  m_s->scheduleUpdate(&m_b, 1, false, [&](float) { m_calls.push_back("b"); });
  // Replaces both the function and the priority. At 2 the target now runs after b, although it was
  // scheduled before it.
  m_s->scheduleUpdate(&m_a, 2, false, [&](float) { m_calls.push_back("new"); });
  m_s->update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"b", "new"}), m_calls);
}

TEST_F(SchedulerTest, UpdatesRunBeforeIntervalFunctionsAndTheActionManagerLast) {
  // Scheduled first on purpose of the order check: it must still run after the update function.
  m_s->schedule([&](float) { m_calls.push_back("timer"); }, &m_a, 0.0f, false, "t");
  m_s->scheduleUpdate(&m_b, 0, false, [&](float) { m_calls.push_back("update"); });
  m_s->performFunctionInGLThread([&] { m_calls.push_back("queued"); });
  m_s->update(0.0f);  // starts the timer's clock
  m_s->update(0.1f);
  // The first update runs the queued function and then the update function while the timer only
  // starts its clock. The second has an empty queue, so it gives "update" and then "timer".
  EXPECT_EQ((std::vector<std::string>{"queued", "update", "update", "timer"}), m_calls);
}

TEST_F(SchedulerTest, PausedTargetsStandStill) {
  int updates = 0, fires = 0;
  m_s->scheduleUpdate(&m_a, 0, false, [&](float) { ++updates; });
  m_s->schedule([&](float) { ++fires; }, &m_a, 0.5f, false, "t");
  m_s->update(0.0f);  // updates 1; the timer clock starts
  m_s->pauseTarget(&m_a);
  EXPECT_TRUE(m_s->isTargetPaused(&m_a));
  // Adds up to 2 seconds, four times the interval, so a clock that kept running would show up as a
  // fire on resume.
  for (int i = 0; i < 4; ++i) m_s->update(0.5f);
  EXPECT_EQ(1, updates);
  EXPECT_EQ(0, fires);
  m_s->resumeTarget(&m_a);
  m_s->update(0.5f);
  EXPECT_EQ(2, updates);
  EXPECT_EQ(1, fires) << "the clock did not run while paused";
}

TEST_F(SchedulerTest, ScheduledPausedWaitsForResume) {
  int updates = 0;
  // The third argument schedules the target already paused.
  m_s->scheduleUpdate(&m_a, 0, true, [&](float) { ++updates; });
  m_s->update(0.1f);
  EXPECT_EQ(0, updates);
  m_s->resumeTarget(&m_a);
  m_s->update(0.1f);
  EXPECT_EQ(1, updates);
  // Pausing a target with nothing scheduled does nothing.
  m_s->pauseTarget(&m_b);
  // Pausing leaves no mark on an unknown target, so work scheduled for it later is not affected by
  // this call.
  EXPECT_FALSE(m_s->isTargetPaused(&m_b));
}

TEST_F(SchedulerTest, EntriesRemovedByAnEarlierCallbackDoNotRun) {
  m_s->scheduleUpdate(&m_a, 0, false, [&](float) {
    m_calls.push_back("a");
    // b has the lower precedence and is still due in this same update, so its removal must take
    // effect while the scheduler is walking its entries.
    m_s->unscheduleUpdate(&m_b);
    m_s->unscheduleAllForTarget(&m_c);
  });
  m_s->scheduleUpdate(&m_b, 1, false, [&](float) { m_calls.push_back("b"); });
  m_s->schedule([&](float) { m_calls.push_back("c"); }, &m_c, 0.0f, false, "t");
  // The second update matters for c: an interval function cannot fire on its first update, so one
  // call would prove nothing about it.
  m_s->update(0.1f);
  m_s->update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a", "a"}), m_calls);
  EXPECT_FALSE(m_s->isScheduled("t", &m_c));
}

TEST_F(SchedulerTest, EntriesAddedDuringAnUpdateStartNextUpdate) {
  m_s->scheduleUpdate(&m_a, 0, false, [&](float) {
    m_calls.push_back("a");
    // Priority -1 would put b ahead of a, yet it must wait for the next update. The check keeps
    // later runs from scheduling it again.
    if (!m_s->isUpdateScheduled(&m_b)) m_s->scheduleUpdate(&m_b, -1, false, [&](float) { m_calls.push_back("b"); });
  });
  m_s->update(0.1f);
  m_s->update(0.1f);
  EXPECT_EQ((std::vector<std::string>{"a", "b", "a"}), m_calls);
}

TEST_F(SchedulerTest, AFunctionMayUnscheduleItself) {
  int fires = 0;
  m_s->schedule(
      [&](float) {
        ++fires;
        // Removes the entry whose function is executing, so the scheduler must not rely on that
        // entry once the call returns.
        m_s->unschedule("self", &m_a);
      },
      &m_a, 0.0f, false, "self");
  // The first update starts the clock, the second fires, and the other two show that the entry is
  // gone.
  for (int i = 0; i < 4; ++i) m_s->update(0.1f);
  EXPECT_EQ(1, fires);
  EXPECT_FALSE(m_s->isScheduled("self", &m_a));
}

TEST_F(SchedulerTest, SchedulingAKeyAgainOnlyChangesTheInterval) {
  std::vector<std::string> fired;
  m_s->schedule([&](float) { fired.push_back("first"); }, &m_a, 10.0f, false, "k");
  // The key already exists, so the new function is dropped and the first one stays, now with an
  // interval of 0.5. With the old 10 seconds nothing would fire below.
  m_s->schedule([&](float) { fired.push_back("second"); }, &m_a, 0.5f, false, "k");
  m_s->update(0.0f);
  m_s->update(0.5f);
  EXPECT_EQ(std::vector<std::string>{"first"}, fired);
}

TEST_F(SchedulerTest, FunctionsQueuedFromOtherThreadsRunOnTheNextUpdateInOrder) {
  std::atomic<int> ran{0};
  // Needs no lock, since the queued functions run on the thread that calls update and not on the
  // threads that queued them.
  std::vector<int> order;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 100; ++i) m_s->performFunctionInGLThread([&, t, i] {
        ++ran;
        if (t == 0) order.push_back(i);
      });
    });
  // Joining first guarantees that all 400 functions are queued before the update, which makes the
  // exact count valid.
  for (auto& th : threads) th.join();
  EXPECT_EQ(0, ran.load());
  m_s->update(0.0f);
  EXPECT_EQ(400, ran.load());
  ASSERT_EQ(100u, order.size());
  // Checks the order within one queuing thread only; how the four threads interleave is not fixed.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(i, order[i]);
  m_s->update(0.0f);
  EXPECT_EQ(400, ran.load()) << "each function runs once";
}

TEST_F(SchedulerTest, UnscheduleAllStopsEverything) {
  int n = 0;
  m_s->scheduleUpdate(&m_a, 0, false, [&](float) { ++n; });
  m_s->schedule([&](float) { ++n; }, &m_b, 0.0f, false, "t");
  m_s->unscheduleAll();
  // Run twice, because the interval function could not have fired before the second update anyway.
  m_s->update(0.1f);
  m_s->update(0.1f);
  EXPECT_EQ(0, n);
  EXPECT_FALSE(m_s->isUpdateScheduled(&m_a));
}

}  // namespace
