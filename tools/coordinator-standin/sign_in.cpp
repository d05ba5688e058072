/*
 * Implements challenge-and-signature sign-in. issue_challenge stores a random base64 nonce with
 * its time. login checks a signed answer against that stored challenge and verifies an Ed25519
 * signature over its digest, then consumes the nonce and hands out a random hex token. Tokens map
 * to account ids, and each account keeps its first login time and a founder number, from which
 * earnings derives simulated figures. One mutex guards all three maps.
 */
#include "sign_in.hpp"

#include <sodium.h>

#include <array>
#include <span>

#include "tarnwick/crypto/base64.hpp"
#include "tarnwick/vorn/key_text.hpp"
#include "tarnwick/vorn/qip413.hpp"

namespace tarnwick::standin {
namespace {

using nlohmann::json;

// A challenge that is not answered within this time can no longer be used.
constexpr auto challenge_lifetime = std::chrono::minutes(5);
constexpr std::string_view challenge_message = "Sign in to the Tarnwick coordinator";

std::array<std::uint8_t, 32> random_bytes() {
  std::array<std::uint8_t, 32> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  return bytes;
}

std::string hex(std::span<const std::uint8_t> bytes) {
  // Two hex digits per byte plus one for the terminator that sodium_bin2hex writes; pop_back drops
  // it, so 32 bytes give 64 characters.
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

// A 64-character lowercase hex id is tied to its key by being that key's hex; ids of any other
// form are not compared with the key.
bool is_implicit_account_id(std::string_view id) {
  return id.size() == 64 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

struct LoginFields {
  std::string account_id, public_key, message, recipient, nonce, signature;
  std::optional<std::string> callback_url;
};

std::optional<LoginFields> read_login(const json& body) {
  if (!body.is_object()) return std::nullopt;
  LoginFields fields;
  for (auto [key, field] : {std::pair{"account_id", &fields.account_id},
                            {"public_key", &fields.public_key},
                            {"message", &fields.message},
                            {"recipient", &fields.recipient},
                            {"nonce", &fields.nonce},
                            {"signature", &fields.signature}}) {
    const auto value = body.find(key);
    if (value == body.end() || !value->is_string()) return std::nullopt;
    *field = value->get<std::string>();
  }
  // callback_url is optional. If it is absent or null it stays empty, a string fills it, and any
  // other value refuses the body.
  if (const auto callback = body.find("callback_url"); callback != body.end()) {
    if (callback->is_string()) {
      fields.callback_url = callback->get<std::string>();
    } else if (!callback->is_null()) {
      return std::nullopt;
    }
  }
  return fields;
}

Refusal unauthorized(std::string text) { return {401, std::move(text)}; }

// Whether the signature is the key's Ed25519 signature of the QIP-413 digest of the login.
std::expected<void, Refusal> verify_signature(const LoginFields& login) {
  const auto public_key = vorn::parse_public_key_text(login.public_key);
  if (!public_key) return std::unexpected(unauthorized("public_key is not an ed25519 key text"));
  if (is_implicit_account_id(login.account_id) && login.account_id != hex(*public_key)) {
    return std::unexpected(unauthorized("account_id does not belong to public_key"));
  }
  const auto nonce = crypto::base64_decode(login.nonce);
  const auto signature = crypto::base64_decode(login.signature);
  // The size is checked here, before the span below takes exactly 32 bytes from the nonce.
  if (!nonce || nonce->size() != 32) {
    return std::unexpected(unauthorized("nonce is not base64 of 32 bytes"));
  }
  if (!signature || signature->size() != crypto_sign_BYTES) {
    return std::unexpected(unauthorized("signature is not base64 of 64 bytes"));
  }
  const auto digest =
      vorn::qip413_hash(login.message, std::span<const std::uint8_t, 32>(nonce->data(), 32),
                        login.recipient, login.callback_url);
  // A digest failure gives a 400 rather than a 401, carrying the digest's own error text.
  if (!digest) return std::unexpected(Refusal{400, digest.error().text()});
  if (crypto_sign_verify_detached(signature->data(), digest->data(), digest->size(),
                                  public_key->data()) != 0) {
    return std::unexpected(unauthorized("signature does not verify"));
  }
  return {};
}

// Micro-dollars earned per second online, and how often earnings are settled.
constexpr std::uint64_t micro_usd_per_second = 37;
constexpr std::uint64_t settlement_period_s = 60;
constexpr std::uint64_t founder_places = 100;

json earnings_summary(std::uint64_t online_seconds, std::uint64_t founder_number) {
  // For example, 125 s online gives accrued 4625, settled 120 × 37 = 4440 (two whole 60 s periods)
  // and pending 185.
  const std::uint64_t accrued = online_seconds * micro_usd_per_second;
  const std::uint64_t settled =
      online_seconds / settlement_period_s * settlement_period_s * micro_usd_per_second;
  // Genesis points start at 100 and add one per 10 s online, so 125 s gives 112. Founder numbers
  // above 100 become null.
  return {
      {"accrued_micro_usd", accrued},
      {"settled_micro_usd", settled},
      {"pending_micro_usd", accrued - settled},
      {"online_seconds", online_seconds},
      {"genesis_points", 100 + online_seconds / 10},
      {"founder_number", founder_number <= founder_places ? json(founder_number) : json(nullptr)}};
}

}  // namespace

SignIn::SignIn(std::string recipient) : recipient_(std::move(recipient)) {}

json SignIn::issue_challenge(Clock::time_point now) {
  const std::string nonce = crypto::base64_encode(random_bytes());
  std::lock_guard lock(mutex_);
  // Expired challenges are pruned only here, when a new one is issued. An expired entry can stay
  // until the next issue, which is why login checks the age itself.
  std::erase_if(open_challenges_,
                [&](const auto& entry) { return now - entry.second.issued > challenge_lifetime; });
  open_challenges_[nonce] = Challenge{std::string(challenge_message), now};
  return {{"nonce", nonce}, {"message", challenge_message}, {"recipient", recipient_}};
}

std::expected<json, Refusal> SignIn::login(const json& signed_login, Clock::time_point now) {
  const auto login = read_login(signed_login);
  if (!login) {
    return std::unexpected(Refusal{400,
                                   "a login needs the strings account_id, public_key, message, "
                                   "recipient, nonce and signature"});
  }
  std::lock_guard lock(mutex_);
  const auto challenge = open_challenges_.find(login->nonce);
  // A nonce that already led to a successful login was erased below, so replaying that login also
  // lands here.
  if (challenge == open_challenges_.end() || now - challenge->second.issued > challenge_lifetime) {
    return std::unexpected(unauthorized("the challenge is unknown, expired or already used"));
  }
  // Any callback_url refuses the login, since challenges are issued without one.
  if (login->message != challenge->second.message || login->recipient != recipient_ ||
      login->callback_url) {
    return std::unexpected(unauthorized("the login does not answer the challenge issued"));
  }
  if (auto verified = verify_signature(*login); !verified) {
    return std::unexpected(std::move(verified).error());
  }
  // The challenge is consumed only after every check passes, so a failed attempt leaves it usable
  // until it expires.
  open_challenges_.erase(challenge);
  const std::string token = hex(random_bytes());
  // Each successful login issues a new token; the account's earlier tokens stay valid.
  tokens_[token] = login->account_id;
  // try_emplace keeps the first login's book, so a repeat login neither resets online time nor
  // takes a new founder number. New accounts are numbered from 1 in order of first login.
  accounts_.try_emplace(login->account_id, AccountBook{now, accounts_.size() + 1});
  return json{{"access_token", token}};
}

std::optional<json> SignIn::earnings(std::string_view token, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  const auto account = tokens_.find(token);
  if (account == tokens_.end()) return std::nullopt;
  // at cannot miss here: each token is added in login together with its account's book, and
  // neither map is ever erased from.
  const AccountBook& book = accounts_.at(account->second);
  // Time since the first login counts as online time, truncated to whole seconds.
  const auto online = std::chrono::duration_cast<std::chrono::seconds>(now - book.first_login);
  return earnings_summary(static_cast<std::uint64_t>(online.count()), book.founder_number);
}

}  // namespace tarnwick::standin
