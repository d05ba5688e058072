#pragma once

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "tarnwick/base/error.hpp"

namespace tarnwick::desktop {

struct CurlUrlDelete {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrlPtr = std::unique_ptr<CURLU, CurlUrlDelete>;

// A request URL as the HTTP client reads it: the text as a browser's URL parser reads it
// (core::standard_url_text: a blank in the path goes out as "%20"), then parsed by libcurl,
// http or https only, with a non-ASCII host name replaced by the ASCII form that the
// coordinator address check judges (core::idn_ascii_host), so that libcurl never converts the
// name through the locale's encoding. Fails with HttpFailure::invalid_request: "invalid URL: "
// + url (with libcurl's reason where it gives one), or "unsupported URL scheme ".
Result<CurlUrlPtr> read_request_url(const std::string& url);

// A part of a parsed URL; none when it has no such part.
std::optional<std::string> url_part(CURLU& url, CURLUPart part, unsigned int flags = 0);

}  // namespace tarnwick::desktop
