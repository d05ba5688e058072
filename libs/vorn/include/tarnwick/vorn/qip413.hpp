#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/sha256.hpp"

namespace tarnwick::vorn {

// 2^31 + 413: marks the payload as a signed message, never a transaction.
inline constexpr std::uint32_t kQip413Tag = 2'147'484'061;

// The message a sign-in signs, fields in serialization order. The texts are views: the
// payload lives only while it is serialized.
struct Qip413Payload {
  std::uint32_t tag = kQip413Tag;
  std::string_view message;
  std::array<std::uint8_t, 32> nonce{};
  std::string_view recipient;
  std::optional<std::string_view> callback_url;
};

// The payload in the tavel serialization: little-endian integers, texts as a u32 byte count
// then their bytes, an option as one byte 0 or 1 then the value when 1. A text of 2^32 bytes
// or more cannot carry its length and is refused as invalid data; nothing is truncated.
Result<std::vector<std::uint8_t>> serialize_qip413_payload(const Qip413Payload& payload);

// SHA-256 of the serialized payload, the digest that a sign-in signs. A failed serialization
// shows "tavel-serialize QIP-413 payload".
Result<crypto::Sha256Digest> qip413_hash(std::string_view message,
                                         std::span<const std::uint8_t, 32> nonce,
                                         std::string_view recipient,
                                         std::optional<std::string_view> callback_url);

}  // namespace tarnwick::vorn
