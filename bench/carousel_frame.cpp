// One frame of a gliding carousel served natively, with 20 and with 1,000 cells.
//
// By design every layout pass asks the adapter for the width (and the distance) of every index,
// so that part grows with the count; everything else a frame does (recycling, placing,
// rescaling and re-ordering, and the scene's visit that sorts them) touches only the cells in
// view. The baseline WidthWalk is the plainest form of the walk alone: the same virtual calls
// per index with the same in-sight test, nothing else. Read from one run:
//   per-cell cost of the walk   = WidthWalk/N time / N                (items_per_second)
//   cost of the cells in view   = GlideFrame/N time - WidthWalk/N time (the same for 20 and 1,000)
// GlideFrame also reports the cells in view and the heap allocations per frame once warm.
#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/carousel/KRTTableViewAdapter.h"
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/extensions/TableViewCell.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <cmath>

TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()

using namespace engine;

namespace {

constexpr float kDistance = 100.0f;
constexpr float kCellWidth = 80.0f;
constexpr float kViewWidth = 320.0f;

// Its answers are not inlined into the baseline loop (the carousel reaches them through the
// interface from another library), so both sides pay the same calls.
class FixedAdapter : public KRTTableViewAdapter {
 public:
  explicit FixedAdapter(unsigned int count) : m_uCount(count) {}
  unsigned int numberOfCellsInTableView(KRTTableView*) override { return m_uCount; }
  TableViewCell* tableCellAtIndex(KRTTableView* view, unsigned int) override {
    TableViewCell* cell = view->dequeueCell();
    if (!cell) {
      cell = TableViewCell::create();
      cell->setContentSize(Size(kCellWidth, 100));
    }
    return cell;
  }
  __attribute__((noinline)) float cellsDistance() override { return kDistance; }
  __attribute__((noinline)) float cellWidthAtIndex(unsigned int) override { return kCellWidth; }

 private:
  unsigned int m_uCount;
};

// The carousel in a running scene, its glide driven frame by frame: the container moves 10
// points a frame over the first 12 cells and back, so cells keep entering and leaving the view,
// and the per-frame layout runs as it does while the row glides.
struct GlidingCarousel {
  explicit GlidingCarousel(unsigned int count) {
    Director* director = Director::getInstance();
    director->setWinSizeInPoints(Size(480, 320));
    scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop(0.0f);
    view = KRTTableView::create(new FixedAdapter(count), Size(kViewWidth, 200));
    view->getScrollView()->setClippingToBounds(false);  // no GL here
    scene->addChild(view);
    container = view->getScrollView()->getContainer();
  }
  ~GlidingCarousel() {
    AutoreleasePool::getInstance()->clear();
    Director::resetForTests();
  }

  void frame() {
    x += step;
    if (x <= -1100.0f || x >= 0.0f) step = -step;
    container->setPositionX(x);
    view->deaccelerateScrolling(1.0f / 30.0f);
    scene->visit();
  }

  Scene* scene = nullptr;
  KRTTableView* view = nullptr;
  Node* container = nullptr;
  float x = 0.0f;
  float step = -10.0f;
};

void BM_GlideFrame(benchmark::State& state) {
  GlidingCarousel carousel(static_cast<unsigned int>(state.range(0)));
  for (int i = 0; i < 300; ++i) carousel.frame();  // warm: every cell made, lists at capacity
  testsupport::AllocationScope scope;
  uint64_t frames = 0, shown = 0;
  for (auto _ : state) {
    carousel.frame();
    ++frames;
    shown += carousel.view->getUsedCells().size();
  }
  state.counters["cells_in_view"] = static_cast<double>(shown) / static_cast<double>(frames);
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / static_cast<double>(frames);
}
BENCHMARK(BM_GlideFrame)->Arg(20)->Arg(1000);

// The walk alone, as plainly as it can be written: per index the width and the distance through
// the adapter interface, the cell's x and the in-sight test.
void BM_WidthWalk(benchmark::State& state) {
  unsigned int count = static_cast<unsigned int>(state.range(0));
  FixedAdapter concrete(count);
  KRTTableViewAdapter* adapter = &concrete;
  benchmark::DoNotOptimize(adapter);
  float offset = -450.0f;
  for (auto _ : state) {
    float left = std::fabs(std::trunc(offset)), right = left + kViewWidth;
    unsigned int inSight = 0;
    for (unsigned int i = 0; i < count; ++i) {
      float w = adapter->cellWidthAtIndex(i);
      float x = kViewWidth * 0.5f + adapter->cellsDistance() * static_cast<float>(i);
      inSight += !(x + w * 0.5f < left || x - w * 0.5f > right);
    }
    benchmark::DoNotOptimize(inSight);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_WidthWalk)->Arg(20)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
