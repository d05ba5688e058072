/*
 * Converts bytes to and from Base58 by repeated base conversion over a digit buffer kept least
 * significant first. Leading zero bytes and leading "1" characters map one to one and skip the
 * arithmetic. Intermediate digits stay in secret-typed buffers.
 */
#include "tarnwick/vorn/base58.hpp"

#include <cstddef>

namespace tarnwick::vorn {

namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";
constexpr char kZeroDigit = kAlphabet[0];

}  // namespace

crypto::SecretString base58_encode(std::span<const std::uint8_t> bytes) {
  std::size_t zeros = 0;
  while (zeros < bytes.size() && bytes[zeros] == 0) ++zeros;

  // Base-58 digits, least significant first. Each byte needs at most log(256)/log(58) < 1.37.
  crypto::SecretBytes digits((bytes.size() - zeros) * 137 / 100 + 1);
  std::size_t used = 0;
  // Multiplies the number so far by 256, adds the byte and carries into higher digits; used grows
  // only while a carry remains. The input 0x61 = 97 gives digits 39 and 1, written high first as
  // "2g".
  for (const std::uint8_t byte : bytes.subspan(zeros)) {
    unsigned carry = byte;
    std::size_t i = 0;
    for (; i < used || carry != 0; ++i) {
      carry += 256U * digits[i];
      digits[i] = static_cast<std::uint8_t>(carry % 58);
      carry /= 58;
    }
    used = i;
  }

  crypto::SecretString text;
  text.reserve(zeros + used);
  for (std::size_t i = 0; i < zeros; ++i) text.push_back(kZeroDigit);
  for (std::size_t i = used; i-- > 0;) text.push_back(kAlphabet[digits[i]]);
  return text;
}

std::optional<crypto::SecretBytes> base58_decode(std::string_view text) {
  std::size_t ones = 0;
  while (ones < text.size() && text[ones] == kZeroDigit) ++ones;

  // Base-256 digits, least significant first. Each character adds at most
  // log(58)/log(256) < 0.733 bytes.
  crypto::SecretBytes number((text.size() - ones) * 733 / 1000 + 1);
  std::size_t used = 0;
  for (const char c : text.substr(ones)) {
    // Any character outside the alphabet, such as "0", "O", "I" or "l", refuses the whole text.
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string_view::npos) return std::nullopt;
    auto carry = static_cast<unsigned>(value);
    std::size_t i = 0;
    for (; i < used || carry != 0; ++i) {
      carry += 58U * number[i];
      number[i] = static_cast<std::uint8_t>(carry & 0xff);
      carry >>= 8;
    }
    used = i;
  }

  // Zero bytes for the leading "1"s come first, then the number, most significant byte first.
  crypto::SecretBytes bytes(ones + used, 0);
  for (std::size_t i = 0; i < used; ++i) bytes[ones + i] = number[used - 1 - i];
  return bytes;
}

}  // namespace tarnwick::vorn
