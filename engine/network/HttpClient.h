// HttpClient: the engine's HTTP client over libcurl.
//
// One worker thread performs the sent requests one at a time, in the order they were sent.
// Each completion is handed to the GL thread (the director's scheduler) and the request's
// handler runs there with the response; the response is released after the handler returns.
//
// GET transfers download in resumable attempts: each attempt has a connect and a total time-out
// of 10 s (kGetAttemptTimeoutMs); an attempt that times out or fails to receive is repeated,
// resuming after the bytes already received, until ten consecutive attempts were unproductive
// (a time-out that brought at least kGetProductiveAttemptBytes new bytes starts the count again;
// one that brought fewer counts like one that brought nothing, so a server that drips a few
// bytes into each attempt ends the transfer after about ten attempts). A GET succeeds only with status
// 200 or 206; a resumed attempt whose server ignores the range (answers anything but 206) fails
// instead of appending a second body to the first. Failures log one "ERROR : http get ..." line.
// POST transfers make one attempt with the client's own time-outs (setTimeoutForConnect /
// setTimeoutForRead) and succeed only with status 200.
// Every transfer speaks only http and https, follows at most kMaxRedirects redirects and fails
// when its answer brings more than the request's maximum body size (HttpRequest::setMaxBodySize).
//
// destroyInstance stops the worker promptly, also in the middle of a transfer; requests that
// were sent but not finished are dropped without calling their handlers, and no handler of the
// destroyed client runs afterwards.
//
// Thread safety: getInstance, destroyInstance, send and the setters on the GL thread only.
#pragma once

#include "engine/base/Ref.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class HttpRequest;
class HttpResponse;
class Scheduler;

class HttpClient {
 public:
  static constexpr long kGetAttemptTimeoutMs = 10000;
  // A GET ends after this many consecutive unproductive attempts.
  static constexpr int kGetMaxFailedAttempts = 10;
  // A timed-out GET attempt that brought fewer new body bytes than this is unproductive.
  static constexpr size_t kGetProductiveAttemptBytes = 1024;
  static constexpr long kMaxRedirects = 10;
  static constexpr int kDefaultTimeoutForConnect = 30;  // seconds, POST
  static constexpr int kDefaultTimeoutForRead = 60;     // seconds, POST

  // Created on first use; completions go to the director's scheduler of that moment.
  static HttpClient* getInstance();
  // Stops the worker and destroys the client (nothing when there is none).
  static void destroyInstance();

  // Queues the request (retained until its completion has run or it is dropped).
  // A null request is ignored.
  void send(HttpRequest* request);

  // Time-outs of POST transfers, in seconds.
  void setTimeoutForConnect(int seconds) { m_nTimeoutForConnect = seconds; }
  int getTimeoutForConnect() const { return m_nTimeoutForConnect; }
  void setTimeoutForRead(int seconds) { m_nTimeoutForRead = seconds; }
  int getTimeoutForRead() const { return m_nTimeoutForRead; }

  // Test-only: the connect and total time-out of each GET attempt, in milliseconds
  // (kGetAttemptTimeoutMs unless a test changes it).
  void setGetAttemptTimeoutMsForTests(long ms) { m_nGetAttemptTimeoutMs = ms; }
  long getGetAttemptTimeoutMs() const { return m_nGetAttemptTimeoutMs; }

 private:
  struct Transfer;

  explicit HttpClient(Scheduler* scheduler);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void workerLoop();
  void perform(HttpResponse* response);
  void performGet(Transfer& t, HttpResponse* response);
  void performPost(Transfer& t, HttpResponse* response);
  // One libcurl transfer of the worker's handle; returns its libcurl code.
  int runOnce();
  void deliver(HttpResponse* response);

  static size_t onWrite(char* data, size_t size, size_t count, void* user);
  static size_t onHeader(char* data, size_t size, size_t count, void* user);
  static int onProgress(void* user, long long dlTotal, long long dlNow, long long ulTotal, long long ulNow);

  RefPtr<Scheduler> m_pScheduler;
  // Cleared (on the GL thread) when the client goes; completions already queued check it.
  std::shared_ptr<bool> m_pAlive;

  std::thread m_worker;
  std::mutex m_mutex;
  std::condition_variable m_cond;
  std::deque<HttpResponse*> m_queue;  // responses of sent requests, not yet started
  bool m_bStopping = false;
  std::atomic<bool> m_bCancel{false};

  void* m_pCurl = nullptr;   // the worker's easy handle
  void* m_pMulti = nullptr;  // drives it, so that destroyInstance can wake a waiting transfer
  // libcurl's error text of the transfer running now, shared by all transfers (one at a time).
  char m_szErrorBuffer[256] = {};

  std::atomic<int> m_nTimeoutForConnect{kDefaultTimeoutForConnect};
  std::atomic<int> m_nTimeoutForRead{kDefaultTimeoutForRead};
  std::atomic<long> m_nGetAttemptTimeoutMs{kGetAttemptTimeoutMs};
};

}  // namespace engine
