#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::crypto {

// Standard Base64 (RFC 4648 section 4, with "+" and "/"), padded with "=".
std::string base64_encode(std::span<const std::uint8_t> bytes);

// Canonical standard Base64 only: padded to a multiple of four, unused low bits zero, no white
// space, no URL-safe characters. The empty text gives no bytes.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

}  // namespace tarnwick::crypto
