// fuzz-libs: game_net
// The frame splitter over arbitrary received bytes, delivered in arbitrary pieces through rings
// of different sizes (growing as the socket grows them). Every packet must match what a plain
// reading of the same bytes finds, and a length field below 4 must end the connection instead of
// producing a packet.
#include "Classes/net/PackSocket.h"

#include <android/android_log_stub.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

class FuzzSocket : public PackSocket {
 public:
  explicit FuzzSocket(unsigned ringSize) : PackSocket(-1, ringSize, ringSize) {}
  bool OnQueuePacket(PacketBuff* packet) override {
    check(packet->GetTotalLength() >= 4);
    packets.emplace_back(packet->GetBuffer(), packet->GetTotalLength());
    return false;
  }
  void OnDisconnect(eNetErrorCode code) override { disconnects.push_back(code); }
  // What the receive path does with one receive of `bytes`: compact a ring holding little, take
  // the contiguous free run (growing a full ring), then split.
  size_t Receive(const uint8_t* bytes, size_t n) {
    if (m_recvBuffer.GetUsedSize() <= m_recvBuffer.GetCapacity() / 4) m_recvBuffer.Compact();
    if (m_recvBuffer.GetWriteSize() == 0 && !m_recvBuffer.ExpandAlign(1)) return 0;
    const size_t take = n < m_recvBuffer.GetWriteSize() ? n : m_recvBuffer.GetWriteSize();
    std::copy(bytes, bytes + take, m_recvBuffer.GetWriteBuffer());
    m_recvBuffer.IncrementWrite(static_cast<unsigned>(take));
    OnRead();
    return take;
  }
  std::vector<std::string> packets;
  std::vector<int> disconnects;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static android_log::Capture* quiet = new android_log::Capture(true);
  quiet->clear();
  if (size < 2) return 0;
  const unsigned ringSize = 1u + data[0] * 8u;  // 1 .. 2041 bytes
  const unsigned pieceSeed = data[1];
  const uint8_t* stream = data + 2;
  const size_t n = size - 2;

  // The plain reading: frames back to back until one is short or malformed.
  std::vector<std::string> expected;
  bool malformed = false;
  for (size_t at = 0; at + 2 <= n;) {
    const unsigned total = stream[at] | (stream[at + 1] << 8);
    if (total < 4) {
      malformed = true;
      break;
    }
    if (at + total > n) break;
    expected.emplace_back(reinterpret_cast<const char*>(stream + at), total);
    at += total;
  }

  FuzzSocket socket(ringSize);
  size_t at = 0;
  unsigned piece = pieceSeed | 1;
  while (at < n && socket.disconnects.empty()) {
    piece = piece * 1103515245u + 12345u;
    const size_t want = 1 + (piece >> 16) % 700;
    const size_t got = socket.Receive(stream + at, want < n - at ? want : n - at);
    if (got == 0) break;
    at += got;
  }

  if (malformed) {
    check(socket.disconnects.size() == 1 && socket.disconnects[0] == NET_ERR_RECV);
    check(socket.GetRecvBuffer().GetUsedSize() == 0);
  } else {
    check(socket.disconnects.empty());
  }
  check(socket.packets == expected);
  return 0;
}
