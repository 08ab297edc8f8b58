// A GET of a 64 MiB body from the loopback server: through the engine's HTTP client (worker
// thread, completion on the GL thread) against libcurl's plain easy transfer into memory, in the
// same run. Counter "ratio" = client throughput / plain throughput (the goal: at least 0.8).
#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "support/HttpServer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBodySize = 64u << 20;

// Built on the first call and never deleted, so the body is generated once however often the
// benchmark function is run.
testsupport::HttpServer& server() {
  static testsupport::HttpServer* s = [] {
    auto* srv = new testsupport::HttpServer();
    std::string body(kBodySize, '\0');
    // i * 131 alone repeats every 256 bytes; the shifted term moves the pattern on by one every 8
    // KiB, so byte 0 is 0 and byte 8192 is 1.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131u + (i >> 13));
    srv->setBody("/big.bin", std::move(body));
    return srv;
  }();
  return *s;
}

// libcurl takes any return value other than the size it offered as a write error and aborts the
// transfer.
size_t appendToString(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

double plainCurlSeconds(const std::string& url, size_t* received) {
  auto start = std::chrono::steady_clock::now();
  CURL* easy = curl_easy_init();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &appendToString);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  *received = code == CURLE_OK ? body.size() : 0;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The callback writes through references to this frame's locals, so the function returns only
// after it has run.
double clientSeconds(const std::string& url, size_t* received) {
  auto start = std::chrono::steady_clock::now();
  bool done = false;
  auto* request = new engine::HttpRequest();
  request->setRequestType(engine::HttpRequest::Type::GET);
  request->setUrl(url);
  request->setResponseCallback(nullptr, [&](engine::HttpClient*, engine::HttpResponse* r) {
    done = true;
    *received = r->isSucceed() ? r->getResponseData()->size() : 0;
  });
  engine::HttpClient::getInstance()->send(request);
  request->release();
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // The GL thread's frames, run back to back while the worker transfers.
  while (!done) {
    // The completion is delivered from inside this call; a zero step advances no timer's clock.
    scheduler->update(0.0f);
    // Yields the core between polls, at the price of a completion being noticed some 200
    // microseconds late.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HttpGet64MiB(benchmark::State& state) {
  const std::string url = server().url("/big.bin");
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Creates the client ahead of the loop, keeping its setup out of the first timed transfer.
  engine::HttpClient::getInstance();
  double clientTotal = 0, plainTotal = 0;
  for (auto _ : state) {
    size_t a = 0, b = 0;
    double plain = plainCurlSeconds(url, &a);
    double client = clientSeconds(url, &b);
    // A failed transfer reports 0 bytes and a cut one too few; either would pass for a fast run.
    if (a != kBodySize || b != kBodySize) {
      state.SkipWithError("a transfer did not bring the whole body");
      break;
    }
    plainTotal += plain;
    clientTotal += client;
    state.SetIterationTime(client);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBodySize));
  // Still zero when the first pair failed, and the rates below divide by it.
  if (clientTotal > 0) {
    state.counters["client_MiBps"] = state.iterations() * 64.0 / clientTotal;
    state.counters["plain_MiBps"] = state.iterations() * 64.0 / plainTotal;
    // Both sides moved the same bytes, so the throughput ratio is the inverse time ratio: 0.08 s
    // plain against 0.10 s client gives 0.8.
    state.counters["ratio"] = plainTotal / clientTotal;
  }
  engine::HttpClient::destroyInstance();
}

BENCHMARK(BM_HttpGet64MiB)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
