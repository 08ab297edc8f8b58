#include "Classes/net/PackSocket.h"

#include <cstring>

PackSocket::PackSocket(int descriptor, unsigned recvSize, unsigned sendSize)
    : Socket(descriptor, recvSize, sendSize) {}

PackSocket::~PackSocket() = default;

//------------------------------------------------------------------------------------------------
// [SECTION] Sending
//------------------------------------------------------------------------------------------------
int PackSocket::SendPacket(PacketBuff* packet) {
  if (packet == nullptr || packet->GetBuffer() == nullptr) return 0;
  const unsigned total = packet->GetTotalLength();
  if (m_sendBuffer.GetCapacity() < total && !m_sendBuffer.ExpandAlign(total)) return 0;
  const int result = _OutPacket(packet);
  if (result == OUT_WAIT) {
    // Only a frame that did not go into the ring comes back as OUT_WAIT: nothing was sent, no
    // handler ran, the socket is still here.
    auto* copy = new PacketBuff(*packet);
    if (copy->GetBuffer() == nullptr) {
      delete copy;
      return 0;
    }
    m_pending.push(copy);
  }
  return result;
}

int PackSocket::_OutPacket(PacketBuff* packet) {
  if (m_nState != SOCKET_STATE_CONNECTED) return OUT_DROPPED;
  // SendData may end the connection and run a handler that destroys this socket: the result is
  // decided before and nothing here touches the socket afterwards.
  return SendData(packet->GetBuffer(), packet->GetTotalLength()) ? OUT_SENT : OUT_WAIT;
}

void PackSocket::UpdateSendQueue() {
  DestroyGuard guard(m_destroyGuards);
  while (!m_pending.empty()) {
    if (m_nState != SOCKET_STATE_CONNECTED) {
      m_pending.clear();
      return;
    }
    // Take the head off first, so a handler that runs inside the send finds a consistent queue.
    PacketBuff* packet = m_pending.pop();
    const int result = _OutPacket(packet);
    if (result == OUT_WAIT) {
      // Still no room: back at the head, in its place, for the next call.
      m_pending.pushFront(packet);
      return;
    }
    delete packet;
    if (guard.destroyed()) return;
  }
}

size_t PackSocket::GetPendingCount() const { return m_pending.size(); }

//------------------------------------------------------------------------------------------------
// [SECTION] The frame splitter
//------------------------------------------------------------------------------------------------
void PackSocket::OnRead() {
  DestroyGuard guard(m_destroyGuards);
  for (;;) {
    if (m_uPendingLength == 0) {
      const unsigned run = m_recvBuffer.GetReadSize();
      if (run >= 4) {
        // Fast path: a whole frame in the contiguous readable run is copied straight out of it.
        const auto* p = reinterpret_cast<const unsigned char*>(m_recvBuffer.GetReadBuffer());
        const unsigned length = p[0] | (p[1] << 8);
        if (length >= PacketBuff::kHeaderSize && length <= run) {
          PacketBuff* packet = PacketBuff::Create(static_cast<unsigned short>(length));
          if (packet == nullptr) return;  // out of memory: the frame waits for the next receive
          std::memcpy(packet->GetBuffer() + 2, p + 2, length - 2);
          m_recvBuffer.IncrementRead(length);
          if (!OnQueuePacket(packet)) delete packet;
          if (guard.destroyed()) return;
          continue;
        }
      }
      if (m_recvBuffer.GetUsedSize() < 2) return;
      unsigned char header[2];
      m_recvBuffer.Read(header, 2);
      m_uPendingLength = static_cast<unsigned short>(header[0] | (header[1] << 8));
      if (m_uPendingLength < PacketBuff::kHeaderSize) {
        // Shorter than its own header: the stream cannot be framed any more. Drop what is left
        // (Disconnect empties the rings) and end the connection as a failed receive.
        m_uPendingLength = 0;
        Disconnect(NET_ERR_RECV);
        return;
      }
    }
    const unsigned body = m_uPendingLength - 2u;
    if (m_recvBuffer.GetUsedSize() < body) return;
    PacketBuff* packet = PacketBuff::Create(m_uPendingLength);
    if (packet == nullptr) return;  // out of memory: the frame waits in the ring for the next receive
    m_recvBuffer.Read(packet->GetBuffer() + 2, body);
    m_uPendingLength = 0;
    if (!OnQueuePacket(packet)) delete packet;
    if (guard.destroyed()) return;
  }
}
