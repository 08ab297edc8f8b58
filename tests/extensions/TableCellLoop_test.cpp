// A script data source that answers a cell holding the table itself: the table's container
// cannot take that cell (the tree would loop and every walk would run until the stack ends) and
// the table does not keep it (it would keep itself alive); the refusal is logged, the tree stays
// as it was and the frames go on.
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/script/ScriptBinding.h"
#include "support/ScriptFixture.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>
#include <jsapi.h>

using namespace engine;

namespace {

class TableCellLoopTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    testsupport::ScriptFixture::SetUp();
    Director* d = Director::getInstance();
    d->setWinSizeInPoints(Size(480, 320));
    Scene* scene = Scene::create();
    d->runWithScene(scene);
    d->mainLoop(0.0f);
    JS::RootedObject g(cx(), global());
    JS::RootedValue v(cx(), JS::ObjectValue(*jsb::getOrCreateObject(cx(), scene)));
    ASSERT_TRUE(JS_SetProperty(cx(), g, "scene", v));
  }
  void TearDown() override {
    Director::resetForTests();
    AutoreleasePool::getInstance()->clear();
    testsupport::ScriptFixture::TearDown();
  }
};

TEST_F(TableCellLoopTest, ACellThatHoldsTheTableIsRefused) {
  android_log::Capture log(false);
  ASSERT_EQ(value("var holder = new engine.TableViewCell();"
                  "var source = {"
                  "  numberOfCellsInTableView: function () { return 1; },"
                  "  cellSizeForTable: function () { return engine.size(100, 40); },"
                  "  tableCellAtIndex: function (table, idx) { return holder; }"
                  "};"
                  "var t = engine.TableView.create({"
                  "  numberOfCellsInTableView: function () { return 0; },"
                  "  cellSizeForTable: function () { return engine.size(100, 40); },"
                  "  tableCellAtIndex: function () { return null; }"
                  "}, engine.size(100, 40));"
                  "holder.addChild(t); scene.addChild(holder);"
                  "t.setDataSource(source); t.reloadData();"
                  "t.getParent() === holder && holder.getParent() === scene"),
            "true");
  EXPECT_TRUE(log.contains("TableView: the cell for index 0 holds the table itself; it is not shown"));
  for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.0f / 30.0f);  // the walks end
  EXPECT_EQ(value("t.getParent() === holder && holder.getParent() === scene"), "true");
  EXPECT_TRUE(reports().empty());
}

}  // namespace
