#pragma once

#include <string_view>

// RFC 8032 TEST 1 key pair, as hex and as "ed25519:" key texts.
namespace tarnwick::crypto::testing {

constexpr std::string_view kSeedHex =
    "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
constexpr std::string_view kPublicKeyHex =
    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kPublicKeyText = "ed25519:FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z";
constexpr std::string_view kSecretKeyText =
    "ed25519:"
    "49W385L4rePHy6PAaQUovbD2aacgN4HsKXSMeUzRg4fmwXszN91JuMFrQRj3vMDpZuRF3ZknQBuRBoWQJEfXstMw";
// The same seed followed by another key pair's (RFC 8032 TEST 2) public key.
constexpr std::string_view kMismatchedSecretKeyText =
    "ed25519:"
    "49W385L4rePHy6PAaQUovbD2aacgN4HsKXSMeUzRg4fmmAKmRtx9Zv4guQziLvixpzbwmuov52LhLMddT2YyY2gT";

}  // namespace tarnwick::crypto::testing
