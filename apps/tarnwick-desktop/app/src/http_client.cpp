#include "tarnwick/desktop/http_client.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <utility>

#include "http_client_loop.hpp"
#include "http_client_transfer.hpp"
#include "tarnwick/desktop/http_url.hpp"

namespace tarnwick::desktop {
namespace {

class HttpFailureCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "http"; }
  std::string message(int value) const override {
    switch (static_cast<HttpFailure>(value)) {
      case HttpFailure::invalid_request:
        return "invalid request";
      case HttpFailure::unreachable:
        return "server unreachable";
      case HttpFailure::request_failed:
        return "request failed";
      case HttpFailure::body_too_large:
        return "response body too large";
      case HttpFailure::body_failed:
        return "reading the response body failed";
      case HttpFailure::body_skipped:
        return "response body not read";
      case HttpFailure::client_stopped:
        return "HTTP client stopped";
    }
    return "unknown HTTP failure";
  }
};

Error invalid_request(std::string text) {
  return http_error(HttpFailure::invalid_request, std::move(text));
}

// libcurl reads the http proxy only from the lower-case variable (a guard for CGI programs,
// where HTTP_PROXY can come from a request header); this program is no CGI program, so the
// upper-case one counts too. NO_PROXY still applies to a proxy set this way.
std::optional<std::string> upper_case_http_proxy(std::string_view scheme) {
  if (!boost::algorithm::iequals(scheme, "http") || std::getenv("http_proxy") != nullptr) {
    return std::nullopt;
  }
  const char* proxy = std::getenv("HTTP_PROXY");
  if (proxy == nullptr || *proxy == '\0') return std::nullopt;
  return std::string(proxy);
}

// A header line that would split into several on the wire.
bool breaks_the_head(const crypto::SecretString& header) {
  return header.view().find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Resumes the awaiting coroutine on its own executor, whose work stays counted until this thread
// has let go of the executor.
template <class Handler>
HttpCompletion resume_on_callers_executor(Handler handler) {
  auto work = boost::asio::prefer(boost::asio::get_associated_executor(handler),
                                  boost::asio::execution::outstanding_work.tracked);
  return [handler = std::move(handler),
          work = std::move(work)](Result<HttpResponse> result) mutable {
    // The handler may run, and its coroutine end, before post has returned on this thread. The
    // work stays counted until the completion is destroyed after post, so a caller that lets its
    // context run out of work (io_context::run, thread_pool::join) before destroying it is safe.
    // Counting cannot hold off ~thread_pool, which stops the pool whatever the count: that is
    // the caller's part, as the header says.
    boost::asio::post(work, [handler = std::move(handler), result = std::move(result)]() mutable {
      std::move(handler)(std::move(result));
    });
  };
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(HttpClientOptions options, std::unique_ptr<CurlLoop> loop)
      : options_(options), loop_(std::move(loop)) {}

  boost::asio::awaitable<Result<HttpResponse>> send(HttpRequest request) override {
    auto transfer = prepare(std::move(request));
    if (!transfer) co_return std::unexpected(std::move(transfer).error());
    co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable),
                                                   void(Result<HttpResponse>)>(
        [this](auto handler, std::unique_ptr<HttpTransfer> pending) {
          pending->on_completion(resume_on_callers_executor(std::move(handler)));
          loop_->submit(std::move(pending));
        },
        boost::asio::use_awaitable, std::move(*transfer));
  }

 private:
  Result<std::unique_ptr<HttpTransfer>> prepare(HttpRequest request) const {
    if (request.method != "GET" && request.method != "POST") {
      return std::unexpected(invalid_request("unsupported method " + request.method));
    }
    for (const crypto::SecretString& header : request.headers) {
      if (breaks_the_head(header)) {
        return std::unexpected(invalid_request("a header holds a line break or a NUL character"));
      }
    }
    auto url = read_request_url(request.url);
    if (!url) return std::unexpected(std::move(url).error());
    if (request.url_check) {
      if (auto refusal = request.url_check(**url)) {
        return std::unexpected(invalid_request(std::move(*refusal)));
      }
    }
    const auto proxy = upper_case_http_proxy(url_part(**url, CURLUPART_SCHEME).value_or(""));
    return HttpTransfer::prepare(std::move(request), std::move(*url), proxy, options_);
  }

  HttpClientOptions options_;
  std::unique_ptr<CurlLoop> loop_;
};

}  // namespace

const std::error_category& http_failure_category() noexcept {
  static const HttpFailureCategory category;
  return category;
}

std::error_code make_error_code(HttpFailure failure) noexcept {
  return {static_cast<int>(failure), http_failure_category()};
}

Result<std::shared_ptr<HttpClient>> HttpClient::create(HttpClientOptions options) {
  static std::once_flag curl_ready;
  static CURLcode init_result = CURLE_OK;
  std::call_once(curl_ready, [] { init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init_result != CURLE_OK) {
    return std::unexpected(invalid_request(std::string("cannot initialise libcurl: ") +
                                           curl_easy_strerror(init_result)));
  }
  auto loop = CurlLoop::start();
  if (!loop) return std::unexpected(std::move(loop).error());
  return std::make_shared<CurlHttpClient>(options, std::move(*loop));
}

}  // namespace tarnwick::desktop
