// Runaway recursion in scripts meets the script engine's own "too much recursion" error on the
// thread's real stack: a script can catch it, an uncaught one is reported like any other error,
// and the host keeps working. Checked on the test's main thread and on threads whose stacks are
// the size of a Java thread's (the host's GL thread) and smaller, through plain recursion and
// through the engine's own ways back into a script (a menu item's delegate that selects its item,
// a paged table whose page callback reloads it).
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptHost.h"
#include "support/RowName.h"
#include "support/ScriptFixture.h"

using namespace engine;

namespace {

struct StackCase {
  const char* name;
  size_t stackBytes;  // 0: the test's main thread
  int usefulDepth;    // plain script calls that fit at least
};
void PrintTo(const StackCase& c, std::ostream* os) { *os << c.name; }

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer keeps its large per-thread state in the static TLS at the top of each
// thread's stack block; the cases' sizes are what is left for frames.
constexpr size_t kStackBlockExtra = 1024 * 1024;
#else
constexpr size_t kStackBlockExtra = 0;
#endif

// Runs `body` on a new thread with a stack of `bytes`, and waits for it.
void runOnThreadWithStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(0, pthread_attr_init(&attr));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attr, bytes + kStackBlockExtra));
  pthread_t thread;
  auto trampoline = [](void* p) -> void* {
    (*static_cast<const std::function<void()>*>(p))();
    return nullptr;
  };
  ASSERT_EQ(0, pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&body)));
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
}

class RecursionTest : public testsupport::ScriptFixture, public ::testing::WithParamInterface<StackCase> {
 protected:
  // Runs `checks` with the script host started on the thread of the case.
  void onCaseThread(const std::function<void()>& checks) {
    if (GetParam().stackBytes == 0) {
      checks();
      return;
    }
    host()->shutdown();
    runOnThreadWithStack(GetParam().stackBytes, [&] {
      ASSERT_TRUE(host()->start());
      checks();
      AutoreleasePool::getInstance()->clear();
      host()->shutdown();
    });
    ASSERT_TRUE(host()->start());
  }
  // The reports received since the last call, as "message" lines.
  std::string takeReports() {
    std::string all;
    for (const testsupport::ReportedError& e : reports()) all += e.message + "\n";
    clearReports();
    return all;
  }
  // True when at least one report came since the last call and every one is the recursion
  // error (a callback that fails at the limit may be followed by another of the same round).
  bool takeOnlyRecursionReports() {
    bool only = !reports().empty();
    for (const testsupport::ReportedError& e : reports()) only = only && e.message == kTooMuch;
    if (!only) ADD_FAILURE() << "reports: " << takeReports();
    clearReports();
    return only;
  }
  static constexpr char kTooMuch[] = "InternalError: too much recursion";
};

TEST_P(RecursionTest, ACaughtRecursionIsTheScriptEnginesError) {
  onCaseThread([&] {
    EXPECT_EQ(value("function f() { return f() + 1; }"
                    "var caught = 'none'; try { f(); } catch (e) { caught = e.name + ': ' + e.message; } caught"),
              "InternalError: too much recursion");
    EXPECT_EQ(value("var depth = 0; function g() { ++depth; g(); } try { g(); } catch (e) {} depth > " +
                    std::to_string(GetParam().usefulDepth) + " || depth"),
              "true")
        << "the limit leaves scripts a useful depth";
    EXPECT_EQ(takeReports(), "");
  });
}

TEST_P(RecursionTest, AnUncaughtRecursionIsReportedAndTheHostGoesOn) {
  onCaseThread([&] {
    EXPECT_FALSE(evalReported("function f() { return f() + 1; } f();"));
    EXPECT_EQ(takeReports(), std::string(kTooMuch) + "\n");
    EXPECT_EQ(value("[1, 2, 3].map(function (x) { return x * 2; }).join()"), "2,4,6");
  });
}

// selected() calls the item's delegate, whose callback selects the item again.
TEST_P(RecursionTest, AMenuItemDelegateThatSelectsItsItem) {
  onCaseThread([&] {
    EXPECT_TRUE(evalReported("var calls = 0;"
                             "var item = engine.MenuItem.create();"
                             "item.setDelegate({ selectMenuItemCallback: function (it, on) { ++calls; it.selected(); } });"
                             "item.selected();"));
    EXPECT_TRUE(takeOnlyRecursionReports()) << "the innermost call fails and is reported";
    EXPECT_EQ(value("calls > 10 || calls"), "true");
    EXPECT_EQ(value("item.selected(); 'again'"), "again") << "the item still works";
    EXPECT_TRUE(takeOnlyRecursionReports());
  });
}

// Every reload of a paged table tells the data source that page 0 is shown; a data source that
// reloads the table from there recurses through the table.
TEST_P(RecursionTest, APagedTableWhoseCellNowPageReloadsIt) {
  onCaseThread([&] {
    EXPECT_TRUE(evalReported(
        "var pages = 0;"
        "var source = {"
        "  numberOfCellsInTableView: function () { return 3; },"
        "  cellSizeForTable: function () { return engine.size(100, 40); },"
        "  tableCellAtIndex: function (table) { return table.dequeueCell() || new engine.TableViewCell(); },"
        "  pageMode: function () { return true; },"
        "  cellNowPage: function (table, page) { ++pages; table.reloadData(); }"
        "};"
        "var t = engine.TableView.create(source, engine.size(100, 40));"));
    EXPECT_TRUE(takeOnlyRecursionReports());
    EXPECT_EQ(value("pages > 10 || pages"), "true");
    EXPECT_EQ(value("t.getPageIndex()"), "0");
  });
}

INSTANTIATE_TEST_SUITE_P(Stacks, RecursionTest,
                         ::testing::Values(StackCase{"main_thread", 0, 1000},
                                           StackCase{"java_thread_1m", 1024 * 1024, 1000},
                                           StackCase{"small_thread_512k", 512 * 1024, 100}),
                         [](const ::testing::TestParamInfo<StackCase>& i) { return std::string(i.param.name); });

}  // namespace
