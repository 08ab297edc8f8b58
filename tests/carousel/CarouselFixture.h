// Carousel test helpers: a native adapter that records every call and answers from settable
// values, and a GL fixture with a running scene whose touches go through the director's real
// touch dispatcher.
#pragma once

#include "engine-ext/carousel/KRTTableView.h"
#include "engine-ext/carousel/KRTTableViewAdapter.h"
#include "engine/2d/Scene.h"
#include "engine/extensions/TableViewCell.h"
#include "support/GlFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace carouseltest {

// Answers from its fields; records one line per call ("count", "cell 3", "recycle 2",
// "select -1>0", ...). Cells come from dequeueCell when there is one, else new ones, each
// `cellWidth` x `cellHeight`.
class RecordingAdapter : public engine::KRTTableViewAdapter {
 public:
  unsigned int count = 7;
  float distance = 100.0f;
  float scale = 0.3f;
  float cellWidth = 80.0f;
  float cellHeight = 100.0f;
  int anchorMode = 1;
  bool giveCells = true;
  bool reuse = true;        // take cells from dequeueCell when there are some
  bool dropReused = false;  // dequeue, then drop the cell and make a new one
  bool recordWidths = false;  // "width i" lines (off: they are many)
  // Called after each cell is made, to fill it (buttons, pictures).
  std::function<void(engine::TableViewCell*, unsigned int)> fillCell;
  std::function<void()> onHighlight;

  std::vector<std::string> calls;
  unsigned int cellsMade = 0;     // new cells (not reused)
  unsigned int cellsReused = 0;   // cells from dequeueCell
  unsigned long widthCalls = 0;
  // The index shown by each selection change ("-1>0": none, then cell 0).
  std::vector<std::string> selections;
  // Set by the carousel's destructor through ours (the adapter is owned by the carousel).
  bool* destroyed = nullptr;

  ~RecordingAdapter() override;
  unsigned int numberOfCellsInTableView(engine::KRTTableView* view) override;
  engine::TableViewCell* tableCellAtIndex(engine::KRTTableView* view, unsigned int index) override;
  float cellsDistance() override { return distance; }
  float cellsScale() override { return scale; }
  void tableCellWillRecycle(engine::KRTTableView* view, engine::TableViewCell* cell) override;
  float cellWidthAtIndex(unsigned int index) override;
  int32_t cellAnchorPointMode() override { return anchorMode; }
  void tableCellHighlight(engine::KRTTableView* view, engine::TableViewCell* cell) override;
  void tableCellUnhighlight(engine::KRTTableView* view, engine::TableViewCell* cell) override;
  void tableCellSelectChange(engine::TableViewCell* previous, engine::TableViewCell* current) override;

  // The calls of one kind ("select", "recycle", "highlight", ...), in order.
  std::vector<std::string> callsOf(const std::string& kind) const;
  void clearCalls() { calls.clear(); selections.clear(); }
};

// Sends touches through the director's touch dispatcher, in scene coordinates (y up; the
// dispatcher takes view coordinates, y down from the top of a `height`-point view).
void sendTouch(const char* phase, float x, float y, int id, float height);

// A 480 x 320 scene with one point per pixel; touches in scene coordinates (y up).
template <typename Base = ::testing::Test>
class CarouselFixtureT : public testsupport::GlFixtureT<Base> {
 protected:
  static constexpr float kSceneHeight = 320.0f;
  CarouselFixtureT() : testsupport::GlFixtureT<Base>(480, 320) {}
  void SetUp() override {
    testsupport::GlFixtureT<Base>::SetUp();
    this->drawFrames(1);  // the scene runs from its first frame: layers added now register
  }

  // A carousel of `size` at `position` in the scene, served by `adapter` (which it owns).
  engine::KRTTableView* makeCarousel(RecordingAdapter* adapter,
                                     engine::Size size = engine::Size(320, 200),
                                     engine::Vec2 position = engine::Vec2(80, 60)) {
    engine::KRTTableView* view = engine::KRTTableView::create(adapter, size);
    view->setPosition(position);
    this->scene()->addChild(view);
    return view;
  }

  void down(float x, float y, int id = 1) { sendTouch("down", x, y, id, kSceneHeight); }
  void move(float x, float y, int id = 1) { sendTouch("move", x, y, id, kSceneHeight); }
  void up(float x, float y, int id = 1) { sendTouch("up", x, y, id, kSceneHeight); }
  void cancel(float x, float y, int id = 1) { sendTouch("cancel", x, y, id, kSceneHeight); }
  // Down at (x, y), then `steps` equal moves sideways by dx in all (no release).
  void drag(float x, float y, float dx, int steps = 4, int id = 1) {
    down(x, y, id);
    for (int k = 1; k <= steps; ++k) move(x + dx * static_cast<float>(k) / static_cast<float>(steps), y, id);
  }
  // Frames of 1/30 s until `seconds` have passed.
  void run(float seconds) { this->drawFrames(static_cast<int>(seconds * 30.0f + 0.999f)); }

  static float offsetX(engine::KRTTableView* view) {
    return view->getScrollView()->getContentOffset().x;
  }
  static std::vector<unsigned int> shownIndexes(engine::KRTTableView* view) {
    std::vector<unsigned int> out;
    for (const auto& cell : view->getUsedCells()) out.push_back(cell->getIdx());
    return out;
  }
};

using CarouselFixture = CarouselFixtureT<>;

}  // namespace carouseltest
