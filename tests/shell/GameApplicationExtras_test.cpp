// The advertisement confirmation: one POST per installation, to the configured endpoint.
#include "Classes/GameApplication.h"
#include "Classes/GameApplicationExtras.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "support/HttpServer.h"
#include "support/JvmFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using testsupport::JavaSide;
using namespace std::chrono_literals;

namespace {

// Each test starts with a fresh writable directory, a local server answering "ok" and the device
// id fixed to dev-42, so the whole request body can be compared as one string.
class SendIdfaTest : public testsupport::JvmTest {
 protected:
  void SetUp() override {
    JvmTest::SetUp();
    engine::FileUtils::getInstance()->setWritablePath(testsupport::makeTempDir("idfa"));
    // Dropped after the writable path has changed, so the next getInstance() does not hand back a
    // store kept from an earlier test.
    engine::UserDefault::destroyInstance();
    JavaSide::setAnswer(JavaSide::kPlatformGame, "jniGetDeviceId", std::string("dev-42"));
    server.setBody(AdConfirmSettings::kPath, "ok");
    AdConfirmSettings::setEndpoint(server.url(""));
  }
  void TearDown() override {
    engine::HttpClient::destroyInstance();
    // Endpoint and app id are static and outlive the fixture, so both are put back before the next
    // test runs.
    AdConfirmSettings::setEndpoint("");
    AdConfirmSettings::setAppId(AdConfirmSettings::kDefaultAppId);
    engine::UserDefault::destroyInstance();
    engine::Director::resetForTests();
    JvmTest::TearDown();
  }
  // Runs frames until `count` requests arrived (or a time limit).
  void waitForRequests(size_t count) {
    // On timeout the loop just ends without failing the test, so callers check the number of
    // requests themselves.
    auto deadline = std::chrono::steady_clock::now() + 10s;
    while (server.requests().size() < count && std::chrono::steady_clock::now() < deadline) {
      // Each pass advances the Director by 1/30 s but sleeps 1 ms, so engine time runs ahead of
      // the wall clock.
      engine::Director::getInstance()->mainLoop(1.0f / 30.0f);
      std::this_thread::sleep_for(1ms);
    }
  }
  testsupport::HttpServer server;
};

TEST_F(SendIdfaTest, PostsOncePerInstallation) {
  GameApplication::sendIdfa();
  // The flag is already stored when the first call returns, before this test has run a frame or
  // waited for a reply.
  EXPECT_TRUE(engine::UserDefault::getInstance()->getBoolForKey("FirstDefine", false));
  GameApplication::sendIdfa();
  // A new process on the same installation reads the stored flag.
  engine::UserDefault::destroyInstance();
  GameApplication::sendIdfa();
  waitForRequests(1);
  auto posts = server.requests(AdConfirmSettings::kPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].body, "appId=515151515&mac=dev-42&type=mac");
  // The later calls queued nothing: no second request follows.
  ASSERT_FALSE(server.waitForRequests(2, 300ms));
}

TEST_F(SendIdfaTest, AFailedConfirmationIsNotRepeated) {
  // The server answers 500 here, yet the second sendIdfa() below must add no request: an attempt
  // counts, whatever its outcome.
  server.setSteps(AdConfirmSettings::kPath, {testsupport::HttpStep::withStatus(500)});
  AdConfirmSettings::setAppId("777");
  GameApplication::sendIdfa();
  waitForRequests(1);
  GameApplication::sendIdfa();
  auto posts = server.requests(AdConfirmSettings::kPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, "appId=777&mac=dev-42&type=mac");
}

TEST_F(SendIdfaTest, WithoutAnEndpointNothingIsSentAndTheChanceIsKept) {
  AdConfirmSettings::setEndpoint("");
  GameApplication::sendIdfa();
  // With an empty endpoint the flag stays unset, which is what lets the call after setEndpoint()
  // still post.
  EXPECT_FALSE(engine::UserDefault::getInstance()->getBoolForKey("FirstDefine", false));
  AdConfirmSettings::setEndpoint(server.url(""));
  GameApplication::sendIdfa();
  waitForRequests(1);
  EXPECT_EQ(server.requests(AdConfirmSettings::kPath).size(), 1u);
}

}  // namespace
