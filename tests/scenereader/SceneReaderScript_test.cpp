// The scene-file reader from scripts: a file read into script objects of the node classes.
#include "engine/platform/FileUtils.h"
#include "support/ScriptFixture.h"
#include "support/SheetWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

class SceneReaderScriptTest : public testsupport::ScriptFixture {
 protected:
  void SetUp() override {
    // Makes the temporary folder the resource root, so the bare name 's.lyti' in a script finds
    // the file the test has just written there.
    engine::FileUtils::getInstance()->setDefaultResourceRootPath(m_package.path());
    testsupport::ScriptFixture::SetUp();
  }
  testsupport::TempDir m_package{"scene-script"};
};

// The script joins five answers into one string, so a failure shows all of them together. The two
// instanceof checks prove that script sees the node's own class, not a plain Node for everything.
TEST_F(SceneReaderScriptTest, ReadsAFileIntoNodesOfTheirClasses) {
  ASSERT_TRUE(testsupport::writeTextFile(m_package.file("s.lyti"),
                                         "<lyti version=\"1\"><Layer tag=\"3\"><Node tag=\"4\" position=\"5,6\"/>"
                                         "<Sprite tag=\"7\"/></Layer></lyti>"));
  EXPECT_EQ(value("var root = engine.SceneReader.readNodeGraphFromFile('s.lyti');"
                  "[root instanceof engine.Layer, root.getTag(), root.getChildrenCount(),"
                  " root.getChildByTag(4).getPositionX(), root.getChildByTag(7) instanceof engine.Sprite].join()"),
            "true,3,2,5,true");
}

// Bad content (no such kind as Widget) and a missing file look the same to a script: null, with
// nothing thrown. Only a call without arguments is an error.
TEST_F(SceneReaderScriptTest, RefusedOrMissingFileGivesNull) {
  ASSERT_TRUE(testsupport::writeTextFile(m_package.file("bad.lyti"), "<lyti version=\"1\"><Widget/></lyti>"));
  EXPECT_EQ(value("engine.SceneReader.readNodeGraphFromFile('bad.lyti')"), "null");
  EXPECT_EQ(value("engine.SceneReader.readNodeGraphFromFile('none.lyti')"), "null");
  EXPECT_EQ(error("engine.SceneReader.readNodeGraphFromFile()"), "wrong number of arguments");
}

}  // namespace
