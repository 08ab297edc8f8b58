// HttpResponse: the outcome of one HttpRequest, handed to the request's handler on the GL thread.
//
// It retains its request. The success flag, status code, body and error text are written by the
// client's worker while the transfer runs and are final when the handler is called.
// On failure the body holds whatever arrived (callers look at it only on success) and the error
// text says what went wrong; it is this transfer's own text, copied when the transfer ended.
// Thread safety: GL thread only once handed back.
#pragma once

#include "engine/base/Ref.h"
#include "engine/network/HttpRequest.h"

#include <string>
#include <vector>

namespace engine {

class HttpResponse : public Ref {
 public:
  explicit HttpResponse(HttpRequest* request) : m_pRequest(request) {}
  ~HttpResponse() override = default;

  HttpRequest* getHttpRequest() const { return m_pRequest.get(); }

  bool isSucceed() const { return m_bSucceed; }
  // The HTTP status of the last answer (0 when no answer came).
  long getResponseCode() const { return m_nResponseCode; }
  std::vector<char>* getResponseData() { return &m_vecData; }
  const std::vector<char>& getResponseData() const { return m_vecData; }
  // Empty on success.
  const char* getErrorBuffer() const { return m_strError.c_str(); }
  const std::string& getErrorText() const { return m_strError; }

  // Written by the client.
  void setSucceed(bool value) { m_bSucceed = value; }
  void setResponseCode(long code) { m_nResponseCode = code; }
  void setErrorText(std::string text) { m_strError = std::move(text); }

 private:
  RefPtr<HttpRequest> m_pRequest;
  bool m_bSucceed = false;
  long m_nResponseCode = 0;
  std::vector<char> m_vecData;
  std::string m_strError;
};

}  // namespace engine
