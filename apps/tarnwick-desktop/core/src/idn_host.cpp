/*
 * Tests text for pure ASCII and converts a Unicode host name to its ASCII form through libidn2.
 */
#include "tarnwick/core/idn_host.hpp"

#include <idn2.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace tarnwick::core {

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::optional<std::string> idn_ascii_host(const std::string& host) {
  const auto* input = reinterpret_cast<const std::uint8_t*>(host.c_str());
  std::uint8_t* ascii = nullptr;
  // Non-transitional processing with NFC normalization is tried first, and transitional processing
  // only if that fails. When both fail, the result is empty.
  int rc = idn2_lookup_u8(input, &ascii, IDN2_NFC_INPUT | IDN2_NONTRANSITIONAL);
  if (rc != IDN2_OK) rc = idn2_lookup_u8(input, &ascii, IDN2_TRANSITIONAL);
  if (rc != IDN2_OK) return std::nullopt;
  // libidn2 allocates the output; the owner frees it with idn2_free after the copy below is made.
  const std::unique_ptr<std::uint8_t, decltype(&idn2_free)> owned(ascii, &idn2_free);
  return std::string(reinterpret_cast<const char*>(ascii));
}

}  // namespace tarnwick::core
