#include "engine/network/HttpClient.h"

#include "engine/base/EngineContext.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {

HttpClient* g_pSharedClient = nullptr;
std::once_flag g_curlInit;

int clampToInt(size_t n) { return n > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

}  // namespace

// What the worker's callbacks need during one transfer.
struct HttpClient::Transfer {
  HttpClient* client = nullptr;
  std::vector<char>* body = nullptr;
  // The request's sink, when it has one: the body goes there instead of into `body`.
  const HttpRequest::BodySink* sink = nullptr;
  size_t received = 0;      // body bytes taken so far (all attempts)
  bool sinkFailed = false;  // the sink refused a piece
  // Bytes already held when the attempt asked to resume (0: not resumed).
  curl_off_t resumeFrom = 0;
  bool statusChecked = false;
  long rejectedStatus = 0;  // status of a resumed attempt that did not answer 206
  size_t maxBody = HttpRequest::kDefaultMaxBodySize;
  bool overLimit = false;  // the answer brought more than maxBody
};

namespace {
void describeOverLimit(char* buffer, size_t size, size_t limit) {
  std::snprintf(buffer, size, "response body exceeds the limit of %zu bytes", limit);
}
}  // namespace

// -------------------------------------------------------------------------------------------
// [SECTION] Instance and GL-thread side
// -------------------------------------------------------------------------------------------

HttpClient* HttpClient::getInstance() {
  if (!g_pSharedClient) g_pSharedClient = new HttpClient(EngineContext::getScheduler());
  return g_pSharedClient;
}

void HttpClient::destroyInstance() {
  HttpClient* client = g_pSharedClient;
  g_pSharedClient = nullptr;
  delete client;
}

HttpClient::HttpClient(Scheduler* scheduler) : m_pScheduler(scheduler), m_pAlive(std::make_shared<bool>(true)) {
  static_assert(sizeof(m_szErrorBuffer) >= CURL_ERROR_SIZE, "libcurl's error buffer size");
  std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  m_pCurl = curl_easy_init();
  m_pMulti = curl_multi_init();
  m_worker = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
  *m_pAlive = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = true;
  }
  m_bCancel = true;
  m_cond.notify_all();
  if (m_pMulti) curl_multi_wakeup(static_cast<CURLM*>(m_pMulti));
  m_worker.join();
  // Requests that never started: dropped, their handlers are not called.
  for (HttpResponse* response : m_queue) response->release();
  m_queue.clear();
  if (m_pCurl) curl_easy_cleanup(static_cast<CURL*>(m_pCurl));
  if (m_pMulti) curl_multi_cleanup(static_cast<CURLM*>(m_pMulti));
}

void HttpClient::send(HttpRequest* request) {
  if (!request) return;
  // Made here, on the GL thread: reference counts are not atomic, so the worker only fills it.
  auto* response = new HttpResponse(request);
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(response);
  }
  m_cond.notify_one();
}

void HttpClient::deliver(HttpResponse* response) {
  // The response is released on the GL thread: when the completion has run, or when the
  // scheduler drops it unrun. The holder is moved into the completion so that this thread keeps
  // no reference: the GL thread may run and drop the completion before this function returns,
  // and a last release here would free the response, its request and the request's target on
  // the worker (reference counts are not atomic).
  std::shared_ptr<HttpResponse> holder(response, [](HttpResponse* r) { r->release(); });
  m_pScheduler->performFunctionInGLThread([this, holder = std::move(holder), alive = m_pAlive] {
    if (*alive) holder->getHttpRequest()->invokeResponseCallback(this, holder.get());
  });
}

// -------------------------------------------------------------------------------------------
// [SECTION] Worker
// -------------------------------------------------------------------------------------------

void HttpClient::workerLoop() {
  for (;;) {
    HttpResponse* response = nullptr;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_cond.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
      if (m_bStopping) return;
      response = m_queue.front();
      m_queue.pop_front();
    }
    perform(response);
    if (m_bCancel) {
      // Stopped during the transfer: the response is not delivered; the client's destructor
      // runs on the GL thread right after this thread ends and releases it there.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_queue.push_front(response);
      return;
    }
    deliver(response);
  }
}

size_t HttpClient::onWrite(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (t->resumeFrom > 0 && !t->statusChecked) {
    // The first body bytes of a resumed attempt: only a partial answer continues the body.
    t->statusChecked = true;
    long status = 0;
    curl_easy_getinfo(static_cast<CURL*>(t->client->m_pCurl), CURLINFO_RESPONSE_CODE, &status);
    if (status != 206) {
      t->rejectedStatus = status;
      return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
  }
  if (bytes > t->maxBody - t->received) {
    t->overLimit = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  if (t->sink) {
    if (!(*t->sink)(data, bytes)) {
      t->sinkFailed = true;
      return 0;
    }
  } else {
    t->body->insert(t->body->end(), data, data + bytes);
  }
  t->received += bytes;
  return bytes;
}

size_t HttpClient::onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // A new answer (the next hop of a redirect, or a retry on a fresh connection after a kept
  // connection died): an error text written before it belongs to a step the transfer got past.
  // libcurl keeps the first text of a transfer and writes no later one, so the buffer stays
  // empty from here unless this answer fails, and the text is then made from the final code.
  if (bytes >= 5 && std::memcmp(data, "HTTP/", 5) == 0) t->client->m_szErrorBuffer[0] = '\0';
  return bytes;
}

int HttpClient::onProgress(void* user, long long, long long, long long, long long) {
  auto* t = static_cast<Transfer*>(user);
  return t->client->m_bCancel ? 1 : 0;
}

int HttpClient::runOnce() {
  CURL* easy = static_cast<CURL*>(m_pCurl);
  CURLM* multi = static_cast<CURLM*>(m_pMulti);
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) return CURLE_FAILED_INIT;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
        result = msg->data.result;
        done = true;
      }
    }
    if (done) break;
    if (running == 0) {
      result = CURLE_FAILED_INIT;  // ended without telling why; not expected
      break;
    }
    if (m_bCancel) {
      result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  curl_multi_remove_handle(multi, easy);
  return result;
}

void HttpClient::perform(HttpResponse* response) {
  HttpRequest* request = response->getHttpRequest();
  CURL* easy = static_cast<CURL*>(m_pCurl);
  curl_easy_reset(easy);
  m_szErrorBuffer[0] = '\0';

  Transfer t;
  t.client = this;
  t.body = response->getResponseData();
  if (request->getBodySink()) t.sink = &request->getBodySink();
  t.maxBody = request->getMaxBodySize();

  curl_slist* headers = nullptr;
  for (const std::string& h : request->getHeaders()) headers = curl_slist_append(headers, h.c_str());

  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_szErrorBuffer);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_URL, request->getUrl().c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpClient::onWrite);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpClient::onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &HttpClient::onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

  switch (request->getRequestType()) {
    case HttpRequest::Type::GET:
      performGet(t, response);
      break;
    case HttpRequest::Type::POST:
      performPost(t, response);
      break;
    default:
      response->setSucceed(false);
      response->setErrorText("unsupported request type");
      break;
  }

  // Nothing of this transfer may point at the request or the stack after it.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, nullptr);
  curl_slist_free_all(headers);
}

void HttpClient::performGet(Transfer& t, HttpResponse* response) {
  CURL* easy = static_cast<CURL*>(m_pCurl);
  const long attemptMs = m_nGetAttemptTimeoutMs;
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, attemptMs);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, attemptMs);

  int failCount = 0;
  int code = CURLE_OK;
  do {
    const size_t before = t.received;
    t.resumeFrom = static_cast<curl_off_t>(before);
    t.statusChecked = false;
    t.rejectedStatus = 0;
    m_szErrorBuffer[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_RESUME_FROM_LARGE, t.resumeFrom);
    code = runOnce();
    if (m_bCancel) {
      response->setSucceed(false);
      response->setErrorText("transfer cancelled");
      return;
    }
    if (code == CURLE_OPERATION_TIMEDOUT) {
      // Only an attempt that moved a useful amount starts the count again: a server that drips
      // a few bytes into every attempt must not hold the one worker for ever.
      if (t.received - before < kGetProductiveAttemptBytes) {
        ++failCount;
        log("ERROR : http get empty error pos = %d and fail = %d", clampToInt(t.received), failCount);
      } else {
        failCount = 0;
      }
    } else if (code != CURLE_OK) {
      ++failCount;
    }
  } while (failCount < kGetMaxFailedAttempts && (code == CURLE_OPERATION_TIMEDOUT || code == CURLE_RECV_ERROR));

  long status = 0;
  CURLcode query = curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  response->setResponseCode(status);
  if (code == CURLE_OK) {
    if (status == 200 || status == 206) {
      response->setSucceed(true);
      return;
    }
    log("ERROR : http get fail error code = %d and responseCode = %d", static_cast<int>(query), static_cast<int>(status));
    // The transfer itself went well, so whatever the buffer holds is not its error.
    std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "HTTP status %ld is neither 200 nor 206", status);
    code = CURLE_HTTP_RETURNED_ERROR;
  } else {
    log("ERROR : http get fail error code = %d", code);
    if (t.overLimit)
      describeOverLimit(m_szErrorBuffer, sizeof m_szErrorBuffer, t.maxBody);
    else if (t.sinkFailed)
      std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "the body could not be taken");
    else if (t.rejectedStatus != 0)
      std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer,
                    "resumed request answered with HTTP status %ld instead of 206 (range ignored)", t.rejectedStatus);
    else if (m_szErrorBuffer[0] == '\0')
      std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "%s", curl_easy_strerror(static_cast<CURLcode>(code)));
  }
  response->setSucceed(false);
  response->setErrorText(m_szErrorBuffer);
}

void HttpClient::performPost(Transfer& t, HttpResponse* response) {
  CURL* easy = static_cast<CURL*>(m_pCurl);
  HttpRequest* request = response->getHttpRequest();
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(m_nTimeoutForConnect));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(m_nTimeoutForRead));
  curl_easy_setopt(easy, CURLOPT_POST, 1L);
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->getRequestDataSize()));
  // An empty body still needs a pointer, else libcurl would read the data with strlen.
  static const char kEmpty[1] = {0};
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS,
                   request->getRequestDataSize() ? request->getRequestData().data() : kEmpty);

  int code = runOnce();
  if (m_bCancel) {
    response->setSucceed(false);
    response->setErrorText("transfer cancelled");
    return;
  }
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  response->setResponseCode(status);
  if (code == CURLE_OK && status == 200) {
    response->setSucceed(true);
    return;
  }
  if (code == CURLE_OK)
    std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "HTTP status %ld is not 200", status);
  else if (t.overLimit)
    describeOverLimit(m_szErrorBuffer, sizeof m_szErrorBuffer, t.maxBody);
  else if (t.sinkFailed)
    std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "the body could not be taken");
  else if (m_szErrorBuffer[0] == '\0')
    std::snprintf(m_szErrorBuffer, sizeof m_szErrorBuffer, "%s", curl_easy_strerror(static_cast<CURLcode>(code)));
  response->setSucceed(false);
  response->setErrorText(m_szErrorBuffer);
}

}  // namespace engine
