// The script classes Zyn.SkeletonMgr, Zyn.VexaMovieClip and Zyn.VexaMovieAction.
#include "Classes/skeleton/VexaMovieAction.h"
#include "Classes/skeleton/VexaMovieClip.h"
#include "Classes/skeleton/WingVexaClip.h"
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptFixture.h"
#include "support/SkeletonBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <jsapi.h>

#include <ostream>
#include <string>

using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

// A started script host with Zyn, a package root holding skeletons 3 and 12 (action "walk" of
// 10 frames) and a fresh shared skeleton manager.
class SkeletonScriptTest : public testsupport::ScriptFixture {
 protected:
  // The order matters: the resource root and both skeleton files are in place, and the old manager
  // is gone, before the script host starts. The first sharedSkeletonMgr call of a test therefore
  // makes a manager that holds no skeletons or registered parts from an earlier test.
  void SetUp() override {
    m_strRoot = m_dir.path();
    auto* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(m_strRoot);
    files->setSearchPaths({});
    // File lookups remembered from an earlier test would still point into that test's own
    // temporary directory, so they are dropped once the new root is set.
    files->purgeCachedEntries();
    SkeletonBuilder b;
    // One part with one symbol is enough, because these tests look at calls and their results and
    // not at what is drawn. No picture is written, and the 10 frames of "walk" are what the frame
    // counts and durations further down are measured against.
    b.symbol(1, 1, 1, 0, 0).action("walk", 10).fullTrack(1, 0, FrameValues{});
    ASSERT_TRUE(b.writeSkeleton(m_strRoot, 3));
    ASSERT_TRUE(b.writeSkeleton(m_strRoot, 12));
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
    testsupport::ScriptFixture::SetUp();
  }
  // The script host goes down first, while the manager that its script objects refer to still
  // exists. Purging in the other order would leave those objects alive without their native
  // manager during the shutdown.
  void TearDown() override {
    testsupport::ScriptFixture::TearDown();
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
  }

  // The native object of the global variable `name`, when it is a T.
  template <typename T>
  T* nativeOfGlobal(const char* name) {
    // The global object and the value are rooted because a property lookup can run script or a
    // garbage collection, which may move or free anything held only by a plain pointer.
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx());
    // A failed lookup and a global that holds a number, undefined or null give nullptr alike, so
    // callers check the result before they use it.
    if (!JS_GetProperty(cx(), g, name, &v) || !v.isObject()) return nullptr;
    return engine::jsb::nativeAs<T>(&v.toObject());
  }

  testsupport::TempDir m_dir{"skeleton_script"};
  std::string m_strRoot;
};

// ---------------------------------------------------------------------------------------------
// The table of calls and error texts
// ---------------------------------------------------------------------------------------------

class SkeletonScriptTable : public SkeletonScriptTest,
                            public ::testing::WithParamInterface<testsupport::ScriptCase> {};

// The preparing snippet and the snippet of the row run in the same global scope, which is how the
// rows can name m, c and other without declaring them. Each row gets a fixture of its own, so a
// row that purges the shared manager cannot disturb the next one.
TEST_P(SkeletonScriptTable, GivesValueOrExactError) {
  // Every snippet starts from a shared manager, a clip of skeleton 12 and a second manager.
  ASSERT_EQ(value("var m = Zyn.SkeletonMgr.sharedSkeletonMgr(); var c = Zyn.VexaMovieClip.create(12, false);"
                  "var other = new Zyn.SkeletonMgr(); 1"),
            "1");
  // The preparation has to succeed and is asserted above, while the snippet of a row may throw, so
  // its outcome is handed over whole and judged against the row.
  testsupport::expectCase(GetParam(), run(GetParam().snippet));
}

// A row holds a name, a snippet, whether it succeeds, and the resulting value or error as text.
// Calls that return undefined are compared inside the snippet, so they show up as "true". In these
// rows methods and constructors report the count given and expected, while static functions give
// just "wrong number of arguments". VexaMovieAction.create picks its overload by count, and a NaN
// frame count in the four-argument form ends in that same count error, not in "Error processing
// arguments". A new row may use m, c and other.
const testsupport::ScriptCase kCases[] = {
    // SkeletonMgr, instance methods
    {"mgr_make_existing", "m.MakeSkeletonData(3)", true, "true"},
    {"mgr_make_missing", "m.MakeSkeletonData(4)", true, "false"},
    {"mgr_make_no_argument", "m.MakeSkeletonData()", false, "wrong number of arguments: 0, was expecting 1"},
    {"mgr_make_nan", "m.MakeSkeletonData(NaN)", false, "Error processing arguments"},
    {"mgr_add_part", "m.AddSkeletonPart(5, 3) === undefined", true, "true"},
    {"mgr_add_part_one_argument", "m.AddSkeletonPart(5)", false, "wrong number of arguments: 1, was expecting 2"},
    {"mgr_clean", "m.CleanSkeletonData(3) === undefined", true, "true"},
    {"mgr_init", "m.InitSkeletonDatas() === undefined", true, "true"},
    {"mgr_init_with_argument", "m.InitSkeletonDatas(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"mgr_autorelease", "m.autorelease() === undefined", true, "true"},
    {"mgr_autorelease_one_argument", "m.autorelease(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"mgr_method_on_plain_object", "Zyn.SkeletonMgr.prototype.InitSkeletonDatas.call({})", false,
     "Invalid Native Object"},
    {"mgr_method_on_a_clip", "Zyn.SkeletonMgr.prototype.MakeSkeletonData.call(c, 3)", false, "Invalid Native Object"},
    // SkeletonMgr, static methods and constructor
    {"mgr_shared_twice", "Zyn.SkeletonMgr.sharedSkeletonMgr() === m", true, "true"},
    {"mgr_shared_is_not_new", "other !== m && other instanceof Zyn.SkeletonMgr", true, "true"},
    {"mgr_shared_with_argument", "Zyn.SkeletonMgr.sharedSkeletonMgr(1)", false, "wrong number of arguments"},
    {"mgr_purge_with_argument", "Zyn.SkeletonMgr.purgeSharedSkeletonMgr(1)", false, "wrong number of arguments"},
    {"mgr_purged_object_is_dead", "Zyn.SkeletonMgr.purgeSharedSkeletonMgr(); m.MakeSkeletonData(3)", false,
     "Invalid Native Object"},
    {"mgr_shared_after_purge_is_new",
     "Zyn.SkeletonMgr.purgeSharedSkeletonMgr(); var n = Zyn.SkeletonMgr.sharedSkeletonMgr(); n !== m && n.MakeSkeletonData(3)",
     true, "true"},
    {"mgr_constructor_with_argument", "new Zyn.SkeletonMgr(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"mgr_touch_priority_plain_object", "Zyn.SkeletonMgr.setLayerAndChildTouchPriority({}, 1)", false,
     "Invalid Native Object"},
    {"mgr_touch_priority_count", "Zyn.SkeletonMgr.setLayerAndChildTouchPriority(c)", false,
     "wrong number of arguments"},
    {"mgr_touch_priority_nan", "Zyn.SkeletonMgr.setLayerAndChildTouchPriority(c, NaN)", false,
     "Error processing arguments"},
    {"mgr_touch_priority_clip", "Zyn.SkeletonMgr.setLayerAndChildTouchPriority(c, 3) === undefined", true, "true"},
    {"mgr_touch_priority_tree",
     "var root = engine.Node.create(); var inner = engine.Node.create(); var layer = engine.Layer.create();"
     "root.addChild(inner); inner.addChild(layer); Zyn.SkeletonMgr.setLayerAndChildTouchPriority(root, -7);"
     "layer.getTouchPriority()",
     true, "-7"},
    {"mgr_touch_priority_action", "Zyn.SkeletonMgr.setLayerAndChildTouchPriority(Zyn.VexaMovieAction.create(c, 'walk'), 1)",
     false, "Invalid Native Object"},
    {"mgr_lengths",
     "var p = Zyn.SkeletonMgr.prototype, s = Zyn.SkeletonMgr;"
     "[p.InitSkeletonDatas, p.CleanSkeletonData, p.AddSkeletonPart, p.autorelease, p.MakeSkeletonData, p.ctor,"
     " s.sharedSkeletonMgr, s.setLayerAndChildTouchPriority, s.purgeSharedSkeletonMgr]"
     ".map(function (f) { return f.length; }).join()",
     true, "0,1,2,0,1,0,0,2,0"},
    // VexaMovieClip
    {"clip_create_one_argument", "Zyn.VexaMovieClip.create(12)", false, "wrong number of arguments"},
    {"clip_create_bad_id", "Zyn.VexaMovieClip.create(NaN, false)", false, "Error processing arguments"},
    {"clip_create_is_a_clip", "c instanceof Zyn.VexaMovieClip", true, "true"},
    {"clip_has_action", "c.IsActionExist('walk')", true, "true"},
    {"clip_lacks_action", "c.IsActionExist('fly')", true, "false"},
    {"clip_is_action_exist_count", "c.IsActionExist()", false, "wrong number of arguments: 0, was expecting 1"},
    {"clip_set_scale_count", "c.setScaleX()", false, "wrong number of arguments: 0, was expecting 1"},
    {"clip_change_ske_suit_count", "c.ChangeSkeSuit(1, 2)", false, "wrong number of arguments: 2, was expecting 3"},
    {"clip_set_color_bad", "c.setColor(5)", false, "Error processing arguments"},
    {"clip_method_on_manager", "Zyn.VexaMovieClip.prototype.setScaleX.call(other, 2)", false, "Invalid Native Object"},
    {"clip_new_has_no_skeleton", "new Zyn.VexaMovieClip().IsActionExist('walk')", true, "false"},
    {"clip_new_with_argument", "new Zyn.VexaMovieClip(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"clip_lengths",
     "var q = Zyn.VexaMovieClip.prototype;"
     "[q.setScaleX, q.setScaleY, q.SetWingSuit, q.setOpacity, q.IsActionExist, q.ChangePartSuit, q.ChangeSkeSuit,"
     " q.setColor, q.ctor, Zyn.VexaMovieClip.create, Zyn.VexaMovieAction.create]"
     ".map(function (f) { return f.length; }).join()",
     true, "1,1,2,1,1,2,3,1,0,2,2"},
    // VexaMovieAction
    {"action_create_two", "Zyn.VexaMovieAction.create(c, 'walk') instanceof Zyn.VexaMovieAction", true, "true"},
    {"action_create_only_clip", "Zyn.VexaMovieAction.create(c)", false, "wrong number of arguments"},
    {"action_create_five", "Zyn.VexaMovieAction.create(c, 'walk', true, 5, 1)", false, "wrong number of arguments"},
    {"action_create_plain_object", "Zyn.VexaMovieAction.create({}, 'walk')", false, "Invalid Native Object"},
    {"action_create_wrong_class", "Zyn.VexaMovieAction.create(other, 'walk', true)", false, "Invalid Native Object"},
    {"action_create_null", "Zyn.VexaMovieAction.create(null, 'walk')", false, "Invalid Native Object"},
    {"action_create_bad_count", "Zyn.VexaMovieAction.create(c, 'walk', true, NaN)", false, "wrong number of arguments"},
    {"action_new_with_argument", "new Zyn.VexaMovieAction(1)", false, "wrong number of arguments: 1, was expecting 0"},
    {"action_has_no_ctor", "Object.prototype.hasOwnProperty.call(Zyn.VexaMovieAction.prototype, 'ctor')", true,
     "false"},
    // the namespace
    {"namespace_read_only", "Zyn.VexaMovieClip = 1; Zyn.SkeletonMgr = 1; Zyn.VexaMovieAction = 1;"
                            "[typeof Zyn.VexaMovieClip, typeof Zyn.SkeletonMgr, typeof Zyn.VexaMovieAction].join()",
     true, "function,function,function"},
    {"namespace_enumerable", "['VexaMovieClip', 'VexaMovieAction', 'SkeletonMgr'].every(function (k) {"
                             " return Object.keys(Zyn).indexOf(k) >= 0; })",
     true, "true"},
};
// The name of the row becomes the last part of the test name. GoogleTest wants such names unique
// and made of letters, digits and underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Classes, SkeletonScriptTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Calls that reach the native objects
// ---------------------------------------------------------------------------------------------

TEST_F(SkeletonScriptTest, ManagerCallsReachTheSharedManager) {
  // The value of a snippet is that of its last expression, so "true" is the answer of
  // MakeSkeletonData(3), whose file SetUp wrote. Skeleton 5 has no file at all, and parts can be
  // registered for it all the same.
  ASSERT_EQ(value("var m = Zyn.SkeletonMgr.sharedSkeletonMgr(); m.AddSkeletonPart(5, 3); m.AddSkeletonPart(5, 3);"
                  "new Zyn.SkeletonMgr().AddSkeletonPart(5, 9); m.MakeSkeletonData(3)"),
            "true");
  ZynSkeletonMgr* shared = ZynSkeletonMgr::peekSharedSkeletonMgr();
  ASSERT_NE(shared, nullptr);
  // The script object has to wrap the very manager that native code uses. With a copy, parts
  // registered from script would not be seen by the clips.
  EXPECT_EQ(nativeOfGlobal<ZynSkeletonMgr>("m"), shared);
  // Registering the same part twice keeps both entries, in call order. The 9 went to the second
  // manager and so must not turn up in this list.
  EXPECT_EQ(shared->GetPartsBySkeID(5), (std::vector<int>{3, 3})) << "a new SkeletonMgr is a separate manager";
  EXPECT_TRUE(shared->CheckSkeletonExist(3));
  // CleanSkeletonData returns undefined, so the trailing 1 gives the snippet a value to compare,
  // and an exception in the call would show as a mismatch.
  EXPECT_EQ(value("m.CleanSkeletonData(3); 1"), "1");
  EXPECT_FALSE(shared->CheckSkeletonExist(3));
}

TEST_F(SkeletonScriptTest, ClipCallsPassTheirConvertedArguments) {
  // A clip takes its suit entries from the registered parts, and ChangePartSuit skips a part that
  // has no entry. Part 2 is therefore registered before the clip is created, or the call below
  // would leave nothing to check.
  ZynSkeletonMgr::sharedSkeletonMgr()->AddSkeletonPart(12, 2);
  // Each argument goes through a different conversion: numbers to a byte, to a float and to a part
  // id, and a plain object with r, g and b to a colour.
  ASSERT_EQ(value("var c = Zyn.VexaMovieClip.create(12, false);"
                  "c.setOpacity(511); c.setScaleX(2); c.setScaleY(0.5); c.setColor({r: 1, g: 2, b: 3});"
                  "c.ChangePartSuit(258, 7); 1"),
            "1");
  VexaMovieClip* clip = nativeOfGlobal<VexaMovieClip>("c");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->getSkeletonId(), 12);
  EXPECT_EQ(clip->getBatchNode(), nullptr) << "file mode";
  // 511 is 0x1FF, and its low byte 0xFF is 255.
  EXPECT_EQ(clip->getOpacity(), 255) << "511 passes its low eight bits";
  // The clip hands its scale to the role sprite, so the values are read there and not from the
  // clip itself.
  EXPECT_EQ(clip->getRoleSprite()->getScaleX(), 2.0f);
  EXPECT_EQ(clip->getRoleSprite()->getScaleY(), 0.5f);
  EXPECT_EQ(clip->getColor(), engine::Color3B(1, 2, 3));
  // 258 is 0x102, and the low byte that is left of it is 2. The suit 7 fits in a byte and arrives
  // unchanged.
  EXPECT_EQ(clip->getPartSuits().at(2), 7) << "part 258 is part 2";

  // The wing suit is cut to eight bits in the same way, so 258 asks for suit 2.
  ASSERT_EQ(value("var w = Zyn.VexaMovieClip.create(3, false); w.SetWingSuit(258, false); 1"), "1");
  VexaMovieClip* winged = nativeOfGlobal<VexaMovieClip>("w");
  ASSERT_NE(winged->getBackWing(), nullptr);
  EXPECT_EQ(winged->getBackWing()->getWingSuit(), 2);

  // The clip was made from skeleton 12, so asking for skeleton 3 takes the path that replaces the
  // skeleton, and the new id shows that all three arguments arrived in their places.
  ASSERT_EQ(value("c.ChangeSkeSuit(3, 1, false); 1"), "1");
  EXPECT_EQ(clip->getSkeletonId(), 3);
  endFrame();
}

TEST_F(SkeletonScriptTest, ActionCreateChoosesTheOverloadByCount) {
  // The same clip and action go through the forms with two, three and four arguments, so a
  // difference between the results comes from the overload that was chosen. The bare object comes
  // from the constructor and has neither clip nor action name.
  ASSERT_EQ(value("var c = Zyn.VexaMovieClip.create(12, false);"
                  "var a2 = Zyn.VexaMovieAction.create(c, 'walk');"
                  "var a3 = Zyn.VexaMovieAction.create(c, 'walk', false);"
                  "var a4 = Zyn.VexaMovieAction.create(c, 'walk', true, 5);"
                  "var bare = new Zyn.VexaMovieAction(); 1"),
            "1");
  VexaMovieAction* a2 = nativeOfGlobal<VexaMovieAction>("a2");
  VexaMovieAction* a3 = nativeOfGlobal<VexaMovieAction>("a3");
  VexaMovieAction* a4 = nativeOfGlobal<VexaMovieAction>("a4");
  VexaMovieAction* bare = nativeOfGlobal<VexaMovieAction>("bare");
  ASSERT_TRUE(a2 && a3 && a4 && bare);
  // Leaving out the third argument means that the action rewinds, and leaving out the fourth takes
  // the count from the skeleton file, which is 10.
  EXPECT_TRUE(a2->getResetFrame());
  EXPECT_EQ(a2->getFrameCount(), 10);
  EXPECT_EQ(a2->getActionName(), "walk");
  EXPECT_FALSE(a3->getResetFrame());
  EXPECT_EQ(a4->getFrameCount(), 5);
  // A count given by the caller replaces the 10 frames of the file, and at the default 36 frames a
  // second five frames last about 0.139 s.
  EXPECT_FLOAT_EQ(a4->getDuration(), 5.0f / 36.0f) << "five frame times whatever the action's count";
  // Without a clip there is no frame time to multiply, so the duration stays zero.
  EXPECT_EQ(bare->getDuration(), 0.0f);
  EXPECT_EQ(bare->getActionName(), "");
  endFrame();
}

// The way the game plays an action: a clip action run on the clip with the node's runAction,
// stepped by the director's action manager at the clip's frame rate.
TEST_F(SkeletonScriptTest, ScriptPlaysAnActionThroughTheClipAction) {
  // The clip has to be in the scene and the scene handed to the director before the loop below
  // runs, since a node's actions advance only while the node is running.
  ASSERT_EQ(value("var scene = engine.Scene.create(); var c = Zyn.VexaMovieClip.create(12, false);"
                  "scene.addChild(c); engine.Director.getInstance().runWithScene(scene);"
                  "c.runAction(Zyn.VexaMovieAction.create(c, 'walk')); 1"),
            "1");
  VexaMovieClip* clip = nativeOfGlobal<VexaMovieClip>("c");
  ASSERT_NE(clip, nullptr);
  engine::Director* director = engine::Director::getInstance();
  director->mainLoop(1.0f / 30.0f);  // the scene starts running
  EXPECT_EQ(clip->GetAction(), "walk");
  // Four steps of 1/30 s come to 0.133 s, under five frame times, so the action is still under way
  // and the check asks just for some progress.
  for (int i = 0; i < 4; ++i) director->mainLoop(1.0f / 30.0f);
  EXPECT_GT(clip->getCurrentFrame(), 0);
  // Another 20 steps add 0.67 s, well past the 10/36 s (0.278 s) of the action, so both the end of
  // the action and the held last frame can be seen.
  for (int i = 0; i < 20; ++i) director->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(clip->getCurrentFrame(), 9) << "the clip holds its last frame";
  EXPECT_EQ(clip->numberOfRunningActions(), 0u) << "the clip action ended";
  // The director is a singleton and holds the running scene, so it is reset to keep this scene and
  // its clip out of the tests that follow.
  engine::Director::resetForTests();
  endFrame();
}

TEST_F(SkeletonScriptTest, ScriptSubclassesGetTheirNativeObjectFromCtor) {
  // The native object is attached by the base constructor that _super() reaches. The value 1 shows
  // that the script constructor ran on past that call, and AddSkeletonPart would throw if no
  // native object were there.
  ASSERT_EQ(value("var Mgr = Zyn.SkeletonMgr.extend({ ctor: function () { this._super(); this.tag = 1; } });"
                  "var s = new Mgr(); s.AddSkeletonPart(8, 1); s.tag"),
            "1");
  ZynSkeletonMgr* sub = nativeOfGlobal<ZynSkeletonMgr>("s");
  ASSERT_NE(sub, nullptr);
  // An instance of the subclass is a manager of its own and does not replace the shared one.
  EXPECT_NE(sub, ZynSkeletonMgr::peekSharedSkeletonMgr());
  EXPECT_EQ(sub->GetPartsBySkeID(8), std::vector<int>{1});
  // A subclass without a ctor inherits the one of its base. The answer "false" shows that a native
  // clip without a skeleton replied, where a missing one would have thrown "Invalid Native
  // Object".
  ASSERT_EQ(value("var Clip = Zyn.VexaMovieClip.extend({}); var k = new Clip(); k.IsActionExist('walk')"), "false");
  EXPECT_NE(nativeOfGlobal<VexaMovieClip>("k"), nullptr);
  endFrame();
}

}  // namespace
