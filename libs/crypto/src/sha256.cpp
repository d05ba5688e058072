/*
 * Computes SHA-256 with libsodium, initialising the library first, and returns the digest by
 * value.
 */
#include "tarnwick/crypto/sha256.hpp"

#include <sodium.h>

#include "sodium_ready.hpp"

namespace tarnwick::crypto {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  ensure_sodium_ready();
  Sha256Digest digest{};
  crypto_hash_sha256(digest.data(), bytes.data(), bytes.size());
  return digest;
}

}  // namespace tarnwick::crypto
