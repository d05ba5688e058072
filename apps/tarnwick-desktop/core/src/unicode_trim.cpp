/*
 * Strips characters listed in kWhiteSpace from both ends of a UTF-8 string_view, returning a
 * narrower view into the same bytes. At each end it carves out one candidate sequence of up to
 * three bytes. decode_one accepts the candidate only if it is exactly one well-formed,
 * non-overlong sequence. The first candidate that fails decoding or the lookup stops trimming at
 * that end.
 */
#include "unicode_trim.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace tarnwick::core {

namespace {

constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000a, 0x000b, 0x000c, 0x000d, 0x0020, 0x0085, 0x00a0, 0x1680,
    0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
    0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000,
};

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// The code point that `bytes` encodes as exactly one well-formed UTF-8 sequence.
std::optional<char32_t> decode_one(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  char32_t smallest = 0;  // anything below is an overlong form
  if (lead < 0x80) {
    length = 1;
    code_point = lead;
  } else if ((lead & 0xe0) == 0xc0) {
    length = 2;
    code_point = lead & 0x1f;
    smallest = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3;
    code_point = lead & 0x0f;
    smallest = 0x800;
  } else {
    return std::nullopt;  // four-byte sequences hold no white space
  }
  // A candidate with too few or too many bytes for its lead fails here, for example a three-byte
  // lead followed by only one byte.
  if (bytes.size() != length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!is_continuation(byte)) return std::nullopt;
    code_point = code_point << 6 | (byte & 0x3f);
  }
  // Rejects overlong encodings: a zero packed into two bytes decodes to 0, which is below 0x80.
  if (code_point < smallest) return std::nullopt;
  return code_point;
}

bool is_white_space(std::string_view sequence) {
  const auto code_point = decode_one(sequence);
  return code_point && std::ranges::find(kWhiteSpace, *code_point) != kWhiteSpace.end();
}

// Any lead other than a two- or three-byte one counts as a single byte, so an invalid byte is
// tested alone, fails to decode and ends the leading trim.
std::size_t sequence_length(unsigned char lead) {
  if ((lead & 0xe0) == 0xc0) return 2;
  if ((lead & 0xf0) == 0xe0) return 3;
  return 1;
}

}  // namespace

std::string_view trim_unicode_white_space(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length =
        std::min(sequence_length(static_cast<unsigned char>(text.front())), text.size());
    if (!is_white_space(text.substr(0, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    // Walks back over at most two continuation bytes, so the candidate is the last one to three
    // bytes. The start > 0 test stops at the first byte when the text is nothing but continuation
    // bytes.
    while (start > 0 && text.size() - start < 3 &&
           is_continuation(static_cast<unsigned char>(text[start]))) {
      --start;
    }
    if (!is_white_space(text.substr(start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace tarnwick::core
