// The challenge signer with a fixed test key: it signs exactly the challenges whose nonce is the
// padded standard Base64 of 32 bytes, and every signature it makes verifies with libsodium over
// the SHA-256 of the payload built here, independently of the signer's own serializer.

#include <sodium.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_check.hpp"
#include "tarnwick/base/json_parse.hpp"
#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/core/sign_challenge.hpp"
#include "tarnwick/crypto/test_hex.hpp"
#include "tarnwick/crypto/test_keys.hpp"
#include "tarnwick/home/text_rules.hpp"

using tarnwick::core::LoginChallenge;
using tarnwick::fuzz::check;
namespace test_keys = tarnwick::crypto::testing;

namespace {

constexpr std::uint32_t kSignedMessageTag = 2'147'484'061;  // 2^31 + 413

// Strict padded standard Base64: length a multiple of four, "=" only at the end, unused bits 0.
std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text) {
  constexpr std::string_view alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Only whole groups of four are accepted, and at most two trailing "=" are stripped; a third
  // would stay and fail the alphabet lookup.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  std::vector<std::uint8_t> out;
  std::uint32_t bits = 0;
  int bit_count = 0;
  // Each character adds six bits and a byte leaves whenever eight are held; a 32-byte nonce uses
  // 43 characters, 258 bits, leaving two.
  for (const char c : text.substr(0, text.size() - padding)) {
    const auto value = alphabet.find(c);
    if (value == alphabet.npos) return std::nullopt;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> bit_count));
      bits &= (1U << bit_count) - 1;
    }
  }
  // Leftover bits must be zero, which gives the same bytes one accepted spelling.
  if (bits != 0) return std::nullopt;
  return out;
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  // Little-endian: the value 5 becomes 05 00 00 00.
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void append_text(std::vector<std::uint8_t>& out, std::string_view text) {
  // The length counts bytes and precedes the text, so adjacent fields stay apart.
  append_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Tag, message, nonce, recipient, optional callback URL; integers little-endian, texts with a
// u32 length, the option as a 0 or 1 byte.
std::vector<std::uint8_t> signed_payload(const LoginChallenge& challenge,
                                         const std::vector<std::uint8_t>& nonce) {
  std::vector<std::uint8_t> out;
  append_u32(out, kSignedMessageTag);
  append_text(out, challenge.message);
  // The nonce goes in as its decoded bytes with no length, unlike the texts; the caller has
  // already required it to be 32 bytes.
  out.insert(out.end(), nonce.begin(), nonce.end());
  append_text(out, challenge.recipient);
  // One byte flags the callback URL so that no URL and an empty URL give different payloads.
  out.push_back(challenge.callback_url ? 1 : 0);
  if (challenge.callback_url) append_text(out, *challenge.callback_url);
  return out;
}

bool verifies(const std::string& signature_text, const std::vector<std::uint8_t>& payload) {
  const auto signature = decode_base64(signature_text);
  // Anything that is not strict Base64 of exactly a signature's length fails before hashing.
  if (!signature || signature->size() != crypto_sign_BYTES) return false;
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  // The signature covers the SHA-256 digest of the payload, not the payload itself.
  crypto_hash_sha256(digest.data(), payload.data(), payload.size());
  const auto public_key = tarnwick::crypto::testing::from_hex_array<32>(test_keys::kPublicKeyHex);
  return crypto_sign_verify_detached(signature->data(), digest.data(), digest.size(),
                                     public_key.data()) == 0;
}

const tarnwick::core::Account& test_account() {
  // Built once on first use and kept for every run; its id is the hex public key that verifies
  // checks against.
  static const tarnwick::core::Account account{
      .account_id = std::string(test_keys::kPublicKeyHex),
      .public_key = std::string(test_keys::kPublicKeyText),
      .kind = tarnwick::core::AccountKind::implicit,
      .implicit_origin = std::nullopt,
  };
  return account;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto challenge =
      tarnwick::read_json_text<LoginChallenge>(tarnwick::fuzz::as_text(data, size));
  if (!challenge) return 0;
  // Runs after the early return, so only inputs that read start libsodium; repeated calls are
  // harmless since it returns 1 once already set up.
  check(sodium_init() >= 0, "libsodium starts");

  const auto signed_login =
      tarnwick::core::sign_challenge(test_account(), test_keys::kSecretKeyText, *challenge);
  // The expectation trims white space from the nonce before decoding, so a padded 32-byte Base64
  // nonce with surrounding white space still counts as usable.
  const auto nonce = decode_base64(tarnwick::home::trim_white_space(challenge->nonce));
  const bool nonce_usable = nonce && nonce->size() == 32;
  check(signed_login.has_value() == nonce_usable, "signs exactly the 32-byte Base64 nonces");
  if (!signed_login) return 0;

  check(signed_login->account_id == test_account().account_id &&
            signed_login->public_key == test_account().public_key &&
            signed_login->message == challenge->message &&
            signed_login->recipient == challenge->recipient &&
            signed_login->nonce == challenge->nonce &&
            signed_login->callback_url == challenge->callback_url,
        "the answer carries the account's and the challenge's fields unchanged");
  // The payload is rebuilt here from the challenge and the nonce decoded above, not taken from the
  // signer.
  check(verifies(signed_login->signature, signed_payload(*challenge, *nonce)),
        "the signature verifies");

  // The written answer is checked only for parsing and for its signature and message.
  const auto written = tarnwick::parse_json(tarnwick::core::write_signed_login(*signed_login));
  check(written.has_value() && written->at("signature") == signed_login->signature &&
            written->at("message") == signed_login->message,
        "the written answer is JSON holding the signature and the message");
  return 0;
}
