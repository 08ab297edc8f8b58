// The game session against a real TCP peer on 127.0.0.1, with recording script hooks: ticks,
// callbacks and their codes, packet delivery, sending, and scripts that close, reconnect or
// re-initialise from inside a callback. Frames are driven with explicit dt.
#include "Classes/net/GameSession.h"
#include "Classes/net/GameSocket.h"

#include "engine/director/Director.h"
#include "engine/base/Scheduler.h"
#include "support/TcpPeer.h"
#include "support/WireFrame.h"

#include <android/android_log_stub.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using testsupport::ClosedPort;
using testsupport::TcpPeer;
using testsupport::waitReadable;
using testsupport::wireFrame;

// What the scripts would see, and what a test's "script" does in response.
struct Script {
  std::vector<std::string> events;  // "connect 0", "disconnect 10", "packet 7 abc"
  // Runs inside the session's own callback, so whatever it does happens while the session is still
  // in the middle of a tick or a call.
  std::function<void(const std::string& event)> react;
};
// The hooks are plain function pointers without a context argument, so they find the running
// test's record through this global.
Script* g_script = nullptr;

void record(const std::string& event) {
  if (!g_script) return;
  // The event is stored before the reaction runs. A reaction that closes the session causes a
  // nested event, and this order keeps "packet 1 a" ahead of its "disconnect 10".
  g_script->events.push_back(event);
  if (g_script->react) g_script->react(event);
}

void hookCode(const char* name, int code) {
  const std::string n = name;
  // A hook name other than the two known ones is recorded under that name, so an unexpected
  // callback makes the comparison of events fail.
  record((n == "OnNetConnectCallback" ? "connect " : n == "OnNetDisconnectCallback" ? "disconnect " : n + " ") +
         std::to_string(code));
}

void hookPacket(const char* name, CommonFnArgs* reader) {
  // The code must be read first: it is the first word in the reader, and what is left after it is
  // the payload.
  const unsigned code = reader->ReadWord();
  // Copied with an explicit length, so payloads with zero bytes stay whole and the record does not
  // depend on the reader once the hook returns.
  std::string payload(reader->GetData(), static_cast<size_t>(reader->LeftBytes()));
  record("packet " + std::to_string(code) + " " + payload);
}

const GameSessionScriptHooks kRecordingHooks = {hookCode, hookPacket};

class GameSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = &script;
    GameSession::SetScriptHooks(&kRecordingHooks);
  }
  void TearDown() override {
    // Cleared before CloseNet, because closing an open socket reports disconnect 10 and a reaction
    // could then reconnect during the cleanup.
    script.react = nullptr;
    GameSession::CloseNet();
    // The hooks stay in place until CloseNet has finished, as it still calls them. The record they
    // write to is detached last.
    GameSession::SetScriptHooks(nullptr);
    g_script = nullptr;
  }

  engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }
  void frame(float dt = 0.05f) { scheduler()->update(dt); }
  // Frames until `done()` (bounded); frames wait for the socket to have data when `io` is set.
  template <typename Pred>
  void framesUntil(Pred done, bool io = false, int limit = 400) {
    for (int i = 0; i < limit && !done(); ++i) {
      // Looked up on each pass, since a reaction may have closed the session or replaced its
      // socket in the frame before.
      GameSocket* s = session() ? session()->GetSocket() : nullptr;
      if (io && s && s->GetState() == SOCKET_STATE_CONNECTED) waitReadable(*s, 50);
      frame();
    }
  }
  GameSession* session() { return GameSession::s_pGameSession; }
  // Compares the whole event, so "packet 1" does not match "packet 1 a".
  bool has(const std::string& event) const {
    for (const auto& e : script.events)
      if (e == event) return true;
    return false;
  }
  // InitNet, connect to the peer, accept.
  void connect(TcpPeer& peer) {
    GameSession::InitNet();
    ASSERT_TRUE(session()->ConnectNewSock("127.0.0.1", peer.port()));
    // Success arrives through the connecting tick, so frames must run first. The peer can accept
    // afterwards because the system queues the finished connection.
    framesUntil([&] { return has("connect 0"); });
    ASSERT_TRUE(session()->IsActive());
    // A failed ASSERT leaves only this helper. The calling test goes on, and its own checks then
    // fail as well.
    ASSERT_TRUE(peer.accept());
  }
  // A tick is found by its key together with its session, so a tick of another session does not
  // count. Without a current session the answer is false.
  bool tickScheduled(const char* key) { return session() && scheduler()->isScheduled(key, session()); }

  Script script;
  android_log::Capture log;
};

std::string assertText(const char* function, int line) {
  return std::string(kGameSessionSource) + " function:" + function + " line:" + std::to_string(line);
}

//------------------------------------------------------------------------------------------------
// Connect outcomes and ticks
//------------------------------------------------------------------------------------------------
TEST_F(GameSessionTest, AConnectStartsTheSessionTick) {
  TcpPeer peer;
  connect(peer);
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 0"});
  // The two ticks hand over to each other: the connecting check ends once the connect is decided,
  // and the receiving tick begins only on success.
  EXPECT_TRUE(tickScheduled(GameSession::kUpdateTickKey));
  EXPECT_FALSE(tickScheduled(GameSession::kConnectingTickKey));
}

TEST_F(GameSessionTest, TheSessionTickRunsEvery30Milliseconds) {
  TcpPeer peer;
  connect(peer);
  // Stopping and starting the tick drops the time that built up during connect(), so the sums
  // below start from zero.
  session()->EndUpdateTick();
  session()->BeginUpdateTick();  // a fresh clock
  // Four bytes are just the header, so the packet is delivered with its code and an empty payload.
  // Queueing it directly leaves the network out of the timing.
  PacketBuff* packet = PacketBuff::Create(4);
  packet->SetOpcode(77);
  session()->QueuePacket(packet);
  frame(0.02f);  // starts the clock
  frame(0.02f);  // 0.02 s
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 0"});
  // After the frame that starts the clock, the sums are 0.02 s, below the 0.03 s interval, and
  // then 0.04 s, which passes it.
  frame(0.02f);  // 0.04 s: the tick runs and hands the packet over
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "packet 77 "}));
}

TEST_F(GameSessionTest, TheConnectingCheckRunsEveryFrame) {
  TcpPeer peer(0);
  // With the accept queue full the handshake is not completed, which holds the socket in the
  // connecting state for as long as the test needs.
  peer.fillAcceptQueue();
  GameSession::InitNet();
  session()->ConnectNewSock("127.0.0.1", peer.port());
  ASSERT_EQ(session()->GetSocket()->GetState(), SOCKET_STATE_CONNECTING);
  for (int i = 0; i < 5; ++i) frame(0.001f);  // the first frame starts the clock
  // Five frames less the one that starts the clock give 4 x 0.001 s. A check that ran every 30 ms
  // would not have polled at all yet. The tolerance allows for rounding in the float sum.
  EXPECT_NEAR(session()->GetSocket()->GetConnectingTime(), 0.004f, 1e-5f);
  EXPECT_TRUE(script.events.empty());
}

TEST_F(GameSessionTest, ARefusedConnectIsReportedWithItsCode) {
  ClosedPort closed;
  GameSession::InitNet();
  session()->ConnectNewSock("127.0.0.1", closed.port());
  framesUntil([&] { return !script.events.empty(); });
  ASSERT_EQ(script.events.size(), 1u);
  // A refusal on loopback can surface inside the connect call or only at a later poll, so either
  // code is accepted.
  EXPECT_TRUE(script.events[0] == "connect 2" || script.events[0] == "connect 4") << script.events[0];
  EXPECT_FALSE(session()->IsActive());
  // A failed connect must leave neither tick behind, or a later frame would work on a connection
  // that does not exist.
  EXPECT_FALSE(tickScheduled(GameSession::kUpdateTickKey));
  EXPECT_FALSE(tickScheduled(GameSession::kConnectingTickKey));
}

TEST_F(GameSessionTest, TheConnectTimesOutAt15SecondsOfFramesOnce) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();
  GameSession::InitNet();
  session()->ConnectNewSock("127.0.0.1", peer.port());
  ASSERT_TRUE(tickScheduled(GameSession::kConnectingTickKey));
  int frames = 0;
  // The bound ends the loop if the timeout does not come. The exact count is checked below.
  while (script.events.empty() && frames < 100) {
    frame(1.0f);
    ++frames;
  }
  // The first frame starts the tick's clock; 15 polls of 1 s; the 16th times out.
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 1"});
  EXPECT_FALSE(tickScheduled(GameSession::kConnectingTickKey));
  // Making room lets a late handshake go through. The attempt has already been reported as failed,
  // so success must not follow it.
  ASSERT_TRUE(peer.accept());  // the peer has room now; nothing reaches the scripts any more
  for (int i = 0; i < 5; ++i) frame(1.0f);
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 1"});
}

TEST_F(GameSessionTest, APortAbove65535UsesItsLow16Bits) {
  TcpPeer peer;
  GameSession::InitNet();
  // 65536 is 0x10000, whose low 16 bits are zero, so adding it leaves the port that is really used
  // unchanged.
  session()->ConnectNewSock("127.0.0.1", peer.port() + 65536u);
  framesUntil([&] { return !script.events.empty(); });
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 0"});
  EXPECT_TRUE(peer.accept());
}

TEST_F(GameSessionTest, ConnectingAgainFirstReportsTheOldSocketClosed) {
  TcpPeer first, second;
  connect(first);
  // The open socket is closed first and reported with 10 within this call. The result of the new
  // connect follows as the third event.
  session()->ConnectNewSock("127.0.0.1", second.port());
  framesUntil([&] { return script.events.size() >= 3; });
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 10", "connect 0"}));
  EXPECT_TRUE(first.waitForClose());
  EXPECT_TRUE(second.accept());
}

TEST_F(GameSessionTest, ReleasingADisconnectedSocketCallsNoScript) {
  TcpPeer peer;
  connect(peer);
  peer.close();
  framesUntil([&] { return has("disconnect 12"); }, true);
  ASSERT_TRUE(has("disconnect 12"));
  // The disconnect has already been reported with 12. Releasing the dead socket must not add a
  // second report with 10, so the count has to stay the same.
  const size_t before = script.events.size();
  session()->ReleaseGameSock();
  EXPECT_EQ(script.events.size(), before);
  EXPECT_EQ(session()->GetSocket(), nullptr);
}

//------------------------------------------------------------------------------------------------
// Receiving
//------------------------------------------------------------------------------------------------
TEST_F(GameSessionTest, ThreeFramesInOneReceiveArriveInOrderInOneTick) {
  TcpPeer peer;
  connect(peer);
  ASSERT_TRUE(peer.write(wireFrame(1, "one") + wireFrame(2, "two") + wireFrame(3, "three")));
  ASSERT_TRUE(waitReadable(*session()->GetSocket()));
  // Wait for the tick's own clock: frames until one tick ran; a tick receives once and delivers.
  framesUntil([&] { return script.events.size() > 1; });
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "packet 1 one", "packet 2 two", "packet 3 three"}));
}

TEST_F(GameSessionTest, AFrameOfTheHeaderAloneIsAReaderOfTheCode) {
  TcpPeer peer;
  connect(peer);
  std::vector<int> sizes;
  GameSession::SetScriptHooks(nullptr);
  // A lambda used as a plain function pointer cannot capture, so it reaches the local vector
  // through this static pointer.
  static std::vector<int>* s_sizes;
  s_sizes = &sizes;
  // The table is static because SetScriptHooks is given its address, and the hooks are still
  // consulted by the CloseNet in TearDown after the test body has ended.
  static const GameSessionScriptHooks hooks = {
      nullptr, [](const char*, CommonFnArgs* reader) { s_sizes->push_back(reader->LeftBytes()); }};
  GameSession::SetScriptHooks(&hooks);
  ASSERT_TRUE(peer.write(wireFrame(9, "")));
  framesUntil([&] { return !sizes.empty(); }, true);
  // The two bytes left are the code itself. The length word is not part of what the handler can
  // read.
  EXPECT_EQ(sizes, std::vector<int>{2});
}

TEST_F(GameSessionTest, FramesSplitAcrossReceivesAreDeliveredWhole) {
  TcpPeer peer;
  connect(peer);
  const std::string f = wireFrame(5, std::string(3000, 'x'));
  // One byte is not even a whole length word, so the splitter must wait before it can know the
  // frame's size. The frame has 3004 bytes and goes out in pieces of 1, 1500 and 1503.
  ASSERT_TRUE(peer.write(f.substr(0, 1)));
  // The condition is never true, so exactly five frames run and the piece is received before the
  // next one is sent.
  framesUntil([&] { return false; }, true, 5);
  ASSERT_TRUE(peer.write(f.substr(1, 1500)));
  framesUntil([&] { return false; }, true, 5);
  EXPECT_FALSE(has("packet 5 " + std::string(3000, 'x')));
  ASSERT_TRUE(peer.write(f.substr(1501)));
  framesUntil([&] { return script.events.size() > 1; }, true);
  EXPECT_TRUE(has("packet 5 " + std::string(3000, 'x')));
}

// The parameter is the length that the malformed frame declares.
class MalformedSessionTest : public GameSessionTest, public ::testing::WithParamInterface<int> {};

TEST_P(MalformedSessionTest, ALengthBelowFourDisconnectsWithTheReceiveCode) {
  TcpPeer peer;
  connect(peer);
  std::string bad(2, '\0');
  // The length is two bytes, low byte first, so this declares 0 to 3. The header alone takes 4, so
  // no such frame can exist, and a length of 0 would not even move the splitter forward.
  bad[0] = static_cast<char>(GetParam());
  // The good frame in front must still be delivered. The one behind the bad length must not, as
  // there is no telling where it starts.
  ASSERT_TRUE(peer.write(wireFrame(1, "ok") + bad + wireFrame(2, "lost")));
  framesUntil([&] { return has("disconnect 12"); }, true);
  // The splitter ends the connection inside the receive; the packet it had already queued is
  // handed over after, in the same tick (as queued packets of an old connection always are).
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 12", "packet 1 ok"}));
  EXPECT_FALSE(tickScheduled(GameSession::kUpdateTickKey));
}

INSTANTIATE_TEST_SUITE_P(Lengths, MalformedSessionTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

TEST_F(GameSessionTest, APeerResetIsAReceiveFailure) {
  TcpPeer peer;
  connect(peer);
  // A reset makes the receive fail with an error, whereas an orderly close ends the stream. Both
  // reach the scripts as code 12.
  peer.reset();
  framesUntil([&] { return has("disconnect 12"); }, true);
  EXPECT_TRUE(has("disconnect 12"));
  EXPECT_FALSE(session()->IsActive());
}

TEST_F(GameSessionTest, WithoutAPacketHandlerPacketsAreFreed) {
  TcpPeer peer;
  connect(peer);
  // Static because TearDown still closes the session through this table, after the test body has
  // ended.
  static const GameSessionScriptHooks codesOnly = {hookCode, nullptr};
  GameSession::SetScriptHooks(&codesOnly);
  ASSERT_TRUE(peer.write(wireFrame(1, "a") + wireFrame(2, "b")));
  // Nothing is reported for a freed packet, so a fixed number of frames takes the place of waiting
  // for an event.
  for (int i = 0; i < 10; ++i) {
    waitReadable(*session()->GetSocket(), 20);
    frame();
  }
  EXPECT_EQ(session()->GetQueuedCount(), 0u);
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 0"});
}

//------------------------------------------------------------------------------------------------
// Sending
//------------------------------------------------------------------------------------------------
TEST_F(GameSessionTest, SendRawDataFramesTheStreamUnderItsCode) {
  TcpPeer peer;
  connect(peer);
  CommonFnArgs args;
  args.WriteStream("0123456789", 10);
  GameSession::SendRawData(300, &args);
  // The first word is the total, 4 + 10 = 14 or 0E 00, and 300 follows as 2C 01. The header
  // literal needs its explicit size because of the zero byte in it.
  EXPECT_EQ(peer.read(14), std::string("\x0E\x00\x2C\x01", 4) + "0123456789");
}

TEST_F(GameSessionTest, SendRawDataWithoutASessionSendsNothing) {
  CommonFnArgs args;
  args.WriteByte(1);
  GameSession::SendRawData(1, &args);
  // SendRawData looks the session up through Instance(), so the line logged is Instance's own, and
  // the call ends there without a crash.
  EXPECT_TRUE(log.has(assertText("Instance", 30)));
  EXPECT_EQ(GameSession::Instance(), nullptr);
}

TEST_F(GameSessionTest, APayloadLongerThanAFrameIsRefusedNotCut) {
  TcpPeer peer;
  connect(peer);
  CommonFnArgs args;
  // The smallest payload that is too long: 65532 + 4 = 65536, one more than the 16-bit length can
  // hold. Cut to 16 bits it would read 0.
  std::string big(65532, 'b');
  args.WriteStream(big.data(), static_cast<int>(big.size()));
  GameSession::SendRawData(7, &args);
  EXPECT_TRUE(log.has(assertText("SendData", 112)));
  session()->SendData(7, nullptr, 70000);  // low 16 bits would be 4,464
  // The connection is untouched and the next packet is the first thing the peer gets.
  CommonFnArgs small;
  small.WriteByte(0xAB);
  GameSession::SendRawData(8, &small);
  // The small packet, 4 + 1 = 5 bytes, is the first thing to arrive, which shows that neither
  // refused payload put a single byte on the wire.
  EXPECT_EQ(peer.read(5), std::string("\x05\x00\x08\x00\xAB", 5));
  EXPECT_TRUE(session()->IsActive());
}

TEST_F(GameSessionTest, AStreamWithoutABlockCannotBeSent) {
  TcpPeer peer;
  connect(peer);
  CommonFnArgs blockless(nullptr, 10);
  // A stream with a size but no block, and no stream at all, are refused in the same way before
  // any frame is built.
  GameSession::SendRawData(1, &blockless);
  GameSession::SendRawData(1, nullptr);
  EXPECT_TRUE(log.has(assertText("SendRawData", 140)));
  session()->SendData(2, std::string("abc"), 4);  // longer than the string: refused
  EXPECT_TRUE(log.has(assertText("SendData", 118)));
  session()->SendData(3, nullptr, 2);  // no data: the payload is zeros
  // The read starts with the frame for code 3, 4 + 2 = 6 bytes, so the three refused sends before
  // it left nothing in the stream.
  EXPECT_EQ(peer.read(6), std::string("\x06\x00\x03\x00\x00\x00", 6));
}

TEST_F(GameSessionTest, SendingWhileConnectingDropsThePacket) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();
  GameSession::InitNet();
  session()->ConnectNewSock("127.0.0.1", peer.port());
  session()->SendData(1, "abc", 3);
  // The packet is neither queued nor buffered, so it will not go out once the connect succeeds. A
  // script has to wait for the connect callback before it sends.
  EXPECT_EQ(session()->GetSocket()->GetPendingCount(), 0u);
  EXPECT_EQ(session()->GetSocket()->GetSendBuffer().GetUsedSize(), 0u);
}

//------------------------------------------------------------------------------------------------
// Scripts that act from inside a callback (run under the sanitizers: nothing may touch a
// destroyed socket or session)
//------------------------------------------------------------------------------------------------
TEST_F(GameSessionTest, CloseNetInsideThePacketHandler) {
  TcpPeer peer;
  connect(peer);
  script.react = [](const std::string& e) {
    // Closing here destroys the session's socket while its tick is still handing out packets, so
    // the delivery loop must notice this when the handler returns.
    if (e.rfind("packet 1", 0) == 0) GameSession::CloseNet();
  };
  ASSERT_TRUE(peer.write(wireFrame(1, "a") + wireFrame(2, "b")));
  framesUntil([&] { return session() == nullptr; }, true);
  EXPECT_EQ(session(), nullptr);
  // Closing reported the socket closed; the second packet died with the session.
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "packet 1 a", "disconnect 10"}));
  // These frames would run any tick that was still registered for the closed session.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_TRUE(peer.waitForClose());
}

TEST_F(GameSessionTest, ReconnectInsideThePacketHandlerStillDeliversTheQueuedPackets) {
  TcpPeer first, second;
  connect(first);
  // Copied into the lambda by value, so the reaction does not refer to a local variable of the
  // test.
  const uint16_t port = second.port();
  script.react = [port](const std::string& e) {
    if (e == "packet 1 a") GameSession::s_pGameSession->ConnectNewSock("127.0.0.1", port);
  };
  ASSERT_TRUE(first.write(wireFrame(1, "a") + wireFrame(2, "b")));
  // Five events are expected: three in a fixed order, then "packet 2 b" and the second "connect 0"
  // in either order.
  framesUntil([&] { return script.events.size() >= 5; }, true);
  ASSERT_EQ(script.events.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(script.events.begin(), script.events.begin() + 3),
            (std::vector<std::string>{"connect 0", "packet 1 a", "disconnect 10"}));
  // The queued packet of the old connection comes in the same pass; the new connect completes
  // at once or at a later frame.
  EXPECT_TRUE(has("packet 2 b"));
  // One success for each socket. The total of five then leaves no room for a second disconnect.
  EXPECT_EQ(std::count(script.events.begin(), script.events.end(), "connect 0"), 2);
  EXPECT_TRUE(second.accept());
}

TEST_F(GameSessionTest, ReconnectInsideTheDisconnectCallbackKeepsTheNewSocket) {
  TcpPeer first, second;
  connect(first);
  const uint16_t port = second.port();
  script.react = [port](const std::string& e) {
    // The reaction puts a new socket in place while the failure of the old one is still being
    // handled. The code that runs after the callback must not release the new socket or stop its
    // ticks.
    if (e == "disconnect 12") GameSession::s_pGameSession->ConnectNewSock("127.0.0.1", port);
  };
  first.reset();
  framesUntil([&] { return script.events.size() >= 3; }, true);
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 12", "connect 0"}));
  EXPECT_TRUE(session()->IsActive());
  EXPECT_TRUE(second.accept());
}

TEST_F(GameSessionTest, AConnectFromTheCloseCallbackOfConnectNewSockWins) {
  TcpPeer first, second, third;
  connect(first);
  const uint16_t port = third.port();
  script.react = [port](const std::string& e) {
    // This connect runs nested inside the outer ConnectNewSock, which is still closing the first
    // socket. When the outer call resumes, it must see that a newer connect was made and give up
    // its own.
    if (e == "disconnect 10") GameSession::s_pGameSession->ConnectNewSock("127.0.0.1", port);
  };
  session()->ConnectNewSock("127.0.0.1", second.port());
  framesUntil([&] { return script.events.size() >= 3; });
  // A single disconnect shows that the third socket was not closed again by the outer call, and
  // the one new success belongs to it.
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 10", "connect 0"}));
  EXPECT_TRUE(third.accept(1000)) << "the script's connect, made last, stands";
  // The short wait gives a stray connection to the second peer time to arrive.
  EXPECT_FALSE(second.accept(200));
}

TEST_F(GameSessionTest, CloseNetInsideTheConnectCallback) {
  TcpPeer peer;
  GameSession::InitNet();
  script.react = [](const std::string& e) {
    // The session is closed from within its connecting tick, at the moment it reports success. The
    // receiving tick must not stay registered for the session that is gone.
    if (e == "connect 0") GameSession::CloseNet();
  };
  session()->ConnectNewSock("127.0.0.1", peer.port());
  framesUntil([&] { return session() == nullptr; });
  EXPECT_EQ(session(), nullptr);
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 10"}));
  for (int i = 0; i < 5; ++i) frame();
}

TEST_F(GameSessionTest, ReleaseInsideTheImmediateConnectFailure) {
  GameSession::InitNet();
  int retries = 0;
  script.react = [&retries](const std::string& e) {
    if (e != "connect 4") return;
    GameSession* s = GameSession::s_pGameSession;
    // The first two failures each start another connect from inside the callback, and the third
    // releases the socket. The three attempts are nested in one another, and the outer ones must
    // not touch the socket when they resume.
    if (++retries < 3) {
      s->ConnectNewSock("no such host.invalid", 1);  // fails at once again, from inside
    } else {
      s->ReleaseGameSock();
    }
  };
  session()->ConnectNewSock("no such host.invalid", 1);
  // No frame has run: the three failures are reported before the outermost ConnectNewSock returns.
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 4", "connect 4", "connect 4"}));
  EXPECT_EQ(session()->GetSocket(), nullptr);
}

TEST_F(GameSessionTest, InitNetInsideACallbackLeavesTheFirstSessionRunning) {
  TcpPeer peer;
  connect(peer);
  GameSession* first = session();
  script.react = [](const std::string& e) {
    // InitNet replaces the current instance without closing the old one, so the first session has
    // to finish its delivery without relying on the static pointer.
    if (e == "packet 1 a") GameSession::InitNet();
  };
  ASSERT_TRUE(peer.write(wireFrame(1, "a") + wireFrame(2, "b")));
  framesUntil([&] { return script.events.size() >= 3; }, true);
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "packet 1 a", "packet 2 b"}));
  EXPECT_NE(session(), first);
  EXPECT_TRUE(first->IsActive()) << "the replaced session was not closed";
  // Tidy up the one the scripts lost: close it the way CloseNet would.
  GameSession* second = session();
  // CloseNet acts on the current instance only. The first session is put back to be closed, and
  // the second is then restored so that TearDown can close it in turn.
  GameSession::s_pGameSession = first;
  GameSession::CloseNet();
  GameSession::s_pGameSession = second;
}

TEST_F(GameSessionTest, ADestroyedSessionIsNeverCalledByTheScheduler) {
  // Ticks started on a session without a socket are not ended by any disconnect.
  auto* loose = new GameSession();
  loose->BeginUpdateTick();
  loose->BeginUpdateConnectingTick();
  // One frame lets both ticks start their clocks, so they are really running when the session is
  // released.
  frame();
  loose->release();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FALSE(scheduler()->isScheduled(GameSession::kUpdateTickKey, loose));
  EXPECT_FALSE(scheduler()->isScheduled(GameSession::kConnectingTickKey, loose));
}

TEST_F(GameSessionTest, AConnectingTickOnAConnectedSocketDoesNotReportAgain) {
  TcpPeer peer;
  connect(peer);
  // The connecting check now finds a socket that is already connected. It must not take this for a
  // new success and send "connect 0" a second time.
  session()->BeginUpdateConnectingTick();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(script.events, std::vector<std::string>{"connect 0"});
  peer.close();
  framesUntil([&] { return has("disconnect 12"); }, true);
  // The same check on a socket that has closed. Having been connected once must not count as
  // success either, and the session stays inactive.
  session()->BeginUpdateConnectingTick();
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(script.events, (std::vector<std::string>{"connect 0", "disconnect 12"}))
      << "a disconnected socket never comes back as connected";
  EXPECT_FALSE(session()->IsActive());
}

}  // namespace
