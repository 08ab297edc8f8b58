// CNetBase: one BSD socket descriptor and the few system calls the game uses on it.
//
// Sending never raises SIGPIPE (MSG_NOSIGNAL): a peer that went away shows up as a failed send.
// Name resolution uses the reentrant resolver (getaddrinfo) and writes into a sized buffer.
//
// Thread safety: an object is used by one thread; the static functions may be called from any.
#pragma once

#include <cstddef>

class CNetBase {
 public:
  // Size of the address text buffers the callers keep (an IPv4 dotted quad needs 16).
  static constexpr size_t kAddressTextSize = 32;

  explicit CNetBase(int descriptor = -1) : m_nSocket(descriptor) {}
  CNetBase& operator=(int descriptor) {
    m_nSocket = descriptor;
    return *this;
  }
  operator int() const { return m_nSocket; }  // NOLINT: the descriptor, by design

  // Process-wide set-up and tear-down of the socket library: nothing to do on this platform.
  static int Init() { return 0; }
  static int Clean() { return 0; }

  // Opens a socket (close-on-exec) and stores its descriptor; false when that fails.
  bool Create(int family, int type, int protocol);
  // Non-blocking IPv4 connect: 1 connected at once, 0 under way, -1 failed. `host` is resolved
  // first; when it does not resolve it is taken as a dotted address.
  int Connect(const char* host, unsigned short port);
  // Resolves `host` and writes its first IPv4 address as "%u.%u.%u.%u" into `text` (at most
  // `textSize` bytes with the NUL); false when resolution fails or the text does not fit.
  static bool DnsParse(const char* host, char* text, size_t textSize = kAddressTextSize);

  // Sends all `length` bytes (looping over partial sends) and returns `length`; -1 as soon as one
  // call sends nothing or fails (bytes sent before are not reported). Interrupted calls are retried.
  int Send(const char* data, int length, int flags);
  // One receive call; its result.
  int Recv(char* buffer, int size, int flags);
  // Closes the descriptor (if any) and forgets it.
  void Close();
  // The calling thread's last system error number.
  static int GetError();

  // Server side (used by tools and tests, not by the game): address reuse + bind to every local
  // IPv4 address at `port`; listen; accept into `client`, optionally copying the peer's dotted
  // address into `addressText` (`textSize` bytes).
  bool Bind(unsigned short port);
  bool Listen(int backlog);
  bool Accept(CNetBase& client, char* addressText = nullptr, size_t textSize = kAddressTextSize);

 protected:
  int m_nSocket;
};
