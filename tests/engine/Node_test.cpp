// The scene graph: children order, transforms, running state, colour cascading.
#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/2d/Scene.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "support/AllocationCounter.h"

#include <android/android_log_stub.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Records the order in which nodes are drawn.
class DrawRecorder : public Node {
 public:
  // The pool takes over the creator's reference, so a test need not release the node. The log is
  // borrowed and must outlive the drawing; the tests pass the fixture's own list.
  static DrawRecorder* create(std::vector<std::string>* log, std::string name) {
    auto* n = new DrawRecorder();
    n->m_log = log;
    n->m_name = std::move(name);
    n->init();
    n->autorelease();
    return n;
  }
  void draw(const AffineTransform& toWorld) override {
    m_log->push_back(m_name);
    lastToWorld = toWorld;
  }
  // The transform handed to the last draw, kept so that a test can check what visit worked out for
  // this node.
  AffineTransform lastToWorld;

 private:
  std::vector<std::string>* m_log = nullptr;
  std::string m_name;
};

// Compares within 1e-4, as rotation and inversion in floats do not give exact results.
void expectNear(const Vec2& expected, const Vec2& actual) {
  EXPECT_NEAR(expected.x, actual.x, 1e-4) << "x";
  EXPECT_NEAR(expected.y, actual.y, 1e-4) << "y";
}

class NodeTest : public ::testing::Test {
 protected:
  // Frees the nodes that a test left to the pool. Nodes that something else still retains outlive
  // this, so tests give back their own references first.
  void TearDown() override { AutoreleasePool::getInstance()->clear(); }
  std::vector<std::string> m_drawn;
};

TEST_F(NodeTest, ChildrenDrawByZOrderThenArrivalAndTheParentBetween) {
  auto* root = DrawRecorder::create(&m_drawn, "root");
  root->addChild(DrawRecorder::create(&m_drawn, "a"), 1);
  root->addChild(DrawRecorder::create(&m_drawn, "b"), -1);
  root->addChild(DrawRecorder::create(&m_drawn, "c"), 0);
  root->addChild(DrawRecorder::create(&m_drawn, "d"), 1);
  root->addChild(DrawRecorder::create(&m_drawn, "e"), -1);
  root->visit();
  // Children with a negative z come before the parent, those at zero or above after it. Within one
  // z the earlier arrival is first: b and e at -1, then root, c at 0, then a and d at 1.
  EXPECT_EQ((std::vector<std::string>{"b", "e", "root", "c", "a", "d"}), m_drawn);
}

TEST_F(NodeTest, SortRunsOnlyWhenMarkedDirty) {
  auto* root = Node::create();
  auto* a = Node::create();
  auto* b = Node::create();
  root->addChild(a, 0);
  root->addChild(b, 0);
  EXPECT_TRUE(root->isReorderChildDirty());
  root->sortAllChildren();
  EXPECT_FALSE(root->isReorderChildDirty());
  // A new order of arrival alone does not re-sort...
  a->setOrderOfArrival(1000000);
  root->sortAllChildren();
  EXPECT_EQ(a, root->getChildren()[0]);
  // ...until something marks the children dirty.
  auto* c = Node::create();
  root->addChild(c, 0);
  root->sortAllChildren();
  // All three have z 0, so arrival decides. The sort that c's arrival set off now also sees a's
  // raised number, which moves a from first to last.
  EXPECT_EQ((std::vector<Node*>{b, c, a}), root->getChildren());
}

TEST_F(NodeTest, SortingAFewChildrenEveryFrameAllocatesNothing) {
  // A row of cells re-ordered by depth each frame (a carousel): the sort takes no buffer.
  auto* root = Node::create();
  std::vector<Node*> cells;
  for (int i = 0; i < 12; ++i) {
    cells.push_back(Node::create());
    root->addChild(cells.back(), i);
  }
  root->sortAllChildren();
  // Opened after the cells exist and the first sort has run, so that building the row is not
  // counted.
  testsupport::AllocationScope scope;
  for (int frame = 0; frame < 30; ++frame) {
    // The cell at frame % 12 gets z 1000 and each step away costs 10. In frame 5, cell 5 has 1000
    // and cells 4 and 6 both have 990; cell 6 was set later, so its newer arrival puts it behind
    // cell 4 in the list.
    for (int i = 0; i < 12; ++i) cells[i]->setLocalZOrder(1000 - std::abs(i - frame % 12) * 10);
    root->sortAllChildren();
  }
  EXPECT_EQ(0u, scope.count());
  // Checks each neighbouring pair, which is enough to prove the whole list ordered. The last frame
  // is 29, and 29 % 12 = 5, so cell 5 ends last and cell 11, at 940, first.
  for (size_t i = 1; i < root->getChildren().size(); ++i) {
    const Node* a = root->getChildren()[i - 1];
    const Node* b = root->getChildren()[i];
    EXPECT_TRUE(a->getLocalZOrder() < b->getLocalZOrder() ||
                (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival()))
        << "children " << i - 1 << " and " << i << " out of order";
  }
}

TEST_F(NodeTest, ManyChildrenSortByZOrderThenArrival) {
  auto* root = Node::create();
  std::vector<Node*> added;
  for (int i = 0; i < 200; ++i) {
    added.push_back(Node::create());
    // The z values cycle through 0, 2, 4, 1, 3, which gives 40 children for each z and spreads
    // equal ones across the list, so a sort that mixes up ties is noticed.
    root->addChild(added.back(), (i * 7) % 5);
  }
  root->sortAllChildren();
  std::vector<Node*> expected;
  // Builds the expected order without a sort: one pass for each z, taking the nodes in the order
  // they were added.
  for (int z = 0; z < 5; ++z)
    for (Node* n : added)
      if (n->getLocalZOrder() == z) expected.push_back(n);
  EXPECT_EQ(expected, root->getChildren());
}

TEST_F(NodeTest, ReorderGivesANewArrivalAndDrawingKeepsIt) {
  auto* root = DrawRecorder::create(&m_drawn, "root");
  auto* a = DrawRecorder::create(&m_drawn, "a");
  auto* b = DrawRecorder::create(&m_drawn, "b");
  root->addChild(a);
  root->addChild(b);
  a->setLocalZOrder(0);  // same z, new arrival: a now comes after b
  EXPECT_TRUE(root->isReorderChildDirty());
  // Read before the visit, so that the last check can show that sorting for a draw moves children
  // without giving them new numbers.
  unsigned arrival = a->getOrderOfArrival();
  root->visit();
  EXPECT_EQ((std::vector<std::string>{"root", "b", "a"}), m_drawn);
  EXPECT_EQ(arrival, a->getOrderOfArrival());
}

TEST_F(NodeTest, InvisibleNodesAndTheirChildrenAreNotDrawn) {
  auto* root = DrawRecorder::create(&m_drawn, "root");
  auto* hidden = DrawRecorder::create(&m_drawn, "hidden");
  hidden->addChild(DrawRecorder::create(&m_drawn, "child"));
  root->addChild(hidden);
  // Hides the parent alone. The child's own flag is untouched; it goes undrawn because the walk
  // does not go below a hidden node.
  hidden->setVisible(false);
  root->visit();
  EXPECT_EQ(std::vector<std::string>{"root"}, m_drawn);
}

TEST_F(NodeTest, ChildrenAndTags) {
  auto* root = Node::create();
  auto* a = Node::create();
  root->addChild(a, 3, 42);
  EXPECT_EQ(a, root->getChildByTag(42));
  EXPECT_EQ(3, a->getLocalZOrder());
  EXPECT_EQ(root, a->getParent());
  EXPECT_EQ(nullptr, root->getChildByTag(7));
  // A child with a parent is refused elsewhere.
  auto* other = Node::create();
  other->addChild(a);
  EXPECT_EQ(0u, other->getChildrenCount());
  EXPECT_EQ(root, a->getParent());
  root->removeChildByTag(42);
  EXPECT_EQ(0u, root->getChildrenCount());
  EXPECT_EQ(nullptr, a->getParent());
  // Adding null, or a node to itself, is refused without a crash and leaves the child list as it
  // was.
  root->addChild(nullptr);
  root->addChild(root);
  EXPECT_EQ(0u, root->getChildrenCount());
}

TEST_F(NodeTest, ChildrenAreRetainedUntilRemoved) {
  auto* root = Node::create();
  root->retain();
  auto* child = Node::create();
  child->retain();
  root->addChild(child);
  EXPECT_EQ(3u, child->getReferenceCount());  // creator's autorelease, ours, the parent's
  root->removeAllChildren();
  // Removal gave back the parent's reference. What remains is the pool's, dropped in TearDown, and
  // the test's, released just below.
  EXPECT_EQ(2u, child->getReferenceCount());
  child->release();
  root->release();
}

TEST_F(NodeTest, TransformPlacesTheAnchorOnThePosition) {
  auto* n = Node::create();
  n->setContentSize(Size(100, 50));
  n->setAnchorPoint(Vec2(0.5f, 0.5f));
  n->setPosition(200, 100);
  // The anchor lies at (50, 25) inside the node and sits on (200, 100), so the lower left corner
  // is at (200 - 50, 100 - 25).
  expectNear(Vec2(150, 75), n->convertToWorldSpace(Vec2(0, 0)));
  expectNear(Vec2(200, 100), n->convertToWorldSpace(Vec2(50, 25)));

  n->setScale(2.0f);
  // Scaling keeps the anchor in place: the corner is now 2 * (50, 25) away from it, at (200 - 100,
  // 100 - 50).
  expectNear(Vec2(100, 50), n->convertToWorldSpace(Vec2(0, 0)));

  // Rotation is clockwise: the node's +x axis points down after 90 degrees.
  n->setScale(1.0f);
  n->setRotation(90.0f);
  // This point is 50 to the right of the anchor in the node's own space, so after a clockwise
  // quarter turn it lies 50 below it, at (200, 100 - 50).
  expectNear(Vec2(200, 50), n->convertToWorldSpace(Vec2(100, 25)));
  expectNear(Vec2(50, 25), n->convertToNodeSpace(Vec2(200, 100)));
}

TEST_F(NodeTest, IgnoringTheAnchorPlacesTheLowerLeftCorner) {
  auto* n = Node::create();
  n->setContentSize(Size(100, 50));
  n->setAnchorPoint(Vec2(0.5f, 0.5f));
  n->ignoreAnchorPointForPosition(true);
  n->setPosition(10, 20);
  // With the anchor in force the corner would be at (10 - 50, 20 - 25) = (-40, -5).
  expectNear(Vec2(10, 20), n->convertToWorldSpace(Vec2(0, 0)));
}

TEST_F(NodeTest, TransformIsCachedUntilAPlacementSetterMarksItDirty) {
  auto* n = Node::create();
  n->setPosition(5, 5);
  AffineTransform t = n->nodeToParentTransform();
  EXPECT_EQ(5.0f, t.tx);
  n->setPosition(5, 5);  // unchanged: stays clean
  EXPECT_EQ(t, n->nodeToParentTransform());
  n->setPositionX(7);
  EXPECT_EQ(7.0f, n->nodeToParentTransform().tx);
  n->setSkewX(45.0f);
  AffineTransform s = n->nodeToParentTransform();
  // The tangent of 45 degrees is 1, and a skew along x puts it in c. b belongs to the skew along y
  // and stays 0.
  EXPECT_NEAR(1.0f, s.c, 1e-6);
  EXPECT_EQ(0.0f, s.b);
}

TEST_F(NodeTest, WorldTransformChainsTheParents) {
  auto* parent = Node::create();
  auto* child = Node::create();
  parent->addChild(child);
  parent->setPosition(100, 0);
  parent->setScale(2.0f);
  child->setPosition(10, 10);
  // The child's offset is scaled by its parent and then moved: 100 + 2 * 10 = 120 and 0 + 2 * 10 =
  // 20.
  expectNear(Vec2(120, 20), child->convertToWorldSpace(Vec2(0, 0)));
  expectNear(Vec2(0, 0), child->convertToNodeSpace(Vec2(120, 20)));
  // visit hands each node its node-to-world transform.
  auto* root = DrawRecorder::create(&m_drawn, "root");
  auto* leaf = DrawRecorder::create(&m_drawn, "leaf");
  root->addChild(leaf);
  root->setPosition(3, 4);
  leaf->setPosition(1, 1);
  root->visit();
  expectNear(Vec2(4, 5), leaf->lastToWorld.applyToPoint(Vec2(0, 0)));
}

TEST_F(NodeTest, BoundingBoxIsInTheParentsSpace) {
  auto* n = Node::create();
  n->setContentSize(Size(10, 20));
  n->setAnchorPoint(Vec2(0.5f, 0.5f));
  n->setPosition(100, 100);
  Rect r = n->boundingBox();
  // Position less anchor times size: 100 - 5 = 95 across and 100 - 10 = 90 up.
  EXPECT_EQ(Rect(95, 90, 10, 20), r);
}

// Records its life cycle calls.
class LifeRecorder : public Node {
 public:
  static LifeRecorder* create(std::vector<std::string>* log, std::string name) {
    auto* n = new LifeRecorder();
    n->m_log = log;
    n->m_name = std::move(name);
    n->autorelease();
    return n;
  }
  // The base call comes first and brings the children in, so their lines stand before this node's.
  // onExit and cleanup log before the base call, so there the parent's line comes first. Moving a
  // log line would change the orders the tests expect.
  void onEnter() override {
    Node::onEnter();
    m_log->push_back(m_name + ".enter");
  }
  void onExit() override {
    m_log->push_back(m_name + ".exit");
    Node::onExit();
  }
  void cleanup() override {
    m_log->push_back(m_name + ".cleanup");
    Node::cleanup();
  }
  void update(float dt) override { m_log->push_back(m_name + ".update"); }

 private:
  std::vector<std::string>* m_log = nullptr;
  std::string m_name;
};

TEST_F(NodeTest, ChildrenEnterFirstAndExitLast) {
  std::vector<std::string> log;
  auto* parent = LifeRecorder::create(&log, "p");
  parent->addChild(LifeRecorder::create(&log, "c"));
  parent->onEnter();
  EXPECT_TRUE(parent->isRunning());
  // A child added to a running node enters at once.
  parent->addChild(LifeRecorder::create(&log, "d"));
  parent->onExit();
  // d is added after p has entered, so it enters alone and its line follows p's. On the way out p
  // comes first, then the children in list order.
  EXPECT_EQ((std::vector<std::string>{"c.enter", "p.enter", "d.enter", "p.exit", "c.exit", "d.exit"}), log);
  EXPECT_FALSE(parent->isRunning());
}

TEST_F(NodeTest, RemovingARunningChildExitsItAndCleansUpOnRequest) {
  std::vector<std::string> log;
  auto* parent = Node::create();
  parent->onEnter();
  auto* a = LifeRecorder::create(&log, "a");
  auto* b = LifeRecorder::create(&log, "b");
  parent->addChild(a);
  parent->addChild(b);
  // Drops the enter lines, since both children entered as soon as they joined the running parent.
  log.clear();
  // Without cleanup the child just exits, so what it has scheduled is not cancelled by the
  // removal. With true, cleanup follows the exit.
  parent->removeChild(a, false);
  parent->removeChild(b, true);
  EXPECT_EQ((std::vector<std::string>{"a.exit", "b.exit", "b.cleanup"}), log);
  parent->onExit();
}

TEST_F(NodeTest, UpdatesRunOnlyWhileRunningAndStopWithCleanup) {
  std::vector<std::string> log;
  Scheduler* scheduler = Director::getInstance()->getScheduler();
  auto* n = LifeRecorder::create(&log, "n");
  // Scheduling before the node runs is allowed: the entry is kept paused, and onEnter sets it
  // going.
  n->scheduleUpdate();
  scheduler->update(0.1f);
  EXPECT_TRUE(log.empty()) << "not running: paused";
  n->onEnter();
  log.clear();
  scheduler->update(0.1f);
  EXPECT_EQ(std::vector<std::string>{"n.update"}, log);
  n->onExit();
  log.clear();
  scheduler->update(0.1f);
  EXPECT_TRUE(log.empty()) << "exited: paused";
  n->onEnter();
  // Called while the node is still running, so the silence that follows comes from cleanup
  // removing the update and not from a pause.
  n->cleanup();
  log.clear();
  scheduler->update(0.1f);
  EXPECT_TRUE(log.empty());
  n->onExit();
}

TEST_F(NodeTest, ScheduledFunctionsOfANodeUseItsScheduler) {
  Scheduler* scheduler = Director::getInstance()->getScheduler();
  auto* n = Node::create();
  n->onEnter();
  int fires = 0;
  n->schedule([&](float) { ++fires; }, 0.5f, "k");
  EXPECT_TRUE(n->isScheduled("k"));
  scheduler->update(0.0f);
  scheduler->update(0.5f);
  EXPECT_EQ(1, fires);
  n->unschedule("k");
  EXPECT_FALSE(n->isScheduled("k"));
  // Adds 10 where the repeating function adds 1, so the total tells them apart: 11 is one fire of
  // each, 12 would mean that "k" ran after unschedule, and 21 that the single shot ran twice.
  n->scheduleOnce([&](float) { fires += 10; }, 0.25f, "once");
  scheduler->update(0.0f);
  scheduler->update(0.25f);
  scheduler->update(0.25f);
  EXPECT_EQ(11, fires);
  n->onExit();
}

TEST_F(NodeTest, DestroyedNodeLeavesNothingScheduled) {
  Scheduler* scheduler = Director::getInstance()->getScheduler();
  int fires = 0;
  {
    // Made with new and not put in the pool, so that the release below can be the last one and
    // destroy the node inside this test.
    auto* n = new Node();
    n->onEnter();
    n->schedule([&](float) { ++fires; }, "k");
    n->runAction(DelayTime::create(10.0f));
    // Exiting pauses the scheduled function but does not remove it. Removing it is left to the
    // node's destruction, which is what the updates below check.
    n->onExit();
    // The action manager holds the node; stopping its actions lets it go.
    n->stopAllActions();
    n->release();
  }
  scheduler->update(0.1f);
  scheduler->update(0.1f);
  EXPECT_EQ(0, fires);
}

TEST_F(NodeTest, OpacityAndColourCascadeWhenEnabled) {
  auto* parent = NodeRGBA::create();
  auto* child = NodeRGBA::create();
  auto* grandchild = NodeRGBA::create();
  parent->addChild(child);
  child->addChild(grandchild);
  parent->setCascadeOpacityEnabled(true);
  child->setCascadeOpacityEnabled(true);
  child->setOpacity(128);
  parent->setOpacity(128);
  EXPECT_EQ(128, child->getOpacity());
  EXPECT_EQ(64, child->getDisplayedOpacity());  // 128 * 128 / 255
  // The grandchild's own opacity is 255, so it shows what its parent shows: 64 * 255 / 255. Its
  // own value stays apart from the displayed one and is not changed by the cascade.
  EXPECT_EQ(64, grandchild->getDisplayedOpacity());
  EXPECT_EQ(255, grandchild->getOpacity());

  parent->setCascadeColorEnabled(true);
  child->setColor(Color3B(128, 255, 255));
  parent->setColor(Color3B(255, 0, 128));
  EXPECT_EQ(Color3B(128, 255, 255), child->getColor());
  // Each channel is multiplied by the parent's: 128 * 255 / 255 = 128, 255 * 0 / 255 = 0 and 255 *
  // 128 / 255 = 128.
  EXPECT_EQ(Color3B(128, 0, 128), child->getDisplayedColor());
  EXPECT_EQ(Color3B(255, 255, 255), grandchild->getDisplayedColor()) << "the child does not cascade colour";

  parent->setCascadeOpacityEnabled(false);
  parent->setOpacity(10);
  EXPECT_EQ(64, child->getDisplayedOpacity()) << "no cascade: children keep theirs";
}

TEST_F(NodeTest, ScenesAndLayersFillTheWindowFromTheirCorner) {
  // Set before the scene and the layer are made, as they take the window size when they are
  // created.
  Director::getInstance()->setWinSizeInPoints(Size(568, 320));
  Scene* scene = Scene::create();
  Layer* layer = Layer::create();
  EXPECT_EQ(Size(568, 320), scene->getContentSize());
  EXPECT_EQ(Size(568, 320), layer->getContentSize());
  EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
  EXPECT_EQ(Vec2(0.5f, 0.5f), scene->getAnchorPoint());
  scene->setScale(0.5f);
  // Scaled about its centre.
  expectNear(Vec2(142, 80), scene->convertToWorldSpace(Vec2(0, 0)));
}

// A node under itself, under one of its descendants, or a second time under another parent: the
// tree would get a loop (every walk would then run until the stack ends) or a node two parents.
// addChild refuses, says so in one log line naming both nodes, and changes nothing.
struct LoopCase {
  const char* name;
  int parent;  // index into the chain root(0) > a(1) > b(2) > c(3), or 4: a node of its own
  int child;   // index as above
};
// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.name; }

// Takes the pool clearing from NodeTest and adds the parameter, which TEST_P needs from its
// fixture.
class AddChildRefusalTest : public NodeTest, public ::testing::WithParamInterface<LoopCase> {};

// Formats an address with %p so that it can be searched for in the log line.
std::string pointerText(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

TEST_P(AddChildRefusalTest, RefusesWithOneLineAndChangesNothing) {
  std::vector<Node*> nodes;
  nodes.push_back(Node::create());
  for (int i = 1; i < 4; ++i) {
    // Index 2 is a Layer, so the chain mixes classes and one case can try a subclass as the
    // refused child.
    nodes.push_back(i == 2 ? static_cast<Node*>(Layer::create()) : Node::create());
    nodes[i - 1]->addChild(nodes[i]);
  }
  nodes.push_back(Node::create());
  Node* parent = nodes[GetParam().parent];
  Node* child = nodes[GetParam().child];
  std::vector<Node*> parentsBefore;
  std::vector<size_t> countsBefore;
  for (Node* n : nodes) {
    parentsBefore.push_back(n->getParent());
    countsBefore.push_back(n->getChildrenCount());
  }
  // Opened once the tree is built, so the count of one line covers just the refused call.
  android_log::Capture log;
  parent->addChild(child, 3, 9);
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_EQ(parentsBefore[i], nodes[i]->getParent()) << "node " << i;
    EXPECT_EQ(countsBefore[i], nodes[i]->getChildrenCount()) << "node " << i;
  }
  // An ASSERT, because front() below needs at least one line.
  ASSERT_EQ(1u, log.lines().size());
  const std::string line = log.lines().front().text;
  EXPECT_NE(std::string::npos, line.find(pointerText(child))) << line;
  EXPECT_NE(std::string::npos, line.find(pointerText(parent))) << line;
  // A find result of 0 means that the line starts with this text, not merely that it contains it.
  EXPECT_EQ(0u, line.find("Node::addChild: ")) << line;
  nodes[0]->visit();  // a walk over the tree ends
}

// The first four cases would close a loop, directly or through up to three levels. The last two
// would give a child a second parent or add it twice under the same one.
INSTANTIATE_TEST_SUITE_P(Loops, AddChildRefusalTest,
                         ::testing::Values(LoopCase{"itself", 2, 2}, LoopCase{"its_parent", 2, 1},
                                           LoopCase{"its_root", 3, 0}, LoopCase{"its_parent_a_layer", 3, 2},
                                           LoopCase{"already_parented_elsewhere", 4, 3},
                                           LoopCase{"already_parented_here", 0, 1}),
                         [](const ::testing::TestParamInfo<LoopCase>& i) { return std::string(i.param.name); });

TEST_F(NodeTest, RefusalLinesNameTheClassesOfBothNodes) {
  Node* root = Node::create();
  Layer* layer = Layer::create();
  root->addChild(layer);
  android_log::Capture log;
  layer->addChild(root);
  EXPECT_TRUE(log.contains("Node::addChild: Node 0x")) << log.lines().front().text;
  EXPECT_TRUE(log.contains("is Layer 0x")) << log.lines().front().text;
}

}  // namespace
