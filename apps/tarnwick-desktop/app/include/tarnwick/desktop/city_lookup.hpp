#pragma once

#include <boost/asio/awaitable.hpp>
#include <optional>
#include <string>

namespace tarnwick::desktop {

// Overrides the geolocation endpoint (an http or https URL), for example with a stand-in.
inline constexpr char kGeoUrlVariable[] = "TARNWICK_GEO_URL";

// The geolocation endpoint: the override when it holds more than white space, else the built-in
// service's "/json/".
std::string geolocation_url();

// The city of this machine's public address, asked once with a time limit of 4 s; nothing on any
// failure. Whatever the status code, the body must be a JSON object whose "city" is a string
// that is not blank once trimmed.
boost::asio::awaitable<std::optional<std::string>> lookup_city();

// The trimmed, non-empty "city" of a geolocation answer's body; nothing for any other body.
std::optional<std::string> city_from_answer(std::string_view body);

}  // namespace tarnwick::desktop
