// Script methods of the gray render mode and the node additions.
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Sprite.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

namespace {

// Runs script snippets against the bound classes and compares the returned text or the exact error
// message. Where scripts have no getter, nativeOfGlobal() fetches the C++ object behind a global
// variable, so a test can read the effect of a script call natively. Globals last from one snippet
// to the next within a test, which is why later snippets go on using earlier variables.
class RenderModeScriptTest : public testsupport::ScriptFixture {
 protected:
  // The native object of the global variable `name`.
  template <typename T>
  T* nativeOfGlobal(const char* name) {
    // Rooted because the property lookup may run the garbage collector, which must see these
    // values and may move them.
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    // A failed lookup and a value that is not an object both give null, so callers should check
    // the pointer before using it.
    if (!JS_GetProperty(cx(), g, name, &v) || !v.isObject()) return nullptr;
    return engine::jsb::nativeAs<T>(&v.toObject());
  }
};

TEST_F(RenderModeScriptTest, SpriteAndAtlasNodeSetTheirRenderMode) {
  ASSERT_EQ(value("var s = new engine.Sprite(); String(s.SetRenderMode(1))"), "undefined");
  engine::Sprite* s = nativeOfGlobal<engine::Sprite>("s");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->getRenderMode(), 1);
  // The trailing 0 gives the snippet a known result, and the native check after it shows the
  // effect: 2.9 loses its fraction and becomes 2, it is not rounded to 3.
  EXPECT_EQ(value("s.SetRenderMode(2.9); 0"), "0");
  EXPECT_EQ(s->getRenderMode(), 2) << "the number is converted to an integer";
  EXPECT_EQ(error("s.SetRenderMode()"), "wrong number of arguments: 0, was expecting 1");
  EXPECT_EQ(error("s.SetRenderMode(1, 2)"), "wrong number of arguments: 2, was expecting 1");
  // Borrows the method for a plain object that has no native one behind it; the call must report
  // an error instead of reaching native code.
  EXPECT_EQ(error("engine.Sprite.prototype.SetRenderMode.call({}, 1)"), "Invalid Native Object");

  ASSERT_EQ(value("typeof engine.AtlasNode.prototype.SetRenderMode"), "function");
  EXPECT_EQ(error("engine.AtlasNode.prototype.SetRenderMode.call(s, 1)"), "Invalid Native Object")
      << "a sprite is not an atlas node";
}

// The render mode's script surface is the two setters: the batch node's mode is set natively
// (a clip's batch node follows its clip), and no class has a script getter.
using Case = testsupport::ScriptCase;
class RenderModeSurface : public RenderModeScriptTest, public ::testing::WithParamInterface<Case> {};

TEST_P(RenderModeSurface, GivesValueOrExactError) { testsupport::expectCase(GetParam(), run(GetParam().snippet)); }

// typeof gives "undefined" for a missing method instead of throwing, so absent methods can be
// checked as ordinary values.
const Case kSurfaceCases[] = {
    {"sprite_setter", "typeof engine.Sprite.prototype.SetRenderMode", true, "function"},
    {"atlas_node_setter", "typeof engine.AtlasNode.prototype.SetRenderMode", true, "function"},
    {"batch_node_has_no_setter", "typeof engine.SpriteBatchNode.prototype.SetRenderMode", true, "undefined"},
    {"sprite_has_no_getter", "typeof engine.Sprite.prototype.getRenderMode", true, "undefined"},
    {"atlas_node_has_no_getter", "typeof engine.AtlasNode.prototype.getRenderMode", true, "undefined"},
    {"batch_node_has_no_getter", "typeof engine.SpriteBatchNode.prototype.getRenderMode", true, "undefined"},
};

INSTANTIATE_TEST_SUITE_P(Methods, RenderModeSurface, ::testing::ValuesIn(kSurfaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderModeScriptTest, NodeOrdersByHeightAndTellsAncestorVisibility) {
  // The height of 100 decides the result, 900000, and the argument 12345 leaves no trace in it.
  // String() makes the setter's undefined return value visible.
  EXPECT_EQ(value("var n = new engine.Node(); n.setPosition(0, 100); "
                  "String(n.setPosOrderOfArrival(12345)) + ' ' + n.getOrderOfArrival()"),
            "undefined 900000");
  EXPECT_EQ(value("n.setPositionY(1200); n.setPosOrderOfArrival(0); n.getOrderOfArrival()"), "0");
  EXPECT_EQ(error("n.setPosOrderOfArrival()"), "wrong number of arguments: 0, was expecting 1");

  EXPECT_EQ(value("var root = new engine.Node(), mid = new engine.Node(), leaf = new engine.Node();"
                  "root.addChild(mid); mid.addChild(leaf); leaf.isAncestorVisible()"),
            "true");
  // typeof is checked as well, because a number or a string could look right in the joined text
  // without being a real boolean.
  EXPECT_EQ(value("root.setVisible(false); typeof leaf.isAncestorVisible() + ' ' + leaf.isAncestorVisible()"),
            "boolean false");
  EXPECT_EQ(value("root.setVisible(true); leaf.isAncestorVisible()"), "true");
  EXPECT_EQ(error("leaf.isAncestorVisible(1)"), "wrong number of arguments: 1, was expecting 0");
  // Inherited by the node classes.
  EXPECT_EQ(value("new engine.Sprite().isAncestorVisible()"), "true");
  endFrame();
}

}  // namespace
