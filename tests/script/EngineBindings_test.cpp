// The engine's classes in the script namespace `engine`: scene graph, actions, director and
// caches; node events, updates, schedules and touches reaching scripts.
#include <gtest/gtest.h>

#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/director/Director.h"
#include "engine/base/Touch.h"
#include "engine/script/ScriptBinding.h"
#include "engine/base/ScriptEngineManager.h"
#include "support/ScriptFixture.h"

namespace jsb = engine::jsb;

namespace {

// Fixture for tests that drive the script bindings from C++. Variables that one snippet declares
// with `var` stay visible to later snippets of the same test, so a test can set up in one value()
// call, advance frames natively, then inspect the result in another.
class EngineBindingTest : public testsupport::ScriptFixture {
 protected:
  // The host is taken off the script engine manager before the base fixture is torn down, so the
  // manager no longer points at it during that step. Removal also runs for tests that never
  // registered the host. The director is reset last, so that no running scene carries over into
  // the next test.
  void TearDown() override {
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptFixture::TearDown();
    engine::Director::resetForTests();
  }

  // Opt-in, because overrides such as onEnter, update and onTouchBegan are reached from native
  // code through the registered engine. Scheduled functions and CallFunc callbacks work without
  // it, and their tests leave it out.
  void useHostAsScriptEngine() {
    engine::ScriptEngineManager::getInstance()->setScriptEngine(host());
  }

  // One frame of the director with an explicit delta time.
  void frame(float dt = 1.0f / 30) { engine::Director::getInstance()->mainLoop(dt); }

  // Evaluates a script expression and hands back the native node behind its wrapper. A failed
  // evaluation or a non-object result gives nullptr, so callers assert on the pointer before using
  // it. The pointer is raw and carries no reference: it is usable only while something else keeps
  // the node alive.
  engine::Node* nativeNode(const char* expr) {
    JS::RootedValue v(cx());
    if (!host()->evaluateNoReport(expr, &v, "<native>", 1) || !v.isObject()) return nullptr;
    return jsb::nativeAs<engine::Node>(&v.toObject());
  }
};

using Case = testsupport::ScriptCase;

// Kept apart from the plain fixture because TEST_P needs a parameter, which the TEST_F cases do
// not have. Both case tables below feed this one suite.
class EngineTable : public EngineBindingTest, public ::testing::WithParamInterface<Case> {};

// The snippet's last expression is its result, compared as text. A case therefore joins several
// checks into one string, such as "true,true,true,1,2", and a mismatch shows which part differed.
TEST_P(EngineTable, GivesValueOrExactError) {
  const Case& c = GetParam();
  testsupport::expectCase(c, run(c.snippet));
}

// Each row holds a test name, a snippet, whether it should succeed, and the expected text or error
// message. Three failures are told apart: too few arguments, an argument that cannot be converted,
// and an object without a suitable native behind it. Colour channels and opacity keep only the low
// byte, so 300 becomes 300 - 256 = 44 and 511 becomes 255. Assigning to engine.Node does not throw
// in non-strict script, so that row checks that the class is still there afterwards.
const Case kSceneGraphCases[] = {
    {"node_position_point", "var n = engine.Node.create(); n.setPosition(engine.p(3, 4));"
                            "var p = n.getPosition(); p.x + ',' + p.y", true, "3,4"},
    {"node_position_xy", "var n = new engine.Node(); n.setPosition(5, 6); n.getPositionX() + ',' + "
                         "n.getPositionY()", true, "5,6"},
    {"node_content_size", "var n = engine.Node.create(); n.setContentSize(10, 20);"
                          "var s = n.getContentSize(); s.width + 'x' + s.height", true, "10x20"},
    {"node_children_identity", "var a = engine.Node.create(), b = engine.Sprite.create();"
                               "a.addChild(b, 2, 7); (a.getChildren()[0] === b) + ',' + "
                               "(b.getParent() === a) + ',' + (a.getChildByTag(7) === b) + ',' + "
                               "a.getChildrenCount() + ',' + b.getZOrder()", true,
     "true,true,true,1,2"},
    {"parent_of_root_is_null", "engine.Node.create().getParent()", true, "null"},
    {"remove_child", "var a = engine.Node.create(), b = engine.Node.create(); a.addChild(b);"
                     "a.removeChild(b); a.getChildrenCount()", true, "0"},
    {"add_child_needs_node", "engine.Node.create().addChild({})", false, "Invalid Native Object"},
    {"add_child_wrong_count", "engine.Node.create().addChild()", false,
     "wrong number of arguments"},
    {"sprite_is_node", "new engine.Sprite() instanceof engine.Node", true, "true"},
    {"sprite_is_rgba", "engine.Sprite.create() instanceof engine.NodeRGBA", true, "true"},
    {"layer_is_rgba", "engine.Layer.create() instanceof engine.NodeRGBA", true, "true"},
    {"scene_is_node", "engine.Scene.create() instanceof engine.Node", true, "true"},
    {"batch_is_node", "typeof engine.SpriteBatchNode.create", true, "function"},
    {"atlas_is_rgba", "engine.AtlasNode.prototype instanceof engine.NodeRGBA", true, "true"},
    {"sprite_colour", "var s = engine.Sprite.create(); s.setColor(engine.c3b(10, 20, 300));"
                      "var c = s.getColor(); c.r + ',' + c.g + ',' + c.b", true, "10,20,44"},
    {"sprite_opacity_low_byte", "var s = engine.Sprite.create(); s.setOpacity(511); s.getOpacity()",
     true, "255"},
    {"colour_needs_object", "engine.Sprite.create().setColor(5)", false,
     "Error processing arguments"},
    {"native_method_on_subclass_proto", "engine.Sprite.prototype.setFlipX.call(engine.Node.create(),"
                                        " true)", false, "Invalid Native Object"},
    {"namespace_class_read_only", "engine.Node = 1; typeof engine.Node", true, "function"},
    {"helpers", "var r = engine.rect(1, 2, 3, 4); r.x + r.y + r.width + r.height", true, "10"},
};
// The row name becomes part of the test name, so it must be unique within its table and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SceneGraph, EngineTable, ::testing::ValuesIn(kSceneGraphCases),
                         [](const auto& info) { return std::string(info.param.name); });

const Case kActionCases[] = {
    {"interval_duration", "engine.MoveTo.create(2, engine.p(1, 1)).getDuration()", true, "2"},
    {"move_by_xy", "engine.MoveBy.create(1, 3, 4) instanceof engine.ActionInterval", true, "true"},
    {"move_to_is_move_by", "engine.MoveTo.create(1, 3, 4) instanceof engine.MoveBy", true, "true"},
    {"sequence_varargs", "engine.Sequence.create(engine.DelayTime.create(1), "
                         "engine.FadeOut.create(2)).getDuration()", true, "3"},
    {"sequence_array", "engine.Sequence.create([engine.DelayTime.create(1), "
                       "engine.DelayTime.create(0.5), null]).getDuration()", true, "1.5"},
    {"sequence_empty", "engine.Sequence.create()", false, "wrong number of arguments"},
    {"sequence_bad_entry", "engine.Sequence.create(engine.DelayTime.create(1), {})", false,
     "Invalid Native Object"},
    {"repeat_forever", "engine.RepeatForever.create(engine.RotateBy.create(1, 90)).isDone()", true,
     "false"},
    {"follow_is_action", "engine.Follow.create(engine.Node.create()) instanceof engine.Action",
     true, "true"},
    {"run_action_returns_it", "var n = engine.Node.create(); var a = engine.DelayTime.create(1);"
                              "var same = n.runAction(a) === a; n.stopAllActions(); same", true,
     "true"},
    {"interval_subclass_prototype", "typeof engine.ActionInterval.prototype.getElapsed", true,
     "function"},
    {"callfunc_needs_function", "engine.CallFunc.create(5)", false, "Error processing arguments"},
};
// The prefix separates these tests from the scene graph ones, so the two tables may reuse a row
// name without clashing.
INSTANTIATE_TEST_SUITE_P(Actions, EngineTable, ::testing::ValuesIn(kActionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Native code looks prototypes up by C++ type while script reaches them through the namespace.
// Both routes must lead to the same object, or wrappers created natively would fail `instanceof`
// and miss methods added in script.
TEST_F(EngineBindingTest, ParentPrototypesAreInTheTypeTable) {
  JSObject* sprite = jsb::prototypeOf<engine::Sprite>();
  JSObject* interval = jsb::prototypeOf<engine::ActionInterval>();
  ASSERT_NE(sprite, nullptr);
  ASSERT_NE(interval, nullptr);
  // Both values are rooted because setting a property can allocate and so trigger a collection.
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx(), JS::ObjectValue(*sprite));
  ASSERT_TRUE(JS_SetProperty(cx(), g, "spriteProto", v));
  EXPECT_EQ(value("spriteProto === engine.Sprite.prototype"), "true");
}

// The director is one object to script however often it is fetched, and the scene it reports is
// the same wrapper that was passed in, not a fresh one around the same native.
TEST_F(EngineBindingTest, DirectorRunsScriptScenes) {
  EXPECT_EQ(value("var d = engine.Director.getInstance(); d === engine.Director.getInstance()"),
            "true");
  EXPECT_EQ(value("var s = engine.Scene.create(); d.runWithScene(s); 1"), "1");
  // The main loop runs once before the running scene is read back, which gives the director the
  // chance to take up the scene.
  frame();
  EXPECT_EQ(value("d.getRunningScene() === s"), "true");
  EXPECT_EQ(value("typeof d.getWinSize().width"), "number");
}

// A script variable does not keep a native node alive. This node has no parent, so it goes at the
// end of the frame, while its wrapper `n` remains and must raise an error instead of touching
// freed memory. A getter and a setter are both tried.
TEST_F(EngineBindingTest, ReleasedNodeMakesTheNextCallFail) {
  EXPECT_EQ(value("var n = engine.Node.create(); n.setTag(3); n.getTag()"), "3");
  endFrame();
  EXPECT_EQ(error("n.getTag()"), "Invalid Native Object");
  EXPECT_EQ(error("n.setPosition(1, 2)"), "Invalid Native Object");
}

// Counterpart of the released node: here the director holds the scene and the scene holds the
// child. The identity check after the collection shows that the lookup by tag returns the original
// wrapper, so properties set on it by script would not be lost.
TEST_F(EngineBindingTest, NodeInSceneSurvivesFramesAndGc) {
  EXPECT_EQ(value("var scene = engine.Scene.create(); var kid = engine.Sprite.create();"
                  "scene.addChild(kid); engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  frame();
  frame();
  host()->forceGC();
  EXPECT_EQ(value("kid.setTag(9); scene.getChildByTag(9) === kid"), "true");
}

// The order inside each override matters. onEnter calls _super first, so isRunning() is already
// true when it is logged; onExit logs before passing the call on.
TEST_F(EngineBindingTest, ScriptOverridesReceiveNodeEvents) {
  useHostAsScriptEngine();
  EXPECT_EQ(value("var log = [];"
                  "var MyLayer = engine.Layer.extend({"
                  "  onEnter: function () { this._super(); log.push('enter:' + this.isRunning()); },"
                  "  onExit: function () { log.push('exit'); this._super(); }"
                  "});"
                  "var scene = engine.Scene.create(); var layer = new MyLayer();"
                  "scene.addChild(layer); engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  frame();
  EXPECT_EQ(value("log.join(',')"), "enter:true");
  // Removing the layer exits it, then releases it (the scene held the only reference).
  EXPECT_EQ(value("scene.removeChild(layer); log.join(',')"), "enter:true,exit");
  EXPECT_EQ(error("layer.isRunning()"), "Invalid Native Object");
  // An exception in an override called from native code has no script caller to catch it and would
  // show up here. The error on the line above was caught by error() and leaves no report.
  EXPECT_TRUE(reports().empty());
}

// The host is deliberately not registered here. The scene runs and its layer is entered natively,
// but the override stays uncalled.
TEST_F(EngineBindingTest, NodeEventsWaitForTheScriptEngine) {
  EXPECT_EQ(value("var entered = 0;"
                  "var L = engine.Layer.extend({ onEnter: function () { entered++; this._super(); } });"
                  "var scene = engine.Scene.create(); scene.addChild(new L());"
                  "engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  frame();
  EXPECT_EQ(value("entered"), "0");
}

// The script call enters the override, whose _super runs the native onEnter, which in turn would
// normally notify script. Without a guard that would call the override again and recurse. A count
// of 1 shows the guard holds, and isRunning() shows that the native part still ran.
TEST_F(EngineBindingTest, DirectNativeEventCallDoesNotReenterTheOverride) {
  useHostAsScriptEngine();
  EXPECT_EQ(value("var calls = 0;"
                  "var N = engine.Node.extend({ onEnter: function () { calls++; this._super(); } });"
                  "var n = new N(); n.onEnter(); calls + ',' + n.isRunning()"),
            "1,true");
}

TEST_F(EngineBindingTest, ScheduledUpdateCallsScriptUpdate) {
  useHostAsScriptEngine();
  EXPECT_EQ(value("var total = 0;"
                  "var U = engine.Node.extend({ update: function (dt) { total += dt; } });"
                  "var scene = engine.Scene.create(); var u = new U(); scene.addChild(u);"
                  "u.scheduleUpdate(); engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  frame(0.5f);
  frame(0.25f);
  frame(0.25f);
  // The first frame of a new scheduled update starts its clock.
  double total = std::stod(value("total"));
  // The bounds leave open whether the first frame counts: with it the total is 0.5 + 0.25 + 0.25 =
  // 1.0, without it 0.5. These deltas are exact in binary, so rounding cannot push the sum past
  // 1.0.
  EXPECT_GT(total, 0.0);
  EXPECT_LE(total, 1.0);
  EXPECT_EQ(value("u.unscheduleUpdate(); var before = total; 1"), "1");
  frame(0.5f);
  EXPECT_EQ(value("total === before"), "true");
}

// An interval of 0 asks for a call on every frame. The function is named because unschedule finds
// it by the same function object. Four frames with at least two ticks expected leaves room for
// frames spent on starting up.
TEST_F(EngineBindingTest, ScheduledFunctionRunsWithTheNodeAsThis) {
  EXPECT_EQ(value("var ticks = 0, self = null;"
                  "var scene = engine.Scene.create();"
                  "function tick(dt) { ticks++; self = this; }"
                  "scene.schedule(tick, 0); engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_EQ(value("(ticks >= 2) + ',' + (self === scene)"), "true,true");
  EXPECT_EQ(value("scene.unschedule(tick); var seen = ticks; 1"), "1");
  frame();
  frame();
  EXPECT_EQ(value("ticks === seen"), "true");
  // A scheduled function is rooted so that the collector cannot take it while native code may
  // still call it. Unscheduling must drop that root, or the function and all it captures would
  // leak.
  EXPECT_EQ(jsb::rootCount("schedule"), 0u);
}

// Runs well past the first call, so that a timer which failed to remove itself would push the
// count above 1.
TEST_F(EngineBindingTest, ScheduleOnceRunsOnce) {
  EXPECT_EQ(value("var once = 0; var scene = engine.Scene.create();"
                  "scene.scheduleOnce(function () { once++; }, 0);"
                  "engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(value("once"), "1");
}

// CallFunc takes the function, the object to use as `this`, and an extra value. The callback
// receives the node running the action first and the extra value second.
TEST_F(EngineBindingTest, CallFuncInSequenceCallsBackWithTheNode) {
  EXPECT_EQ(value("var got = null, data = null, that = null; var holder = {name: 'h'};"
                  "var scene = engine.Scene.create(); var n = engine.Node.create(); scene.addChild(n);"
                  "n.runAction(engine.Sequence.create(engine.DelayTime.create(0.1),"
                  "  engine.CallFunc.create(function (node, d) { got = node; data = d; that = this; },"
                  "                         holder, 42)));"
                  "engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  // Eight steps of 0.05 make 0.4 seconds, comfortably beyond the 0.1 second delay even if a frame
  // or two goes to starting up.
  for (int i = 0; i < 8; ++i) frame(0.05f);
  EXPECT_EQ(value("(got === n) + ',' + data + ',' + (that === holder)"), "true,42,true");
  endFrame();
  EXPECT_EQ(jsb::rootCount("CallFunc"), 0u);  // the finished action died with its root
}

// Scheduling succeeds and gives 1; the exception comes later, from a frame, where no script caller
// exists. It must reach the report list and leave the main loop running.
TEST_F(EngineBindingTest, ThrowingScheduledFunctionIsReported) {
  EXPECT_EQ(value("var scene = engine.Scene.create();"
                  "scene.schedule(function () { throw new Error('tick failed'); }, 0);"
                  "engine.Director.getInstance().runWithScene(scene); 1"),
            "1");
  for (int i = 0; i < 4; ++i) frame();
  // Asserted, not just expected, since the next line indexes the first report. The function stays
  // scheduled and may throw again, so the number of reports is left open.
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports()[0].message, "Error: tick failed");
}

TEST_F(EngineBindingTest, LayerTouchReachesScriptHandlers) {
  useHostAsScriptEngine();
  EXPECT_EQ(value("var began = null;"
                  "var T = engine.Layer.extend({ onTouchBegan: function (touch, event) {"
                  "  var p = touch.getLocationInView(); began = p.x + ',' + p.y; return false; } });"
                  "var layer = new T(); 1"),
            "1");
  // The cast is unchecked and relies on the script class extending engine.Layer. The layer is in
  // no scene, so the test must not end the frame while it still uses this pointer.
  engine::Layer* layer = static_cast<engine::Layer*>(nativeNode("layer"));
  ASSERT_NE(layer, nullptr);
  engine::RefPtr<engine::Touch> touch(new engine::Touch());
  // A new object starts with one reference and the RefPtr adds its own. Giving up the first leaves
  // the RefPtr as sole owner, so the touch is freed when the test ends. The event below follows
  // the same pattern.
  touch->release();
  touch->setTouchInfo(1, 12, 34);
  engine::RefPtr<engine::Event> event(new engine::Event());
  event->release();
  EXPECT_FALSE(layer->ccTouchBegan(touch.get(), event.get()));  // the script refused it
  EXPECT_EQ(value("began"), "12,34");

  // Without a script handler the layer claims the touch.
  EXPECT_EQ(value("var plain = engine.Layer.create(); 1"), "1");
  engine::Layer* plain = static_cast<engine::Layer*>(nativeNode("plain"));
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->ccTouchBegan(touch.get(), event.get()));
}

// Repeated lookups give one wrapper per cache, and a missing key yields null instead of an error,
// so script can test for it.
TEST_F(EngineBindingTest, CachesActOnTheCurrentInstance) {
  EXPECT_EQ(value("var tc = engine.TextureCache.getInstance(); tc === engine.TextureCache.getInstance()"),
            "true");
  EXPECT_EQ(value("tc.textureForKey('missing.png')"), "null");
  EXPECT_EQ(value("engine.SpriteFrameCache.getInstance().getSpriteFrame('none')"), "null");
}

}  // namespace

