// A script that takes a clip's parts, batch node, wings or role sprite out of the node tree
// (they are reachable as clip.getChildByTag(1234) and its children), while the clip plays
// through its clip action in a running, drawn scene: the clip must go on without touching
// what left it, build its parts again with the next action and get wings again on request.
#include "Classes/skeleton/VexaMovieClip.h"
#include "Classes/skeleton/WingVexaClip.h"
#include "ClipFixture.h"
#include "engine-ext/script/ExtensionBindings.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/director/Director.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHost.h"
#include "shared/extendtojsbinding.h"
#include "support/ScriptFixture.h"

#include <gtest/gtest.h>
#include <jsapi.h>

#include <ostream>
#include <string>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

// Skeleton 3 with "walk" and "run" (10 frames) on parts 1 and 2, its wings 50005 and 50006 with
// "walk" and "run" on part 1; pictures for file mode and sheets for batch mode; a started
// script host with the engine sets and Zyn.
class ClipTreeChangeFixture : public ClipFixture {
 protected:
  void SetUp() override {
    ClipFixture::SetUp();
    SkeletonBuilder body;
    body.symbol(1, 1, 1, 0, 0).symbol(2, 1, 1, 0, 0);
    body.action("walk", 10).fullTrack(1, 0, FrameValues{}).fullTrack(2, 1, FrameValues{});
    body.action("run", 10).fullTrack(1, 0, FrameValues{}).fullTrack(2, 1, FrameValues{});
    writeSkeleton(3, body);
    registerParts(3, {1, 2});
    writePicture("npc/textrue/3/1/1_1_1.png", 4, 4);
    writePicture("npc/textrue/3/1/2_1_1.png", 4, 4);
    writeSheet("npc/textrue/3.plist", "npc/textrue/3.png", 8, 4,
               {{"textrue/3/1/1_1_1.png", 0, 0, 4, 4}, {"textrue/3/1/2_1_1.png", 4, 0, 4, 4}});
    SkeletonBuilder wing;
    wing.symbol(1, 1, 1, 0, 0);
    wing.action("walk", 10).fullTrack(1, 0, FrameValues{});
    wing.action("run", 10).fullTrack(1, 0, FrameValues{});
    for (int id : {50005, 50006}) {
      writeSkeleton(id, wing);
      registerParts(id, {1});
    }
    for (int suit : {50002, 50003}) {
      const std::string folder = "npc/textrue/" + std::to_string(suit);
      writePicture(folder + "/1/1_1_1.png", 4, 4);
      writeSheet(folder + ".plist", folder + ".png", 4, 4, {{"textrue/" + std::to_string(suit) + "/1/1_1_1.png", 0, 0, 4, 4}});
    }
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    host->shutdown();
    host->clearRegisterCallbacks();
    engine::jsb::addEngineBindingSetsWithExtensions(host);
    host->addRegisterCallback(register_all_extendtojsbinding);
    ASSERT_TRUE(host->start());
  }
  void TearDown() override {
    engine::Director::resetForTests();
    endFrame();
    engine::ScriptHost* host = engine::ScriptHost::getInstance();
    host->shutdown();
    host->clearRegisterCallbacks();
    ClipFixture::TearDown();
  }

  std::string value(const std::string& source) {
    testsupport::ScriptResult r = testsupport::runSnippet(source);
    EXPECT_TRUE(r.ok) << source << "\n  error: " << r.text;
    return r.text;
  }
  VexaMovieClip* clip() {
    JS::RootedValue v(cx());
    if (!engine::ScriptHost::getInstance()->evaluateNoReport("clip", &v, "<native>", 1) || !v.isObject())
      return nullptr;
    return engine::jsb::nativeAs<VexaMovieClip>(&v.toObject());
  }
  static JSContext* cx() { return engine::ScriptHost::getInstance()->getGlobalContext(); }
  static void frames(int n) {
    for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
  }

  // What the clip keeps is where it belongs: parts in the batch node (batch mode) or the role
  // sprite, wings (both or none) in the role sprite.
  static void expectConsistent(VexaMovieClip* c, const char* when) {
    engine::Node* partParent = c->getBatchNode() ? static_cast<engine::Node*>(c->getBatchNode()) : c->getRoleSprite();
    if (c->getBatchNode()) {
      EXPECT_EQ(c->getBatchNode()->getParent(), c->getRoleSprite()) << when;
    }
    for (const auto& entry : c->getPartSprites())
      EXPECT_EQ(entry.second->getParent(), partParent) << when << ": part " << int(entry.first);
    EXPECT_EQ(c->getBackWing() == nullptr, c->getFrontWing() == nullptr) << when;
    for (WingVexaClip* wing : {c->getBackWing(), c->getFrontWing()}) {
      if (wing) {
        EXPECT_EQ(wing->getParent(), c->getRoleSprite()) << when;
      }
    }
  }
};

struct RemovalCase {
  const char* name;
  bool batch;
  const char* removal;  // script; `role` is clip.getChildByTag(1234)
  bool batchNodeAfter;  // whether the clip is still in batch mode afterwards
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

constexpr const char kChildAtZ[] =
    "function childAtZ(node, z) {"
    "  var kids = node.getChildren();"
    "  for (var i = 0; i < kids.length; ++i) if (kids[i].getLocalZOrder() == z) return kids[i];"
    "  return null;"
    "}";

const RemovalCase kRemovalCases[] = {
    {"file_mode_role_children_removed", false, "role.removeAllChildren();", false},
    {"batch_mode_role_children_removed", true, "role.removeAllChildren();", false},
    {"batch_mode_batch_children_removed", true, "childAtZ(role, 10).removeAllChildren();", true},
    {"file_mode_one_part_removed", false, "childAtZ(role, 1).removeFromParent();", false},
    {"back_wing_removed", false, "childAtZ(role, 9).removeFromParent();", false},
    {"front_wing_removed", true, "childAtZ(role, 11).removeFromParent();", true},
    {"role_sprite_removed", false, "clip.removeAllChildren();", false},
};

class ClipTreeChangeTest : public ClipTreeChangeFixture, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ClipTreeChangeTest, ClipGoesOnWithoutWhatLeftIt) {
  const RemovalCase& c = GetParam();
  const std::string batch = c.batch ? "true" : "false";
  ASSERT_EQ(value(std::string(kChildAtZ) + "var scene = engine.Scene.create();"
                  "var clip = Zyn.VexaMovieClip.create(3, " + batch + "); scene.addChild(clip);"
                  "clip.SetWingSuit(2, " + batch + ");"
                  "engine.Director.getInstance().runWithScene(scene);"
                  "clip.runAction(Zyn.VexaMovieAction.create(clip, 'walk')); 1"),
            "1");
  frames(3);
  VexaMovieClip* native = clip();
  ASSERT_NE(native, nullptr);
  ASSERT_EQ(native->getBatchNode() != nullptr, c.batch);
  ASSERT_EQ(native->getPartSprites().size(), 2u);
  ASSERT_NE(native->getBackWing(), nullptr);

  ASSERT_EQ(value(std::string("var role = clip.getChildByTag(1234);") + c.removal + "1"), "1");
  frames(3);  // the clip action goes on advancing the clip (and its wings); the scene is drawn
  expectConsistent(native, "after the removal");
  EXPECT_EQ(native->getBatchNode() != nullptr, c.batchNodeAfter);

  // The next action builds the parts again; colour, render mode and wings work on what is there.
  ASSERT_EQ(value("clip.runAction(Zyn.VexaMovieAction.create(clip, 'run'));"
                  "clip.setColor({r: 10, g: 20, b: 30}); 1"),
            "1");
  frames(3);
  EXPECT_EQ(native->GetAction(), "run");
  EXPECT_EQ(native->getPartSprites().size(), 2u);
  ASSERT_EQ(value("clip.SetWingSuit(3, " + batch + "); 1"), "1");
  frames(2);
  expectConsistent(native, "after the next action and wings");
  ASSERT_NE(native->getBackWing(), nullptr);
  EXPECT_EQ(native->getBackWing()->getWingSuit(), 3);
  EXPECT_EQ(native->getBackWing()->getPartSprites().size(), 1u);
  ASSERT_EQ(value("clip.SetWingSuit(0, " + batch + "); 1"), "1");
  EXPECT_EQ(native->getBackWing(), nullptr);
  // The clip goes with its scene.
  ASSERT_EQ(value("engine.Director.getInstance().replaceScene(engine.Scene.create()); 1"), "1");
  frames(2);
  EXPECT_EQ(value("var r; try { clip.IsActionExist('walk'); r = 'alive'; } catch (e) { r = e.message; } r"),
            "Invalid Native Object");
}

INSTANTIATE_TEST_SUITE_P(Removals, ClipTreeChangeTest, ::testing::ValuesIn(kRemovalCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
