#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "tarnwick/crypto/ed25519.hpp"
#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::vorn {

// Key texts: this prefix, then the Base58 of the key bytes.
inline constexpr std::string_view kKeyTextPrefix = "ed25519:";

// The text of the 32 public-key bytes.
std::string public_key_text(std::span<const std::uint8_t, 32> public_key);

// The text of the 64 secret key bytes: the seed followed by its public key.
crypto::SecretString secret_key_text(std::span<const std::uint8_t, 32> seed,
                                     std::span<const std::uint8_t, 32> public_key);

// The prefix is optional and nothing is trimmed. Exactly 32 bytes give the key; the bytes are
// not checked for being a point on the curve.
std::optional<crypto::Ed25519PublicKey> parse_public_key_text(std::string_view text);

// A bare seed (32 bytes) or seed and public key (64 bytes) give the seed; the second half of
// 64 bytes is ignored, not compared with the seed's own public key.
std::optional<crypto::Ed25519Seed> parse_secret_key_text(std::string_view text);

}  // namespace tarnwick::vorn
