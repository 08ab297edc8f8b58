// Table-view test helpers: a native data source and delegate that record what the table asks
// and tells, and touches sent through the director's touch dispatcher in scene coordinates.
//
//   auto* source = new testsupport::RecordingSource(20, engine::Size(100, 40), &log);
//   auto* table = engine::TableView::create(source, engine::Size(100, 120));  // owns it
//   testsupport::Finger f(1);
//   f.down(50, 60); f.move(50, 100); f.up(50, 100);
//
// The table owns (and destroys) them; `destroyed` counters tell a test when that happened.
#pragma once

#include "engine/2d/Layer.h"
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/base/TouchDispatcher.h"
#include "engine/extensions/TableView.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// What a table asked of its data source and told its delegate, in order.
struct TableLog {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  // Lines that start with the prefix.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
  }
  void clear() { lines.clear(); }
};

// A data source of `count` cells of one size; cells come from the reuse queue first. Each cell
// gets the tag 100 + its index's colour slot via `onCell`, when set.
class RecordingSource : public engine::TableViewDataSource {
 public:
  RecordingSource(unsigned int count, engine::Size size, TableLog* log = nullptr)
      : m_uCount(count), m_size(size), m_pLog(log) {}
  ~RecordingSource() override {
    if (destroyed) ++*destroyed;
  }

  engine::Size cellSizeForTable(engine::TableView*) override { return m_size; }
  engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned int idx) override {
    ++asked;
    if (m_pLog) m_pLog->add("cell " + std::to_string(idx));
    if (failAt == static_cast<int>(idx)) return nullptr;
    engine::TableViewCell* cell = table->dequeueCell();
    if (!cell) {
      cell = engine::TableViewCell::create();
      ++created;
    }
    if (onCell) onCell(cell, idx);
    return cell;
  }
  unsigned int numberOfCellsInTableView(engine::TableView*) override { return m_uCount; }
  void cellNowPage(engine::TableView* table, int page) override {
    if (m_pLog) m_pLog->add("cellNowPage " + std::to_string(page) + " (index " + std::to_string(table->getPageIndex()) + ")");
    if (onPage) onPage(table, page);
  }
  bool pageMode(engine::TableView*) override { return paged; }

  void setCount(unsigned int n) { m_uCount = n; }

  int created = 0;
  int asked = 0;
  int failAt = -1;
  bool paged = false;
  int* destroyed = nullptr;
  std::function<void(engine::TableViewCell*, unsigned int)> onCell;
  std::function<void(engine::TableView*, int)> onPage;

 private:
  unsigned int m_uCount;
  engine::Size m_size;
  TableLog* m_pLog;
};

class RecordingDelegate : public engine::TableViewDelegate {
 public:
  explicit RecordingDelegate(TableLog* log) : m_pLog(log) {}
  ~RecordingDelegate() override {
    if (destroyed) ++*destroyed;
  }
  void scrollViewDidScroll(engine::ScrollView*) override { ++scrolls; }
  void scrollViewDidZoom(engine::ScrollView*) override { m_pLog->add("zoom"); }
  void tableCellTouched(engine::TableView* t, engine::TableViewCell* c) override {
    m_pLog->add("touched " + std::to_string(c->getIdx()));
    if (onTouched) onTouched(t, c);
  }
  void tableCellHighlight(engine::TableView*, engine::TableViewCell* c) override {
    m_pLog->add("highlight " + std::to_string(c->getIdx()));
  }
  void tableCellUnhighlight(engine::TableView*, engine::TableViewCell* c) override {
    m_pLog->add("unhighlight " + std::to_string(c->getIdx()));
  }
  void tableCellWillRecycle(engine::TableView*, engine::TableViewCell* c) override {
    m_pLog->add("recycle " + std::to_string(c->getIdx()));
  }
  void onTouchFinished(engine::TableView*, engine::Vec2 b, engine::Vec2 e) override {
    m_pLog->add("finished " + std::to_string(int(b.x)) + "," + std::to_string(int(b.y)) + " " +
                std::to_string(int(e.x)) + "," + std::to_string(int(e.y)));
  }
  void onTouchFinishPageIdx(engine::TableView* t, int page) override {
    m_pLog->add("pageIdx " + std::to_string(page));
    if (onPageIdx) onPageIdx(t, page);
  }

  int scrolls = 0;
  int* destroyed = nullptr;
  std::function<void(engine::TableView*, engine::TableViewCell*)> onTouched;
  std::function<void(engine::TableView*, int)> onPageIdx;

 private:
  TableLog* m_pLog;
};

// One finger on the director's touch dispatcher, placed in scene coordinates (y up).
class Finger {
 public:
  explicit Finger(int id) : m_nId(id) {}
  void down(float x, float y) { send(0, x, y); }
  void move(float x, float y) { send(1, x, y); }
  void up(float x, float y) { send(2, x, y); }
  void cancel(float x, float y) { send(3, x, y); }
  // Moves in `steps` equal steps from (x0, y0) to (x1, y1).
  void drag(float x0, float y0, float x1, float y1, int steps) {
    for (int i = 1; i <= steps; ++i) move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
  }

 private:
  void send(int phase, float x, float y) {
    engine::Director* d = engine::Director::getInstance();
    engine::TouchDispatcher* td = d->getTouchDispatcher();
    engine::Vec2 view = d->convertToUI(engine::Vec2(x, y));
    int id = m_nId;
    float vx = view.x, vy = view.y;
    switch (phase) {
      case 0: td->handleTouchesBegin(1, &id, &vx, &vy); break;
      case 1: td->handleTouchesMove(1, &id, &vx, &vy); break;
      case 2: td->handleTouchesEnd(1, &id, &vx, &vy); break;
      default: td->handleTouchesCancel(1, &id, &vx, &vy); break;
    }
  }
  int m_nId;
};

// A layer that claims every touch it is offered (one touch at a time) and counts what it got; a
// test puts it below a table or scroll view to see which touches get past them.
struct TouchCatcher : public engine::Layer {
  int began = 0, moved = 0, cancelled = 0;
  bool ccTouchBegan(engine::Touch*, engine::Event*) override { return ++began > 0; }
  void ccTouchMoved(engine::Touch*, engine::Event*) override { ++moved; }
  void ccTouchCancelled(engine::Touch*, engine::Event*) override { ++cancelled; }
};

// A new touch catcher, touch-enabled and added to `parent` (which keeps it).
inline TouchCatcher* addTouchCatcher(engine::Node* parent) {
  auto* catcher = new TouchCatcher();
  catcher->init();
  catcher->autorelease();
  catcher->setTouchMode(engine::TouchMode::OneByOne);
  catcher->setTouchEnabled(true);
  parent->addChild(catcher);
  return catcher;
}

// A headless director (480 x 320 points) with a running scene; frames with an explicit dt.
template <typename Base = ::testing::Test>
class TableSceneFixtureT : public Base {
 protected:
  void SetUp() override {
    engine::Director* d = engine::Director::getInstance();
    d->setWinSizeInPoints(engine::Size(480, 320));
    m_pScene = engine::Scene::create();
    d->runWithScene(m_pScene);
    frame(0.0f);
  }
  void TearDown() override {
    engine::Director::resetForTests();
    engine::AutoreleasePool::getInstance()->clear();
  }
  void frame(float dt = 1.0f / 30.0f) { engine::Director::getInstance()->mainLoop(dt); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  engine::Scene* m_pScene = nullptr;
};
using TableSceneFixture = TableSceneFixtureT<>;

// The indexes of the table's shown cells, and whether each is the container's child.
inline std::vector<unsigned int> shownIndexes(engine::TableView* table) {
  std::vector<unsigned int> out;
  for (engine::TableViewCell* c : table->getShownCells()) out.push_back(c->getIdx());
  return out;
}

}  // namespace testsupport
