// Node additions used by touch handling and depth sorting: isAncestorVisible and
// setPosOrderOfArrival.
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using engine::Node;
using engine::Vec2;

namespace {

// Checks how a node's height becomes its order of arrival, when a parent acts on that order, and
// how visibility is combined along a chain of parents. The table calls the setter on a single
// node, while the sibling test follows the value through sorting and drawing. Nodes come from the
// autorelease pool, so each test clears it as its last step, after its final use of them.
struct OrderCase {
  const char* name;
  float y;
  unsigned int expected;
};

// Found by the test library when it prints a parameter, so a failure shows the case's name and
// height instead of raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name << " (y " << c.y << ")"; }

class PosOrderOfArrivalTest : public ::testing::TestWithParam<OrderCase> {};

TEST_P(PosOrderOfArrivalTest, FollowsTheHeight) {
  const OrderCase& c = GetParam();
  Node* n = Node::create();
  n->setPosition(Vec2(123.0f, c.y));
  // 7 is not an expected result of any row, so a setter that did nothing would fail in all of
  // them.
  n->setOrderOfArrival(7);
  n->setPosOrderOfArrival(-99);  // the argument is not used
  EXPECT_EQ(n->getOrderOfArrival(), c.expected);
  engine::AutoreleasePool::getInstance()->clear();
}

// The results follow (1000 - y) * 1000, held within the unsigned 32-bit range. A height of 100
// gives 900000; 1200 would give -200000 and yields 0; -5.0e6 would give 5001000000 and yields
// 4294967295.
INSTANTIATE_TEST_SUITE_P(
    Heights, PosOrderOfArrivalTest,
    ::testing::Values(OrderCase{"y100", 100.0f, 900000u}, OrderCase{"y0", 0.0f, 1000000u},
                      OrderCase{"y1000", 1000.0f, 0u}, OrderCase{"y1200", 1200.0f, 0u},
                      OrderCase{"yMinus10", -10.0f, 1010000u}, OrderCase{"yFraction", 0.5f, 999500u},
                      OrderCase{"nan", std::numeric_limits<float>::quiet_NaN(), 0u},
                      OrderCase{"minusInfinity", -std::numeric_limits<float>::infinity(), 4294967295u},
                      OrderCase{"veryLow", -5.0e6f, 4294967295u},
                      // 4001000000 in single precision.
                      OrderCase{"largeInSinglePrecision", -4.0e6f, 4000999936u}),
    [](const ::testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

TEST(PosOrderOfArrival, LowerSiblingsDrawLaterOnceTheParentResorts) {
  Node* parent = Node::create();
  Node* high = Node::create();
  Node* low = Node::create();
  high->setPosition(Vec2(0, 300));
  low->setPosition(Vec2(0, 50));
  parent->addChild(low);
  parent->addChild(high);
  parent->sortAllChildren();
  ASSERT_EQ(parent->getChildren()[0], low) << "added first";
  low->setPosOrderOfArrival(0);
  high->setPosOrderOfArrival(0);
  EXPECT_FALSE(parent->isReorderChildDirty()) << "setting it does not mark the parent";
  parent->sortAllChildren();
  EXPECT_EQ(parent->getChildren()[0], low) << "no re-sort until the parent is marked";
  // A z-order change marks the parent; the sort then uses the new orders of arrival.
  parent->reorderChild(parent->getChildren()[1], 0);
  // Set again after the reorder call, so the sort works with the orders from the heights whatever
  // that call did to them: 700000 for y 300 and 950000 for y 50. The smaller one comes first.
  high->setPosOrderOfArrival(0);
  low->setPosOrderOfArrival(0);
  parent->sortAllChildren();
  EXPECT_EQ(parent->getChildren()[0], high);
  EXPECT_EQ(parent->getChildren()[1], low) << "the lower node is drawn later (in front)";
  parent->visit();
  EXPECT_EQ(low->getOrderOfArrival(), 950000u) << "drawing leaves the order of arrival";
  engine::AutoreleasePool::getInstance()->clear();
}

TEST(IsAncestorVisible, NeedsEveryNodeUpToTheRootVisible) {
  Node* root = Node::create();
  Node* parent = Node::create();
  Node* child = Node::create();
  root->addChild(parent);
  parent->addChild(child);
  EXPECT_TRUE(root->isAncestorVisible()) << "a visible root";
  EXPECT_TRUE(child->isAncestorVisible());
  root->setVisible(false);
  EXPECT_FALSE(child->isAncestorVisible()) << "an invisible grandparent";
  EXPECT_TRUE(child->isVisible());
  root->setVisible(true);
  child->setVisible(false);
  EXPECT_FALSE(child->isAncestorVisible()) << "the node itself";
  EXPECT_TRUE(parent->isAncestorVisible());
  // The pool still holds its reference from create(), so the child stays usable after leaving its
  // parent.
  parent->removeChild(child);
  child->setVisible(true);
  EXPECT_TRUE(child->isAncestorVisible()) << "a detached visible node";
  engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
