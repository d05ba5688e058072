/*
 * Computes the SHA-256 digest of a byte span as a 32-byte array.
 */
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace tarnwick::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);

}  // namespace tarnwick::crypto
