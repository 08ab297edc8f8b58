#include "Classes/net/Socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

Socket::Socket(int descriptor, unsigned recvSize, unsigned sendSize) : CNetBase(descriptor) {
  if (m_nSocket == -1) Create(AF_INET, SOCK_STREAM, 0);
  if (m_nSocket != -1) {
    m_sendBuffer.InitBuffer(sendSize);
    m_recvBuffer.InitBuffer(recvSize);
  }
}

Socket::~Socket() {
  // Inside a base destructor the virtual call reaches Socket's own empty handler only.
  Disconnect(NET_ERR_CLOSED_LOCAL);
  Close();
  m_sendBuffer.ReleaseBuff();
  m_recvBuffer.ReleaseBuff();
}

void Socket::ConnectTo(const char* host, unsigned short port) {
  switch (Connect(host, port)) {
    case 1:
      m_nState = SOCKET_STATE_CONNECTED;
      OnConnect();
      return;
    case 0:
      m_nState = SOCKET_STATE_CONNECTING;
      m_fConnectingTime = 0.0f;
      OnConnecting();
      return;
    default:
      Disconnect(NET_ERR_CONNECT_IMMEDIATE);
      return;
  }
}

void Socket::CheckConnectingFinish(float dt) {
  // The limit is tested against the time accumulated before this frame's dt.
  if (m_fConnectingTime >= kConnectTimeout) {
    Disconnect(NET_ERR_CONNECT_TIMEOUT);
    return;
  }
  m_fConnectingTime += dt;

  // poll, not select: the descriptor number is not limited by FD_SETSIZE.
  pollfd p{};
  p.fd = m_nSocket;
  p.events = POLLOUT;
  int r = ::poll(&p, 1, kConnectWaitMs);
  if (r == 0) return;
  // A finished connect, successful or not, reports the descriptor writable; a failed one also
  // raises POLLERR / POLLHUP (select counts those as writable too).
  if (r > 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0 && (p.revents & POLLNVAL) == 0) {
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(m_nSocket, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
      Disconnect(NET_ERR_CONNECT_FAILED);
      return;
    }
    m_nState = SOCKET_STATE_CONNECTED;
    OnConnect();
    return;
  }
  Disconnect(NET_ERR_CONNECT_SELECT);
}

void Socket::Disconnect(eNetErrorCode code) {
  if (m_nState == SOCKET_STATE_DISCONNECTED) return;
  if (m_nSocket != -1) ::shutdown(m_nSocket, SHUT_RDWR);
  m_nState = SOCKET_STATE_DISCONNECTED;
  m_sendBuffer.ResetAll();
  m_recvBuffer.ResetAll();
  OnDisconnect(code);
}

bool Socket::SendData(const char* data, unsigned length) {
  if (!BurstWriteBuff(data, length)) return false;
  BurstSend();  // may disconnect and run a handler that destroys this socket: nothing after it
  return true;
}

bool Socket::BurstWriteBuff(const char* data, unsigned length) {
  if (m_sendBuffer.GetFreeSize() < length) m_sendBuffer.ExpandAlign(length);
  return m_sendBuffer.Write(data, length);
}

bool Socket::IsTryAgain() { return GetError() == EAGAIN; }

void Socket::ActuallySend() {
  while (m_nState == SOCKET_STATE_CONNECTED && m_sendBuffer.GetReadSize() > 0) {
    const unsigned run = m_sendBuffer.GetReadSize();
    int sent = Send(m_sendBuffer.GetReadBuffer(), static_cast<int>(run), 0);
    // Every failed send ends the connection, a full system buffer (EAGAIN) included.
    if (sent <= 0 || static_cast<unsigned>(sent) > run) {
      Disconnect(NET_ERR_SEND);
      return;
    }
    m_sendBuffer.IncrementRead(static_cast<unsigned>(sent));
  }
}

void Socket::ActuallyRecv() {
  if (m_nState != SOCKET_STATE_CONNECTED) return;
  // While the readable bytes are few (the start of a frame), move them to the start of the ring
  // so this one receive can take in all the room there is, not just the run up to the end.
  if (m_recvBuffer.GetUsedSize() <= m_recvBuffer.GetCapacity() / 4) m_recvBuffer.Compact();
  if (m_recvBuffer.GetWriteSize() == 0 && !m_recvBuffer.ExpandAlign(1)) return;
  int r = Recv(m_recvBuffer.GetWriteBuffer(), static_cast<int>(m_recvBuffer.GetWriteSize()), 0);
  if (r > 0) {
    m_recvBuffer.IncrementWrite(static_cast<unsigned>(r));
    OnRead();
    return;
  }
  if (r == 0) {
    Disconnect(NET_ERR_RECV);
    return;
  }
  // Nothing waiting (or a signal interrupted the call): try again at the next tick.
  if (IsTryAgain() || GetError() == EINTR) return;
  Disconnect(NET_ERR_RECV);
}
