#include "support/HttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace testsupport {

namespace {

// Checked before each read, so the buffer can pass this limit by up to one read. A head without
// its blank line by then is answered with 400.
constexpr size_t kMaxHeaderBytes = 64 * 1024;
constexpr size_t kSendPiece = 1 << 20;

std::string lower(std::string s) {
  // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
  // above 127 can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

const char* reason(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// Loops because send may take fewer bytes than asked. False means the connection is no longer
// usable, and callers then give up on the answer.
bool sendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the test process.
    ssize_t n = ::send(fd, data, std::min(size, kSendPiece), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool sendAll(int fd, const std::string& s) { return sendAll(fd, s.data(), s.size()); }

// Builds the whole head including the blank line. Any text in `extra` must consist of full header
// lines, each with its own line end. contentLength is what is announced, which the cut-body steps
// deliberately do not send in full.
std::string head(int status, size_t contentLength, const std::string& extra = {}) {
  char line[128];
  std::snprintf(line, sizeof line, "HTTP/1.1 %d %s\r\n", status, reason(status));
  return std::string(line) + "Content-Length: " + std::to_string(contentLength) +
         "\r\nConnection: close\r\n" + extra + "\r\n";
}

// A "bytes=N-" or "bytes=N-M" range of a body of `size` bytes. False when there is no range
// header the server understands (then the whole body is served).
bool parseRange(const std::string& value, size_t size, size_t* first, size_t* last, bool* satisfiable) {
  if (value.compare(0, 6, "bytes=") != 0) return false;
  std::string bounds = value.substr(6);
  size_t dash = bounds.find('-');
  // Suffix ranges such as "bytes=-5" and lists such as "bytes=0-1,4-5" count as not understood.
  if (dash == std::string::npos || dash == 0 || bounds.find(',') != std::string::npos) return false;
  char* end = nullptr;
  unsigned long long a = std::strtoull(bounds.c_str(), &end, 10);
  if (end != bounds.c_str() + dash) return false;
  // For an open end, "bytes=4-" of 10 bytes gives first 4 and last 9.
  unsigned long long b = size ? size - 1 : 0;
  if (dash + 1 < bounds.size()) {
    b = std::strtoull(bounds.c_str() + dash + 1, &end, 10);
    // The order is tested before the clamp, so "bytes=20-30" of 10 bytes is still a range, just
    // not a satisfiable one, and leads to 416 instead of the whole body.
    if (*end != '\0' || b < a) return false;
    // "bytes=2-100" of 10 bytes becomes 2 to 9, which is 8 bytes.
    if (size && b > size - 1) b = size - 1;
  }
  *satisfiable = a < size;
  *first = static_cast<size_t>(a);
  *last = static_cast<size_t>(b);
  return true;
}

}  // namespace

// -------------------------------------------------------------------------------------------
// HttpStep / HttpRecordedRequest
// -------------------------------------------------------------------------------------------

HttpStep HttpStep::withStatus(int code, std::string body) {
  HttpStep s;
  s.kind = Kind::Status;
  s.status = code;
  s.body = std::move(body);
  return s;
}

HttpStep HttpStep::stallBeforeHeaders(std::chrono::milliseconds howLong) {
  HttpStep s;
  s.kind = Kind::StallBeforeHeaders;
  s.duration = howLong;
  return s;
}

HttpStep HttpStep::stallMidBody(size_t bytesFirst, std::chrono::milliseconds howLong) {
  HttpStep s;
  s.kind = Kind::StallMidBody;
  s.bytes = bytesFirst;
  s.duration = howLong;
  return s;
}

HttpStep HttpStep::resetMidBody(size_t bytesFirst) {
  HttpStep s;
  s.kind = Kind::ResetMidBody;
  s.bytes = bytesFirst;
  return s;
}

HttpStep HttpStep::ignoreRange() {
  HttpStep s;
  s.kind = Kind::IgnoreRange;
  return s;
}

HttpStep HttpStep::trickle(size_t bytesPerPiece, std::chrono::milliseconds pause) {
  HttpStep s;
  s.kind = Kind::Trickle;
  // At least 1, since the send loop would never advance with pieces of zero bytes.
  s.bytes = std::max<size_t>(bytesPerPiece, 1);
  s.duration = pause;
  return s;
}

HttpStep HttpStep::redirect(std::string location, int code) {
  HttpStep s;
  s.kind = Kind::Redirect;
  s.status = code;
  s.location = std::move(location);
  return s;
}

HttpStep HttpStep::emptyBody() {
  HttpStep s;
  s.kind = Kind::EmptyBody;
  return s;
}

HttpStep HttpStep::endlessBody(size_t upTo) {
  HttpStep s;
  s.kind = Kind::EndlessBody;
  s.bytes = upTo;
  return s;
}

std::string HttpRecordedRequest::header(const std::string& lowerName) const {
  for (const auto& h : headers)
    if (h.first == lowerName) return h.second;
  return {};
}

bool HttpRecordedRequest::hasHeader(const std::string& lowerName) const {
  for (const auto& h : headers)
    if (h.first == lowerName) return true;
  return false;
}

// -------------------------------------------------------------------------------------------
// HttpServer
// -------------------------------------------------------------------------------------------

HttpServer::HttpServer() {
  m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (m_listenFd < 0) throw std::runtime_error("HttpServer: socket failed");
  int one = 1;
  ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port, so servers can run side by side; getsockname below
  // reads back which one it was.
  addr.sin_port = 0;
  if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(m_listenFd, 64) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("HttpServer: bind/listen on 127.0.0.1 failed");
  }
  socklen_t len = sizeof addr;
  ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
  m_port = ntohs(addr.sin_port);
  if (::pipe2(m_wakePipe, O_CLOEXEC) != 0) {
    ::close(m_listenFd);
    throw std::runtime_error("HttpServer: pipe failed");
  }
  // Started last, because the loop uses the listening socket and the pipe at once.
  m_acceptThread = std::thread([this] { acceptLoop(); });
}

// Order matters here. The flag is set and the sockets shut down under one lock, which unblocks
// threads waiting in recv or send. The accept thread is joined next, so no connection can be added
// after the list is taken. The descriptors are closed when no thread can use them any more.
HttpServer::~HttpServer() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = true;
    // Wakes every poll of the accept loop and of stalling connections; nobody reads it.
    char c = 1;
    (void)!::write(m_wakePipe[1], &c, 1);
    for (auto& c : m_vecConnections)
      if (c->fd >= 0) ::shutdown(c->fd, SHUT_RDWR);
  }
  m_cond.notify_all();
  m_acceptThread.join();
  std::vector<std::unique_ptr<Connection>> connections;
  {
    // The list is moved out and joined without the lock, since each connection thread takes
    // m_mutex once more before it ends.
    std::lock_guard<std::mutex> lock(m_mutex);
    connections.swap(m_vecConnections);
  }
  for (auto& c : connections) c->thread.join();
  ::close(m_listenFd);
  ::close(m_wakePipe[0]);
  ::close(m_wakePipe[1]);
}

std::string HttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void HttpServer::setBody(const std::string& path, std::string bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A new string replaces the old one. A connection that is already sending keeps the old bytes
  // alive through its own shared_ptr.
  m_mapPaths[path].body = std::make_shared<const std::string>(std::move(bytes));
}

// Steps are picked by the path's attempt count, which this call leaves as it is. With two steps on
// a fresh path, requests 1 and 2 get them in turn and later ones get `then`.
void HttpServer::setSteps(const std::string& path, std::vector<HttpStep> steps, HttpStep then) {
  std::lock_guard<std::mutex> lock(m_mutex);
  PathState& p = m_mapPaths[path];
  p.steps = std::move(steps);
  p.then = std::move(then);
}

size_t HttpServer::attempts(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_mapPaths.find(path);
  return it == m_mapPaths.end() ? 0 : it->second.attempts;
}

std::vector<HttpRecordedRequest> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_vecRequests;
}

std::vector<HttpRecordedRequest> HttpServer::requests(const std::string& path) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<HttpRecordedRequest> out;
  for (const auto& r : m_vecRequests)
    if (r.path == path) out.push_back(r);
  return out;
}

// Returns true once `count` requests in total, over all paths, have been recorded. That happens
// before the answer is sent, so the client may still be waiting for it.
bool HttpServer::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cond.wait_for(lock, timeout, [&] { return m_vecRequests.size() >= count; });
}

size_t HttpServer::openConnections() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  size_t n = 0;
  for (const auto& c : m_vecConnections)
    if (!c->done) ++n;
  return n;
}

// Joins threads that have marked themselves done. They are collected under the lock but joined
// outside it, so that a slow exit does not hold up other users of the mutex.
void HttpServer::reapFinished() {
  std::vector<std::unique_ptr<Connection>> finished;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = std::stable_partition(m_vecConnections.begin(), m_vecConnections.end(),
                                    [](const std::unique_ptr<Connection>& c) { return !c->done; });
    for (auto i = it; i != m_vecConnections.end(); ++i) finished.push_back(std::move(*i));
    m_vecConnections.erase(it, m_vecConnections.end());
  }
  for (auto& c : finished) c->thread.join();
}

void HttpServer::acceptLoop() {
  for (;;) {
    pollfd fds[2] = {{m_listenFd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    // The timeout makes the loop come round about once a second, so finished threads are reaped
    // even when no client connects.
    int r = ::poll(fds, 2, 1000);
    if (r < 0 && errno != EINTR) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_bStopping) return;
    }
    reapFinished();
    if (r <= 0 || !(fds[0].revents & POLLIN)) continue;
    int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Checked again under the lock that also covers the registration: either the destructor finds
    // this connection in the list and shuts it down, or the flag is seen here and the socket is
    // closed.
    if (m_bStopping) {
      ::close(fd);
      return;
    }
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    // The pointer stays valid when the vector grows, because the vector holds unique_ptrs and not
    // the connections themselves.
    Connection* raw = c.get();
    m_vecConnections.push_back(std::move(c));
    raw->thread = std::thread([this, raw] { serveConnection(raw); });
  }
}

// Waits for howLong while watching the client and the wake pipe. True means the full time passed;
// false means the wait ended early because of a stop, a disconnect or an error.
bool HttpServer::stall(int fd, std::chrono::milliseconds howLong) {
  auto deadline = std::chrono::steady_clock::now() + howLong;
  for (;;) {
    // Rounded up, so that a remainder of 0.4 ms still waits instead of counting as zero and ending
    // early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
    int r = ::poll(fds, 2, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;  // checked against the deadline above
    if (r < 0) return false;
    if (fds[1].revents) return false;  // the server stops
    if (fds[0].revents & (POLLHUP | POLLERR)) return false;
    if (fds[0].revents & POLLIN) {
      // Bytes the client sends meanwhile are read and dropped; left in the buffer, they would make
      // poll return at once each time.
      char buf[4096];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;  // the client closed or reset
    }
  }
}

void HttpServer::serveConnection(Connection* connection) {
  const int fd = connection->fd;

  // ---- read the request: head, then a body of Content-Length bytes ----
  std::string in;
  size_t headEnd = std::string::npos;
  char buf[16384];
  while (headEnd == std::string::npos && in.size() < kMaxHeaderBytes) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
    // Searches the whole buffer again, so a blank line split over two reads is found.
    headEnd = in.find("\r\n\r\n");
  }

  HttpRecordedRequest req;
  bool complete = false;
  if (headEnd != std::string::npos) {
    std::string headText = in.substr(0, headEnd);
    size_t lineEnd = headText.find("\r\n");
    std::string requestLine = headText.substr(0, lineEnd);
    size_t sp1 = requestLine.find(' ');
    // When there is no first space, the search starts at npos and finds nothing, which the next
    // check rejects.
    size_t sp2 = requestLine.find(' ', sp1 == std::string::npos ? sp1 : sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
      req.method = requestLine.substr(0, sp1);
      req.target = requestLine.substr(sp1 + 1, sp2 - sp1 - 1);
      // "/a?x=1" is looked up as "/a"; the target keeps the query.
      req.path = req.target.substr(0, req.target.find('?'));
      size_t pos = lineEnd == std::string::npos ? headText.size() : lineEnd + 2;
      while (pos < headText.size()) {
        size_t e = headText.find("\r\n", pos);
        if (e == std::string::npos) e = headText.size();
        std::string line = headText.substr(pos, e - pos);
        size_t colon = line.find(':');
        if (colon != std::string::npos)
          req.headers.emplace_back(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
        pos = e + 2;
      }
      size_t want = 0;
      if (req.hasHeader("content-length")) want = std::strtoull(req.header("content-length").c_str(), nullptr, 10);
      // The reads for the head may already have brought in part or all of the body.
      req.body = in.substr(headEnd + 4);
      // A client that sent this header may hold its body back until it gets the interim answer,
      // and the loop below would wait for it.
      if (want > req.body.size() && lower(req.header("expect")) == "100-continue")
        sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
      while (req.body.size() < want) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        req.body.append(buf, static_cast<size_t>(n));
      }
      complete = req.body.size() >= want;
      // Bytes beyond Content-Length are not part of this request, and the connection serves no
      // second one.
      if (req.body.size() > want) req.body.resize(want);
    }
  }

  // ---- choose the behaviour ----
  HttpStep step;
  std::shared_ptr<const std::string> body;
  if (complete) {
    // Choosing the step, counting the attempt and recording the request happen under one lock, so
    // concurrent requests for a path get successive steps. A path never configured gets 404 and is
    // recorded without an attempt count.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapPaths.find(req.path);
    if (it != m_mapPaths.end()) {
      PathState& p = it->second;
      step = p.attempts < p.steps.size() ? p.steps[p.attempts] : p.then;
      ++p.attempts;
      body = p.body;
    } else {
      step = HttpStep::withStatus(404, "not found");
    }
    m_vecRequests.push_back(req);
  }
  m_cond.notify_all();

  bool reset = false;
  if (!complete) {
    // A request cut short or malformed is neither recorded nor counted as an attempt.
    sendAll(fd, head(400, 0));
  } else {
    using Kind = HttpStep::Kind;
    const bool bodyKind = step.kind == Kind::Serve || step.kind == Kind::StallMidBody ||
                          step.kind == Kind::ResetMidBody || step.kind == Kind::Trickle ||
                          step.kind == Kind::IgnoreRange;
    // A path can have steps but no body yet; the kinds that read the body would then use a null
    // pointer.
    if (bodyKind && !body) step = HttpStep::withStatus(404, "not found");

    switch (step.kind) {
      case Kind::Status:
        sendAll(fd, head(step.status, step.body.size()) + step.body);
        break;
      case Kind::StallBeforeHeaders:
        // Nothing is sent afterwards, even when the full time passes: the client sees the
        // connection close without a response.
        stall(fd, step.duration);
        break;
      case Kind::Redirect:
        sendAll(fd, head(step.status, 0, "Location: " + step.location + "\r\n"));
        break;
      case Kind::EmptyBody:
        sendAll(fd, head(200, 0));
        break;
      case Kind::EndlessBody: {
        // No Content-Length: the body ends only when the connection does.
        if (!sendAll(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) break;
        const std::string chunk(64 * 1024, 'e');
        // step.bytes caps the total: 100000 gives one piece of 65536 and one of 34464.
        for (size_t sent = 0; sent < step.bytes; sent += chunk.size()) {
          pollfd w{m_wakePipe[0], POLLIN, 0};
          if (::poll(&w, 1, 0) > 0) break;  // the server stops
          if (!sendAll(fd, chunk.data(), std::min(chunk.size(), step.bytes - sent))) break;
        }
        break;
      }
      case Kind::IgnoreRange:
        if (sendAll(fd, head(200, body->size()))) sendAll(fd, body->data(), body->size());
        break;
      case Kind::Serve:
      case Kind::StallMidBody:
      case Kind::ResetMidBody:
      case Kind::Trickle: {
        size_t first = 0, last = body->empty() ? 0 : body->size() - 1;
        bool satisfiable = true;
        bool ranged = req.method == "GET" && req.hasHeader("range") &&
                      parseRange(req.header("range"), body->size(), &first, &last, &satisfiable);
        if (ranged && !satisfiable) {
          sendAll(fd, head(416, 0, "Content-Range: bytes */" + std::to_string(body->size()) + "\r\n"));
          break;
        }
        // For an empty body, first and last are both 0, and the formula would give 1.
        size_t count = body->empty() ? 0 : last - first + 1;
        std::string h = ranged ? head(206, count, "Content-Range: bytes " + std::to_string(first) + "-" +
                                                       std::to_string(last) + "/" +
                                                       std::to_string(body->size()) + "\r\n")
                               : head(200, count);
        if (!sendAll(fd, h)) break;
        const char* data = body->data() + first;
        if (step.kind == Kind::Serve) {
          sendAll(fd, data, count);
        } else if (step.kind == Kind::Trickle) {
          // 10 bytes in pieces of 4 go out as 4, 4 and 2, with a pause after the first two.
          for (size_t sent = 0; sent < count;) {
            size_t n = std::min(step.bytes, count - sent);
            if (!sendAll(fd, data + sent, n)) break;
            sent += n;
            // A pause cut short means the client went away or the server stops.
            if (sent < count && !stall(fd, step.duration)) break;
          }
        } else {
          // The head has already announced `count` bytes. With a count of 100 and step.bytes of
          // 40, the client gets 40 and is left waiting for 60.
          size_t n = std::min(step.bytes, count);
          if (!sendAll(fd, data, n)) break;
          if (step.kind == Kind::StallMidBody) {
            stall(fd, step.duration);
          } else {
            // Let the bytes reach the client before the reset, so it has something to resume
            // from: wait (bounded) until the peer acknowledged all of them.
            for (int i = 0; i < 200; ++i) {
              int queued = 0;
              // SIOCOUTQ gives the bytes not yet acknowledged. The wait is at most 200 rounds of 5
              // ms, about a second, and polling the wake pipe serves as a sleep that a stop can
              // end.
              if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued == 0) break;
              pollfd w{m_wakePipe[0], POLLIN, 0};
              if (::poll(&w, 1, 5) > 0) break;
            }
            // Acknowledged bytes may still sit unread in the client's socket buffer, where a reset
            // can discard them, so it gets 20 ms more to read them.
            pollfd w{m_wakePipe[0], POLLIN, 0};
            ::poll(&w, 1, 20);
            reset = true;
          }
        }
        break;
      }
    }
  }

  // Closing and clearing fd under the lock keeps the destructor from shutting down a descriptor
  // number that has since been reused.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (reset) {
    // Linger on with a zero timeout makes close send a TCP reset instead of an orderly end.
    linger l{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  }
  ::close(fd);
  connection->fd = -1;
  // Set last: from here on reapFinished may join this thread and destroy the connection.
  connection->done = true;
}

}  // namespace testsupport
