/*
 * Provides Unicode-aware text checks for settings values: white space follows a fixed list of code
 * points, and both trimming and the quote check decode UTF-8 so that multi-byte characters are
 * seen whole.
 */
#include "tarnwick/home/text_rules.hpp"

#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {

bool is_white_space(char32_t c) {
  return (c >= 0x0009 && c <= 0x000D) || c == 0x0020 || c == 0x0085 || c == 0x00A0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// Start of the last character of a non-empty text: a lead byte at most three bytes back.
std::size_t last_char_start(std::string_view text) {
  std::size_t pos = text.size() - 1;
  // Example: for a text ending in a three-byte character, pos starts on its last byte and steps
  // back two bytes to its lead byte.
  while (pos > 0 && text.size() - pos < 4 &&
         (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) {
    --pos;
  }
  return pos;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    const CodePoint c = decode_utf8(text, 0);
    if (!c.valid || !is_white_space(c.value)) break;
    text.remove_prefix(c.length);
  }
  while (!text.empty()) {
    const std::size_t start = last_char_start(text);
    const CodePoint c = decode_utf8(text, start);
    // Stops when the bytes found do not form one valid character that ends exactly at the text's
    // end, such as a stray continuation byte.
    if (!c.valid || start + c.length != text.size() || !is_white_space(c.value)) break;
    text.remove_suffix(c.length);
  }
  return text;
}

bool has_quote_or_control(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const CodePoint c = decode_utf8(text, pos);
    if (c.valid && (c.value <= 0x1F || (c.value >= 0x7F && c.value <= 0x9F) || c.value == U'"' ||
                    c.value == U'\'')) {
      return true;
    }
    pos += c.length;
  }
  return false;
}

}  // namespace tarnwick::home
