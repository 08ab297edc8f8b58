// What the engine's folders below the director read of it through the engine context: a node,
// layer or report made before there is a director makes it and gets its services; after a reset
// they get the next director's, never the one that went.
#include "engine/2d/Layer.h"
#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/EngineContext.h"
#include "engine/director/Director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

std::vector<std::string>* g_reports = nullptr;

void collect(const char* message, const char* tag) {
  if (g_reports) g_reports->push_back(std::string(tag) + ": " + message);
}

class EngineContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Director::resetForTests();
    g_reports = &m_reports;
  }
  void TearDown() override {
    g_reports = nullptr;
    AutoreleasePool::getInstance()->clear();
    Director::resetForTests();
  }
  std::vector<std::string> m_reports;
};

TEST_F(EngineContextTest, NodesMadeBeforeAndAfterAResetGetTheDirectorOfTheirTime) {
  RefPtr<Node> first(Node::create());
  Director* director = Director::getInstance();
  EXPECT_EQ(first->getScheduler(), director->getScheduler());
  EXPECT_EQ(static_cast<void*>(first->getActionManager()), static_cast<void*>(director->getActionManager()));

  Director::resetForTests();
  RefPtr<Node> second(Node::create());
  Director* next = Director::getInstance();
  EXPECT_EQ(second->getScheduler(), next->getScheduler());
  EXPECT_EQ(static_cast<void*>(second->getActionManager()), static_cast<void*>(next->getActionManager()));
  // The first node still holds the services of its own director, which it keeps alive.
  EXPECT_NE(first->getScheduler(), second->getScheduler());
}

TEST_F(EngineContextTest, LayersTakeTheWindowSizeSetLast) {
  Director::getInstance()->setWinSizeInPoints(Size(480, 320));
  EXPECT_EQ(Layer::create()->getContentSize(), Size(480, 320));
  Director::getInstance()->setWinSizeInPoints(Size(568, 320));
  EXPECT_EQ(Layer::create()->getContentSize(), Size(568, 320));
}

TEST_F(EngineContextTest, ReportsGoToTheHookOfTheDirectorThatIsThere) {
  Director::getInstance()->exceptionLogHook = &collect;
  EngineContext::reportError("could not find a.png", "Not Find Png");
  Director::resetForTests();
  EngineContext::reportError("could not find b.png", "Not Find Png");
  EXPECT_EQ(m_reports, (std::vector<std::string>{"Not Find Png: could not find a.png"}));
  EXPECT_EQ(Director::getInstance()->exceptionLogHook, nullptr);
}

}  // namespace
