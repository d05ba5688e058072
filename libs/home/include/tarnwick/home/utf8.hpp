#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::home {

// One decoded character of a UTF-8 text. An invalid or truncated sequence decodes as one
// byte with `valid` false, so a loop over a text always moves forward.
struct CodePoint {
  char32_t value;
  std::size_t length;
  bool valid;
};

// Decodes the character that starts at byte `pos` (< text.size()). Overlong forms,
// surrogates and values above U+10FFFF are invalid.
CodePoint decode_utf8(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// `text` with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

}  // namespace tarnwick::home
