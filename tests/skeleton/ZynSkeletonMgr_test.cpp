/*
 * Tests the shared skeleton manager: its cache of loaded skeleton files, the fall-back to skeleton
 * 0, the part lists and the walk that sets touch priorities on a node tree. Cache tests write
 * small skeleton files whose single action name tells which file was read, then load them by id
 * and look at that name. Each of them starts with a new shared manager and its own folders, so no
 * entry is carried over. The touch-priority tests need no files; they build node trees whose
 * layers record the calls they get.
 */
#include "Classes/skeleton/ZynSkeletonMgr.h"

#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "support/SkeletonBuilder.h"
#include "support/TempDir.h"
#include "support/RowName.h"

#include <gtest/gtest.h>

#include <ostream>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

namespace {

// A package root and a writable directory of their own, the writable one searched first as the
// game sets it up, and a fresh shared manager.
class SkeletonMgrTest : public ::testing::Test {
 protected:
  // The paths are set before the manager is fetched, and remembered file lookups are dropped so
  // that none from an earlier test's folders is used. mgr must be read after the purge, since the
  // purge ends the manager it pointed to before.
  void SetUp() override {
    m_package = m_dir.file("package/");
    m_writable = m_dir.file("writable/");
    fs::create_directories(m_package);
    fs::create_directories(m_writable);
    auto* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(m_package);
    files->setWritablePath(m_writable);
    // Only the writable folder is listed; the packaged files are found through the default root,
    // after the search paths.
    files->setSearchPaths({m_writable});
    files->purgeCachedEntries();
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
    mgr = ZynSkeletonMgr::sharedSkeletonMgr();
  }
  void TearDown() override {
    // A test may have purged the manager already, so this call also has to work when there is
    // none.
    ZynSkeletonMgr::purgeSharedSkeletonMgr();
  }

  // A skeleton whose single action is named `tag`, so tests can tell files apart.
  static SkeletonBuilder tagged(const std::string& tag) {
    SkeletonBuilder b;
    b.symbol(1, 1, 1, 2, 3).action(tag, 1).fullTrack(1, 0, FrameValues{});
    return b;
  }
  // ASSERT_TRUE leaves only this helper when writing fails; the calling test goes on and fails at
  // its own checks.
  void writePackaged(int id, const std::string& tag) { ASSERT_TRUE(tagged(tag).writeSkeleton(m_package, id)); }
  void writeDownloaded(int id, const std::string& tag) { ASSERT_TRUE(tagged(tag).writeSkeleton(m_writable, id)); }
  // The folder strings end in a slash, so the relative path is joined on without one.
  std::string packagedPath(int id) const { return m_package + "npc/skeleton/ske_" + std::to_string(id) + ".vexa"; }
  std::string downloadedPath(int id) const { return m_writable + "npc/skeleton/ske_" + std::to_string(id) + ".vexa"; }
  // The fall-back skeleton can have no actions, so an empty list gives a marker instead of reading
  // element 0.
  static std::string firstActionName(const _VexaSkeletonConfig& c) { return c.actions.empty() ? "<none>" : c.actions[0].name; }

  ZynSkeletonMgr* mgr = nullptr;
  testsupport::TempDir m_dir{"skeleton_mgr"};
  std::string m_package, m_writable;
};

// ---------------------------------------------------------------------------------------------
// Caching
// ---------------------------------------------------------------------------------------------

TEST_F(SkeletonMgrTest, LoadsOnceAndServesTheCacheAfterwards) {
  writePackaged(3, "first");
  EXPECT_FALSE(mgr->CheckSkeletonExist(3)) << "nothing is loaded before it is asked for";
  ASSERT_TRUE(mgr->MakeSkeletonData(3));
  EXPECT_TRUE(mgr->CheckSkeletonExist(3));
  // The address is kept as well as the content: comparing it later shows that the very same entry
  // is served, not an equal copy.
  const _VexaSkeletonConfig* cached = &mgr->GetSkeletonByID(3);
  EXPECT_EQ(firstActionName(*cached), "first");

  writePackaged(3, "second");  // the file changes on disk; the cache does not look again
  EXPECT_TRUE(mgr->MakeSkeletonData(3));
  EXPECT_EQ(&mgr->GetSkeletonByID(3), cached) << "the cached entry does not move";
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(3)), "first");
}

TEST_F(SkeletonMgrTest, MissingOrMalformedFileCachesNothingAndIsTriedAgain) {
  EXPECT_FALSE(mgr->MakeSkeletonData(8));
  EXPECT_FALSE(mgr->CheckSkeletonExist(8));

  std::vector<uint8_t> cut = tagged("cut").bytes();
  // One missing byte at the very end is the hardest cut to notice, as everything before it still
  // reads normally.
  cut.resize(cut.size() - 1);
  ASSERT_TRUE(testsupport::writeBytesToFile(packagedPath(8), cut));
  // The file has appeared since the failed lookup above, so remembered lookups are dropped to keep
  // a stored miss from hiding it.
  engine::FileUtils::getInstance()->purgeCachedEntries();
  EXPECT_FALSE(mgr->MakeSkeletonData(8)) << "a truncated file does not load";
  EXPECT_FALSE(mgr->CheckSkeletonExist(8));

  // No purge of lookups is needed this time: the path stays the same and only the bytes behind it
  // change.
  writePackaged(8, "whole");
  EXPECT_TRUE(mgr->MakeSkeletonData(8)) << "a later call reads the file again";
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(8)), "whole");
}

TEST_F(SkeletonMgrTest, CleanDropsTheEntryAndTheNextLoadReadsTheFile) {
  mgr->CleanSkeletonData(4);  // not cached: nothing happens
  EXPECT_FALSE(mgr->CheckSkeletonExist(4));

  writePackaged(4, "old");
  // The part list is stored apart from the loaded skeleton, so it can be filled before loading and
  // is still there after the clean.
  mgr->AddSkeletonPart(4, 2);
  ASSERT_TRUE(mgr->MakeSkeletonData(4));
  mgr->CleanSkeletonData(4);
  EXPECT_FALSE(mgr->CheckSkeletonExist(4));
  EXPECT_EQ(mgr->GetPartsBySkeID(4), std::vector<int>{2}) << "the part list is not touched";

  writePackaged(4, "new");
  ASSERT_TRUE(mgr->MakeSkeletonData(4));
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(4)), "new");
}

TEST_F(SkeletonMgrTest, SharedConfigurationOutlivesCleanAndPurge) {
  writePackaged(5, "kept");
  // No MakeSkeletonData call comes first: asking for the shared configuration loads the file on
  // demand.
  std::shared_ptr<const _VexaSkeletonConfig> held = mgr->GetSharedSkeletonByID(5);
  mgr->CleanSkeletonData(5);
  EXPECT_EQ(firstActionName(*held), "kept");
  // The clean emptied the cache, so this reads the file again. The assignment lets go of the first
  // configuration, and after the purge held is the owner that keeps the second one alive.
  held = ZynSkeletonMgr::sharedSkeletonMgr()->GetSharedSkeletonByID(5);
  ZynSkeletonMgr::purgeSharedSkeletonMgr();
  EXPECT_EQ(firstActionName(*held), "kept") << "a holder keeps reading valid records after the purge";
  EXPECT_EQ(held->symbols.size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Fall-back to skeleton 0
// ---------------------------------------------------------------------------------------------

TEST_F(SkeletonMgrTest, MissingSkeletonFallsBackToCachedSkeletonZero) {
  writePackaged(0, "zero");
  ASSERT_TRUE(mgr->MakeSkeletonData(0));
  // Equal addresses mean that the fall-back hands out skeleton 0's own cache entry. Id 77 gets no
  // entry, so a file for it can still be loaded later.
  EXPECT_EQ(&mgr->GetSkeletonByID(77), &mgr->GetSkeletonByID(0));
  EXPECT_FALSE(mgr->CheckSkeletonExist(77));
}

TEST_F(SkeletonMgrTest, FallBackWithoutSkeletonZeroIsEmptyAndNotCached) {
  writePackaged(0, "zero");  // exists on disk but is not loaded by the fall-back
  const _VexaSkeletonConfig& fallback = mgr->GetSkeletonByID(77);
  EXPECT_TRUE(fallback.symbols.empty());
  EXPECT_TRUE(fallback.actions.empty());
  // An empty entry made by the lookup would count as loaded, and the MakeSkeletonData call below
  // would then return it without reading the file.
  EXPECT_FALSE(mgr->CheckSkeletonExist(0)) << "no empty skeleton 0 may be entered in the cache";
  EXPECT_FALSE(mgr->CheckSkeletonExist(77));
  ASSERT_TRUE(mgr->MakeSkeletonData(0)) << "skeleton 0 still loads from its file";
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(0)), "zero");
}

// ---------------------------------------------------------------------------------------------
// Search paths
// ---------------------------------------------------------------------------------------------

TEST_F(SkeletonMgrTest, DownloadedFileComesBeforeThePackagedOne) {
  writePackaged(6, "packaged");
  writeDownloaded(6, "downloaded");
  ASSERT_TRUE(mgr->MakeSkeletonData(6));
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(6)), "downloaded");

  fs::remove(downloadedPath(6));
  // Two memories have to go before the packaged file can be seen: the lookup that still names the
  // deleted download, and the manager's entry made from it.
  engine::FileUtils::getInstance()->purgeCachedEntries();
  mgr->CleanSkeletonData(6);
  ASSERT_TRUE(mgr->MakeSkeletonData(6));
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(6)), "packaged");
}

TEST_F(SkeletonMgrTest, PackagedFileIsFoundWithoutADownload) {
  writePackaged(7, "packaged");
  ASSERT_TRUE(mgr->MakeSkeletonData(7));
  EXPECT_EQ(firstActionName(mgr->GetSkeletonByID(7)), "packaged");
}

// ---------------------------------------------------------------------------------------------
// Part lists
// ---------------------------------------------------------------------------------------------

TEST_F(SkeletonMgrTest, PartListsKeepRegistrationOrderAndDuplicates) {
  mgr->AddSkeletonPart(5, 3);
  mgr->AddSkeletonPart(5, 3);
  mgr->AddSkeletonPart(5, 1);
  // Neither sorted nor made unique: 3, 3, 1 comes back just as it was added.
  EXPECT_EQ(mgr->GetPartsBySkeID(5), (std::vector<int>{3, 3, 1}));
  EXPECT_TRUE(mgr->GetPartsBySkeID(9).empty());
}

TEST_F(SkeletonMgrTest, InitLoadsEverySkeletonWithAPartList) {
  writePackaged(1, "one");
  writePackaged(2, "two");
  writePackaged(3, "three");  // no part list: not loaded
  mgr->AddSkeletonPart(1, 1);
  mgr->GetPartsBySkeID(2);  // an empty list made by asking still counts
  mgr->AddSkeletonPart(40, 1);  // no file: ignored
  // The walk goes over the ids that have a part list, not over the files on disk. So 1 and 2 load,
  // 3 is passed over, and 40 fails without leaving an entry.
  mgr->InitSkeletonDatas();
  EXPECT_TRUE(mgr->CheckSkeletonExist(1));
  EXPECT_TRUE(mgr->CheckSkeletonExist(2));
  EXPECT_FALSE(mgr->CheckSkeletonExist(3));
  EXPECT_FALSE(mgr->CheckSkeletonExist(40));
}

TEST_F(SkeletonMgrTest, SeparateManagerHasItsOwnEmptyMaps) {
  mgr->AddSkeletonPart(1, 1);
  // A manager made directly does not register itself as the shared one, which the last check
  // confirms.
  ZynSkeletonMgr other;
  EXPECT_TRUE(other.GetPartsBySkeID(1).empty());
  EXPECT_EQ(ZynSkeletonMgr::sharedSkeletonMgr(), mgr);
}

// ---------------------------------------------------------------------------------------------
// Touch-priority walk
// ---------------------------------------------------------------------------------------------

// Records every priority it is given.
class RecordingLayer : public engine::Layer {
 public:
  // The pool owns the new layer after autorelease, so a caller has to add it to a parent or hold
  // it in a RefPtr before the pool is cleared.
  static RecordingLayer* create() {
    auto* l = new RecordingLayer();
    l->init();
    l->autorelease();
    return l;
  }
  // The value is recorded and then passed on to the base class, without which getTouchPriority
  // would not return it.
  void setTouchPriority(int priority) override {
    seen.push_back(priority);
    engine::Layer::setTouchPriority(priority);
  }
  std::vector<int> seen;
};

// Node trees made by create() are autoreleased: drain the pool as a frame end would.
class TouchPriorityWalkTest : public ::testing::Test {
 protected:
  void TearDown() override { engine::AutoreleasePool::getInstance()->clear(); }
};

struct PriorityCase {
  const char* label;
  int priority;
  // Values in call order: first priority - 1, then priority, so -128 gives -129 and -128. For
  // INT_MIN the subtraction would overflow, so the first call uses INT_MIN + 1 instead.
  std::vector<int> expectedCalls;
};

void PrintTo(const PriorityCase& c, std::ostream* os) { *os << "priority " << c.priority; }

class TouchPriorityTest : public TouchPriorityWalkTest, public ::testing::WithParamInterface<PriorityCase> {};

TEST_P(TouchPriorityTest, EveryLayerInTheTreeGetsThePriority) {
  // root node -> { layer A -> { plain node -> layer C }, plain node -> layer B }
  engine::RefPtr<engine::Node> root(engine::Node::create());
  RecordingLayer* a = RecordingLayer::create();
  RecordingLayer* b = RecordingLayer::create();
  RecordingLayer* c = RecordingLayer::create();
  // The plain nodes sit between layers on purpose: a walk that stopped at a node which is no layer
  // would miss B and C.
  engine::Node* underA = engine::Node::create();
  engine::Node* underRoot = engine::Node::create();
  root->addChild(a);
  a->addChild(underA);
  underA->addChild(c);
  root->addChild(underRoot);
  underRoot->addChild(b);

  ZynSkeletonMgr::setLayerAndChildTouchPriority(root.get(), GetParam().priority);
  for (RecordingLayer* layer : {a, b, c}) {
    // Exactly two entries also show that each layer is visited once; a second visit would add
    // another pair.
    EXPECT_EQ(layer->seen, GetParam().expectedCalls);
    EXPECT_EQ(layer->getTouchPriority(), GetParam().priority);
  }
}

INSTANTIATE_TEST_SUITE_P(Priorities, TouchPriorityTest,
                         ::testing::Values(PriorityCase{"negative", -128, {-129, -128}},
                                           PriorityCase{"zero", 0, {-1, 0}},
                                           PriorityCase{"largest", INT_MAX, {INT_MAX - 1, INT_MAX}},
                                           // the lowest integer has no value below it
                                           PriorityCase{"smallest", INT_MIN, {INT_MIN + 1, INT_MIN}}),
    testsupport::RowName());

TEST_F(TouchPriorityWalkTest, NullNodeDoesNothingAndARootLayerIsSet) {
  ZynSkeletonMgr::setLayerAndChildTouchPriority(nullptr, 5);
  engine::RefPtr<RecordingLayer> layer(RecordingLayer::create());
  ZynSkeletonMgr::setLayerAndChildTouchPriority(layer.get(), 5);
  // The node passed in is itself part of the walk, even with no children: priority 5 gives 4 and
  // then 5.
  EXPECT_EQ(layer->seen, (std::vector<int>{4, 5}));
}

TEST_F(TouchPriorityWalkTest, LayersAreVisitedDepthFirstInChildOrder) {
  // Member functions of a local struct cannot use the test's automatic variables, so the list is
  // reached through a static pointer.
  static std::vector<int>* order = nullptr;
  struct Tagged : engine::Layer {
    void setTouchPriority(int p) override {
      // Each layer gets two calls, here with 0 and then 1. Noting only the final value leaves one
      // entry per layer.
      if (p == 1) order->push_back(getTag());
      engine::Layer::setTouchPriority(p);
    }
  };
  std::vector<int> visited;
  order = &visited;
  engine::RefPtr<engine::Node> root(engine::Node::create());
  auto make = [](int tag) {
    auto* l = new Tagged();
    l->init();
    l->setTag(tag);
    l->autorelease();
    return l;
  };
  engine::Layer* l1 = make(1);
  engine::Layer* l2 = make(2);
  engine::Layer* l3 = make(3);
  root->addChild(l1);
  l1->addChild(l2);
  root->addChild(l3);
  ZynSkeletonMgr::setLayerAndChildTouchPriority(root.get(), 1);
  // Layer 2 is a child of 1, and 3 is a sibling of 1. Visiting level by level would give 1, 3, 2
  // instead.
  EXPECT_EQ(visited, (std::vector<int>{1, 2, 3}));
  // The static pointer outlives the test, while the vector it points to does not.
  order = nullptr;
}

TEST_F(TouchPriorityWalkTest, LayerThatChangesTheTreeInItsSetterLeavesAWalkOfLiveNodes) {
  // A layer whose setter removes a node that the walk has already queued (a later sibling, with
  // a layer under it), as menus and table views re-registering their cells may.
  static engine::Node* removeFrom = nullptr;
  static engine::Node* removed = nullptr;
  static std::vector<int>* order = nullptr;
  struct Remover : engine::Layer {
    void setTouchPriority(int p) override {
      if (p == 1) order->push_back(getTag());
      // The removal happens on the second of the layer's two calls, and removed is cleared
      // afterwards so that later layers do not repeat it.
      if (p == 1 && removed) {
        removeFrom->removeChild(removed);
        removed = nullptr;
      }
      engine::Layer::setTouchPriority(p);
    }
  };
  auto make = [](int tag) {
    auto* l = new Remover();
    l->init();
    l->setTag(tag);
    l->autorelease();
    return l;
  };
  std::vector<int> visited;
  order = &visited;
  engine::RefPtr<engine::Node> root(engine::Node::create());
  engine::Layer* first = make(1);
  engine::Layer* second = make(2);
  root->addChild(first);
  root->addChild(second);
  second->addChild(make(3));
  root->addChild(make(4));
  // The tree alone holds the nodes now.
  engine::AutoreleasePool::getInstance()->clear();
  // These are set only once the tree is complete, as the setters act on them during the walk.
  removeFrom = root.get();
  removed = second;
  ZynSkeletonMgr::setLayerAndChildTouchPriority(root.get(), 1);
  // Layer 2 has left the tree before its turn, so neither it nor layer 3 below it is visited, yet
  // the walk still reaches 4.
  EXPECT_EQ(visited, (std::vector<int>{1, 4}));
  ASSERT_EQ(root->getChildrenCount(), 2u);
  order = nullptr;
  // root is released when the test ends, so the static pointer to it is cleared; the setter has
  // already cleared removed.
  removeFrom = nullptr;
}

}  // namespace
