#pragma once

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tarnwick/base/error.hpp"

namespace tarnwick::desktop {

struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{20000};  // from the start until the body's last byte
};

struct HttpRequest {
  std::string method = "GET";        // "GET" or "POST"
  std::string url;                   // http or https only; redirects are never followed
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  std::size_t max_body_bytes = 1 << 20;  // a longer body (declared or streamed) fails the request
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// An HTTP client whose transfers all run on one thread of its own around one libcurl multi handle
// (one connection pool). Callers co_await a request from any executor; no caller's thread ever
// blocks on the network. Safe for concurrent use.
class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options = {});
  virtual ~HttpClient() = default;

  virtual boost::asio::awaitable<Result<HttpResponse>> send(HttpRequest request) = 0;
};

}  // namespace tarnwick::desktop
