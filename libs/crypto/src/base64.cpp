#include "tarnwick/crypto/base64.hpp"

#include <sodium.h>

#include "sodium_ready.hpp"

namespace tarnwick::crypto {

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  ensure_sodium_ready();
  constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), kVariant);
  text.pop_back();  // the terminating NUL
  return text;
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // libsodium's decoder takes some bytes above 0x7F for alphabet characters, so it only sees
  // texts made of the alphabet and padding.
  constexpr std::string_view kAlphabetAndPadding =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
  if (text.find_first_not_of(kAlphabetAndPadding) != std::string_view::npos) return std::nullopt;
  ensure_sodium_ready();
  std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
  std::size_t length = 0;
  // No characters to ignore, and no end pointer: anything left over is a failure.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  bytes.resize(length);
  return bytes;
}

}  // namespace tarnwick::crypto
