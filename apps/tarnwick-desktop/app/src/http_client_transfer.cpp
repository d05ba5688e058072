/*
 * Runs one HTTP exchange on a libcurl easy handle. prepare copies the request's headers into a
 * header list, sets the handle's options and points libcurl's header and body callbacks at the
 * transfer object. While libcurl runs, on_header and on_body record flags and collect the body.
 * finish (with libcurl's result) or fail (with an error) then goes through complete, which wipes
 * the header list and hands the result to the completion callback at most once. outcome turns the
 * flags and the result code into a response or an error.
 */
#include "http_client_transfer.hpp"

#include <cstring>
#include <string_view>
#include <utility>

namespace tarnwick::desktop {
namespace {

// A POST without a body points CURLOPT_POSTFIELDS here. libcurl does not copy POSTFIELDS, and a
// static string keeps its pointer valid for the whole transfer.
const std::string kNoBody;

// Failures that mean the server was never reached, or did not answer in time.
bool is_connect_failure(CURLcode code) {
  // outcome asks this only when no response head has arrived, so a timeout that hits during the
  // body is reported as a body failure instead.
  switch (code) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return true;
    default:
      return false;
  }
}

// curl_slist_append copies each header, so the list holds its own copies of secret text; each copy
// is zeroed before it is freed. A null list skips the loop, and libcurl frees nothing for it.
void wipe_and_free(curl_slist* list) {
  for (curl_slist* item = list; item != nullptr; item = item->next) {
    crypto::wipe(item->data, std::strlen(item->data));
  }
  curl_slist_free_all(list);
}

}  // namespace

Error http_error(HttpFailure failure, std::string text) {
  return Error::system(make_error_code(failure), std::move(text));
}

// curl_easy_init can return null here; prepare checks for it before using the handle.
HttpTransfer::HttpTransfer(HttpRequest request, CurlUrlPtr url)
    : request_(std::move(request)), url_(std::move(url)), easy_(curl_easy_init()) {}

// header_list_ is already null if complete ran, so the header list is wiped and freed only once.
HttpTransfer::~HttpTransfer() {
  if (easy_ != nullptr) curl_easy_cleanup(easy_);
  wipe_and_free(header_list_);
}

Result<std::unique_ptr<HttpTransfer>> HttpTransfer::prepare(HttpRequest request, CurlUrlPtr url,
                                                            const std::optional<std::string>& proxy,
                                                            const HttpClientOptions& options) {
  // The constructor is private, so make_unique cannot be used. Because the object is on the heap,
  // the raw pointer given to the callbacks stays valid when the unique_ptr moves.
  std::unique_ptr<HttpTransfer> transfer(new HttpTransfer(std::move(request), std::move(url)));
  CURL* easy = transfer->easy_;
  if (easy == nullptr) {
    return std::unexpected(http_error(HttpFailure::invalid_request, "cannot create a transfer"));
  }
  const HttpRequest& sent = transfer->request_;
  for (const crypto::SecretString& header : sent.headers) {
    // On failure libcurl returns null and leaves the old list intact. It is stored only on
    // success, so the destructor still frees any headers already added.
    curl_slist* longer = curl_slist_append(transfer->header_list_, header.c_str());
    if (longer == nullptr) {
      return std::unexpected(http_error(HttpFailure::invalid_request, "cannot add a header"));
    }
    transfer->header_list_ = longer;
  }

  CURLcode rc = CURLE_OK;
  // Keeps the first failing code; once rc is not CURLE_OK, later options are skipped, so the error
  // names the first option that failed.
  const auto set = [&rc, easy](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy, option, value);
  };
  set(CURLOPT_CURLU, transfer->url_.get());
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, 15L);
  set(CURLOPT_TCP_KEEPINTVL, 15L);
  set(CURLOPT_MAXAGE_CONN, 90L);
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sent.max_body_bytes));
  // A proxy's answer to CONNECT is not the server's head.
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_HTTPHEADER, transfer->header_list_);
  set(CURLOPT_HEADERFUNCTION, &HttpTransfer::on_header);
  set(CURLOPT_HEADERDATA, transfer.get());
  set(CURLOPT_WRITEFUNCTION, &HttpTransfer::on_body);
  set(CURLOPT_WRITEDATA, transfer.get());
  set(CURLOPT_ERRORBUFFER, transfer->error_buffer_.data());
  if (proxy) set(CURLOPT_PROXY, proxy->c_str());
  // Only the exact text "POST" sets a body. Any other method gets no method option here.
  if (sent.method == "POST") {
    // Never a null pointer: libcurl would then read the body from standard input.
    const std::string& body = sent.body ? *sent.body : kNoBody;
    set(CURLOPT_POST, 1L);
    set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    set(CURLOPT_POSTFIELDS, body.c_str());
  }
  if (rc != CURLE_OK) {
    return std::unexpected(
        http_error(HttpFailure::invalid_request,
                   std::string("cannot set up the request: ") + curl_easy_strerror(rc)));
  }
  // libcurl keeps a pointer into url_, header_list_ and error_buffer_, so the transfer must
  // outlive the easy handle's use.
  return transfer;
}

// Called for every header line. A bare line ending ends a head, and the final status is read at
// that point. Returning the length keeps the transfer going; returning 0 makes libcurl abort it.
std::size_t HttpTransfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  const std::size_t length = size * count;
  const std::string_view line(data, length);
  if (transfer.head_arrived_ || (line != "\r\n" && line != "\n")) return length;
  long status = 0;
  curl_easy_getinfo(transfer.easy_, CURLINFO_RESPONSE_CODE, &status);
  // For example, "100 Continue" followed by "200 OK": the first blank line sees 100 and is passed
  // over, and the second sees 200.
  if (status < 200) return length;  // an interim 1xx head; the real one follows
  transfer.head_arrived_ = true;
  // Without a read_body callback, every body is read.
  if (transfer.request_.read_body && !transfer.request_.read_body(status)) {
    transfer.body_skipped_ = true;
    return 0;  // ends the transfer here
  }
  return length;
}

std::size_t HttpTransfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto& transfer = *static_cast<HttpTransfer*>(self);
  const std::size_t length = size * count;
  // body_ never grows past max_body_bytes, so the subtraction cannot wrap. Example: limit 10, 8
  // bytes held, a 3-byte piece: 3 > 2, so the transfer is refused.
  if (length > transfer.request_.max_body_bytes - transfer.body_.size()) {
    transfer.body_too_large_ = true;
    return 0;  // ends the transfer without keeping the piece
  }
  transfer.body_.append(data, length);
  return length;
}

void HttpTransfer::finish(CURLcode code) { complete(outcome(code)); }

void HttpTransfer::fail(Error error) { complete(std::unexpected(std::move(error))); }

// std::exchange empties done_ before calling it, so a second finish or fail frees nothing further
// and calls nothing.
void HttpTransfer::complete(Result<HttpResponse> result) {
  wipe_and_free(std::exchange(header_list_, nullptr));
  if (done_) std::exchange(done_, nullptr)(std::move(result));
}

std::string HttpTransfer::detail(CURLcode code) const {
  // libcurl's own message for this transfer is preferred over the generic text for the code.
  if (error_buffer_[0] != '\0') return error_buffer_.data();
  return curl_easy_strerror(code);
}

// The checks go from most to least specific. An ended body keeps the status with a body error; a
// failure before any head is an error with no response. A CURLE_OK result returns the status as
// is, including 4xx and 5xx.
Result<HttpResponse> HttpTransfer::outcome(CURLcode code) {
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  const std::string& url = request_.url;
  if (code == CURLE_OK) return HttpResponse{status, std::move(body_)};
  if (body_skipped_) {
    return HttpResponse{status, std::unexpected(http_error(HttpFailure::body_skipped,
                                                           "the response body was not read"))};
  }
  // libcurl refuses a declared length over the limit while it reads the head.
  if (body_too_large_ || code == CURLE_FILESIZE_EXCEEDED) {
    return HttpResponse{status, std::unexpected(http_error(
                                    HttpFailure::body_too_large,
                                    "response body from " + url + " is larger than " +
                                        std::to_string(request_.max_body_bytes) + " bytes"))};
  }
  if (head_arrived_) {
    return HttpResponse{status, std::unexpected(http_error(HttpFailure::body_failed,
                                                           "reading the response body from " + url +
                                                               " failed: " + detail(code)))};
  }
  if (is_connect_failure(code)) {
    return std::unexpected(
        http_error(HttpFailure::unreachable, "could not reach " + url + ": " + detail(code)));
  }
  return std::unexpected(
      http_error(HttpFailure::request_failed, "request to " + url + " failed: " + detail(code)));
}

}  // namespace tarnwick::desktop
