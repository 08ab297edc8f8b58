// Scripts that change the scene graph from inside node events: a script's onEnter, onExit,
// transition or cleanup handler removes a sibling, its own parent or itself, or changes the
// director's scenes, while the engine is walking the children (or switching scenes). Every such
// walk must keep what it visits alive and skip what left it; asan runs these too.
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/base/ScriptEngineManager.h"
#include "support/ScriptFixture.h"

namespace {

// A script node class that logs "enter NAME", "exit NAME" and "cleanup NAME" and runs
// handlers['EVENT NAME'] when defined (EVENT one of enter, exit, cleanup, finish, start).
// `first` runs a layer with the children a, b and c.
constexpr const char kPrelude[] =
    "var log = [], handlers = {};"
    "function on(event, node) {"
    "  var h = handlers[event + ' ' + node.name]; if (h) h();"
    "}"
    "var W = engine.Node.extend({"
    "  onEnter: function () { this._super(); log.push('enter ' + this.name); on('enter', this); },"
    "  onExit: function () { log.push('exit ' + this.name); on('exit', this); this._super(); },"
    "  onEnterTransitionDidFinish: function () { this._super(); on('finish', this); },"
    "  onExitTransitionDidStart: function () { on('start', this); this._super(); },"
    "  cleanup: function () { log.push('cleanup ' + this.name); on('cleanup', this); this._super(); }"
    "});"
    "function make(name, parent) { var n = new W(); n.name = name; parent.addChild(n); return n; }"
    "var director = engine.Director.getInstance();"
    "var first = engine.Scene.create(), layer = make('layer', first);"
    "var a = make('a', layer), b = make('b', layer), c = make('c', layer);";

struct TreeCase {
  const char* name;
  const char* handlers;  // before the first scene runs
  const char* trigger;   // after its first frame; one more frame follows
  const char* expected;  // the log after the trigger's frame
  bool sceneRunsAfter;   // whether the director still has a running scene
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

constexpr const char kSwitch[] = "director.replaceScene(engine.Scene.create());";

const TreeCase kTreeCases[] = {
    {"exit_removes_later_sibling", "handlers['exit a'] = function () { layer.removeChild(b); };",
     kSwitch, "exit layer,exit a,exit b,cleanup b,exit c,cleanup layer,cleanup a,cleanup c", true},
    {"exit_removes_earlier_sibling", "handlers['exit b'] = function () { layer.removeChild(a); };",
     kSwitch, "exit layer,exit a,exit b,cleanup a,exit c,cleanup layer,cleanup b,cleanup c", true},
    {"exit_removes_its_parent", "handlers['exit a'] = function () { first.removeChild(layer); };",
     kSwitch, "exit layer,exit a,cleanup layer,cleanup a,cleanup b,cleanup c,exit b,exit c", true},
    {"exit_removes_itself", "handlers['exit a'] = function () { a.removeFromParent(); };", kSwitch,
     "exit layer,exit a,cleanup a,exit b,exit c,cleanup layer,cleanup b,cleanup c", true},
    {"exit_transition_removes_later_sibling",
     "handlers['start a'] = function () { layer.removeChild(b); };", kSwitch,
     "exit b,cleanup b,exit layer,exit a,exit c,cleanup layer,cleanup a,cleanup c", true},
    {"cleanup_removes_later_sibling", "handlers['cleanup a'] = function () { layer.removeChild(b); };",
     kSwitch, "exit layer,exit a,exit b,exit c,cleanup layer,cleanup a,cleanup b,cleanup c", true},
    {"enter_removes_later_sibling",
     "handlers['enter a'] = function () { layer.removeChild(b); };", "",
     "enter a,cleanup b,enter c,enter layer", true},
    {"enter_transition_removes_later_sibling",
     "handlers['finish a'] = function () { layer.removeChild(b); };", "",
     "enter a,enter b,enter c,enter layer,exit b,cleanup b", true},
    {"removal_exit_removes_itself_again", "handlers['exit a'] = function () { a.removeFromParent(); };",
     "layer.removeChild(a);", "exit a,cleanup a", true},
    {"switch_exit_pops_the_last_scene", "handlers['exit c'] = function () { director.popScene(); };",
     kSwitch, "exit layer,exit a,exit b,exit c,cleanup layer,cleanup a,cleanup b,cleanup c", false},
};

class TreeChangeTest : public testsupport::ScriptFixture, public ::testing::WithParamInterface<TreeCase> {
 protected:
  void TearDown() override {
    engine::ScriptEngineManager::getInstance()->removeScriptEngine();
    ScriptFixture::TearDown();
    engine::Director::resetForTests();
  }
  void frame() { engine::Director::getInstance()->mainLoop(1.0f / 30); }
};

TEST_P(TreeChangeTest, WalkKeepsWhatItVisitsAndSkipsWhatLeft) {
  const TreeCase& c = GetParam();
  engine::ScriptEngineManager::getInstance()->setScriptEngine(host());
  ASSERT_EQ(value(std::string(kPrelude) + "director.runWithScene(first); 1"), "1");
  ASSERT_EQ(value(std::string(c.handlers) + "1"), "1");
  frame();
  // Rows without a trigger look at the first frame's entering.
  if (*c.trigger) {
    ASSERT_EQ(value("log.length = 0;" + std::string(c.trigger) + "1"), "1");
  }
  frame();
  EXPECT_EQ(value("log.join(',')"), c.expected);
  EXPECT_EQ(engine::Director::getInstance()->getRunningScene() != nullptr, c.sceneRunsAfter);
  EXPECT_TRUE(reports().empty()) << reports().front().message;
  // Further frames (and the end of the director, when it was asked for) run on a sound tree.
  frame();
  frame();
}

INSTANTIATE_TEST_SUITE_P(ScriptHandlers, TreeChangeTest, ::testing::ValuesIn(kTreeCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
