/*
 * Derives Ed25519 public keys and detached signatures from a 32-byte seed with libsodium. Each
 * call builds a SigningKey, which expands the seed into the public key and libsodium's secret key.
 * The secret key is held in a SecretArray, so it is wiped when the key goes out of scope. Nothing
 * is kept between calls, so every signature derives the key again.
 */
#include "tarnwick/crypto/ed25519.hpp"

#include <sodium.h>

#include "sodium_ready.hpp"

namespace tarnwick::crypto {

namespace {

// libsodium's signing key: the seed followed by the public key, zeroed when released.
struct SigningKey {
  explicit SigningKey(std::span<const std::uint8_t, 32> seed) {
    ensure_sodium_ready();
    crypto_sign_seed_keypair(public_key.data(), secret.bytes().data(), seed.data());
  }

  Ed25519PublicKey public_key{};
  SecretArray<crypto_sign_SECRETKEYBYTES> secret;
};

}  // namespace

Ed25519PublicKey ed25519_public_key(std::span<const std::uint8_t, 32> seed) {
  return SigningKey(seed).public_key;
}

Ed25519Signature ed25519_sign(std::span<const std::uint8_t, 32> seed,
                              std::span<const std::uint8_t> message) {
  const SigningKey key(seed);
  Ed25519Signature signature{};
  // The length output is null because a detached signature always fills all 64 bytes.
  crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(),
                       key.secret.bytes().data());
  return signature;
}

}  // namespace tarnwick::crypto
