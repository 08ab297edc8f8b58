// HttpRequest: one request for the engine's HTTP client.
//
// Reference counted: the creator holds one reference, `HttpClient::send` takes its own, so the
// creator may release the request right after sending it:
//
//   auto* request = new engine::HttpRequest();
//   request->setRequestType(engine::HttpRequest::Type::GET);
//   request->setUrl(url);
//   request->setTag("3");
//   request->setResponseCallback(this, &Manager::onPictureDownloaded);
//   engine::HttpClient::getInstance()->send(request);
//   request->release();
//
// The response target is retained by the request until the request is destroyed, so the handler
// always runs on a live object. The handler runs on the GL thread.
// Thread safety: GL thread only (the client's worker reads a sent request but never changes it).
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
 public:
  enum class Type { GET, POST, UNKNOWN };

  // Called on the GL thread when the request has completed (successfully or not).
  using Callback = std::function<void(HttpClient* client, HttpResponse* response)>;

  HttpRequest() = default;
  ~HttpRequest() override = default;

  void setRequestType(Type type) { m_eType = type; }
  Type getRequestType() const { return m_eType; }

  // Only "http" and "https" addresses are transferred; anything else fails.
  void setUrl(const std::string& url) { m_strUrl = url; }
  const std::string& getUrl() const { return m_strUrl; }

  // The POST body; any bytes (it is sent with its length, not up to a zero).
  void setRequestData(const char* data, size_t size) { m_vecData.assign(data, data + size); }
  const std::vector<char>& getRequestData() const { return m_vecData; }
  size_t getRequestDataSize() const { return m_vecData.size(); }

  // The most body bytes an answer may bring (all attempts of a GET together). An answer that
  // brings more fails at once ("response body exceeds the limit of N bytes") and is not tried
  // again, so a server that sends without end cannot fill the memory. Requests that set
  // nothing get kDefaultMaxBodySize.
  static constexpr size_t kDefaultMaxBodySize = size_t(256) << 20;
  void setMaxBodySize(size_t bytes) { m_uMaxBodySize = bytes; }
  size_t getMaxBodySize() const { return m_uMaxBodySize; }

  // Where the answer's body goes instead of the response data (which then stays empty): called
  // on the client's worker thread with each piece as it arrives, in order (a resumed GET goes
  // on with the bytes after those already given); returning false fails the transfer ("the
  // body could not be taken"). The limit above counts the bytes given. Set before sending; the
  // sink (and what it holds) goes with the request.
  using BodySink = std::function<bool(const char* data, size_t size)>;
  void setBodySink(BodySink sink) { m_fnBodySink = std::move(sink); }
  const BodySink& getBodySink() const { return m_fnBodySink; }

  // Extra header lines, each "Name: value".
  void setHeaders(std::vector<std::string> headers) { m_vecHeaders = std::move(headers); }
  const std::vector<std::string>& getHeaders() const { return m_vecHeaders; }

  // A text the sender gives the request to tell its responses apart.
  void setTag(const std::string& tag) { m_strTag = tag; }
  const std::string& getTag() const { return m_strTag; }

  // Not owned: the sender keeps what it points to alive until the response arrives.
  void setUserData(void* data) { m_pUserData = data; }
  void* getUserData() const { return m_pUserData; }

  // The handler `target->handler(client, response)`; `target` is retained by the request.
  // A null target clears the callback.
  template <class T>
  void setResponseCallback(T* target, void (T::*handler)(HttpClient*, HttpResponse*)) {
    static_assert(std::is_base_of<Ref, T>::value, "the response target is a Ref");
    if (!target) {
      setResponseCallback(nullptr, Callback());
      return;
    }
    setResponseCallback(target, [target, handler](HttpClient* c, HttpResponse* r) { (target->*handler)(c, r); });
  }
  // A function with an optional target that is retained with it (and so kept alive).
  void setResponseCallback(Ref* target, Callback callback) {
    m_pTarget.reset(target);
    m_fnCallback = std::move(callback);
  }
  Ref* getTarget() const { return m_pTarget.get(); }
  bool hasResponseCallback() const { return static_cast<bool>(m_fnCallback); }

  // Runs the handler, if any (the client does this on the GL thread).
  void invokeResponseCallback(HttpClient* client, HttpResponse* response) const {
    if (m_fnCallback) m_fnCallback(client, response);
  }

 private:
  Type m_eType = Type::UNKNOWN;
  std::string m_strUrl;
  std::vector<char> m_vecData;
  std::vector<std::string> m_vecHeaders;
  size_t m_uMaxBodySize = kDefaultMaxBodySize;
  BodySink m_fnBodySink;
  std::string m_strTag;
  void* m_pUserData = nullptr;
  RefPtr<Ref> m_pTarget;
  Callback m_fnCallback;
};

}  // namespace engine
