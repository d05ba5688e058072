/*
 * Turns a request URL into a parsed libcurl URL handle. The text is first made standard, then
 * parsed; the scheme must be http or https (either case), and a non-ASCII host is replaced by its
 * ASCII IDN form. Every refusal is an invalid_request error that names the URL.
 */
#include "tarnwick/desktop/http_url.hpp"

#include <boost/algorithm/string/predicate.hpp>
#include <memory>
#include <string_view>
#include <utility>

#include "http_client_transfer.hpp"
#include "tarnwick/core/idn_host.hpp"
#include "tarnwick/core/standard_url.hpp"

namespace tarnwick::desktop {
namespace {

// Deleter so text returned by curl_url_get goes back to curl_free.
struct CurlFree {
  void operator()(char* text) const noexcept { curl_free(text); }
};

}  // namespace

// Returns nothing if libcurl cannot give the part (for example, a part that is not set). The
// unique_ptr frees libcurl's copy after the std::string is made.
std::optional<std::string> url_part(CURLU& url, CURLUPart part, unsigned int flags) {
  char* text = nullptr;
  if (curl_url_get(&url, part, &text, flags) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, CurlFree> owned(text);
  return std::string(text);
}

Result<CurlUrlPtr> read_request_url(const std::string& url) {
  const auto invalid = [&url](std::string_view reason = {}) {
    std::string text = "invalid URL: " + url;
    if (!reason.empty()) text += " (" + std::string(reason) + ")";
    return std::unexpected(http_error(HttpFailure::invalid_request, std::move(text)));
  };
  const std::string read = core::standard_url_text(url);
  // Only the authority can still hold a NUL, which would end the text that libcurl sees.
  if (read.find('\0') != std::string::npos) return invalid();
  CurlUrlPtr parsed(curl_url());
  if (!parsed) return invalid();
  // A URL that libcurl rejects adds libcurl's own reason to the error text.
  if (const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, read.c_str(), 0);
      rc != CURLUE_OK) {
    return invalid(curl_url_strerror(rc));
  }
  const auto scheme = url_part(*parsed, CURLUPART_SCHEME);
  if (!scheme) return invalid();
  if (!boost::algorithm::iequals(*scheme, "http") && !boost::algorithm::iequals(*scheme, "https")) {
    return std::unexpected(
        http_error(HttpFailure::invalid_request, "unsupported URL scheme " + *scheme + ": " + url));
  }
  const auto host = url_part(*parsed, CURLUPART_HOST);
  // An ASCII host or a missing host is left as libcurl parsed it. A host that fails conversion or
  // is refused by libcurl is reported as a bad hostname.
  if (host && !core::is_ascii(*host)) {
    const auto ascii = core::idn_ascii_host(*host);
    if (!ascii || curl_url_set(parsed.get(), CURLUPART_HOST, ascii->c_str(), 0) != CURLUE_OK) {
      return invalid(curl_url_strerror(CURLUE_BAD_HOSTNAME));
    }
  }
  return parsed;
}

}  // namespace tarnwick::desktop
