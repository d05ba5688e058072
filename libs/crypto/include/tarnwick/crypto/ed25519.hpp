#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::crypto {

// The 32-byte secret key of RFC 8032 from which both halves of a key pair follow.
using Ed25519Seed = SecretArray<32>;
using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

Ed25519PublicKey ed25519_public_key(std::span<const std::uint8_t, 32> seed);

// Pure Ed25519 (no pre-hashing, no context); deterministic for a given seed and message.
Ed25519Signature ed25519_sign(std::span<const std::uint8_t, 32> seed,
                              std::span<const std::uint8_t> message);

}  // namespace tarnwick::crypto
