#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tarnwick/crypto/secret.hpp"

namespace tarnwick::vorn {

// Base58 with the Bitcoin alphabet: the bytes as one big-endian number in base 58, each
// leading zero byte written as one leading "1". Both directions work in wiping buffers
// because secret keys pass through them too.
crypto::SecretString base58_encode(std::span<const std::uint8_t> bytes);

// None when a character lies outside the alphabet; the empty text gives no bytes.
std::optional<crypto::SecretBytes> base58_decode(std::string_view text);

}  // namespace tarnwick::vorn
