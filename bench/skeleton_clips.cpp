// 200 clips of 20 parts each advanced through their clip actions for one 1/30 s frame (each
// clip action stepped as the action manager steps it, which steps the clip and applies the frame
// to its part sprites), against a loop that writes the same number of matrices and opacities
// from the same frame records into a flat array. The "ratio" counter is the clips' time over the
// loop's (the target is at most 10); "allocs_per_frame" counts heap allocations per frame once
// the part-sprite pool is warm (the target is 0).
//
// BM_AdvanceClipsThroughActionManager runs the same frame through the engine's action manager,
// for the whole engine path; its allocations are the manager's own.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "Classes/skeleton/VexaMovieAction.h"
#include "Classes/skeleton/VexaMovieClip.h"
#include "Classes/skeleton/VexaSpriteNode.h"
#include "Classes/skeleton/ZynSkeletonMgr.h"
#include "engine/actions/ActionInterval.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLView.h"
#include "engine/renderer/ShaderCache.h"
#include "support/AllocationCounter.h"
#include "support/PngWriter.h"
#include "support/SkeletonBuilder.h"

// The replacements pair malloc with free; GCC takes the replaced new for a mismatch with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
TESTSUPPORT_DEFINE_COUNTING_ALLOCATOR()

namespace {

namespace fs = std::filesystem;
using testsupport::FrameValues;
using testsupport::SkeletonBuilder;

constexpr int kClips = 200;
constexpr int kParts = 20;
constexpr int kFrames = 720;  // 20 s at 36 frames a second: the action never ends in a run
constexpr float kDt = 1.0f / 30.0f;

struct Scene {
  std::string root;
  engine::GLView* view = nullptr;
  std::vector<VexaMovieClip*> clips;
  std::vector<engine::Action*> actions;  // each clip's running clip action (retained)
  const _ActionInfo* action = nullptr;  // the frame records, for the baseline
};

Scene& scene() {
  static Scene s = [] {
    Scene sc;
    sc.root = (fs::temp_directory_path() / ("bench_skeleton_clips_" + std::to_string(::getpid()))).string() + "/";
    fs::create_directories(sc.root);
    auto* files = engine::FileUtils::getInstance();
    files->setDefaultResourceRootPath(sc.root);
    files->setSearchPaths({});
    sc.view = engine::GLView::create(64, 64);
    if (!sc.view) {
      std::fprintf(stderr, "bench_skeleton_clips: no GL context\n");
      std::exit(1);
    }
    sc.view->retain();
    engine::Director::getInstance()->setOpenGLView(sc.view);
    engine::ShaderCache::getInstance()->loadDefaultShaders();

    std::mt19937 rng(11);
    auto any = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    SkeletonBuilder b;
    for (int p = 0; p < kParts; ++p) b.symbol(static_cast<uint8_t>(p), 1, 1, any(0, 16), any(0, 16));
    b.action("walk", kFrames);
    for (int p = 0; p < kParts; ++p) {
      b.track(static_cast<uint8_t>(p), static_cast<uint8_t>(p));
      for (int i = 0; i < kFrames; ++i)
        b.frame(FrameValues{}
                    .matrix(any(-1000, 1000), any(-1000, 1000), any(-1000, 1000), any(-1000, 1000), any(-80000, 80000),
                            any(-80000, 80000))
                    .opacity(any(0, 1000)));
      ZynSkeletonMgr::sharedSkeletonMgr()->AddSkeletonPart(1, p);
      char name[64];
      std::snprintf(name, sizeof name, "npc/textrue/1/1/%d_1_1.png", p);
      fs::create_directories(fs::path(sc.root + name).parent_path());
      testsupport::writePng(sc.root + name, 8, 8, testsupport::fillRgba(8, 8, {200, 100, 50, 255}));
    }
    b.writeSkeleton(sc.root, 1);

    for (int i = 0; i < kClips; ++i) {
      VexaMovieClip* clip = VexaMovieClip::create(1, false);
      clip->retain();
      clip->onEnter();
      engine::Action* action = engine::RepeatForever::create(VexaMovieAction::create(clip, "walk"));
      action->retain();
      clip->runAction(action);
      sc.clips.push_back(clip);
      sc.actions.push_back(action);
    }
    sc.action = sc.clips.front()->getCurrentActionInfo();
    engine::AutoreleasePool::getInstance()->clear();
    return sc;
  }();
  return s;
}

// One frame: every clip action stepped with the frame's dt, as the action manager does.
void advanceClips() {
  for (engine::Action* action : scene().actions) action->step(kDt);
}

void advanceThroughActionManager() { engine::Director::getInstance()->getActionManager()->update(kDt); }

struct FlatPart {
  float a, b, c, d, tx, ty;
  uint8_t opacity;
};

// The baseline: what the clips write per frame (a matrix and an opacity per part), from the
// same records, into one flat array.
void writeFlat(const _ActionInfo& action, std::vector<FlatPart>& out, unsigned frame) {
  FlatPart* o = out.data();
  for (int c = 0; c < kClips; ++c) {
    for (const _PartInfo& track : action.parts) {
      const _FrameInfo& f = track.frames[frame];
      float v = f.alpha * 255.0f;
      *o++ = FlatPart{f.a, -f.b, -f.c, f.d, f.tx * 0.5f, -f.ty * 0.5f,
                      static_cast<uint8_t>(v <= 0.0f ? 0.0f : v >= 255.0f ? 255.0f : v)};
    }
  }
  benchmark::DoNotOptimize(out.data());
  benchmark::ClobberMemory();
}

double ratioAgainstFlatLoop(Scene& s) {
  std::vector<FlatPart> out(static_cast<size_t>(kClips) * kParts);
  double bestClips = 1e30, bestFlat = 1e30;
  unsigned frame = 0;
  for (int batch = 0; batch < 15; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) writeFlat(*s.action, out, (frame++) % kFrames);
    auto t1 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) advanceClips();
    auto t2 = std::chrono::steady_clock::now();
    bestFlat = std::min(bestFlat, std::chrono::duration<double>(t1 - t0).count());
    bestClips = std::min(bestClips, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestClips / bestFlat;
}

void BM_AdvanceClips(benchmark::State& state) {
  Scene& s = scene();
  for (int i = 0; i < 5; ++i) advanceClips();  // warm: every part sprite exists
  for (auto _ : state) advanceClips();
  // Allocations over a run of frames once warm.
  const int frames = 60;
  testsupport::AllocationScope scope;
  for (int i = 0; i < frames; ++i) advanceClips();
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / frames;
  state.counters["ratio"] = ratioAgainstFlatLoop(s);
  state.counters["parts"] = static_cast<double>(kClips * kParts);
}

void BM_AdvanceClipsThroughActionManager(benchmark::State& state) {
  scene();
  for (int i = 0; i < 5; ++i) advanceThroughActionManager();
  for (auto _ : state) advanceThroughActionManager();
  const int frames = 60;
  testsupport::AllocationScope scope;
  for (int i = 0; i < frames; ++i) advanceThroughActionManager();
  state.counters["allocs_per_frame"] = static_cast<double>(scope.count()) / frames;
}

void BM_FlatMatrices(benchmark::State& state) {
  Scene& s = scene();
  std::vector<FlatPart> out(static_cast<size_t>(kClips) * kParts);
  unsigned frame = 0;
  for (auto _ : state) writeFlat(*s.action, out, (frame++) % kFrames);
}

BENCHMARK(BM_AdvanceClips)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdvanceClipsThroughActionManager)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FlatMatrices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
