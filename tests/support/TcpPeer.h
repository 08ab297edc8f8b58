// TcpPeer: the far end of one TCP connection on the loopback interface, for socket tests.
//
// It listens on 127.0.0.1 at a port the system picks (port 0). The test accepts the connection
// its client made, writes given bytes in given chunks (one send per chunk), reads what the
// client sent, and ends the connection in order (close: FIN) or abruptly (reset: RST).
// Every wait is bounded by a time-out in milliseconds; nothing sleeps.
//
//   TcpPeer peer;
//   client.ConnectTo("127.0.0.1", peer.port());
//   ASSERT_TRUE(peer.accept());
//   peer.write(bytes, {1, 3});         // 1 byte, 3 bytes, then the rest
//   peer.reset();
//
// Helpers for connect outcomes: `ClosedPort` (a bound port nothing listens on: connects are
// refused) and `fillAcceptQueue` on a peer made with backlog 0 (later connects stay pending).
//
// A background writer streams a pattern for throughput benchmarks.
// Thread safety: one test thread, plus the background writer it starts and joins.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class TcpPeer {
 public:
  explicit TcpPeer(int backlog = 16);
  ~TcpPeer();
  TcpPeer(const TcpPeer&) = delete;
  TcpPeer& operator=(const TcpPeer&) = delete;

  uint16_t port() const { return m_port; }
  int listenFd() const { return m_listenFd; }
  // The accepted connection (-1 before accept and after close/reset).
  int fd() const { return m_connFd; }

  // Waits up to `timeoutMs` for one connection and accepts it; false on time-out.
  bool accept(int timeoutMs = 5000);
  // One send per chunk size in `chunks`, then the rest in one send. False when a send fails.
  bool write(const std::string& bytes, const std::vector<size_t>& chunks = {});
  // Reads until `n` bytes arrived, the client closed, or `timeoutMs` passed; what arrived.
  std::string read(size_t n, int timeoutMs = 5000);
  // True when the client closed its side (reads give end of stream) within `timeoutMs`.
  bool waitForClose(int timeoutMs = 5000);
  // Orderly close of the accepted connection (the client reads end of stream).
  void close();
  // Abortive close (SO_LINGER 0): the client sees a reset.
  void reset();

  // Keeps the accept queue of a peer made with backlog 0 full with one connection of its own,
  // so that further connects to it stay pending (their SYNs are dropped).
  void fillAcceptQueue();

  // Streams `pattern` repeatedly, `total` bytes in all, in sends of `chunk` bytes from a thread,
  // then closes the connection. joinWriter waits for it; the destructor stops it.
  void startWriter(std::string pattern, size_t total, size_t chunk);
  void joinWriter();

 private:
  int m_listenFd = -1;
  int m_connFd = -1;
  uint16_t m_port = 0;
  std::vector<int> m_fillers;
  std::thread m_writer;
  std::atomic<bool> m_stopWriter{false};
};

// A port on 127.0.0.1 that is bound but not listening: connects to it are refused.
class ClosedPort {
 public:
  ClosedPort();
  ~ClosedPort();
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  uint16_t port() const { return m_port; }

 private:
  int m_fd = -1;
  uint16_t m_port = 0;
};

// Waits up to `timeoutMs` until `fd` is readable (data or end of stream); false on time-out.
bool waitReadable(int fd, int timeoutMs = 5000);
// Waits up to `timeoutMs` until `fd` is writable (a connect under way has finished); false on time-out.
bool waitWritable(int fd, int timeoutMs = 5000);

}  // namespace testsupport
