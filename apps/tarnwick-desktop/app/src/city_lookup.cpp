#include "tarnwick/desktop/city_lookup.hpp"

#include <chrono>

#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/home/environment.hpp"
#include "tarnwick/home/text_rules.hpp"

namespace tarnwick::desktop {

namespace {

constexpr char kBuiltInGeoUrl[] = "https://ipapi.co/json/";
constexpr std::chrono::seconds kLookupLimit{4};
// A geolocation answer is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

}  // namespace

std::string geolocation_url() {
  if (const auto url = home::environment_text(kGeoUrlVariable)) {
    if (const auto trimmed = home::trim_white_space(*url); !trimmed.empty()) {
      return std::string(trimmed);
    }
  }
  return kBuiltInGeoUrl;
}

std::optional<std::string> city_from_answer(std::string_view body) {
  const auto answer = parse_plain_json(body);
  if (!answer || !answer->is_object()) return std::nullopt;
  const auto city = answer->find("city");
  if (city == answer->end() || !city->is_string()) return std::nullopt;
  const auto trimmed = home::trim_white_space(city->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

boost::asio::awaitable<std::optional<std::string>> lookup_city() {
  // A client of its own, so that the lookup's limit cannot be mistaken for the coordinator's.
  auto client =
      HttpClient::create({.connect_timeout = kLookupLimit, .total_timeout = kLookupLimit});
  if (!client) co_return std::nullopt;
  HttpRequest request;
  request.url = geolocation_url();
  request.max_body_bytes = kMaxAnswerBytes;
  // Whatever the status, the body is read and judged.
  const auto answer = co_await (*client)->send(std::move(request));
  if (!answer || !answer->body) co_return std::nullopt;
  co_return city_from_answer(*answer->body);
}

}  // namespace tarnwick::desktop
