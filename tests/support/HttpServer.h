// HttpServer: a small HTTP/1.1 server on the loopback interface for tests and benchmarks.
//
// It listens on 127.0.0.1 at a port the system picks (port 0) and serves from its own threads
// (one per connection) until it is destroyed. Every answer closes its connection.
//
// What a path serves:
//   - `setBody(path, bytes)`: the bytes, with range support: "Range: bytes=N-" or "bytes=N-M"
//     gets 206 with Content-Range; a start at or past the end gets 416. Unknown paths get 404.
//   - `setSteps(path, steps, then)`: the n-th request to the path (counted from 0, any method)
//     follows steps[n]; once the list is used up every request follows `then` (serve normally by
//     default). A step is one scripted behaviour (see HttpStep): a status, a stall before the
//     headers or in the middle of the body, a reset (RST) in the middle of the body, an ignored
//     range (200 and the whole body to a resumed request), a trickle, a redirect, an empty body,
//     a body without a length that does not end.
// Stalls end when the client closes the connection, their time has passed or the server stops,
// whichever comes first; then the connection is closed.
//
// Every request is recorded (method, target, header fields, body) in arrival order, so tests can
// check what a client sent, POST bodies included. A POST or PUT body is read by its
// Content-Length; "Expect: 100-continue" is answered.
//
//   testsupport::HttpServer server;
//   server.setBody("/file.bin", bytes);
//   server.setSteps("/file.bin", {HttpStep::stallMidBody(1000)});   // then served normally
//   request->setUrl(server.url("/file.bin"));
//   ...
//   EXPECT_EQ(server.requests()[1].header("range"), "bytes=1000-");
//
// Thread safety: every member may be called from any thread while the server runs.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// One scripted behaviour for one request.
struct HttpStep {
  enum class Kind {
    Serve,               // the path's bytes, ranges honoured
    Status,              // `status` with `body` (no range handling)
    StallBeforeHeaders,  // read the request, then send nothing for `duration`
    StallMidBody,        // headers and the first `bytes` of the (range of the) body, then stall
    ResetMidBody,        // headers and the first `bytes`, then reset the connection (RST)
    IgnoreRange,         // 200 and the whole body even when a range was asked for
    Trickle,             // the (range of the) body in pieces of `bytes`, `duration` apart
    Redirect,            // `status` (3xx) with Location: `location`
    EmptyBody,           // 200 with Content-Length 0
    EndlessBody,         // 200 without a length, then bytes until the client goes (at most `bytes`)
  };

  Kind kind = Kind::Serve;
  int status = 200;
  size_t bytes = 0;
  std::chrono::milliseconds duration{0};
  std::string location;
  std::string body;

  static constexpr std::chrono::milliseconds kLongStall{30000};

  static HttpStep serve() { return {}; }
  static HttpStep withStatus(int code, std::string body = {});
  static HttpStep stallBeforeHeaders(std::chrono::milliseconds howLong = kLongStall);
  static HttpStep stallMidBody(size_t bytesFirst, std::chrono::milliseconds howLong = kLongStall);
  static HttpStep resetMidBody(size_t bytesFirst);
  static HttpStep ignoreRange();
  static HttpStep trickle(size_t bytesPerPiece, std::chrono::milliseconds pause);
  // `location` is sent as given: a path ("/other") or a whole address.
  static HttpStep redirect(std::string location, int code = 302);
  static HttpStep emptyBody();
  // A body with no announced end: sent until the client closes, the server stops or `upTo`
  // bytes went out (a bound, so a test without a limit still ends).
  static HttpStep endlessBody(size_t upTo);
};

struct HttpRecordedRequest {
  std::string method;
  std::string target;  // as on the request line: path and query
  std::string path;    // target without the query
  std::vector<std::pair<std::string, std::string>> headers;  // names lower-cased, in order
  std::string body;

  // Value of the first header field of that (lower-case) name; empty when absent.
  std::string header(const std::string& lowerName) const;
  bool hasHeader(const std::string& lowerName) const;
};

class HttpServer {
 public:
  HttpServer();
  // Stops: closes the listener and every open connection, joins every thread.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  uint16_t port() const { return m_port; }
  // "http://127.0.0.1:<port>" followed by `path` (which starts with "/").
  std::string url(const std::string& path) const;

  void setBody(const std::string& path, std::string bytes);
  void setSteps(const std::string& path, std::vector<HttpStep> steps, HttpStep then = HttpStep::serve());

  // Requests seen so far on `path` (the step counter).
  size_t attempts(const std::string& path) const;
  std::vector<HttpRecordedRequest> requests() const;
  // Recorded requests of one path.
  std::vector<HttpRecordedRequest> requests(const std::string& path) const;
  // Waits until at least `count` requests were recorded in all; false on time-out.
  bool waitForRequests(size_t count, std::chrono::milliseconds timeout) const;
  // Connections whose handling has not finished yet.
  size_t openConnections() const;

 private:
  struct PathState {
    std::shared_ptr<const std::string> body;  // null: no bytes for this path
    std::vector<HttpStep> steps;
    HttpStep then;
    size_t attempts = 0;
  };
  struct Connection {
    int fd = -1;
    std::thread thread;
    bool done = false;
  };

  void acceptLoop();
  void serveConnection(Connection* connection);
  void reapFinished();
  // Waits until the peer closes, `howLong` passes or the server stops; true when the time passed.
  bool stall(int fd, std::chrono::milliseconds howLong);

  int m_listenFd = -1;
  int m_wakePipe[2] = {-1, -1};
  uint16_t m_port = 0;
  std::thread m_acceptThread;

  mutable std::mutex m_mutex;
  mutable std::condition_variable m_cond;
  bool m_bStopping = false;
  std::map<std::string, PathState> m_mapPaths;
  std::vector<HttpRecordedRequest> m_vecRequests;
  std::vector<std::unique_ptr<Connection>> m_vecConnections;
};

}  // namespace testsupport
