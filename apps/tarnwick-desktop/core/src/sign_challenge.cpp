/*
 * Signs a login challenge with an account's Ed25519 key and writes the signed login as compact
 * JSON. sign_challenge parses the secret key text, then decodes the base64 nonce and checks its
 * size. It hashes the message, nonce, recipient and callback URL with qip413_hash and signs that
 * digest. The signed record repeats the challenge fields, the nonce in its original text.
 * write_signed_login writes the seven fields in a fixed key order.
 */
#include "tarnwick/core/sign_challenge.hpp"

#include <span>

#include "json_string_object.hpp"
#include "tarnwick/crypto/base64.hpp"
#include "tarnwick/crypto/ed25519.hpp"
#include "tarnwick/home/text_rules.hpp"
#include "tarnwick/vorn/key_text.hpp"
#include "tarnwick/vorn/qip413.hpp"

namespace tarnwick::core {

namespace {

constexpr std::size_t kNonceSize = 32;

Error invalid(std::string text) { return Error::invalid_input(std::move(text)); }

}  // namespace

Result<SignedLogin> sign_challenge(const Account& account, std::string_view secret_key_text,
                                   const LoginChallenge& challenge) {
  const auto seed = vorn::parse_secret_key_text(secret_key_text);
  // The parser's own error is replaced by a fixed message.
  if (!seed) return std::unexpected(invalid("account secret key is not a valid ed25519 key"));

  // Blanks are trimmed only for decoding; the signed record keeps the nonce text exactly as given.
  const auto nonce = crypto::base64_decode(home::trim_white_space(challenge.nonce));
  if (!nonce) return std::unexpected(invalid("challenge nonce is not valid base64"));
  // The fixed-size span below needs exactly 32 bytes; a 44-character base64 text with one "="
  // decodes to 32.
  if (nonce->size() != kNonceSize) {
    return std::unexpected(invalid("challenge nonce must be 32 bytes"));
  }

  const auto digest =
      vorn::qip413_hash(challenge.message, std::span<const std::uint8_t, kNonceSize>(*nonce),
                        challenge.recipient, challenge.callback_url);
  // A hashing failure is passed on with its own error.
  if (!digest) return std::unexpected(digest.error());

  // The signature covers the digest, not the raw message, and is stored as base64.
  return SignedLogin{
      .account_id = account.account_id,
      .public_key = account.public_key,
      .message = challenge.message,
      .recipient = challenge.recipient,
      .nonce = challenge.nonce,
      .signature = crypto::base64_encode(crypto::ed25519_sign(seed->bytes(), *digest)),
      .callback_url = challenge.callback_url,
  };
}

std::string write_signed_login(const SignedLogin& login) {
  return write_json_string_object({{"account_id", login.account_id},
                                   {"public_key", login.public_key},
                                   {"message", login.message},
                                   {"recipient", login.recipient},
                                   {"nonce", login.nonce},
                                   {"signature", login.signature},
                                   {"callback_url", login.callback_url}},
                                  JsonLayout::compact);
}

}  // namespace tarnwick::core
