// The script classes engine.ScrollView, engine.TableView and engine.TableViewCell: their
// methods' answers and the binding layer's errors, from real scripts.
#include "support/ScriptFixture.h"
#include "support/ScriptSceneFixture.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

namespace {

// Runs short scripts against the scroll and table view bindings and compares each outcome with an
// expected text. The parameterised suite first evaluates a shared prelude that creates the
// objects, then one snippet from the table, so every row starts from the same script variables.
// The last test leaves the table behind: it puts a scroll view in the running scene, sends it the
// same drag under two stance steps and compares the offset across drawn frames. There the two
// halves share one scroll view and must run in order, because the first shows that the drag does
// glide when nothing stops it.
class ScrollViewScriptTest : public testsupport::ScriptFixture,
                             public ::testing::WithParamInterface<testsupport::ScriptCase> {};

// The snippets below refer to these three variables by name, so renaming one breaks the rows that
// use it. The 100 x 80 size is what the view_size row reads back.
const char kPrelude[] =
    "var sv = engine.ScrollView.create(engine.size(100, 80));"
    "var t = new engine.TableView();"
    "var c = new engine.TableViewCell();";

TEST_P(ScrollViewScriptTest, GivesValueOrExactError) {
  // The appended 1 gives the prelude a known result. If creating an object fails, the test ends
  // here instead of blaming the row's snippet.
  ASSERT_EQ(value(std::string(kPrelude) + "1"), "1");
  testsupport::expectCase(GetParam(), run(GetParam().snippet));
  endFrame();
}

// Each row holds a test name, a snippet, whether it should succeed, and the text of its last
// expression or of its error. In the integer row, 15 rows of 40 give y 600, hence offset -600; the
// content is 800 high in a 120 view, so the offset could go down to -680 and no limit hides the
// result. A cell without an index reads as 4294967295, which is -1 as an unsigned 32-bit number.
INSTANTIATE_TEST_SUITE_P(
    Methods, ScrollViewScriptTest,
    ::testing::Values(
        testsupport::ScriptCase{"view_size", "sv.getViewSize().width + 'x' + sv.getViewSize().height", true, "100x80"},
        testsupport::ScriptCase{"a_scroll_view_is_a_layer", "sv instanceof engine.Layer && t instanceof engine.ScrollView", true, "true"},
        testsupport::ScriptCase{"offset_is_kept", "sv.setContainerSize(engine.size(100, 300)); sv.setContentOffset(engine.p(0, -20)); sv.getContentOffset().y", true, "-20"},
        testsupport::ScriptCase{"direction_round_trip", "sv.setDirection(0); sv.getDirection()", true, "0"},
        testsupport::ScriptCase{"scroll_priority", "sv.getTouchPriority()", true, "-129"},
        testsupport::ScriptCase{"stance_step", "sv.SetStanceStep(1)", true, "undefined"},
        testsupport::ScriptCase{"stance_step_needs_one", "sv.SetStanceStep()", false, "wrong number of arguments: 0, was expecting 1"},
        testsupport::ScriptCase{"claim_touch_needs_a_touch", "sv.claimTouch(sv)", false, "Invalid Native Object"},
        testsupport::ScriptCase{"cancel_and_stole_needs_two", "sv.cancelAndStoleTouch(1)", false, "wrong number of arguments: 1, was expecting 2"},
        testsupport::ScriptCase{"page_index_starts_at_0", "t.getPageIndex()", true, "0"},
        testsupport::ScriptCase{"set_page_index_outside_page_mode", "t.setPageIndex(1, 0)", true, "-1"},
        testsupport::ScriptCase{"set_page_index_needs_two", "t.setPageIndex(1)", false, "wrong number of arguments: 1, was expecting 2"},
        testsupport::ScriptCase{"set_page_mode_does_nothing", "t.setPageMode()", true, "undefined"},
        // Twenty rows 100 x 40, bottom-up, in a 100 x 120 view: row 15 (at y 600) comes into view at
        // the bottom edge; -1 arrives as the largest unsigned index, which no row has.
        testsupport::ScriptCase{"reset_offset_takes_an_integer",
                                "var rows = {numberOfCellsInTableView: function () { return 20; },"
                                " cellSizeForTable: function () { return engine.size(100, 40); },"
                                " tableCellAtIndex: function () { return new engine.TableViewCell(); }};"
                                "var tt = engine.TableView.create(rows, engine.size(100, 120));"
                                "var a = tt.reSetContentOffsetByCellIdx(-1); var y0 = tt.getContentOffset().y;"
                                "tt.reSetContentOffsetByCellIdx(15); a + ',' + y0 + ',' + tt.getContentOffset().y",
                                true, "undefined,0,-600"},
        testsupport::ScriptCase{"child_touch_began_needs_three", "t.childTouchBegan(c, c)", false, "wrong number of arguments: 2, was expecting 3"},
        testsupport::ScriptCase{"child_touch_began_needs_native_objects", "t.childTouchBegan(c, {}, {})", false, "Invalid Native Object"},
        testsupport::ScriptCase{"no_cells_without_a_data_source", "t.reloadData(); t.numberOfCells() + ',' + t.cellAtIndex(0)", true, "0,null"},
        testsupport::ScriptCase{"empty_reuse_queue", "t.dequeueCell()", true, "null"},
        testsupport::ScriptCase{"new_cell_has_no_index", "c.getIdx()", true, "4294967295"},
        testsupport::ScriptCase{"cell_index_and_reset", "c.setIdx(4); var a = c.getIdx(); c.reset(); a + ',' + c.getIdx()", true, "4,4294967295"},
        testsupport::ScriptCase{"table_method_on_a_plain_object", "engine.TableView.prototype.getPageIndex.call({})", false, "Invalid Native Object"}),
    testsupport::RowName());

// SetStanceStep from a script: a drag that ends moving glides on at step 0 and stops where the
// finger lifted at any other step.
class StanceStepScript : public testsupport::ScriptSceneFixture {};

TEST_F(StanceStepScript, AScriptsStanceStepStopsTheGlide) {
  // The container is 2000 high in a 200 view, so starting at -1000 leaves room to glide either way
  // without meeting an end.
  ASSERT_EQ(value("var sv = engine.ScrollView.create(engine.size(100, 200));"
                  "sv.setContainerSize(engine.size(100, 2000)); sv.setDirection(1); sv.setPosition(0, 0);"
                  "sv.setContentOffset(engine.p(0, -1000));"
                  "engine.Director.getInstance().getRunningScene().addChild(sv); 'ok'"),
            "ok");
  // Moves through y 45, 70, 95 and 120, then lifts at 120, where the last move ended, so the lift
  // itself adds no distance.
  auto flick = [this](int id) {
    down(50, 20, id);
    for (int k = 1; k <= 4; ++k) move(50, 20.0f + 25.0f * static_cast<float>(k), id);
    up(50, 120, id);
  };
  flick(1);
  // Read before drawing frames, so later movement comes from the glide and not from the drag.
  const std::string released = value("sv.getContentOffset().y");
  m_gl.drawFrames(5);
  EXPECT_NE(value("sv.getContentOffset().y"), released) << "step 0: the container glides on";
  // Gives the first glide time to run down before the second flick begins.
  m_gl.drawFrames(60);

  EXPECT_EQ(value("sv.SetStanceStep(1)"), "undefined");
  flick(2);
  const std::string stopped = value("sv.getContentOffset().y");
  m_gl.drawFrames(5);
  // Five frames were enough to change the offset at step 0, so an equal offset here shows the
  // effect of the step.
  EXPECT_EQ(value("sv.getContentOffset().y"), stopped) << "step 1: it stays where the finger lifted";
}

}  // namespace
