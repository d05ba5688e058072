/*
 * Tables of addresses for check_coordinator_url, which returns nothing when an address may be used
 * and otherwise the refusal text. The host is judged as a client would reach it. Numeric IPv4 in
 * decimal, hex, octal and short forms, percent escapes, full-width characters, a trailing dot,
 * user info and IPv6 zone ids are resolved first, and a refusal names the normalized address.
 * Loopback hosts pass with any scheme, and internal and special ranges are refused whatever the
 * scheme. Other hosts need https, and text that does not parse or has no host is refused as such.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tarnwick/core/coordinator_address.hpp"

namespace tarnwick::core {
namespace {

struct Case {
  std::string url;
  std::optional<std::string> refusal;  // nothing: the address may be used
  // Lets gtest label each instantiation by its URL.
  friend void PrintTo(const Case& c, std::ostream* out) { *out << c.url; }
};

// Refusals for internal hosts append the normalized host to this prefix.
const std::string kInternal = "refusing an internal / metadata coordinator address: ";

class CheckCoordinatorUrl : public testing::TestWithParam<Case> {};

TEST_P(CheckCoordinatorUrl, JudgesTheHostThatARequestReaches) {
  EXPECT_EQ(check_coordinator_url(GetParam().url), GetParam().refusal);
}

// All of the loopback range passes, not only its usual address. So do localhost in any letter case
// or with a trailing dot, and the IPv6 loopback.
INSTANTIATE_TEST_SUITE_P(Loopback, CheckCoordinatorUrl,
                         testing::Values(Case{"http://127.0.0.1:8080", std::nullopt},
                                         Case{"http://127.255.0.9/", std::nullopt},
                                         Case{"http://localhost:8080", std::nullopt},
                                         Case{"http://LocalHost:8080/v1", std::nullopt},
                                         Case{"ws://LOCALHOST", std::nullopt},
                                         Case{"http://localhost.:8080", std::nullopt},
                                         Case{"http://[::1]:8080/", std::nullopt},
                                         Case{"http://0x7f000001/", std::nullopt}));

// One private IPv4 host appears in many spellings, and each is reported in dotted form. The
// private block's last address is refused, while the first address past it passes as remote. IPv6
// hosts are refused for the link-local, unspecified, unique-local and multicast ranges and for an
// IPv4-mapped internal address, reported in lower case without the zone.
INSTANTIATE_TEST_SUITE_P(
    Internal, CheckCoordinatorUrl,
    testing::Values(
        Case{"http://10.0.0.5:8080", kInternal + "10.0.0.5"},
        Case{"https://10.0.0.5", kInternal + "10.0.0.5"},
        Case{"https://user@169.254.169.254/latest", kInternal + "169.254.169.254"},
        Case{"https://user:pw@169.254.169.254:443/", kInternal + "169.254.169.254"},
        Case{"https://167772161/", kInternal + "10.0.0.1"},
        Case{"https://0xa.0.0.1/", kInternal + "10.0.0.1"},
        Case{"https://012.0.0.1/", kInternal + "10.0.0.1"},
        Case{"https://10.1/", kInternal + "10.0.0.1"},
        Case{"https://10.0.0.1./", kInternal + "10.0.0.1"},
        Case{"https://0xA.0.0.1./", kInternal + "10.0.0.1"},
        Case{"https://%31%30.0.0.1/", kInternal + "10.0.0.1"},
        // Full-width digits and dots: libcurl maps the name to ASCII before it connects.
        Case{"https://\uFF11\uFF10.\uFF10.\uFF10.\uFF11/", kInternal + "10.0.0.1"},
        Case{"https://\uFF11\uFF10\u3002\uFF10\u3002\uFF10\u3002\uFF11/", kInternal + "10.0.0.1"},
        Case{"https://172.16.0.1", kInternal + "172.16.0.1"},
        Case{"https://172.31.255.255", kInternal + "172.31.255.255"},
        Case{"https://192.168.1.1", kInternal + "192.168.1.1"},
        Case{"https://0.0.0.0", kInternal + "0.0.0.0"}, Case{"http://0/", kInternal + "0.0.0.0"},
        Case{"https://224.0.0.1", kInternal + "224.0.0.1"},
        Case{"https://239.255.255.255", kInternal + "239.255.255.255"},
        Case{"https://255.255.255.255", kInternal + "255.255.255.255"},
        Case{"https://[fe80::1]/", kInternal + "fe80::1"},
        Case{"https://[FE80::1%25eth0]/", kInternal + "fe80::1"},
        Case{"https://[febf::1]/", kInternal + "febf::1"}, Case{"https://[::]/", kInternal + "::"},
        Case{"https://[fc00::1]/", kInternal + "fc00::1"},
        Case{"https://[fdff::1]/", kInternal + "fdff::1"},
        Case{"https://[ff02::1]/", kInternal + "ff02::1"},
        Case{"https://[::ffff:169.254.169.254]/", kInternal + "::ffff:169.254.169.254"}));

// Only the host counts: a backslash ends it, and spaces and quotes in the path are ignored. The
// https refusal quotes the scheme exactly as written, upper case included.
INSTANTIATE_TEST_SUITE_P(
    Remote, CheckCoordinatorUrl,
    testing::Values(
        Case{"https://coordinator.example.com", std::nullopt},
        Case{"HTTPS://Coordinator.Example.com./api", std::nullopt},
        Case{"https://172.32.0.1", std::nullopt}, Case{"https://[2001:db8::1]:8443/", std::nullopt},
        Case{"https://[::ffff:8.8.8.8]/", std::nullopt},
        Case{"https://b\u00FCcher.example/", std::nullopt},
        // A backslash ends the authority as "/" does; what follows is the path.
        Case{"https://evil.com\\@10.0.0.1/", std::nullopt},
        Case{"http://evil.com\\@10.0.0.1/", "a remote coordinator must use https (got http://)"},
        Case{"https://c.example/api v1/\"x\"", std::nullopt},
        Case{"http://b\u00FCcher.example/", "a remote coordinator must use https (got http://)"},
        Case{"http://coordinator.example.com", "a remote coordinator must use https (got http://)"},
        Case{"HTTP://coordinator.example.com", "a remote coordinator must use https (got HTTP://)"},
        Case{"ws://172.15.0.1:7070", "a remote coordinator must use https (got ws://)"},
        Case{"http://[2001:db8::1]/", "a remote coordinator must use https (got http://)"},
        Case{"ftp://[::ffff:8.8.8.8]/", "a remote coordinator must use https (got ftp://)"}));

// Hosts that cannot be an address are refused as invalid: an octet above 255, a number beyond 32
// bits, five parts, or a final label that looks numeric. A missing "//" also fails. The
// embedded-NUL case gives an explicit length of 30 so the bytes after the NUL stay in the string.
INSTANTIATE_TEST_SUITE_P(
    Malformed, CheckCoordinatorUrl,
    testing::Values(Case{"localhost:8080", "not a valid URL: localhost:8080"},
                    Case{"", "not a valid URL: "},
                    Case{"https://", "coordinator URL has no host: https://"},
                    Case{"https://:443/v1", "coordinator URL has no host: https://:443/v1"},
                    Case{"https://user@/", "coordinator URL has no host: https://user@/"},
                    Case{"https://exa mple.com", "not a valid URL: https://exa mple.com"},
                    Case{"https://256.0.0.1/", "not a valid URL: https://256.0.0.1/"},
                    Case{"https://4294967296/", "not a valid URL: https://4294967296/"},
                    Case{"https://1.2.3.4.5/", "not a valid URL: https://1.2.3.4.5/"},
                    Case{"https://example.0x/", "not a valid URL: https://example.0x/"},
                    Case{
                        std::string("https://example.com\0@10.0.0.1/", 30),
                        "not a valid URL: " + std::string("https://example.com\0@10.0.0.1/", 30)}));

}  // namespace
}  // namespace tarnwick::core
