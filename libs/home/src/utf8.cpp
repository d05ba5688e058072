/*
 * Decodes UTF-8 one code point at a time under the strict rules (no overlong forms, no surrogates,
 * nothing above U+10FFFF), and builds a validity check and a lossy copy on that decoder. Both
 * loops advance by the decoded length, which is 1 for any bad byte, so each bad byte is judged and
 * replaced on its own.
 */
#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

// Precondition: pos < text.size(), since the lead byte is read without a bounds check.
CodePoint decode_utf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Every rejection reports length 1, so callers resume at the very next byte.
  constexpr CodePoint kInvalid{U'\uFFFD', 1, false};
  const unsigned char lead = byte(pos);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return kInvalid;
  }
  // Example: "\xE2\x82" asks for 3 bytes but only 2 remain, so it is invalid.
  if (text.size() - pos < length) return kInvalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return kInvalid;
    value = (value << 6) | (next & 0x3F);
  }
  // Example: "\xC0\x80" decodes to 0, below the 0x80 minimum for two bytes, so it is rejected as
  // overlong.
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return kInvalid;
  }
  return {value, length, true};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode_utf8(text, pos);
    if (!c.valid) return false;
    pos += c.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode_utf8(text, pos);
    // Each invalid byte becomes one U+FFFD; valid sequences are copied as their original bytes.
    out += c.valid ? text.substr(pos, c.length) : "\uFFFD";
    pos += c.length;
  }
  return out;
}

}  // namespace tarnwick::home
