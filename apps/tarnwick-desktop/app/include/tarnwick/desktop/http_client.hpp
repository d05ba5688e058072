#pragma once

#include <curl/curl.h>

#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::desktop {

// Why an exchange failed. Every Error that HttpClient gives carries one of these in code(), so
// that a caller compares `error.code() == HttpFailure::unreachable`; text() is the client's own
// description, which never holds a header.
enum class HttpFailure {
  // Nothing was sent: the URL does not parse or is not http(s), the method is not GET or POST,
  // a header cannot be sent as it is, or the request's url_check refused the URL (its text is
  // then the error's text, unchanged).
  invalid_request = 1,
  // No connection (refused, name lookup, proxy, TLS handshake or certificate), or a time-out
  // (connect or total) before the answer's head arrived.
  unreachable,
  // The connection broke after it was established and before the answer's head arrived.
  request_failed,
  // Body failures, found in HttpResponse::body once the head has arrived:
  body_too_large,  // longer than max_body_bytes, declared by Content-Length or as streamed
  body_failed,     // the connection broke or the total time-out ended while reading
  body_skipped,    // the request's read_body said no for this status; nothing was read
  // The client was destroyed before the exchange ended.
  client_stopped,
};

const std::error_category& http_failure_category() noexcept;
std::error_code make_error_code(HttpFailure failure) noexcept;

// Limits of every request of one client. For a single limit on the whole exchange, set both to
// it: the total time-out already includes connecting.
struct HttpClientOptions {
  std::chrono::milliseconds connect_timeout{5000};
  std::chrono::milliseconds total_timeout{20000};  // from the start until the body's last byte
};

struct HttpRequest {
  std::string method = "GET";  // "GET" or "POST"
  // http or https only, read as read_request_url (http_url.hpp) reads it; redirects are never
  // followed.
  std::string url;
  // "Name: value" lines. They may hold a bearer token: the client never logs them and wipes its
  // own copies when the exchange ends.
  std::vector<crypto::SecretString> headers;
  std::optional<std::string> body;
  std::size_t max_body_bytes = 1 << 20;  // a longer body (declared or streamed) fails the body
  // Runs in send, on the URL exactly as libcurl parsed it for the connection, before anything is
  // sent; a text refuses the request with that text (HttpFailure::invalid_request). The handle is
  // only to be read (libcurl's getters take it non-const).
  std::function<std::optional<std::string>(CURLU& url)> url_check;
  // Asked, on the client's own thread, once the answer's head has arrived; false ends the exchange
  // there without reading the body (HttpFailure::body_skipped). Unset reads every body.
  std::function<bool(long status)> read_body;
};

// An answer whose head arrived: its status (any status, redirects included) and its body or the
// reason the body could not be read.
struct HttpResponse {
  long status = 0;
  Result<std::string> body;
};

// An HTTP client whose transfers all run on one thread of its own around one libcurl multi handle
// (one connection pool). Callers co_await a request from any executor and resume on it; no
// caller's thread ever blocks on the network. Safe for concurrent use. Proxies come from the
// usual environment variables, server certificates are checked against the system's store, idle
// pooled connections close after 90 s and TCP keep-alive probes start after 15 s.
//
// send fails (HttpFailure in code()) only when no head arrived; destroying the client ends every
// pending exchange with HttpFailure::client_stopped.
//
// A caller's execution context must outlive the client's last use of it, which comes after the
// awaiting coroutine has resumed: the client's thread posts the result to the caller's executor
// and only then lets go of it. That use is over once the client is destroyed (its thread is
// joined then), or, for an io_context or a thread_pool, once the context has run out of work: the
// client keeps the context's work counted until it lets go, so io_context::run and
// thread_pool::join return only after that. Destroying a thread_pool stops it whatever work is
// counted: join it, or destroy the client, first.
class HttpClient {
 public:
  static Result<std::shared_ptr<HttpClient>> create(HttpClientOptions options = {});
  virtual ~HttpClient() = default;

  virtual boost::asio::awaitable<Result<HttpResponse>> send(HttpRequest request) = 0;
};

}  // namespace tarnwick::desktop

template <>
struct std::is_error_code_enum<tarnwick::desktop::HttpFailure> : std::true_type {};
