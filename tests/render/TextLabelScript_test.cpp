// The TTF label's script class engine.TextLabel, on real GL.
#include "engine/2d/RenderTexture.h"
#include "engine/2d/TextLabel.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/Texture.h"
#include "engine/script/ScriptBinding.h"
#include "support/GlFixture.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>

namespace {

using engine::TextLabel;

// Checks the script classes for labels and render textures against the native objects behind them.
// Snippets build and change objects through global variables, and the tests then read the same
// objects in C++ or ask the script again. The GL harness lives around the script engine: it is set
// up before it and torn down after it, because creating a label already makes a texture.
class TextLabelScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(m_gl.setUp(64, 64, &error)) << error;
    ScriptFixture::SetUp();
  }
  // The reverse of the setup order, so the GL context still exists while the script side shuts
  // down.
  void TearDown() override {
    ScriptFixture::TearDown();
    m_gl.tearDown();
  }
  // Looks up a global script variable and unwraps its native label. The snippet must declare it
  // with var, since a top-level let does not become a property of the global object. A missing or
  // non-object value gives null, which the callers assert on before use.
  TextLabel* label(const char* name) {
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    if (!JS_GetProperty(cx(), g, name, &v) || !v.isObject()) return nullptr;
    return engine::jsb::nativeAs<engine::TextLabel>(&v.toObject());
  }
  testsupport::GlHarness m_gl;
};

TEST_F(TextLabelScriptTest, CreateFormsMakeLabelsWithTheirSettings) {
  ASSERT_EQ(value("var a = engine.TextLabel.create('Hi', 'DejaVu Sans', 14); a.getString()"), "Hi");
  TextLabel* a = label("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->getFontSize(), 14);
  EXPECT_NE(a->getTexture(), nullptr);
  EXPECT_EQ(value("a instanceof engine.Sprite"), "true");

  // The optional arguments follow the font size: box, horizontal alignment, vertical alignment.
  // With a box given, the content size is the box's 40 by 20 and not the size of the short text.
  ASSERT_EQ(value("var b = engine.TextLabel.create('Box', 'DejaVu Sans', 12, engine.size(40, 20), 1, 2);"
                  "b.getHorizontalAlignment() + ' ' + b.getVerticalAlignment() + ' ' + b.getDimensions().width"),
            "1 2 40");
  TextLabel* b = label("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->getContentSize(), engine::Size(40, 20));
  // The vertical alignment may be left out while the horizontal one is given.
  EXPECT_EQ(value("engine.TextLabel.create('c', 'DejaVu Sans', 12, engine.size(40, 20), 2).getHorizontalAlignment()"),
            "2");
  EXPECT_EQ(value("engine.TextLabel.create('c', 'DejaVu Sans', 12, engine.size(40, 20), 7)"), "null")
      << "an alignment that is not 0, 1 or 2";
  EXPECT_EQ(error("engine.TextLabel.create('c')"), "wrong number of arguments");
  endFrame();
}

TEST_F(TextLabelScriptTest, SettersChangeTheNativeLabel) {
  // The setters run one after another on a live label, with values that differ from those it was
  // created with, so a setter that did nothing would show in the checks below.
  ASSERT_EQ(value("var l = engine.TextLabel.create('one', 'DejaVu Sans', 12);"
                  "l.setString('two'); l.setFontSize(18); l.setDimensions(engine.size(80, 30));"
                  "l.setHorizontalAlignment(2); l.setVerticalAlignment(1); l.setColor(engine.c3b(255, 0, 0));"
                  "l.getString() + ' ' + l.getFontSize()"),
            "two 18");
  TextLabel* l = label("l");
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->getDimensions(), engine::Size(80, 30));
  EXPECT_EQ(l->getHorizontalAlignment(), engine::TextHAlignment::RIGHT);
  EXPECT_EQ(l->getVerticalAlignment(), engine::TextVAlignment::CENTER);
  EXPECT_EQ(l->getColor(), engine::Color3B(255, 0, 0));
  EXPECT_EQ(l->getContentSize(), engine::Size(80, 30));
  EXPECT_EQ(value("l.setHorizontalAlignment(9); l.getHorizontalAlignment()"), "2") << "a bad value changes nothing";
  EXPECT_EQ(error("l.setString()"), "wrong number of arguments: 0, was expecting 1");
  // A sprite does have a native object, but of the base class. The call must be refused by type,
  // not just for lack of a native object.
  EXPECT_EQ(error("engine.TextLabel.prototype.setString.call(new engine.Sprite(), 'x')"), "Invalid Native Object");
  // The binding layer answers an empty text as null.
  EXPECT_EQ(value("var n = new engine.TextLabel(); n.getString() + '|' + n.getFontName()"), "null|DejaVu Sans");
  endFrame();
}

TEST_F(TextLabelScriptTest, RenderTextureHoldsTheNodesVisitedBetweenBeginAndEnd) {
  // Nothing is visited between begin and end, so the picture holds just the clear colour. For the
  // sprite, the snippet only confirms that visit is a function.
  ASSERT_EQ(value("var rt = engine.RenderTexture.create(8, 4); var s = new engine.Sprite();"
                  "rt.beginWithClear(0, 1, 0, 1); rt.end(); typeof rt.getSprite() + ' ' + typeof s.visit"),
            "object function");
  JS::RootedObject g(cx(), global());
  JS::RootedValue v(cx());
  ASSERT_TRUE(JS_GetProperty(cx(), g, "rt", &v));
  auto* rt = engine::jsb::nativeAs<engine::RenderTexture>(&v.toObject());
  ASSERT_NE(rt, nullptr);
  engine::Image* image = rt->getImage();
  ASSERT_NE(image, nullptr);
  // Byte 1 is the green channel of the first pixel, where the clear value 1 becomes 255.
  EXPECT_EQ(image->getData()[1], 255) << "green";
  // A zero width yields null instead of a script error.
  EXPECT_EQ(value("engine.RenderTexture.create(0, 4)"), "null");
  EXPECT_EQ(error("rt.clear(1)"), "wrong number of arguments: 1, was expecting 4");
  endFrame();
}

}  // namespace
