// PackSocket: a Socket that speaks in frames (Classes/net/PacketBuff.h).
//
// Receiving: the frame splitter (OnRead) cuts every complete frame out of the receive ring, in
// arrival order, and hands it to OnQueuePacket. A frame whose length field is below 4 (shorter
// than its own header) cannot be framed: the connection is ended with NET_ERR_RECV.
// Sending: SendPacket puts the whole frame into the send ring and sends it; a frame that does not
// fit waits in the pending queue, which UpdateSendQueue retries.
//
// Thread safety: none; the GL thread only.
#pragma once

#include "Classes/net/DestroyGuard.h"
#include "Classes/net/PacketBuff.h"
#include "Classes/net/PacketQueue.h"
#include "Classes/net/Socket.h"

class PackSocket : public Socket {
 public:
  // Results of _OutPacket.
  enum OutResult { OUT_SENT = 1, OUT_WAIT = 2, OUT_DROPPED = 3 };

  PackSocket(int descriptor, unsigned recvSize, unsigned sendSize);
  // Frees every pending packet, then the Socket part disconnects and closes.
  ~PackSocket() override;

  // Does nothing for null. Grows the send ring to the frame's length when it is smaller; returns 0
  // (not sent) when it cannot. Otherwise 1 sent, 3 dropped (not connected), or 2 when a copy now
  // waits in the pending queue. The caller keeps `packet`.
  int SendPacket(PacketBuff* packet);
  // 3 when not connected; otherwise SendData of the whole frame: 1 in the send ring, 2 not.
  int _OutPacket(PacketBuff* packet);
  // Retries the pending packets from the head: sent ones are freed, the first that does not fit
  // stops the pass, and when the socket is not connected all of them are dropped.
  void UpdateSendQueue();

  // The frame splitter.
  void OnRead() override;
  // Takes ownership of a received packet when it returns true; this class keeps none.
  virtual bool OnQueuePacket(PacketBuff* packet) { return false; }

  size_t GetPendingCount() const;
  unsigned short GetPendingFrameLength() const { return m_uPendingLength; }

 protected:
  DestroyGuard::List m_destroyGuards;

 private:
  PacketQueue m_pending;  // frames that did not fit into the send ring, oldest first
  unsigned short m_uPendingLength = 0;
};
