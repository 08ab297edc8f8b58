// One frame of a scrolling table view: the offset moves 13 points (turning back at the ends),
// the table recycles and fetches the cells that leave and enter the view, and the director runs
// a frame (scheduler, visit of the scene). Cells are 100 x 40 with one child node, in a 100 x 120
// view (four cells in view at most).
//
// BM_TableFrame/rows: natively served tables of 100 and 100,000 rows. On the big one, "ratio" is
// its frame time over the 100-row table's (the target is at most 1.5: only the visible cells cost
// anything); "allocs_per_frame" counts heap allocations per frame once the reuse queue is warm
// (the target is 0).
// BM_ScriptTableFrame/rows: the same tables served by a script data source (JSB_TableViewDataSource
// calling "tableCellAtIndex", which dequeues or makes a cell). On the big one, "ratio_to_native"
// is its frame time over the natively served 100,000-row table's (the target is at most 2: the
// script call pattern's cost only) and "ratio" its time over the 100-row script table's (at most
// 1.5).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine-ext/script/ExtensionBindings.h"
#include "engine/2d/Scene.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/extensions/TableView.h"
#include "engine/script/EngineBindings.h"
#include "engine/script/ScriptBinding.h"
#include "engine/script/ScriptHost.h"
#include "support/AllocationCounter.h"

#include <js/PropertyAndElement.h>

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

// The script data source of the script-served tables.
const char kScriptSource[] =
    "function rows(n) { return {"
    "  numberOfCellsInTableView: function(table) { return n; },"
    "  cellSizeForTable: function(table) { return engine.size(100, 40); },"
    "  tableCellAtIndex: function(table, idx) {"
    "    var c = table.dequeueCell();"
    "    if (!c) { c = new engine.TableViewCell(); c.addChild(new engine.Node()); }"
    "    return c; }"
    "}; }"
    "var smallTable = engine.TableView.create(rows(100), engine.size(100, 120));"
    "var bigTable = engine.TableView.create(rows(100000), engine.size(100, 120));";

TableView* scriptTable(ScriptHost* host, const char* name) {
  JSContext* cx = host->getGlobalContext();
  JS::RootedObject g(cx, host->getGlobalObject());
  JS::RootedValue v(cx);
  if (!JS_GetProperty(cx, g, name, &v) || !v.isObject()) return nullptr;
  return jsb::nativeAs<TableView>(&v.toObject());
}

struct Bench {
  Scene* scene = nullptr;
  Scroller small, big, scriptSmall, scriptBig;
  std::vector<Scroller*> all;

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

    ScriptHost* host = ScriptHost::getInstance();
    jsb::addEngineBindingSetsWithExtensions(host);
    if (!host->start() || !host->evalString(kScriptSource, "bench_table.js")) {
      std::fprintf(stderr, "bench: the script host did not start\n");
      std::abort();
    }
    scriptSmall.table = scriptTable(host, "smallTable");
    scriptBig.table = scriptTable(host, "bigTable");
    if (!scriptSmall.table || !scriptBig.table) std::abort();
    scene->addChild(scriptSmall.table);
    scene->addChild(scriptBig.table);
    all = {&small, &big, &scriptSmall, &scriptBig};
  }

  void only(Scroller& s) {
    for (Scroller* o : all) o->table->setVisible(o == &s);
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

void BM_ScriptTableFrame(benchmark::State& state) {
  Bench& b = bench();
  Scroller& s = state.range(0) == 100 ? b.scriptSmall : b.scriptBig;
  b.only(s);
  for (int i = 0; i < 400; ++i) s.frame();
  for (auto _ : state) s.frame();
  const int frames = 300;
  testsupport::AllocationScope scope;
  for (int i = 0; i < frames; ++i) s.frame();
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / frames;
  if (&s == &b.scriptBig) {
    double bestSmall = 1e30, bestBig = 1e30, bestNative = 1e30;
    for (int batch = 0; batch < 15; ++batch) {
      bestSmall = std::min(bestSmall, frameSeconds(b, b.scriptSmall, 200));
      bestBig = std::min(bestBig, frameSeconds(b, b.scriptBig, 200));
      bestNative = std::min(bestNative, frameSeconds(b, b.big, 200));
    }
    state.counters["ratio"] = bestBig / bestSmall;
    state.counters["ratio_to_native"] = bestBig / bestNative;
  }
  state.counters["rows"] = static_cast<double>(s.table->numberOfCells());
}

BENCHMARK(BM_TableFrame)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptTableFrame)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
