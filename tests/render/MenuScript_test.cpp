// The menus' script classes, driven by real touches through the director's dispatcher on a
// running scene: script callbacks (the tap event), the click sound, the menu's state, the
// delegate's script object, errors of the create functions.
#include "engine/2d/Menu.h"
#include "engine/2d/MenuItem.h"
#include "engine/2d/Scene.h"
#include "engine/director/Director.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/platform/AudioEngine.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptSceneFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// The touch coordinates below depend on this size. The menu sits at the window's centre (160,
// 120), so items at x offsets -50 and 50 have their centres at 110 and 210.
constexpr int kW = 320, kH = 240;

class MenuScriptTest : public testsupport::ScriptSceneFixture {
 protected:
  MenuScriptTest() : ScriptSceneFixture(kW, kH) {}
  // The pictures must be written before the script runs, because the create calls name them. The
  // script's variables `log`, `a`, `b`, `owner`, `menu` and `scene` stay global, and later
  // snippets in each test use them by name.
  void SetUp() override {
    ScriptSceneFixture::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so it has to be checked
    // here before `m_gl` is used.
    if (HasFatalFailure()) return;
    m_gl.writePicture("red.png", 60, 40, testsupport::fillRgba(60, 40, {200, 0, 0, 255}));
    m_gl.writePicture("green.png", 60, 40, testsupport::fillRgba(60, 40, {0, 200, 0, 255}));
    // The audio engine is one shared instance, so its recorded calls are dropped here and the
    // tests see only the sounds of their own taps.
    AudioEngine::getInstance()->clearCalls();
    // Two image items side by side in a menu on the running scene: A at (110, 120), B at (210, 120).
    ASSERT_EQ("ok", value("var log = [];"
                          "var scene = engine.Director.getInstance().getRunningScene();"
                          "var a = engine.MenuItemImage.create('red.png', 'green.png', function (item) {"
                          "  log.push('a:' + (item === a) + ':' + (this === a)); });"
                          "var owner = {name: 'owner'};"
                          "var b = engine.MenuItemImage.create('red.png', 'green.png', function (item) {"
                          "  log.push('b:' + this.name); }, owner);"
                          "a.setPosition(-50, 0); b.setPosition(50, 0);"
                          "var menu = engine.Menu.create(a, b); scene.addChild(menu); 'ok'"));
  }
};

// A was created without a target, so `this` in its callback is the item itself: "a:true:true"
// means both the argument and `this` were `a`. B was given `owner`, so `this.name` is "owner". The
// third tap adds neither a log entry nor a sound.
TEST_F(MenuScriptTest, TapCallsTheCallbackWithTheItemAfterTheClick) {
  tap(110, 120);
  tap(210, 120);
  tap(160, 20);  // beside both
  EXPECT_EQ("a:true:true,b:owner", value("log.join()"));
  EXPECT_EQ((std::vector<std::string>{kMenuItemClickSound, kMenuItemClickSound}), effects());
}

// State 0 is waiting and 1 is tracking a touch. The state depends on the finger, not on what is
// under it, so it stays 1 while the finger is away from A.
TEST_F(MenuScriptTest, MenuStateFollowsTheTouch) {
  EXPECT_EQ("0", value("menu.getMenuSate()"));
  down(110, 120);
  EXPECT_EQ("1 true", value("menu.getMenuSate() + ' ' + a.isSelected()"));
  move(210, 120);
  // A touch that began on A never passes to B: A is unselected, B stays unselected, and lifting
  // over B calls neither callback.
  EXPECT_EQ("1 false false", value("menu.getMenuSate() + ' ' + a.isSelected() + ' ' + b.isSelected()"));
  up(210, 120);
  // The log is empty, so join() gives an empty text and only "0 " with its trailing space remains.
  EXPECT_EQ("0 ", value("menu.getMenuSate() + ' ' + log.join()"));
  EXPECT_EQ("wrong number of arguments: 1, was expecting 0", error("menu.getMenuSate(1)"));
}

// A script changes the menu's registration while finger 1 is down on A. Switching touch off and
// on cancels finger 1 for the menu (A is not tapped); the skeleton manager's priority walk only
// moves the menu, so finger 1 stays with it and taps A. Either way the menu takes the next touch.
struct MidTouchScript {
  const char* label;
  const char* change;
  // An empty text means that finger 1 ended without calling A's callback.
  const char* afterFirst;  // log after finger 1 lifts
};

class MenuMidTouchScript : public MenuScriptTest, public ::testing::WithParamInterface<MidTouchScript> {};

TEST_P(MenuMidTouchScript, CancelsOrKeepsTheTouchAndTheMenuGoesOn) {
  down(110, 120, 1);
  // The appended 'ok' gives each change the same known result, whatever the changing call itself
  // returns.
  ASSERT_EQ("ok", value(std::string(GetParam().change) + "; 'ok'"));
  up(110, 120, 1);
  // The text reads log|state|selected. The cancelled row gives "|0|false" and the kept row
  // "a:true:true|0|false", so both end waiting with A unselected.
  EXPECT_EQ(std::string(GetParam().afterFirst) + "|0|false", value("log.join() + '|' + menu.getMenuSate() + '|' + a.isSelected()"));
  tap(210, 120, 2);
  // Only the last entry is compared, because the log already holds A's entry in the row that keeps
  // the touch.
  EXPECT_EQ("b:owner", value("log[log.length - 1]"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, MenuMidTouchScript,
    ::testing::Values(MidTouchScript{"touch_off_and_on", "menu.setTouchEnabled(false); menu.setTouchEnabled(true)", ""},
                      MidTouchScript{"skeleton_manager_priority_walk",
                                     "Zyn.SkeletonMgr.setLayerAndChildTouchPriority(scene, -128)", "a:true:true"}),
    [](const ::testing::TestParamInfo<MidTouchScript>& i) { return std::string(i.param.label); });

// After null is set on A, the getter still returns a string: `typeof` of a script null would be
// "object". Both forms silence the click, yet the callbacks run as before.
TEST_F(MenuScriptTest, SilencedItemsStillCallBack) {
  // (an empty text reads back as null, the binding layer's rule for empty strings)
  ASSERT_EQ("string null", value("a.SetClickMusicName(null); b.SetClickMusicName('');"
                                 "typeof a.getClickMusicName() + ' ' + b.getClickMusicName()"));
  tap(110, 120);
  tap(210, 120);
  EXPECT_TRUE(effects().empty());
  EXPECT_EQ("a:true:true,b:owner", value("log.join()"));
  // Leaving the argument out is an error and not another way to silence the item.
  EXPECT_EQ("wrong number of arguments: 0, was expecting 1", error("a.SetClickMusicName()"));
  value("a.SetClickMusicName('uis/other.mp3')");
  tap(110, 120);
  // The list holds one entry because the two silenced taps recorded nothing; a new name brings the
  // sound back.
  EXPECT_EQ(std::vector<std::string>{"uis/other.mp3"}, effects());
}

// The callback cuts the script's own reference to the menu while the menu is still handling the
// tap. The frame end, the collection and the two drawn frames then give a stale reference the
// chance to show up.
TEST_F(MenuScriptTest, CallbackThatRemovesItsOwnMenu) {
  ASSERT_EQ("ok", value("a.setCallback(function () { menu.removeFromParent(); menu = null; log.push('gone'); });"
                        "'ok'"));
  tap(110, 120);
  endFrame();
  host()->forceGC();
  m_gl.drawFrames(2);
  tap(110, 120);  // nothing there any more
  // A second "gone" would mean that the removed menu still received the second tap.
  EXPECT_EQ("gone", value("log.join()"));
  EXPECT_EQ(0u, m_gl.scene()->getChildrenCount());
}

// The script error must not leave the touch half finished: it lands in reports(), the state
// returns to 0 and B can be tapped straight away.
TEST_F(MenuScriptTest, CallbackThatThrowsIsReportedAndTheMenuGoesOn) {
  ASSERT_EQ("ok", value("a.setCallback(function () { throw new Error('tap failed'); }); 'ok'"));
  tap(110, 120);
  ASSERT_EQ(1u, reports().size());
  EXPECT_NE(std::string::npos, reports()[0].message.find("tap failed")) << reports()[0].message;
  tap(210, 120);
  EXPECT_EQ("0 b:owner", value("menu.getMenuSate() + ' ' + log.join()"));
  ASSERT_EQ("ok", value("a.setCallback(null); 'ok'"));
  tap(110, 120);
  // The count stays at the one report from the first tap, so the throwing function was not called
  // again.
  EXPECT_EQ(1u, reports().size()) << "no callback any more";
}

// The toggle is activated directly, with no touch and no menu around it. Its index starts at 0 and
// moves before the callback reads it, so two activations over two items give 1, then 0.
TEST_F(MenuScriptTest, ToggleAndLabelItemsFromScripts) {
  EXPECT_EQ("1,0", value("var seen = [];"
                         "var t = engine.MenuItemToggle.create([engine.MenuItemImage.create('red.png', ''),"
                         "  engine.MenuItemImage.create('green.png', '')], function (item) {"
                         "  seen.push(item.getSelectedIndex()); });"
                         "t.activate(); t.activate(); seen.join()"));
  EXPECT_EQ("true", value("var l = engine.MenuItemLabel.create(engine.Sprite.create('red.png'));"
                          "l.getLabel() instanceof engine.Sprite"));
}

// Errors of the create functions and of the callback setter.
class MenuScriptErrors : public MenuScriptTest, public ::testing::WithParamInterface<testsupport::ScriptCase> {};

// The fixture's SetUp has run before each snippet, so rows may use its items, as those calling
// `a.setCallback` do.
TEST_P(MenuScriptErrors, GivesValueOrExactError) { expectCase(GetParam(), run(GetParam().snippet)); }

// Rows marked true give the text of a value, rows marked false the text of an error. In
// "atlas_font_item" two characters at 6 wide make 12. A start character must be a single one: '0'
// is accepted, '01' is refused.
INSTANTIATE_TEST_SUITE_P(
    Create, MenuScriptErrors,
    ::testing::Values(
        testsupport::ScriptCase{"image_without_files", "engine.MenuItemImage.create()", false, "wrong number of arguments"},
        testsupport::ScriptCase{"image_with_disabled_file", "engine.MenuItemImage.create('red.png', 'green.png', 'red.png') instanceof engine.MenuItemSprite", true, "true"},
        testsupport::ScriptCase{"image_callback_not_a_function", "engine.MenuItemImage.create('red.png', 'green.png', 'red.png', 5)", false, "Error processing arguments"},
        testsupport::ScriptCase{"image_too_many", "engine.MenuItemImage.create('r', 'g', 'd', function(){}, {}, 1)", false, "wrong number of arguments"},
        testsupport::ScriptCase{"sprite_needs_nodes", "engine.MenuItemSprite.create({}, null)", false, "Invalid Native Object"},
        testsupport::ScriptCase{"menu_of_a_non_item", "engine.Menu.create(engine.Node.create())", false, "Invalid Native Object"},
        testsupport::ScriptCase{"menu_of_an_array", "engine.Menu.create([engine.MenuItem.create(), engine.MenuItem.create()]).getChildrenCount()", true, "2"},
        testsupport::ScriptCase{"toggle_needs_an_array", "engine.MenuItemToggle.create(a)", false, "Error processing arguments"},
        testsupport::ScriptCase{"callback_target_not_an_object", "a.setCallback(function(){}, 3)", false, "Error processing arguments"},
        testsupport::ScriptCase{"callback_on_a_non_item", "engine.MenuItem.prototype.setCallback.call({}, function(){})", false, "Invalid Native Object"},
        testsupport::ScriptCase{"no_delegate", "a.getDelegate()", true, "null"},
        testsupport::ScriptCase{"font_item", "var f = engine.MenuItemFont.create('Go'); f.setString('Stop'); f.getLabel().getString()", true, "Stop"},
        testsupport::ScriptCase{"font_size", "engine.MenuItemFont.setFontSize(18); engine.MenuItemFont.create('x').fontSizeObj()", true, "18"},
        testsupport::ScriptCase{"atlas_font_start_char", "engine.MenuItemAtlasFont.create('1', 'red.png', 6, 8, '01')", false, "Error processing arguments"},
        testsupport::ScriptCase{"atlas_font_item", "engine.MenuItemAtlasFont.create('10', 'red.png', 6, 8, '0').getContentSize().width", true, "12"}),
    [](const ::testing::TestParamInfo<testsupport::ScriptCase>& i) { return std::string(i.param.name); });

}  // namespace
