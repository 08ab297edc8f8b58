// Socket: one TCP connection with a polled non-blocking connect, a send ring and a receive ring,
// burst sending and receiving, a small state machine and disconnect codes.
//
//   NEW --ConnectTo--> CONNECTED (OnConnect) | CONNECTING (OnConnecting)
//                      | DISCONNECTED (OnDisconnect NET_ERR_CONNECT_IMMEDIATE)
//   CONNECTING --CheckConnectingFinish--> CONNECTED | DISCONNECTED (codes 1, 2, 3)
//   CONNECTED --failed send / receive--> DISCONNECTED (11 / 12)
//   any --Disconnect(code)--> DISCONNECTED (OnDisconnect once; a second Disconnect does nothing)
//
// A socket serves one connection attempt. Event handlers run synchronously inside the operation
// that caused them and are always its last step, so a handler may destroy the socket: no
// operation of this class touches the object after it called a handler.
//
// Thread safety: none; the GL thread only. A connect poll may block it for up to 30 ms.
#pragma once

#include "Classes/common/CircularBuffer.h"
#include "Classes/net/CNetBase.h"

enum eNetErrorCode {
  NET_ERR_CONNECT_TIMEOUT = 1,    // still connecting after 15 s
  NET_ERR_CONNECT_FAILED = 2,     // the connect finished with a socket error
  NET_ERR_CONNECT_SELECT = 3,     // the wait ended without the socket being writable
  NET_ERR_CONNECT_IMMEDIATE = 4,  // the connect failed at once
  NET_ERR_CLOSED_LOCAL = 10,      // closed by this side
  NET_ERR_SEND = 11,              // a send failed
  NET_ERR_RECV = 12,              // a receive failed, or the peer closed the connection
};

enum eSocketState {
  SOCKET_STATE_NEW = 0,
  SOCKET_STATE_DISCONNECTED = 1,
  SOCKET_STATE_CONNECTING = 2,
  SOCKET_STATE_CONNECTED = 3,
};

class Socket : public CNetBase {
 public:
  static constexpr float kConnectTimeout = 15.0f;   // seconds of accumulated frame time
  static constexpr int kConnectWaitMs = 30;         // longest wait of one connect poll

  // With a descriptor of -1 an IPv4 stream socket is created. The rings get their sizes only when
  // a descriptor exists; otherwise the later connect fails with NET_ERR_CONNECT_IMMEDIATE.
  Socket(int descriptor, unsigned recvSize, unsigned sendSize);
  // Disconnects with NET_ERR_CLOSED_LOCAL (no derived handler runs any more), closes the
  // descriptor and frees the rings.
  virtual ~Socket();

  virtual void OnRead() {}
  virtual void OnConnect() {}
  virtual void OnDisconnect(eNetErrorCode code) {}
  virtual void OnConnecting() {}

  void ConnectTo(const char* host, unsigned short port);
  // One poll of a connect under way; `dt` is the seconds since the previous frame. Meant for
  // SOCKET_STATE_CONNECTING only (the session's connecting tick ensures it).
  void CheckConnectingFinish(float dt);
  // Nothing when already disconnected; otherwise shuts the connection down both ways, empties
  // both rings and reports `code`. The descriptor stays open until the socket is destroyed.
  void Disconnect(eNetErrorCode code);

  // Puts the bytes into the send ring (growing it when needed) and, when they went in, sends
  // the ring at once. Returns whether they went in.
  bool SendData(const char* data, unsigned length);
  bool BurstWriteBuff(const char* data, unsigned length);
  void BurstSend() { ActuallySend(); }
  void BurstRecv() { ActuallyRecv(); }
  // The last system error was EAGAIN (== EWOULDBLOCK).
  static bool IsTryAgain();

  int GetState() const { return m_nState; }
  float GetConnectingTime() const { return m_fConnectingTime; }
  CircularBuffer& GetSendBuffer() { return m_sendBuffer; }
  CircularBuffer& GetRecvBuffer() { return m_recvBuffer; }

 protected:
  void ActuallySend();
  void ActuallyRecv();

  CircularBuffer m_sendBuffer;
  CircularBuffer m_recvBuffer;
  int m_nState = SOCKET_STATE_NEW;
  float m_fConnectingTime = 0.0f;
};
