/*
 * Wraps IPv4 socket calls around one descriptor, where -1 means no socket. A client calls Create
 * and then Connect, which resolves the name through DnsParse and makes the socket non-blocking
 * before connecting; a server calls Create, Bind, Listen and Accept, which stores the new
 * descriptor in another object. Send loops until all bytes are taken, while Recv is a single call.
 * No destructor closes the descriptor, so it stays open until Close.
 */
#include "Classes/net/CNetBase.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool CNetBase::Create(int family, int type, int protocol) {
  int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) return false;
  m_nSocket = fd;
  return true;
}

bool CNetBase::DnsParse(const char* host, char* text, size_t textSize) {
  if (host == nullptr || text == nullptr || textSize == 0) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* result = nullptr;
  if (::getaddrinfo(host, nullptr, &hints, &result) != 0 || result == nullptr) return false;
  bool ok = false;
  for (addrinfo* ai = result; ai != nullptr; ai = ai->ai_next) {
    if (ai->ai_family != AF_INET || ai->ai_addr == nullptr) continue;
    const auto* sin = reinterpret_cast<const sockaddr_in*>(ai->ai_addr);
    const auto* b = reinterpret_cast<const unsigned char*>(&sin->sin_addr.s_addr);
    int n = std::snprintf(text, textSize, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    ok = n > 0 && static_cast<size_t>(n) < textSize;
    break;
  }
  ::freeaddrinfo(result);
  if (!ok) text[0] = '\0';
  return ok;
}

int CNetBase::Connect(const char* host, unsigned short port) {
  if (host == nullptr || m_nSocket < 0) return -1;
  char text[kAddressTextSize];
  const char* address = DnsParse(host, text, sizeof text) ? text : host;

  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = ::inet_addr(address);

  // The status flags become O_NONBLOCK alone: the connect is then polled by the frame loop.
  if (::fcntl(m_nSocket, F_SETFL, O_NONBLOCK) == -1) return -1;

  if (::connect(m_nSocket, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0) return 1;
  if (errno == EINPROGRESS || errno == EAGAIN) return 0;
  return -1;
}

int CNetBase::Send(const char* data, int length, int flags) {
  int sent = 0;
  while (sent < length) {
    // With length 1000 and 600 bytes taken by the first call, the second starts at offset 600 and
    // offers 400.
    ssize_t r = ::send(m_nSocket, data + sent, static_cast<size_t>(length - sent), flags | MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return -1;
    sent += static_cast<int>(r);
  }
  return length;
}

int CNetBase::Recv(char* buffer, int size, int flags) {
  return static_cast<int>(::recv(m_nSocket, buffer, static_cast<size_t>(size), flags));
}

void CNetBase::Close() {
  if (m_nSocket >= 0) ::close(m_nSocket);
  // With -1 stored, a second Close does nothing and cannot close a number the system has since
  // given to another descriptor.
  m_nSocket = -1;
}

int CNetBase::GetError() { return errno; }

bool CNetBase::Bind(unsigned short port) {
  int on = 1;
  ::setsockopt(m_nSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_ANY);
  return ::bind(m_nSocket, reinterpret_cast<const sockaddr*>(&sin), sizeof sin) == 0;
}

bool CNetBase::Listen(int backlog) { return ::listen(m_nSocket, backlog) == 0; }

bool CNetBase::Accept(CNetBase& client, char* addressText, size_t textSize) {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  int fd = ::accept4(m_nSocket, reinterpret_cast<sockaddr*>(&sin), &len, SOCK_CLOEXEC);
  if (fd < 0) return false;
  client = fd;
  if (addressText != nullptr && textSize > 0) {
    if (::inet_ntop(AF_INET, &sin.sin_addr, addressText, static_cast<socklen_t>(textSize)) == nullptr)
      addressText[0] = '\0';
  }
  return true;
}
