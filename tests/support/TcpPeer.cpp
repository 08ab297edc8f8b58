/*
 * Plays the server's side of loopback connections with plain sockets. A listener is bound to a
 * system-picked port, accept takes one client at a time, and reading, writing and closing act on
 * that accepted descriptor. A descriptor of -1 stands for no connection, and those calls test for
 * it first. Starting the writer moves the descriptor to a thread, so the peer has no connection of
 * its own until the next accept.
 */
#include "support/TcpPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {

sockaddr_in loopback(uint16_t port) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sin;
}

// Binding to port 0 leaves the choice to the system, so the number has to be asked for afterwards.
// Gives 0 when the query fails.
uint16_t boundPort(int fd) {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len) != 0) return 0;
  return ntohs(sin.sin_port);
}

int bindLoopback() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("TcpPeer: socket failed");
  sockaddr_in sin = loopback(0);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    ::close(fd);
    throw std::runtime_error("TcpPeer: bind failed");
  }
  return fd;
}

using Clock = std::chrono::steady_clock;

// Worked out anew before each poll, so several short reads share one deadline. Once that has
// passed the result is 0, which makes poll look once and return; a negative number would make it
// wait without limit.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

bool sendAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    // Without MSG_NOSIGNAL, sending to a client that has gone would raise SIGPIPE and end the test
    // process instead of returning an error.
    ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // send may take fewer bytes than it was given, so the loop goes on from the first byte not
    // taken.
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// True when `fd` has one of `events` within `timeoutMs` (interrupted polls are resumed).
bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = ::poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    // Hang-ups and errors count as ready too, since poll reports them unasked; the recv or send
    // that follows then shows what happened.
    return r > 0;
  }
}

}  // namespace

bool waitReadable(int fd, int timeoutMs) { return waitFor(fd, POLLIN, timeoutMs); }

bool waitWritable(int fd, int timeoutMs) { return waitFor(fd, POLLOUT, timeoutMs); }

TcpPeer::TcpPeer(int backlog) {
  m_listenFd = bindLoopback();
  if (::listen(m_listenFd, backlog) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("TcpPeer: listen failed");
  }
  m_port = boundPort(m_listenFd);
}

TcpPeer::~TcpPeer() {
  // Set before the join, because the writer checks the flag between sends. The join itself is
  // needed: destroying a joinable std::thread terminates the process.
  m_stopWriter = true;
  if (m_writer.joinable()) m_writer.join();
  if (m_connFd >= 0) ::close(m_connFd);
  for (int fd : m_fillers) ::close(fd);
  if (m_listenFd >= 0) ::close(m_listenFd);
}

bool TcpPeer::accept(int timeoutMs) {
  if (!waitReadable(m_listenFd, timeoutMs)) return false;
  int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return false;
  // With Nagle's algorithm off, a small chunk is not held back to be merged with the next one.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  // A later accept replaces the earlier connection. The old one is closed only once the new one is
  // in hand, so a time-out leaves it usable.
  if (m_connFd >= 0) ::close(m_connFd);
  m_connFd = fd;
  return true;
}

bool TcpPeer::write(const std::string& bytes, const std::vector<size_t>& chunks) {
  if (m_connFd < 0) return false;
  size_t at = 0;
  // For 10 bytes, chunks {1, 3} give sends of 1, 3 and then 6 bytes; chunks {8, 8} give 8 and 2,
  // with nothing left over.
  for (size_t chunk : chunks) {
    if (at >= bytes.size()) break;
    size_t n = chunk < bytes.size() - at ? chunk : bytes.size() - at;
    if (!sendAll(m_connFd, bytes.data() + at, n)) return false;
    at += n;
  }
  return at >= bytes.size() || sendAll(m_connFd, bytes.data() + at, bytes.size() - at);
}

std::string TcpPeer::read(size_t n, int timeoutMs) {
  std::string out;
  if (m_connFd < 0) return out;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[16384];
  while (out.size() < n) {
    if (!waitReadable(m_connFd, remainingMs(deadline))) break;
    // Asks for no more than is still missing, so bytes beyond `n` stay in the socket for the next
    // read.
    size_t want = n - out.size() < sizeof buf ? n - out.size() : sizeof buf;
    ssize_t r = ::recv(m_connFd, buf, want, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    out.append(buf, static_cast<size_t>(r));
  }
  return out;
}

bool TcpPeer::waitForClose(int timeoutMs) {
  if (m_connFd < 0) return false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  char buf[4096];
  for (;;) {
    if (!waitReadable(m_connFd, remainingMs(deadline))) return false;
    // Unread data is thrown away here, because the end of stream only shows up behind it.
    ssize_t r = ::recv(m_connFd, buf, sizeof buf, 0);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return true;  // end of stream, or reset
  }
}

void TcpPeer::close() {
  if (m_connFd < 0) return;
  ::close(m_connFd);
  m_connFd = -1;
}

void TcpPeer::reset() {
  if (m_connFd < 0) return;
  linger lg{1, 0};
  ::setsockopt(m_connFd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
  ::close(m_connFd);
  m_connFd = -1;
}

void TcpPeer::fillAcceptQueue() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("TcpPeer: socket failed");
  sockaddr_in sin = loopback(m_port);
  // The kernel completes this handshake without an accept call. The descriptor is then kept open
  // until the destructor, so the connection goes on filling the queue.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    ::close(fd);
    throw std::runtime_error("TcpPeer: filler connect failed");
  }
  m_fillers.push_back(fd);
}

void TcpPeer::startWriter(std::string pattern, size_t total, size_t chunk) {
  // An earlier writer must end first: assigning to a joinable std::thread terminates the process.
  joinWriter();
  if (pattern.empty() || chunk == 0) return;
  m_stopWriter = false;
  const int fd = m_connFd;
  m_connFd = -1;  // the writer owns and closes it
  m_writer = std::thread([this, fd, pattern = std::move(pattern), total, chunk] {
    // The pattern repeated so that any `chunk` bytes starting inside its first copy are in it.
    std::string block;
    while (block.size() < chunk + pattern.size()) block += pattern;
    size_t sent = 0;
    size_t offset = 0;  // phase of the pattern where the next send starts
    while (sent < total && !m_stopWriter) {
      size_t n = chunk < total - sent ? chunk : total - sent;
      if (!sendAll(fd, block.data() + offset, n)) break;
      sent += n;
      // With pattern "abc" and chunk 4 the block is 9 bytes and the offset runs 0, 1, 2, 0. A send
      // thus ends at byte 6 at the latest, and the pattern continues without a seam.
      offset = (offset + n) % pattern.size();
    }
    ::close(fd);
  });
}

void TcpPeer::joinWriter() {
  if (m_writer.joinable()) m_writer.join();
}

ClosedPort::ClosedPort() {
  // No listen call follows, so connects are refused, while holding the descriptor keeps the port
  // reserved.
  m_fd = bindLoopback();
  m_port = boundPort(m_fd);
}

ClosedPort::~ClosedPort() {
  if (m_fd >= 0) ::close(m_fd);
}

}  // namespace testsupport
