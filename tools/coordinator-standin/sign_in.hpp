#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace tarnwick::standin {

using Clock = std::chrono::steady_clock;

// Why a login was refused: the HTTP status and the text the app shows.
struct Refusal {
  int status;
  std::string text;
};

// Challenge/login sign-in and the earnings of signed-in accounts. Safe to call from any thread.
class SignIn {
 public:
  explicit SignIn(std::string recipient);

  // LoginChallenge: a fresh 32-byte nonce, the message and the recipient.
  nlohmann::json issue_challenge(Clock::time_point now);

  // Checks a SignedLogin against the challenge it answers and answers a LoginResult. Each
  // challenge serves one successful login.
  std::expected<nlohmann::json, Refusal> login(const nlohmann::json& signed_login,
                                               Clock::time_point now);

  // EarningsSummary of the account that `token` was issued to, or none for an unknown token.
  std::optional<nlohmann::json> earnings(std::string_view token, Clock::time_point now);

 private:
  struct Challenge {
    std::string message;
    Clock::time_point issued;
  };
  struct AccountBook {
    Clock::time_point first_login;
    std::uint64_t founder_number;
  };

  std::string recipient_;
  std::mutex mutex_;
  std::map<std::string, Challenge, std::less<>> open_challenges_;  // by nonce text
  std::map<std::string, std::string, std::less<>> tokens_;         // token → account id
  std::map<std::string, AccountBook, std::less<>> accounts_;
};

}  // namespace tarnwick::standin
