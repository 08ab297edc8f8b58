// The script class engine.KRTTableView served by a real script adapter: creation and the first
// layout reaching the script, drags and releases through the director's touch dispatcher, the
// adapter's defaults, bad answers, the binding's argument errors, and the adapter object kept
// through garbage collections.
#include "carousel/CarouselFixture.h"

#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/script/ScriptCellAnswer.h"
#include "engine/base/AutoreleasePool.h"
#include "support/GlFixture.h"
#include "support/ScriptFixture.h"

#include <android/android_log_stub.h>
#include "support/RowName.h"

#include <gtest/gtest.h>
#include <js/GCAPI.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScriptCase;

// The adapter of these tests: makeAdapter(count, overrides) records its calls in `calls`
// ("count", "width 0", "distance", "cell 0", "anchor", "scale", "select null>0", "recycle 3",
// "highlight 1", "unhighlight 1"); cells are 80 x 100 at distance 100.
const char kPrelude[] = R"JS(
var calls = [];
var widths = 0;
var scene = engine.Director.getInstance().getRunningScene();
function idx(c) { return c === null ? 'null' : String(c.getIdx()); }
function makeAdapter(count, overrides) {
  var a = {
    numberOfCellsInTableView: function (view) { calls.push('count'); return count; },
    tableCellAtIndex: function (view, index) {
      calls.push('cell ' + index);
      var cell = view.dequeueCell();
      if (!cell) { cell = new engine.TableViewCell(); cell.setContentSize(80, 100); }
      return cell;
    },
    cellsDistance: function () { calls.push('distance'); return 100; },
    cellsScale: function () { calls.push('scale'); return 0.3; },
    cellWidthAtIndex: function (index) { ++widths; calls.push('width ' + index); return 80; },
    cellAnchorPointMode: function () { calls.push('anchor'); return 1; },
    tableCellWillRecycle: function (view, cell) { calls.push('recycle ' + idx(cell)); },
    tableCellHighlight: function (view, cell) { calls.push('highlight ' + idx(cell)); },
    tableCellUnhighlight: function (view, cell) { calls.push('unhighlight ' + idx(cell)); },
    tableCellSelectChange: function (previous, current) {
      calls.push('select ' + idx(previous) + '>' + idx(current));
    }
  };
  for (var k in overrides) a[k] = overrides[k];
  return a;
}
function only(kind) { return calls.filter(function (c) { return c.indexOf(kind) === 0; }).join(','); }
function show(view) { view.setPosition(80, 60); scene.addChild(view); return view; }
)JS";

// A started script host with the engine's sets, and a GL view with a running 480 x 320 scene.
class CarouselScript : public testsupport::ScriptFixture {
 protected:
  // The order matters: the script host starts first, then the GL view, and one frame makes the
  // scene the running one before the prelude stores getRunningScene() in `scene`.
  void SetUp() override {
    testsupport::ScriptFixture::SetUp();
    std::string error;
    ASSERT_TRUE(m_gl.setUp(480, 320, &error)) << error;
    m_gl.drawFrames(1);
    // The snippet ends in 'ok' so that a prelude which fails to parse or run stops the test here
    // and not at some later missing name.
    ASSERT_EQ("ok", value(std::string(kPrelude) + "'ok'"));
  }
  // The error hook is global and outlives the fixture, so it is removed for every test, including
  // those that did not set one. The GL view then goes before the script host, the reverse of
  // SetUp.
  void TearDown() override {
    engine::jsb::setErrorLogHook(nullptr);
    m_gl.tearDown();
    testsupport::ScriptFixture::TearDown();
  }
  // One finger, id 1, with the 320-point scene height needed to turn y-up scene coordinates into
  // view coordinates.
  void touch(const char* phase, float x, float y) { carouseltest::sendTouch(phase, x, y, 1, 320.0f); }
  // Rounds up to whole frames of 1/30 s: 0.05 s is 1.5 frames and draws 2, while 0.1 s draws 3.
  void frames(float seconds) { m_gl.drawFrames(static_cast<int>(seconds * 30.0f + 0.999f)); }

  // A member, because the base class is already the script fixture.
  testsupport::GlHarness m_gl;
};

// Between cells 0 and 1 of a carousel shown at rest.
constexpr float kBetween = 290.0f, kRowY = 160.0f;

// ---------------------------------------------------------------------------------------------
// Creation
// ---------------------------------------------------------------------------------------------

TEST_F(CarouselScript, CreateLaysTheRowOutThroughTheScriptBeforeItReturns) {
  // The carousel is not in a scene yet and no frame is drawn, so the calls recorded below were
  // made inside create itself.
  ASSERT_EQ("ok", value("var v = engine.KRTTableView.create(makeAdapter(7), engine.size(320, 200)); 'ok'"));
  // The first call of each function, in order.
  EXPECT_EQ("count,width,distance,cell,anchor,scale,select",
            value("var seen = []; calls.forEach(function (c) { var k = c.split(' ')[0];"
                  " if (seen.indexOf(k) < 0) seen.push(k); }); seen.join()"));
  EXPECT_EQ("select null>0", value("only('select')"));
  // Cell centres lie 100 apart from 160, so cell 2 is centred at 360 and its left edge, 360 - 40,
  // just touches the view's right edge at 320. Cell 3 would start at 420.
  EXPECT_EQ("cell 0,cell 1,cell 2", value("only('cell')"));
  EXPECT_EQ("true", value("v instanceof engine.KRTTableView && v instanceof engine.Layer && v.getTag() === 50"));
  EXPECT_EQ("0", value("v.getSelectCellIdx()"));
  // The cells are 0, 100 and 200 points from the centre, and scale 0.3 per 100 points gives 1, 0.7
  // and 0.4, with z-orders falling by 10 each. toFixed hides the float rounding.
  EXPECT_EQ("1,1000,0.70,990,0.40,980",
            value("[v.cellAtIdx(0).getScale(), v.cellAtIdx(0).getLocalZOrder(), v.cellAtIdx(1).getScale().toFixed(2),"
                  " v.cellAtIdx(1).getLocalZOrder(), v.cellAtIdx(2).getScale().toFixed(2), v.cellAtIdx(2).getLocalZOrder()].join()"));
  // Index 3 is outside the view, and nothing has been recycled yet, so the free list has no cell
  // to give.
  EXPECT_EQ("null,null", value("v.cellAtIdx(3) + ',' + v.dequeueCell()"));
}

// The raw arguments are kept, not their text, so that === can show that the callback and cellAtIdx
// give the same script object for one native cell.
TEST_F(CarouselScript, TheFirstSelectionPassesNullAndTheScriptObjectOfCellZero) {
  EXPECT_EQ("null,true", value(
      "var args; var v = engine.KRTTableView.create(makeAdapter(3, {tableCellSelectChange: function (p, c) {"
      " args = [p, c]; }}), engine.size(320, 200)); args[0] + ',' + (args[1] === v.cellAtIdx(0))"));
}

// Without cellsScale the scale is 0, so the side cells keep scale 1. Without cellAnchorPointMode
// the anchor is the middle, and y = 100 is half the view's height of 200.
TEST_F(CarouselScript, AnAdapterOfFourFunctionsGivesUnscaledCentredCells) {
  EXPECT_EQ("1,1,1|0.5,0.5|100", value(
      "var v = engine.KRTTableView.create({"
      " numberOfCellsInTableView: function () { return 5; },"
      " tableCellAtIndex: function (view) { var c = new engine.TableViewCell(); c.setContentSize(80, 100); return c; },"
      " cellsDistance: function () { return 100; },"
      " cellWidthAtIndex: function () { return 80; }}, engine.size(320, 200));"
      "var c = v.cellAtIdx(2);"
      "[v.cellAtIdx(0).getScale(), v.cellAtIdx(1).getScale(), c.getScale()].join() + '|' +"
      " c.getAnchorPoint().x + ',' + c.getAnchorPoint().y + '|' + c.getPositionY()"));
}

// Object.keys lists string keys in insertion order, so the positions in the list show the order of
// registration.
TEST_F(CarouselScript, ItsClassIsRegisteredAfterTheTableViewsClass) {
  EXPECT_EQ("true", value("var k = Object.keys(engine); k.indexOf('TableView') >= 0 &&"
                          " k.indexOf('TableView') < k.indexOf('KRTTableView')"));
}

// ---------------------------------------------------------------------------------------------
// Touches
// ---------------------------------------------------------------------------------------------

TEST_F(CarouselScript, ADragAndItsReleaseGlideToTheNextCellAndReportTheChange) {
  // calls is emptied after the view is shown; otherwise the select null>0 of the first layout
  // would appear in the checks below.
  ASSERT_EQ("ok", value("var v = show(engine.KRTTableView.create(makeAdapter(7), engine.size(320, 200))); calls = []; 'ok'"));
  // x = 290 lies in the gap between cell 0, which covers 200 to 280 in the scene, and cell 1,
  // which covers 300 to 380.
  touch("down", kBetween, kRowY);
  for (int k = 1; k <= 4; ++k) touch("move", kBetween - 130.0f * k / 4, kRowY);
  // The first child is the scroll view; its offset follows the finger by the full 4 x 32.5 points,
  // with no part lost to a drag threshold.
  EXPECT_EQ("-130", value("v.getChildren()[0].getContentOffset().x"));
  // At offset -130 the cells 0, 1 and 2 are 130, 30 and 70 points from the centre, so the release
  // picks cell 1 and glides back to -100.
  touch("up", kBetween - 130.0f, kRowY);
  frames(0.1f);
  EXPECT_EQ("", value("only('select')")) << "told only once the row is at rest";
  frames(0.1f);
  // Six frames after the release the glide has ended, and the change is told once, from the old
  // index to the new one.
  EXPECT_EQ("select 0>1", value("only('select')"));
  EXPECT_EQ("1,-100", value("v.getSelectCellIdx() + ',' + v.getChildren()[0].getContentOffset().x"));
  // The scale and z-order have followed the glide: cell 1 now has the look of a centred cell.
  EXPECT_EQ("1,1000", value("v.cellAtIdx(1).getScale() + ',' + v.cellAtIdx(1).getLocalZOrder()"));
}

// Twenty cells give the row room for a drag of 700 points without reaching its end.
TEST_F(CarouselScript, CellsLeavingTheViewAreRecycledThroughTheAdapter) {
  ASSERT_EQ("ok", value("var v = show(engine.KRTTableView.create(makeAdapter(20), engine.size(320, 200))); calls = []; 'ok'"));
  touch("down", kBetween, kRowY);
  // Small steps of 20 points let cells leave and enter one after another, as under a real finger.
  for (int k = 1; k <= 35; ++k) touch("move", kBetween - 20.0f * k, kRowY);
  // At offset -700 cell 4 is centred at -140 and gone, while cell 5 is centred at -40 with its
  // right edge on 0, which still counts as in view.
  EXPECT_EQ("recycle 0,recycle 1,recycle 2,recycle 3,recycle 4", value("only('recycle')"))
      << "the cells are passed with their index, before they are reset";
  // Cells 0 to 2 were made before calls was emptied. Cell 9 is the last, centred at 360 with its
  // left edge on the view's right edge.
  EXPECT_EQ("cell 3,cell 4,cell 5,cell 6,cell 7,cell 8,cell 9", value("only('cell')"));
  touch("up", kBetween - 700.0f, kRowY);
}

TEST_F(CarouselScript, AButtonInACellTakesATap) {
  // This adapter makes a new cell for each request and does not call dequeueCell: the button's
  // callback captures its index, so a reused cell would report the index it was first made for.
  ASSERT_EQ("ok", value(
      "var taps = [];"
      "var v = show(engine.KRTTableView.create(makeAdapter(7, {tableCellAtIndex: function (view, index) {"
      "  var cell = new engine.TableViewCell(); cell.setContentSize(80, 100);"
      "  var item = engine.MenuItem.create(function () { taps.push(index); });"
      "  item.SetClickMusicName(''); item.setContentSize(80, 100); item.setAnchorPoint(0, 0);"
      "  var menu = engine.Menu.create(item); menu.setPosition(0, 0); cell.addChild(menu);"
      "  return cell; }}), engine.size(320, 200))); 'ok'"));
  touch("down", 340, kRowY);  // cell 1's button
  // A move of 15 points is still a tap, so the button fires on release.
  touch("move", 355, kRowY);
  touch("up", 355, kRowY);
  EXPECT_EQ("1", value("taps.join()"));
  touch("down", 340, kRowY);
  touch("move", 361, kRowY);  // 21 points: the row takes the touch over
  touch("up", 361, kRowY);
  // The list is unchanged: once the row takes the touch over, the button's release no longer
  // counts.
  EXPECT_EQ("1", value("taps.join()"));
  frames(0.2f);
  // Both touches highlight the cell under the finger, whether the button or the row has the touch
  // in the end, and each highlight is paired with one unhighlight.
  EXPECT_EQ("highlight 1,highlight 1", value("only('highlight')"));
  EXPECT_EQ("unhighlight 1,unhighlight 1", value("only('unhighlight')"));
}

TEST_F(CarouselScript, AReloadDuringATouchLeavesNothingBehind) {
  // The adapter calls back into the carousel from within its touch handling, so reloadData runs
  // while the touch on cell 1 is still being started.
  ASSERT_EQ("ok", value(
      "var v = show(engine.KRTTableView.create(makeAdapter(7, {tableCellHighlight: function (view, cell) {"
      "  calls.push('highlight ' + idx(cell)); view.reloadData(); }}), engine.size(320, 200))); calls = []; 'ok'"));
  touch("down", 340, kRowY);
  EXPECT_EQ("highlight 1", value("only('highlight')"));
  // The reload recycles all three shown cells, including cell 1, which is under the finger.
  EXPECT_EQ("recycle 0,recycle 1,recycle 2", value("only('recycle')"));
  // The touch continues across a frame boundary, so it cannot lean on the cell it started on.
  endFrame();
  m_gl.drawFrames(1);
  touch("move", 300, kRowY);
  touch("move", 260, kRowY);
  // The finger has moved 80 points in all, which leaves cell 1 20 points and cell 0 80 points from
  // the centre, so the row settles at -100.
  touch("up", 260, kRowY);
  EXPECT_EQ("", value("only('unhighlight')")) << "the recycled cell is no longer the touched one";
  frames(0.2f);
  EXPECT_EQ("-100", value("v.getChildren()[0].getContentOffset().x"));
  EXPECT_TRUE(reports().empty());
}

TEST_F(CarouselScript, AnAdapterWithoutCellsDistanceShowsNothingAndRefusesTouches) {
  // Capturing starts before the carousel is created, so messages logged during its first layout
  // are included.
  android_log::Capture log;
  // The missing function counts as an answer of 0, and with no distance between cells there is no
  // layout: no cell is requested and no selection is told.
  ASSERT_EQ("ok", value(
      "var a = makeAdapter(7); delete a.cellsDistance;"
      "var v = show(engine.KRTTableView.create(a, engine.size(320, 200))); 'ok'"));
  EXPECT_EQ("", value("only('cell')"));
  EXPECT_EQ("", value("only('select')"));
  EXPECT_EQ("null", value("String(v.cellAtIdx(0))"));
  touch("down", kBetween, kRowY);
  touch("up", kBetween, kRowY);
  EXPECT_EQ("", value("only('highlight')"));
  EXPECT_TRUE(log.contains("cells distance is 0"));
  // Nothing is cached: once the adapter answers a distance, the next touch lays the row out and
  // is taken.
  ASSERT_EQ("ok", value("a.cellsDistance = function () { return 100; }; calls = []; 'ok'"));
  touch("down", 340, kRowY);
  EXPECT_EQ("cell 0,cell 1,cell 2", value("only('cell')"));
  // The first selection was held back with the layout, so it still starts from null.
  EXPECT_EQ("select null>0", value("only('select')"));
  // The layout comes before the search for the touched cell, so the touch that triggered it
  // already finds cell 1.
  EXPECT_EQ("highlight 1", value("only('highlight')"));
  touch("up", 340, kRowY);
}

// ---------------------------------------------------------------------------------------------
// What the adapter answers
// ---------------------------------------------------------------------------------------------

struct AnswerCase {
  const char* label;
  const char* answer;  // the body of tableCellAtIndex
  const char* report;  // the error report hook's message, or "" for none
  const char* reported;  // the script host's reported error, or "" for none
};

// At namespace scope so that the hook, a lambda without captures, can reach it. Each pair is
// message, then tag.
std::vector<std::pair<std::string, std::string>> g_hookReports;

// CarouselScript already brings googletest's Test base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class BadCellAnswers : public CarouselScript, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(BadCellAnswers, GiveNoCellAndBreakTheCarousel) {
  // The vector is shared by all cases of the table, so leftovers of an earlier case would be taken
  // for this one's.
  g_hookReports.clear();
  // Set before create, because the first layout asks for cells inside create. TearDown removes it.
  engine::jsb::setErrorLogHook([](const char* message, const char* tag) { g_hookReports.emplace_back(message, tag); });
  ASSERT_EQ("ok", value(std::string("var v = show(engine.KRTTableView.create(makeAdapter(3, {tableCellAtIndex:"
                                    " function (view, index) { calls.push('cell ' + index); return ") +
                        GetParam().answer + "; }}), engine.size(320, 200))); 'ok'"));
  EXPECT_EQ("null", value("String(v.cellAtIdx(0))"));
  if (*GetParam().report) {
    ASSERT_FALSE(g_hookReports.empty());
    EXPECT_EQ(GetParam().report, g_hookReports[0].first);
    EXPECT_EQ("tableview error", g_hookReports[0].second);
  } else {
    EXPECT_TRUE(g_hookReports.empty());
  }
  if (*GetParam().reported) {
    ASSERT_FALSE(reports().empty());
    EXPECT_NE(std::string::npos, reports()[0].message.find(GetParam().reported)) << reports()[0].message;
  }
  EXPECT_EQ("cell 0,cell 1,cell 2", value("only('cell')")) << "each index in view is asked";
  // Broken: touches are ignored from now on, also after a reload.
  ASSERT_EQ("ok", value("v.reloadData(); calls = []; 'ok'"));
  // x = 240 is the middle of cell 0, so a working carousel would highlight it; a touch in a gap
  // would show nothing.
  touch("down", 240, kRowY);
  touch("up", 240, kRowY);
  EXPECT_EQ("", value("only('highlight')"));
}

// Two routes: a number, a string and undefined go to the error hook with the script position,
// while null and objects that wrap no cell reach the script host as an invalid native object. Null
// thus goes with the objects and not with undefined.
INSTANTIATE_TEST_SUITE_P(
    Carousel, BadCellAnswers,
    ::testing::Values(AnswerCase{"aNumber", "5", "<snippet>,line=1", ""},
                      AnswerCase{"aString", "'cell'", "<snippet>,line=1", ""},
                      AnswerCase{"nothing", "undefined", "<snippet>,line=1", ""},
                      AnswerCase{"null", "null", "", "Invalid Native Object"},
                      AnswerCase{"aPlainObject", "{}", "", "Invalid Native Object"},
                      AnswerCase{"aNodeThatIsNoCell", "engine.Node.create()", "", "Invalid Native Object"}),
    testsupport::RowName());

struct FailingScale {
  const char* label;
  // Script source pasted into the overrides, where it replaces the prelude's function that answers
  // 0.3.
  const char* cellsScale;  // the adapter's cellsScale property
  const char* reported;    // part of the reported error
};

class FailingAdapterFunctions : public CarouselScript, public ::testing::WithParamInterface<FailingScale> {};

TEST_P(FailingAdapterFunctions, AreReportedAndTakeTheirDefault) {
  ASSERT_EQ("ok", value(std::string("var v = engine.KRTTableView.create(makeAdapter(3, {cellsScale: ") +
                        GetParam().cellsScale + "}), engine.size(320, 200)); 'ok'"));
  ASSERT_FALSE(reports().empty());
  EXPECT_NE(std::string::npos, reports()[0].message.find(GetParam().reported)) << reports()[0].message;
  // Cell 2 is 200 points from the centre and would have scale 0.4 with the prelude's answer, so 1
  // shows that the default took its place.
  EXPECT_EQ("1", value("v.cellAtIdx(2).getScale()")) << "scale 0: every cell keeps scale 1";
  EXPECT_EQ("0", value("v.getSelectCellIdx()")) << "no exception was left pending";
}

// The three cases fail at different stages: in the call itself, on finding that the property
// cannot be called, and after the call, when turning the returned object into a number throws from
// valueOf.
INSTANTIATE_TEST_SUITE_P(
    Carousel, FailingAdapterFunctions,
    ::testing::Values(FailingScale{"throws", "function () { throw new Error('no scale'); }", "no scale"},
                      FailingScale{"isNoFunction", "5", "is not a function"},
                      FailingScale{"answersWhatDoesNotConvert",
                                   "function () { return {valueOf: function () { throw new Error('bad number'); }}; }",
                                   "bad number"}),
    testsupport::RowName());

// The count is unsigned, so -1 arrives as a huge number and is capped at 100000; the walk must end
// and still select cell 0. This override only counts, which avoids 100000 strings in calls.
TEST_F(CarouselScript, ACountOfMinusOneWalksOneHundredThousandIndexes) {
  EXPECT_EQ("100000,0", value(
      "var v = engine.KRTTableView.create(makeAdapter(-1, {cellWidthAtIndex: function () { ++widths; return 80; }}),"
      " engine.size(320, 200)); widths + ',' + v.getSelectCellIdx()"));
}

TEST_F(CarouselScript, TheAdapterObjectSurvivesCollectionsWhileTheCarouselLives) {
  // The wrapping function leaves no script variable that holds the carousel or its adapter; what
  // keeps them is the carousel's place in the scene.
  ASSERT_EQ("ok", value(
      "(function () { show(engine.KRTTableView.create(makeAdapter(7), engine.size(320, 200))); })(); calls = []; 'ok'"));
  for (int i = 0; i < 3; ++i) {
    JS_GC(cx());
    // A collection works on the zones prepared for it, so this has to come before each
    // NonIncrementalGC call.
    JS::PrepareForFullGC(cx());
    // A shrinking collection may also move objects, so a pointer to the adapter that is kept but
    // not updated would fail in the drag below.
    JS::NonIncrementalGC(cx(), JS::GCOptions::Shrink, JS::GCReason::API);
  }
  touch("down", kBetween, kRowY);
  for (int k = 1; k <= 4; ++k) touch("move", kBetween - 130.0f * k / 4, kRowY);
  touch("up", kBetween - 130.0f, kRowY);
  frames(0.2f);
  // The report comes from the adapter's own function, which proves that the object is alive and
  // still callable.
  EXPECT_EQ("select 0>1", value("only('select')"));
}

// A script takes the carousel's scroll view away; the carousel keeps it alive and from then on
// refuses touches, and its updates, reloads and selections do nothing but log. A glide under way
// ends there.
struct TakenAwayCase {
  const char* label;
  const char* takeAway;
};

class ScrollViewTakenAway : public CarouselScript, public ::testing::WithParamInterface<TakenAwayCase> {};

TEST_P(ScrollViewTakenAway, TheCarouselRefusesTouchesAndDoesNothing) {
  android_log::Capture log;
  // The second argument starts a glide to cell 3, so the scroll view is lost while the row is
  // moving.
  ASSERT_EQ("ok", value("var v = show(engine.KRTTableView.create(makeAdapter(7), engine.size(320, 200)));"
                        " v.setSelectCellIdx(3, 1); 'ok'"));
  frames(0.05f);  // mid-glide
  // calls is emptied after the removal, so what the start of the glide told the adapter is not
  // counted, and anything recorded later is a failure.
  ASSERT_EQ("ok", value(std::string(GetParam().takeAway) + "; calls = []; 'ok'"));
  endFrame();
  frames(0.3f);
  touch("down", kBetween, kRowY);
  touch("move", kBetween - 60, kRowY);
  touch("up", kBetween - 60, kRowY);
  // 'ok' means that all three methods returned without throwing.
  EXPECT_EQ("ok", value("v.reloadData(); v.setSelectCellIdx(2); v.updateCellAtIndex(1); 'ok'"));
  frames(0.2f);
  // This also covers the glide: no selection of cell 3 is told after the scroll view has gone.
  EXPECT_EQ("", value("calls.join()")) << "nothing reached the adapter";
  EXPECT_EQ("null,null", value("v.cellAtIdx(0) + ',' + v.dequeueCell()"));
  EXPECT_TRUE(log.contains("scroll view has been taken away"));
  EXPECT_TRUE(reports().empty());
}

// The removal is made once from the parent's side and once from the child's.
INSTANTIATE_TEST_SUITE_P(
    Carousel, ScrollViewTakenAway,
    ::testing::Values(TakenAwayCase{"removeAllChildren", "v.removeAllChildren()"},
                      TakenAwayCase{"firstChildRemovedFromParent", "v.getChildren()[0].removeFromParent()"}),
    testsupport::RowName());

// The adapter reloads from inside its own tableCellAtIndex: the row shows every index once.
TEST_F(CarouselScript, AReloadFromInsideTableCellAtIndexShowsEachIndexOnce) {
  // The flag limits the reload to one, since the nested layout asks for index 1 again and would
  // otherwise recurse without end. row() reads the container's children, so a cell left there
  // twice would show, and sorts them because child order does not matter. Resetting the flag
  // repeats the nested reload through updateCellAtIndex.
  EXPECT_EQ("0,1,2|0,1,2", value(
      "var reloaded = false;"
      "var v = show(engine.KRTTableView.create(makeAdapter(7, {tableCellAtIndex: function (view, index) {"
      "  if (index === 1 && !reloaded) { reloaded = true; view.reloadData(); }"
      "  var cell = view.dequeueCell();"
      "  if (!cell) { cell = new engine.TableViewCell(); cell.setContentSize(80, 100); }"
      "  return cell; }}), engine.size(320, 200)));"
      "function row() { return v.getChildren()[0].getContainer().getChildren()"
      "  .map(function (c) { return c.getIdx(); }).sort().join(); }"
      "var first = row(); reloaded = false; v.updateCellAtIndex(1); first + '|' + row()"));
}

// ---------------------------------------------------------------------------------------------
// The binding's arguments
// ---------------------------------------------------------------------------------------------

class CarouselMethods : public CarouselScript, public ::testing::WithParamInterface<ScriptCase> {};

// v is a laid-out carousel of 7 cells; u comes from plain `new`, without adapter or size. calls is
// emptied so that a snippet sees only what it caused itself.
TEST_P(CarouselMethods, GiveValueOrExactError) {
  ASSERT_EQ("ok", value("var v = show(engine.KRTTableView.create(makeAdapter(7), engine.size(320, 200)));"
                        " var u = new engine.KRTTableView(); calls = []; 'ok'"));
  testsupport::expectCase(GetParam(), run(GetParam().snippet));
}

// With a non-zero second argument selection glides, so the index read right afterwards is still 0
// and nothing has been told; with 0 or no second argument it jumps at once. Valid indexes are 0 to
// 6, so 7 changes nothing. A bad size fails before the adapter is called, hence 0 calls. An update
// recycles the old cell before it asks for the new one, and a carousel without an adapter answers
// null and -1.
INSTANTIATE_TEST_SUITE_P(
    Carousel, CarouselMethods,
    ::testing::Values(
        ScriptCase{"createWithOneArgument", "engine.KRTTableView.create({})", false, "wrong number of arguments"},
        ScriptCase{"createWithThreeArguments", "engine.KRTTableView.create({}, engine.size(1, 1), 1)", false, "wrong number of arguments"},
        ScriptCase{"createWithAnAdapterThatIsNoObject", "engine.KRTTableView.create(5, engine.size(1, 1))", false, "Error processing arguments"},
        ScriptCase{"createWithABadSize", "engine.KRTTableView.create(makeAdapter(7), 5)", false, "Error processing arguments"},
        ScriptCase{"createWithABadSizeBuildsNothing", "try { engine.KRTTableView.create(makeAdapter(7), 5); } catch (e) {} calls.length", true, "0"},
        ScriptCase{"newWithOneArgument", "new engine.KRTTableView(1)", false, "wrong number of arguments: 1, was expecting 0"},
        ScriptCase{"selectJumps", "v.setSelectCellIdx(2); v.getSelectCellIdx() + ',' + only('select')", true, "2,select 0>2"},
        ScriptCase{"selectGlides", "v.setSelectCellIdx(2, 1); v.getSelectCellIdx() + ',' + only('select')", true, "0,"},
        ScriptCase{"selectAnimatedZeroJumps", "v.setSelectCellIdx(2, 0); v.getSelectCellIdx()", true, "2"},
        ScriptCase{"selectWithoutIndex", "v.setSelectCellIdx()", false, "Error processing arguments"},
        ScriptCase{"selectWithThreeArguments", "v.setSelectCellIdx(1, 1, 1)", false, "wrong number of arguments: 3, was expecting 1"},
        ScriptCase{"selectOutOfRange", "v.setSelectCellIdx(7); v.getSelectCellIdx()", true, "0"},
        ScriptCase{"cellNotShown", "String(v.cellAtIdx(5))", true, "null"},
        ScriptCase{"cellShownIsACell", "v.cellAtIdx(1) instanceof engine.TableViewCell && v.cellAtIdx(1).getIdx()", true, "1"},
        ScriptCase{"emptyFreeCellList", "String(v.dequeueCell())", true, "null"},
        ScriptCase{"updateCellAsksAgain", "v.updateCellAtIndex(1); only('recycle') + '|' + only('cell')", true, "recycle 1|cell 1"},
        ScriptCase{"updateCellWithoutIndex", "v.updateCellAtIndex()", false, "wrong number of arguments: 0, was expecting 1"},
        ScriptCase{"reloadAsksAgain", "v.reloadData(); only('cell')", true, "cell 0,cell 1,cell 2"},
        ScriptCase{"reloadWithAnArgument", "v.reloadData(1)", false, "wrong number of arguments: 1, was expecting 0"},
        ScriptCase{"uninitialisedAnswersEmpty",
                   "u.reloadData(); u.updateCellAtIndex(0); u.setSelectCellIdx(0, 1);"
                   " String(u.cellAtIdx(0)) + ',' + u.dequeueCell() + ',' + u.getSelectCellIdx()", true, "null,null,-1"},
        ScriptCase{"initOfANewCarousel", "u.init() + ',' + u.getTag()", true, "true,50"},
        ScriptCase{"methodOnAPlainObject", "engine.KRTTableView.prototype.reloadData.call({})", false, "Invalid Native Object"},
        ScriptCase{"selectOnAPlainObject", "engine.KRTTableView.prototype.setSelectCellIdx.call({}, 1)", false, "Invalid Native Object"}),
    testsupport::RowName());

}  // namespace
