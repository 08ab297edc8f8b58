// Walks over a node's children whose callees may change the tree: colour and opacity cascading
// into subclasses that rebuild their children, and drawing. Scripts changing the tree from node
// events are tested through the script host (tests/script/tree_changes_test.cpp).
#include "engine/2d/Node.h"
#include "engine/2d/NodeRGBA.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A coloured node that runs a callout when the cascade reaches it or when it is drawn, and
// logs its name.
class Callout : public NodeRGBA {
 public:
  static Callout* create(std::vector<std::string>* log, std::string name) {
    auto* n = new Callout();
    n->init();
    n->m_log = log;
    n->m_name = std::move(name);
    n->autorelease();
    return n;
  }
  void updateDisplayedOpacity(uint8_t parentOpacity) override {
    NodeRGBA::updateDisplayedOpacity(parentOpacity);
    hit("opacity");
  }
  void updateDisplayedColor(const Color3B& parentColor) override {
    NodeRGBA::updateDisplayedColor(parentColor);
    hit("color");
  }
  void draw(const AffineTransform&) override { hit("draw"); }
  std::function<void()> callout;  // runs once

 private:
  void hit(const char* what) {
    m_log->push_back(std::string(what) + " " + m_name);
    if (!callout) return;
    std::function<void()> fn = std::move(callout);
    callout = nullptr;
    fn();
  }
  std::vector<std::string>* m_log = nullptr;
  std::string m_name;
};

struct WalkCase {
  const char* name;
  std::function<void(NodeRGBA*)> walk;
  const char* what;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class NodeWalkTest : public ::testing::TestWithParam<WalkCase> {
 protected:
  void TearDown() override { AutoreleasePool::getInstance()->clear(); }
};

// The first child's callout removes the second; the walk goes on with the third and never
// reaches the freed second.
TEST_P(NodeWalkTest, CalleeRemovingALaterSiblingIsSafe) {
  std::vector<std::string> log;
  RefPtr<NodeRGBA> parent(NodeRGBA::create());
  parent->setCascadeOpacityEnabled(true);
  parent->setCascadeColorEnabled(true);
  Callout* a = Callout::create(&log, "a");
  Callout* b = Callout::create(&log, "b");
  Callout* c = Callout::create(&log, "c");
  parent->addChild(a);
  parent->addChild(b);
  parent->addChild(c);
  AutoreleasePool::getInstance()->clear();  // the parent alone holds its children now
  a->callout = [&] { parent->removeChild(b); };
  GetParam().walk(parent.get());
  const std::string what = GetParam().what;
  EXPECT_EQ(log, (std::vector<std::string>{what + " a", what + " c"}));
  EXPECT_EQ(parent->getChildrenCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Walks, NodeWalkTest,
    ::testing::Values(WalkCase{"opacity_cascade", [](NodeRGBA* n) { n->setOpacity(100); }, "opacity"},
                      WalkCase{"color_cascade", [](NodeRGBA* n) { n->setColor(Color3B(1, 2, 3)); }, "color"},
                      WalkCase{"visit", [](NodeRGBA* n) { n->visit(); }, "draw"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
