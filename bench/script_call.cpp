// One script-to-native call of the binding pattern (an integer in, an integer out) against a bare
// native function that returns its argument, both called from the same script loop.
//
// BM_BareNative / BM_PatternInstance / BM_PatternStatic report the time of one call
// (ns per call = the benchmark's time / calls). BM_PatternOverBare times both loops in turn
// within each iteration and reports their ratio as the counter "ratio" (target: <= 2).
#include <benchmark/benchmark.h>

#include <jsapi.h>
#include <js/CallAndConstruct.h>

#include <chrono>
#include <string>

#include "engine/base/Ref.h"
#include "engine/script/ClassBinding.h"
#include "engine/script/ScriptHost.h"

namespace {

namespace jsb = engine::jsb;

constexpr int kCallsPerLoop = 10000;

class BenchEcho : public engine::Ref {
 public:
  int echo(int v) { return v; }
  static int echoStatic(int v) { return v; }
};

bool bareNative(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().set(args.get(0));
  return true;
}

const jsb::ClassSpec kEchoSpec = {"Echo", "BenchEcho", "bench/script_call", "js_bench_Echo_"};
const JSFunctionSpec kEchoMethods[] = {JSB_METHOD("echo", BenchEcho, &BenchEcho::echo, 1),
                                       JSB_CTOR_HOOK(BenchEcho), JS_FS_END};
const JSFunctionSpec kEchoStatics[] = {
    JSB_STATIC("echoStatic", BenchEcho, &BenchEcho::echoStatic, 1), JS_FS_END};

void registerBench(JSContext* cx, JS::HandleObject global) {
  jsb::registerClass<BenchEcho>(cx, global, kEchoSpec, jsb::countedConstructor<BenchEcho, 0>,
                                kEchoMethods, kEchoStatics);
  JS_DefineFunction(cx, global, "bare", bareNative, 1, 0);
}

// The host, started once for the process, with the loop functions defined.
engine::ScriptHost* benchHost() {
  static engine::ScriptHost* host = [] {
    engine::ScriptHost* h = engine::ScriptHost::getInstance();
    h->addRegisterCallback(registerBench);
    if (!h->start()) return static_cast<engine::ScriptHost*>(nullptr);
    // The echo object's native is retained so it outlives any frame.
    const std::string loops =
        "var echoObject = new Echo();"
        "function loopBare(n) { var s = 0; for (var i = 0; i < n; i++) s += bare(i); return s; }"
        "function loopInstance(n) { var o = echoObject, s = 0;"
        "  for (var i = 0; i < n; i++) s += o.echo(i); return s; }"
        "function loopStatic(n) { var s = 0; for (var i = 0; i < n; i++) s += Echo.echoStatic(i);"
        "  return s; }";
    if (!h->evalString(loops, "bench.js")) return static_cast<engine::ScriptHost*>(nullptr);
    JS::RootedObject g(h->getGlobalContext(), h->getGlobalObject());
    JS::RootedValue v(h->getGlobalContext());
    JS_GetProperty(h->getGlobalContext(), g, "echoObject", &v);
    if (auto* native = jsb::nativeAs<BenchEcho>(&v.toObject())) native->retain();
    return h;
  }();
  return host;
}

// Runs the script loop `name` over kCallsPerLoop calls; returns its sum (checked by the caller).
double runLoop(const char* name) {
  engine::ScriptHost* host = benchHost();
  JSContext* cx = host->getGlobalContext();
  JS::RootedObject g(cx, host->getGlobalObject());
  JS::RootedValueArray<1> args(cx);
  args[0].setInt32(kCallsPerLoop);
  JS::RootedValue result(cx);
  if (!JS_CallFunctionName(cx, g, name, args, &result)) {
    host->reportPendingException();
    return -1;
  }
  return result.toNumber();
}

void runBenchmark(benchmark::State& state, const char* loop) {
  if (!benchHost()) {
    state.SkipWithError("script host did not start");
    return;
  }
  const double expected = double(kCallsPerLoop) * (kCallsPerLoop - 1) / 2;
  for (int i = 0; i < 3; ++i) runLoop(loop);  // let the JIT tier up first
  for (auto _ : state) {
    double sum = runLoop(loop);
    if (sum != expected) {
      state.SkipWithError("wrong result");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
  state.counters["ns_per_call"] = benchmark::Counter(
      double(state.iterations()) * kCallsPerLoop,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareNative(benchmark::State& state) { runBenchmark(state, "loopBare"); }
void BM_PatternInstance(benchmark::State& state) { runBenchmark(state, "loopInstance"); }
void BM_PatternStatic(benchmark::State& state) { runBenchmark(state, "loopStatic"); }

// Both loops in turn per iteration; the counter is pattern time / bare time.
void BM_PatternOverBare(benchmark::State& state) {
  if (!benchHost()) {
    state.SkipWithError("script host did not start");
    return;
  }
  for (int i = 0; i < 3; ++i) {
    runLoop("loopBare");
    runLoop("loopInstance");
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration bare{}, pattern{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    benchmark::DoNotOptimize(runLoop("loopBare"));
    auto t1 = Clock::now();
    benchmark::DoNotOptimize(runLoop("loopInstance"));
    auto t2 = Clock::now();
    bare += t1 - t0;
    pattern += t2 - t1;
  }
  const double calls = double(state.iterations()) * kCallsPerLoop;
  state.counters["bare_ns"] = std::chrono::duration<double, std::nano>(bare).count() / calls;
  state.counters["pattern_ns"] = std::chrono::duration<double, std::nano>(pattern).count() / calls;
  state.counters["ratio"] =
      std::chrono::duration<double>(pattern).count() / std::chrono::duration<double>(bare).count();
}

BENCHMARK(BM_BareNative);
BENCHMARK(BM_PatternInstance);
BENCHMARK(BM_PatternStatic);
BENCHMARK(BM_PatternOverBare);

}  // namespace

BENCHMARK_MAIN();
