/*
 * Creates a fresh implicit account from a random 32-byte seed: the Ed25519 public key is derived
 * from the seed, and the account id and key text come from that key. The secret key text is
 * returned beside the account record, which holds only public data.
 */
#include "tarnwick/core/identity.hpp"

#include "tarnwick/crypto/ed25519.hpp"
#include "tarnwick/crypto/random.hpp"
#include "tarnwick/vorn/account_id.hpp"
#include "tarnwick/vorn/key_text.hpp"

namespace tarnwick::core {

Result<NewIdentity> new_identity() {
  crypto::Ed25519PublicKey public_key{};
  crypto::SecretString secret_key;
  {
    const auto seed = crypto::random_32();
    // A failed random draw returns its error, and no identity is produced.
    if (!seed) return std::unexpected(seed.error());
    public_key = crypto::ed25519_public_key(seed->bytes());
    secret_key = vorn::secret_key_text(seed->bytes(), public_key);
  }  // the seed is zeroed here; the 64 secret key bytes already were

  return NewIdentity{
      .account = {.account_id = vorn::implicit_account_id(public_key),
                  .public_key = vorn::public_key_text(public_key),
                  .kind = AccountKind::implicit,
                  .implicit_origin = std::nullopt},
      .secret_key = std::move(secret_key),
  };
}

}  // namespace tarnwick::core
