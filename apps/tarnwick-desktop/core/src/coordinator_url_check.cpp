#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <memory>

#include "ascii_case.hpp"
#include "tarnwick/core/coordinator_address.hpp"
#include "tarnwick/core/idn_host.hpp"
#include "tarnwick/core/standard_url.hpp"

namespace tarnwick::core {
namespace {

struct CurlUrlCleanup {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlFree {
  void operator()(char* text) const { curl_free(text); }
};

// The host that libcurl reads from `url`, the one a request to it connects to: userinfo
// dropped, percent-escapes decoded and numeric IPv4 forms written as a dotted quad; a trailing
// dot, letter case and non-ASCII characters are kept. IPv6 hosts come in brackets, without a
// zone.
std::expected<std::string, CURLUcode> curl_host(const std::string& url) {
  const std::unique_ptr<CURLU, CurlUrlCleanup> handle(curl_url());
  if (!handle) return std::unexpected(CURLUE_OUT_OF_MEMORY);
  if (const CURLUcode rc =
          curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
      rc != CURLUE_OK) {
    return std::unexpected(rc);
  }
  char* host = nullptr;
  if (const CURLUcode rc = curl_url_get(handle.get(), CURLUPART_HOST, &host, 0); rc != CURLUE_OK) {
    return std::unexpected(rc);
  }
  const std::unique_ptr<char, CurlFree> owned(host);
  return std::string(host);
}

bool is_numeric_form(std::string_view host) {
  return !host.empty() && host.find_first_not_of("0123456789abcdefx.") == host.npos;
}

// Whether a URL parser reads the host as an IPv4 address (its last label is a number), so that
// a host of that shape which is no valid address is an invalid URL, not a name.
bool ends_in_number(std::string_view host) {
  const std::string_view last = host.substr(host.rfind('.') + 1);
  if (last.empty()) return false;
  if (last.find_first_not_of("0123456789") == last.npos) return true;
  return last.starts_with("0x") &&
         last.substr(2).find_first_not_of("0123456789abcdef") == last.npos;
}

bool is_refused_ipv4(std::uint32_t address) {
  return address >> 24 == 10 || address >> 20 == 0xAC1 || address >> 16 == 0xC0A8 ||
         address >> 16 == 0xA9FE || address >> 24 == 0 || address >> 28 == 0xE ||
         address == 0xFFFFFFFF;
}

enum class Verdict { allowed, refused, remote };

Verdict judge_ipv4(std::uint32_t address) {
  if (address >> 24 == 127) return Verdict::allowed;
  return is_refused_ipv4(address) ? Verdict::refused : Verdict::remote;
}

Verdict judge_ipv6(const std::array<std::uint8_t, 16>& b) {
  const auto zeros = [&b](std::size_t count) {
    return std::all_of(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(count),
                       [](std::uint8_t x) { return x == 0; });
  };
  if (zeros(15) && b[15] == 1) return Verdict::allowed;
  // An IPv4-mapped address reaches that IPv4 address: judge it as one.
  if (zeros(10) && b[10] == 0xFF && b[11] == 0xFF) {
    return judge_ipv4(std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 |
                      std::uint32_t{b[14]} << 8 | b[15]);
  }
  const bool refused =
      zeros(16) || (b[0] & 0xFE) == 0xFC || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || b[0] == 0xFF;
  return refused ? Verdict::refused : Verdict::remote;
}

}  // namespace

std::optional<std::string> check_coordinator_url(std::string_view url) {
  const std::string whole(url);
  const std::string invalid = "not a valid URL: " + whole;
  const auto separator = url.find("://");
  // The HTTP client reads a URL this way before libcurl does (a blank in the path is no error).
  const std::string read = standard_url_text(url);
  // A NUL left in the authority would end the text that libcurl sees before the host.
  if (separator == url.npos || read.find('\0') != read.npos) return invalid;
  const std::string_view scheme = url.substr(0, separator);

  auto parsed = curl_host(read);
  if (!parsed) {
    if (parsed.error() == CURLUE_NO_HOST) return "coordinator URL has no host: " + whole;
    return invalid;
  }
  if (!is_ascii(*parsed)) {
    const auto ascii = idn_ascii_host(*parsed);
    if (!ascii) return invalid;  // libcurl could not connect either
    // Read again, so that a name that maps to a numeric form becomes its address.
    parsed = curl_host("http://" + *ascii + "/");
    if (!parsed) return invalid;
  }
  std::string host = ascii_lowercase(*parsed);
  if (host.ends_with('.')) {
    host.pop_back();
    // libcurl leaves numeric forms with a trailing dot as they are; without it, it reads them.
    if (is_numeric_form(host)) {
      auto again = curl_host("http://" + host + "/");
      if (!again) return invalid;
      host = std::move(*again);
    }
  }
  if (host == "localhost") return std::nullopt;
  if (host.empty()) return "coordinator URL has no host: " + whole;

  Verdict verdict = Verdict::remote;
  if (host.starts_with('[')) {
    host = host.substr(1, host.size() - 2);
    std::array<std::uint8_t, 16> bytes{};
    if (inet_pton(AF_INET6, host.c_str(), bytes.data()) != 1) return invalid;
    verdict = judge_ipv6(bytes);
  } else if (in_addr ipv4{}; inet_pton(AF_INET, host.c_str(), &ipv4) == 1) {
    verdict = judge_ipv4(ntohl(ipv4.s_addr));
  } else if (ends_in_number(host)) {
    return invalid;
  }
  switch (verdict) {
    case Verdict::allowed:
      return std::nullopt;
    case Verdict::refused:
      return "refusing an internal / metadata coordinator address: " + host;
    case Verdict::remote:
      break;
  }
  if (equals_ignoring_ascii_case(scheme, "https")) return std::nullopt;
  return "a remote coordinator must use https (got " + std::string(scheme) + "://)";
}

}  // namespace tarnwick::core
