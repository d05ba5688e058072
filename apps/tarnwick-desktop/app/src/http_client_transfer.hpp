#pragma once

#include <curl/curl.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/desktop/http_url.hpp"

namespace tarnwick::desktop {

// Hands the exchange's result back to the caller; called exactly once, on the curl thread.
using HttpCompletion = std::move_only_function<void(Result<HttpResponse>)>;

// Builds the error every HttpClient failure carries.
Error http_error(HttpFailure failure, std::string text);

// One exchange: its easy handle, what it sends and what has arrived so far.
class HttpTransfer {
 public:
  // `url` is the request's URL already parsed and checked; `proxy` overrides libcurl's own pick
  // from the environment when set.
  static Result<std::unique_ptr<HttpTransfer>> prepare(HttpRequest request, CurlUrlPtr url,
                                                       const std::optional<std::string>& proxy,
                                                       const HttpClientOptions& options);
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer();

  CURL* easy() const { return easy_; }
  void on_completion(HttpCompletion done) { done_ = std::move(done); }

  // Ends the exchange with libcurl's result for it.
  void finish(CURLcode code);
  // Ends the exchange without a result of libcurl's (the client stops, the handle was refused).
  void fail(Error error);

 private:
  explicit HttpTransfer(HttpRequest request, CurlUrlPtr url);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);

  Result<HttpResponse> outcome(CURLcode code);
  std::string detail(CURLcode code) const;
  void complete(Result<HttpResponse> result);

  HttpRequest request_;
  CurlUrlPtr url_;
  CURL* easy_ = nullptr;
  curl_slist* header_list_ = nullptr;
  HttpCompletion done_;
  std::array<char, CURL_ERROR_SIZE> error_buffer_{};

  bool head_arrived_ = false;
  bool body_skipped_ = false;
  bool body_too_large_ = false;
  std::string body_;
};

}  // namespace tarnwick::desktop
