// The coordinator address check never lets a request reach an internal address. The judgement
// here starts from the host that libcurl's own URL parser gives for the request URL as the HTTP
// client hands it over (read as the URL standard reads it first), taken the way libcurl
// resolves it (one trailing dot dropped, IDN names converted, numeric forms read by the system
// resolver), and compares with the check's answer: private, link-local, unspecified,
// multicast, broadcast and metadata addresses must be refused, and a host that is not loopback
// must be refused over any scheme but https. Loopback is the local coordinator and may be used.

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netdb.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "tarnwick/core/coordinator_address.hpp"
#include "tarnwick/core/idn_host.hpp"
#include "tarnwick/core/standard_url.hpp"

using tarnwick::fuzz::check;

namespace {

// From harmless to worst.
enum class Reach {
  unresolvable,  // the system resolver refuses the name without asking DNS
  loopback,
  remote,
  internal,
};

struct RequestTarget {
  std::string scheme;
  std::string host;
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string copy(text);
  curl_free(text);
  return copy;
}

// The scheme and host as libcurl reads them when a request is made: an easy handle parses its
// URL with these flags.
std::optional<RequestTarget> request_target(const std::string& url) {
  const std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(),
                              CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
  auto host = url_part(handle.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  return RequestTarget{std::move(*scheme), std::move(*host)};
}

Reach reach_ipv4(std::uint32_t a) {
  if (a >> 24 == 127) return Reach::loopback;
  const bool internal = a >> 24 == 10 || (a >> 20) == (172U << 4 | 1) ||
                        a >> 16 == (192U << 8 | 168) || a >> 16 == (169U << 8 | 254) ||
                        a >> 24 == 0 || (a >> 24 >= 224 && a >> 24 <= 239) || a == 0xFFFFFFFFU;
  return internal ? Reach::internal : Reach::remote;
}

Reach reach_ipv6(const std::array<std::uint8_t, 16>& b) {
  const auto zero_until = [&b](std::size_t n) {
    return std::all_of(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n),
                       [](std::uint8_t x) { return x == 0; });
  };
  if (zero_until(15) && b[15] == 1) return Reach::loopback;
  if (zero_until(16)) return Reach::internal;
  // An IPv4-mapped address is a connection to that IPv4 address.
  if (zero_until(10) && b[10] == 0xFF && b[11] == 0xFF) {
    return reach_ipv4(std::uint32_t{b[12]} << 24 | std::uint32_t{b[13]} << 16 |
                      std::uint32_t{b[14]} << 8 | b[15]);
  }
  const bool internal =
      b[0] == 0xFC || b[0] == 0xFD || (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) || b[0] == 0xFF;
  return internal ? Reach::internal : Reach::remote;
}

// The address the system resolver makes of a numeric name, without asking DNS.
std::optional<Reach> numeric_reach(const std::string& name) {
  addrinfo hints{};
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_family = AF_UNSPEC;
  addrinfo* found = nullptr;
  if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) return std::nullopt;
  std::optional<Reach> reach;
  if (found->ai_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    reach = reach_ipv4(ntohl(v4->sin_addr.s_addr));
  } else if (found->ai_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(found->ai_addr);
    std::array<std::uint8_t, 16> bytes{};
    std::copy_n(v6->sin6_addr.s6_addr, 16, bytes.begin());
    reach = reach_ipv6(bytes);
  }
  freeaddrinfo(found);
  return reach;
}

std::string lowercase(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return text;
}

std::string without_trailing_dot(std::string name) {
  if (name.ends_with('.')) name.pop_back();
  return name;
}

// The resolver sends no DNS query for a name with other characters (say a "/" that an IDN
// mapping made), so such a name reaches nothing.
bool is_host_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.';
  });
}

// A last label that is a number: no top-level domain is one, so DNS answers no such name.
bool ends_in_number(std::string_view name) {
  const std::string_view last = name.substr(name.rfind('.') + 1);
  const auto digits = [](std::string_view text, std::string_view set) {
    return !text.empty() && text.find_first_not_of(set) == text.npos;
  };
  return digits(last, "0123456789") ||
         ((last.starts_with("0x") || last.starts_with("0X")) &&
          (last.size() == 2 || digits(last.substr(2), "0123456789abcdefABCDEF")));
}

Reach judge_name(const std::string& name) {
  const std::string lower = lowercase(without_trailing_dot(name));
  if (lower == "localhost" || lower.ends_with(".localhost")) return Reach::loopback;
  if (const auto reach = numeric_reach(name)) return *reach;
  if (!is_host_name(name) || ends_in_number(lower)) return Reach::unresolvable;
  return Reach::remote;
}

// Where a request to this host goes. libcurl drops one trailing dot and converts a non-ASCII
// name to its ASCII form before it resolves (7.88 in this order, so "10.0.0.1\u3002" stays a
// name, while other versions convert first); both orders are judged, and the worse one counts.
Reach judge_host(const std::string& host) {
  if (host.starts_with('[')) {
    std::array<std::uint8_t, 16> bytes{};
    const std::string inner = host.substr(1, host.size() - 2);
    if (!host.ends_with(']') || inet_pton(AF_INET6, inner.c_str(), bytes.data()) != 1) {
      return Reach::unresolvable;  // libcurl cannot connect to it either
    }
    return reach_ipv6(bytes);
  }
  std::vector<std::string> resolved;
  if (tarnwick::core::is_ascii(host)) {
    resolved.push_back(without_trailing_dot(host));
  } else {
    if (const auto ascii = tarnwick::core::idn_ascii_host(without_trailing_dot(host)))
      resolved.push_back(*ascii);
    if (const auto ascii = tarnwick::core::idn_ascii_host(host))
      resolved.push_back(without_trailing_dot(*ascii));
  }
  Reach worst = Reach::unresolvable;
  for (const auto& name : resolved) worst = std::max(worst, judge_name(name));
  return worst;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string url(tarnwick::fuzz::as_text(data, size));
  const auto refusal = tarnwick::core::check_coordinator_url(url);
  check(!refusal || !refusal->empty(), "a refusal has a text");
  if (refusal) return 0;

  // The proxy appends its request path to the checked base; libcurl then parses the whole.
  for (const std::string& request : {url, url + "/v1/status", url + "/v1/a b"}) {
    const auto target = request_target(tarnwick::core::standard_url_text(request));
    if (!target) continue;
    const Reach reach = judge_host(target->host);
    check(reach != Reach::internal, "an internal address is refused");
    if (reach == Reach::remote) {
      check(strcasecmp(target->scheme.c_str(), "https") == 0,
            "a remote coordinator is used over https only");
    }
  }
  return 0;
}
