// One frame of a scrolling table view: the offset moves 13 points (turning back at the ends),
// the table recycles and fetches the cells that leave and enter the view, and the director runs
// a frame (scheduler, visit of the scene). A table of 100,000 rows against the same frame of a
// 100-row table, natively served: "ratio" is the big table's time over the small one's (the
// target is at most 1.5: only the visible cells cost anything); "allocs_per_frame" counts heap
// allocations per frame once the reuse queue is warm (the target is 0).
//
// Cells are 100 x 40 with one child node, in a 100 x 120 view (four cells in view at most).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/extensions/TableView.h"
#include "support/AllocationCounter.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()

namespace {

using namespace engine;

constexpr float kStep = 13.0f;
constexpr float kDt = 1.0f / 30.0f;

class NativeSource : public TableViewDataSource {
 public:
  explicit NativeSource(unsigned int rows) : m_uRows(rows) {}
  Size cellSizeForTable(TableView*) override { return Size(100, 40); }
  TableViewCell* tableCellAtIndex(TableView* table, unsigned int) override {
    TableViewCell* cell = table->dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      cell->addChild(Node::create());
    }
    return cell;
  }
  unsigned int numberOfCellsInTableView(TableView*) override { return m_uRows; }

 private:
  unsigned int m_uRows;
};

// One scrolling table (hidden while another is measured: a hidden node costs nothing to visit).
struct Scroller {
  TableView* table = nullptr;
  float step = kStep;

  void frame() {
    Vec2 o = table->getContentOffset();
    float lo = table->minContainerOffset().y, hi = table->maxContainerOffset().y;
    if (o.y + step > hi || o.y + step < lo) step = -step;
    table->setContentOffset(Vec2(o.x, o.y + step));
    Director::getInstance()->mainLoop(kDt);
  }
};

struct Bench {
  Scene* scene = nullptr;
  Scroller small, big;

  Bench() {
    Director* d = Director::getInstance();
    d->setWinSizeInPoints(Size(480, 320));
    scene = Scene::create();
    d->runWithScene(scene);
    d->mainLoop(0.0f);
    small.table = TableView::create(new NativeSource(100), Size(100, 120));
    big.table = TableView::create(new NativeSource(100000), Size(100, 120));
    scene->addChild(small.table);
    scene->addChild(big.table);
  }

  void only(Scroller& s) {
    small.table->setVisible(&s == &small);
    big.table->setVisible(&s == &big);
  }
};

Bench& bench() {
  static Bench* b = new Bench();
  return *b;
}

double frameSeconds(Bench& b, Scroller& s, int frames) {
  b.only(s);
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) s.frame();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_TableFrame(benchmark::State& state) {
  Bench& b = bench();
  Scroller& s = state.range(0) == 100 ? b.small : b.big;
  b.only(s);
  for (int i = 0; i < 400; ++i) s.frame();  // warm: the queue holds a screenful
  for (auto _ : state) s.frame();
  const int frames = 300;
  testsupport::AllocationScope scope;
  for (int i = 0; i < frames; ++i) s.frame();
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / frames;
  if (&s == &b.big) {
    // Interleaved batches, best of each: the big table's frame over the small one's.
    double bestSmall = 1e30, bestBig = 1e30;
    for (int batch = 0; batch < 15; ++batch) {
      bestSmall = std::min(bestSmall, frameSeconds(b, b.small, 200));
      bestBig = std::min(bestBig, frameSeconds(b, b.big, 200));
    }
    state.counters["ratio"] = bestBig / bestSmall;
  }
  state.counters["rows"] = static_cast<double>(s.table->numberOfCells());
}

BENCHMARK(BM_TableFrame)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
