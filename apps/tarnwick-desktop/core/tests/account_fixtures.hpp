/*
 * Two shared records for the reader and writer tests: an implicit account without an origin, and a
 * connected account whose implicit_origin repeats the implicit account's id and whose public key
 * is the same text without the ed25519: prefix.
 */
#pragma once

#include "tarnwick/core/account.hpp"

namespace tarnwick::core::testing {

inline const Account kImplicitAccount{
    .account_id = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
    .public_key = "ed25519:FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",
    .kind = AccountKind::implicit,
    .implicit_origin = std::nullopt,
};

inline const Account kConnectedAccount{
    .account_id = "alice.near",
    .public_key = "FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",
    .kind = AccountKind::connected,
    .implicit_origin = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
};

}  // namespace tarnwick::core::testing
