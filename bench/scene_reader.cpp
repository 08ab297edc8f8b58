// Reading a scene file of 1,000 nodes (a layer of 999 nodes, each with a tag, position, anchor,
// size, scale and rotation) into a node tree, against parsing the same XML with pugixml alone
// (the plain way to get at a file's elements). The "ratio" counter of the read is its time over
// the parse's (the target is at most 3). The "nodesFloor" counter is, on the same scale, the parse
// plus making the 1,000 nodes into a tree with nothing set on them. The file is written the plain
// way, so the reader takes its quick pass and no pugixml tree.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <string>

#include "engine/2d/Node.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scenereader/NodeLoaderLibrary.h"
#include "engine/scenereader/SceneReader.h"

namespace {

const std::string& sceneText() {
  static const std::string text = [] {
    std::string s = "<?xml version=\"1.0\"?>\n<lyti version=\"1\">\n<Layer size=\"480,320\">\n";
    for (int i = 1; i < 1000; ++i) {
      s += "  <Node";
      s += " tag=\"" + std::to_string(i) + "\" position=\"" + std::to_string(i % 480) + "," + std::to_string(i % 320) +
           ".5\" anchor=\"0.5,0.5\" size=\"24,24\" scale=\"1.25\" rotation=\"" + std::to_string(i % 360) + "\"";
      s += "/>\n";
    }
    s += "</Layer>\n</lyti>\n";
    return s;
  }();
  return text;
}

void parseOnly(const std::string& text) {
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  benchmark::DoNotOptimize(r.status);
  benchmark::DoNotOptimize(doc.first_child().name());
}

void readScene(engine::SceneReader* reader, const std::string& text) {
  engine::Node* root = reader->readNodeGraphFromData(text.data(), text.size(), "bench.lyti");
  if (!root || root->getChildrenCount() != 999) std::abort();
  benchmark::DoNotOptimize(root);
}

// The frame's end: the tree goes (not part of the read).
void dropTree() { engine::AutoreleasePool::getInstance()->clear(); }

engine::SceneReader* makeReader() {
  engine::Director::getInstance()->setWinSizeInPoints(engine::Size(480, 320));
  auto* reader = new engine::SceneReader(engine::NodeLoaderLibrary::newDefaultLibrary());
  engine::AutoreleasePool::getInstance()->clear();
  return reader;
}

// Alternating batches, best of each, so a busy moment of the machine hits both alike.
double ratioAgainstParse(engine::SceneReader* reader, const std::string& text) {
  double bestRead = 1e30, bestParse = 1e30;
  for (int batch = 0; batch < 30; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    parseOnly(text);
    auto t1 = std::chrono::steady_clock::now();
    readScene(reader, text);
    auto t2 = std::chrono::steady_clock::now();
    dropTree();
    bestParse = std::min(bestParse, std::chrono::duration<double>(t1 - t0).count());
    bestRead = std::min(bestRead, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestRead / bestParse;
}

// The parse, then one plain node per element, added to the node of its parent element.
void parseAndMakeNodes(const std::string& text) {
  pugi::xml_document doc;
  pugi::xml_parse_result r = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r) std::abort();
  engine::Node* layer = engine::Node::create();
  for (pugi::xml_node e = doc.document_element().first_child().first_child(); e; e = e.next_sibling())
    if (e.type() == pugi::node_element) layer->addChild(engine::Node::create());
  if (layer->getChildrenCount() != 999) std::abort();
  benchmark::DoNotOptimize(layer);
}

double nodesFloorAgainstParse(const std::string& text) {
  double bestFloor = 1e30, bestParse = 1e30;
  for (int batch = 0; batch < 30; ++batch) {
    auto t0 = std::chrono::steady_clock::now();
    parseOnly(text);
    auto t1 = std::chrono::steady_clock::now();
    parseAndMakeNodes(text);
    auto t2 = std::chrono::steady_clock::now();
    dropTree();
    bestParse = std::min(bestParse, std::chrono::duration<double>(t1 - t0).count());
    bestFloor = std::min(bestFloor, std::chrono::duration<double>(t2 - t1).count());
  }
  return bestFloor / bestParse;
}

void BM_ReadSceneFile(benchmark::State& state) {
  engine::SceneReader* reader = makeReader();
  const std::string& text = sceneText();
  for (auto _ : state) {
    readScene(reader, text);
    state.PauseTiming();
    dropTree();
    state.ResumeTiming();
  }
  state.counters["nodes"] = 1000;
  state.counters["ratio"] = ratioAgainstParse(reader, text);
  state.counters["nodesFloor"] = nodesFloorAgainstParse(text);
  reader->release();
}

void BM_PugixmlParseOnly(benchmark::State& state) {
  const std::string& text = sceneText();
  for (auto _ : state) parseOnly(text);
}

BENCHMARK(BM_ReadSceneFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
