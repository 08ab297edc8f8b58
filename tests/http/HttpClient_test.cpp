// The engine's HTTP client against the loopback server: GET attempts with time-outs, resume and
// status rules, POST, ordering, completions on the GL thread, and a prompt stop.
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "support/HttpServer.h"
#include "support/TcpPeer.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <cstdint>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using engine::Director;
using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using testsupport::HttpServer;
using testsupport::HttpStep;
using namespace std::chrono_literals;

namespace {

// Short attempts keep the time-out cases quick; the default stays 10 s.
constexpr long kTestAttemptMs = 250;

// A fixed linear congruential generator: the same n gives the same bytes, so a test can compare
// the received body with a second copy. Unsigned arithmetic wraps by definition. The top byte is
// taken because the low bits of such a generator repeat after a few steps. The first x is
// 3554416254, whose top byte is 211. Bytes that do not simply repeat make a piece that is lost,
// doubled or shifted on resume show up.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = static_cast<char>(x >> 24);
  }
  return s;
}

// Holds what a completion saw, copied out of the response. The defaults describe a request that
// never completed, and a status of 0 stands for a transfer that got no answer at all.
struct Outcome {
  bool done = false;
  bool ok = false;
  long status = 0;
  std::string body;
  std::string error;
  std::string tag;
  std::thread::id thread;
};

// The server is a member of the fixture, so it is built before SetUp and destroyed after TearDown.
// The client has therefore stopped before the server it talks to goes away.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client = HttpClient::getInstance();
    client->setGetAttemptTimeoutMsForTests(kTestAttemptMs);
  }
  // The client is a singleton; destroying it after each test keeps a time-out or a queued request
  // of one test from reaching the next.
  void TearDown() override { HttpClient::destroyInstance(); }

  // Sends a request whose completion fills `out`.
  void send(HttpRequest::Type type, const std::string& url, std::shared_ptr<Outcome> out,
            const std::string& body = {}, std::vector<std::string> headers = {}, const std::string& tag = {}) {
    auto* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setTag(tag);
    request->setHeaders(std::move(headers));
    // The size is passed along with the pointer, so a body may hold zero bytes. An empty body sets
    // no request data.
    if (!body.empty()) request->setRequestData(body.data(), body.size());
    // The lambda holds its own share of the Outcome, so the record stays valid for the callback
    // even when the caller has given up waiting. The body is copied, since the response does not
    // outlive the completion for long.
    request->setResponseCallback(nullptr, [out](HttpClient*, HttpResponse* r) {
      out->done = true;
      out->ok = r->isSucceed();
      out->status = r->getResponseCode();
      out->body.assign(r->getResponseData()->begin(), r->getResponseData()->end());
      out->error = r->getErrorText();
      out->tag = r->getHttpRequest()->getTag();
      out->thread = std::this_thread::get_id();
    });
    client->send(request);
    // This gives up the reference that came with new. From here on the request lives by the
    // reference the client took in send.
    request->release();
  }

  // Runs frames until `done` holds or the time is up; waiting here is for the worker's I/O.
  template <class Pred>
  bool pumpUntil(Pred done, std::chrono::milliseconds limit = 20s) {
    // Completions run inside mainLoop, so a wait that merely slept would never see one. The
    // condition is tested before the first frame and again after the last one that fits, and a
    // false result means that the time ran out.
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // EXPECT is used because ASSERT needs a function that returns void. After a time-out the caller
  // gets the default Outcome, with ok false and status 0, and its own checks go on from there.
  Outcome get(const std::string& url) {
    auto out = std::make_shared<Outcome>();
    send(HttpRequest::Type::GET, url, out);
    EXPECT_TRUE(pumpUntil([&] { return out->done; })) << "no completion for " << url;
    return *out;
  }

  HttpServer server;
  HttpClient* client = nullptr;
};

// -------------------------------------------------------------------------------------------
// GET outcomes, one scripted server path per case
// -------------------------------------------------------------------------------------------

struct GetCase {
  // The steps answer the first attempts in order and "then" answers the ones after them. The count
  // of attempts is the number of requests the server saw, so it includes resumed attempts and
  // followed redirects.
  const char* name;
  size_t bodySize;
  std::vector<HttpStep> steps;
  HttpStep then;
  bool ok;
  size_t attempts;
  long status;
  const char* errorPart;  // part of the error text on failure
};

// Without a PrintTo, googletest would print the parameter as raw bytes. It has to stand in the
// namespace of the type to be found.
void PrintTo(const GetCase& c, std::ostream* os) { *os << c.name; }

class HttpGetCases : public HttpClientTest, public ::testing::WithParamInterface<GetCase> {};

TEST_P(HttpGetCases, OutcomeAttemptsAndBody) {
  const GetCase& c = GetParam();
  const std::string bytes = pattern(c.bodySize);
  server.setBody("/f", bytes);
  server.setSteps("/f", c.steps, c.then);

  Outcome o = get(server.url("/f"));

  EXPECT_EQ(o.ok, c.ok) << "error text: " << o.error;
  EXPECT_EQ(server.attempts("/f"), c.attempts);
  EXPECT_EQ(o.status, c.status);
  if (c.ok) {
    EXPECT_EQ(o.body.size(), bytes.size());
    // The bodies are compared inside EXPECT_TRUE so that a mismatch prints one line and not two
    // bodies of thousands of bytes.
    EXPECT_TRUE(o.body == bytes) << "the body is not the served bytes";
    // A success must carry no error text, even when earlier attempts timed out or were reset.
    EXPECT_EQ(o.error, "");
  } else {
    EXPECT_NE(o.error.find(c.errorPart), std::string::npos) << "error text: " << o.error;
  }
}

std::vector<HttpStep> repeat(HttpStep s, size_t n) { return std::vector<HttpStep>(n, s); }

// The status is that of the last answer, so a resumed success ends with 206 and not 200. In
// TwelveProductiveTimeouts twelve attempts bring 12 * 1500 = 18000 bytes and the thirteenth the
// other 12000. A drip of one byte per 50 ms gives about 5 bytes per attempt of 250 ms, far below
// the 1 KiB that clears the count. Error parts such as "imed out" and "edirect" lack their first
// letter so that its case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpGetCases,
    ::testing::Values(
        GetCase{"Plain", 5000, {}, HttpStep::serve(), true, 1, 200, ""},
        GetCase{"EmptyBody", 0, {HttpStep::emptyBody()}, HttpStep::serve(), true, 1, 200, ""},
        GetCase{"StalledSliceThenPartial", 20000, {HttpStep::stallMidBody(7000)}, HttpStep::serve(), true, 2, 206, ""},
        GetCase{"ResetMidBodyResumes", 20000, {HttpStep::resetMidBody(6000)}, HttpStep::serve(), true, 2, 206, ""},
        // Time-outs that brought at least 1 KiB start the count again, so more than ten attempts
        // finish.
        GetCase{"TwelveProductiveTimeouts", 30000, repeat(HttpStep::stallMidBody(1500), 12), HttpStep::serve(), true, 13, 206, ""},
        // A productive time-out clears the count: 5 empty + 9 empty attempts around it do not end it.
        GetCase{"ProductiveTimeoutClearsTheCount", 3000,
                [] {
                  // The count of empty attempts goes to 5, is cleared, climbs to 9 and stops one
                  // short of the limit when the next attempt is served: 5 + 1 + 9 + 1 = 16
                  // attempts. Without the clearing, the fifth stall after the slice would be the
                  // tenth and end the transfer.
                  auto s = repeat(HttpStep::stallBeforeHeaders(), 5);
                  // Exactly 1024 bytes, the smallest slice that still counts as productive.
                  s.push_back(HttpStep::stallMidBody(1024));
                  for (int i = 0; i < 9; ++i) s.push_back(HttpStep::stallBeforeHeaders());
                  return s;
                }(),
                HttpStep::serve(), true, 16, 206, ""},
        // A receive error counts even when it brought bytes: ten resets in a row end the transfer.
        GetCase{"TenResetsEndTheTransfer", 20000, repeat(HttpStep::resetMidBody(100), 12), HttpStep::serve(), false, 10, 206,
                "Recv failure"},
        GetCase{"NineEmptyStallsThenServed", 100, repeat(HttpStep::stallBeforeHeaders(), 9), HttpStep::serve(), true, 10, 200, ""},
        GetCase{"TenEmptyStallsFail", 100, repeat(HttpStep::stallBeforeHeaders(), 12), HttpStep::serve(), false, 10, 0, "imed out"},
        // A drip brings a few bytes into every attempt: each counts as unproductive, so the
        // transfer ends after ten attempts instead of lasting as long as the server drips.
        GetCase{"DripEndsAfterTenAttempts", 600, {}, HttpStep::trickle(1, 50ms), false, 10, 206, "imed out"},
        GetCase{"NotFoundNoRetry", 100, {HttpStep::withStatus(404, "gone")}, HttpStep::serve(), false, 1, 404, "404"},
        GetCase{"ServerErrorNoRetry", 100, {HttpStep::withStatus(500, "boom")}, HttpStep::serve(), false, 1, 500, "500"},
        GetCase{"NoContentIsNotSuccess", 100, {HttpStep::withStatus(204)}, HttpStep::serve(), false, 1, 204, "204"},
        GetCase{"IgnoredRangeFails", 20000, {HttpStep::stallMidBody(5000), HttpStep::ignoreRange()}, HttpStep::serve(), false, 2, 200, "range"},
        GetCase{"ResumeAnsweredWithErrorFails", 20000, {HttpStep::stallMidBody(5000), HttpStep::withStatus(503, "busy")}, HttpStep::serve(), false, 2, 503, "range"},
        GetCase{"RedirectFollowed", 4000, {HttpStep::redirect("/f", 302)}, HttpStep::serve(), true, 2, 200, ""},
        GetCase{"RedirectLoopBounded", 10, repeat(HttpStep::redirect("/f", 302), 50), HttpStep::serve(), false,
                static_cast<size_t>(HttpClient::kMaxRedirects) + 1, 302, "edirect"},
        GetCase{"RedirectToFileRefused", 10, {HttpStep::redirect("file:///etc/passwd", 302)}, HttpStep::serve(), false, 1, 302, ""}),
    [](const ::testing::TestParamInfo<GetCase>& info) { return std::string(info.param.name); });

// The error text of a failed transfer is its last error's, never one left from a hop that was
// recovered from. Here the first two redirects keep their connection open and reset it when
// the client reuses it for the next hop (the client retries those on a fresh connection); then
// the redirects go on until the client's limit ends the transfer.
TEST_F(HttpClientTest, ErrorTextAfterARedirectLoopIsTheRedirectLimitsNotAnEarlierHopsReset) {
  testsupport::TcpPeer peer;
  // The header block is left open, without its final blank line, so that a "Connection: close" can
  // be added below. The zero Content-Length tells the client that the answer is complete, which
  // lets it use the same connection for the next hop.
  const std::string redirect = "HTTP/1.1 302 Found\r\nLocation: /f\r\nContent-Length: 0\r\n";
  std::atomic<bool> stop{false};
  std::thread serverThread([&] {
    for (int connection = 0; connection < 40 && !stop; ++connection) {
      if (!peer.accept(2000)) return;
      std::string request = peer.read(1, 2000);
      // TCP may deliver the request in pieces, so reading goes on until the blank line that ends
      // the headers. An empty read means that nothing more is coming and ends the wait.
      while (request.find("\r\n\r\n") == std::string::npos && !stop) {
        std::string more = peer.read(1, 2000);
        if (more.empty()) break;
        request += more;
      }
      if (connection < 2) {
        peer.write(redirect + "\r\n");
        // Waiting for the first byte of the next request makes sure the client has already reused
        // the connection. A reset sent earlier could be noticed before the reuse, and the case
        // under test would not arise.
        peer.read(1, 2000);  // the next hop's request on the kept connection
        peer.reset();
      } else {
        // Closing after each answer makes the client open a new connection for the next hop, so no
        // further resets mix in and the redirect limit is what ends the transfer.
        peer.write(redirect + "Connection: close\r\n\r\n");
        peer.close();
      }
    }
  });
  Outcome o = get("http://127.0.0.1:" + std::to_string(peer.port()) + "/f");
  stop = true;
  // The thread uses peer, stop and redirect from this function, so it must end before they go. A
  // std::thread destroyed while still joinable would also end the whole process.
  serverThread.join();
  EXPECT_FALSE(o.ok);
  EXPECT_EQ(o.status, 302);
  EXPECT_NE(o.error.find("edirect"), std::string::npos) << "error text: " << o.error;
  EXPECT_EQ(o.error.find("Recv failure"), std::string::npos) << "error text: " << o.error;
}

// A response body is bounded by the request's maximum body size: an answer that brings more
// fails, and no more than the limit is ever held.
struct BodyLimitCase {
  const char* label;
  size_t bodySize;  // bytes the path holds
  HttpStep step;
  size_t limit;
  bool ok;
};
void PrintTo(const BodyLimitCase& c, std::ostream* os) { *os << c.label; }

class HttpBodyLimitCases : public HttpClientTest, public ::testing::WithParamInterface<BodyLimitCase> {};

// The two locals captured here are written by a completion, and completions run inside the frames
// of pumpUntil below, while this function is still active.
TEST_P(HttpBodyLimitCases, AnswerBeyondTheLimitFails) {
  const BodyLimitCase& c = GetParam();
  server.setBody("/f", pattern(c.bodySize));
  server.setSteps("/f", {c.step});
  auto out = std::make_shared<Outcome>();
  size_t heldOnFailure = 0;
  auto* request = new HttpRequest();
  request->setRequestType(HttpRequest::Type::GET);
  request->setUrl(server.url("/f"));
  request->setMaxBodySize(c.limit);
  request->setResponseCallback(nullptr, [out, &heldOnFailure](HttpClient*, HttpResponse* r) {
    out->done = true;
    out->ok = r->isSucceed();
    out->error = r->getErrorText();
    heldOnFailure = r->getResponseData()->size();
  });
  client->send(request);
  request->release();
  ASSERT_TRUE(pumpUntil([&] { return out->done; }));
  EXPECT_EQ(out->ok, c.ok) << "error text: " << out->error;
  // This holds for both results: a success may hold exactly the limit, and a failure must not have
  // kept the piece that went past it.
  EXPECT_LE(heldOnFailure, c.limit);
  if (!c.ok) {
    // The text has to name the limit itself, for example "exceeds the limit of 100000", so that a
    // log shows which bound was hit.
    EXPECT_NE(out->error.find("exceeds the limit of " + std::to_string(c.limit)), std::string::npos)
        << "error text: " << out->error;
    EXPECT_EQ(server.attempts("/f"), 1u) << "a body over the limit is not fetched again";
  }
}

// The first case sends no length, so the client has to count what arrives to stop at 1 MiB; the
// second declares 300000 bytes against 100000. A body of exactly 100000 passes, so the limit is
// inclusive. A limit of 0 is a real limit that an empty body meets, not a way to switch the check
// off.
INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpBodyLimitCases,
    ::testing::Values(
        BodyLimitCase{"EndlessBodyWithoutLength", 0, HttpStep::endlessBody(size_t(64) << 20), size_t(1) << 20, false},
        BodyLimitCase{"LongerBodyWithLength", 300000, HttpStep::serve(), 100000, false},
        BodyLimitCase{"BodyOfExactlyTheLimit", 100000, HttpStep::serve(), 100000, true},
        BodyLimitCase{"EmptyBodyUnderAZeroLimit", 0, HttpStep::emptyBody(), 0, true}),
    [](const ::testing::TestParamInfo<BodyLimitCase>& info) { return std::string(info.param.label); });

// A request with a body sink: the pieces reach the sink in order (a resumed attempt goes on
// after the bytes already given), the response data stays empty, the limit counts what the sink
// took, and a sink that refuses a piece fails the transfer without another attempt.
struct SinkCase {
  const char* label;
  std::vector<HttpStep> steps;
  size_t limit;
  size_t refuseAfter;  // the sink refuses the piece that would take it past this many bytes
  bool ok;
  const char* errorPart;  // in the error text of a failure
  size_t attempts;
};

void PrintTo(const SinkCase& c, std::ostream* os) { *os << c.label; }

class HttpBodySinkCases : public HttpClientTest, public ::testing::WithParamInterface<SinkCase> {};

TEST_P(HttpBodySinkCases, PiecesGoToTheSinkInOrder) {
  const SinkCase& c = GetParam();
  const std::string bytes = pattern(300000);
  server.setBody("/f", bytes);
  server.setSteps("/f", c.steps);
  auto out = std::make_shared<Outcome>();
  auto taken = std::make_shared<std::string>();
  // It starts at 1 so that the check for 0 below cannot pass unless the completion really wrote
  // the size.
  size_t heldInResponse = 1;
  auto* request = new HttpRequest();
  request->setRequestType(HttpRequest::Type::GET);
  request->setUrl(server.url("/f"));
  request->setMaxBodySize(c.limit);
  const size_t refuseAfter = c.refuseAfter;
  request->setBodySink([taken, refuseAfter](const char* data, size_t size) {
    // A piece is refused whole, so the sink can stop well below refuseAfter. The amount taken
    // depends on how the network cuts the body, which is why the test compares a prefix and not a
    // fixed size.
    if (taken->size() + size > refuseAfter) return false;
    taken->append(data, size);
    return true;
  });
  request->setResponseCallback(nullptr, [out, &heldInResponse](HttpClient*, HttpResponse* r) {
    out->done = true;
    out->ok = r->isSucceed();
    out->error = r->getErrorText();
    heldInResponse = r->getResponseData()->size();
  });
  client->send(request);
  request->release();
  ASSERT_TRUE(pumpUntil([&] { return out->done; }));
  EXPECT_EQ(out->ok, c.ok) << "error text: " << out->error;
  EXPECT_EQ(heldInResponse, 0u);
  if (c.ok) {
    EXPECT_TRUE(*taken == bytes) << "the sink took " << taken->size() << " bytes";
  } else {
    EXPECT_NE(out->error.find(c.errorPart), std::string::npos) << "error text: " << out->error;
    // Even a failed transfer may not hand over a byte out of place: what was taken has to match
    // the start of the body.
    EXPECT_TRUE(bytes.compare(0, taken->size(), *taken) == 0) << "what the sink took is the body's start";
  }
  EXPECT_EQ(server.attempts("/f"), c.attempts);
}

// In StalledThenResumed the sink has 70000 bytes when the first attempt ends, and the second has
// to go on with the remaining 230000; starting over would give the sink the first part twice. In
// OverTheLimit the sink would accept anything, so the failure comes from the limit alone.
INSTANTIATE_TEST_SUITE_P(
    Loopback, HttpBodySinkCases,
    ::testing::Values(
        SinkCase{"Served", {}, HttpRequest::kDefaultMaxBodySize, SIZE_MAX, true, "", 1},
        SinkCase{"StalledThenResumed", {HttpStep::stallMidBody(70000)}, HttpRequest::kDefaultMaxBodySize, SIZE_MAX, true,
                 "", 2},
        SinkCase{"ResetThenResumed", {HttpStep::resetMidBody(90000)}, HttpRequest::kDefaultMaxBodySize, SIZE_MAX, true,
                 "", 2},
        SinkCase{"SinkRefuses", {}, HttpRequest::kDefaultMaxBodySize, 100000, false, "the body could not be taken", 1},
        SinkCase{"OverTheLimit", {}, 200000, SIZE_MAX, false, "exceeds the limit of 200000", 1}),
    [](const ::testing::TestParamInfo<SinkCase>& info) { return std::string(info.param.label); });

// This request is never sent, so the reference from new is the one to give back. The check against
// 64 MiB is a lower bound: the default may grow without breaking the test.
TEST(HttpRequestTest, RequestsWithoutALimitGetAGenerousOne) {
  auto* request = new HttpRequest();
  EXPECT_EQ(request->getMaxBodySize(), HttpRequest::kDefaultMaxBodySize);
  EXPECT_GE(HttpRequest::kDefaultMaxBodySize, size_t(64) << 20);
  request->release();
}

TEST_F(HttpClientTest, StalledSliceResumesFromTheBytesReceived) {
  const std::string bytes = pattern(20000);
  server.setBody("/f", bytes);
  server.setSteps("/f", {HttpStep::stallMidBody(7000)});
  // The capture has to exist before the request starts, or the lines logged during the transfer
  // would be missed.
  android_log::Capture log;

  Outcome o = get(server.url("/f"));

  ASSERT_TRUE(o.ok) << o.error;
  auto reqs = server.requests("/f");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_FALSE(reqs[0].hasHeader("range"));
  // Offsets in a Range header count from zero, so after 7000 bytes (0 to 6999) the next one wanted
  // is 7000. The open end asks for all the rest.
  EXPECT_EQ(reqs[1].header("range"), "bytes=7000-");
  // A time-out that brought bytes is not an empty one.
  EXPECT_FALSE(log.contains("ERROR : http get empty error"));
}

TEST_F(HttpClientTest, SlowLinkMovingOverAKibibyteAnAttemptResumesPastTenAttempts) {
  const std::string bytes = pattern(40000);
  server.setBody("/slow", bytes);
  // About five pieces of 600 bytes reach each attempt before its time-out.
  server.setSteps("/slow", {}, HttpStep::trickle(600, 50ms));

  Outcome o = get(server.url("/slow"));

  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_TRUE(o.body == bytes);
  EXPECT_EQ(o.status, 206);
  // Five pieces of 600 bytes are about 3000 per attempt, so 40000 bytes need some 14 attempts.
  // That is past ten, and it works because each attempt beats 1 KiB and starts the count again.
  // The exact number depends on timing, so just the lower bound is checked.
  EXPECT_GT(server.attempts("/slow"), 10u);
}

TEST_F(HttpClientTest, DripFailsAndTheRequestQueuedBehindItIsServed) {
  // One byte every 50 ms would take 30 s; ten attempts of 250 ms end it.
  server.setBody("/drip", pattern(600));
  server.setSteps("/drip", {}, HttpStep::trickle(1, 50ms));
  server.setBody("/next", "next");
  auto drip = std::make_shared<Outcome>();
  auto next = std::make_shared<Outcome>();
  send(HttpRequest::Type::GET, server.url("/drip"), drip);
  send(HttpRequest::Type::GET, server.url("/next"), next);

  // The limit of 12 s lies between the 2.5 s that ten attempts need and the 30 s of a full drip. A
  // client that let the drip run to its end would fail here.
  ASSERT_TRUE(pumpUntil([&] { return next->done; }, 12s)) << "the request behind the drip was not served";
  // Requests are served in the order they were sent, so once the second is done the first must
  // have been reported as well.
  EXPECT_TRUE(drip->done);
  EXPECT_FALSE(drip->ok);
  EXPECT_LT(drip->body.size(), 600u);
  EXPECT_EQ(server.attempts("/drip"), 10u);
  EXPECT_TRUE(next->ok) << next->error;
  EXPECT_EQ(next->body, "next");
}

TEST_F(HttpClientTest, SlowLinkArrivesInSlicesAndEndsWithPartialContent) {
  const std::string bytes = pattern(4000);
  server.setBody("/slow", bytes);
  // Each attempt times out after a few pieces; every attempt trickles.
  server.setSteps("/slow", {}, HttpStep::trickle(400, 100ms));

  Outcome o = get(server.url("/slow"));

  ASSERT_TRUE(o.ok) << o.error;
  EXPECT_TRUE(o.body == bytes);
  EXPECT_EQ(o.status, 206);
  EXPECT_GE(server.attempts("/slow"), 2u);
}

TEST_F(HttpClientTest, EmptyTimeoutsAreCountedInTheLog) {
  server.setBody("/f", "x");
  server.setSteps("/f", repeat(HttpStep::stallBeforeHeaders(), 10));
  android_log::Capture log;

  Outcome o = get(server.url("/f"));

  EXPECT_FALSE(o.ok);
  // The position stays 0 because no attempt brought a byte. The failures are numbered from 1, so
  // the tenth line is the last and an eleventh would mean one attempt too many.
  EXPECT_TRUE(log.has("ERROR : http get empty error pos = 0 and fail = 1"));
  EXPECT_TRUE(log.has("ERROR : http get empty error pos = 0 and fail = 10"));
  EXPECT_FALSE(log.contains("fail = 11"));
  EXPECT_TRUE(log.has("ERROR : http get fail error code = 28"));
}

TEST_F(HttpClientTest, StatusFailureIsLoggedWithTheCodeAndStatus) {
  server.setSteps("/missing", {HttpStep::withStatus(404)});
  android_log::Capture log;
  Outcome o = get(server.url("/missing"));
  EXPECT_FALSE(o.ok);
  // The error code is 0 because the transfer itself went well; it is the status that makes the
  // request fail.
  EXPECT_TRUE(log.has("ERROR : http get fail error code = 0 and responseCode = 404"));
}

TEST_F(HttpClientTest, OnlyHttpAndHttpsAreSpoken) {
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/"}) {
    Outcome o = get(url);
    EXPECT_FALSE(o.ok) << url;
    EXPECT_FALSE(o.error.empty()) << url;
  }
  // The refusal has to come before anything is sent, so the loopback server must have seen no
  // request from this test.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpClientTest, DefaultAttemptTimeoutIsTenSeconds) {
  // SetUp shortened the time-out of the first instance, so a new one is needed to see the default.
  // TearDown destroys whichever instance exists by then.
  HttpClient::destroyInstance();
  EXPECT_EQ(HttpClient::getInstance()->getGetAttemptTimeoutMs(), 10000);
  EXPECT_EQ(HttpClient::kGetAttemptTimeoutMs, 10000);
}

// -------------------------------------------------------------------------------------------
// POST
// -------------------------------------------------------------------------------------------

struct PostCase {
  const char* name;
  HttpStep step;
  bool ok;
};

void PrintTo(const PostCase& c, std::ostream* os) { *os << c.name; }

class HttpPostCases : public HttpClientTest, public ::testing::WithParamInterface<PostCase> {};

TEST_P(HttpPostCases, SucceedsOnlyOn200AndIsNotRetried) {
  server.setBody("/report", "thanks");
  server.setSteps("/report", {GetParam().step});
  auto out = std::make_shared<Outcome>();
  // The length of 16 is given because the text holds a zero byte: 14 characters, the zero and the
  // z. Built without it, the string would end at the zero, and the check of the sent body could
  // not show a cut.
  const std::string form = std::string("errorMsg=a&b=c\0z", 16);
  send(HttpRequest::Type::POST, server.url("/report"), out, form, {"X-Test: 1"});
  ASSERT_TRUE(pumpUntil([&] { return out->done; }));

  EXPECT_EQ(out->ok, GetParam().ok) << out->error;
  if (!GetParam().ok) {
    EXPECT_FALSE(out->error.empty());
  }
  auto reqs = server.requests("/report");
  // Exactly one request, whatever the answer: repeating a POST could deliver the same report
  // twice.
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_TRUE(reqs[0].body == form) << "body sent: " << reqs[0].body;
  EXPECT_EQ(reqs[0].header("x-test"), "1");
}

// Created is the telling row: 201 is a success in HTTP, but here a request succeeds with 200 and
// nothing else.
INSTANTIATE_TEST_SUITE_P(Loopback, HttpPostCases,
                         ::testing::Values(PostCase{"Ok", HttpStep::serve(), true},
                                           PostCase{"Created", HttpStep::withStatus(201, "made"), false},
                                           PostCase{"ServerError", HttpStep::withStatus(500), false},
                                           PostCase{"NotFound", HttpStep::withStatus(404), false}),
                         [](const ::testing::TestParamInfo<PostCase>& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, PostUsesTheClientTimeouts) {
  client->setTimeoutForConnect(1);
  client->setTimeoutForRead(1);
  server.setSteps("/report", {HttpStep::stallBeforeHeaders()});
  auto out = std::make_shared<Outcome>();
  auto start = std::chrono::steady_clock::now();
  send(HttpRequest::Type::POST, server.url("/report"), out, "a=b");
  ASSERT_TRUE(pumpUntil([&] { return out->done; }));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(out->ok);
  EXPECT_EQ(server.attempts("/report"), 1u);
  // The read time-out is given in seconds. The lower bound shows that the 250 ms set for GET
  // attempts in SetUp does not apply to a POST; it is 900 ms and not 1000 to leave room for timer
  // error. The upper bound is wide so that a slow machine does not fail the test.
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 5s);
}

// -------------------------------------------------------------------------------------------
// Ordering, error texts, threads, targets, stopping
// -------------------------------------------------------------------------------------------

TEST_F(HttpClientTest, TransfersCompleteInOrderOnTheGlThreadEachWithItsOwnErrorText) {
  server.setBody("/a", pattern(100));
  server.setSteps("/gone", {HttpStep::withStatus(404)});
  server.setBody("/r", pattern(9000));
  // The first attempt stops after 3000 bytes and the resumed one gets the whole body from the
  // start, which cannot be joined to what is already held, so this request ends with a range
  // error.
  server.setSteps("/r", {HttpStep::stallMidBody(3000), HttpStep::ignoreRange()});
  server.setBody("/b", pattern(200));

  std::vector<std::string> order;
  std::vector<std::shared_ptr<Outcome>> outs;
  // Failures and successes alternate, so an error text that stayed behind from one transfer would
  // show in the next, and "/gone" comes twice to check that the same failure gives the same text.
  const std::vector<std::string> paths = {"/gone", "/a", "/r", "/b", "/gone"};
  for (const std::string& p : paths) {
    auto out = std::make_shared<Outcome>();
    outs.push_back(out);
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url(p));
    request->setTag(p);
    request->setResponseCallback(nullptr, [out, &order](HttpClient*, HttpResponse* r) {
      // The vector needs no lock, since the completions run on this thread, inside the frames of
      // pumpUntil. The thread ids compared below check just that.
      order.push_back(r->getHttpRequest()->getTag());
      out->done = true;
      out->ok = r->isSucceed();
      out->error = r->getErrorText();
      out->thread = std::this_thread::get_id();
    });
    client->send(request);
    request->release();
  }
  ASSERT_TRUE(pumpUntil([&] { return order.size() == paths.size(); }));

  EXPECT_EQ(order, paths);
  for (auto& o : outs) EXPECT_EQ(o->thread, std::this_thread::get_id());
  EXPECT_NE(outs[0]->error.find("404"), std::string::npos) << outs[0]->error;
  EXPECT_TRUE(outs[1]->ok);
  EXPECT_EQ(outs[1]->error, "");
  EXPECT_NE(outs[2]->error.find("range"), std::string::npos) << outs[2]->error;
  EXPECT_TRUE(outs[3]->ok);
  EXPECT_EQ(outs[3]->error, "");
  EXPECT_EQ(outs[4]->error, outs[0]->error);
}

class Target : public engine::Ref {
 public:
  // The counter belongs to the caller and must outlive the target, because the destructor writes
  // to it.
  explicit Target(int* destroyed) : m_pDestroyed(destroyed) {}
  ~Target() override { ++*m_pDestroyed; }
  void onDone(HttpClient* client, HttpResponse* response) {
    ++calls;
    sawClient = client;
    sawTag = response->getHttpRequest()->getTag();
  }
  int calls = 0;
  HttpClient* sawClient = nullptr;
  std::string sawTag;

 private:
  int* m_pDestroyed;
};

TEST_F(HttpClientTest, TheTargetIsRetainedUntilTheRequestGoes) {
  server.setBody("/a", "abc");
  int destroyed = 0;
  auto* target = new Target(&destroyed);
  auto* request = new HttpRequest();
  request->setRequestType(HttpRequest::Type::GET);
  request->setUrl(server.url("/a"));
  request->setTag("7");
  request->setResponseCallback(target, &Target::onDone);
  // One reference is the test's own, from new, and the other was taken by the request when the
  // callback was set.
  EXPECT_EQ(target->getReferenceCount(), 2u);
  client->send(request);
  request->release();
  ASSERT_TRUE(pumpUntil([&] { return target->calls == 1; }));
  EXPECT_EQ(target->sawClient, client);
  EXPECT_EQ(target->sawTag, "7");
  // The response (and with it the request) is released after the handler.
  Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_EQ(target->getReferenceCount(), 1u);
  target->release();
  // The target dies with the test's own release and not before, so the request gave back exactly
  // the one reference it had taken.
  EXPECT_EQ(destroyed, 1);
}

// Reference counts are not atomic: the last reference to a response, its request and the
// request's target must go on the GL thread, whichever thread finishes with the completion last.
class ThreadRecordingTarget : public engine::Ref {
 public:
  explicit ThreadRecordingTarget(std::vector<std::thread::id>* destroyedOn) : m_pDestroyedOn(destroyedOn) {}
  ~ThreadRecordingTarget() override {
    std::lock_guard<std::mutex> lock(s_mutex);
    m_pDestroyedOn->push_back(std::this_thread::get_id());
  }
  // A plain int is enough for the count, because handlers run on the GL thread. The destructor is
  // what might run on another thread, and it takes the lock.
  void onDone(HttpClient*, HttpResponse*) { ++*s_pDone; }
  static int* s_pDone;
  static std::mutex s_mutex;  // a wrong thread must not also corrupt the record

 private:
  std::vector<std::thread::id>* m_pDestroyedOn;
};
// Null until a test points it at its own counter, which has to happen before the first request is
// sent, since onDone writes through it without a check.
int* ThreadRecordingTarget::s_pDone = nullptr;
std::mutex ThreadRecordingTarget::s_mutex;

TEST_F(HttpClientTest, TargetsAreReleasedOnTheGlThread) {
  server.setBody("/t", "t");
  constexpr int kRequests = 200;
  std::vector<std::thread::id> destroyedOn;
  destroyedOn.reserve(kRequests);
  int done = 0;
  ThreadRecordingTarget::s_pDone = &done;
  for (int i = 0; i < kRequests; ++i) {
    auto* target = new ThreadRecordingTarget(&destroyedOn);
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/t"));
    request->setResponseCallback(target, &ThreadRecordingTarget::onDone);
    // With the test's reference gone, the target is destroyed at the moment its request is, so the
    // recorded thread is the one that dropped the last reference to the request.
    target->release();  // the request holds the last reference
    client->send(request);
    request->release();
  }
  // Frames back to back, so the GL thread often finishes with a completion before the worker has
  // left the code that handed it over.
  auto deadline = std::chrono::steady_clock::now() + 20s;
  auto destroyedCount = [&] {
    std::lock_guard<std::mutex> lock(ThreadRecordingTarget::s_mutex);
    return destroyedOn.size();
  };
  // The handler runs before the response and its request are released, so a full count of handlers
  // does not yet mean that the targets are gone. The loop waits for both counts, and the deadline
  // ends it if a target leaks.
  while ((done < kRequests || destroyedCount() < size_t(kRequests)) && std::chrono::steady_clock::now() < deadline)
    Director::getInstance()->mainLoop(1.0f / 30.0f);
  ASSERT_EQ(done, kRequests);
  ASSERT_EQ(destroyedOn.size(), size_t(kRequests));
  for (const std::thread::id& id : destroyedOn) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(HttpClientTest, DestroyStopsPromptlyDuringATransferAndDropsTheQueue) {
  server.setBody("/q", "queued");
  server.setSteps("/stall", {HttpStep::stallBeforeHeaders()});
  // The normal 10 s attempt is put back for this test. With the short one, a stop that merely
  // waited for the running attempt to time out after 250 ms would still come in under the 500 ms
  // allowed below.
  client->setGetAttemptTimeoutMsForTests(HttpClient::kGetAttemptTimeoutMs);
  auto stalled = std::make_shared<Outcome>();
  auto queued = std::make_shared<Outcome>();
  send(HttpRequest::Type::GET, server.url("/stall"), stalled);
  send(HttpRequest::Type::GET, server.url("/q"), queued);
  // This makes sure that the worker is inside the stalled transfer. Destroying the client before
  // that would test an idle stop.
  ASSERT_TRUE(server.waitForRequests(1, 5s));

  auto start = std::chrono::steady_clock::now();
  HttpClient::destroyInstance();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, 500ms);

  // The frames give a completion that slipped through the chance to run, so that the two checks
  // for "not done" mean something.
  for (int i = 0; i < 5; ++i) Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_FALSE(stalled->done);
  EXPECT_FALSE(queued->done);
  EXPECT_EQ(server.attempts("/q"), 0u);
  client = HttpClient::getInstance();  // TearDown destroys it again
}

TEST_F(HttpClientTest, CompletionsAlreadyHandedBackDoNotRunAfterDestroy) {
  server.setBody("/a", "abc");
  auto out = std::make_shared<Outcome>();
  send(HttpRequest::Type::GET, server.url("/a"), out);
  ASSERT_TRUE(server.waitForRequests(1, 5s));
  // Let the worker finish and hand the completion to the scheduler without running a frame.
  for (int i = 0; i < 2000 && server.openConnections() > 0; ++i) std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);
  // Destroying the client has to cancel what already waits in the scheduler. The frames after it
  // would otherwise call back with a client that is gone.
  HttpClient::destroyInstance();
  for (int i = 0; i < 3; ++i) Director::getInstance()->mainLoop(1.0f / 30.0f);
  EXPECT_FALSE(out->done);
  client = HttpClient::getInstance();
}

TEST_F(HttpClientTest, ANewClientServesAfterDestroy) {
  server.setBody("/a", "abc");
  HttpClient::destroyInstance();
  client = HttpClient::getInstance();
  // The new instance starts with the default of 10 s, so the short attempt has to be set again.
  client->setGetAttemptTimeoutMsForTests(kTestAttemptMs);
  Outcome o = get(server.url("/a"));
  EXPECT_TRUE(o.ok);
  EXPECT_EQ(o.body, "abc");
}

}  // namespace
