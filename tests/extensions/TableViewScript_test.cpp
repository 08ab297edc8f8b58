// Table views served by script data sources and delegates, from real scripts, with touches
// through the director's touch dispatcher: cells and their sizes, page mode, bad answers and
// their reports, counts that do not fit, setDataSource / setDelegate and their errors, wrappers
// that keep their objects through a garbage collection, and errors thrown inside callbacks.
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/extensions/TableView.h"
#include "engine/platform/AudioEngine.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptFixture.h"
#include "support/TableTestSupport.h"
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <jsapi.h>

#include <string>
#include <vector>

using namespace engine;
using testsupport::Finger;

namespace {

std::vector<std::string> g_reports;  // "tag: message" of the game's error report hook
// The hook passes the message first and the tag second, and they are stored the other way round.
// The report that BadCellTest expects, "tableview error: <snippet>,line=1", therefore has
// "tableview error" as its tag and the script position as its message.
void recordReport(const char* message, const char* tag) { g_reports.push_back(std::string(tag) + ": " + message); }

template <typename Base = ::testing::Test>
class TableScriptT : public testsupport::ScriptFixture {
 protected:
  // The base fixture goes first because cx() and global() are needed further down. g_reports is a
  // global that outlives a test, so it is emptied here, and the hook goes in after the scene is
  // up, so reports made while setting up do not count in a test.
  void SetUp() override {
    testsupport::ScriptFixture::SetUp();
    Director* d = Director::getInstance();
    d->setWinSizeInPoints(Size(480, 320));
    m_pScene = Scene::create();
    d->runWithScene(m_pScene);
    d->mainLoop(0.0f);
    // The global and the value are rooted because making the wrapper and setting the property can
    // start a garbage collection, which may move or free objects that are held by a bare pointer.
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx(), JS::ObjectValue(*jsb::getOrCreateObject(cx(), m_pScene)));
    // A failed ASSERT leaves SetUp at once and googletest then skips the test body, so no script
    // runs without its "scene" global.
    ASSERT_TRUE(JS_SetProperty(cx(), g, "scene", v));
    g_reports.clear();
    jsb::setErrorLogHook(recordReport);
    AudioEngine::getInstance()->clearCalls();
  }
  // This takes things down in the reverse order: the hook first, then the director with its scene
  // and the objects waiting in the pool, and the script engine last, so wrapped nodes go while the
  // script context they are bound to still exists.
  void TearDown() override {
    jsb::setErrorLogHook(nullptr);
    Director::resetForTests();
    AutoreleasePool::getInstance()->clear();
    testsupport::ScriptFixture::TearDown();
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(1.0f / 30.0f);
  }
  // The native table of the script global `name`.
  TableView* table(const char* name = "t") {
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    // A global that is missing, or is not an object (as after "t = null" in a script), gives a
    // null pointer. Tests that use the result without a check rely on their script having just set
    // the global.
    if (!JS_GetProperty(cx(), g, name, &v) || !v.isObject()) return nullptr;
    return jsb::nativeAs<TableView>(&v.toObject());
  }

  // A plain pointer: the fixture takes no reference of its own, so it holds for as long as the
  // director keeps the scene, which ends with the reset in TearDown.
  Scene* m_pScene = nullptr;
};

// A data source of `n` rows 100 x 40 that counts the cells it makes, and a delegate that logs.
const char kRows[] =
    "var made = 0, log = [];"
    "function rows(n) { return {"
    "  numberOfCellsInTableView: function(table) { return n; },"
    "  cellSizeForTable: function(table) { return engine.size(100, 40); },"
    "  tableCellAtIndex: function(table, idx) {"
    "    var c = table.dequeueCell(); if (!c) { c = new engine.TableViewCell(); made++; } return c; }"
    "}; }"
    "var delegate = {"
    "  tableCellTouched: function(table, cell) { log.push('touched ' + cell.getIdx()); },"
    "  tableCellHighlight: function(table, cell) { log.push('highlight ' + cell.getIdx()); },"
    "  onTouchFinished: function(table, b, e) { log.push('finished ' + b.x + ',' + b.y + ' ' + e.x + ',' + e.y);"
    "    b.x = 999; },"
    "  onTouchFinishPageIdx: function(table, page) { log.push('pageIdx ' + page); }"
    "};";

using TableScriptTest = TableScriptT<>;

// The view is 120 high and a row 40, so 120 / 40 = 3 cells are made before any scrolling, and 100
// rows give a container of 100 * 40 = 4000. The script ends in "made", which is how the count
// comes back as the value.
TEST_F(TableScriptTest, AScriptDataSourceServesAndReusesCells) {
  ASSERT_EQ(value(std::string(kRows) +
                  "var t = engine.TableView.create(rows(100), engine.size(100, 120));"
                  "t.setPosition(50, 40); scene.addChild(t); made"),
            "3");
  TableView* t = table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(testsupport::shownIndexes(t), (std::vector<unsigned int>{0, 1, 2}));
  EXPECT_EQ(t->getContainerSize(), Size(100, 4000));
  // Sixty steps of 31 move the content by 1860 points, past about 46 rows. Since 31 is no multiple
  // of 40, most stops cut a row at both edges, so four rows are in view instead of three. Without
  // reuse "made" would end near 50; the bound of 5 leaves room for one spare cell.
  for (int i = 0; i < 60; ++i) t->setContentOffset(t->getContentOffset() - Vec2(0, 31));
  EXPECT_LE(std::stoi(value("made")), 5) << "scrolled cells came back through dequeueCell";
  EXPECT_EQ(value("t.cellAtIndex(" + std::to_string(t->getShownCells().front()->getIdx()) + ") instanceof engine.TableViewCell"), "true");
}

// Table t offers both size functions with answers far apart, so the height tells which one was
// asked: 10 + 20 + 30 = 60 by index, against 3 * 1000 = 3000 by table. Table u has just the second
// function, and its string answer counts as a size of zero instead of an error. The closing "1"
// shows that the script ran to its end.
TEST_F(TableScriptTest, CellSizesComeFromTheIndexFunctionFirstAndAreZeroWithout) {
  ASSERT_EQ(value("var t = engine.TableView.create({"
                  "  numberOfCellsInTableView: function() { return 3; },"
                  "  tableCellSizeForIndex: function(t, i) { return engine.size(100, 10 * (i + 1)); },"
                  "  cellSizeForTable: function() { return engine.size(100, 1000); },"
                  "  tableCellAtIndex: function() { return new engine.TableViewCell(); }"
                  "}, engine.size(100, 100));"
                  "var u = engine.TableView.create({"
                  "  numberOfCellsInTableView: function() { return 3; },"
                  "  cellSizeForTable: function() { return 'not a size'; },"
                  "  tableCellAtIndex: function() { return new engine.TableViewCell(); }"
                  "}, engine.size(100, 100)); 1"),
            "1");
  EXPECT_EQ(table("t")->getContainerSize().height, 60.0f);
  EXPECT_EQ(table("u")->getContainerSize().height, 0.0f);
}

struct PageModeCase {
  const char* label;
  const char* answer;  // the body of pageMode, or "" for no pageMode function
  bool paged;
};

// The parameter interface is added next to the fixture because TestWithParam would bring in a
// second ::testing::Test base beside the one from ScriptFixture.
class PageModeAnswerTest : public TableScriptT<>, public ::testing::WithParamInterface<PageModeCase> {};

// Page mode is read off the result of setPageIndex(0, 0): 1 when the table is paged and -1 when it
// is not.
TEST_P(PageModeAnswerTest, NonZeroTurnsPageModeOn) {
  const PageModeCase& c = GetParam();
  // An empty answer leaves the whole property out, so that row tests a source without the function
  // and not one whose function returns nothing. The answer "7" becomes "pageMode: function() {
  // return 7; },".
  std::string pageMode = *c.answer ? std::string("pageMode: function() { return ") + c.answer + "; }," : "";
  // The functions of rows(3) can be moved into another object because they reach their count
  // through the closure and not through "this".
  ASSERT_EQ(value(std::string(kRows) + "var source = rows(3); var t = engine.TableView.create({" + pageMode +
                  "numberOfCellsInTableView: source.numberOfCellsInTableView,"
                  "cellSizeForTable: source.cellSizeForTable, tableCellAtIndex: source.tableCellAtIndex},"
                  "engine.size(100, 40)); t.setPageIndex(0, 0)"),
            c.paged ? "1" : "-1");
}

// The number 7 stands beside 1 and true to show that the answer is tested for being non-zero, not
// for being equal to one.
INSTANTIATE_TEST_SUITE_P(Answers, PageModeAnswerTest,
                         ::testing::Values(PageModeCase{"true_answer", "true", true},
                                           PageModeCase{"one", "1", true},
                                           PageModeCase{"seven", "7", true},
                                           PageModeCase{"false_answer", "false", false},
                                           PageModeCase{"zero", "0", false},
                                           PageModeCase{"no_function", "", false}),
                         testsupport::RowName());

struct CountCase {
  const char* label;
  const char* answer;
  unsigned int cells;
};

class CellCountTest : public TableScriptT<>, public ::testing::WithParamInterface<CountCase> {};

// The view and the cells are both 10 x 10, so the table needs cells for the few rows in view and a
// count of a million stays cheap to test.
TEST_P(CellCountTest, CountsAreUnsignedAndCapped) {
  const CountCase& c = GetParam();
  ASSERT_EQ(value(std::string("var t = engine.TableView.create({"
                              "numberOfCellsInTableView: function() { return ") +
                  c.answer +
                  "; }, cellSizeForTable: function() { return engine.size(10, 10); },"
                  "tableCellAtIndex: function() { return new engine.TableViewCell(); }}, engine.size(10, 10)); 1"),
            "1");
  EXPECT_EQ(table()->numberOfCells(), c.cells);
}

// The answer goes through a conversion to an unsigned number and then the cap: -1 wraps to
// 4294967295 and is cut to 1000000, '7' becomes 7, 'many' has no numeric value and gives 0, and
// 1000001 is the first count that the cap changes.
INSTANTIATE_TEST_SUITE_P(
    Answers, CellCountTest,
    ::testing::Values(CountCase{"a_number", "12", 12u}, CountCase{"minus_one_is_capped", "-1", 1000000u},
                      CountCase{"a_string_of_digits", "'7'", 7u}, CountCase{"not_a_number", "'many'", 0u},
                      CountCase{"a_million_and_one", "1000001", 1000000u}),
    testsupport::RowName());

struct BadCellCase {
  const char* label;
  const char* answer;
  bool reported;  // through the game's error report, else "Invalid Native Object"
};

class BadCellTest : public TableScriptT<>, public ::testing::WithParamInterface<BadCellCase> {};

// Two rows of height 10 fill the view of height 20, so the table asks for both cells while it is
// being created, and both answers are bad. A broken table shows no cell at all, not even a
// placeholder.
TEST_P(BadCellTest, ABadCellAnswerBreaksTheTable) {
  const BadCellCase& c = GetParam();
  ASSERT_EQ(value(std::string("var t = engine.TableView.create({"
                              "numberOfCellsInTableView: function() { return 2; },"
                              "cellSizeForTable: function() { return engine.size(10, 10); },"
                              "tableCellAtIndex: function() { return ") +
                  c.answer + "; }}, engine.size(10, 20)); 1"),
            "1");
  EXPECT_TRUE(table()->isBroken());
  EXPECT_TRUE(table()->getShownCells().empty());
  if (c.reported) {
    ASSERT_EQ(g_reports.size(), 2u) << "one report per missing cell (the report posts the first)";
    EXPECT_EQ(g_reports[0], "tableview error: <snippet>,line=1");
  } else {
    // These answers take the other path: the game's hook stays silent and the failure arrives as a
    // script error in the fixture's own reports().
    EXPECT_TRUE(g_reports.empty());
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(reports()[0].message.find("Invalid Native Object"), std::string::npos) << reports()[0].message;
  }
  // An exception left pending would surface in whichever script call came next, far from the bad
  // answer, so both paths have to end with none.
  EXPECT_FALSE(JS_IsExceptionPending(cx()));
}

// The rows split by kind: a number or a string goes to the game's report, while null and objects
// that hold no cell end as "Invalid Native Object". The plain engine.Node is the narrow case, a
// real native object of the wrong type.
INSTANTIATE_TEST_SUITE_P(
    Answers, BadCellTest,
    ::testing::Values(BadCellCase{"a_number", "5", true}, BadCellCase{"a_string", "'cell'", true},
                      BadCellCase{"null_answer", "null", false}, BadCellCase{"a_plain_object", "{}", false},
                      BadCellCase{"a_node_that_is_no_cell", "new engine.Node()", false}),
    testsupport::RowName());

// The table stands at y = 40 and is 120 high, with row 0 at the top under fill order 0. A tap at y
// = 100 is 60 inside the table and hits row 1 (40 to 80); a tap at y = 60 is 20 inside and hits
// row 2 (0 to 40). The delegate writes 999 into b.x after it has logged, so a point object kept
// between calls would show in the second "finished" entry.
TEST_F(TableScriptTest, ATapReachesTheScriptDelegateWithFreshPoints) {
  ASSERT_EQ(value(std::string(kRows) +
                  "var t = engine.TableView.create(rows(20), engine.size(100, 120));"
                  "t.setVerticalFillOrder(0); t.setPosition(50, 40); t.setDelegate(delegate); scene.addChild(t); 1"),
            "1");
  Finger f(1);
  f.down(100, 100);
  f.up(100, 100);
  f.down(100, 60);
  f.up(100, 60);
  EXPECT_EQ(value("log.join('|')"),
            "highlight 1|touched 1|finished 100,100 100,100|highlight 2|touched 2|finished 100,60 100,60")
      << "changing a point in one call has no effect on the next";
}

// Each entry of "pages" holds the argument count, the page passed in and the table's own page
// index, so "2:1:0" would mean the callback ran before the index moved. The expected log has to be
// read together with that order.
TEST_F(TableScriptTest, AScriptPagedTableTurnsOnASwipe) {
  ASSERT_EQ(value(std::string(kRows) +
                  "var pages = [];"
                  "var source = rows(4);"
                  "source.cellSizeForTable = function() { return engine.size(320, 200); };"
                  "source.pageMode = function() { return true; };"
                  "source.cellNowPage = function(table, page) { pages.push(arguments.length + ':' + page + ':' + table.getPageIndex()); };"
                  "var t = engine.TableView.create(source, engine.size(320, 200));"
                  "t.setDirection(0); t.setDelegate(delegate); scene.addChild(t); pages.join('|')"),
            "2:0:0");
  Finger f(1);
  // The finger moves 100 points to the left, less than half of the 320 wide page, and the page
  // still turns. The turn is an animation, so the frames after the release give it ten steps of
  // 1/30 s to finish before the offset is compared.
  f.down(250, 100);
  f.drag(250, 100, 150, 100, 5);
  f.up(150, 100);
  frames(10);
  EXPECT_EQ(value("t.getPageIndex()"), "1");
  EXPECT_EQ(value("pages.join('|')"), "2:0:0|2:1:0");
  // The cell is highlighted on the way down, but the drag cancels the tap: neither "touched" nor
  // "finished" may appear, just the page report.
  EXPECT_EQ(value("log.join('|')"), "highlight 0|pageIdx 1");
  EXPECT_EQ(table()->getContentOffset(), Vec2(-320, 0));
  // SetUp cleared the audio calls, so what is found here was played by this table.
  ASSERT_FALSE(AudioEngine::getInstance()->calls().empty());
  EXPECT_EQ(AudioEngine::getInstance()->calls().back().path, TableView::kPageTurnSound);
}

// The two setters word a wrong count differently: setDelegate names the count it got and the one
// it wanted, setDataSource does not. Scripts may see either text, so both are pinned.
TEST_F(TableScriptTest, SetDataSourceAndSetDelegateCheckTheirArguments) {
  ASSERT_EQ(value(std::string(kRows) + "var t = engine.TableView.create(rows(3), engine.size(100, 120)); 1"), "1");
  EXPECT_EQ(error("t.setDataSource()"), "wrong number of arguments");
  EXPECT_EQ(error("t.setDataSource(rows(1), rows(2))"), "wrong number of arguments");
  EXPECT_EQ(error("t.setDelegate()"), "wrong number of arguments: 0, was expecting 1");
  EXPECT_EQ(error("t.setDelegate(delegate, delegate)"), "wrong number of arguments: 2, was expecting 1");
  EXPECT_EQ(error("t.setDataSource(5)"), "Error processing arguments");
  EXPECT_EQ(error("t.setDelegate('d')"), "Error processing arguments");
  // The refused calls must leave the old source in place, and the reload proves it by asking that
  // source again: still 3 rows.
  EXPECT_EQ(value("t.reloadData(); t.numberOfCells()"), "3") << "the data source stayed";
  // Called on a plain object the method finds no native table behind "this" and has to throw
  // before it uses one.
  EXPECT_EQ(error("engine.TableView.prototype.setDataSource.call({}, rows(1))"), "Invalid Native Object");
  EXPECT_EQ(value("t.setDataSource(rows(7)); t.reloadData(); t.numberOfCells()"), "7");
  EXPECT_EQ(value("engine.TableView.prototype.setDataSource.length + ',' + engine.TableView.prototype.setDelegate.length"), "1,1");
  EXPECT_EQ(error("engine.TableView.create(rows(1))"), "wrong number of arguments");
}

TEST_F(TableScriptTest, WrappersKeepTheirObjectsThroughAGarbageCollection) {
  // Nothing but the wrappers refers to the data source and delegate objects.
  ASSERT_EQ(value("var t = engine.TableView.create({"
                  "  numberOfCellsInTableView: function() { return 4; },"
                  "  cellSizeForTable: function() { return engine.size(10, 10); },"
                  "  tableCellAtIndex: function(t, i) { return new engine.TableViewCell(); }"
                  "}, engine.size(10, 40));"
                  "var touched = 0; t.setDelegate({tableCellTouched: function() { touched++; }}); scene.addChild(t); 1"),
            "1");
  // If the wrappers did not root the two objects, these collections would free them, and the
  // reload and the tap below would call into functions that no longer exist.
  host()->forceGC();
  host()->forceGC();
  EXPECT_EQ(value("t.reloadData(); t.numberOfCells()"), "4");
  Finger f(1);
  f.down(5, 5);
  f.up(5, 5);
  EXPECT_EQ(value("touched"), "1");
}

// The delegate has just the one function that throws. The single report therefore also shows that
// the callbacks it lacks are passed over without an error of their own.
TEST_F(TableScriptTest, AnErrorThrownInACallbackDuringATouchIsReportedAndCleared) {
  ASSERT_EQ(value(std::string(kRows) +
                  "var t = engine.TableView.create(rows(3), engine.size(100, 120));"
                  "t.setDelegate({tableCellTouched: function() { throw new Error('boom'); }}); scene.addChild(t); 1"),
            "1");
  Finger f(1);
  f.down(50, 10);
  f.up(50, 10);
  EXPECT_FALSE(JS_IsExceptionPending(cx()));
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_NE(reports()[0].message.find("boom"), std::string::npos);
  Finger g(2);
  g.down(50, 10);
  EXPECT_EQ(table()->getTouches().size(), 1u) << "touch handling goes on";
  g.up(50, 10);
  // The second tap throws again and is reported again, so the first error neither removed the
  // delegate nor silenced later reports.
  EXPECT_EQ(reports().size(), 2u);
}

// Creation asks for rows 0 to 2, so the removal waits for row 5. After the script sets t to null,
// clearing the pool and collecting garbage drop the other holds on the table, so its removal from
// the scene, in the middle of its own request for a cell, can be what ends it.
TEST_F(TableScriptTest, ADataSourceThatRemovesTheTableWhileAnsweringDoesNotCrash) {
  ASSERT_EQ(value(std::string(kRows) +
                  "var source = rows(100);"
                  "var plain = source.tableCellAtIndex;"
                  "source.tableCellAtIndex = function(table, idx) {"
                  "  if (idx == 5) table.removeFromParent(); return plain(table, idx); };"
                  "var t = engine.TableView.create(source, engine.size(100, 120)); scene.addChild(t); t = null; 1"),
            "1");
  AutoreleasePool::getInstance()->clear();
  host()->forceGC();
  Finger f(1);
  f.down(50, 110);
  f.drag(50, 110, 50, 10, 5);  // rows 3 to 5 come into view
  f.up(50, 10);
  frames(5);
  // An empty scene proves that row 5 was really asked for. Without this check a drag that stopped
  // short would pass without testing the removal.
  EXPECT_EQ(m_pScene->getChildrenCount(), 0u);
}

}  // namespace

namespace {

// numberOfCells() from a script asks the data source like every other way in: a data source that
// replaces itself while it answers (here with a count above the clamp, which the wrapper logs after
// the answer) lives until its answer is used.
TEST_F(TableScriptTest, ADataSourceReplacedInsideNumberOfCellsOutlivesItsAnswer) {
  // The first call gets -1 from "replacing", capped to 1000000, although rows(4) is already
  // installed by then; the second call asks rows(4) and gets 4. The order also shows that
  // setDataSource does not ask for the count itself, or the swap would have happened before the
  // first call.
  EXPECT_EQ(value(std::string(kRows) +
                  "var t = engine.TableView.create(rows(3), engine.size(100, 120)); scene.addChild(t);"
                  "var replacing = {"
                  "  numberOfCellsInTableView: function(table) { table.setDataSource(rows(4)); return -1; },"
                  "  tableCellAtIndex: function(table, idx) { return new engine.TableViewCell(); } };"
                  "t.setDataSource(replacing);"
                  "[t.numberOfCells(), t.numberOfCells()].join()"),
            "1000000,4");
}

}  // namespace
