#pragma once

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/account.hpp"
#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::core {

// A fresh implicit identity: its account record and its secret key text, which is zeroed when
// the identity is released, stored or not.
struct NewIdentity {
  Account account;
  crypto::SecretString secret_key;
};

// A new Ed25519 key pair from the OS random source. The seed and the secret key bytes are
// zeroed as soon as the secret key text is made. Fails with "OS RNG unavailable".
Result<NewIdentity> new_identity();

}  // namespace tarnwick::core
