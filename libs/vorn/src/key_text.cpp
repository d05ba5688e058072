/*
 * Writes and reads key texts: an optional prefix, then the Base58 of the key bytes. Writers join
 * the prefix to base58_encode's output; readers strip the prefix once, hand the rest to
 * base58_decode and judge only the decoded byte count.
 */
#include "tarnwick/vorn/key_text.hpp"

#include <algorithm>

#include "tarnwick/vorn/base58.hpp"

namespace tarnwick::vorn {

namespace {

crypto::SecretString key_text(std::span<const std::uint8_t> key_bytes) {
  crypto::SecretString text(kKeyTextPrefix);
  text.append(base58_encode(key_bytes).view());
  return text;
}

std::optional<crypto::SecretBytes> decode_key_text(std::string_view text) {
  // The match is case-sensitive and made once, so "ED25519:" or a doubled prefix is left for the
  // decoder, whose alphabet has no colon.
  if (text.starts_with(kKeyTextPrefix)) text.remove_prefix(kKeyTextPrefix.size());
  return base58_decode(text);
}

}  // namespace

std::string public_key_text(std::span<const std::uint8_t, 32> public_key) {
  return std::string(key_text(public_key).view());
}

crypto::SecretString secret_key_text(std::span<const std::uint8_t, 32> seed,
                                     std::span<const std::uint8_t, 32> public_key) {
  crypto::SecretArray<64> secret_key;
  std::ranges::copy(seed, secret_key.bytes().begin());
  // The public key goes right after the 32 seed bytes, giving the 64-byte layout.
  std::ranges::copy(public_key, secret_key.bytes().begin() + seed.size());
  return key_text(secret_key.bytes());
}

std::optional<crypto::Ed25519PublicKey> parse_public_key_text(std::string_view text) {
  const auto bytes = decode_key_text(text);
  crypto::Ed25519PublicKey key{};
  if (!bytes || bytes->size() != key.size()) return std::nullopt;
  std::ranges::copy(*bytes, key.begin());
  return key;
}

std::optional<crypto::Ed25519Seed> parse_secret_key_text(std::string_view text) {
  const auto bytes = decode_key_text(text);
  if (!bytes || (bytes->size() != 32 && bytes->size() != 64)) return std::nullopt;
  crypto::Ed25519Seed seed;
  std::copy_n(bytes->begin(), seed.bytes().size(), seed.bytes().begin());
  return seed;
}

}  // namespace tarnwick::vorn
