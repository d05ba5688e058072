// The sign-in challenge: a text that reads, written again as an object and as an array, reads to
// the same challenge. The core has no writer of its own for it (the coordinator writes it).

#include <nlohmann/json.hpp>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/core/sign_challenge.hpp"

using tarnwick::core::LoginChallenge;
using tarnwick::fuzz::check;

namespace {

nlohmann::json callback_value(const LoginChallenge& challenge) {
  return challenge.callback_url ? nlohmann::json(*challenge.callback_url) : nlohmann::json();
}

bool reads_back(const nlohmann::json& written, const LoginChallenge& challenge) {
  const auto again = tarnwick::read_json_text<LoginChallenge>(written.dump());
  return again.has_value() && *again == challenge;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto challenge =
      tarnwick::read_json_text<LoginChallenge>(tarnwick::fuzz::as_text(data, size));
  if (!challenge) {
    check(challenge.error().text().find(" at line ") != std::string::npos, "errors carry a place");
    return 0;
  }
  const nlohmann::json object = {{"nonce", challenge->nonce},
                                 {"message", challenge->message},
                                 {"recipient", challenge->recipient},
                                 {"callback_url", callback_value(*challenge)}};
  check(reads_back(object, *challenge), "object form reads back");
  const nlohmann::json array = {challenge->nonce, challenge->message, challenge->recipient,
                                callback_value(*challenge)};
  check(reads_back(array, *challenge), "array form reads back");
  return 0;
}
