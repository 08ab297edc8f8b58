// Script delegates of menu items, text fields and edit boxes, through real touches from the
// director's dispatcher and the keyboard stand-in, with real scripts: what they are called with
// and in which order, their answers, their ownership (nothing freed twice, nothing leaked), a
// kept getDelegate object after its delegate went, throwing delegates, and handlers that remove
// their own menu.
#include "engine-ext/script/JSMenuItemDelegate.h"
#include "engine-ext/script/JSTextFieldDelegate.h"
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/TextField.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/IMEDispatcher.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/platform/AudioEngine.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptSceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The centre is (160, 120). The menu items sit 50 to the left and right of it, which gives the
// touch points (110, 120) and (210, 120) used throughout.
constexpr int kW = 320, kH = 240;

class ScriptDelegateTest : public testsupport::ScriptSceneFixture {
 protected:
  ScriptDelegateTest() : ScriptSceneFixture(kW, kH) {}
  void SetUp() override {
    ScriptSceneFixture::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the setup would go on with a fixture that is not ready.
    if (HasFatalFailure()) return;
    // The items' centres are 100 apart and each is 60 wide, which leaves a gap of 40 between them
    // for touches that hit neither.
    m_gl.writePicture("red.png", 60, 40, testsupport::fillRgba(60, 40, {200, 0, 0, 255}));
    AudioEngine::getInstance()->clearCalls();
  }
  // Two items side by side in a running menu, A at (110, 120) and B at (210, 120), each with a
  // script delegate that logs "A:true" etc., `this` checked.
  void makeMenu() {
    // The script variables are globals, so later value() calls in the same test can use log,
    // items, menu and watcher. The watcher looks up items when it is called, not when it is made.
    // A wrong `this` or a wrong item shows up as a trailing '?', and a wrong argument count adds
    // an entry, so an exact match of the log also proves the arguments.
    ASSERT_EQ("ok", value("var log = [];"
                          "var scene = engine.Director.getInstance().getRunningScene();"
                          "function watcher(name) { var d = {name: name, selectMenuItemCallback: function (item, on) {"
                          "  log.push(this.name + ':' + on + (item === items[this.name] ? '' : '?'));"
                          "  if (arguments.length !== 2) log.push('args:' + arguments.length); } }; return d; }"
                          "var items = {A: engine.MenuItemImage.create('red.png', '', function () { log.push('A!'); }),"
                          "             B: engine.MenuItemImage.create('red.png', '', function () { log.push('B!'); })};"
                          "items.A.setPosition(-50, 0); items.B.setPosition(50, 0);"
                          "items.A.setDelegate(watcher('A')); items.B.setDelegate(watcher('B'));"
                          "var menu = engine.Menu.create(items.A, items.B); scene.addChild(menu); 'ok'"));
  }
};

// [SECTION] menu items
TEST_F(ScriptDelegateTest, TapClicksAndReportsSelectionWithTheItem) {
  makeMenu();
  down(110, 120);
  up(110, 120);
  EXPECT_EQ("A:true,A:false,A!", value("log.join()")) << "unselected just before the activation";
  EXPECT_EQ(std::vector<std::string>{kMenuItemClickSound}, effects());
}

// One touch path and the log it must leave. A step is 'd' for down, 'm' for move or 'u' for up,
// followed by x and y; any other letter is silently skipped. The label becomes part of the test
// name, so it must be unique and made of letters, digits and underscores.
struct PathCase {
  const char* label;
  std::vector<std::pair<char, std::pair<float, float>>> steps;
  const char* log;
};

class ScriptMenuPathTest : public ScriptDelegateTest, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ScriptMenuPathTest, TheMenuKeepsItsTrackedItem) {
  makeMenu();
  for (const auto& s : GetParam().steps) {
    if (s.first == 'd') down(s.second.first, s.second.second);
    if (s.first == 'm') move(s.second.first, s.second.second);
    if (s.first == 'u') up(s.second.first, s.second.second);
  }
  EXPECT_EQ(GetParam().log, value("log.join()"));
}

// The item under the first touch is the one tracked. Sliding from A to B unselects A, and B is
// neither selected nor activated. Leaving A and coming back selects it again, so the release
// activates it. A touch that starts beside both items tracks nothing, and releasing it over A
// leaves the log empty.
INSTANTIATE_TEST_SUITE_P(
    Paths, ScriptMenuPathTest,
    ::testing::Values(PathCase{"from_a_to_b", {{'d', {110, 120}}, {'m', {210, 120}}, {'u', {210, 120}}}, "A:true,A:false"},
                      PathCase{"leave_and_come_back",
                               {{'d', {110, 120}}, {'m', {160, 20}}, {'m', {110, 120}}, {'u', {110, 120}}},
                               "A:true,A:false,A:true,A:false,A!"},
                      PathCase{"beside_every_item", {{'d', {160, 20}}, {'u', {110, 120}}}, ""}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.label); });

// The item is created natively here, so no script object stands for it that could be passed as the
// callback's first argument. Both selection changes must then leave the counter at 0.
TEST_F(ScriptDelegateTest, ItemWithoutAScriptObjectNeverCallsItsScriptDelegate) {
  ASSERT_EQ("ok", value("var calls = 0; var quiet = {selectMenuItemCallback: function () { calls++; }}; 'ok'"));
  // The rooted handles keep the script object alive and follow it if the collector moves it, until
  // the delegate holds it. The isObject() test has to come before toObject(), which requires an
  // object value.
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx());
  ASSERT_TRUE(JS_GetProperty(cx(), g, "quiet", &v) && v.isObject());
  JS::RootedObject obj(cx(), &v.toObject());
  engine::RefPtr<MenuItem> item(MenuItem::create());
  // There is no matching delete here because the item takes ownership of the delegate.
  item->setDelegate(new jsb::JSMenuItemDelegate(cx(), obj));
  item->selected();
  item->unselected();
  EXPECT_EQ("0", value("calls"));
}

TEST_F(ScriptDelegateTest, ReplacingDelegatesFreesEachOnceAndReleasesItsObject) {
  makeMenu();
  // The starting count already includes the wrappers of A and B. Three replacements on A must
  // leave it unchanged: one more would be a leak, one less a root dropped too often. Setting d1
  // twice in a row covers an old and a new delegate that share one script object.
  size_t before = jsb::rootCount("ScriptDelegate");
  ASSERT_EQ("ok", value("var d1 = watcher('A'); items.A.setDelegate(d1); items.A.setDelegate(d1);"
                        "items.A.setDelegate(watcher('A')); 'ok'"));
  EXPECT_EQ(before, jsb::rootCount("ScriptDelegate")) << "each replaced wrapper let go of its object";
  host()->forceGC();  // the held object may move: it is still the one called
  down(110, 120);
  up(110, 120);
  EXPECT_EQ("A:true,A:false,A!", value("log.join()"));
}

// getDelegate returns the same object as long as the delegate stays installed, and a call on it
// travels through the native delegate to the script's watcher, which logs "A:true". Replacing the
// delegate frees the native one, so the kept object must then throw instead of reaching freed
// memory.
TEST_F(ScriptDelegateTest, KeptDelegateObjectAnswersInvalidNativeObjectOnceReplaced) {
  makeMenu();
  ASSERT_EQ("true", value("var kept = items.A.getDelegate(); kept === items.A.getDelegate()"));
  EXPECT_EQ("true", value("kept instanceof engine.MenuItemDelegate && kept.name === undefined"))
      << "the binding layer's object for the native delegate, not the one given";
  EXPECT_EQ("undefined", value("String(kept.selectMenuItemCallback(items.A, true))"));
  EXPECT_EQ("A:true", value("log.join()"));
  value("items.A.setDelegate(watcher('A'))");
  EXPECT_EQ("Invalid Native Object", error("kept.selectMenuItemCallback(items.A, true)"));
  EXPECT_EQ("false", value("items.A.getDelegate() === kept"));
}

TEST_F(ScriptDelegateTest, SetDelegateArgumentErrorsKeepTheOldDelegate) {
  makeMenu();
  EXPECT_EQ("Error processing arguments", error("items.A.setDelegate(5)"));
  EXPECT_EQ("Error processing arguments", error("items.A.setDelegate(null)"));
  EXPECT_EQ("wrong number of arguments: 0, was expecting 1", error("items.A.setDelegate()"));
  EXPECT_EQ("wrong number of arguments: 2, was expecting 1", error("items.A.setDelegate({}, {})"));
  EXPECT_EQ("Invalid Native Object", error("engine.MenuItem.prototype.setDelegate.call({}, {})"));
  // The length property is separate from the argument check: it reads 2 although a call takes
  // exactly one argument.
  EXPECT_EQ("2", value("engine.MenuItem.prototype.setDelegate.length"));
  EXPECT_EQ("false", value("delete engine.MenuItem.prototype.setDelegate"));
  down(110, 120);
  up(110, 120);
  EXPECT_EQ("A:true,A:false,A!", value("log.join()")) << "the first delegate is still installed";
}

TEST_F(ScriptDelegateTest, ThrowingSelectionDelegateIsReportedAndTheTapGoesOn) {
  makeMenu();
  value("items.A.setDelegate({selectMenuItemCallback: function () { throw new Error('bad delegate'); }})");
  down(110, 120);
  up(110, 120);
  // One report for the selection on touch down and one for the unselection on touch up. The
  // throwing delegate replaced A's watcher, so the activation is all that is left in the log.
  EXPECT_EQ(2u, reports().size());
  EXPECT_EQ("A!", value("log.join()"));
  EXPECT_EQ("0", value("menu.getMenuSate()"));
}

struct RemovalCase {
  const char* label;
  // Compared with String(on) in the script, so it has to be exactly "true" or "false".
  const char* when;  // the selection state whose callback removes the menu
};

class ScriptMenuRemovalTest : public ScriptDelegateTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ScriptMenuRemovalTest, DelegateThatRemovesItsOwnMenu) {
  makeMenu();
  // The test on menu makes the removal happen once, even if the callback runs again after menu was
  // set to null. Clearing menu and items drops the script's own references, so the collections
  // below are free to reclaim the objects.
  std::string script = std::string("items.A.setDelegate({selectMenuItemCallback: function (item, on) {"
                                   "  log.push('A:' + on);"
                                   "  if (String(on) === '") + GetParam().when + "' && menu) {"
                                   "    menu.removeFromParent(); menu = null; items = null; log.push('removed'); } }}); 'ok'";
  ASSERT_EQ("ok", value(script));
  down(110, 120);
  // With "true" the menu goes during the touch down, so the frame ends and the collector runs
  // while the finger is still held, and the release arrives for a menu that is gone. With "false"
  // it goes inside the release, between the unselection and the activation.
  endFrame();
  host()->forceGC();
  up(110, 120);
  endFrame();
  host()->forceGC();
  m_gl.drawFrames(1);
  down(110, 120);  // nothing there any more
  up(110, 120);
  // Only the removal itself is checked; the rest of the test is about getting through the touches,
  // collections and drawing without a crash.
  EXPECT_NE(std::string::npos, value("log.join()").find("removed"));
}

INSTANTIATE_TEST_SUITE_P(Removals, ScriptMenuRemovalTest,
                         ::testing::Values(RemovalCase{"on_selection", "true"}, RemovalCase{"on_unselection", "false"}),
                         [](const ::testing::TestParamInfo<RemovalCase>& i) { return std::string(i.param.label); });

// [SECTION] text fields
class ScriptFieldTest : public ScriptDelegateTest {
 protected:
  void SetUp() override {
    ScriptDelegateTest::SetUp();
    ASSERT_EQ("ok", value("var seen = [];"
                          "var field = engine.TextField.create('name', 'DejaVu Sans', 20);"
                          "engine.Director.getInstance().getRunningScene().addChild(field); 'ok'"));
  }
  // Text enters through the dispatcher, as it would from a keyboard, and reaches whichever field
  // is attached. The length passed is in bytes, not characters.
  void type(const std::string& text) { IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size()); }
  void del() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
};

TEST_F(ScriptFieldTest, DelegateSeesAttachInsertAndDeleteWithUtf8Text) {
  // The count given to the script is in UTF-8 bytes: two Hangul syllables give 6, and deleting
  // removes the whole last character of 3 bytes. The first syllable stays, so the field ends with
  // it followed by the Chinese character. The handlers return nothing, which lets the field go on
  // with its own editing.
  ASSERT_EQ("true", value("field.setDelegate({"
                          " onTextFieldAttachWithIME: function (f) { seen.push('attach:' + (f === field)); },"
                          " onTextFieldInsertText: function (f, text, n) { seen.push('insert:' + text + ':' + n + ':' + arguments.length); },"
                          " onTextFieldDeleteBackward: function (f, text, n) { seen.push('delete:' + text + ':' + n); },"
                          " onTextFieldDetachWithIME: function (f) { seen.push('detach'); }});"
                          "field.attachWithIME()"));
  type("\xED\x95\x9C\xEA\xB8\x80");  // 한글
  del();
  type("\xE4\xB8\xAD");  // 中
  value("field.detachWithIME()");
  EXPECT_EQ("attach:true,insert:\xED\x95\x9C\xEA\xB8\x80:6:3,delete:\xEA\xB8\x80:3,insert:\xE4\xB8\xAD:3:3,detach",
            value("seen.join()"));
  EXPECT_EQ("\xED\x95\x9C\xE4\xB8\xAD", value("field.getString()"));
}

// "Focus the next field": the detach hook of a field attaches the next one. The return key
// detaches the first field; the second takes the keyboard once the detach is done.
TEST_F(ScriptFieldTest, DetachHookThatFocusesTheNextFieldHandsTheKeyboardOn) {
  // Calling attachWithIME inside the hook answers false, because the first field is still
  // detaching, but the request is kept. That is why "detach:false" comes before "next attach" in
  // the log.
  ASSERT_EQ("true", value("var next = engine.TextField.create('next', 'DejaVu Sans', 20);"
                          "engine.Director.getInstance().getRunningScene().addChild(next);"
                          "field.setDelegate({onTextFieldDetachWithIME: function (f) {"
                          "  seen.push('detach:' + next.attachWithIME()); }});"
                          "next.setDelegate({onTextFieldAttachWithIME: function (f) { seen.push('next attach'); }});"
                          "field.attachWithIME()"));
  // The newline acts as the return key and is not inserted, so the first field keeps "ab".
  type("ab\n");
  EXPECT_EQ("detach:false,next attach", value("seen.join()"));
  EXPECT_EQ("false,true", value("[field.isAttachedWithIME(), next.isAttachedWithIME()].join()"));
  // The streamed message is evaluated only when the check fails, which is when the list is not
  // empty, so front() has an element to return.
  EXPECT_TRUE(reports().empty()) << reports().front().message;
  type("c");
  EXPECT_EQ("ab,c", value("[field.getString(), next.getString()].join()"));
}

struct AnswerCase {
  const char* label;
  const char* body;      // the function body of onTextFieldInsertText
  const char* expected;  // the field's text after typing "ab"
};

class ScriptFieldAnswerTest : public ScriptFieldTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(ScriptFieldAnswerTest, OnlyANonZeroAnswerStopsTheInsertion) {
  const AnswerCase& c = GetParam();
  // The case's text is spliced in as the whole argument of setDelegate, so it has to be a complete
  // object literal.
  std::string script = std::string("field.setDelegate(") + c.body + "); field.attachWithIME()";
  ASSERT_EQ("true", value(script));
  type("ab");
  // String() turns a null result into the text "null", which is how the cases below spell a field
  // that received nothing.
  EXPECT_EQ(c.expected, value("String(field.getString())"));
}

// The answer is converted to a number: true becomes 1 and stops the insertion just as 7 does,
// while false, 0 and undefined let it through. A missing or uncallable property, a throwing
// function and a failing conversion all count as no objection, so "ab" is inserted.
INSTANTIATE_TEST_SUITE_P(
    Answers, ScriptFieldAnswerTest,
    ::testing::Values(AnswerCase{"no_function", "{}", "ab"},
                      AnswerCase{"answers_true", "{onTextFieldInsertText: function () { return true; }}", "null"},
                      AnswerCase{"answers_a_number", "{onTextFieldInsertText: function () { return 7; }}", "null"},
                      AnswerCase{"answers_zero", "{onTextFieldInsertText: function () { return 0; }}", "ab"},
                      AnswerCase{"answers_nothing", "{onTextFieldInsertText: function () {}}", "ab"},
                      AnswerCase{"answers_false", "{onTextFieldInsertText: function () { return false; }}", "ab"},
                      AnswerCase{"answers_an_unconvertible_object",
                                 "{onTextFieldInsertText: function () { return {valueOf: function () { throw 1; }}; }}", "ab"},
                      AnswerCase{"throws", "{onTextFieldInsertText: function () { throw new Error('no'); }}", "ab"},
                      AnswerCase{"not_a_function", "{onTextFieldInsertText: 3}", "ab"}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.label); });

TEST_F(ScriptFieldTest, ThrowingDelegateIsReportedAndTheFieldDoesItsDefault) {
  ASSERT_EQ("true", value("field.setDelegate({onTextFieldInsertText: function () { throw new Error('typing failed'); }});"
                          "field.attachWithIME()"));
  type("x");
  ASSERT_EQ(1u, reports().size());
  EXPECT_NE(std::string::npos, reports()[0].message.find("typing failed"));
  EXPECT_EQ("x", value("field.getString()"));
}

TEST_F(ScriptFieldTest, MalformedBytesReachTheScriptAsReplacementCharacters) {
  ASSERT_EQ("true", value("field.setDelegate({onTextFieldInsertText: function (f, text, n) {"
                          "  seen.push(text.length + ':' + text.charCodeAt(1).toString(16) + ':' + n); }});"
                          "field.attachWithIME()"));
  // Built from two literals because a hex escape takes every hex digit that follows, so a 'b'
  // directly after \x95 would become part of it. The bytes are 'a', a three-byte sequence cut
  // short after two, and 'b'. The script sees 3 characters, the middle one U+FFFD, while the count
  // stays at the 4 raw bytes.
  type(std::string("a\xED\x95") + "b");
  EXPECT_EQ("3:fffd:4", value("seen.join()"));
}

TEST_F(ScriptFieldTest, FieldFreesItsScriptDelegatesThroughTheirDestructor) {
  size_t before = jsb::rootCount("ScriptDelegate");
  ASSERT_EQ("ok", value("field.setDelegate({}); field.setDelegate({}); field.setDelegate({}); 'ok'"));
  // The field starts without a script delegate, so three calls add one root in total: each later
  // call released the wrapper before it.
  EXPECT_EQ(before + 1, jsb::rootCount("ScriptDelegate")) << "only the installed wrapper holds its object";
  ASSERT_EQ("true", value("var kept = field.getDelegate(); kept instanceof engine.TextFieldDelegate"));
  value("field.setDelegate({})");
  EXPECT_EQ("Invalid Native Object", error("kept.onTextFieldAttachWithIME(field)"));
  // Both holders have to let go: the scene by removal and the script by clearing its variable. The
  // frame end and the collection then let the field be destroyed. The variable kept still exists,
  // but it must not keep the delegate's root alive.
  value("field.removeFromParent(); field = null;");
  endFrame();
  host()->forceGC();
  EXPECT_EQ(before, jsb::rootCount("ScriptDelegate")) << "the field's destruction released the last one";
}

TEST_F(ScriptFieldTest, DrawAnswerAndDefaults) {
  ASSERT_EQ("ok", value("field.setString('W'); var draws = 0;"
                        "field.setDelegate({onDraw: function (f) { draws++; return 1; }}); 'ok'"));
  m_gl.drawFrames(2);
  // One call for each of the two frames drawn.
  EXPECT_EQ("2", value("draws"));
  EXPECT_EQ("Error processing arguments", error("field.setDelegate('x')"));
  EXPECT_EQ("1", value("engine.TextField.prototype.setDelegate.length"));
}

// [SECTION] edit boxes
TEST_F(ScriptDelegateTest, EditBoxDelegateHearsTheEditing) {
  // This test builds on the menu fixture, not the text field one, so it declares its own seen
  // array.
  ASSERT_EQ("ok", value("var seen = []; var box = engine.EditBox.create({width: 120, height: 30});"
                        "box.setPosition(160, 60); engine.Director.getInstance().getRunningScene().addChild(box);"
                        "box.setDelegate({editBoxEditingDidBegin: function (b) { seen.push('begin:' + (b === box)); },"
                        " editBoxTextChanged: function (b, text) { seen.push('text:' + text); },"
                        " editBoxReturn: function (b) { seen.push('return'); },"
                        " editBoxEditingDidEnd: function (b) { seen.push('end'); }}); 'ok'"));
  down(150, 60);
  up(150, 60);
  // One syllable and the return key in a single insertion. The text change is reported without the
  // newline, then the newline gives the return, and only after that does editing end.
  std::string typed = "\xED\x95\x9C\n";
  IMEDispatcher::sharedDispatcher()->dispatchInsertText(typed.data(), typed.size());
  EXPECT_EQ("begin:true,text:\xED\x95\x9C,return,end", value("seen.join()"));
  EXPECT_EQ("Error processing arguments", error("box.setDelegate(1)"));
  EXPECT_EQ("true", value("box.getDelegate() instanceof engine.EditBoxDelegate"));
}

}  // namespace
