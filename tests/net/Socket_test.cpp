// The socket layer against a real TCP peer on 127.0.0.1: connect outcomes, the frame splitter
// over split, joined, large and malformed frames, sending, and the ends of a connection.
#include "Classes/net/PackSocket.h"

#include "support/TcpPeer.h"
#include "support/WireFrame.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::ClosedPort;
using testsupport::TcpPeer;
using testsupport::waitReadable;
using testsupport::wireFrame;
using testsupport::waitWritable;

// Drives a recording subclass of the socket through its public calls and compares event strings,
// whole frames and states. A test opens a peer, calls ConnectTo, polls CheckConnectingFinish until
// the attempt settles, then lets the peer write and calls BurstRecv, or calls SendPacket and reads
// at the peer. The test itself advances the socket by these calls, so it waits for readiness
// before it receives. A frame starts with a two-byte little-endian length that counts the whole
// frame, then a two-byte code, which makes four bytes the shortest valid one.
std::string pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
  return s;
}

// A PackSocket that records what happens to it.
class RecordingSocket : public PackSocket {
 public:
  // One size goes to both rings, so a test that shrinks the ring shrinks it for both directions. A
  // descriptor of -1 stands for none; one test hands in its own.
  explicit RecordingSocket(unsigned ringSize = 16384, int descriptor = -1)
      : PackSocket(descriptor, ringSize, ringSize) {}

  void OnConnect() override { events.push_back("connect"); }
  void OnConnecting() override { events.push_back("connecting"); }
  // The event is recorded before the handler runs, because no member may be touched once fn() has
  // returned. The code is stored as its number, which is why tests compare texts such as
  // "disconnect 10".
  void OnDisconnect(eNetErrorCode code) override {
    events.push_back("disconnect " + std::to_string(code));
    // Moved out first: the handler may destroy this socket, and with it the member.
    if (auto fn = std::move(onDisconnect)) fn();
  }
  // The return value decides ownership: true means `kept` now owns the packet and will delete it,
  // false leaves it with the caller. The bytes are copied into `packets` first, so they can be
  // compared in both cases.
  bool OnQueuePacket(PacketBuff* packet) override {
    packets.emplace_back(packet->GetBuffer(), packet->GetTotalLength());
    if (keepPackets) {
      kept.emplace_back(packet);
      return true;
    }
    return false;
  }

  std::vector<std::string> events;
  std::vector<std::string> packets;  // whole frames as received
  bool keepPackets = false;
  std::vector<std::unique_ptr<PacketBuff>> kept;
  std::function<void()> onDisconnect;
};

// Drives frames of `dt` until the connect is no longer under way (bounded).
void finishConnect(Socket& socket, float dt = 1.0f / 60) {
  // At the default dt, 400 passes add up to about 6.7 s of counted time, below the 15 s limit. A
  // connect that never settles therefore leaves this loop still CONNECTING, and the caller's state
  // check fails, instead of ending in a time-out event.
  for (int i = 0; i < 400 && socket.GetState() == SOCKET_STATE_CONNECTING; ++i) socket.CheckConnectingFinish(dt);
}

// Connects `socket` to `peer` and accepts on the peer side.
void connectTo(RecordingSocket& socket, TcpPeer& peer) {
  socket.ConnectTo("127.0.0.1", peer.port());
  finishConnect(socket);
  // A failed ASSERT in a helper returns from the helper alone; the calling test runs on with a
  // socket that is not connected.
  ASSERT_EQ(socket.GetState(), SOCKET_STATE_CONNECTED);
  ASSERT_TRUE(peer.accept());
}

// Receives until `done()` or until no more bytes come within the time-out (bounded).
template <typename Pred>
void receiveUntil(RecordingSocket& socket, Pred done) {
  // done() is tested before the wait, so a goal already reached costs no time-out. The state test
  // ends the loop as soon as a receive disconnects the socket.
  for (int i = 0; i < 2000 && !done() && socket.GetState() == SOCKET_STATE_CONNECTED; ++i) {
    // A closed or reset connection also counts as readable, so the end of a connection reaches
    // BurstRecv too and does not run into the 2 s time-out.
    if (!waitReadable(socket, 2000)) break;
    socket.BurstRecv();
  }
}

//------------------------------------------------------------------------------------------------
// Connect outcomes
//------------------------------------------------------------------------------------------------
TEST(SocketConnectTest, ConnectsToAListeningPeer) {
  TcpPeer peer;
  RecordingSocket socket;
  socket.ConnectTo("127.0.0.1", peer.port());
  // At once or under way: both are what a loopback connect may do.
  ASSERT_FALSE(socket.events.empty());
  EXPECT_TRUE(socket.events[0] == "connect" || socket.events[0] == "connecting") << socket.events[0];
  finishConnect(socket);
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_CONNECTED);
  // Both paths must end in the same event: an immediate connect gives just "connect", a delayed
  // one "connecting" and later "connect".
  EXPECT_EQ(socket.events.back(), "connect");
  EXPECT_TRUE(peer.accept());
}

TEST(SocketConnectTest, ResolvesAHostName) {
  TcpPeer peer;
  RecordingSocket socket;
  socket.ConnectTo("localhost", peer.port());
  finishConnect(socket);
  // The peer never calls accept here: the kernel completes the handshake for a listening socket by
  // itself, and that is enough for the connected state.
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_CONNECTED);
}

TEST(SocketConnectTest, ARefusedConnectEndsTheAttempt) {
  ClosedPort closed;
  RecordingSocket socket;
  socket.ConnectTo("127.0.0.1", closed.port());
  finishConnect(socket);
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_DISCONNECTED);
  ASSERT_FALSE(socket.events.empty());
  // Refused at once (4) or when the poll reads the pending error (2).
  const std::string& last = socket.events.back();
  EXPECT_TRUE(last == "disconnect 2" || last == "disconnect 4") << last;
}

TEST(SocketConnectTest, AnUnresolvableAddressFailsAtOnce) {
  RecordingSocket socket;
  socket.ConnectTo("no such host.invalid", 80);
  // The whole list is compared, so a "connecting" reported before the failure would break this
  // test as well.
  EXPECT_EQ(socket.events, std::vector<std::string>{"disconnect 4"});
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_DISCONNECTED);
}

TEST(SocketConnectTest, TimesOutAfter15SecondsOfFrames) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();  // our SYN is dropped: the connect stays under way
  RecordingSocket socket;
  socket.ConnectTo("127.0.0.1", peer.port());
  ASSERT_EQ(socket.events, std::vector<std::string>{"connecting"});
  int polls = 0;
  while (socket.GetState() == SOCKET_STATE_CONNECTING && polls < 100) {
    // The limit counts the dt handed in and not the wall clock, so 15 seconds go by in a few quick
    // calls.
    socket.CheckConnectingFinish(1.0f);
    ++polls;
  }
  // Polls at 0, 1, ..., 14 s accumulated wait; the one that starts at 15 s times out.
  EXPECT_EQ(polls, 16);
  EXPECT_EQ(socket.events, (std::vector<std::string>{"connecting", "disconnect 1"}));
  // The counted wait is still readable after the time-out; disconnecting does not set it back to
  // zero.
  EXPECT_GE(socket.GetConnectingTime(), 15.0f);
}

TEST(SocketConnectTest, TheLimitComesBeforeAConnectThatCompletedMeanwhile) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();
  RecordingSocket socket;
  socket.ConnectTo("127.0.0.1", peer.port());
  ASSERT_EQ(socket.GetState(), SOCKET_STATE_CONNECTING);
  // The limit is compared before dt is added: this call finds 0 s, polls, and only then raises the
  // total to 15 s. The next call is the one that times out.
  socket.CheckConnectingFinish(15.0f);  // one long frame: 15 s accumulated, still under way
  ASSERT_EQ(socket.GetState(), SOCKET_STATE_CONNECTING);
  // Make room in the peer's queue; the retried SYN then completes the connect.
  ASSERT_TRUE(peer.accept());
  // Waiting until the socket is writable proves that the connect did complete. Without it the
  // time-out below could be that of an attempt still under way, and the order of the two checks
  // would go untested.
  ASSERT_TRUE(waitWritable(socket, 5000)) << "the connect did not complete";
  socket.CheckConnectingFinish(0.0f);
  EXPECT_EQ(socket.events, (std::vector<std::string>{"connecting", "disconnect 1"}));
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_DISCONNECTED);
}

TEST(SocketConnectTest, ADescriptorAbove1024IsPolledSafely) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  // An fd_set holds 1024 descriptors, so 1500 lies outside one. A poll built on select would set a
  // bit beyond the end of the set.
  const int high = 1500;
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  // The limit is one more than the highest descriptor allowed, so 1500 needs at least 1501; hence
  // `<=` here and `high + 1` below. The soft limit can be raised without privilege, but not past
  // the hard one.
  if (limit.rlim_cur <= static_cast<rlim_t>(high)) {
    if (limit.rlim_max <= static_cast<rlim_t>(high)) GTEST_SKIP() << "descriptor limit below 1500";
    limit.rlim_cur = high + 1;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limit), 0);
  }
  // dup2 places the same socket at a chosen number. The first descriptor is closed afterwards, so
  // the high one alone refers to it.
  ASSERT_EQ(::dup2(fd, high), high);
  ::close(fd);
  RecordingSocket socket(16384, high);
  socket.ConnectTo("127.0.0.1", peer.port());
  ASSERT_EQ(socket.GetState(), SOCKET_STATE_CONNECTING);
  // Three polls count 0.03 s, far from the limit, so an attempt that ends here was ended by the
  // polling itself.
  for (int i = 0; i < 3; ++i) socket.CheckConnectingFinish(0.01f);
  EXPECT_EQ(socket.GetState(), SOCKET_STATE_CONNECTING);
  // Disconnect also ends an attempt still under way and reports the code it was given.
  socket.Disconnect(NET_ERR_CLOSED_LOCAL);
  EXPECT_EQ(socket.events.back(), "disconnect 10");
}

TEST(SocketConnectTest, TwoDisconnectsReportOnce) {
  TcpPeer peer;
  RecordingSocket socket;
  connectTo(socket, peer);
  socket.Disconnect(NET_ERR_CLOSED_LOCAL);
  // The first reason stands: the second call finds the socket already disconnected and reports
  // nothing, so NET_ERR_SEND never shows up in the events.
  socket.Disconnect(NET_ERR_SEND);
  EXPECT_EQ(socket.events.back(), "disconnect 10");
  // rfind with position 0 tests for a prefix, so a disconnect with another code would be counted
  // too.
  EXPECT_EQ(std::count_if(socket.events.begin(), socket.events.end(),
                          [](const std::string& e) { return e.rfind("disconnect", 0) == 0; }),
            1);
  EXPECT_TRUE(peer.waitForClose()) << "the connection is shut down both ways";
}

TEST(SocketConnectTest, DnsParseWritesWithinItsBuffer) {
  char text[CNetBase::kAddressTextSize];
  ASSERT_TRUE(CNetBase::DnsParse("127.0.0.1", text, sizeof text));
  EXPECT_STREQ(text, "127.0.0.1");
  // The address takes 9 characters and a terminator, 10 bytes in all, and cannot fit into 6. The
  // filling of x shows that a failed call really writes an empty string and does not leave the old
  // text.
  char tiny[6] = "xxxxx";
  EXPECT_FALSE(CNetBase::DnsParse("127.0.0.1", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "");
  EXPECT_FALSE(CNetBase::DnsParse("no such host.invalid", text, sizeof text));
}

//------------------------------------------------------------------------------------------------
// The frame splitter
//------------------------------------------------------------------------------------------------
class SplitterTest : public ::testing::Test {
 protected:
  // May be called once per test with the ring size wanted. The peer is declared before the socket,
  // so the socket is destroyed first.
  void connect(unsigned ringSize = 16384) {
    socket = std::make_unique<RecordingSocket>(ringSize);
    connectTo(*socket, peer);
  }
  // Counts all packets since the socket was made, not further ones: after two frames, receive(2)
  // returns at once.
  void receive(size_t packets) {
    receiveUntil(*socket, [&] { return socket->packets.size() >= packets; });
  }
  TcpPeer peer;
  std::unique_ptr<RecordingSocket> socket;
};

TEST_F(SplitterTest, AFrameWhoseHeaderArrivesInTwoReceivesIsSplitOnce) {
  connect();
  const std::string f = wireFrame(7, "payload");
  // The frame has 11 bytes, 4 of header and 7 of payload. One byte is just half of the length
  // field, so the splitter can't know the length yet and must leave the byte in the ring.
  ASSERT_TRUE(peer.write(f.substr(0, 1)));
  ASSERT_TRUE(waitReadable(*socket));
  socket->BurstRecv();
  EXPECT_TRUE(socket->packets.empty());
  ASSERT_TRUE(peer.write(f.substr(1, 4)));  // rest of the length field, code, one byte
  ASSERT_TRUE(waitReadable(*socket));
  socket->BurstRecv();
  EXPECT_TRUE(socket->packets.empty());
  // Five bytes have arrived, so the length 11 is known although six bytes are still to come.
  EXPECT_EQ(socket->GetPendingFrameLength(), f.size()) << "the header is held, read once";
  ASSERT_TRUE(peer.write(f.substr(5)));
  receive(1);
  ASSERT_EQ(socket->packets.size(), 1u);
  EXPECT_EQ(socket->packets[0], f);
  // Zero means that no header is held, so the next bytes are read as the start of a new frame.
  EXPECT_EQ(socket->GetPendingFrameLength(), 0);
}

TEST_F(SplitterTest, TwoFramesInOneReceiveArriveInOrder) {
  connect();
  const std::string a = wireFrame(1, "first");
  const std::string b = wireFrame(2, "second!");
  ASSERT_TRUE(peer.write(a + b));
  // The splitter must go on after the first frame without a further receive. If it left the second
  // one in the ring, no new bytes would come, the wait would run out and the count would stay at
  // 1.
  receive(2);
  ASSERT_EQ(socket->packets.size(), 2u);
  EXPECT_EQ(socket->packets[0], a);
  EXPECT_EQ(socket->packets[1], b);
}

TEST_F(SplitterTest, AFrameOfTheHeaderAloneHasACodeAndNoPayload) {
  connect();
  ASSERT_TRUE(peer.write(wireFrame(0x1234, "")));
  receive(1);
  ASSERT_EQ(socket->packets.size(), 1u);
  // The length is given because the text holds a zero byte, at which a plain string would end.
  // Both fields are little-endian: 04 00 is the length 4, 34 12 the code 0x1234.
  EXPECT_EQ(socket->packets[0], std::string("\x04\x00\x34\x12", 4));
}

TEST_F(SplitterTest, FramesSplitAcrossReceivesWrapASmallRing) {
  connect(16);  // frames pass the end of the ring and continue at its start
  std::string all;
  std::vector<std::string> frames;
  for (int i = 0; i < 12; ++i) {
    // Payloads run from 3 to 9 bytes, so frames have 7 to 13 bytes and each fits into the ring of
    // 16. The twelve frames make 115 bytes in all, enough to pass its end several times.
    frames.push_back(wireFrame(static_cast<unsigned short>(i), pattern(3 + i % 7, i)));
    all += frames.back();
  }
  // Chunks of odd sizes, each one receive; the splitter takes frames out as they complete.
  size_t at = 0;
  const size_t sizes[] = {5, 3, 9, 1, 7, 11, 2, 13};
  bool wrapped = false;  // a receive went to the start of the ring behind a partial frame at its end
  const CircularBuffer& ring = socket->GetRecvBuffer();
  for (int i = 0; at < all.size(); ++i) {
    // The first chunk of 5 leaves the first frame of 7 incomplete; the next 3 complete it and
    // leave one byte of the second. The last chunk is cut to the bytes that remain.
    const size_t n = std::min(sizes[i % 8], all.size() - at);
    ASSERT_TRUE(peer.write(all.substr(at, n)));
    at += n;
    ASSERT_TRUE(waitReadable(*socket));
    // Looked at before the receive: the ring holds part of a frame and its write position already
    // lies before its read position. Once true it stays true, since a single wrap is enough.
    wrapped = wrapped || (ring.GetUsedSize() > 0 && ring.GetWriteBuffer() < ring.GetReadBuffer());
    socket->BurstRecv();
  }
  receive(frames.size());
  EXPECT_EQ(socket->packets, frames);
  EXPECT_TRUE(wrapped) << "the chunks never made the ring wrap";
  EXPECT_EQ(socket->GetRecvBuffer().GetCapacity(), 16u) << "frames up to the ring's size never grow it";
}

TEST_F(SplitterTest, AFrameOf65535BytesGrowsTheRing) {
  connect();
  // 65535 is the largest length a two-byte field can hold: 4 bytes of header and 65531 of payload.
  // The ring starts at 16384 bytes, so it must grow while the frame is still incomplete.
  const std::string big = wireFrame(9, pattern(65535 - 4, 3));
  ASSERT_TRUE(peer.write(big, {4000, 20000}));
  receive(1);
  ASSERT_EQ(socket->packets.size(), 1u);
  EXPECT_EQ(socket->packets[0], big);
  EXPECT_GE(socket->GetRecvBuffer().GetCapacity(), 65536u);
  EXPECT_EQ(socket->GetState(), SOCKET_STATE_CONNECTED);
}

TEST_F(SplitterTest, AKeptPacketOwnsItsBytes) {
  connect();
  // Must be set before the frames arrive, because OnQueuePacket decides about ownership packet by
  // packet.
  socket->keepPackets = true;
  ASSERT_TRUE(peer.write(wireFrame(5, "abc") + wireFrame(6, "defg")));
  receive(2);
  ASSERT_EQ(socket->kept.size(), 2u);
  // Read after both frames have left the ring: a packet that merely pointed into the ring would
  // depend on bytes that may be overwritten.
  EXPECT_EQ(socket->kept[1]->GetOpcode(), 6);
  EXPECT_EQ(std::string(socket->kept[1]->GetBuffer() + 4, 4), "defg");
}

class MalformedLengthTest : public SplitterTest, public ::testing::WithParamInterface<int> {};

TEST_P(MalformedLengthTest, ALengthBelowTheHeaderEndsTheConnectionAsAFailedReceive) {
  connect();
  const std::string good = wireFrame(1, "ok");
  std::string bad;
  // The parameter is the low byte of the length and the zero its high byte. Each value from 0 to 3
  // is too small to cover the header, and a length of 0 would never move the splitter forward.
  bad += static_cast<char>(GetParam());
  bad += '\0';
  ASSERT_TRUE(peer.write(good + bad + wireFrame(2, "never")));
  // Waits for the end of the connection and not for a packet count, so a frame delivered after the
  // bad length would still show up in the comparison.
  receiveUntil(*socket, [&] { return socket->GetState() != SOCKET_STATE_CONNECTED; });
  EXPECT_EQ(socket->packets, std::vector<std::string>{good}) << "frames before the bad one still arrive";
  EXPECT_EQ(socket->events.back(), "disconnect 12");
  // The bytes behind the bad length are discarded with the connection, since without a valid
  // length no later frame start can be found.
  EXPECT_EQ(socket->GetRecvBuffer().GetUsedSize(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, MalformedLengthTest, ::testing::Values(0, 1, 2, 3),
                         [](const auto& info) { return "Length" + std::to_string(info.param); });

//------------------------------------------------------------------------------------------------
// Ends of a connection and receive results
//------------------------------------------------------------------------------------------------
TEST_F(SplitterTest, APeerThatClosesEndsTheConnectionAtTheNextReceive) {
  connect();
  ASSERT_TRUE(peer.write(wireFrame(3, "last")));
  peer.close();
  // The frame sent before the close must be delivered first; the end of the stream then gets the
  // same code as a failed receive, 12.
  receiveUntil(*socket, [&] { return socket->GetState() != SOCKET_STATE_CONNECTED; });
  EXPECT_EQ(socket->packets.size(), 1u);
  EXPECT_EQ(socket->events.back(), "disconnect 12");
}

TEST_F(SplitterTest, APeerThatResetsEndsTheConnection) {
  connect();
  peer.reset();
  receiveUntil(*socket, [&] { return socket->GetState() != SOCKET_STATE_CONNECTED; });
  EXPECT_EQ(socket->events.back(), "disconnect 12");
}

TEST_F(SplitterTest, AReceiveThatWouldBlockChangesNothing) {
  connect();
  // Called without waitReadable on purpose, as nothing has been sent. "No data yet" must be told
  // apart from a closed stream, which would end the connection.
  socket->BurstRecv();
  EXPECT_EQ(socket->GetState(), SOCKET_STATE_CONNECTED);
  EXPECT_EQ(socket->GetRecvBuffer().GetUsedSize(), 0u);
  EXPECT_EQ(socket->events.back(), "connect");
}

//------------------------------------------------------------------------------------------------
// Sending
//------------------------------------------------------------------------------------------------
TEST_F(SplitterTest, APacketGoesOutWhole) {
  connect();
  // The size given is that of the whole frame, so the 4 header bytes are added to the payload.
  PacketBuff packet(4 + 5);
  packet.SetOpcode(300);
  packet.SetData("hello", 5);
  EXPECT_EQ(socket->SendPacket(&packet), PackSocket::OUT_SENT);
  EXPECT_EQ(peer.read(9), wireFrame(300, "hello"));
  // SendPacket has already passed the bytes on to the system; no UpdateSendQueue is needed when
  // there is room.
  EXPECT_EQ(socket->GetSendBuffer().GetUsedSize(), 0u);
}

TEST_F(SplitterTest, ALargeFrameFirstGrowsTheSendRing) {
  connect();
  const std::string payload = pattern(20000 - 4, 9);
  PacketBuff packet(20000);
  packet.SetOpcode(77);
  packet.SetData(payload.data(), static_cast<unsigned short>(payload.size()));
  EXPECT_EQ(socket->SendPacket(&packet), PackSocket::OUT_SENT);
  // A frame of 20000 bytes doesn't fit into 16384. The ring grows straight to 65536, although
  // 32768 would have held it.
  EXPECT_EQ(socket->GetSendBuffer().GetCapacity(), 65536u);
  EXPECT_EQ(peer.read(20000), wireFrame(77, payload));
}

// Fills the send ring up to its 8 MiB limit without sending, as bytes not yet out would.
void fillSendRingToItsLimit(PackSocket& socket) {
  const std::string chunk(1 << 20, 'f');
  // BurstWriteBuff puts bytes into the ring without sending them. Eight chunks of 1 MiB reach the
  // limit exactly, so not even a small frame finds room afterwards.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(socket.BurstWriteBuff(chunk.data(), static_cast<unsigned>(chunk.size())));
  ASSERT_EQ(socket.GetSendBuffer().GetCapacity(), CircularBuffer::kMaxCapacity);
  ASSERT_EQ(socket.GetSendBuffer().GetFreeSize(), 0u);
}

PacketBuff packetOf(unsigned short code, const std::string& payload) {
  // The size is cast to 16 bits, so a payload may have at most 65531 bytes; 65532 plus the header
  // would wrap to 0.
  PacketBuff packet(static_cast<unsigned short>(payload.size() + 4));
  packet.SetOpcode(code);
  packet.SetData(payload.data(), static_cast<unsigned short>(payload.size()));
  return packet;
}

TEST_F(SplitterTest, AFrameThatFindsTheSendRingFullWaitsInThePendingQueue) {
  connect();
  fillSendRingToItsLimit(*socket);
  PacketBuff a = packetOf(5, "first");
  PacketBuff b = packetOf(6, "second");
  EXPECT_EQ(socket->SendPacket(&a), PackSocket::OUT_WAIT);
  EXPECT_EQ(socket->SendPacket(&b), PackSocket::OUT_WAIT);
  EXPECT_EQ(socket->GetPendingCount(), 2u);
  socket->UpdateSendQueue();  // still no room: both keep waiting
  EXPECT_EQ(socket->GetPendingCount(), 2u);

  // The ring's bytes are gone (as if sent); the next pass sends the waiting frames in order.
  CircularBuffer& ring = socket->GetSendBuffer();
  // Moves the read position past the filling without sending it, so the peer sees nothing but the
  // two waiting frames.
  ring.IncrementRead(ring.GetUsedSize());
  socket->UpdateSendQueue();
  EXPECT_EQ(socket->GetPendingCount(), 0u);
  EXPECT_EQ(peer.read(9 + 10), wireFrame(5, "first") + wireFrame(6, "second"));
  EXPECT_EQ(socket->GetState(), SOCKET_STATE_CONNECTED);
}

TEST_F(SplitterTest, WaitingFramesOfADisconnectedSocketAreDroppedByTheNextPass) {
  connect();
  fillSendRingToItsLimit(*socket);
  PacketBuff a = packetOf(5, "lost");
  ASSERT_EQ(socket->SendPacket(&a), PackSocket::OUT_WAIT);
  socket->Disconnect(NET_ERR_CLOSED_LOCAL);
  EXPECT_EQ(socket->GetPendingCount(), 1u) << "kept until the next pass";
  // Disconnect leaves the queue alone, so the count may be above zero on a closed socket until
  // this call clears it.
  socket->UpdateSendQueue();
  EXPECT_EQ(socket->GetPendingCount(), 0u);
}

TEST(SocketSendTest, APacketSentWhileConnectingIsDropped) {
  TcpPeer peer(0);
  peer.fillAcceptQueue();
  RecordingSocket socket;
  socket.ConnectTo("127.0.0.1", peer.port());
  ASSERT_EQ(socket.GetState(), SOCKET_STATE_CONNECTING);
  PacketBuff packet(4);
  // Unlike a full ring on a connected socket, an unfinished connect makes no frame wait: it is
  // lost, and the caller has to send it again.
  EXPECT_EQ(socket.SendPacket(&packet), PackSocket::OUT_DROPPED);
  EXPECT_EQ(socket.GetPendingCount(), 0u);
  EXPECT_EQ(socket.SendPacket(nullptr), 0);
}

TEST_F(SplitterTest, SendingToAResetPeerEndsTheConnectionWithoutASignal) {
  connect();
  peer.reset();
  // The first sends may still be accepted by the system; a later one fails (EPIPE/ECONNRESET),
  // which must neither raise SIGPIPE nor pass as success.
  std::string payload(1000, 'p');
  for (int i = 0; i < 200 && socket->GetState() == SOCKET_STATE_CONNECTED; ++i) {
    socket->SendData(payload.data(), static_cast<unsigned>(payload.size()));
    // Gives the reset up to 50 ms to arrive between two sends. The state is checked again because
    // the send may just have ended the connection.
    if (socket->GetState() == SOCKET_STATE_CONNECTED) waitReadable(*socket, 50);
  }
  EXPECT_EQ(socket->GetState(), SOCKET_STATE_DISCONNECTED);
  // No receive is called in this test, so the code is that of a failed send and not 12.
  EXPECT_EQ(socket->events.back(), "disconnect 11");
}

TEST_F(SplitterTest, AFullSystemSendBufferEndsTheConnection) {
  connect();
  // The peer reads nothing: once the system's buffers are full a send fails with EAGAIN, and
  // every failed send ends the connection (11).
  std::string payload(60000, 'q');
  // The bound allows 120 MB, far more than the system buffers of a loopback connection usually
  // take.
  for (int i = 0; i < 2000 && socket->GetState() == SOCKET_STATE_CONNECTED; ++i)
    socket->SendData(payload.data(), static_cast<unsigned>(payload.size()));
  EXPECT_EQ(socket->events.back(), "disconnect 11");
  // Bytes that could not go out are dropped with the connection and do not stay behind for a later
  // one.
  EXPECT_EQ(socket->GetSendBuffer().GetUsedSize(), 0u);
  PacketBuff packet(4);
  EXPECT_EQ(socket->SendPacket(&packet), PackSocket::OUT_DROPPED);
}

TEST_F(SplitterTest, AHandlerMayDestroyTheSocketInsideItsDisconnect) {
  connect();
  // `socket` becomes null inside the handler, so the receive is started through a plain pointer.
  // After BurstRecv returns that pointer dangles, and only `destroyed` and `socket` may be read.
  RecordingSocket* raw = socket.get();
  bool destroyed = false;
  raw->onDisconnect = [&] {
    destroyed = true;
    socket.reset();  // destroys `raw` from inside its own receive
  };
  // A length of 2 is below the header size, so the splitter itself ends the connection, deep
  // inside BurstRecv. The receive must then touch no member on its way out.
  ASSERT_TRUE(peer.write(std::string("\x02\x00", 2)));
  ASSERT_TRUE(waitReadable(*raw));
  raw->BurstRecv();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(socket, nullptr);
}

}  // namespace
